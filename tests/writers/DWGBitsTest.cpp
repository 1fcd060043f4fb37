// The writer's DWG bit stream: every code as bits, read back by the stream itself and by the DWG
// reader's cursor; seeking, insertions, updates, sentinels and record checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "formats/dwg/kvDWGBits.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "readers/cad/dwg/DWGBits.h"

namespace {

// The stream's bits as '0' and '1', spaces ignored in the expectations.
std::string BitsOf(const TkvDWGBits& B) {
  // Bit 0 is the high bit of byte 0, so bit 9 is byte 1 shifted right by 6. The loop ends at
  // BitSize, which leaves the padding of a partial last byte out of the string.
  std::string R;
  for (int64_t I = 0; I < B.BitSize(); ++I)
    R += (B.Bytes()[size_t(I / 8)] >> (7 - I % 8)) & 1 ? '1' : '0';
  return R;
}

// Lets the expectations group their bits with spaces, as in "0 10 01 10", and still compare equal
// to the unbroken string of BitsOf.
std::string Squeeze(std::string S) {
  S.erase(std::remove(S.begin(), S.end(), ' '), S.end());
  return S;
}

// Hex bytes "52 12 34" as bits.
std::string HexBits(const std::string& AHex) {
  std::string R;
  for (size_t I = 0; I + 1 < AHex.size() + 1; I += 3) {
    const int V = std::stoi(AHex.substr(I, 2), nullptr, 16);
    for (int K = 7; K >= 0; --K)
      R += (V >> K) & 1 ? '1' : '0';
  }
  return R;
}

// One row of the code table: a value is written once, its bits are compared, and then both readers
// decode those same bytes. An error that our writer and our reader share still shows up in the bit
// string or in the other reader.
struct TCodeCase {
  const char* Name;
  std::function<void(TkvDWGBits&)> Write;
  // "#34" checks the length alone and a bare "#" leaves even that open, so such rows rest on the
  // two read-backs.
  std::string Bits; // expected, '0'/'1' with spaces, or "#" and the bit count only
  // Reads the value back and checks it: once from our stream, once from the reader's cursor.
  std::function<void(TkvDWGBits&)> ReadOurs;
  std::function<void(TdwgBitCursor&)> ReadReaders;
};

} // namespace

