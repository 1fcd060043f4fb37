#pragma once
// A small growable stack of 32-bit integers: capacity 6 at first, doubled when full.
#include <algorithm>
#include <cstdint>
#include <vector>

class TkvEasyStack {
public:
  TkvEasyStack() : FData(6, 0) {}

  void Push(int32_t AValue) {
    if (FUsed >= int32_t(FData.size())) {
      const size_t Grown = FData.size() <= 1 ? 2 : FData.size() * 2;
      FData.resize(Grown, 0);
    }
    FData[size_t(FUsed++)] = AValue;
  }
  // The top item, removed; callers test Used first (an empty stack answers 0).
  int32_t Pop() { return FUsed > 0 ? FData[size_t(--FUsed)] : 0; }
  int32_t Top() const { return FUsed > 0 ? FData[size_t(FUsed - 1)] : 0; }
  // Removes the item AOffset places below the top (0: the top) into AOut, moving the items above
  // it down; answers 1, or 0 (nothing removed) for an offset outside the items.
  int32_t PopInternal(int32_t AOffset, int32_t& AOut) {
    if (AOffset < 0 || AOffset >= FUsed) return 0;
    const size_t At = size_t(FUsed - 1 - AOffset);
    AOut = FData[At];
    std::copy(FData.begin() + std::ptrdiff_t(At) + 1, FData.begin() + FUsed,
              FData.begin() + std::ptrdiff_t(At));
    --FUsed;
    return 1;
  }
  void Clear() { FUsed = 0; }

  int32_t Used() const { return FUsed; }
  // Shortens the stack (a larger value than the items held is ignored).
  void SetUsed(int32_t AValue) {
    if (AValue >= 0 && AValue <= FUsed) FUsed = AValue;
  }
  int32_t Allocated() const { return int32_t(FData.size()); }
  int32_t operator[](int32_t AIndex) const { return FData[size_t(AIndex)]; }

private:
  std::vector<int32_t> FData;
  int32_t FUsed = 0;
};
