#pragma once
// The two LZ77 variants that compress DWG pages: the R2007 one (its pages and header) and the
// one of R2004, R2010 and R2013. Both work from a source of known size into a destination of
// known size, and neither reads or writes outside them.
#include <cstddef>
#include <cstdint>
#include <span>

class TkvDWG2007Decompressor {
public:
  virtual ~TkvDWG2007Decompressor() = default;
  virtual void Clear();
  // Returns the bytes written. Raises nothing: a literal run that does not fit is not copied,
  // matches are cut at the destination's end, and the page ends when the destination is full,
  // the source is used up, an instruction needs bytes past the source or a match reaches
  // before the destination's start.
  virtual size_t Decompress(std::span<const uint8_t> ASource, std::span<uint8_t> ADest);

protected:
  uint64_t FLength = 0; // of the pending literal run or match
  uint32_t FOffset = 0;
  uint32_t FOpCode = 0;
  size_t FSrc = 0;
};

class TkvDWG2010Decompressor : public TkvDWG2007Decompressor {
public:
  // Returns the bytes written; the source ends at its end or at the end mark 0x11 0 0. Raises
  // EdwgError "DWG file header is corrupted" for an empty source or destination, an opcode met
  // with the destination full, a run that would pass the destination's end, a match reaching
  // before its start and an instruction needing bytes past the source; and "Unexpected error
  // has occurred while DWG file decompressing" for end bytes other than 0 0.
  size_t Decompress(std::span<const uint8_t> ASource, std::span<uint8_t> ADest) override;
};
