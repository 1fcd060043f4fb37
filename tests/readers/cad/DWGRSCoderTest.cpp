#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "DWGRSEncoder.h"
#include "readers/cad/dwg/DWGErrors.h"
#include "readers/cad/dwg/DWGRSCoder.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgrscoder_test {

namespace {

using TBlock = kvtest::TRSBlock;

// The two codes of the files: field polynomial (bits 0 to 8) and t.
struct TCode {
  const char* Name;
  uint32_t Poly;
  int32_t T;
};
constexpr TCode cCodes[] = {
    {"RS(255,239)", 0x169, 8}, // x^8 + x^6 + x^5 + x^3 + 1
    {"RS(255,251)", 0x11D, 2}, // x^8 + x^4 + x^3 + x^2 + 1
};

TkvRSCoder MakeCoder(const TCode& C) {
  std::array<uint8_t, 8> P{};
  for (int I = 0; I < 8; ++I)
    P[size_t(I)] = (C.Poly >> I) & 1;
  TkvRSCoder R;
  R.Init(P, C.T);
  return R;
}

bool IsCodeword(const TCode& C, const TBlock& B) {
  return kvtest::IsRSCodeword(C.Poly, C.T, B);
}

TBlock RandomCodeword(const TCode& C, std::mt19937& R) {
  std::vector<uint8_t> D(size_t(255 - 2 * C.T));
  for (uint8_t& X : D)
    X = uint8_t(R());
  return kvtest::RSEncode(C.Poly, C.T, D, R() % 2 == 0); // either layout is a codeword
}

// N distinct places, each given a non-zero error.
TBlock Damage(TBlock B, int N, std::mt19937& R) {
  std::vector<size_t> Places(255);
  for (size_t I = 0; I < 255; ++I)
    Places[I] = I;
  std::shuffle(Places.begin(), Places.end(), R);
  for (int I = 0; I < N; ++I)
    B[Places[size_t(I)]] ^= uint8_t(1 + R() % 255);
  return B;
}

} // namespace

TEST(DWGRSCoder, CleanBlocks) {
  for (const TCode& C : cCodes) {
    SCOPED_TRACE(C.Name);
    const TkvRSCoder Coder = MakeCoder(C);
    EXPECT_EQ(Coder.GetDSize(), 255 - 2 * C.T);
    TBlock Zero{};
    EXPECT_EQ(Coder.Decode(Zero), 2 * C.T + 1);
    EXPECT_EQ(Zero, TBlock{});
    std::mt19937 R(7);
    const TBlock W = RandomCodeword(C, R);
    ASSERT_TRUE(IsCodeword(C, W));
    TBlock B = W;
    EXPECT_EQ(Coder.Decode(B), 2 * C.T + 1);
    EXPECT_EQ(B, W);
  }
}

TEST(DWGRSCoder, UpToTErrorsAreCorrected) {
  for (const TCode& C : cCodes) {
    SCOPED_TRACE(C.Name);
    const TkvRSCoder Coder = MakeCoder(C);
    for (uint32_t Seed = 1; Seed <= 300; ++Seed) {
      std::mt19937 R(Seed);
      const TBlock W = RandomCodeword(C, R);
      const int N = Seed % 4 == 0 ? 1 + int(R() % uint32_t(C.T)) : C.T;
      TBlock B = Damage(W, N, R);
      ASSERT_EQ(Coder.Decode(B), N) << "seed " << Seed;
      ASSERT_EQ(B, W) << "seed " << Seed;
    }
  }
}

TEST(DWGRSCoder, MoreThanTErrors) {
  // RS(255,239): 9 errors are reported (0 or -1) and the block is left as it came.
  const TCode& Big = cCodes[0];
  const TkvRSCoder Coder = MakeCoder(Big);
  for (uint32_t Seed = 1; Seed <= 200; ++Seed) {
    std::mt19937 R(Seed);
    const TBlock Got = Damage(RandomCodeword(Big, R), Big.T + 1, R);
    TBlock B = Got;
    const int32_t Result = Coder.Decode(B);
    ASSERT_TRUE(Result == 0 || Result == -1) << "seed " << Seed << " result " << Result;
    ASSERT_EQ(B, Got) << "seed " << Seed;
  }
  // RS(255,251): three errors often lie within two of another codeword, so the decoder may
  // settle on that one; it then changes exactly as many bytes as it reports into a codeword.
  // Otherwise the block is left as it came.
  const TCode& Small = cCodes[1];
  const TkvRSCoder SmallCoder = MakeCoder(Small);
  int Reported = 0;
  for (uint32_t Seed = 1; Seed <= 200; ++Seed) {
    std::mt19937 R(Seed);
    const TBlock Got = Damage(RandomCodeword(Small, R), Small.T + 1, R);
    TBlock B = Got;
    const int32_t Result = SmallCoder.Decode(B);
    if (Result == 0 || Result == -1) {
      ++Reported;
      ASSERT_EQ(B, Got) << "seed " << Seed;
    } else {
      ASSERT_GE(Result, 1);
      ASSERT_LE(Result, Small.T);
      ASSERT_TRUE(IsCodeword(Small, B)) << "seed " << Seed;
      int Changed = 0;
      for (size_t I = 0; I < 255; ++I)
        Changed += B[I] != Got[I];
      ASSERT_EQ(Changed, Result) << "seed " << Seed;
    }
  }
  EXPECT_GT(Reported, 0);
}

TEST(DWGRSCoder, InitialisationErrors) {
  std::array<uint8_t, 8> P{1, 0, 1, 1, 1, 0, 0, 0};
  TkvRSCoder C;
  try {
    C.Init(P, 9);
    ADD_FAILURE() << "no error";
  } catch (const EkvRSCoderError& E) {
    EXPECT_STREQ(E.what(), "The number of errors cannot be more than 8");
  }
  try {
    C.Init(P, 2, 7);
    ADD_FAILURE() << "no error";
  } catch (const EkvRSCoderError& E) {
    EXPECT_STREQ(E.what(), "Block size error");
  }
  TBlock B{};
  B[3] = 1;
  EXPECT_EQ(C.Decode(B), -1); // never initialised: nothing is decoded
  EXPECT_EQ(B[3], 1);
}

} // namespace dwgrscoder_test
