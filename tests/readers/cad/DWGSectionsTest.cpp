// The sections every object read relies on: header variables, classes and the object map, read
// from sections built here field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DWGBitWriter.h"
#include "DWGTestSupport.h"
#include "model/DXFConv.h"
#include "readers/cad/dwg/DWGErrors.h"
#include "readers/cad/dwg/DWGStrings.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgsections_test {

using namespace kvtest;

namespace {

// What the header sections built here hold; everything else is written as zero or empty.
struct THeader {
  int TileMode = 1;
  // The code and the value of the handle seed, written together as one handle. Code 0 gives the
  // value as it stands; codes 6, 8 and 12 are relative, so the reader works the handle out from a
  // reference handle.
  uint8_t SeedCode = 0;
  uint64_t Seed = 0x100;
  // An index into the line weight table, not a weight: the tests expect 5 to be read as 0.18, 29
  // as -1 and 31 as -3.
  int CelWeightIndex = 29;
  double TextSize = 0.2;
  double LTScale = 1.5;
  // The two spaces get different extents so that a test can tell which pair reached the document.
  TFPoint PaperMin{1, 1, 0}, PaperMax{2, 2, 0};
  TFPoint ModelMin{10, 11, 0}, ModelMax{20, 21, 1};
  std::string DimBlk, DimBlk1, DimBlk2; // R13/R14 only
  std::string DimPost = "mm";
  uint64_t CLayer = 0x10;
  // In hundredths: 25 is read back as 0.25.
  int DimLwd = 25;
};

// The writers of the three streams: from R2007 on strings and handles go apart from the data.
struct TStreams {
  TkvDWGVersion V;
  TDWGBitWriter Data = {}, Strings = {}, Handles = {};
  bool Split() const { return V >= acR2007; }
  TDWGBitWriter& S() { return Split() ? Strings : Data; }
  // Before R2007 this is the data stream itself, so a handle lands between the values written
  // before and after it. The order of calls is then the order in the section.
  TDWGBitWriter& H() { return Split() ? Handles : Data; }
  void T(const std::string& A) {
    if (Split()) {
      // Each char becomes one 16-bit unit, which holds for the plain ASCII names used here.
      std::u16string W(A.begin(), A.end());
      Strings.TU(W);
    } else
      Data.T(A);
  }
  void Ts(int N) {
    for (int I = 0; I < N; ++I)
      T("");
  }
  void BSs(int N) {
    for (int I = 0; I < N; ++I)
      Data.BS(0);
  }
  void BLs(int N) {
    for (int I = 0; I < N; ++I)
      Data.BL(0);
  }
  void BDs(int N) {
    for (int I = 0; I < N; ++I)
      Data.BD(0);
  }
  void P3(const TFPoint& P) { Data.BD(P.X).BD(P.Y).BD(P.Z); }
  void Hs(int N) {
    for (int I = 0; I < N; ++I)
      H().H(5, 0);
  }
  void Bits(int N) {
    // At most 32 bits go out per step: 68 bits are written as 32, 32 and 4.
    for (; N > 0; N -= 32)
      Data.Bits(0, unsigned(std::min(N, 32)));
  }
};

// A header section of the version: sentinel, size (and high size), then the variables.
std::vector<uint8_t> HeaderSection(TkvDWGVersion AVersion, const THeader& A,
                                   bool ALongSize = false) {
  // The variables carry no names or tags, so a reader knows each one only by what came before it.
  // A run of the wrong length or type here shifts every later value; that is why the counts below
  // change with the version.
  TStreams W{AVersion};
  auto& D = W.Data;
  const bool Old = AVersion <= acR14;
  auto From = [&](TkvDWGVersion V) { return AVersion >= V; };
  if (From(acR2013)) D.Bits(0, 3); // BLL of no bytes
  W.BDs(4);
  W.Ts(4);
  W.BLs(2);
  if (Old) W.BSs(1);
  if (AVersion <= acR2000) W.Hs(1);
  // 20 bits for R13 and R14, 15 for R2000 and 16 from R2004 on; the tile mode bit follows
  // directly.
  W.Bits(15 + (Old ? 5 : 0) + (From(acR2004) ? 1 : 0));
  D.B(unsigned(A.TileMode));
  W.Bits(4 + (Old ? 1 : 0));
  W.BSs(Old ? 8 : 6);
  D.BS(1); // ATTMODE
  if (Old) W.BSs(1);
  D.BS(3); // PDMODE
  if (Old) W.BSs(1);
  if (From(acR2004)) W.BLs(3);
  W.BSs(19);
  D.BD(A.LTScale).BD(A.TextSize);
  W.BDs(2);
  D.BD(0.5); // FILLETRAD
  W.BDs(2);
  D.BD(0.25); // PDSIZE
  W.BDs(12);
  D.BD(2.0); // CELTSCALE
  W.Ts(1);
  W.BLs(From(acR2004) ? 11 : 8);
  D.BS(7); // CECOLOR
  // The seed stays in the data even where the other handles have a stream of their own, hence D
  // and not W.H().
  D.H(A.SeedCode, A.Seed);
  // The one non-zero handle of the handle stream. It comes back right only if the handles before
  // it were counted right.
  W.H().H(5, A.CLayer);
  W.Hs(2);
  if (From(acR2007)) W.Hs(1);
  W.Hs(2);
  if (From(acR2000)) W.BDs(1);
  // Paper space goes first and model space second, in blocks of the same layout.
  for (int Space = 0; Space < 2; ++Space) {
    W.P3({}); // INSBASE
    W.P3(Space == 0 ? A.PaperMin : A.ModelMin);
    W.P3(Space == 0 ? A.PaperMax : A.ModelMax);
    D.RD(0).RD(0).RD(0).RD(0);
    W.BDs(1);
    for (int I = 0; I < 3; ++I)
      W.P3({});
    W.Hs(1);
    if (From(acR2000)) {
      W.Hs(1);
      W.BSs(1);
      W.Hs(1);
      for (int I = 0; I < 6; ++I)
        W.P3({});
    }
  }
  if (Old) {
    W.Bits(2 + 4 + 1 + 1 + 1 + 1);
    W.Bits(17 + 2 + 49);
    D.RC(0);
    W.BSs(6);
    W.Hs(1);
  }
  // From R2000 on the dimension texts stand before the scale; R13 and R14 have them only after the
  // gap, further down.
  if (From(acR2000)) {
    W.T(A.DimPost);
    W.T("");
  }
  D.BD(1.0).BD(0.18).BD(0.0625); // DIMSCALE, DIMASZ, DIMEXO
  W.BDs(6);
  if (From(acR2007)) {
    W.BDs(2);
    W.BSs(1);
    D.BS(256); // DIMTFILLCLR
  }
  if (From(acR2000)) {
    W.Bits(6);
    W.BSs(3);
  }
  if (From(acR2007)) W.BSs(1);
  D.BD(0.18); // DIMTXT
  W.BDs(6);
  D.BD(0.09); // DIMGAP
  // R13 and R14 name the arrow blocks by text, so these three strings are what the arrow types are
  // worked out from.
  if (Old) {
    W.T(A.DimPost);
    W.T("");
    W.T(A.DimBlk);
    W.T(A.DimBlk1);
    W.T(A.DimBlk2);
  }
  if (From(acR2000)) {
    W.BDs(1);
    W.Bits(1);
    W.BSs(1);
    W.Bits(4);
  }
  for (int I = 0; I < 3; ++I)
    D.BS(256); // the dimension colours, by layer
  if (From(acR2000)) {
    W.BSs(1);
    D.BS(4); // DIMDEC
    W.BSs(9);
    W.Bits(2);
    W.BSs(4);
    W.Bits(1);
    W.BSs(1);
    if (From(acR2007)) W.Bits(1);
    if (From(acR2010)) {
      W.Bits(1);
      D.BD(100);
      W.T("");
      D.BD(100);
      W.T("");
    }
    W.Hs(5);
    if (From(acR2007)) W.Hs(3);
    D.BS(uint16_t(A.DimLwd));
    // Stored as 0xFFFE and expected back as -2, so the reader must take the word as signed and
    // must not scale it as it does the 25 before it.
    D.BS(uint16_t(-2));
  }
  W.Hs(4);
  W.Hs(3);
  W.Hs(2);
  if (AVersion <= acR2000) W.Hs(1);
  W.Hs(3);
  if (From(acR2000)) {
    W.BSs(2);
    W.Ts(2);
    W.Hs(3);
  }
  // Two handles for R2004, three for R2007 and R2010, four for R2013.
  if (From(acR2004)) W.Hs(2 + (From(acR2007) ? 1 : 0) + (From(acR2013) ? 1 : 0));
  if (From(acR2000)) {
    D.BL(uint32_t(A.CelWeightIndex));
    D.BS(4); // INSUNITS
    D.BS(0);
    W.Ts(2);
  }
  if (From(acR2004)) {
    for (int I = 0; I < 6; ++I)
      D.RC(0);
    W.BSs(2);
    D.RC(0).RC(0);
    W.Ts(1);
  }
  W.Hs(5);

  // The streams are joined in a writer of their own because their lengths are known only now, and
  // the split form needs them in its size field.
  TDWGBitWriter Out;
  for (uint8_t B : DWGHeaderSentinel)
    Out.RC(B);
  Out.RL(0);
  // The high half of the size, which R2010 has from release 4 on and R2013 has too. Left out where
  // the reader expects it, all the variables would start 32 bits early.
  if (ALongSize) Out.RL(0);
  if (!W.Split()) {
    // Copied bit by bit, highest bit first, since a stream may end inside a byte and whole bytes
    // would bring padding into the middle. Bit 10, for example, is byte 1 shifted right by 5.
    for (uint64_t I = 0; I < D.BitCount(); ++I)
      Out.Bit((D.Bytes()[I / 8] >> (7 - I % 8)) & 1);
  } else {
    // RL size, data, strings, their size, the flag; handles after.
    const uint64_t Size = 32 + D.BitCount() + W.Strings.BitCount() + 16 + 1;
    // The size is in bits and counts its own 32, so it is also the offset of the handles from this
    // field. With 100 bits of data and 40 of strings it is 32 + 100 + 40 + 16 + 1 = 189.
    Out.RL(uint32_t(Size));
    for (const TDWGBitWriter* P : {&D, &W.Strings})
      for (uint64_t I = 0; I < P->BitCount(); ++I)
        Out.Bit((P->Bytes()[I / 8] >> (7 - I % 8)) & 1);
    // The string size and the flag follow the strings because a reader finds them backwards from
    // where the handles start: the flag first, then the 16-bit size, then the strings.
    Out.RS(uint16_t(W.Strings.BitCount()));
    Out.Bit(1);
    for (uint64_t I = 0; I < W.Handles.BitCount(); ++I)
      Out.Bit((W.Handles.Bytes()[I / 8] >> (7 - I % 8)) & 1);
  }
  std::vector<uint8_t> Bytes = Out.Bytes();
  Bytes.resize(Bytes.size() + 16, 0); // the CRC and the end sentinel, never read
  return Bytes;
}

// Reads one section straight from bytes, with the version and release it is given.
class TSectionProbe : public TdwgReader {
public:
  // No file header is read here, so the constructor sets by hand what the section readers depend
  // on: version, release, source stream and string reader.
  TSectionProbe(TkvDXFConverter* AConv, TStream& AStream, TkvDWGVersion AVersion,
                uint8_t ARelease = 6)
      : TdwgReader(AConv, AStream) {
    SetVersion(AVersion);
    FMetadata.ReleaseVersion = ARelease;
    AConv->SetSourceStream(AStream);
    // The string reader has to match the way TStreams writes text: 16-bit units from R2007 on,
    // single bytes before.
    if (AVersion >= acR2007)
      FStringReader = std::make_unique<TdwgWideStringReader>(nullptr, 1252);
    else
      FStringReader = std::make_unique<TdwgAnsiStringReader>(nullptr, 1252);
  }
};

// A picture whose reader keeps the document's highest handle as the sections leave it.
class TSeedReader : public TdwgReader {
public:
  using TdwgReader::TdwgReader;
  // Static because the reader is made inside the load, out of the test's reach. Each load
  // overwrites it, so it must be looked at before the next one.
  static inline uint64_t MaxHandle = 0;
  // The value is taken right after the sections, since later passes of the load raise the
  // document's highest handle further.
  void ReadSections() override {
    TdwgReader::ReadSections();
    MaxHandle = Conv()->GetMaxHandle();
  }
};

class TSeedImage : public TkvDWGImage {
protected:
  // Puts the recording reader in place of the usual one, so that a whole load runs through it.
  std::unique_ptr<TdwgReader> CreateReader(TkvDWGVersion AVersion, TStream& AStream) override {
    return std::make_unique<TSeedReader>(GetConverter(), AStream);
  }
};

// A picture, a stream over the given bytes and a probe on both. The probe is declared last so that
// it is destroyed first, before the stream and the converter it was given.
struct TProbe {
  std::unique_ptr<TkvDWGImage> Picture = NewCADImage<TkvDWGImage>();
  TMemoryStream Stream;
  std::unique_ptr<TSectionProbe> R;
  TProbe(const std::vector<uint8_t>& ABytes, TkvDWGVersion AVersion, uint8_t ARelease = 6)
      : Stream(ABytes) {
    R = std::make_unique<TSectionProbe>(Picture->GetConverter(), Stream, AVersion, ARelease);
  }
  TkvDXFConverter* Conv() const { return Picture->GetConverter(); }
  // A reference to the live variables: a value to be compared across a read has to be copied out
  // first.
  const TkvHeadVarStruct& Head() const { return Conv()->GetHeadVarStruct(); }
};

} // namespace

