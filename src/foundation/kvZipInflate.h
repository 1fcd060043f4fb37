#pragma once
// Raw deflate inflation shared by the gzip and zip readers (not part of the public interface).
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/Streams.h"

struct TkvInflateOutcome {
  bool Ended = false;    // the deflate data ended cleanly
  bool TooLarge = false; // output would have passed the limit
  size_t Consumed = 0;   // input bytes used
  int64_t Produced = 0;  // output bytes written
  uint32_t CRC = 0;      // CRC-32 of the output
};

// Inflates In (raw deflate, no header) into Out in 16 KB blocks, writing at most Limit bytes.
TkvInflateOutcome kvInflateRaw(std::span<const uint8_t> In, int64_t Limit, TStream& Out);