// Each row gets a fresh stream, so its code starts at bit 0 and the expected string needs no
// offset.
TEST(DWGBits, EveryCodeWrittenAndReadBackByBothStreams) {
  // The two leading bits pick the form. BS: 10 is 0, 11 is 256, 01 takes one byte and 00 two, low
  // byte first. BL has no short form for 256 and spends four bytes on it. DD: 00 is the default,
  // 11 a whole double, and the forms between replace 4 or 6 bytes, hence 2 + 32 = 34 and 2 + 48 =
  // 50 bits. In a signed MC, 0x40 of the last byte is the sign: -1 is 0x41, and 64 needs a second
  // byte, C0 00.
  const TCodeCase Cases[] = {
      {"BS 0", [](auto& B) { B.WriteBS(0); }, "10", [](auto& B) { EXPECT_EQ(B.ReadBS(), 0); },
       [](auto& C) { EXPECT_EQ(C.ReadBS(), 0); }},
      {"BS 1", [](auto& B) { B.WriteBS(1); }, "01 00000001",
       [](auto& B) { EXPECT_EQ(B.ReadBS(), 1); }, [](auto& C) { EXPECT_EQ(C.ReadBS(), 1); }},
      {"BS 255", [](auto& B) { B.WriteBS(255); }, "01 11111111",
       [](auto& B) { EXPECT_EQ(B.ReadBS(), 255); }, [](auto& C) { EXPECT_EQ(C.ReadBS(), 255); }},
      {"BS 256", [](auto& B) { B.WriteBS(256); }, "11", [](auto& B) { EXPECT_EQ(B.ReadBS(), 256); },
       [](auto& C) { EXPECT_EQ(C.ReadBS(), 256); }},
      {"BS 257", [](auto& B) { B.WriteBS(257); }, "00 00000001 00000001",
       [](auto& B) { EXPECT_EQ(B.ReadBS(), 257); }, [](auto& C) { EXPECT_EQ(C.ReadBS(), 257); }},
      {"BS 65535", [](auto& B) { B.WriteBS(65535); }, "00 11111111 11111111",
       [](auto& B) { EXPECT_EQ(B.ReadBS(), 65535); },
       [](auto& C) { EXPECT_EQ(uint16_t(C.ReadBS()), 65535); }},
      {"BL 255", [](auto& B) { B.WriteBL(255); }, "01 11111111",
       [](auto& B) { EXPECT_EQ(B.ReadBL(), 255u); }, [](auto& C) { EXPECT_EQ(C.ReadBL(), 255); }},
      {"BL 256", [](auto& B) { B.WriteBL(256); }, "00" + HexBits("00 01 00 00"),
       [](auto& B) { EXPECT_EQ(B.ReadBL(), 256u); }, [](auto& C) { EXPECT_EQ(C.ReadBL(), 256); }},
      {"BL -1", [](auto& B) { B.WriteBL(uint32_t(-1)); }, "00" + HexBits("FF FF FF FF"),
       [](auto& B) { EXPECT_EQ(B.ReadBL(), 0xFFFFFFFFu); },
       [](auto& C) { EXPECT_EQ(C.ReadBL(), -1); }},
      {"BD 0", [](auto& B) { B.WriteBD(0.0); }, "10", [](auto& B) { EXPECT_EQ(B.ReadBD(), 0.0); },
       [](auto& C) { EXPECT_EQ(C.ReadBD(), 0.0); }},
      {"BD 1", [](auto& B) { B.WriteBD(1.0); }, "01", [](auto& B) { EXPECT_EQ(B.ReadBD(), 1.0); },
       [](auto& C) { EXPECT_EQ(C.ReadBD(), 1.0); }},
      {"BD 0.5", [](auto& B) { B.WriteBD(0.5); }, "00" + HexBits("00 00 00 00 00 00 E0 3F"),
       [](auto& B) { EXPECT_EQ(B.ReadBD(), 0.5); }, [](auto& C) { EXPECT_EQ(C.ReadBD(), 0.5); }},
      {"DD default", [](auto& B) { B.WriteDD(2.0, 2.0); }, "00",
       [](auto& B) { EXPECT_EQ(B.ReadDD(2.0), 2.0); },
       [](auto& C) { EXPECT_EQ(C.ReadDD(2.0), 2.0); }},
      {"DD within 1e-9", [](auto& B) { B.WriteDD(2.0 + 1e-10, 2.0); }, "00",
       [](auto& B) { EXPECT_EQ(B.ReadDD(2.0), 2.0); },
       [](auto& C) { EXPECT_EQ(C.ReadDD(2.0), 2.0); }},
      {"DD top bytes differ", [](auto& B) { B.WriteDD(-7.25, 2.0); },
       "11" + HexBits("00 00 00 00 00 00 1D C0"), [](auto& B) { EXPECT_EQ(B.ReadDD(2.0), -7.25); },
       [](auto& C) { EXPECT_EQ(C.ReadDD(2.0), -7.25); }},
      {"DD low bytes", [](auto& B) { B.WriteDD(2.00000001, 2.0); }, "#34",
       [](auto& B) { EXPECT_EQ(B.ReadDD(2.0), 2.00000001); },
       [](auto& C) { EXPECT_EQ(C.ReadDD(2.0), 2.00000001); }},
      {"DD middle bytes", [](auto& B) { B.WriteDD(2.001, 2.0); }, "#50",
       [](auto& B) { EXPECT_EQ(B.ReadDD(2.0), 2.001); },
       [](auto& C) { EXPECT_EQ(C.ReadDD(2.0), 2.001); }},
      {"MC -1", [](auto& B) { B.WriteMC(-1); }, HexBits("41"),
       [](auto& B) { EXPECT_EQ(B.ReadMC(), -1); }, [](auto& C) { EXPECT_EQ(C.ReadMC(), -1); }},
      {"MC 64", [](auto& B) { B.WriteMC(64); }, HexBits("C0 00"),
       [](auto& B) { EXPECT_EQ(B.ReadMC(), 64); }, [](auto& C) { EXPECT_EQ(C.ReadMC(), 64); }},
      {"MC 0", [](auto& B) { B.WriteMC(0); }, HexBits("80 80 80 80 00"),
       [](auto& B) { EXPECT_EQ(B.ReadMC(), 0); }, [](auto& C) { EXPECT_EQ(C.ReadMC(), 0); }},
      {"MC -300000", [](auto& B) { B.WriteMC(-300000); }, "#24",
       [](auto& B) { EXPECT_EQ(B.ReadMC(), -300000); },
       [](auto& C) { EXPECT_EQ(C.ReadMC(), -300000); }},
      {"unsigned MC 0", [](auto& B) { B.WriteMCHandle(0); }, HexBits("00"),
       [](auto& B) { EXPECT_EQ(B.ReadMCHandle(), 0u); },
       [](auto& C) { EXPECT_EQ(C.ReadUMC(), 0u); }},
      {"unsigned MC 128", [](auto& B) { B.WriteMCHandle(128); }, HexBits("80 01"),
       [](auto& B) { EXPECT_EQ(B.ReadMCHandle(), 128u); },
       [](auto& C) { EXPECT_EQ(C.ReadUMC(), 128u); }},
      {"MS 0x8000", [](auto& B) { B.WriteMS(0x8000); }, HexBits("00 80 01 00"),
       [](auto& B) { EXPECT_EQ(B.ReadMS(), 0x8000u); },
       [](auto& C) { EXPECT_EQ(C.ReadMS(), 0x8000u); }},
      {"H 5/0x1234", [](auto& B) { B.WriteHandle(0x1234, 5); }, HexBits("52 12 34"),
       [](auto& B) {
         // 0x52 is code 5 in the high half and a count of 2 bytes in the low half. The handle's
         // bytes follow high byte first, unlike the little-endian numbers.
         uint8_t Code = 0;
         EXPECT_EQ(B.ReadHandle(Code, 0), 0x1234u);
         EXPECT_EQ(Code, 5);
       },
       [](auto& C) {
         EXPECT_EQ(C.ReadH(), (TkvDWGHandle{0x1234, 5}));
       }},
      {"H 3/0", [](auto& B) { B.WriteHandle(0, 3); }, HexBits("30"),
       [](auto& B) {
         // A zero handle has a count of 0 and no bytes after it, yet its code 3 must survive.
         uint8_t Code = 0;
         EXPECT_EQ(B.ReadHandle(Code, 0), 0u);
         EXPECT_EQ(Code, 3);
       },
       [](auto& C) {
         EXPECT_EQ(C.ReadH(), (TkvDWGHandle{0, 3}));
       }},
      {"handle record", [](auto& B) { B.WriteHandleRecord(0x1F, 7); }, HexBits("01 07 1F"),
       [](auto& B) {
         // Here the count and the code have a byte each, 01 and 07, instead of sharing one. The
         // count read first is what ReadBytesHandle has to be given.
         EXPECT_EQ(B.ReadRC(), 1);
         EXPECT_EQ(B.ReadRC(), 7);
         EXPECT_EQ(B.ReadBytesHandle(1), 0x1Fu);
       },
       [](auto& C) { EXPECT_EQ(C.ReadRC(), 1); }},
      {"T abc with terminator", [](auto& B) { B.WriteT("abc", 1252, true); },
       "01 00000100" + HexBits("61 62 63 00"),
       [](auto& B) { EXPECT_EQ(B.ReadT(1252, false), "abc"); },
       [](auto& C) {
         // The count of 4 includes the terminating zero, which our ReadT drops from the text.
         // Reading the raw count and bytes here shows that the zero is really stored.
         EXPECT_EQ(C.ReadBS(), 4);
         EXPECT_EQ(C.ReadBytes(4), (std::vector<uint8_t>{0x61, 0x62, 0x63, 0}));
       }},
      {"empty T with terminator", [](auto& B) { B.WriteT("", 1252, true); }, "10",
       [](auto& B) { EXPECT_EQ(B.ReadT(1252, false), ""); },
       [](auto& C) { EXPECT_EQ(C.ReadBS(), 0); }},
      {"BT 0", [](auto& B) { B.WriteBT(1e-13); }, "1", [](auto& B) { EXPECT_EQ(B.ReadBT(), 0.0); },
       [](auto& C) { EXPECT_EQ(C.ReadBT(acR2000), 0.0); }},
      {"BT 2", [](auto& B) { B.WriteBT(2.0); }, "0 00" + HexBits("00 00 00 00 00 00 00 40"),
       [](auto& B) { EXPECT_EQ(B.ReadBT(), 2.0); },
       [](auto& C) { EXPECT_EQ(C.ReadBT(acR2000), 2.0); }},
      {"BE default",
       [](auto& B) {
         // An X of 1e-10 is near enough to the default normal 0, 0, 1 to take the single bit 1,
         // and the small deviation is lost.
         B.WriteBE({1e-10, 0, 1});
       },
       "1", [](auto& B) { EXPECT_EQ(B.ReadBE().Z, 1.0); },
       [](auto& C) { EXPECT_EQ(C.ReadBE(acR2000).Z, 1.0); }},
      {"BE other",
       [](auto& B) {
         // Any other normal is a 0 bit and three BD values: 10 for 0, 01 for 1, 10 for 0.
         B.WriteBE({0, 1, 0});
       },
       "0 10 01 10", [](auto& B) { EXPECT_EQ(B.ReadBE().Y, 1.0); },
       [](auto& C) { EXPECT_EQ(C.ReadBE(acR2000).Y, 1.0); }},
      {"pre-extruded, default normal",
       [](auto& B) {
         // With the normal 0, 0, 1 the point stays as it is, so its coordinates keep the short BD
         // codes.
         B.Write3BD(DWGWorldPoint({0, 1, 0}, {0, 0, 1}));
       },
       "10 01 10", [](auto& B) { EXPECT_EQ(B.Read3BD().Y, 1.0); },
       [](auto& C) { EXPECT_EQ(C.Read3BD().Y, 1.0); }},
      {"pre-extruded, normal -Z",
       [](auto& B) {
         // For a normal of -Z the entity's own X axis points along the world's -X, so X = 1 comes
         // out as -1. The result is checked within a tolerance and its bits are left open.
         B.Write3BD(DWGWorldPoint({1, 0, 0}, {0, 0, -1}));
       },
       "#", [](auto& B) { EXPECT_NEAR(B.Read3BD().X, -1.0, 1e-12); },
       [](auto& C) { EXPECT_NEAR(C.Read3BD().X, -1.0, 1e-12); }},
      {"X direction of angle 0",
       [](auto& B) {
         B.Write3BD(DWGXDirection(0.0, {0, 0, 1}));
       },
       "01 10 10", [](auto& B) { EXPECT_EQ(B.Read3BD().X, 1.0); },
       [](auto& C) { EXPECT_EQ(C.Read3BD().X, 1.0); }},
      {"X direction of angle 90",
       [](auto& B) {
         // The angle is in degrees. The cosine of 90 degrees need not come out as an exact 0 in
         // floating point, so X may miss the short code and the bits are not fixed.
         B.Write3BD(DWGXDirection(90.0, {0, 0, 1}));
       },
       "#", [](auto& B) { EXPECT_NEAR(B.Read3BD().Y, 1.0, 1e-12); },
       [](auto& C) { EXPECT_NEAR(C.Read3BD().Y, 1.0, 1e-12); }},
  };
  for (const TCodeCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TkvDWGBits B;
    Case.Write(B);
    // rfind with position 0 can match only at the start, so this asks whether the string begins
    // with "#".
    if (Case.Bits.rfind('#', 0) == 0) {
      if (Case.Bits.size() > 1) {
        EXPECT_EQ(B.BitSize(), std::stoi(Case.Bits.substr(1)));
      }
    } else {
      EXPECT_EQ(BitsOf(B), Squeeze(Case.Bits));
    }
    // Both readers start at bit 0 of the finished bytes, independent of where the writing cursor
    // stopped.
    TkvDWGBits Back = TkvDWGBits::CreateFromMemory(B.Bytes());
    Case.ReadOurs(Back);
    TdwgBitCursor C(B.Bytes());
    Case.ReadReaders(C);
  }
}

