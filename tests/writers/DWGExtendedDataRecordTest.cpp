// The description of the extended data of DWG objects: every kind of item through the write and
// read policies, and a text style's data through a written DWG file.
#include <gtest/gtest.h>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGExtendedDataRecord.h"
#include "foundation/ExtData.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/TextStyle.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "render/CADImage.h"
#include "writers/CADtoDWG.h"

namespace {

using kvtest::ExpectEveryFieldBack;

// One code of each kind and the ends of the ranges; 1 has no kind: the code alone.
TEST(DWGExtendedDataRecord, EveryKindOfItemComesBack) {
  for (int32_t Code : {0, 1, 2, 3, 4, 5, 10, 13, 40, 42, 60, 70, 71}) {
    SCOPED_TRACE(Code);
    ExpectEveryFieldBack<TdwgEEDItemFields>(
        [](auto& io, TdwgEEDItemFields& F) { DescribeEEDItem(io, F); }, {},
        {.Kept = {}, .Fixed = {{"Code", Code}}}, {acR2000});
  }
}

// A block's head: its size and application; a size of 0 ends the data without one.
TEST(DWGExtendedDataRecord, TheHeadComesBackAndASizeOfZeroEndsIt) {
  ExpectEveryFieldBack<TdwgEEDHeadFields>(
      [](auto& io, TdwgEEDHeadFields& F) { DescribeEEDHead(io, F); }, {}, {}, {acR2000});
  TdwgEEDHeadFields End;
  kvtest::TListIO L(acR2000);
  DescribeEEDHead(L, End);
  EXPECT_EQ(L.Fields.size(), 1u);
}

// Each kind's width in bytes after the code: an item read with another width would shift the
// ones after it.
TEST(DWGExtendedDataRecord, EachKindTakesItsWidth) {
  struct TCase {
    int32_t Code;
    uint32_t Bytes;
  };
  for (const TCase& C : {TCase{2, 1}, TCase{5, 8}, TCase{11, 24}, TCase{41, 8}, TCase{70, 2},
                         TCase{71, 4}, TCase{1, 0}}) {
    SCOPED_TRACE(C.Code);
    TdwgEEDItemFields F;
    F.Code = C.Code;
    F.Bytes.assign(8, 0x11);
    TkvDWGBits Bits;
    TkvDWGRecordWriteIO Out(Bits, 1252);
    DescribeEEDItem(Out, F);
    EXPECT_EQ(Bits.Size(), 1 + C.Bytes);
  }
}

// The font a text style names and its bold and italic flags travel as the style's extended data.
TEST(DWGExtendedDataRecord, AStyleFontComesBackThroughADWGFile) {
  const std::vector<std::string> Groups = {
      "0",    "SECTION", "2",    "TABLES",   "0",  "TABLE",     "2",  "STYLE",  "0",    "STYLE",
      "2",    "FANCY",   "70",   "0",        "40", "0",         "41", "1",      "50",   "0",
      "71",   "0",       "42",   "2.5",      "3",  "arial.ttf", "4",  "",       "1001", "ACAD",
      "1000", "Arial",   "1071", "50331648", "0",  "ENDTAB",    "0",  "ENDSEC", "0",    "EOF"};
  const kvtest::TDWGRoundTrip Trip = kvtest::DWGRoundTripOfGroups(Groups);
  TkvDXFGroup* Styles = Trip.Read->GetConverter()->GetSection(csStyles);
  ASSERT_NE(Styles, nullptr);
  auto* S = dynamic_cast<TkvDXFStyle*>(Styles->FindEntByName("FANCY"));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetFontName(), "Arial");
  EXPECT_TRUE(S->GetFontStyle().Contains(fmBold));
  EXPECT_TRUE(S->GetFontStyle().Contains(fmItalic));
}

// A style whose extended data holds, before its font, values not of their codes' kinds: an
// integer under a text's code, a real under a code of no kind, a 16-bit integer under a 32-bit
// one's code.
class TOddDataStyle : public TkvDXFStyle {
public:
  bool GetExtData(TkvCADExtendedData* AData) override {
    if (!AData) return false;
    AData->AddString(1001, "ACAD", 1001);
    AData->AddInt(1000, 0x41414141, 1000);
    AData->AddDouble(1020, 1.5, 1020);
    AData->AddInt16(1071, 0x0100, 1071);
    AData->AddString(1000, "Arial", 1000);
    AData->AddInt(1071, 0x02000000, 1071);
    return true;
  }
};

// An item whose value is not of its code's kind is left out or written in the width its code
// takes: the items after it come back.
TEST(DWGExtendedDataRecord, ItemsAfterOddValuesComeBack) {
  auto P = kvtest::NewDrawing();
  TkvDXFConverter* Conv = P->GetConverter();
  auto S = MakeEntity<TOddDataStyle>();
  S->SetName("ODD");
  S->SetPrimaryFont("arial.ttf");
  Conv->AssignHandle(S.get());
  Conv->GetSection(csStyles)->AddEntity(std::move(S));
  TMemoryStream Out;
  {
    TWallClockScope Clock([] { return 46082.5; });
    NewExport<TkvCADtoDWG>(P.get())->SaveToStream(Out);
  }
  Out.SetPosition(0);
  auto Back = NewCADImage<TkvDWGImage>();
  Back->LoadFromStream(Out);
  auto* Read =
      dynamic_cast<TkvDXFStyle*>(Back->GetConverter()->GetSection(csStyles)->FindEntByName("ODD"));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->GetFontName(), "Arial");
  EXPECT_TRUE(Read->GetFontStyle().Contains(fmBold));
}

} // namespace