TEST(DWGHeaderVariables, ValuesOfEveryVersion) {
  struct TRow {
    TkvDWGVersion Version;
    uint8_t Release;
  } Rows[] = {{acR13, 6},   {acR14, 6},   {acR2000, 6}, {acR2004, 6},
              {acR2007, 6}, {acR2010, 3}, {acR2010, 4}, {acR2013, 6}};
  for (const TRow& Row : Rows) {
    // The release is part of the number because R2010 has two rows, told apart only by release 3
    // and 4.
    SCOPED_TRACE(int(Row.Version) * 10 + Row.Release);
    THeader H;
    // Must follow the same rule as the reader: true for R2010 of release 4 and for R2013, false
    // for R2010 of release 3 and for R2007.
    const bool Long = Row.Version >= acR2010 && Row.Release >= 4;
    TProbe P(HeaderSection(Row.Version, H, Long), Row.Version, Row.Release);
    const std::vector<uint8_t>& S = P.Stream.GetData();
    ASSERT_NO_THROW(P.R->ReadHeaderVariables(0, int64_t(S.size())));
    const TkvHeadVarStruct& V = P.Head();
    EXPECT_EQ(V.TileMode, 1);
    EXPECT_DOUBLE_EQ(V.TextSize, 0.2);
    EXPECT_DOUBLE_EQ(V.LTScale, 1.5);
    EXPECT_DOUBLE_EQ(V.FilletRadius, 0.5);
    EXPECT_DOUBLE_EQ(V.PointDisplaySize, 0.25);
    EXPECT_EQ(V.PointDisplayMode, 3);
    EXPECT_DOUBLE_EQ(V.CELTScale, 2.0);
    EXPECT_EQ(V.CEColor.Color, 7u);
    EXPECT_DOUBLE_EQ(V.DimProps.Asz, 0.18);
    EXPECT_DOUBLE_EQ(V.DimProps.Txt, 0.18);
    EXPECT_DOUBLE_EQ(V.DimProps.Gap, 0.09);
    EXPECT_EQ(P.R->HeaderHandles().CLAYER, 0x10u);
    EXPECT_EQ(P.R->GetMaxHandle(), 0x100u);
    // Only the model space's extents reach the document.
    EXPECT_DOUBLE_EQ(V.ExtMim.X, 10);
    EXPECT_DOUBLE_EQ(V.ExtMax.Y, 21);
    EXPECT_DOUBLE_EQ(P.Conv()->GetExtents().Left, 10);
    EXPECT_DOUBLE_EQ(P.Conv()->GetExtents().Z2, 1);
    // The units, the decimals and the two weights are given these values only in sections from
    // R2000 on.
    if (Row.Version >= acR2000) {
      EXPECT_EQ(V.DimProps.Post, "mm");
      EXPECT_EQ(V.InsUnits, 4);
      EXPECT_EQ(V.DimProps.Dec, 4);
      EXPECT_DOUBLE_EQ(V.DimProps.LwD, 0.25);
      EXPECT_DOUBLE_EQ(V.DimProps.LwE, -2);
    }
  }
}

