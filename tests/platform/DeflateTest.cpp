#include "platform/Deflate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Path operators as a content stream holds them: repetitive text with numbers that vary.
std::vector<uint8_t> DeflateTestOperators(size_t ASize) {
  std::vector<uint8_t> Out;
  std::mt19937 Rnd(7);
  while (Out.size() < ASize) {
    const std::string Line = std::to_string(Rnd() % 800) + "." + std::to_string(Rnd() % 90 + 10) +
                             " " + std::to_string(Rnd() % 600) + ".25 l\r\n";
    Out.insert(Out.end(), Line.begin(), Line.end());
  }
  Out.resize(ASize);
  return Out;
}

std::vector<uint8_t> DeflateTestNoise(size_t ASize) {
  std::vector<uint8_t> Out(ASize);
  std::mt19937 Rnd(11);
  for (uint8_t& B : Out)
    B = uint8_t(Rnd());
  return Out;
}

std::vector<uint8_t> DeflateTestInflated(const std::vector<uint8_t>& AZlib, bool& AEnded) {
  std::vector<uint8_t> Out;
  const TZlibInflateOutcome R = InflateZlib(AZlib, int64_t(1) << 30, {}, Out);
  // zlib checks the Adler-32 at the end: a clean end means the checksum matched.
  AEnded = R.Ended && !R.Failed && R.Consumed == AZlib.size();
  return Out;
}

TEST(DeflateParallel, InflatesToTheSameBytes) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Data;
    size_t Piece;
  };
  const TCase Cases[] = {
      {"empty", {}, 1000},
      {"one byte, piece of one", {'x'}, 1},
      {"exactly one piece", DeflateTestOperators(4096), 4096},
      {"one piece and one byte", DeflateTestOperators(4097), 4096},
      {"text in many pieces", DeflateTestOperators(200000), 1000},
      {"text, pieces larger than the window", DeflateTestOperators(300000), 70000},
      {"pieces of one byte", DeflateTestOperators(3000), 1},
      {"noise in pieces", DeflateTestNoise(100000), 7000},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::vector<uint8_t> Z = ZlibCompressParallel(C.Data, C.Piece);
    ASSERT_GE(Z.size(), 6u);
    EXPECT_EQ(Z[0], 0x78);
    EXPECT_EQ((Z[0] * 256 + Z[1]) % 31, 0); // a valid zlib header
    bool Ended = false;
    EXPECT_EQ(DeflateTestInflated(Z, Ended), C.Data);
    EXPECT_TRUE(Ended);
  }
}

TEST(DeflateParallel, LevelsKeepTheBytesAndNameThemselvesAsZlibDoes) {
  const std::vector<uint8_t> Data = DeflateTestOperators(100000);
  for (int Level : {1, 4, 6, 9}) {
    SCOPED_TRACE(Level);
    const std::vector<uint8_t> Z = ZlibCompressParallel(Data, 20000, Level);
    // One piece is zlib's own stream: its header is the one the pieces must carry.
    const std::vector<uint8_t> One = ZlibCompressParallel(Data, Data.size(), Level);
    ASSERT_GE(Z.size(), 6u);
    ASSERT_GE(One.size(), 6u);
    EXPECT_EQ(Z[0], One[0]);
    EXPECT_EQ(Z[1], One[1]);
    bool Ended = false;
    EXPECT_EQ(DeflateTestInflated(Z, Ended), Data);
    EXPECT_TRUE(Ended);
  }
}

TEST(DeflateParallel, SmallDataIsTheSingleStream) {
  const std::vector<uint8_t> Data = DeflateTestOperators(5000);
  EXPECT_EQ(ZlibCompressParallel(Data), ZlibCompress(Data));
}

TEST(DeflateParallel, PiecesSeeTheDataBeforeThem) {
  // Each piece is primed with the 32 KB before it: small pieces of repetitive text compress
  // nearly as well as one stream (without the window each piece would start from nothing).
  const std::vector<uint8_t> Data = DeflateTestOperators(400000);
  const size_t Whole = ZlibCompress(Data).size();
  const size_t InPieces = ZlibCompressParallel(Data, 20000).size();
  EXPECT_LT(double(InPieces), double(Whole) * 1.03);
}

} // namespace
