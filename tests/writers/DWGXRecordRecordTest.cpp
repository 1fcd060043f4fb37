// The description of the DWG XRECORD record and of one item of its data: every field through the
// write and read policies, for each kind of value a group code chooses; and the drawing
// properties, the xrecord the writer makes, read back from a written file.
#include <gtest/gtest.h>

#include <initializer_list>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGXRecordRecord.h"
#include "foundation/ExtData.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/DocumentObjects.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"

namespace dwgxrecordrecord_test {

constexpr std::initializer_list<TkvDWGVersion> cVersions = {acR13,   acR14,   acR2000,
                                                            acR2004, acR2007, acR2010};

constexpr auto cXRecord = [](auto& io, TdwgXRecordFields& F) { DescribeXRecord(io, F); };
constexpr auto cItem = [](auto& io, TdwgXRecordItem& I) { DescribeXRecordItem(io, I); };

TEST(DWGXRecordRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (uint64_t First : {0, 1})
    kvtest::ExpectEveryFieldBack<TdwgXRecordFields>(cXRecord, {}, {.First = First}, cVersions);
}

// A code of each kind of value, and one that has none.
TEST(DWGXRecordRecord, AnItemOfEveryKindComesBack) {
  struct TRow {
    int16_t Code;
    TdwgXRecordValue Kind;
  };
  for (const TRow& Row : {TRow{70, xvShort},
                          {1070, xvShort},
                          {280, xvByte},
                          {290, xvByte},
                          {90, xvLong},
                          {1071, xvLong},
                          {40, xvReal},
                          {10, xvPoint},
                          {13, xvPoint},
                          {1, xvText},
                          {300, xvText},
                          {1004, xvBinary},
                          {310, xvBinary},
                          {330, xvHandle},
                          {1005, xvHandle},
                          {-3, xvNone}}) {
    SCOPED_TRACE(Row.Code);
    EXPECT_EQ(XRecordValueOf(Row.Code), Row.Kind);
    for (uint64_t First : {0, 1})
      kvtest::ExpectEveryFieldBack<TdwgXRecordItem>(
          cItem, {}, {.Fixed = {{"Code", Row.Code}}, .First = First}, cVersions);
  }
}

// A handle takes eight bytes and keeps both halves.
TEST(DWGXRecordRecord, AHandleKeepsItsHighHalf) {
  TdwgXRecordItem A{.Code = 330, .Handle = 0x123456789ABCull};
  TkvDWGBits Bits;
  TkvDWGRecordWriteIO Out(Bits, 1252);
  DescribeXRecordItem(Out, A);
  EXPECT_EQ(Bits.Size(), 10u);
  TdwgXRecordItem B;
  TdwgBitCursor C(Bits.Bytes());
  TdwgAnsiStringReader Strings(&C, 1252);
  TdwgRecordReadIO In(C, C, Strings, acR2000);
  DescribeXRecordItem(In, B);
  EXPECT_EQ(B.Code, 330);
  EXPECT_EQ(B.Handle, 0x123456789ABCull);
}

// The drawing properties come back as the items of the DWGPROPS xrecord, in the order written.
TEST(DWGXRecordRecord, TheDrawingPropertiesComeBackFromAWrittenFile) {
  auto P = kvtest::ReadDrawing("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
  TWallClockScope Clock([] { return 46082.5; });
  auto W = NewExport<TkvCADtoDWG>(P.get());
  W->SetDrwPropTitle("Title");
  W->SetDrwPropAuthor("Author");
  W->SetDrwPropHyperlinkBase("http://base");
  W->AddCustomSummaryInfo("Key", "Value");
  TMemoryStream S;
  W->SaveToStream(S);
  S.SetPosition(0);
  auto R = NewCADImage<TkvDWGImage>();
  R->LoadFromStream(S);
  TkvDXFEntity* Root = R->GetConverter()->GetSection(csObjects)->FindEntByName("DICTIONARY");
  ASSERT_NE(Root, nullptr);
  auto* X = EntityCast<TkvDXFXRecord>(Root->FindEntByName("DWGPROPS"));
  ASSERT_NE(X, nullptr);
  const TkvCADExtendedData& D = *X->GetData();
  ASSERT_EQ(D.GetDataCount(), 23);
  std::vector<std::pair<int32_t, std::string>> Texts;
  for (int32_t I = 0; I < D.GetDataCount(); ++I)
    if (D.GetDataType(I) == edtString) Texts.emplace_back(D.GetDataCode(I), D.GetDataString(I));
  ASSERT_EQ(Texts.size(), 19u);
  EXPECT_EQ(Texts[0], (std::pair<int32_t, std::string>{1, "DWGPROPS COOKIE"}));
  EXPECT_EQ(Texts[1], (std::pair<int32_t, std::string>{2, "Title"}));
  EXPECT_EQ(Texts[3], (std::pair<int32_t, std::string>{4, "Author"}));
  EXPECT_EQ(Texts[8], (std::pair<int32_t, std::string>{300, "Key=Value"}));
  EXPECT_EQ(Texts[9], (std::pair<int32_t, std::string>{301, "="}));
  EXPECT_EQ(Texts[18], (std::pair<int32_t, std::string>{1, "http://base"}));
  EXPECT_EQ(D.GetDataCode(18), 40);
  EXPECT_EQ(D.GetDataDouble(18), 0.0);
  EXPECT_EQ(D.GetDataCode(22), 90);
  EXPECT_EQ(D.GetDataInt(22), 1);
}

} // namespace dwgxrecordrecord_test