TEST(DWGHeaderVariables, EdgeCases) {
  struct TRow {
    const char* Name;
    TkvDWGVersion Version;
    THeader H;
  };
  THeader TileOff;
  TileOff.TileMode = 0;
  THeader Weight5;
  Weight5.CelWeightIndex = 5;
  THeader Weight31;
  Weight31.CelWeightIndex = 31;
  THeader Arrows;
  Arrows.DimBlk1 = "_DOT";
  THeader Seed6;
  Seed6.SeedCode = 6;
  Seed6.Seed = 0x55;
  const TRow Rows[] = {{"tilemode 0", acR2000, TileOff},
                       {"celweight 5", acR2000, Weight5},
                       {"celweight 31", acR2004, Weight31},
                       {"R14 arrows", acR14, Arrows},
                       {"seed code 6", acR2000, Seed6}};
  // Each row changes one thing against the default header, so a failure points at that variable.
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TProbe P(HeaderSection(Row.Version, Row.H), Row.Version);
    ASSERT_NO_THROW(P.R->ReadHeaderVariables(0, int64_t(P.Stream.GetData().size())));
    const TkvHeadVarStruct& V = P.Head();
    EXPECT_EQ(V.TileMode, Row.H.TileMode);
    // With tile mode 1 the default layout is index 0, with tile mode 0 it is index 1.
    EXPECT_EQ(P.Conv()->GetDefaultLayoutIndex(), 1 - Row.H.TileMode);
    if (Row.Version >= acR2000) {
      const double Weight = Row.H.CelWeightIndex == 5 ? 0.18 : Row.H.CelWeightIndex == 31 ? -3 : -1;
      EXPECT_NEAR(V.CELWeight, Weight, 1e-12);
    } else {
      // Empty names: the first arrow closed filled, the others as the first.
      EXPECT_EQ(V.DimProps.Arrows.Blk, 0);
      // The second arrow is the only one given a name, "_DOT", which becomes type 3; 255 stands
      // for "as the first".
      EXPECT_EQ(V.DimProps.Arrows.Blk1, 3);
      EXPECT_EQ(V.DimProps.Arrows.Blk2, 255);
    }
    // Code 6 means one above the reference handle. That is 0 here, so the result is 1 and the 0x55
    // plays no part.
    EXPECT_EQ(P.R->GetMaxHandle(), Row.H.SeedCode == 6 ? 1u : Row.H.Seed);
  }
}

