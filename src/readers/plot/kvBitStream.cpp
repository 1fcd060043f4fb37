/*
 * Reads bits on top of a subclass's byte reads. The byte in progress is only peeked into
 * FReadBitsBuffer and is consumed with its eighth bit, so the position stays on it until then.
 * BeginReadBits must come first; EndReadBits skips a partly read byte.
 */
#include "readers/plot/kvBitStream.h"

#include "platform/ScopeExit.h"

uint32_t TkvCustomMemoryStream::GetByteCount(int32_t ASize) {
  SavePosition();
  TScopeExit Restore([this] { RestorePosition(); });
  return ReadByteCount(ASize);
}

void TkvCustomMemoryStream::BeginReadBits() {
  FReadBitsCount = 0;
  FReadBitsBuffer = GetByteCount(1);
}

uint32_t TkvCustomMemoryStream::ReadBit() {
  const uint32_t Bit = (FReadBitsBuffer >> 7) & 1;
  FReadBitsBuffer <<= 1;
  if (++FReadBitsCount >= 8) {
    ReadByteCount(1);
    FReadBitsCount = 0;
    FReadBitsBuffer = GetByteCount(1);
  }
  return Bit;
}

uint32_t TkvCustomMemoryStream::ReadBits(int32_t ASize) {
  if (FReadBitsCount == 0 && ASize >= 0 && ASize % 8 == 0) {
    const uint32_t Result = ReadByteCount(ASize / 8);
    FReadBitsBuffer = GetByteCount(1);
    return Result;
  }
  uint32_t Result = 0;
  for (int32_t I = 0; I < ASize; ++I)
    Result = (Result << 1) | ReadBit();
  return Result;
}

uint32_t TkvCustomMemoryStream::GetBits(int32_t ASize) {
  if (ASize <= 0) return 0;
  if (ASize > 32) ASize = 32;
  // The four bytes start at the byte in progress: with 3 bits taken, a 16-bit peek shifts left by
  // 3, then right by 16.
  uint32_t V = GetByteCount(4);
  V = FReadBitsCount >= 32 ? 0 : V << FReadBitsCount;
  const int32_t Right = 32 - ASize;
  return Right >= 32 ? 0 : V >> Right;
}

void TkvCustomMemoryStream::EndReadBits() {
  if (FReadBitsCount > 0 && FPosition < GetSize()) FPosition += 1;
  FReadBitsCount = 0;
  FReadBitsBuffer = 0;
}
