/*
 * Reads a binary element in two passes. ReadTagHeader first runs over the element's length words,
 * while AddPartition collects in FLocations where each partition's data ends, and then puts the
 * position on the first parameter byte. ReadToBuffer takes bytes up to those ends and steps over
 * the length words between them, moving FLocation along; the decoders see only FBuffer.
 * ReadTagHeader must therefore come before an element's values.
 */
#include "readers/plot/cgm/CGMReaderBin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/Text.h"

namespace {

// Non-finite values would travel into geometry that is later turned into pixels.
double Finite(double V) {
  return std::isfinite(V) ? V : 0.0;
}

} // namespace

// FLocation belongs to the position: ReadToBuffer only moves it forwards, so going back without it
// would compare against a later partition's end.
void TkvCGMReaderBin::SavePosition() {
  TkvCGMReader::SavePosition();
  FSaveLocation = FLocation;
}

void TkvCGMReaderBin::RestorePosition() {
  TkvCGMReader::RestorePosition();
  FLocation = FSaveLocation;
}

uint16_t TkvCGMReaderBin::ReadRawWord() {
  const int64_t Size = int64_t(FData.size());
  uint16_t W = 0;
  for (int I = 0; I < 2; ++I) {
    W = uint16_t(W << 8);
    if (FPosition < Size) W |= FData[size_t(FPosition++)];
  }
  return W;
}

bool TkvCGMReaderBin::AddPartition(uint16_t AWord) {
  const int64_t Size = int64_t(FData.size());
  // The top bit announces another partition and the low 15 bits give the length: 0x8010 means 16
  // bytes with more to follow.
  const bool More = (AWord & 0x8000) != 0;
  // The end of the memory ends the element.
  FCutShort = FCutShort || FPosition + (AWord & 0x7FFF) > Size;
  const int64_t DataEnd = std::min(FPosition + (AWord & 0x7FFF), Size);
  FTagNextPos = DataEnd;
  if (!More && (FTagNextPos & 1)) FTagNextPos = std::min(FTagNextPos + 1, Size);
  // The pad byte is no parameter: reads end before it.
  FLocations.push_back(DataEnd);
  // At the end of the memory no further partition is reported, which also ends the loop in
  // ReadTagHeader.
  return More && DataEnd < Size;
}

int32_t TkvCGMReaderBin::ReadTagHeader() {
  FLocation = 0;
  FLocations.clear();
  FCutShort = false;
  const uint16_t Header = ReadRawWord();
  FParameters.TwoToThree(uint8_t(Header >> 8), uint8_t(Header & 0xFF));
  const int32_t Row = FindElementByClassId(FParameters.FirstTwoParams());
  const uint8_t Length = FParameters.GetParameter3();
  // A length up to 30 has its top bit clear, so it can serve as the length word of a single, last
  // partition.
  if (Length <= 30) {
    AddPartition(Length);
    return Row;
  }
  // The loop moves FPosition over all partitions, so the first data byte, just after the first
  // length word, is remembered beforehand.
  const int64_t DataStart = std::min<int64_t>(FPosition + 2, int64_t(FData.size()));
  FTagNextPos = FPosition;
  bool More = true;
  while (More) {
    FPosition = FTagNextPos;
    More = AddPartition(ReadRawWord());
  }
  FPosition = DataStart;
  return Row;
}

void TkvCGMReaderBin::ReadToBuffer(int32_t ACount) {
  ACount = std::clamp(ACount, 0, int32_t(sizeof(FBuffer)));
  std::memset(FBuffer, 0, size_t(ACount));
  FBufferSize = 0;
  const int32_t Count = int32_t(FLocations.size());
  // A value wholly inside the current partition is copied at once; the loop below handles one that
  // crosses an end. With 2 bytes left, a 4-byte value takes 2, skips the length word and takes 2
  // more.
  if (FLocation < Count && FPosition + ACount <= FLocations[size_t(FLocation)]) {
    std::memcpy(FBuffer, FData.data() + FPosition, size_t(ACount));
    FPosition += ACount;
    FBufferSize = uint8_t(ACount);
    return;
  }
  for (int32_t I = 0; I < ACount; ++I) {
    // A loop, since a partition may be empty and its end is then reached at once.
    while (FLocation < Count && FPosition >= FLocations[size_t(FLocation)]) {
      if (FLocation + 1 >= Count) return; // no partition left
      ++FLocation;
      FPosition = std::min<int64_t>(FPosition + 2, int64_t(FData.size())); // its length word
    }
    if (FLocation >= Count || FPosition >= int64_t(FData.size())) return;
    FBuffer[I] = FData[size_t(FPosition++)];
    ++FBufferSize;
  }
}