TEST(DWGBits, FieldsAcrossByteBoundsAndTheCRC) {
  // An RC at bit 3 keeps the three high bits of its byte and the three low bits of the next.
  TkvDWGBits B = TkvDWGBits::CreateFromMemory(std::vector<uint8_t>{0xFF, 0xFF});
  // Positions count bits, not bytes.
  B.SetPosition(3);
  B.WriteRC(0);
  // The eight zero bits replace the low five bits of byte 0 and the high three of byte 1: 0xFF,
  // 0xFF becomes 0xE0, 0x1F. Overwriting inside the stream leaves its size at 2.
  EXPECT_EQ(B.Bytes()[0], 0xE0);
  EXPECT_EQ(B.Bytes()[1], 0x1F);
  EXPECT_EQ(B.Size(), 2u);
  // A CRC at bit 5 pads three zero bits first, then covers every byte before it.
  TkvDWGBits C;
  for (int I = 0; I < 5; ++I)
    C.WriteBit(true);
  // The result is the number of bits added, the padding included.
  EXPECT_EQ(C.WriteCRC8(0xC0C1, false), 3 + 16);
  // Five one bits and three zero bits of padding make 11111000, the one byte that the CRC covers.
  const uint8_t First = 0xF8;
  const uint16_t CRC = CalcCRC16(&First, 0xC0C1, 1);
  EXPECT_EQ(C.Bytes()[0], 0xF8);
  // Unswapped, the low byte of the CRC goes first.
  EXPECT_EQ(C.Bytes()[1], CRC & 0xFF);
  EXPECT_EQ(C.Bytes()[2], CRC >> 8);
  // Swapped: big-endian, as the object map pages have it.
  TkvDWGBits D;
  // A whole byte leaves nothing to pad, so the CRC starts right at byte 1.
  D.WriteRC(0xF8);
  D.WriteCRC8(0xC0C1, true);
  EXPECT_EQ(D.Bytes()[1], CRC >> 8);
}

