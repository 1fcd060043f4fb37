/*
 * Reads numbers of each width from a byte buffer in both byte orders and checks the value, the new
 * position and the bytes left. The remaining tests cover the limits: a read, skip or seek past the
 * end raises EReadError, and a refused read leaves the position alone. Range and count checks must
 * also hold for values so large that adding or multiplying them would wrap round.
 */
#include "platform/ByteCursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Each byte's value tells its place, so a wrong order shows in the result. Nine bytes are one more
// than the widest read, which leaves Remaining at 1 or more.
const std::vector<uint8_t> Sample{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

struct TReadRow {
  const char* Name;
  std::function<uint64_t(TByteCursor&)> Read; // the value as its bits
  uint64_t Want;
  size_t Width;
};

} // namespace

TEST(ByteCursor, EveryWidthInBothOrders) {
  const TReadRow Rows[] = {
      {"U8", [](TByteCursor& C) { return C.U8(); }, 0x01, 1},
      {"I8", [](TByteCursor& C) { return uint64_t(int64_t(C.I8())); }, 0x01, 1},
      {"U16LE", [](TByteCursor& C) { return C.U16LE(); }, 0x0201, 2},
      {"U16BE", [](TByteCursor& C) { return C.U16BE(); }, 0x0102, 2},
      {"U32LE", [](TByteCursor& C) { return C.U32LE(); }, 0x04030201, 4},
      {"U32BE", [](TByteCursor& C) { return C.U32BE(); }, 0x01020304, 4},
      {"U64LE", [](TByteCursor& C) { return C.U64LE(); }, 0x0807060504030201, 8},
      {"U64BE", [](TByteCursor& C) { return C.U64BE(); }, 0x0102030405060708, 8},
  };
  for (const TReadRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    TByteCursor C(Sample);
    EXPECT_EQ(R.Read(C), R.Want);
    EXPECT_EQ(C.Position(), R.Width);
    EXPECT_EQ(C.Remaining(), Sample.size() - R.Width);
  }
}

TEST(ByteCursor, SignedValuesAndFloats) {
  const std::vector<uint8_t> Neg{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  TByteCursor C(Neg);
  EXPECT_EQ(C.I8(), -2);
  C.Seek(0);
  EXPECT_EQ(C.I16LE(), -2);
  C.Seek(0);
  EXPECT_EQ(C.I16BE(), int16_t(0xFEFF));
  C.Seek(0);
  EXPECT_EQ(C.I32LE(), -2);
  C.Seek(0);
  EXPECT_EQ(C.I64LE(), -2);
  // From offset 4 the four bytes are all 0xFF, so the byte order does not matter and the value is
  // -1.
  C.Seek(4);
  EXPECT_EQ(C.I32BE(), -1);

  // 1.5f is 3FC00000, -2.25 is C002000000000000.
  const std::vector<uint8_t> Floats{0x00, 0x00, 0xC0, 0x3F, 0x3F, 0xC0, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0,
                                    0xC0, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // The four reads run on without a seek, 4 + 4 + 8 + 8 = 24 bytes, so AtEnd also proves that each
  // moved by its own width.
  TByteCursor F(Floats);
  EXPECT_EQ(F.F32LE(), 1.5f);
  EXPECT_EQ(F.F32BE(), 1.5f);
  EXPECT_EQ(F.F64LE(), -2.25);
  EXPECT_EQ(F.F64BE(), -2.25);
  EXPECT_TRUE(F.AtEnd());
  // Any bit pattern reads: a NaN stays a NaN.
  const std::vector<uint8_t> NaN{0x00, 0x00, 0xC0, 0x7F};
  TByteCursor N(NaN);
  EXPECT_TRUE(std::isnan(N.F32LE()));
}

TEST(ByteCursor, ShortReadsRaiseAndNameTheOffset) {
  const std::function<void(TByteCursor&)> Reads[] = {
      [](TByteCursor& C) { C.U16LE(); }, [](TByteCursor& C) { C.U32BE(); },
      [](TByteCursor& C) { C.F64LE(); }, [](TByteCursor& C) { C.Take(2); },
      [](TByteCursor& C) { C.Skip(2); },
  };
  for (const auto& Read : Reads) {
    TByteCursor C(Sample, "test file");
    // One of the nine bytes is left, while each read in the table needs at least two.
    C.Seek(8);
    try {
      Read(C);
      ADD_FAILURE() << "read past the end";
    } catch (const EReadError& E) {
      EXPECT_NE(std::string(E.what()).find("test file is truncated at offset 8"), std::string::npos)
          << E.what();
    }
    EXPECT_EQ(C.Position(), 8u); // a refused read moves nothing
    EXPECT_EQ(C.U8(), 0x09);
    EXPECT_THROW(C.U8(), EReadError);
  }
  TByteCursor Empty({});
  EXPECT_THROW(Empty.U8(), EReadError);
  EXPECT_TRUE(Empty.Take(0).empty());
}

TEST(ByteCursor, SeekTakeAndHas) {
  TByteCursor C(Sample);
  C.Seek(Sample.size()); // the end is a position
  EXPECT_TRUE(C.AtEnd());
  EXPECT_THROW(C.Seek(Sample.size() + 1), EReadError);
  C.Seek(2);
  const auto T = C.Take(3);
  ASSERT_EQ(T.size(), 3u);
  EXPECT_EQ(T[0], 0x03);
  EXPECT_EQ(C.Position(), 5u);
  // Has takes an offset from the start, not from the position: 5 + 4 = 9 just fits. Offset 10
  // fails even for no bytes, as it lies beyond the end. In the last two checks the sum of both
  // arguments would wrap to 0 and seem to fit.
  EXPECT_TRUE(C.Has(5, 4));
  EXPECT_FALSE(C.Has(5, 5));
  EXPECT_FALSE(C.Has(10, 0));
  EXPECT_FALSE(C.Has(std::numeric_limits<uint64_t>::max(), 1));
  EXPECT_FALSE(C.Has(1, std::numeric_limits<uint64_t>::max()));
}

TEST(ByteCursor, CountLargerThanTheBytesLeftIsRefused) {
  TByteCursor C(Sample);
  C.Seek(1); // 8 bytes left
  const struct {
    uint64_t Count;
    size_t ItemSize;
    bool Fits;
  } Rows[] = {{8, 1, true},      {4, 2, true},    {2, 4, true},  {0, 1000, true},
              {9, 1, false},     {3, 3, false},   {1, 9, false}, {uint64_t(1) << 62, 4, false},
              {~0ull, 1, false}, {~0ull, 0, true}};
  // A count fits when count times item size is at most the 8 bytes left: 3 x 3 = 9 is refused.
  // 2^62 x 4 would wrap to 0 in 64 bits and must still be refused, whereas items of size 0 need no
  // bytes, so any count passes.
  for (const auto& R : Rows) {
    SCOPED_TRACE(testing::Message() << R.Count << " x " << R.ItemSize);
    if (R.Fits)
      EXPECT_EQ(C.Count(R.Count, R.ItemSize), size_t(R.Count));
    else
      EXPECT_THROW(C.Count(R.Count, R.ItemSize), EReadError);
  }
}