TEST(DWGHeaderVariables, WithoutItsSentinelNothingIsRead) {
  std::vector<uint8_t> S = HeaderSection(acR2000, THeader());
  // One damaged byte of the sentinel is enough. The reader returns without an error and leaves the
  // variables as they were.
  S[3] ^= 0xFF;
  TProbe P(S, acR2000);
  const double Before = P.Head().TextSize;
  P.R->ReadHeaderVariables(0, int64_t(S.size()));
  EXPECT_EQ(P.Head().TextSize, Before);
  // The section holds 0x10 here, so 0 shows that the handles were not read either.
  EXPECT_EQ(P.R->HeaderHandles().CLAYER, 0u);
}

TEST(DWGHeaderVariables, TheHighestHandleIsNeverBelowTheMap) {
  struct TRow {
    uint8_t Code;
    uint64_t Seed;
    uint64_t Expected;
  } Rows[] = {{0, 0x300, 0x300}, {0, 0x10, 0x40}, {12, 5, 0x40}, {8, 1, 0x40}};
  // The map below ends at handle 1 + 0x3F = 0x40. A seed of 0x300 lies above it and is kept, 0x10
  // is raised to 0x40. Codes 12 and 8 subtract from a reference of 0, which gives no usable
  // handle, so the map decides there too.
  for (const TRow& R : Rows) {
    SCOPED_TRACE(int(R.Code) * 1000 + int(R.Seed));
    THeader H;
    H.SeedCode = R.Code;
    H.Seed = R.Seed;
    // A whole file is needed here, since the rule joins two sections: 0 is the header variables
    // and 2 the object map.
    const std::vector<uint8_t> F = BuildDWGFile(
        {{0, HeaderSection(acR2000, H)}, {2, BuildObjectMap({{{1, 100}, {0x3F, 10}}})}});
    auto P = LoadDWG<TSeedImage>(F);
    EXPECT_EQ(TSeedReader::MaxHandle, R.Expected);
    // What the passes after reading make takes handles above it.
    EXPECT_GT(P->GetConverter()->GetMaxHandle(), R.Expected);
  }
}

