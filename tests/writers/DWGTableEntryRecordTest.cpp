// The descriptions of the DWG table entries: every field through the write and read policies.
#include <gtest/gtest.h>

#include <initializer_list>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGAppIdRecord.h"
#include "formats/dwg/DWGBlockRecordRecord.h"
#include "formats/dwg/DWGLTypeRecord.h"
#include "formats/dwg/DWGLayerRecord.h"
#include "formats/dwg/DWGStyleRecord.h"
#include "formats/dwg/DWGTableEntryRecord.h"
#include "formats/dwg/DWGVPortRecord.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/TextStyle.h"
#include "render/CADImage.h"

namespace {

using kvtest::ExpectEveryFieldBack;

constexpr std::initializer_list<TkvDWGVersion> cEntryVersions = {acR13,   acR14,   acR2000,
                                                                 acR2004, acR2007, acR2010};

// Each bit flag once set and once clear, by shifting the fill.
constexpr std::initializer_list<uint64_t> cEntryShifts = {0, 1};

TEST(DWGTableEntryRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (uint64_t First : cEntryShifts) {
    SCOPED_TRACE(First);
    ExpectEveryFieldBack<TdwgTableEntryFields>(
        [](auto& io, TdwgTableEntryFields& F) { DescribeTableEntry(io, F); }, {}, {.First = First},
        cEntryVersions);
    ExpectEveryFieldBack<TdwgAppIdFields>(
        [](auto& io, TdwgAppIdFields& F) { DescribeAppId(io, F); }, {}, {.First = First},
        cEntryVersions);
    ExpectEveryFieldBack<TdwgStyleFields>(
        [](auto& io, TdwgStyleFields& F) { DescribeStyle(io, F); }, {}, {.First = First},
        cEntryVersions);
    ExpectEveryFieldBack<TdwgVPortFields>(
        [](auto& io, TdwgVPortFields& F) { DescribeVPort(io, F); }, {}, {.First = First},
        cEntryVersions);
    ExpectEveryFieldBack<TdwgLayerFields>(
        [](auto& io, TdwgLayerFields& F) { DescribeLayer(io, F); }, {}, {.First = First},
        cEntryVersions);
  }
}

// The text area comes with every element before R2007; from R2007 only when an element has a
// text, and then twice as long.
TEST(DWGTableEntryRecord, EveryLineTypeFieldComesBackWithTextsOrWithout) {
  for (int32_t Complex : {0, 2, 4, 6}) {
    SCOPED_TRACE(Complex);
    ExpectEveryFieldBack<TdwgLTypeFields>(
        [](auto& io, TdwgLTypeFields& F) { DescribeLType(io, F); }, {},
        {.Fixed = {{"ComplexType", Complex}}}, cEntryVersions);
  }
  for (TkvDWGVersion V : {acR2004, acR2007})
    for (int32_t Complex : {0, 2}) {
      SCOPED_TRACE(testing::Message() << int(V) << " " << Complex);
      TdwgLTypeFields F;
      F.Count = 1;
      F.Elements.resize(1);
      F.Elements[0].ComplexType = Complex;
      F.TextArea = {'A', 'B'};
      TkvDWGBits Bits;
      TkvDWGRecordWriteIO Out(Bits, 1252, V);
      DescribeLType(Out, F);
      TdwgBitCursor C(Bits.Bytes());
      TdwgAnsiStringReader Strings(&C, 1252);
      TdwgRecordReadIO In(C, C, Strings, V, true);
      TdwgLTypeFields Back;
      DescribeLType(In, Back);
      const size_t Bytes = V < acR2007 ? 256 : Complex == 2 ? 512 : 0;
      ASSERT_EQ(Back.TextArea.size(), Bytes);
      // A shorter area is padded with zeros.
      if (Bytes) {
        EXPECT_EQ(Back.TextArea[1], 'B');
        EXPECT_EQ(Back.TextArea[2], 0);
      }
    }
}

// The inserts are counted by their bytes up to a zero one; the count of owned objects is there
// from R2004 only for blocks that are no external reference.
TEST(DWGTableEntryRecord, EveryBlockRecordFieldComesBack) {
  for (int32_t Inserts : {0, 3})
    for (int32_t Xref : {0, 1}) {
      SCOPED_TRACE(testing::Message() << Inserts << " " << Xref);
      TdwgBlockRecordFields Start;
      Start.InsertCount = Inserts;
      ExpectEveryFieldBack<TdwgBlockRecordFields>(
          [](auto& io, TdwgBlockRecordFields& F) { DescribeBlockRecord(io, F); }, Start,
          {.Kept = {"Insert"}, .Fixed = {{"Xref", Xref}, {"Overlaid", 0}, {"PreviewSize", 5}}},
          cEntryVersions);
    }
}

// The head's bits before R2007 are the flags 64 and 16, and nothing else of the flags survives.
TEST(DWGTableEntryRecord, TheHeadKeepsTheReferencedAndDependentFlagsBeforeR2007) {
  for (int32_t Flags : {0, 16, 64, 80}) {
    SCOPED_TRACE(Flags);
    TdwgTableEntryFields A{"LAYER1", Flags | 1, 3};
    TkvDWGBits Bits;
    TkvDWGRecordWriteIO Out(Bits, 1252, acR2000);
    DescribeTableEntry(Out, A);
    TdwgTableEntryFields B;
    TdwgBitCursor C(Bits.Bytes());
    TdwgAnsiStringReader Strings(&C, 1252);
    TdwgRecordReadIO In(C, C, Strings, acR2000, true);
    DescribeTableEntry(In, B);
    EXPECT_EQ(B.Name, "LAYER1");
    EXPECT_EQ(B.Flags, Flags);
    EXPECT_EQ(B.XrefIndex, 3);
  }
}

// From R2000 the layer's flags, plotting and line weight share one BS.
TEST(DWGTableEntryRecord, TheLayerBitsFromR2000PackEveryState) {
  TdwgLayerFields A{.Frozen = true,
                    .Off = false,
                    .FrozenInNew = true,
                    .Locked = false,
                    .Plotting = false,
                    .LineWeightIndex = 29,
                    .Color = {acIndexColor, 5, {}}};
  kvtest::TListIO L(acR2000);
  DescribeLayer(L, A);
  ASSERT_EQ(L.Fields.size(), 2u);
  EXPECT_EQ(L.Fields[0].Value, TkvFieldValue(int32_t(1 | 4 | 29 << 5)));
}

// A vertical text style stays vertical through a written DWG file.
TEST(DWGTableEntryRecord, AVerticalTextStyleComesBackVertical) {
  const std::vector<std::string> Groups = {
      "0",       "SECTION", "2", "TABLES",  "0", "TABLE",  "2", "STYLE",  "0", "STYLE", "2",
      "UPRIGHT", "70",      "4", "40",      "0", "41",     "1", "50",     "0", "71",    "0",
      "42",      "2.5",     "3", "txt.shx", "4", "",       "0", "STYLE",  "2", "FLAT",  "70",
      "0",       "40",      "0", "41",      "1", "50",     "0", "71",     "0", "42",    "2.5",
      "3",       "txt.shx", "4", "",        "0", "ENDTAB", "0", "ENDSEC", "0", "EOF"};
  const kvtest::TDWGRoundTrip Trip = kvtest::DWGRoundTripOfGroups(Groups);
  TkvDXFGroup* Styles = Trip.Read->GetConverter()->GetSection(csStyles);
  ASSERT_NE(Styles, nullptr);
  for (const auto& [Name, Vertical] : {std::pair{"UPRIGHT", true}, std::pair{"FLAT", false}}) {
    SCOPED_TRACE(Name);
    const TkvDXFEntity* S = Styles->FindEntByName(Name);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ((S->GetFlags() & TkvDXFStyle::cFlagVertical) != 0, Vertical);
    EXPECT_EQ(S->GetFlags() & 8, 0);
  }
}

} // namespace