TEST(DWGBits, SeekInsertAndUpdate) {
  TkvDWGBits B;
  B.Seek(5, TSeekOrigin::soBeginning); // empty: nothing happens
  EXPECT_EQ(B.Position(), 0);
  B.WriteRL(0x04030201);
  B.Seek(40, TSeekOrigin::soBeginning); // beyond the size: ignored
  EXPECT_EQ(B.Position(), 32);
  B.Seek(-100, TSeekOrigin::soCurrent); // stops at 0
  EXPECT_EQ(B.Position(), 0);
  B.Seek(100, TSeekOrigin::soCurrent); // stops at the size
  EXPECT_EQ(B.Position(), 32);
  B.Seek(-8, TSeekOrigin::soEnd);
  EXPECT_EQ(B.Position(), 24);
  B.Seek(1, TSeekOrigin::soEnd); // positive from the end: ignored
  EXPECT_EQ(B.Position(), 24);
  // An update keeps the cursor and the size; a write past the end does not grow the stream.
  B.SetPosition(8);
  // Bit 16 is the start of byte 2, and the low byte 0xAA goes there first.
  B.UpdateRS(16, 0xBBAA);
  EXPECT_EQ(B.Position(), 8);
  EXPECT_EQ(B.Size(), 4u);
  EXPECT_EQ(B.Bytes()[2], 0xAA);
  EXPECT_EQ(B.Bytes()[3], 0xBB);
  // Only 8 of the 32 bits have room from bit 24 on.
  B.UpdateRL(24, 0xFFFFFFFF);
  EXPECT_EQ(B.Size(), 4u);
  // The size of a record goes in front: the bytes move back, the cursor goes to the end.
  B.InsertMS(0, 0x8000);
  // 0x8000 does not fit the 15 value bits of one MS word, so the size takes two words, 00 80 01
  // 00, and 4 + 4 bytes make 8. The old first byte, 0x01, now stands at index 4.
  EXPECT_EQ(B.Size(), 8u);
  EXPECT_EQ(B.Position(), 64);
  EXPECT_EQ(std::vector<uint8_t>(B.Bytes().begin(), B.Bytes().begin() + 5),
            (std::vector<uint8_t>{0x00, 0x80, 0x01, 0x00, 0x01}));
  const uint8_t X = 9;
  B.InsertBytes(100, &X, 1); // beyond the size: nothing
  EXPECT_EQ(B.Size(), 8u);
  // Bits written after a partial byte join it.
  TkvDWGBits Part;
  // Part holds two bits in a byte padded with zeros. Just those two may be copied: the expected
  // 111 has no padding behind it.
  Part.WriteBB(3);
  TkvDWGBits Whole;
  Whole.WriteBit(true);
  Whole.WriteBitsFrom(Part);
  EXPECT_EQ(BitsOf(Whole), "111");
}