namespace {

struct TClassRecord {
  int Number;
  std::string ClassName, RecordName;
  // 0x1F3 (499) marks a class of objects, 0x1F2 (498) a class of entities.
  int ItemClassId = 0x1F3;
};

// A classes section of R13 to R2004 (8-bit names), with AHighSize written after the size.
std::vector<uint8_t> ClassesSection(TkvDWGVersion AVersion, const std::vector<TClassRecord>& A,
                                    bool AHighSize = false, uint32_t AHigh = 0) {
  TDWGBitWriter R;
  // R2004 puts these fields before the first record; R13 to R2000 start with the record at once.
  if (AVersion == acR2004) R.BS(600).RC(0).RC(0).B(0);
  for (const TClassRecord& C : A) {
    R.BS(uint16_t(C.Number)).BS(0).T("ObjectDBX Classes").T(C.ClassName).T(C.RecordName);
    R.B(0).BS(uint16_t(C.ItemClassId));
    if (AVersion >= acR2004) R.BL(1).BS(0).BS(0).BL(0).BL(0);
  }
  // The records end 20 bits before the end of the size.
  const uint32_t N = uint32_t((R.BitCount() + 20) / 8);
  TDWGBitWriter S;
  for (uint8_t B : DWGClassesSentinel)
    S.RC(B);
  // N is rounded down, so the end a reader works out from it is never past the last record and at
  // most 7 bits before it. Records of 501 bits give 521 / 8 = 65 bytes, and 520 - 20 = 500. A
  // reader that checks its position before each record then takes the last one and starts none in
  // the padding.
  S.RL(N);
  if (AHighSize) S.RL(AHigh);
  for (uint64_t I = 0; I < R.BitCount(); ++I)
    S.Bit((R.Bytes()[I / 8] >> (7 - I % 8)) & 1);
  std::vector<uint8_t> Bytes = S.Bytes();
  Bytes.resize(Bytes.size() + 64, 0);
  return Bytes;
}

} // namespace

