// The MLINESTYLE objects of DWG files: every field through the write and read policies, and a
// drawing's multiline style through a written file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGMLineStyleRecord.h"
#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/MLine.h"
#include "platform/Text.h"

namespace {

TEST(DWGMLineStyleRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  kvtest::ExpectEveryFieldBack<TdwgMLineStyleFields>(
      [](auto& io, TdwgMLineStyleFields& F) { DescribeMLineStyle(io, F); }, {}, {},
      {acR13, acR14, acR2000, acR2004, acR2007, acR2010});
}

// The file exchanges the bits of each pair; the model keeps its own order on both sides.
TEST(DWGMLineStyleRecord, TheFlagPairsAreExchangedBothWays) {
  EXPECT_EQ(SwapMLineStyleFlagPairs(0x01 | 0x40 | 0x200 | 0x10), 0x02 | 0x20 | 0x400 | 0x10);
  for (int32_t Flags : {0, 1, 2, 3, 0x61, 0x7FF})
    EXPECT_EQ(SwapMLineStyleFlagPairs(SwapMLineStyleFlagPairs(Flags)), Flags) << Flags;
}

std::vector<std::string> Split(const std::string& AText) {
  std::vector<std::string> R;
  std::stringstream S(AText);
  for (std::string Item; std::getline(S, Item, ';');)
    R.push_back(Item);
  return R;
}

// Name, flags, fill and every element's offset, colour and standard line type come back.
TEST(DWGMLineStyleRecord, AStyleComesBackFromAWrittenFile) {
  const kvtest::TDWGRoundTrip Trip = kvtest::DWGRoundTripOfGroups(
      Split("0;SECTION;2;OBJECTS;0;DICTIONARY;5;C;3;ACAD_MLINESTYLE;350;17;"
            "0;DICTIONARY;5;17;330;C;3;Quad;350;18;"
            "0;MLINESTYLE;5;18;330;17;100;AcDbMlineStyle;2;Quad;70;65;3;;62;3;51;90;52;90;71;4;"
            "49;0.5;62;1;6;BYLAYER;49;0.25;62;2;6;CONTINUOUS;49;-0.25;62;4;6;BYBLOCK;"
            "49;-0.5;62;5;6;BYLAYER;0;ENDSEC;0;EOF"));
  TkvDXFGroup* Styles = Trip.Read->GetConverter()->GetSection(csMLineStyles);
  ASSERT_NE(Styles, nullptr);
  auto* S = dynamic_cast<TkvMLineStyle*>(Styles->FindEntByName("Quad"));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetFlags(), 65);
  EXPECT_EQ(S->GetColorCAD().Active, acIndexColor);
  EXPECT_EQ(S->GetColorCAD().Color, 3u);
  const struct {
    double Offset;
    int32_t Index;
    const char* LineType;
  } Expected[] = {
      {0.5, 1, "BYLAYER"}, {0.25, 2, "CONTINUOUS"}, {-0.25, 4, "BYBLOCK"}, {-0.5, 5, "BYLAYER"}};
  ASSERT_EQ(S->GetCount(), 4);
  for (int32_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    TkvMLineEntry* E = S->GetEntry(I);
    EXPECT_EQ(E->GetOffset(), Expected[I].Offset);
    EXPECT_EQ(E->GetColorCAD().Color, uint32_t(ColorIndexToRGB(Expected[I].Index)));
    ASSERT_NE(E->GetLineType(), nullptr);
    EXPECT_EQ(Utf8UpperCase(E->GetLineType()->GetName()), Expected[I].LineType);
  }
}

} // namespace