// Values of any width land at any bit offset with the bits around them kept, as a bit-by-bit
// reference puts them; a stream reset for the next record leaves no bit of the last one behind.
TEST(DWGBits, EveryWidthAtEveryOffsetAndAResetStream) {
  // A fixed seed gives the same values on every run, so a failure can be repeated from its offset
  // and width.
  std::mt19937_64 Random(11);
  for (int Offset = 0; Offset < 8; ++Offset)
    for (int Width = 1; Width <= 64; ++Width) {
      // The longest write ends at bit 7 + 64 = 71 of 128, so random bytes remain behind every
      // value to show a write that runs too far.
      std::vector<uint8_t> Before(16);
      for (uint8_t& B : Before)
        B = uint8_t(Random());
      const uint64_t Value = Random();
      std::vector<uint8_t> Expected = Before;
      // The reference puts the low Width bits of Value, highest first, from Offset on. Each target
      // bit is cleared before it is set, since the random background may hold a one there.
      for (int K = 0; K < Width; ++K) {
        const int At = Offset + K;
        const bool Bit = (Value >> (Width - 1 - K)) & 1;
        Expected[size_t(At / 8)] = uint8_t((Expected[size_t(At / 8)] & ~(0x80 >> (At % 8))) |
                                           (Bit ? 0x80 >> (At % 8) : 0));
      }
      TkvDWGBits B = TkvDWGBits::CreateFromMemory(Before);
      B.SetPosition(Offset);
      if (Width % 8 == 0 && Width <= 32) {
        // Whole bytes go little-endian: the value's bytes reversed make the same bit string.
        uint32_t LE = 0;
        // For width 16 and value bits 0x1234, LE becomes 0x3412, which the stream writes low byte
        // first as 12 34 again.
        for (int K = 0; K < Width / 8; ++K)
          LE |= uint32_t(uint8_t(Value >> (Width - 8 - 8 * K))) << (8 * K);
        if (Width == 8) B.WriteRC(uint8_t(LE));
        if (Width == 16) B.WriteRS(uint16_t(LE));
        if (Width == 32) B.WriteRL(LE);
        // Three bytes go out as an RS and an RC, so the second write starts where the first left
        // the cursor.
        if (Width == 24) {
          B.WriteRS(uint16_t(LE));
          B.WriteRC(uint8_t(LE >> 16));
        }
      } else if (Width == 64) {
        uint64_t LE = 0;
        for (int K = 0; K < 8; ++K)
          LE |= uint64_t(uint8_t(Value >> (56 - 8 * K))) << (8 * K);
        double D;
        // Copies the bit pattern without converting the number. A random pattern may be a NaN,
        // which does no harm because bytes are compared and not doubles.
        std::memcpy(&D, &LE, 8);
        B.WriteRD(D);
      } else {
        // Widths that are not whole bytes, and 40, 48 and 56, go bit by bit.
        for (int K = 0; K < Width; ++K)
          B.WriteBit(bool((Value >> (Width - 1 - K)) & 1));
      }
      EXPECT_EQ(B.Position(), Offset + Width);
      ASSERT_EQ(std::vector<uint8_t>(B.Bytes().begin(), B.Bytes().end()), Expected)
          << "offset " << Offset << " width " << Width;
    }
  TkvDWGBits R;
  // Fills 700 bytes with ones and leaves a partial byte, so that anything surviving the reset
  // would show up among the zeros written below.
  for (int I = 0; I < 700; ++I)
    R.WriteRC(0xFF);
  R.WriteBB(3);
  R.Reset();
  EXPECT_EQ(R.Size(), 0u);
  R.WriteBB(1);
  R.WriteBit(true);
  ASSERT_EQ(R.Size(), 1u);
  // 01 and 1 make 011, and the unused five bits must be zero: 01100000 is 0x60.
  EXPECT_EQ(R.Bytes()[0], 0x60);
  // These bytes start at bit 3, so each one spans two bytes of the area that held ones before.
  // Byte 0 is left out of the check because it holds 0x60.
  for (int I = 0; I < 700; ++I)
    R.WriteRC(0);
  EXPECT_TRUE(
      std::all_of(R.Bytes().begin() + 1, R.Bytes().end(), [](uint8_t B) { return B == 0; }));
}

