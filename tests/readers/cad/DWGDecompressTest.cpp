/*
 * Checks the two decompressors against hand-written compressed bytes and against pages taken from
 * corpus drawings. Small helpers build a source from byte lists and text, run one decompressor
 * into a buffer of a chosen size and cut that buffer to the count returned. Failure shows
 * differently in the two: Inflate2004 turns an EdwgError into text that can be compared like
 * output, while the 2007 cases expect bad input to end the output early. The table tests pin down
 * single instructions and limits, and the last test cuts real pages at each length.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "DWGTestFiles.h"
#include "readers/cad/dwg/DWGDecompress.h"
#include "readers/cad/dwg/DWGErrors.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgdecompress_test {

namespace {

using TBytes = std::vector<uint8_t>;

// Joins the parts in the order given. A braced part such as {0x05} is a vector holding that one
// byte, not a vector of five, so opcodes can stand next to Text and Counting in a call.
TBytes Cat(std::initializer_list<TBytes> AParts) {
  TBytes R;
  for (const TBytes& P : AParts)
    R.insert(R.end(), P.begin(), P.end());
  return R;
}

TBytes Text(std::string_view S) {
  return TBytes(S.begin(), S.end());
}

// The values wrap after 255 because the elements are 8 bits wide, so bytes are distinct only up to
// a count of 256.
TBytes Counting(uint8_t AFirst, size_t ACount) {
  TBytes R(ACount);
  std::iota(R.begin(), R.end(), AFirst);
  return R;
}

// The bytes written, or the error's text.
std::string Inflate2004(const TBytes& ASource, size_t ADstSize) {
  TBytes D(ADstSize);
  // Only EdwgError becomes text; an exception of another kind leaves the helper and fails the
  // running test.
  try {
    TkvDWG2010Decompressor Z;
    // The buffer starts zero-filled at full size. Cutting it to the returned count keeps unwritten
    // zeros from passing as output, so a short result stays visible.
    D.resize(Z.Decompress(ASource, D));
    return std::string(D.begin(), D.end());
  } catch (const EdwgError& E) {
    return std::string("error: ") + E.what();
  }
}

// Nothing is caught here: an exception would fail the test, so malformed input has to come back as
// a shorter result.
TBytes Inflate2007(const TBytes& ASource, size_t ADstSize) {
  TBytes D(ADstSize);
  TkvDWG2007Decompressor Z;
  D.resize(Z.Decompress(ASource, D));
  return D;
}

// The string is built from the whole range, so zero bytes inside the data are kept and compared.
std::string Str(const TBytes& B) {
  return std::string(B.begin(), B.end());
}

} // namespace

// Limits are tested from both sides. The 8-byte run of opcode 0x05 fits a destination of 8 and
// fails at 7; four literals and a 10-byte match fit 14 and fail at 13.
TEST(DWGDecompress2004, OpcodeRanges) {
  const std::string Corrupted = std::string("error: ") + sDWGHeaderCorrupted;
  const TBytes End = {0x11, 0, 0};
  struct TCase {
    const char* Name;
    TBytes Source;
    size_t DstSize;
    std::string Expected;
  };
  // A literal run of 0x4000 + 6 bytes (first byte 0: 0x0F, an extension and 3).
  const TBytes Far = Counting(0, 0x4006);
  // 0x4006 - 3 - 0x0F is 16372, which is 64 x 255 + 52: the head is the opcode 0x00, 64 zero bytes
  // and a final 52. The run must exceed 0x4000 bytes, or a match at that distance would start
  // before the output.
  const size_t FarExt = 0x4006 - 3 - 0x0F; // 255 per zero byte, then the rest
  TBytes FarHead = {0x00};
  FarHead.insert(FarHead.end(), FarExt / 255, 0);
  FarHead.push_back(uint8_t(FarExt % 255));
  // The match begins at output position 0x4006, so distance 0x4000 leads back to byte 6, and four
  // bytes are copied from there.
  const std::string FarExpected = Str(Far) + Str(TBytes(Far.begin() + 6, Far.begin() + 10));
  // In the row with 0x74, 0x01 the match copies 6 bytes from distance 6: at position 8 it goes
  // back to position 2 and repeats CDEFGH. Distances shorter than the length repeat bytes that the
  // same match has just written, as in the runs of D.
  const TCase Cases[] = {
      {"literal run then the end mark", Cat({{0x05}, Text("ABCDEFGH"), End}), 8, "ABCDEFGH"},
      {"source end without end mark", Cat({{0x05}, Text("ABCDEFGH")}), 16, "ABCDEFGH"},
      {"0x20 range: length 10 at distance 1", Cat({{0x01}, Text("ABCD"), {0x28, 0x00, 0x00}, End}),
       14, "ABCDDDDDDDDDDD"},
      {"0x20 range with an extension", Cat({{0x01}, Text("ABCD"), {0x20, 0x00, 0x02, 0x00, 0x00}}),
       4 + 0x1F + 255 + 2 + 2, "ABCD" + std::string(0x1F + 255 + 2 + 2, 'D')},
      {"0x40 range: distance from both bytes", Cat({{0x05}, Text("ABCDEFGH"), {0x74, 0x01}, End}),
       14, "ABCDEFGHCDEFGH"},
      {"0x40 range: its low bits are the next run",
       Cat({{0x01}, Text("ABCD"), {0x72, 0x00}, Text("xy"), End}), 12, "ABCDDDDDDDxy"},
      {"0x20 range: the second byte's low bits are the next run",
       Cat({{0x01}, Text("ABCD"), {0x21, 0x07, 0x00}, Text("xyz"), End}), 10, "ABCDCDCxyz"},
      {"0x10 range: distance 0x4000", Cat({FarHead, Far, {0x12, 0x00, 0x00}, End}), 0x4006 + 4,
       FarExpected},
      {"0x10 range with an extension", Cat({FarHead, Far, {0x10, 0x01, 0x00, 0x00}, End}),
       0x4006 + 10, Str(Far) + Str(TBytes(Far.begin() + 6, Far.begin() + 16))},
      {"literal length byte below 0x10 after a match",
       Cat({{0x01}, Text("ABCD"), {0x28, 0x00, 0x00}, {0x01}, Text("wxyz"), End}), 18,
       "ABCDDDDDDDDDDDwxyz"},
      {"end mark with bad bytes", Cat({{0x05}, Text("ABCDEFGH"), {0x11, 0x00, 0x01}}), 8,
       std::string("error: ") + std::string(sDWGDecompressError)},
      {"empty source", {}, 8, Corrupted},
      {"empty destination", Cat({{0x05}, Text("ABCDEFGH")}), 0, Corrupted},
      {"literal past the destination", Cat({{0x05}, Text("ABCDEFGH")}), 7, Corrupted},
      {"literal past the source", Cat({{0x05}, Text("ABCD")}), 16, Corrupted},
      {"match before the destination's start", Cat({{0x01}, Text("ABCD"), {0x28, 0x10, 0x00}}), 16,
       Corrupted},
      {"match past the destination", Cat({{0x01}, Text("ABCD"), {0x28, 0x00, 0x00}}), 13,
       Corrupted},
      {"opcode with the destination full", Cat({{0x01}, Text("ABCD"), {0x28, 0x00, 0x00}}), 4,
       Corrupted},
      {"instruction cut short", Cat({{0x01}, Text("ABCD"), {0x28, 0x00}}), 16, Corrupted},
      {"extension cut short", Cat({{0x01}, Text("ABCD"), {0x20, 0x00, 0x00}}), 1000, Corrupted},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    EXPECT_EQ(Inflate2004(K.Source, K.DstSize), K.Expected);
  }
}

TEST(DWGDecompress2007, Instructions) {
  struct TCase {
    const char* Name;
    TBytes Source;
    size_t DstSize;
    TBytes Expected;
  };
  const TBytes Lit = Counting('a', 33);
  // For 33 bytes the four 8-byte groups come out last first, each keeping its inner order, and the
  // odd byte follows them.
  const TBytes Lit33 = Cat({TBytes(Lit.begin() + 24, Lit.begin() + 32),
                            TBytes(Lit.begin() + 16, Lit.begin() + 24),
                            TBytes(Lit.begin() + 8, Lit.begin() + 16),
                            TBytes(Lit.begin(), Lit.begin() + 8),
                            {Lit[32]}});
  const TBytes Lit32(Lit33.begin(), Lit33.begin() + 32); // a run of 32 as it comes out
  const TBytes Eight = Text("ABCDEFGH");                 // a run of 8 keeps its order
  // After the eight literals, 0x31, 0x00 copies 3 bytes from distance 2, giving GHG; the third
  // byte is one the match itself wrote. Rows with broken input expect just what was written before
  // the bad instruction.
  const TCase Cases[] = {
      {"literal of 33: 8-byte groups reversed, then one", Cat({{0x0F, 0x0A}, Lit}), 64, Lit33},
      {"initial 0x2X: length from the third byte", Cat({{0x20, 0xAA, 0xBB, 0x03}, Text("xyz")}), 8,
       Text("zyx")},
      {"long literal: 0xFF then 16-bit words",
       Cat({{0x0F, 0xFF, 0xFF, 0xFF, 0x01, 0x00}, Counting(0, 0x0F + 8 + 0xFF + 0xFFFF + 1)}),
       0x20000,
       {}},
      {"0x30 and above", Cat({{0x00}, Eight, {0x31, 0x00}}), 64, Text("ABCDEFGHGHG")},
      {"0x30 with offset bits of the next byte",
       Cat({{0x0F, 0x09}, Counting('a', 32), {0x40, 0x08}}), 64,
       Cat({Lit32, TBytes(Lit32.begin() + 15, Lit32.begin() + 19)})},
      {"0x10 range", Cat({{0x00}, Eight, {0x11, 0x03, 0x00}}), 64, Text("ABCDEFGHEFGH")},
      {"below 0x10", Cat({{0x00}, Eight, {0x00, 0x00, 0x00}}), 64, Cat({Eight, TBytes(0x13, 'H')})},
      {"below 0x10, length bit in the next byte", Cat({{0x00}, Eight, {0x00, 0x00, 0x80}}), 64,
       Cat({Eight, TBytes(0x23, 'H')})},
      {"0x20 range, short form", Cat({{0x00}, Eight, {0x23, 0x02, 0x00, 0x08}}), 64,
       Cat({Eight, Text("GHGHGHGHGHG")})},
      {"0x20 range, long form", Cat({{0x00}, Eight, {0x29, 0x00, 0x00, 0x00, 0x00}}), 0x200,
       Cat({Eight, TBytes(0x101, 'H')})},
      {"the match's low bits give the next literal", Cat({{0x00}, Eight, {0x31, 0x02}, Text("xy")}),
       64, Text("ABCDEFGHGHGyx")},
      {"an opcode below 0x10 after a match is a literal length",
       Cat({{0x00}, Eight, {0x31, 0x00}, {0x00}, Text("12345678")}), 64,
       Text("ABCDEFGHGHG12345678")},
      {"an opcode 0xFX after a match is an instruction below 0x10",
       Cat({{0x00}, Eight, {0x31, 0x00}, {0xF0, 0x00, 0x00}}), 64,
       Cat({Text("ABCDEFGHGHG"), TBytes(0x13, 'G')})},
      {"a match is cut at the destination's end", Cat({{0x00}, Eight, {0x31, 0x00}}), 10,
       Text("ABCDEFGHGH")},
      {"a literal that does not fit is not copied", Cat({{0x00}, Eight}), 7, {}},
      {"a literal past the source ends the page", Cat({{0x01}, Eight}), 64, {}},
      {"a match before the start ends the page", Cat({{0x00}, Eight, {0x3F, 0xF8}, Text("z")}), 64,
       Eight},
      {"an instruction cut short ends the page", Cat({{0x00}, Eight, {0x11, 0x03}}), 64, Eight},
      {"empty source", {}, 8, {}},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    const TBytes Got = Inflate2007(K.Source, K.DstSize);
    // This row leaves Expected empty and is picked out by its name, so renaming it would send it
    // to the byte comparison below and fail.
    if (std::string(K.Name).starts_with("long literal")) {
      // The run's length: 0x0F + 8, the byte 0xFF, the words 0xFFFF and 1.
      EXPECT_EQ(Got.size(), 0x0F + 8 + 0xFF + 0xFFFF + 1u);
    } else {
      EXPECT_EQ(Str(Got), Str(K.Expected));
    }
  }
}

TEST(DWGDecompress2007, EveryLiteralLengthIsAPermutation) {
  // Runs of 8 to 70 bytes come out as a reordering of what went in, the 32-byte blocks first.
  for (size_t N = 23; N <= 70; ++N) { // 0x0F and a byte: 23 and more
    SCOPED_TRACE(N);
    // The casts are needed because a size_t does not narrow to uint8_t inside braces. For N = 70
    // the second byte is 47, and 15 + 8 + 47 gives 70.
    const TBytes Source = Cat({{uint8_t(0x0F), uint8_t(N - 23)}, Counting(0, N)});
    TBytes Got = Inflate2007(Source, N);
    ASSERT_EQ(Got.size(), N);
    // Each whole 32-byte block must open with its last 8-byte group: for N = 70, output byte 0 is
    // 24 and byte 32 is 56.
    for (size_t B = 0; B + 32 <= N; B += 32)
      EXPECT_EQ(Got[B], B + 24);
    // The input values are all different, so equality after sorting proves that no byte was lost,
    // doubled or invented.
    std::sort(Got.begin(), Got.end());
    EXPECT_EQ(Got, Counting(0, N));
  }
  for (size_t N = 8; N < 23; ++N) { // the first byte alone: its value + 8
    SCOPED_TRACE(N);
    TBytes Got = Inflate2007(Cat({{uint8_t(N - 8)}, Counting(0, N)}), N);
    ASSERT_EQ(Got.size(), N);
    std::sort(Got.begin(), Got.end());
    EXPECT_EQ(Got, Counting(0, N));
  }
  // Remainders the table spells out.
  EXPECT_EQ(Inflate2007(Cat({{0x02}, Counting(0, 10)}), 10),
            (TBytes{9, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
  // Here 15 + 8 + 8 gives a run of 31, one short of a whole block, so the remainder order alone
  // decides the result.
  EXPECT_EQ(Inflate2007(Cat({{0x0F, 0x08}, Counting(0, 31)}), 31),
            Cat({{30}, Counting(26, 4), Counting(18, 8), Counting(10, 8), Counting(2, 8), {1, 0}}));
}

TEST(DWGDecompress, EveryPrefixOfARealPage) {
  // A page of each compression from corpus files: every prefix of its compressed bytes gives a
  // prefix of the page or (R2004 family) the corrupted-file error.
  for (const char* Name : {"dwg/2004_Line.dwg", "dwg/example_2013.dwg"}) {
    SCOPED_TRACE(Name);
    const kvtest::TDWGSystemPage P = kvtest::FirstPageMap(Name);
    ASSERT_FALSE(P.Compressed.empty());
    const std::string Full = Inflate2004(P.Compressed, P.DecompressedSize);
    // This also guards the loop below: had the full page failed, Full would hold an error text and
    // be useless as the reference.
    ASSERT_EQ(Full.size(), P.DecompressedSize);
    // N = 0 is the empty source, which gives the corrupted-file error here and an empty result in
    // the 2007 loop.
    for (size_t N = 0; N < P.Compressed.size(); ++N) {
      const std::string Part =
          Inflate2004(TBytes(P.Compressed.begin(), P.Compressed.begin() + N), P.DecompressedSize);
      if (Part.starts_with("error: ")) {
        EXPECT_EQ(Part, std::string("error: ") + sDWGHeaderCorrupted) << N;
      } else {
        EXPECT_EQ(Part, Full.substr(0, Part.size())) << N;
      }
    }
  }
  for (const char* Name : {"dwg/2007_Line.dwg", "dwg/example_2007.dwg"}) {
    SCOPED_TRACE(Name);
    const TBytes Page = kvtest::Header2007Compressed(Name);
    ASSERT_FALSE(Page.empty());
    // The full result is the reference for the cuts, so its size is asserted first. The loop has
    // no error branch, since a cut page must simply yield fewer bytes.
    const TBytes Full = Inflate2007(Page, 0x110);
    ASSERT_EQ(Full.size(), 0x110u);
    for (size_t N = 0; N < Page.size(); ++N) {
      const TBytes Part = Inflate2007(TBytes(Page.begin(), Page.begin() + N), 0x110);
      EXPECT_EQ(Str(Part), Str(Full).substr(0, Part.size())) << N;
    }
  }
}

} // namespace dwgdecompress_test