TEST(DWGClasses, ClassNumbersMapToInternalTypes) {
  const std::vector<TClassRecord> Classes = {
      {500, "AcDbWipeout", "WIPEOUT"},
      {501, "AcDbRasterImage", "image"},
      {502, "AcDbSomething", "SOMETHING", 0x1F2}, // an entity class of unknown name
      {503, "AcDbOther", "OTHER", 499},           // any other unknown class
      {499, "AcDbLow", "HATCH"},                  // below 500: no custom class
      {510, "", "LAYOUT", 0x1F3},
  };
  // Both layouts are tried: R2004 has the leading fields and five more fields in each record.
  for (TkvDWGVersion V : {acR2000, acR2004}) {
    SCOPED_TRACE(int(V));
    const std::vector<uint8_t> S = ClassesSection(V, Classes);
    TProbe P(S, V);
    ASSERT_NO_THROW(P.R->ReadClasses(0, int64_t(S.size())));
    EXPECT_EQ(P.R->ClassTypeOf(500), 85);
    EXPECT_EQ(P.R->ClassTypeOf(501), 54);
    EXPECT_EQ(P.R->ClassTypeOf(502), 83);
    // A number without an internal type comes back unchanged. That holds for 503 (unknown object
    // class), 499 (below the range, though its record name is HATCH) and 511 (not in the section).
    EXPECT_EQ(P.R->ClassTypeOf(503), 503);
    EXPECT_EQ(P.R->ClassTypeOf(499), 499);
    // The class name is empty, so the type can only come from the record name.
    EXPECT_EQ(P.R->ClassTypeOf(510), 82);
    EXPECT_EQ(P.R->ClassTypeOf(511), 511);
    // Class names of known types, upper-cased, with their numbers; no proxy, no empty name.
    const std::map<std::string, int32_t> Names = {{"ACDBRASTERIMAGE", 501}, {"ACDBWIPEOUT", 500}};
    EXPECT_EQ(P.R->AcDbClasses(), Names);
  }
}

