#pragma once
// What the picture keeps of its last draw (internal): the device's side, and the values of the
// document and the view that the walk drew from. A draw whose key and device match replays it.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/kvHeadVars.h"
#include "platform/DCBandsKept.h"

struct TkvDrawKey {
  std::vector<uint8_t> Bytes;
  TkvHeadVarStruct Head;

  template <class T> void Add(const T& V) {
    static_assert(std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>,
                  "padding bytes would make equal values differ");
    const auto* P = reinterpret_cast<const uint8_t*>(&V);
    Bytes.insert(Bytes.end(), P, P + sizeof(T));
  }
  void Add(double V) { AddRaw(&V, sizeof V); }
  void Add(float V) { AddRaw(&V, sizeof V); }
  void Add(bool V) { Add(uint8_t(V)); }
  void AddText(std::string_view S) {
    Add(uint64_t(S.size()));
    AddRaw(S.data(), S.size());
  }
  friend bool operator==(const TkvDrawKey&, const TkvDrawKey&) = default;

private:
  void AddRaw(const void* P, size_t N) {
    const auto* B = static_cast<const uint8_t*>(P);
    Bytes.insert(Bytes.end(), B, B + N);
  }
};

struct TkvKeptDraw {
  TkvDrawKey Key;
  TKeptDeviceDraw Device;
};
