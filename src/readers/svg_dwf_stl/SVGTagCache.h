#pragma once
// Values of one byte by interned name index, filled on first lookup from any thread: the load
// threads look the same names up at once, and a slot once written never changes.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class TsvgTagCache {
public:
  static constexpr uint32_t cLimit = uint32_t(1) << 20;
  TsvgTagCache() = default;
  ~TsvgTagCache();
  TsvgTagCache(const TsvgTagCache&) = delete;
  TsvgTagCache& operator=(const TsvgTagCache&) = delete;
  // AMake(AIndex) the first time an index is asked, its value afterwards; indices from cLimit on
  // are not kept.
  template <class F> uint8_t Get(uint32_t AIndex, F&& AMake) {
    if (AIndex >= cLimit) return AMake(AIndex);
    std::atomic<uint8_t>& Slot = SlotOf(AIndex);
    if (const uint8_t V = Slot.load(std::memory_order_relaxed)) return uint8_t(V - 1);
    const uint8_t V = AMake(AIndex);
    // Values are kept one up, 0 standing for "not yet"; one that does not fit is not kept.
    if (V != UINT8_MAX) Slot.store(uint8_t(V + 1), std::memory_order_relaxed);
    return V;
  }

private:
  static constexpr uint32_t cChunkBits = 10;
  static constexpr uint32_t cChunkSize = uint32_t(1) << cChunkBits;
  std::atomic<uint8_t>& SlotOf(uint32_t AIndex) {
    if (std::atomic<uint8_t>* C = FChunks[AIndex >> cChunkBits].load(std::memory_order_acquire))
      return C[AIndex & (cChunkSize - 1)];
    return MakeSlot(AIndex);
  }
  // SlotOf where its chunk is not made yet.
  std::atomic<uint8_t>& MakeSlot(uint32_t AIndex);
  std::array<std::atomic<std::atomic<uint8_t>*>, cLimit / cChunkSize> FChunks{};
};