TEST(DWGClasses, SectionsItDoesNotRead) {
  const std::vector<TClassRecord> Classes = {{500, "AcDbWipeout", "WIPEOUT"}};
  {
    // Without the sentinel, or with a size too small for a class.
    std::vector<uint8_t> S = ClassesSection(acR2000, Classes);
    S[0] ^= 1;
    TProbe P(S, acR2000);
    P.R->ReadClasses(0, int64_t(S.size()));
    // The class would give 85 if it had been read.
    EXPECT_EQ(P.R->ClassTypeOf(500), 500);
  }
  {
    std::vector<uint8_t> S = ClassesSection(acR2000, Classes);
    // The size follows the 16 bytes of the sentinel, four bytes with the lowest first.
    PutLE(S, 16, 19, 4);
    TProbe P(S, acR2000);
    P.R->ReadClasses(0, int64_t(S.size()));
    EXPECT_EQ(P.R->ClassTypeOf(500), 500);
  }
  {
    // R2010 of a later release: a high size word that must be 0.
    std::vector<uint8_t> S = ClassesSection(acR2004, Classes, true, 1);
    // The section was built in the R2004 layout but is read as R2010. That does no harm in this
    // and the next cases, as reading ends at the size words, before any record.
    TProbe P(S, acR2010, 4);
    try {
      P.R->ReadClasses(0, int64_t(S.size()));
      ADD_FAILURE() << "no error";
    } catch (const EdwgError& E) {
      EXPECT_STREQ(E.what(), "Unexpected error has occurred while DWG file decompressing");
    }
  }
  {
    // Cut after the sentinel: a size cut off fails, a cut high size word leaves no classes.
    std::vector<uint8_t> S = ClassesSection(acR2004, Classes, true, 0);
    // 16 bytes of sentinel and two of the four size bytes.
    S.resize(18);
    TProbe P(S, acR2010, 4);
    EXPECT_THROW(P.R->ReadClasses(0, int64_t(S.size())), EReadError);
    S = ClassesSection(acR2004, Classes, true, 0);
    // The sentinel, the whole size and two of the four bytes of the high word.
    S.resize(22);
    TProbe Q(S, acR2010, 4);
    EXPECT_NO_THROW(Q.R->ReadClasses(0, int64_t(S.size())));
    EXPECT_EQ(Q.R->ClassTypeOf(500), 500);
  }
}

TEST(DWGObjectMap, BlocksAndLocations) {
  struct TRow {
    const char* Name;
    TkvDWGVersion Version;
    std::vector<std::vector<std::pair<uint64_t, int64_t>>> Blocks;
    // The blocks hold differences, added up from 0 within each block: {1, 100}, {2, 50} gives
    // handles 1 and 3 at 100 and 150. A second block starting with {1, 300} gives handle 1 again;
    // both entries stay, in the order read.
    std::vector<std::pair<uint64_t, int64_t>> Expected; // sorted by handle; locations from 0
  } Rows[] = {
      {"handles restart in every block",
       acR2000,
       {{{1, 100}, {2, 50}}, {{1, 300}}},
       {{1, 100}, {1, 300}, {3, 150}}},
      {"locations move both ways",
       acR2000,
       {{{5, 1000}, {1, -200}, {1, 30000}}},
       {{5, 1000}, {6, 800}, {7, 30800}}},
      {"R2004 counts from the objects section", acR2004, {{{1, 7}}}, {{1, 7}}},
      {"an empty map", acR2000, {}, {}},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    // The map lies 40 bytes into the source.
    std::vector<uint8_t> Bytes(40, 0);
    const std::vector<uint8_t> M = BuildObjectMap(R.Blocks);
    Bytes.insert(Bytes.end(), M.begin(), M.end());
    TProbe P(Bytes, R.Version);
    P.R->ReadObjectMap(40, int64_t(M.size()));
    const TkvObjectsMap& Map = P.R->ObjectMap();
    // Count is the highest index, not the number of entries: three entries give 2 and an empty map
    // gives -1, for which the loop below does not run.
    ASSERT_EQ(Map.Count(), int32_t(R.Expected.size()) - 1);
    // Before R2004 locations count from the start of the source. In R2004 they count from the end
    // of the map, where the objects begin, so a map of M bytes puts location 7 at 40 + M + 7.
    const int64_t Base = R.Version >= acR2004 ? 40 + int64_t(M.size()) : 0;
    for (int32_t I = 0; I <= Map.Count(); ++I) {
      EXPECT_EQ(Map.GetMapElement(I).Handle, R.Expected[size_t(I)].first);
      EXPECT_EQ(Map.GetMapElement(I).Location, Base + R.Expected[size_t(I)].second);
    }
  }
}