// Runs of bytes, and another stream's bits, after every partial byte as bit-by-bit writes put them.
TEST(DWGBits, ByteRunsAfterEveryPartialByte) {
  std::vector<uint8_t> Run(21);
  // The factor is odd, so the 21 products differ modulo 256 and a byte that is skipped, repeated
  // or swapped changes the bits.
  for (size_t I = 0; I < Run.size(); ++I)
    Run[I] = uint8_t(0x9D * (I + 1));
  for (int Offset = 1; Offset < 8; ++Offset)
    for (uint32_t N : {1u, 7u, 8u, 9u, 16u, 21u}) {
      TkvDWGBits Expected;
      for (int K = 0; K < Offset; ++K)
        Expected.WriteBit(K % 2 == 0);
      // The copies are taken once the partial byte is in place, so all three streams begin alike,
      // with 101 for an offset of 3.
      TkvDWGBits Bytes = Expected, Stream = Expected;
      TkvDWGBits Source;
      for (uint32_t I = 0; I < N; ++I)
        for (int K = 7; K >= 0; --K) {
          Expected.WriteBit(bool(Run[I] >> K & 1));
          Source.WriteBit(bool(Run[I] >> K & 1));
        }
      Bytes.WriteBytes(Run.data(), N);
      // Source starts on a byte bound while its target does not, so every byte has to be shifted
      // on the way.
      Stream.WriteBitsFrom(Source);
      EXPECT_EQ(BitsOf(Bytes), BitsOf(Expected)) << "offset " << Offset << ", " << N << " bytes";
      EXPECT_EQ(BitsOf(Stream), BitsOf(Expected)) << "offset " << Offset << ", " << N << " bytes";
    }
}

