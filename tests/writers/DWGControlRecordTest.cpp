// The descriptions of the DWG control objects: every field through the write and read policies,
// and the tables they list through a written DWG file.
#include <gtest/gtest.h>

#include <initializer_list>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGControlRecord.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "render/CADImage.h"

namespace {

using kvtest::ExpectEveryFieldBack;

constexpr std::initializer_list<TkvDWGVersion> cControlVersions = {acR13,   acR14,   acR2000,
                                                                   acR2004, acR2007, acR2010};

// Every kind with its extras; the handles keep their reference codes.
TEST(DWGControlRecord, EveryFieldOfEveryKindComesBack) {
  for (TdwgControlKind K : {TdwgControlKind::Plain, TdwgControlKind::Block, TdwgControlKind::LType,
                            TdwgControlKind::DimStyle}) {
    SCOPED_TRACE(int(K));
    ExpectEveryFieldBack<TdwgControlFields>(
        [K](auto& io, TdwgControlFields& F) {
          F.Kind = K;
          DescribeControl(io, F);
          DescribeControlHandles(io, F);
        },
        {}, {}, cControlVersions);
  }
}

// The dimension styles' control has its byte from R2000; the extras are there for their kinds
// alone.
TEST(DWGControlRecord, TheExtrasAreListedForTheirKindsAndVersions) {
  struct TCase {
    TdwgControlKind Kind;
    TkvDWGVersion Version;
    size_t Fields;
  };
  // Count, then an entry (handle and code) each; an extra is a handle and its code.
  for (const TCase& C : {TCase{TdwgControlKind::Plain, acR2000, 1 + 2},
                         TCase{TdwgControlKind::Block, acR2000, 1 + 2 + 4},
                         TCase{TdwgControlKind::LType, acR14, 1 + 2 + 4},
                         TCase{TdwgControlKind::DimStyle, acR14, 1 + 2},
                         TCase{TdwgControlKind::DimStyle, acR2000, 2 + 2}}) {
    SCOPED_TRACE(testing::Message() << int(C.Kind) << " " << int(C.Version));
    TdwgControlFields F;
    F.Kind = C.Kind;
    F.Count = 1;
    F.Entries = {{0x20, 2}};
    kvtest::TListIO L(C.Version);
    DescribeControl(L, F);
    DescribeControlHandles(L, F);
    EXPECT_EQ(L.Fields.size(), C.Fields);
  }
}

// A count larger than the handles left fails the record, before any room is made.
TEST(DWGControlRecord, ACountPastTheHandlesFails) {
  TkvDWGBits Bits;
  Bits.WriteBL(100000);
  Bits.WriteHandle(0x20, 2);
  TdwgBitCursor C(Bits.Bytes());
  TdwgAnsiStringReader Strings(&C, 1252);
  TdwgRecordReadIO In(C, C, Strings, acR2000);
  TdwgControlFields F;
  DescribeControl(In, F);
  EXPECT_ANY_THROW(DescribeControlHandles(In, F));
}

// The line types' and the block records' controls list what the writer made of them: each entry
// of the drawing comes back, BYBLOCK and BYLAYER first among the line types.
TEST(DWGControlRecord, TheTablesComeBackThroughADWGFile) {
  const std::vector<std::string> Groups = {
      "0",  "SECTION",    "2",  "TABLES", "0",  "TABLE",  "2",  "LTYPE",   "0",  "LTYPE",
      "2",  "DASHED",     "70", "0",      "3",  "__ __",  "72", "65",      "73", "2",
      "40", "0.75",       "49", "0.5",    "49", "-0.25",  "0",  "ENDTAB",  "0",  "TABLE",
      "2",  "LAYER",      "0",  "LAYER",  "2",  "WALLS",  "70", "0",       "62", "3",
      "6",  "DASHED",     "0",  "LAYER",  "2",  "DOORS",  "70", "0",       "62", "4",
      "6",  "CONTINUOUS", "0",  "ENDTAB", "0",  "ENDSEC", "0",  "SECTION", "2",  "BLOCKS",
      "0",  "BLOCK",      "8",  "0",      "2",  "PART",   "70", "0",       "10", "0",
      "20", "0",          "30", "0",      "0",  "LINE",   "8",  "WALLS",   "10", "0",
      "20", "0",          "30", "0",      "11", "1",      "21", "1",       "31", "0",
      "0",  "ENDBLK",     "8",  "0",      "0",  "ENDSEC", "0",  "EOF"};
  const kvtest::TDWGRoundTrip Trip = kvtest::DWGRoundTripOfGroups(Groups);
  TkvDXFConverter* Doc = Trip.Read->GetConverter();
  TkvDXFGroup* LTypes = Doc->GetSection(csLTypes);
  ASSERT_NE(LTypes, nullptr);
  ASSERT_GE(LTypes->GetCount(), 4);
  EXPECT_EQ(LTypes->GetEntity(0)->GetName(), "BYBLOCK");
  EXPECT_EQ(LTypes->GetEntity(1)->GetName(), "BYLAYER");
  EXPECT_NE(LTypes->FindEntByName("CONTINUOUS"), nullptr);
  EXPECT_NE(LTypes->FindEntByName("DASHED"), nullptr);
  TkvDXFGroup* Layers = Doc->GetSection(csLayers);
  ASSERT_NE(Layers, nullptr);
  for (const char* Name : {"0", "WALLS", "DOORS"})
    EXPECT_NE(Layers->FindEntByName(Name), nullptr) << Name;
  TkvDXFGroup* Blocks = Doc->GetSection(csBlocks);
  ASSERT_NE(Blocks, nullptr);
  const TkvDXFEntity* Part = Blocks->FindEntByName("PART");
  ASSERT_NE(Part, nullptr);
  EXPECT_EQ(Part->GetCount(), 1);
  TkvDXFGroup* DimStyles = Doc->GetSection(csDimStyles);
  ASSERT_NE(DimStyles, nullptr);
  EXPECT_NE(DimStyles->FindEntByName("STANDARD"), nullptr);
}

} // namespace