TEST(DWGObjectMap, ABlockPastTheSectionStopsThere) {
  std::vector<uint8_t> M = BuildObjectMap({{{1, 10}, {1, 10}, {1, 10}}});
  // The block claims 200 bytes; the section ends inside its third element.
  M[0] = 0;
  M[1] = 200;
  // Two bytes of block size, two elements of two bytes each and the handle byte of the third,
  // whose location is cut off.
  M.resize(2 + 2 * 2 + 1);
  TProbe P(M, acR2000);
  ASSERT_NO_THROW(P.R->ReadObjectMap(0, int64_t(M.size())));
  // Highest index 1: the two whole elements are kept and the half one is dropped without an error.
  EXPECT_EQ(P.R->ObjectMap().Count(), 1);
}

TEST(DWGObjectMap, LoadedMarks) {
  TkvObjectsMap M;
  // Added out of order on purpose: after sorting, handles 3, 7 and 9 have the indexes 0, 1 and 2,
  // which the checks below rely on.
  M.AddDwgElement(9, 0);
  M.AddDwgElement(3, 0);
  M.AddDwgElement(7, 0);
  M.Sort();
  EXPECT_EQ(M.IndexOfHandle(3), 0);
  EXPECT_EQ(M.IndexOfHandle(9), 2);
  EXPECT_EQ(M.IndexOfHandle(8), -1);
  EXPECT_FALSE(M.GetObjectLoaded(1));
  M.SetObject(1, nullptr);
  // Setting the same entry twice counts it once, and a null object still marks it as loaded.
  M.SetObject(1, nullptr);
  EXPECT_EQ(M.ObjectsLoaded(), 1);
  EXPECT_TRUE(M.GetObjectLoaded(1));
  EXPECT_EQ(M.GetObjectLoadedCount(1), 1);
  M.SetObjectLoaded(1, false);
  EXPECT_EQ(M.GetObjectLoadedCount(1), 0);
  // An index past the end is answered with false.
  EXPECT_FALSE(M.GetObjectLoaded(5));
  M.SetObjectLoaded(5, true); // outside: ignored
  M.Clear();
  EXPECT_EQ(M.Count(), -1);
  EXPECT_EQ(M.ObjectsLoaded(), 0);
}

TEST(DWGObjectMap, TheObjectPassReportsItsProgressOnlyWithObjects) {
  for (bool Empty : {true, false}) {
    SCOPED_TRACE(Empty);
    // Both maps are valid. The filled one lists handles 1 and 2, the empty one has no entries, and
    // only that difference decides whether progress is reported.
    const std::vector<uint8_t> F = BuildDWGFile(
        {{0, HeaderSection(acR2000, THeader())},
         {2, BuildObjectMap(Empty ? std::vector<std::vector<std::pair<uint64_t, int64_t>>>{}
                                  : std::vector<std::vector<std::pair<uint64_t, int64_t>>>{
                                        {{1, 0}, {1, 0}}})}});
    auto P = NewCADImage<TkvDWGImage>();
    std::vector<TProgressStage> Stages;
    P->SetOnProgress([&](TGraphic*, TProgressStage S, uint8_t, bool, const TRect&,
                         const std::string&) { Stages.push_back(S); });
    TMemoryStream S(F);
    P->LoadFromStream(S);
    // Shows that the load did read the header, so missing progress with an empty map does not come
    // from a load that stopped early.
    EXPECT_DOUBLE_EQ(P->GetConverter()->GetHeadVarStruct().TextSize, 0.2);
    if (Empty)
      EXPECT_TRUE(Stages.empty());
    else
      EXPECT_EQ(Stages, (std::vector<TProgressStage>{psStarting, psEnding}));
  }
}

} // namespace dwgsections_test
