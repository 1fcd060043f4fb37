/*
 * Expands LZ77 pages: literal runs are copied from the source, and matches repeat bytes already
 * written to the destination. Both decompressors loop over opcodes whose spare low bits carry the
 * length of the next short literal run. The R2007 one copies literals in a shuffled order, taken
 * from a table built at compile time, and ends quietly with what it has written, while the R2010
 * one raises an error on bad input. Each call to Decompress resets the state, so one object can
 * expand several pages in turn.
 */
#include "readers/cad/dwg/DWGDecompress.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "readers/cad/dwg/DWGErrors.h"

namespace {

// ---- R2007

// The order in which a literal run's last (length mod 32) bytes reach the destination: for each
// remainder n, source indexes in destination order ("a-b" ascending).
constexpr std::string_view cRemainderOrder[32] = {
    "",
    "0",
    "1,0",
    "2,1,0",
    "0-3",
    "4,0-3",
    "5,1-4,0",
    "6,5,1-4,0",
    "0-7",
    "8,0-7",
    "9,1-8,0",
    "10,9,1-8,0",
    "8-11,0-7",
    "12,8-11,0-7",
    "13,9-12,1-8,0",
    "14,13,9-12,1-8,0",
    "8-15,0-7",
    "9-16,8,0-7",
    "17,9-16,1-8,0",
    "18,17,16,8-15,0-7",
    "16-19,8-15,0-7",
    "20,16-19,8-15,0-7",
    "21,20,16-19,8-15,0-7",
    "22,21,20,16-19,8-15,0-7",
    "16-23,8-15,0-7",
    "17-24,16,8-15,0-7",
    "25,17-24,16,8-15,0-7",
    "26,25,17-24,16,8-15,0-7",
    "24-27,16-23,8-15,0-7",
    "28,24-27,16-23,8-15,0-7",
    "29,28,24-27,16-23,8-15,0-7",
    "30,26-29,18-25,10-17,2-9,1,0",
};

using TRemainderTable = std::array<std::array<uint8_t, 32>, 32>;

// Expands the text rows into plain index lists while compiling. Row 5, "4,0-3", becomes 4 0 1 2 3:
// the first destination byte comes from source byte 4, the next four from bytes 0 to 3.
constexpr TRemainderTable MakeRemainderTable() {
  TRemainderTable T{};
  for (size_t N = 1; N < 32; ++N) {
    const std::string_view Row = cRemainderOrder[N];
    size_t Out = 0, P = 0;
    while (P < Row.size()) {
      auto Number = [&] {
        unsigned V = 0;
        while (P < Row.size() && Row[P] >= '0' && Row[P] <= '9')
          V = V * 10 + unsigned(Row[P++] - '0');
        return V;
      };
      const unsigned A = Number();
      unsigned B = A;
      if (P < Row.size() && Row[P] == '-') {
        ++P;
        B = Number();
      }
      for (unsigned I = A; I <= B; ++I)
        T[N][Out++] = uint8_t(I);
      if (P < Row.size() && Row[P] == ',') ++P;
    }
    if (Out != N) throw "a literal order row of the wrong length"; // stops the compilation
  }
  return T;
}

constexpr TRemainderTable cRemainder = MakeRemainderTable();

// In whole blocks of 32 the four groups of eight bytes change places, last group first, while the
// bytes inside a group keep their order. The rest, below 32, goes through the table: a run of 40
// is one block and then row 8, which is a straight copy. Source and destination must not overlap.
void CopyLiteral2007(const uint8_t* S, uint8_t* D, size_t ALength) {
  for (; ALength >= 32; ALength -= 32, S += 32, D += 32) {
    std::memcpy(D, S + 24, 8);
    std::memcpy(D + 8, S + 16, 8);
    std::memcpy(D + 16, S + 8, 8);
    std::memcpy(D + 24, S, 8);
  }
  const std::array<uint8_t, 32>& Order = cRemainder[ALength];
  for (size_t I = 0; I < ALength; ++I)
    D[I] = S[Order[I]];
}

// An instruction or length that needs bytes past the source ends the page.
struct TSourceEnd {};

// ---- R2004 family

[[noreturn]] void DecompressCorrupted() {
  throw EdwgError(sDWGHeaderCorrupted);
}

} // namespace

// FSrc is not reset here; both Decompress methods set it themselves.
void TkvDWG2007Decompressor::Clear() {
  FOpCode = 0;
  FOffset = 0;
  FLength = 0;
}

