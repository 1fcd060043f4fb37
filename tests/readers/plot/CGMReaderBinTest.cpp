// The binary encoding: element headers, partitions and pad bytes, precisions, and a walk over
// every corpus file compared with the tests' own walker.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "CGMTestSupport.h"
#include "TestSupport.h"
#include "readers/plot/cgm/CGMReaderBin.h"

using cgmtest::TBytes;
using cgmtest::TParams;
using cgmtest::TWriter;

namespace {

// The reader starts at the first byte and no header is read yet, so each test calls ReadTagHeader
// itself before it asks for data.
std::unique_ptr<TkvCGMReaderBin> ReaderOf(const TBytes& ABytes) {
  auto R = TkvCGMReader::New<TkvCGMReaderBin>();
  R->InitInternalParams(ABytes);
  return R;
}

// Bytes count up from AFirst modulo 256, so Filled(100, 0) followed by Filled(10, 100) gives data
// in which each byte equals its own offset.
TBytes Filled(size_t N, uint8_t AFirst) {
  TBytes B(N);
  for (size_t I = 0; I < N; ++I)
    B[I] = uint8_t(AFirst + I);
  return B;
}

// A file that cannot be opened gives an empty vector, not an error.
TBytes ReadFile(const std::filesystem::path& P) {
  std::ifstream In(P, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(In), {});
}

} // namespace

TEST(CGMReaderBin, ShortFormsAndPadBytes) {
  TWriter W;
  W.Element(0, 1);                  // BEGIN METAFILE, no parameters
  W.Element(7, 2, TBytes{1, 2, 3}); // odd length: one pad byte
  W.Element(0, 2);
  auto R = ReaderOf(W.B);
  EXPECT_EQ(R->ReadTagHeader(), erBEGMF);
  EXPECT_EQ(R->GetNextTagPosition(), 2);
  EXPECT_TRUE(R->IsTagEOF());
  R->DoNextTag();
  EXPECT_EQ(R->ReadTagHeader(), erAPPLDATA);
  // The header is at 2, the data at 4 to 6 and the pad at 7, so the next element starts at 8.
  EXPECT_EQ(R->GetNextTagPosition(), 8);
  R->ReadToBuffer(2);
  EXPECT_FALSE(R->IsTagEOF());
  R->ReadToBuffer(2); // the third byte, not the pad
  EXPECT_EQ(R->GetBufferSize(), 1);
  EXPECT_EQ(R->GetBuffer()[0], 3);
  // The buffer is zero behind the single byte that was read.
  EXPECT_EQ(R->GetBuffer()[1], 0);
  EXPECT_TRUE(R->IsTagEOF());
  R->DoNextTag();
  EXPECT_EQ(R->ReadTagHeader(), erENDMF);
}

TEST(CGMReaderBin, ReadsRunAcrossPartitions) {
  TWriter W;
  // Header at 0, first partition word at 2, data at 4 to 103, second word at 104, data at 106 to
  // 115.
  W.Partitioned(7, 2, {Filled(100, 0), Filled(10, 100)});
  W.Element(0, 2);
  auto R = ReaderOf(W.B);
  EXPECT_EQ(R->ReadTagHeader(), erAPPLDATA);
  EXPECT_EQ(R->GetPosition(), 4); // the first partition's data
  // These reads take 98 of the first 100 bytes, so the next read has to straddle the partition
  // boundary.
  for (int I = 0; I < 49; ++I)
    R->ReadToBuffer(2);
  R->ReadToBuffer(6); // 2 bytes, the partition word skipped, 4 bytes
  EXPECT_EQ(R->GetBufferSize(), 6);
  EXPECT_EQ(TBytes(R->GetBuffer(), R->GetBuffer() + 6), (TBytes{98, 99, 100, 101, 102, 103}));
  EXPECT_EQ(R->GetLocation(), 1);
  // Ten bytes lie in the second partition and four are taken, so a request for 8 is cut to 6.
  R->ReadToBuffer(8); // six left, then the end of the last partition
  EXPECT_EQ(R->GetBufferSize(), 6);
  EXPECT_EQ(R->GetBuffer()[5], 109);
  EXPECT_EQ(R->GetBuffer()[6], 0);
  EXPECT_TRUE(R->IsTagEOF());
  R->DoNextTag();
  EXPECT_EQ(R->ReadTagHeader(), erENDMF);
}