int64_t TkvCGMReaderBin::BufferToInteger(TkvCgmIntPrecision APrecision) {
  const uint8_t* B = FBuffer;
  switch (APrecision) {
  case ipShortInt:
    return int8_t(B[0]);
  case ipByte:
    return B[0];
  case ipSmallInt:
    return int16_t(uint16_t((B[0] << 8) | B[1]));
  case ip0:
  case ipWord:
    return uint16_t((B[0] << 8) | B[1]);
  case ipInt24:
    return (uint32_t(B[0]) << 16) | (uint32_t(B[1]) << 8) | B[2];
  case ipInteger:
    return int32_t((uint32_t(B[0]) << 24) | (uint32_t(B[1]) << 16) | (uint32_t(B[2]) << 8) | B[3]);
  case ipCardinal:
    return (uint32_t(B[0]) << 24) | (uint32_t(B[1]) << 16) | (uint32_t(B[2]) << 8) | B[3];
  }
  return 0;
}

double TkvCGMReaderBin::BufferToReal(TkvCgmRealPrecision APrecision) {
  const uint8_t* B = FBuffer;
  const auto U32 = [B](int AAt) {
    return (uint32_t(B[AAt]) << 24) | (uint32_t(B[AAt + 1]) << 16) | (uint32_t(B[AAt + 2]) << 8) |
           B[AAt + 3];
  };
  switch (APrecision) {
  case rp0:
  case rpSingle:
    return Finite(std::bit_cast<float>(U32(0)));
  case rpDouble:
    return Finite(std::bit_cast<double>((uint64_t(U32(0)) << 32) | U32(4)));
  case rpFixed:
    // The whole part is signed and the fraction is unsigned and added: FF FF 80 00 is -1 + 0.5 =
    // -0.5.
    return int16_t(uint16_t((B[0] << 8) | B[1])) + double((B[2] << 8) | B[3]) / 65536.0;
  case rpFixed64:
    return int32_t(U32(0)) + double(U32(4)) / 4294967296.0;
  }
  return 0;
}

void TkvCGMReaderBin::AlignBytes() {
  if ((FPosition & 1) && FPosition < int64_t(FData.size())) ++FPosition;
}

void TkvCGMReaderBin::SeekUndefined() {
  FPosition = std::min<int64_t>(FPosition + 2, int64_t(FData.size()));
}

int32_t TkvCGMReaderBin::ReadElementListItem() {
  const int32_t First = ReadIX();
  const int32_t Second = ReadIX();
  // Both halves are read in either case, so the list stays in step; MetafileElementList ignores an
  // answer of -1.
  return First == -1 ? Second : -1;
}

TkvCgmIntPrecision TkvCGMReaderBin::ReadIntPrecisionValue() {
  switch (ReadI()) {
  case 8:
    return ipByte;
  case 16:
    return ipSmallInt;
  case 24:
    return ipInt24;
  case 32:
    return ipInteger;
  default:
    return ip0;
  }
}

TkvCgmRealPrecision TkvCGMReaderBin::ReadRealPrecisionValue() {
  const int32_t Form = ReadE();
  const int32_t A = ReadI();
  const int32_t B = ReadI();
  if (Form == 0) {
    if (A == 12 && B == 52) return rpDouble;
    if (A == 9 && B == 23) return rpSingle;
    return rp0;
  }
  if (A == 16 && B == 16) return rpFixed;
  if (A == 32 && B == 32) return rpFixed64;
  return rp0;
}

TPoint TkvCGMReaderBin::ReadDirection() {
  TPoint P;
  P.X = ReadE();
  P.Y = ReadE();
  return P;
}

void TkvCGMReaderBin::ReadSF_Precision() {
  Context().Text().TextPrecision = TkvTextPrecision(ReadIntPrecisionValue());
}

std::string TkvCGMReaderBin::ReadSF_A() {
  std::string Result;
  bool More = true;
  while (More) {
    More = false;
    int64_t N = ReadIntegerOf(ipByte);
    if (FBufferSize == 0) break; // the element has ended
    // 255 marks the long form: a word follows whose low 15 bits are the length.
    if (N >= 255) {
      const int64_t W = ReadIntegerOf(ipWord);
      N = W & 0x7FFF;
      More = (W & 0x8000) != 0;
    }
    // The stated length is capped to the bytes left in memory, which bounds the reserve below.
    const int64_t Left = std::max<int64_t>(int64_t(FData.size()) - FPosition, 0);
    if (N > Left) {
      N = Left;
      More = false;
    }
    Result.reserve(Result.size() + size_t(N));
    for (int64_t I = 0; I < N; ++I) {
      ReadToBuffer(1);
      if (FBufferSize == 0) return Result; // past the element's data: nothing more to take
      Result.push_back(char(FBuffer[0]));
    }
  }
  return Result;
}

std::string TkvCGMReaderBin::ReadSF() {
  // Converted only after the pieces are joined, so a multi-byte character split between them stays
  // whole.
  return CodePageToUtf8(ReadSF_A(), GetCodePage());
}