size_t TkvDWG2007Decompressor::Decompress(std::span<const uint8_t> ASource,
                                          std::span<uint8_t> ADest) {
  Clear();
  const size_t SrcEnd = ASource.size(), DstEnd = ADest.size();
  size_t Dst = 0;
  FSrc = 0;
  // Leaves through TSourceEnd, caught at the end of the method, so that the count of bytes written
  // so far is still returned.
  auto Next = [&]() -> uint32_t {
    if (FSrc >= SrcEnd) throw TSourceEnd();
    return ASource[FSrc++];
  };
  // Instructions set the match length and offset and leave the byte that carries the next
  // literal length in FOpCode.
  auto Instruction = [&] {
    // A copy is needed because Next overwrites FOpCode before the last bits of the old opcode have
    // been used.
    const uint32_t Op = FOpCode;
    switch (Op >> 4) {
    // Length 19 to 50, offset 1 to 4096. The top bit of the following opcode byte adds 16 to the
    // length, and the four bits below it extend the offset.
    case 0: {
      FLength = (Op & 0x0F) + 0x13;
      const uint32_t B1 = Next();
      FOpCode = Next();
      FLength += (FOpCode >> 3) & 0x10;
      FOffset = ((FOpCode & 0x78) << 5) + B1 + 1;
      break;
    }
    // Length 3 to 18, offset 1 to 8192.
    case 1: {
      FLength = (Op & 0x0F) + 3;
      const uint32_t B1 = Next();
      FOpCode = Next();
      FOffset = ((FOpCode & 0xF8) << 5) + B1 + 1;
      break;
    }
    // A two-byte offset, low byte first. Bit 3 of the opcode selects the long form, whose length
    // starts at 256; the short form reaches 255.
    case 2: {
      const uint32_t B1 = Next();
      FOffset = B1 | Next() << 8;
      FLength = Op & 7;
      if (Op & 8) {
        ++FOffset;
        FLength += Next() << 3;
        FOpCode = Next();
        FLength += ((FOpCode & 0xF8) << 8) + 0x100;
      } else {
        FOpCode = Next();
        FLength += FOpCode & 0xF8;
      }
      break;
    }
    // The short match, length 3 to 15 and offset 1 to 512. Opcode 0x52 followed by 0x0B gives
    // length 5 and offset 2 + 16 + 1 = 19, and the low bits of 0x0B announce 3 literal bytes.
    default: {
      FLength = Op >> 4;
      FOpCode = Next();
      FOffset = (Op & 0x0F) + ((FOpCode & 0xF8) << 1) + 1;
    }
    }
  };
  try {
    if (SrcEnd == 0) return 0;
    FOpCode = Next();
    if ((FOpCode & 0xF0) == 0x20) {
      Next();
      Next();
      FLength = Next() & 7;
    }
    while (FSrc < SrcEnd) {
      if (FLength == 0) {
        // No short length was given, so the opcode byte holds a long one. The value 0x0F is
        // extended by a byte, and 0xFF there by 16-bit words until one is not 0xFFFF: 0x0F 0xFF
        // 0x10 0x00 gives 23 + 255 + 16 = 294.
        FLength = FOpCode + 8;
        if (FOpCode == 0x0F) {
          uint32_t N = Next();
          FLength += N;
          if (N == 0xFF) do {
              N = Next();
              N |= Next() << 8;
              FLength += N;
            } while (N == 0xFFFF);
        }
      }
      if (FLength > SrcEnd - FSrc) break;
      if (FLength <= DstEnd - Dst) CopyLiteral2007(&ASource[FSrc], &ADest[Dst], FLength);
      FSrc += FLength;
      if (FLength > DstEnd - Dst) break;
      Dst += FLength;
      FLength = 0;
      if (FSrc >= SrcEnd) break;
      FOpCode = Next();
      Instruction();
      // Matches can follow one another without literals between them. The loop goes on while the
      // low three bits are zero and the next byte is 0x10 or more; a smaller byte is a long
      // literal length, which the outer loop works out because FLength is still 0.
      for (;;) {
        if (FLength > 0 && FOffset > Dst) return Dst; // a match before the destination's start
        const size_t N = size_t(std::min<uint64_t>(FLength, DstEnd - Dst));
        // Copied byte by byte because the match may overlap its own output: offset 1 repeats the
        // last byte written.
        for (size_t I = 0; I < N; ++I, ++Dst)
          ADest[Dst] = ADest[Dst - FOffset];
        if (N < FLength || Dst >= DstEnd) return Dst;
        FLength = FOpCode & 7;
        if (FLength != 0 || FSrc >= SrcEnd) break;
        FOpCode = Next();
        if (FOpCode < 0x10) break;
        // Right after a match a byte below 0x10 means literals, so the first kind of instruction
        // is written here with a high half of 0xF: 0xF3 is handled as 0x03.
        if (FOpCode >> 4 == 0x0F) FOpCode &= 0x0F;
        Instruction();
      }
    }
  } catch (const TSourceEnd&) {
  }
  return Dst;
}

