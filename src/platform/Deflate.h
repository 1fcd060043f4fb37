#pragma once
// The deflate format on zlib: raw inflation with an output limit, zlib-wrapped and raw
// compression, and the CRC-32 that zip and gzip store. No other file includes zlib.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Streams.h"

// The method number of deflate in zip and gzip headers.
constexpr uint8_t kDeflateMethod = 8;
// The zlib result codes that callers meet.
constexpr int kZlibOk = 0;
constexpr int kZlibStreamEnd = 1;
constexpr int kZlibDataError = -3;

// The CRC-32 of AData continued from ACrc (0 to start).
uint32_t Crc32(std::span<const uint8_t> AData, uint32_t ACrc = 0);

struct TInflateOutcome {
  bool Ended = false;    // the deflate data ended cleanly
  bool TooLarge = false; // output would have passed the limit
  size_t Consumed = 0;   // input bytes used
  int64_t Produced = 0;  // output bytes written
  uint32_t CRC = 0;      // CRC-32 of the output
};

// Inflates In (raw deflate, no header) into Out in 16 KB blocks, writing at most ALimit bytes.
TInflateOutcome InflateRaw(std::span<const uint8_t> In, int64_t ALimit, TStream& Out);

struct TZlibInflateOutcome {
  bool Ended = false;           // the zlib data ended cleanly
  bool TooLarge = false;        // output would have passed the limit
  bool NeedsDictionary = false; // a preset dictionary was asked for and none (or another) given
  bool Failed = false;          // corrupt data: the output holds what came before the fault
  size_t Consumed = 0;          // input bytes used
};

// Inflates zlib-wrapped In, appending to Out in 64 KB rounds with sync flushes, so that Out
// keeps everything produced before a fault; Out grows by at most ALimit bytes. A request for a
// preset dictionary is answered with ADictionary when it is not empty and its checksum matches.
TZlibInflateOutcome InflateZlib(std::span<const uint8_t> In, int64_t ALimit,
                                std::span<const uint8_t> ADictionary, std::vector<uint8_t>& Out);

// The zlib form of AData (best compression), against the preset dictionary ADictionary when it
// is not empty. Raises Exception "Compression error" on a failure.
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> AData,
                                  std::span<const uint8_t> ADictionary = {});
// The zlib form of AData at the compression level ALevel (1 fastest to 9 best), deflated on
// several threads when it spans more than one piece of APieceSize bytes: every piece is raw
// deflate primed with the 32 KB before it and ended with a full flush (the last with the end of
// the data), the pieces joined behind one zlib header and the combined Adler-32. Inflates to
// AData like ZlibCompress's form; small data at level 9 gets ZlibCompress's bytes. Raises
// Exception "Compression error" on a failure.
std::vector<uint8_t> ZlibCompressParallel(std::span<const uint8_t> AData,
                                          size_t APieceSize = size_t(1) << 20, int ALevel = 9);
// Raw deflate data of AData (best compression, no header), as zip entries hold it.
std::vector<uint8_t> DeflateRaw(std::span<const uint8_t> AData);