TEST(DWGBits, RecordsAndSentinelsAreChecked) {
  // A record as the objects section holds it: MS size, data, CRC.
  TkvDWGBits R;
  // A BS of 10 bits and an RL of 32 make 42 bits, which is a size of 6 bytes. The size goes in
  // front before the CRC is written, as the CRC covers it too.
  R.WriteBS(19);
  R.WriteRL(0x12345678);
  R.InsertMS(0, R.Size());
  R.WriteCRC8(0xC0C1, false);
  std::vector<uint8_t> Bytes(R.Bytes().begin(), R.Bytes().end());
  TkvDWGBits Read = TkvDWGBits::CreateFromDWGObjectData(Bytes);
  // The size 6 fits one MS word, so the data starts at bit 16.
  EXPECT_EQ(Read.Position(), 16);
  EXPECT_EQ(Read.ReadBS(), 19);
  // Byte 3 lies in the data behind the two size bytes; one flipped bit there no longer agrees with
  // the stored CRC.
  Bytes[3] ^= 1;
  EXPECT_THROW(TkvDWGBits::CreateFromDWGObjectData(Bytes), EDWGBitsError);
  // The size still says 6 bytes of data while only 2 are left behind it.
  Bytes.resize(4);
  EXPECT_THROW(TkvDWGBits::CreateFromDWGObjectData(Bytes), EDWGBitsError);

  const std::vector<uint8_t> Data{1, 2, 0xAA, 0xBB, 7, 8, 9, 0xCC, 0xDD, 5};
  const std::vector<uint8_t> Begin{0xAA, 0xBB}, End{0xCC, 0xDD}, Missing{0xEE};
  // The stream holds what lies between the sentinels, 7, 8 and 9, without the sentinels themselves
  // or the trailing 5.
  TkvDWGBits S = TkvDWGBits::CreateFromMemoryAndSentinel(Data, Data.size(), Begin, End);
  EXPECT_EQ(S.Size(), 3u);
  EXPECT_EQ(S.ReadRC(), 7);
  auto Message = [&](std::vector<uint8_t> ABegin, std::vector<uint8_t> AEnd, size_t AMax) {
    try {
      TkvDWGBits::CreateFromMemoryAndSentinel(Data, AMax, ABegin, AEnd);
    } catch (const EDWGBitsError& E) {
      return std::string(E.what());
    }
    // An empty string stands for no exception, so the comparisons below also fail when nothing is
    // thrown.
    return std::string();
  };
  EXPECT_EQ(Message({}, End, 10), "Begin sentinel cannot be empty");
  EXPECT_EQ(Message(Missing, End, 10), "Begin sentinel cannot be found");
  // The limit of 3 bytes leaves 1, 2 and 0xAA, which cuts the begin sentinel in half.
  EXPECT_EQ(Message(Begin, End, 3), "Begin sentinel cannot be found");
  EXPECT_EQ(Message(Begin, Missing, 10), "End sentinel cannot be found");
  // Reads past the end give zero bits.
  TkvDWGBits Short = TkvDWGBits::CreateFromMemory(std::vector<uint8_t>{0xFF});
  // The one real byte is the low half of the RS, and the missing high half reads as zero.
  EXPECT_EQ(Short.ReadRS(), 0x00FF);
  EXPECT_EQ(Short.Position(), 7);          // parked on the last byte's bit 7
  EXPECT_EQ(Short.ReadT(1252, false), ""); // a count past the end reads nothing
}