size_t TkvDWG2010Decompressor::Decompress(std::span<const uint8_t> ASource,
                                          std::span<uint8_t> ADest) {
  Clear();
  if (ASource.empty() || ADest.empty()) DecompressCorrupted();
  const size_t SrcEnd = ASource.size(), DstEnd = ADest.size();
  size_t Dst = 0;
  FSrc = 0;
  auto Next = [&]() -> uint32_t {
    if (FSrc >= SrcEnd) DecompressCorrupted();
    return ASource[FSrc++];
  };
  // Zero bytes add 255 each and the first other byte ends the number: 0 0 5 gives 515.
  auto Extension = [&] {
    uint64_t Total = 0;
    uint32_t B;
    while ((B = Next()) == 0)
      Total += 0xFF;
    return Total + B;
  };
  auto Literal = [&](uint64_t ALength) {
    if (ALength > SrcEnd - FSrc || ALength > DstEnd - Dst) DecompressCorrupted();
    std::memcpy(&ADest[Dst], &ASource[FSrc], size_t(ALength));
    FSrc += size_t(ALength);
    Dst += size_t(ALength);
  };
  uint32_t RunBits = 0; // the low two bits of the last opcode byte that carries them
  for (;;) {
    // One to three literals were announced by the previous opcode. Otherwise a byte below 0x10
    // starts a longer run: 4 gives 7 bytes, and 0 followed by 5 gives 15 + 5 + 3 = 23. A larger
    // byte is left in place as the next opcode.
    if (RunBits != 0) {
      Literal(RunBits);
    } else if (FSrc < SrcEnd && ASource[FSrc] < 0x10) {
      const uint32_t B = ASource[FSrc++] & 0x0F;
      Literal((B == 0 ? 0x0F + Extension() : B) + 3);
    }
    if (FSrc >= SrcEnd) break;
    FOpCode = Next();
    // Tested before the check for a full destination, since a complete page reaches its end mark
    // with the destination full.
    if (FOpCode == 0x11) {
      const uint32_t A = Next();
      if (A != 0 || Next() != 0) throw EdwgError(std::string(sDWGDecompressError));
      break;
    }
    if (Dst >= DstEnd) DecompressCorrupted();
    uint64_t Length, Distance;
    // Length 3 to 14, distance 1 to 1024. Opcode 0x5A followed by 0x02 copies 4 bytes from 11
    // back, and 2 literals follow.
    if (FOpCode >= 0x40 || FOpCode < 0x10) {
      const uint32_t Op2 = Next();
      Length = FOpCode >= 0x40 ? (FOpCode >> 4) - 1 : 0; // the values below 0x10 copy nothing
      Distance = (((FOpCode >> 2) & 3) | Op2 << 2) + 1;
      RunBits = FOpCode & 3;
    } else if (FOpCode >= 0x20) {
      // Length 3 to 33 without extension, distance 1 to 16384.
      const uint32_t L = FOpCode & 0x1F;
      Length = (L == 0 ? 0x1F + Extension() : L) + 2;
      const uint32_t Op2 = Next(), Op3 = Next();
      Distance = ((Op2 >> 2) | Op3 << 6) + 1;
      RunBits = Op2 & 3;
    } else {
      // Far matches: distances start at 0x4000, and bit 3 of the opcode adds another 0x4000.
      const uint32_t L = FOpCode & 7;
      Length = (L == 0 ? 7 + Extension() : L) + 2;
      const uint32_t Op2 = Next(), Op3 = Next();
      Distance = (((FOpCode & 8) << 11) | (Op2 >> 2) | Op3 << 6) + 0x4000;
      RunBits = Op2 & 3;
    }
    if (Length == 0) continue;
    if (Distance > Dst || Length > DstEnd - Dst) DecompressCorrupted();
    const size_t From = Dst - size_t(Distance);
    // An overlapping match must be copied forwards byte by byte to repeat its own output; memcpy
    // does not allow overlap.
    if (Length >= Distance) {
      for (uint64_t I = 0; I < Length; ++I)
        ADest[Dst + I] = ADest[From + I];
    } else {
      std::memcpy(&ADest[Dst], &ADest[From], size_t(Length));
    }
    Dst += size_t(Length);
  }
  return Dst;
}
