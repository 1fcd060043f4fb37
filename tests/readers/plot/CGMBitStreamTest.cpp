// The bit-reading memory stream, over a subclass that reads integers big-endian and counts the
// byte-count reads it is asked for.
#include <gtest/gtest.h>

#include <vector>

#include "readers/plot/kvBitStream.h"

namespace {

class TBigEndianStream : public TkvCustomMemoryStream {
public:
  explicit TBigEndianStream(std::vector<uint8_t> ABytes) { Data() = std::move(ABytes); }
  uint32_t ReadByteCount(int32_t ASize) override {
    Calls.push_back(ASize);
    uint32_t V = 0;
    for (int32_t I = 0; I < ASize; ++I) {
      const int64_t P = GetPosition();
      V = (V << 8) | (P < GetSize() ? GetData()[size_t(P)] : 0);
      if (P < GetSize()) SetPosition(P + 1);
    }
    return V;
  }
  bool IsEndCommand() override { return GetPosition() >= GetSize(); }
  std::vector<int32_t> Calls;
};

TEST(CGMBitStream, ReadsBitsMostSignificantFirstAndConsumesWholeBytes) {
  TBigEndianStream S({0xA5, 0x0F, 0x00});
  S.BeginReadBits();
  EXPECT_EQ(S.ReadBits(4), 10u);
  EXPECT_EQ(S.ReadBits(8), 0x50u);
  EXPECT_EQ(S.ReadBits(4), 15u);
  EXPECT_EQ(S.GetPosition(), 2);
  S.EndReadBits();
  EXPECT_EQ(S.GetPosition(), 2); // the count is back at 0: nothing to skip
}

TEST(CGMBitStream, PeekLeavesThePositionAndEndSkipsAPartByte) {
  TBigEndianStream S({0xA5, 0x0F, 0x00, 0x00});
  S.BeginReadBits();
  EXPECT_EQ(S.ReadBits(3), 5u);
  EXPECT_EQ(S.GetBits(5), 5u);
  EXPECT_EQ(S.GetPosition(), 0);
  EXPECT_EQ(S.ReadBits(5), 5u); // the peek did not consume
  EXPECT_EQ(S.GetPosition(), 1);
  S.ReadBit();
  S.EndReadBits();
  EXPECT_EQ(S.GetPosition(), 2);
}

TEST(CGMBitStream, WholeBytesAtAByteBoundaryAreOneByteCountRead) {
  TBigEndianStream S({0x12, 0x34, 0x56});
  S.BeginReadBits();
  S.Calls.clear();
  EXPECT_EQ(S.ReadBits(16), 0x1234u);
  EXPECT_EQ(S.GetPosition(), 2);
  ASSERT_FALSE(S.Calls.empty());
  EXPECT_EQ(S.Calls[0], 2); // then the peek of the next byte
  EXPECT_EQ(S.Calls.size(), 2u);
}

TEST(CGMBitStream, APeekOverwritesTheSavedPosition) {
  TBigEndianStream S({0x11, 0x22, 0x33, 0x44, 0x55});
  S.BeginReadBits();
  S.SavePosition(); // at 0
  S.ReadBits(8);    // at 1
  S.GetBits(4);     // saves 1 for its own peek
  S.RestorePosition();
  EXPECT_EQ(S.GetPosition(), 1);
}

TEST(CGMBitStream, PeeksPastTheEndAndOddSizes) {
  TBigEndianStream S({0xF0});
  S.BeginReadBits();
  EXPECT_EQ(S.GetBits(0), 0u);
  EXPECT_EQ(S.GetBits(8), 0xF0u);
  EXPECT_EQ(S.GetBits(12), 0xF00u); // missing bytes are zeros
  EXPECT_EQ(S.GetBits(32), 0xF0000000u);
  S.ReadBits(4);
  EXPECT_EQ(S.GetBits(32), 0u); // the four bits left, then zeros
  EXPECT_EQ(S.ReadBits(0), 0u);
}

} // namespace
