/*
 * Makes the cache's zeroed chunks on first use and frees them with the cache; threads racing for
 * one chunk settle on a single winner by compare-exchange, so slot references hold until
 * destruction.
 */
#include "readers/svg_dwf_stl/SVGTagCache.h"

TsvgTagCache::~TsvgTagCache() {
  for (std::atomic<std::atomic<uint8_t>*>& C : FChunks)
    delete[] C.load(std::memory_order_relaxed);
}

std::atomic<uint8_t>& TsvgTagCache::MakeSlot(uint32_t AIndex) {
  std::atomic<std::atomic<uint8_t>*>& Chunk = FChunks[AIndex >> cChunkBits];
  std::atomic<uint8_t>* C = Chunk.load(std::memory_order_acquire);
  if (!C) {
    auto Fresh = std::make_unique<std::atomic<uint8_t>[]>(cChunkSize);
    // The first thread's chunk stays; a later one is dropped.
    if (Chunk.compare_exchange_strong(C, Fresh.get(), std::memory_order_acq_rel))
      C = Fresh.release();
  }
  return C[AIndex & (cChunkSize - 1)];
}
