#pragma once
// A memory stream that reads integers through an encoding's own byte-count operation and, on top
// of it, runs of bits (most significant first), peeks and one saved position. The CGM readers
// derive from it.
#include <cstdint>

#include "platform/Streams.h"

class TkvCustomMemoryStream : public TMemoryStream {
public:
  // Position from the saved slot; subclasses add their own reading state.
  virtual void RestorePosition() { FPosition = FSavePosition; }
  virtual void SavePosition() { FSavePosition = FPosition; }
  // Consumes ASize bytes and answers the integer they encode (most significant first for the
  // bit operations to make sense).
  virtual uint32_t ReadByteCount(int32_t ASize) = 0;
  // Whether the current command (element) has been read to its end.
  virtual bool IsEndCommand() = 0;
  virtual void BeginReadBits();
  virtual void EndReadBits();
  // The length of a structured data record; none here.
  virtual int32_t ReadSDR() { return 0; }

  // What ReadByteCount(ASize) would answer; position and reading state stay. The peek uses the
  // one saved slot, so a caller's SavePosition does not survive it.
  uint32_t GetByteCount(int32_t ASize);
  // ASize bits, the first most significant; whole bytes at a byte boundary in one ReadByteCount.
  uint32_t ReadBits(int32_t ASize);
  uint32_t ReadBit();
  // The next ASize bits without consuming them; bits past the data read as zeros, and a size of
  // 0 answers 0.
  uint32_t GetBits(int32_t ASize);
  void SeekBits(int32_t ASeek) { ReadBits(ASeek); }

  int64_t GetSavedPosition() const { return FSavePosition; }
  int32_t GetReadBitsCount() const { return FReadBitsCount; }

protected:
  int32_t FReadBitsCount = 0;
  uint32_t FReadBitsBuffer = 0;
  int64_t FSavePosition = 0;
};
