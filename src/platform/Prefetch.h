#pragma once
// Asks the processor for memory that a walk is about to read: long walks over objects made long
// before (or on another thread) wait on each object's memory more than they compute.
#include <cstddef>

// The cache lines of [AData, AData + ABytes).
inline void PrefetchBytes(const void* AData, size_t ABytes) {
  const char* P = static_cast<const char*>(AData);
  for (size_t At = 0; At < ABytes; At += 64)
    __builtin_prefetch(P + At);
}