TEST(CGMReaderBin, TheLastPartitionOfOddLengthIsPadded) {
  TWriter W;
  W.Partitioned(7, 2, {Filled(100, 0), Filled(3, 100)});
  W.Element(0, 2);
  auto R = ReaderOf(W.B);
  EXPECT_EQ(R->ReadTagHeader(), erAPPLDATA);
  // header 2, word 2, 100 bytes, word 2, 3 bytes, pad 1
  EXPECT_EQ(R->GetNextTagPosition(), 110);
  ASSERT_EQ(R->GetLocations().size(), 2u);
  // Each location is the end of a partition's data: 2 + 2 + 100 = 104, then 104 + 2 + 3 = 109,
  // before the pad byte.
  EXPECT_EQ(R->GetLocations()[0], 104);
  EXPECT_EQ(R->GetLocations()[1], 109);
  R->DoNextTag();
  EXPECT_EQ(R->ReadTagHeader(), erENDMF);
}

TEST(CGMReaderBin, PrecisionElements) {
  struct TCase {
    const char* Name;
    // The precision element's own parameters come first, then values encoded in the precision they
    // select. Read consumes the former, and Check goes on from there in the same element.
    TBytes Data;
    std::function<void(TkvCGMReaderBin&)> Read;
    std::function<void(TkvCGMReaderBin&)> Check;
  };
  const TCase Cases[] = {
      {"INTEGER PRECISION 8", TParams().I16(8).U8(0xFF).B, [](auto& R) { R.ReadI_Precision(); },
       [](auto& R) {
         EXPECT_EQ(R.Precision().IntegerPrecision, ipByte);
         // The value is read unsigned: 0xFF gives 255, not -1.
         EXPECT_EQ(R.ReadI(), 255);
       }},
      {"INTEGER PRECISION 24", TParams().I16(24).U24(0xFFFFFE).B,
       [](auto& R) { R.ReadI_Precision(); },
       [](auto& R) {
         EXPECT_EQ(R.Precision().IntegerPrecision, ipInt24);
         EXPECT_EQ(R.ReadI(), 0xFFFFFE);
       }},
      {"INTEGER PRECISION 12 is unknown", TParams().I16(12).B, [](auto& R) { R.ReadI_Precision(); },
       [](auto& R) { EXPECT_EQ(R.Precision().IntegerPrecision, ip0); }},
      {"REAL PRECISION (0, 9, 23)", TParams().I16(0).I16(9).I16(23).F32(1.25f).B,
       [](auto& R) { R.ReadR_Precision(); },
       [](auto& R) {
         EXPECT_EQ(R.Precision().RealPrecision, rpSingle);
         EXPECT_EQ(R.ReadR(), 1.25);
       }},
      {"REAL PRECISION (0, 12, 52)", TParams().I16(0).I16(12).I16(52).F64(-0.1).B,
       [](auto& R) { R.ReadR_Precision(); },
       [](auto& R) {
         EXPECT_EQ(R.Precision().RealPrecision, rpDouble);
         EXPECT_EQ(R.ReadR(), -0.1);
       }},
      {"REAL PRECISION (1, 16, 16)", TParams().I16(1).I16(16).I16(16).Fixed(-2.75).B,
       [](auto& R) { R.ReadR_Precision(); },
       [](auto& R) {
         EXPECT_EQ(R.Precision().RealPrecision, rpFixed);
         // Fixed stores -2.75 as the whole part -3 and the fraction 0.25 * 65536 = 16384, so the
         // reader has to add the fraction to a negative whole part.
         EXPECT_EQ(R.ReadR(), -2.75);
       }},
      {"REAL PRECISION (1, 32, 32)", TParams().I16(1).I16(32).I16(32).B,
       [](auto& R) { R.ReadR_Precision(); },
       [](auto& R) { EXPECT_EQ(R.Precision().RealPrecision, rpFixed64); }},
      {"REAL PRECISION (0, 16, 16) reads singles", TParams().I16(0).I16(16).I16(16).F32(3).B,
       [](auto& R) { R.ReadR_Precision(); },
       [](auto& R) {
         EXPECT_EQ(R.Precision().RealPrecision, rp0);
         EXPECT_EQ(R.ReadR(), 3);
       }},
      {"VDC INTEGER PRECISION 32", TParams().I16(32).I32(-70000).I32(5).B,
       [](auto& R) { R.ReadVDC_I_Precision(); },
       [](auto& R) {
         const TFPoint P = R.ReadP();
         // -70000 does not fit 16 bits, so a reader still at the default VDC precision would fail
         // here.
         EXPECT_EQ(P.X, -70000);
         EXPECT_EQ(P.Y, 5);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TWriter W;
    W.Element(7, 2, C.Data);
    auto R = ReaderOf(W.B);
    // The header must be read first, as it moves the reader to the element's data. The precision
    // method is then called directly, whatever the element's class and id.
    R->ReadTagHeader();
    C.Read(*R);
    C.Check(*R);
  }
}

TEST(CGMReaderBin, TheDefaults) {
  auto R = ReaderOf({});
  const TkvPrecisions& P = R->Precision();
  EXPECT_EQ(P.RealPrecision, rpFixed);
  EXPECT_EQ(P.VDCIntPrecision, ipSmallInt);
  EXPECT_EQ(P.ColourIndexPrecision, 8);
  EXPECT_EQ(P.ColourMaximumIndex, 63);
  EXPECT_EQ(P.GetVDCExtents().Right, 32767);
  EXPECT_EQ(R->Context().Text().CharacterHeight, 32.767);
}

TEST(CGMReaderBin, CorpusFilesWalkToTheirEnd) {
  for (const auto& File : kvtest::CorpusFiles("cgm", {".cgm"})) {
    SCOPED_TRACE(File.filename().string());
    const TBytes Bytes = ReadFile(File);
    const cgmtest::TWalk Expected = cgmtest::WalkElements(Bytes);
    // The file must consist of whole elements with nothing left over, or the two walks could not
    // be compared to the end.
    ASSERT_EQ(Expected.End, Bytes.size());
    auto R = ReaderOf(Bytes);
    std::map<std::pair<int, int>, int> Counts;
    int32_t Last = erUnknown;
    // A header takes two bytes, so the walk stops when fewer remain.
    while (R->GetPosition() < R->GetSize() - 1) {
      Last = R->ReadTagHeader();
      ASSERT_NE(Last, erUnknown);
      const TkvCgmElementInfo& E = GetCgmElement(Last);
      Counts[{E.Class, E.Id}]++;
      // No parameters are read, so the walk rests on lengths, partition words and pad bytes alone.
      R->DoNextTag();
    }
    EXPECT_EQ(R->GetPosition(), R->GetSize());
    EXPECT_EQ(Counts, Expected.Counts);
    const bool TrailingNoOp = File.filename() == "col_disassembly.cgm";
    EXPECT_EQ(Last, TrailingNoOp ? erNoOp : erENDMF);
  }
}

TEST(CGMReaderBin, CutCopiesWalkWithinTheirMemory) {
  for (const auto& File : kvtest::CorpusFiles("cgm", {".cgm"})) {
    const TBytes Bytes = ReadFile(File);
    // About twelve cuts a file. The minimum of 1 matters below 12 bytes, where the quotient is 0
    // and Cut would never advance.
    const size_t Step = std::max<size_t>(1, Bytes.size() / 12);
    for (size_t Cut = 1; Cut < Bytes.size(); Cut += Step) {
      SCOPED_TRACE(File.filename().string() + " cut at " + std::to_string(Cut));
      auto R = ReaderOf(TBytes(Bytes.begin(), Bytes.begin() + long(Cut)));
      int Elements = 0;
      while (R->GetPosition() < R->GetSize() - 1) {
        R->ReadTagHeader();
        // Every value read of the element stays inside the memory.
        for (int I = 0; I < 4 && !R->IsTagEOF(); ++I) {
          // Points and reals are read whatever the element holds, at most four rounds, so the
          // reads often disagree with its real layout.
          R->ReadP();
          R->ReadSF();
        }
        R->DoNextTag();
        // A cut element may announce more data than is left, yet the position must not pass the
        // end.
        ASSERT_LE(R->GetPosition(), R->GetSize());
        // The limit ends the test if DoNextTag ever stops advancing.
        ASSERT_LT(++Elements, 100000);
      }
    }
  }
}
