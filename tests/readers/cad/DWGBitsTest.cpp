/*
 * Checks the bit-level reading of DWG data by building bit strings, reading them through a cursor
 * and comparing both the value and the bit position reached. Two tests run tables of cases: each
 * input is packed to bytes, read by a small function that turns the result into text, and compared
 * with the expected text or expected to raise EReadError. Another test compares reads at sixteen
 * bit offsets with a plain bit-by-bit reference. The rest cover cursor moves, skipping fields by a
 * template, and finding the string data and handles from sizes stored at the end of a record.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "DWGBitWriter.h"
#include "foundation/kvColors.h"
#include "platform/Exception.h"
#include "readers/cad/dwg/DWGBits.h"
#include "readers/cad/dwg/DWGStrings.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgbits_test {

namespace {

// "01 x3412 1": tokens of bits, or of hexadecimal bytes after an "x"; packed most significant
// bit first and padded with zero bits to a whole byte.
std::vector<uint8_t> Pack(std::string_view AText) {
  // An "x" token is not aligned to a byte: its bytes start at the next free bit. "1 xA5" is the
  // nine bits 1 10100101, stored as D2 80. The cursor therefore sees up to seven padding bits
  // after the input, and the cases give their exact bit counts apart from it.
  kvtest::TDWGBitWriter W;
  size_t P = 0;
  while (P < AText.size()) {
    if (AText[P] == ' ') {
      ++P;
      continue;
    }
    // The last token has no space after it, so find gives npos and the minimum turns that into the
    // end of the text. Spaces were skipped above, so a token has at least one character and
    // Token[0] exists.
    const size_t E = std::min(AText.find(' ', P), AText.size());
    const std::string_view Token = AText.substr(P, E - P);
    if (Token[0] == 'x') {
      // Digits are taken in pairs; a single digit left at the end would be dropped, so hexadecimal
      // tokens need an even number of them.
      for (size_t I = 1; I + 1 < Token.size(); I += 2)
        W.RC(uint8_t(std::stoi(std::string(Token.substr(I, 2)), nullptr, 16)));
    } else {
      for (const char C : Token)
        W.Bit(C == '1');
    }
    P = E;
  }
  return W.Bytes();
}

// Upper case without leading zeros, so expected texts must be written that way: the byte 05 is
// "5". Sixteen digits and the closing NUL fit the buffer.
std::string Hex(uint64_t V) {
  char Buf[24];
  std::snprintf(Buf, sizeof Buf, "%llX", static_cast<unsigned long long>(V));
  return Buf;
}

// Seventeen significant digits tell any two different doubles apart, while %g drops trailing
// zeros, so 1.5 stays "1.5". A negative zero prints as "-0" and would not match an expected "0".
std::string Num(double V) {
  char Buf[40];
  std::snprintf(Buf, sizeof Buf, "%.17g", V);
  return Buf;
}

std::string Pt(const TFPoint& P) {
  return Num(P.X) + "," + Num(P.Y) + "," + Num(P.Z);
}

// A true colour is shown in hexadecimal and an index in decimal, with the kind in front, so a
// right number of the wrong kind still fails. Names, when there are some, follow after a space.
std::string Color(const TkvColorCAD& C) {
  return (C.Active == acRGBColor ? "rgb " + Hex(C.Color) : "index " + std::to_string(C.Color)) +
         (C.AlbumString.empty() ? "" : " " + C.AlbumString);
}

constexpr uint64_t cOwn = 0x20; // the handle of the object reading references

using TRead = std::function<std::string(TdwgBitCursor&)>;

// Value and length are separate expectations: a reader can return the right value and still leave
// the cursor at the wrong bit, which would spoil each field after it.
struct TReadCase {
  const char* Name;
  std::string Input;
  TRead Read;
  std::string Expected;
  uint64_t Bits; // consumed
};

// The string reader works on the cursor it is given by address, so the position checked afterwards
// includes the text's bits. F is captured by value because the returned function outlives this
// call.
TRead Ansi(std::function<std::string(TdwgStringReader&)> F) {
  return [F](TdwgBitCursor& C) {
    TdwgAnsiStringReaderParse S(&C, 1252);
    return F(S);
  };
}

// The counterpart for texts stored as 16-bit units. The count in front counts units, not bytes: a
// count of 2 in ten bits and two units make 42 bits.
TRead Wide(std::function<std::string(TdwgStringReader&)> F) {
  return [F](TdwgBitCursor& C) {
    TdwgWideStringReaderParse S(&C, 1252);
    return F(S);
  };
}

// From R2004 the input is a BS, a BL and a byte of flags, with names after them if flagged. "10 00
// x332211C2 x00" is BS 0, BL C2112233 and flags 0, 2 + 34 + 8 = 44 bits, and gives "rgb 332211":
// the low three bytes come out in reverse order. With flags 3 two texts are read, and the first is
// the one shown.
TRead CMC(TkvDWGVersion V) {
  return [V](TdwgBitCursor& C) {
    TdwgAnsiStringReader S(&C, 1252);
    TkvColorCAD Col;
    ReadCMC(C, V, S, Col);
    return Color(Col);
  };
}

} // namespace

TEST(DWGBits, ValuesAndBitsConsumed) {
  // The two sides of the limit: a magnitude above 1e101 is read as 0, while exactly 1e101, here
  // negative, is kept.
  const double Big = 1e102, MinusLimit = -1e101;
  const uint64_t NaN = 0x7FF8000000000001ull;
  // Gives the eight bytes of a double, lowest first, as one "x" token for Pack: 1.5 is
  // 3FF8000000000000 and becomes "x000000000000F83F".
  auto RDBytes = [](uint64_t B) {
    std::string S = "x";
    // Setting bit 8 forces three digits, of which the first is cut off, so a zero byte gives "00".
    // Plain Hex would give a single "0" and shift all the digit pairs after it.
    for (int I = 0; I < 8; ++I)
      S += (Hex((B >> (8 * I) & 0xFF) | 0x100)).substr(1);
    return S;
  };
  const std::string RD15 = RDBytes(std::bit_cast<uint64_t>(1.5));
  const std::string RDBig = RDBytes(std::bit_cast<uint64_t>(Big));
  const std::string RDNaN = RDBytes(NaN);
  const std::string RDMinus = RDBytes(std::bit_cast<uint64_t>(MinusLimit));
  const std::string RDInf =
      RDBytes(std::bit_cast<uint64_t>(std::numeric_limits<double>::infinity()));
  const std::string BD15 = "00 " + RD15;
  // The default of DD cases: 100.0, 0x4059000000000000.
  const double Def = 100.0;

  // DD patches the default 4059000000000000. Prefix 1 replaces its low four bytes: 01000000 gives
  // 4059000000000001. Prefix 2 first gives bytes 4 and 5, then the low four: AA BB 01000000 gives
  // 4059BBAA00000001. In MC each byte holds seven bits, lowest group first, and the last byte's
  // 0x40 is the sign: 81 41 is -(1 + 1 x 128) = -129. MS does the same with 15 bits a word: 8001
  // then 0001 gives 1 + 0x8000. Relative handles count from cOwn: code 12 with 5 is 0x20 - 5 =
  // 0x1B.
  const std::vector<TReadCase> Cases = {
      {"B", "1", [](auto& C) { return Hex(C.ReadB()); }, "1", 1},
      {"BB high bit first", "10", [](auto& C) { return Hex(C.ReadBB()); }, "2", 2},
      {"3B", "101", [](auto& C) { return Hex(C.Read3B()); }, "5", 3},
      {"RC across bytes", "1 xA5",
       [](auto& C) {
         // One bit is read first so that the RC starts at bit 1 and takes its bits from two bytes.
         C.ReadB();
         return Hex(C.ReadRC());
       },
       "A5", 9},
      {"RS little-endian", "x3412", [](auto& C) { return Hex(uint16_t(C.ReadRS())); }, "1234", 16},
      {"RS signed", "xFEFF", [](auto& C) { return std::to_string(C.ReadRS()); }, "-2", 16},
      {"RL unaligned", "101 x78563412",
       [](auto& C) {
         // After three bits the four-byte value lies across five bytes, so it cannot be fetched as
         // one aligned word.
         C.Read3B();
         return Hex(uint32_t(C.ReadRL()));
       },
       "12345678", 35},
      {"RD", RD15, [](auto& C) { return Num(C.ReadRD()); }, "1.5", 64},
      {"RD 1e102 reads 0", RDBig, [](auto& C) { return Num(C.ReadRD()); }, "0", 64},
      {"RD NaN reads 0", RDNaN, [](auto& C) { return Num(C.ReadRD()); }, "0", 64},
      {"RD infinity reads 0", RDInf, [](auto& C) { return Num(C.ReadRD()); }, "0", 64},
      {"RD -1e101 kept", RDMinus, [](auto& C) { return Num(C.ReadRD()); }, Num(MinusLimit), 64},
      {"BS prefix 0 RS", "00 x3412", [](auto& C) { return Hex(uint16_t(C.ReadBS())); }, "1234", 18},
      {"BS prefix 1 RC", "01 xFF", [](auto& C) { return std::to_string(C.ReadBS()); }, "255", 10},
      {"BS prefix 2", "10", [](auto& C) { return std::to_string(C.ReadBS()); }, "0", 2},
      {"BS prefix 3 is 256", "11", [](auto& C) { return std::to_string(C.ReadBS()); }, "256", 2},
      {"BL prefix 0 RL", "00 x78563412", [](auto& C) { return Hex(uint32_t(C.ReadBL())); },
       "12345678", 34},
      {"BL prefix 1 RC", "01 x80", [](auto& C) { return std::to_string(C.ReadBL()); }, "128", 10},
      {"BL prefix 2", "10", [](auto& C) { return std::to_string(C.ReadBL()); }, "0", 2},
      {"BL prefix 3 is 0", "11", [](auto& C) { return std::to_string(C.ReadBL()); }, "0", 2},
      {"BD prefix 0 RD", BD15, [](auto& C) { return Num(C.ReadBD()); }, "1.5", 66},
      {"BD prefix 1", "01", [](auto& C) { return Num(C.ReadBD()); }, "1", 2},
      {"BD prefix 2", "10", [](auto& C) { return Num(C.ReadBD()); }, "0", 2},
      {"BD prefix 3 is 0", "11", [](auto& C) { return Num(C.ReadBD()); }, "0", 2},
      {"BLL count 0", "000", [](auto& C) { return Hex(C.ReadBLL()); }, "0", 3},
      {"BLL count 3", "011 x010203", [](auto& C) { return Hex(C.ReadBLL()); }, "30201", 27},
      {"DD prefix 0 default", "00", [Def](auto& C) { return Num(C.ReadDD(Def)); }, "100", 2},
      {"DD prefix 1 keeps the high bytes", "01 x01000000",
       [Def](auto& C) { return Hex(std::bit_cast<uint64_t>(C.ReadDD(Def))); }, "4059000000000001",
       34},
      {"DD prefix 2", "10 xAABB x01000000",
       [Def](auto& C) { return Hex(std::bit_cast<uint64_t>(C.ReadDD(Def))); }, "4059BBAA00000001",
       50},
      {"DD prefix 3 RD", ("11 " + RD15), [Def](auto& C) { return Num(C.ReadDD(Def)); }, "1.5", 66},
      {"DD prefix 1 beyond 1e101 reads 0", "01 x00000000",
       [](auto& C) { return Num(C.ReadDD(1e102)); }, "0", 34},
      {"BT R2000 bit 1", "1", [](auto& C) { return Num(C.ReadBT(acR2000)); }, "0", 1},
      {"BT R2000 bit 0 then BD", "0 01", [](auto& C) { return Num(C.ReadBT(acR2000)); }, "1", 3},
      {"BT R14 is a BD", "01", [](auto& C) { return Num(C.ReadBT(acR14)); }, "1", 2},
      {"BE R2000 bit 1", "1", [](auto& C) { return Pt(C.ReadBE(acR2004)); }, "0,0,1", 1},
      {"BE R2000 bit 0 then 3BD", "0 01 10 01", [](auto& C) { return Pt(C.ReadBE(acR2000)); },
       "1,0,1", 7},
      {"BE R13 is 3BD", "10 10 01", [](auto& C) { return Pt(C.ReadBE(acR13)); }, "0,0,1", 6},
      {"2RD with Z", (RD15 + RD15.substr(1)), [](auto& C) { return Pt(C.Read2RD(7)); }, "1.5,1.5,7",
       128},
      {"2BD", "01 10", [](auto& C) { return Pt(C.Read2BD()); }, "1,0,0", 4},
      {"3BD", "01 01 01", [](auto& C) { return Pt(C.Read3BD()); }, "1,1,1", 6},
      {"OT prefix 0", "00 x12", [](auto& C) { return Hex(C.ReadOT()); }, "12", 10},
      {"OT prefix 1 adds 0x1F0", "01 x10", [](auto& C) { return Hex(C.ReadOT()); }, "200", 10},
      {"OT prefix 2 RS", "10 x3412", [](auto& C) { return Hex(C.ReadOT()); }, "1234", 18},
      {"OT prefix 3 RS", "11 xF401", [](auto& C) { return Hex(C.ReadOT()); }, "1F4", 18},
      {"H code 6 ignores its value", "x61 xFF", [](auto& C) { return Hex(ReadHandleRef(C, cOwn)); },
       "21", 16},
      {"H code 10 adds", "xA1 x05", [](auto& C) { return Hex(ReadHandleRef(C, cOwn)); }, "25", 16},
      {"H code 8", "x81 x05", [](auto& C) { return Hex(ReadHandleRef(C, cOwn)); }, "1F", 16},
      {"H code 12 subtracts", "xC1 x05", [](auto& C) { return Hex(ReadHandleRef(C, cOwn)); }, "1B",
       16},
      {"H absolute, most significant first", "x52 x0102",
       [](auto& C) {
         uint8_t Code;
         // The read needs its own statement because it sets Code; inside the expression below,
         // Code might be turned into text before it has a value. In 52 the high half is the code 5
         // and the low half the byte count 2.
         const uint64_t V = ReadHandleRefCode(C, cOwn, Code);
         return std::to_string(Code) + " " + Hex(V);
       },
       "5 102", 24},
      {"H without bytes", "x30", [](auto& C) { return Hex(ReadHandleRef(C, cOwn)); }, "0", 8},
      {"TU", "01 x02 x4100 x4200", [](auto& C) { return C.ReadTU(); }, "AB", 42},
      {"TU length 0", "10", [](auto& C) { return C.ReadTU(); }, "", 2},
      {"TU negative length", "00 xFFFF", [](auto& C) { return C.ReadTU(); }, "", 18},
      {"MS one word", "x0500", [](auto& C) { return Hex(C.ReadMS()); }, "5", 16},
      {"MS two words, the first lowest", "x0180 x0100", [](auto& C) { return Hex(C.ReadMS()); },
       "8001", 32},
      {"MS fourth word read, not counted", "xFFFF xFFFF xFFFF x0100",
       [](auto& C) { return Hex(C.ReadMS()); }, "FFFFFFFF", 64},
      {"MC", "x05", [](auto& C) { return std::to_string(C.ReadMC()); }, "5", 8},
      {"MC negative", "x45", [](auto& C) { return std::to_string(C.ReadMC()); }, "-5", 8},
      {"MC two bytes", "x81 x41", [](auto& C) { return std::to_string(C.ReadMC()); }, "-129", 16},
      {"UMC", "xFF x01", [](auto& C) { return std::to_string(C.ReadUMC()); }, "255", 16},
      {"UMC beyond bit 63 ignored", "xFF xFF xFF xFF xFF xFF xFF xFF xFF xFF x01",
       [](auto& C) { return Hex(C.ReadUMC()); }, "FFFFFFFFFFFFFFFF", 88},
      // Colours: before R2004 always an index; from R2004 an index, flags or a true colour.
      {"CMC R2000 index", "01 x05", CMC(acR2000), "index 5", 10},
      {"CMC R2000 index 0", "10", CMC(acR2000), "index 0", 2},
      {"CMC true colour C2112233", "10 00 x332211C2 x00", CMC(acR2004), "rgb 332211", 44},
      {"CMC true colour C3000005", "10 00 x050000C3 x00", CMC(acR2004), "index 5", 44},
      {"CMC true colour 0", "10 10 x00", CMC(acR2010), "index 256", 12},
      {"CMC true colour C1", "10 00 x000000C1 x00", CMC(acR2004), "index 0", 44},
      {"CMC true colour with names", "10 00 x332211C2 x03 01 x02 x4142 01 x01 x42", CMC(acR2004),
       "rgb 332211 AB", 88},
      {"CMC flags with RGB", "00 x0180 01 x11", CMC(acR2004), "rgb 110000", 28},
      {"CMC flags with RGB and transparency", "00 x01A0 01 x11 01 x33", CMC(acR2004), "rgb 110000",
       38},
      {"CMC flags book reference, index kept", "00 x05C0", CMC(acR2004), "index 5", 18},
      {"CMCAsInt index", "01 x01",
       [](auto& C) {
         // The expected text is computed with ColorIndexToRGB, so this case shows that an index
         // comes back converted, whatever colour the table holds for it.
         TdwgAnsiStringReader S(&C, 1252);
         return Hex(uint32_t(ReadCMCAsInt(C, acR2004, S)));
       },
       Hex(uint32_t(ColorIndexToRGB(1))), 10},
      // Texts through the string readers.
      {"T with a \\U+ escape, Parse", "01 x08 x415C552B30304230",
       Ansi([](auto& S) { return S.ReadText(); }), "A\u00B0", 74},
      {"T tab and line feed", "01 x04 x4109420A", Ansi([](auto& S) { return ReadText(S); }),
       "A^IB^J", 42},
      {"T code page 1252", "01 x02 xE9 x80", Ansi([](auto& S) { return S.ReadText(); }),
       "\u00E9\u20AC", 26},
      {"T trailing NUL removed once", "01 x03 x41 x00 x00",
       Ansi([](auto& S) { return std::to_string(S.ReadText().size()); }), "2", 34},
      {"ReadText removes one more NUL", "01 x03 x41 x00 x00",
       Ansi([](auto& S) { return ReadText(S); }), "A", 34},
      {"T negative length", "00 xFFFF", Ansi([](auto& S) { return S.ReadText(); }), "", 18},
      {"extended text with code page index", "x0200 x1D xC0 xE9",
       Ansi([](auto& S) { return S.ReadExtText(); }), "\u0410\u0439", 40},
      {"TU text with a \\U+ escape, Parse",
       "01 x09 x4100 x5C00 x5500 x2B00 x3000 x3000 x4200 x3000 x0000",
       Wide([](auto& S) { return S.ReadText(); }), "A\u00B0", 154},
      {"TU text tab", "01 x02 x0900 x4100", Wide([](auto& S) { return ReadText(S); }), "^IA", 42},
      {"TU extended text", "x0100 x4100", Wide([](auto& S) { return S.ReadExtText(); }), "A", 32},
  };
  for (const TReadCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    const std::vector<uint8_t> Data = Pack(K.Input);
    TdwgBitCursor C(Data);
    std::string Got;
    // A raise here ends the whole test, not just this case, so the later cases do not run; the
    // trace above tells which one it was. A wrong value or position is only recorded and the loop
    // goes on.
    ASSERT_NO_THROW(Got = K.Read(C));
    EXPECT_EQ(Got, K.Expected);
    EXPECT_EQ(C.GetPosition(), K.Bits);
  }
}

// Multi-byte values at every bit offset, far from the end of the data and ending with it, against
// the bits taken one at a time.
TEST(DWGBits, MultiByteValuesAtEveryOffset) {
  // The longest read below, 21 bytes from bit 15, ends at bit 183, which leaves 17 whole bytes
  // after it. Cursors over all the data are thus far from their end.
  std::vector<uint8_t> Data(40);
  uint32_t Seed = 7;
  for (uint8_t& B : Data) {
    // A fixed seed gives the same bytes on each run. The unsigned product wraps, as intended, and
    // bits 16 to 23 are used because the low bits of such a generator repeat quickly.
    Seed = Seed * 1103515245u + 12345u;
    B = uint8_t(Seed >> 16);
  }
  // The reference the cursor is compared with, kept simple on purpose: one bit at a time, the
  // first one highest. It looks at Data by reference, so it also sees the bytes changed for the
  // handle checks.
  auto Bits = [&](uint64_t APos, unsigned AN) {
    uint64_t V = 0;
    for (unsigned I = 0; I < AN; ++I, ++APos)
      V = V << 1 | (Data[APos / 8] >> (7 - APos % 8) & 1);
    return V;
  };
  // Each byte is taken most significant bit first, but the bytes count from the lowest: 34 12
  // gives 0x1234.
  auto LE = [&](uint64_t APos, unsigned ABytes) {
    uint64_t V = 0;
    for (unsigned I = 0; I < ABytes; ++I)
      V |= Bits(APos + 8 * I, 8) << (8 * I);
    return V;
  };
  for (uint64_t Pos = 0; Pos < 16; ++Pos)
    for (const bool AtEnd : {false, true}) {
      SCOPED_TRACE("bit " + std::to_string(Pos) + (AtEnd ? " at the end" : ""));
      // A cursor whose data end right after AWidth bits, or go on.
      auto At = [&](unsigned AWidth) {
        // The end is rounded up to a whole byte: 16 bits from bit 3 end at bit 19, so the cursor
        // gets 3 bytes. A read that fetches a full word regardless of the end would go past them.
        const size_t Bytes = AtEnd ? size_t((Pos + AWidth + 7) / 8) : Data.size();
        return TdwgBitCursor(std::span<const uint8_t>(Data.data(), Bytes), Pos);
      };
      TdwgBitCursor C = At(2);
      EXPECT_EQ(C.ReadBB(), Bits(Pos, 2));
      C = At(16);
      // ReadRS is signed; the cast keeps a value with the top bit set from being sign-extended
      // before it is compared.
      EXPECT_EQ(uint16_t(C.ReadRS()), LE(Pos, 2));
      C = At(32);
      EXPECT_EQ(uint32_t(C.ReadRL()), LE(Pos, 4));
      EXPECT_EQ(C.GetPosition(), Pos + 32);
      // Byte runs of every length up to past the eight a word holds.
      for (unsigned N = 0; N <= 21; ++N) {
        // With no bytes asked for at bit 0 and the data ending there, the cursor is over nothing
        // at all, and reading zero bytes must still succeed.
        C = At(8 * N);
        const std::vector<uint8_t> Run = C.ReadBytes(N);
        // Fatal, unlike the checks around it, because the loop below indexes Run up to N.
        ASSERT_EQ(Run.size(), N);
        for (unsigned I = 0; I < N; ++I)
          EXPECT_EQ(Run[I], Bits(Pos + 8 * I, 8)) << N << " bytes, byte " << I;
        EXPECT_EQ(C.GetPosition(), Pos + 8 * N);
      }
      C = At(64);
      // The random bytes may form a NaN or a huge number, so the expected value applies the
      // reader's own rule and becomes 0 for those. Bits are compared rather than doubles, which
      // also tells -0.0 from 0.0.
      const double D = std::bit_cast<double>(LE(Pos, 8));
      EXPECT_EQ(std::bit_cast<uint64_t>(C.ReadRD()),
                std::bit_cast<uint64_t>(std::isnan(D) || std::fabs(D) > 1e101 ? 0.0 : D));
      // A handle of N bytes, most significant first: its first byte is made to say so.
      for (unsigned N = 0; N <= 8; ++N) {
        // The code byte is written into Data at bit Pos, so the old content is kept and put back
        // after the check; later counts and offsets rely on the unchanged bytes.
        std::vector<uint8_t> Keep = Data;
        for (unsigned I = 0; I < 8; ++I) {
          const uint64_t B = Pos + I;
          const uint8_t Mask = uint8_t(0x80 >> (B % 8));
          // Writes the byte 0x50 | N bit by bit, highest first, since it may lie across two bytes.
          // For N = 3 at bit 5 it is 01010011: 010 ends byte 0 and 10011 begins byte 1.
          Data[B / 8] = uint8_t((0x50 | N) << I & 0x80 ? Data[B / 8] | Mask : Data[B / 8] & ~Mask);
        }
        // One byte for code and count, then N for the value: 72 bits when N is 8, more than a
        // 64-bit word can hold at once.
        C = At(8 + 8 * N);
        const TkvDWGHandle H = C.ReadH();
        EXPECT_EQ(H.Code, 5);
        EXPECT_EQ(H.Handle, N ? Bits(Pos + 8, 8 * N) : 0) << N << " bytes";
        EXPECT_EQ(C.GetPosition(), Pos + 8 + 8 * N);
        Data = Keep;
      }
    }
}

TEST(DWGBits, ReadsPastTheEndRaise) {
  // End is given in bits because Pack fills up to a whole byte: "x12" with an end of 7 must refuse
  // an RC although the eighth bit is there in memory.
  struct TCase {
    const char* Name;
    const char* Input;
    uint64_t End; // the cursor's end in bits
    TRead Read;
  };
  // The cases cover fixed widths cut short, counts that promise more than is left, such as 32767
  // units with no bits after the count, and chains whose last word or byte still says that another
  // follows.
  const TCase Cases[] = {
      {"B on nothing", "", 0, [](auto& C) { return Hex(C.ReadB()); }},
      {"RC one bit short", "x12", 7, [](auto& C) { return Hex(C.ReadRC()); }},
      {"RS with one byte", "x12", 8, [](auto& C) { return Hex(uint16_t(C.ReadRS())); }},
      {"RD with seven bytes", "x00000000000000", 56, [](auto& C) { return Num(C.ReadRD()); }},
      {"BS prefix with no RS", "00 x12", 10, [](auto& C) { return Hex(uint16_t(C.ReadBS())); }},
      {"BLL count 3, two bytes", "011 x0102", 19, [](auto& C) { return Hex(C.ReadBLL()); }},
      {"H count 8, two bytes", "x48 x0102", 24, [](auto& C) { return Hex(C.ReadH().Handle); }},
      {"TU count 5, two units", "01 x05 x4100 x4200", 42, [](auto& C) { return C.ReadTU(); }},
      {"TU count 32767", "00 xFF7F", 18, [](auto& C) { return C.ReadTU(); }},
      {"T count 200, 2 bytes", "01 xC8 x4142", 26, Ansi([](auto& S) { return S.ReadText(); })},
      {"MS that never ends", "xFFFF xFFFF", 32, [](auto& C) { return Hex(C.ReadMS()); }},
      {"MC that never ends", "x80 x80 x80", 24, [](auto& C) { return Hex(uint64_t(C.ReadMC())); }},
      {"UMC that never ends", "xFF", 8, [](auto& C) { return Hex(C.ReadUMC()); }},
      {"CMC true colour without flags", "10 00 x332211C2", 36, CMC(acR2004)},
      {"the end set inside the data", "x1234", 12,
       [](auto& C) { return Hex(uint16_t(C.ReadRS())); }},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    const std::vector<uint8_t> Data = Pack(K.Input);
    TdwgBitCursor C(Data);
    C.SetEnd(K.End);
    try {
      K.Read(C);
      // Reached only if the read returned. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const EReadError& E) {
      // The message has to contain "bit " so that an error in a drawing can be located; the number
      // after it is not checked.
      EXPECT_NE(std::string(E.what()).find("bit "), std::string::npos) << E.what();
    }
  }
}

TEST(DWGBits, CursorMovesAreChecked) {
  const std::vector<uint8_t> Data = {1, 2, 3};
  TdwgBitCursor C(Data);
  EXPECT_EQ(C.GetEnd(), 24u);
  C.SetPosition(24); // the end itself is a position
  EXPECT_EQ(C.GetBitsLeft(), 0u);
  EXPECT_THROW(C.SetPosition(25), EReadError);
  EXPECT_THROW(C.SetEnd(25), EReadError);
  C.SetPosition(4);
  // From bit 4 a skip of 21 would reach 25, one past the end. The next check shows that the
  // refused move left the position alone, and a skip of 20 then lands exactly on the end.
  EXPECT_THROW(C.Skip(21), EReadError);
  EXPECT_EQ(C.GetPosition(), 4u);
  C.Skip(20);
  EXPECT_EQ(C.GetPosition(), 24u);
  C.SetPosition(0);
  // CheckCount compares a count times the smallest size of an item with the bits left: 3 x 8 fits
  // in 24, 4 x 8 does not, and a negative count is refused rather than taken as a huge one.
  EXPECT_EQ(C.CheckCount(3, 8), 3u);
  EXPECT_THROW(C.CheckCount(4, 8), EReadError);
  EXPECT_THROW(C.CheckCount(-1, 8), EReadError);
  EXPECT_THROW(C.ReadBytes(4), EReadError);
  // Getting all three bytes also proves that the refused read of four consumed nothing.
  EXPECT_EQ(C.ReadBytes(3), Data);
  EXPECT_THROW(TdwgBitCursor(Data, 25), EReadError);
}

TEST(DWGBits, SkipFieldsStepsOverEveryCode) {
  // Fields in the same order as Template below: sk2RD takes two of the RD and sk3RD three, and
  // likewise for the BD. The values are chosen to mix short and long forms: BL 70000 needs 34
  // bits, BD 0 only two. The end serves skCMC with BS 5, BL 0 and RC 1, then skBLL with a 3-bit
  // count of 2 and two bytes. A change here needs the same change in Template.
  kvtest::TDWGBitWriter W;
  W.B(1)
      .BB(2)
      .BS(300)
      .BL(70000)
      .BD(2.5)
      .RD(1)
      .RD(2)
      .RD(1)
      .RD(2)
      .RD(3)
      .BD(1)
      .BD(0)
      .BD(1)
      .BD(0)
      .BD(2)
      .RS(7)
      .RC(8)
      .RL(9)
      .BS(5)
      .BL(0)
      .RC(1)
      .Bits(2, 3)
      .RC(1)
      .RC(2);
  // Taken before the marker byte is added, so it is the bit where the skip has to stop.
  const uint64_t Total = W.BitCount();
  W.RC(0x5A); // read after the skip
  const TdwgSkipCode Template[] = {skB,   skBB,  skBS, skBL, skBD, sk2RD, sk3RD,
                                   sk2BD, sk3BD, skRS, skRC, skRL, skCMC, skBLL};
  TdwgBitCursor C(W.Bytes());
  SkipFields(C, Template);
  EXPECT_EQ(C.GetPosition(), Total);
  EXPECT_EQ(C.ReadRC(), 0x5A);

  // Fixed widths are summed: a run that passes the end raises and leaves the cursor.
  TdwgBitCursor Short(W.Bytes());
  // Three RL would fit in 100 bits, but the four need 128, so the run as a whole must be refused.
  Short.SetEnd(100);
  const TdwgSkipCode Fixed[] = {skRL, skRL, skRL, skRL};
  EXPECT_THROW(SkipFields(Short, Fixed), EReadError);
}

TEST(DWGBits, StringStreamLocation) {
  // Data of AStart + N bits: some fields, the string data, their size word(s) and the flag.
  struct TCase {
    const char* Name;
    unsigned StringBits;
    bool HighWord;
    bool Present;
  };
  // 42 is the length of TU "AB": ten bits for the count and two units of 16. It must change
  // together with the text written in Build.
  const TCase Cases[] = {
      {"strings, one size word", 42, false, true},
      {"strings, high size word", 42, true, true},
      {"no strings", 0, false, false},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    auto Build = [&K](uint32_t ASize) {
      kvtest::TDWGBitWriter W;
      // The size field covers everything from itself up to the flag, not the three bits before it.
      // The text is written even when no strings are declared, so the flag alone has to decide.
      W.Bits(0x5, 3).RL(ASize).BS(77).TU(u"AB"); // bits before the data, size, a field, strings
      if (K.Present) {
        // The sizes are meant to be found backwards from the flag: the low word lies right before
        // it, and its top bit says that a high word lies before that. Here 42 becomes 0x802A with
        // a high word of 0.
        if (K.HighWord)
          W.RS(0).RS(uint16_t(0x8000 | K.StringBits)); // the high part, then the low word
        else
          W.RS(uint16_t(K.StringBits));
      }
      W.B(K.Present);
      return W;
    };
    const uint64_t Start = 3, StrStart = Start + 32 + 10;
    // The record is built twice. The first pass only measures it, which works because an RL is 32
    // bits whatever its value. With one size word the length is 32 + 10 + 42 + 16 + 1 = 101 bits,
    // so the handles start at bit 104.
    const uint64_t Size = Build(0).BitCount() - Start;
    kvtest::TDWGBitWriter V = Build(uint32_t(Size));
    V.RC(0xEE); // the handle stream
    TdwgBitCursor C(V.Bytes(), Start);
    const TdwgStringStream S = LocateStringStream(C, Start);
    EXPECT_EQ(C.GetPosition(), Start + 32); // past the size
    EXPECT_EQ(S.Handles, Start + Size);
    EXPECT_EQ(C.ReadBS(), 77);
    if (K.Present) {
      EXPECT_EQ(S.Strings.GetPosition(), StrStart);
      // Reading moves a cursor and S is const, so the text is read through a copy; S keeps its
      // position for the comparison at the end.
      TdwgBitCursor Str = S.Strings;
      EXPECT_EQ(Str.ReadTU(), "AB");
      // The string cursor must end with the text, at bit 87, and not run on into the size words.
      EXPECT_EQ(Str.GetBitsLeft(), 0u);
    } else {
      EXPECT_EQ(S.Strings.GetBitsLeft(), 0u);
      TdwgBitCursor Str = S.Strings;
      // Without strings the cursor is empty, so a read raises instead of returning bits of other
      // fields.
      EXPECT_THROW(Str.ReadBS(), EReadError);
    }
    TdwgBitCursor H(V.Bytes(), S.Handles);
    EXPECT_EQ(H.ReadRC(), 0xEE);
    // The same through the size the caller gives.
    const TdwgStringStream At = LocateStringStreamAt(C, Start, Size);
    // C has moved on to bit 45 by now, so equal results also show that the search depends on the
    // given start and size, not on where the cursor stands.
    EXPECT_EQ(At.Strings.GetPosition(), S.Strings.GetPosition());
    EXPECT_EQ(At.Strings.GetEnd(), S.Strings.GetEnd());
  }
}

TEST(DWGBits, StringStreamSizesOutsideTheDataRaise) {
  // A string size larger than the data, a data size past the end, a size word before the data.
  kvtest::TDWGBitWriter W;
  W.RS(0x0100).B(1); // 256 bits of strings claimed in 17 bits of data
  // The 17 bits are padded to three bytes, so the cursor ends at bit 24.
  TdwgBitCursor C(W.Bytes());
  EXPECT_THROW(LocateStringStreamAt(C, 0, 17), EReadError);
  EXPECT_THROW(LocateStringStreamAt(C, 0, 4000), EReadError);
  // These nine bits end with the same flag at bit 16, but the 16-bit size word before it would
  // begin at bit 0, ahead of the start at 8.
  EXPECT_THROW(LocateStringStreamAt(C, 8, 9), EReadError);
  // 8 + UINT64_MAX wraps round to 7, which would look like a valid end if the sum were compared
  // without care for overflow.
  EXPECT_THROW(LocateStringStreamAt(C, 8, UINT64_MAX), EReadError);
  // A size of zero is no error: there is not even a flag to read, so the handles begin at the
  // start itself and the strings are empty.
  const TdwgStringStream Empty = LocateStringStreamAt(C, 3, 0);
  EXPECT_EQ(Empty.Handles, 3u);
  EXPECT_EQ(Empty.Strings.GetBitsLeft(), 0u);
}

} // namespace dwgbits_test
