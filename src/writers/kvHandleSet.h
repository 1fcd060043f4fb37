#pragma once
// A set of handles for the writers: a bitmap over the range the document's handles lie in (fixed
// by SetDense while empty), a hash set above it.
#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

class TkvHandleSet {
public:
  void SetDense(uint64_t AMaxHandle) {
    // Room for the handles an export adds; beyond 2^27 (16 MB of bits) the hash set takes over.
    const uint64_t Limit =
        std::min<uint64_t>(AMaxHandle + AMaxHandle / 2 + 65536, uint64_t(1) << 27);
    FDense.assign(size_t(Limit), false);
  }
  void Clear() {
    FDense.clear();
    FSparse.clear();
  }
  // False when the handle is in already.
  bool Insert(uint64_t AHandle) {
    if (AHandle < FDense.size()) {
      if (FDense[AHandle]) return false;
      FDense[AHandle] = true;
      return true;
    }
    return FSparse.insert(AHandle).second;
  }
  bool Contains(uint64_t AHandle) const {
    return AHandle < FDense.size() ? bool(FDense[AHandle]) : FSparse.count(AHandle) != 0;
  }

private:
  std::vector<bool> FDense;
  std::unordered_set<uint64_t> FSparse;
};
