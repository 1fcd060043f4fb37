// The data before every DWG entity's own fields: through the write and read policies in every
// version the reader knows, and the entities' common values through the DWG writer and reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGEntityCommonRecord.h"
#include "model/DXFConv.h"
#include "model/DXFEntity.h"
#include "model/DXFTableItems.h"
#include "render/CADImage.h"

namespace {

using kvtest::ExpectEveryFieldBack;

// Graphics are neither written nor read here: the bit that announces them comes back alone.
constexpr auto cCommon = [](auto& io, TdwgEntityCommonFields& F) {
  DescribeEntityCommon(io, F, [] {});
};

// Each visual style's handle stands right after its bit, so a bit set or clear shifts the rest;
// the other flags take both sides through First.
TEST(DWGEntityCommonRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Styles : {0, 1})
    for (uint64_t First : {0, 1}) {
      SCOPED_TRACE(Styles * 10 + int(First));
      ExpectEveryFieldBack<TdwgEntityCommonFields>(
          cCommon, {},
          {.Fixed = {{"HasFullVisualStyle", Styles},
                     {"HasFaceVisualStyle", 1 - Styles},
                     {"HasEdgeVisualStyle", Styles}},
           .First = First},
          {acR13, acR14, acR2000, acR2004, acR2007, acR2010, acR2013});
    }
}

// Colour, line-type scale, visibility, line weight and the standard line types of each entity.
TEST(DWGEntityCommonRecord, TheCommonValuesComeBackFromAWrittenFile) {
  const std::vector<std::string> Groups = {
      "0", "SECTION", "2", "ENTITIES",
      // Colour by index, a line-type scale, invisible, a line weight, by block.
      "0", "LINE", "5", "B1", "8", "0", "6", "BYBLOCK", "62", "5", "48", "2.5", "60", "1", "370",
      "35", "10", "0", "20", "0", "30", "0", "11", "1", "21", "1", "31", "0",
      // Continuous, by layer weight and colour, visible.
      "0", "LINE", "5", "B2", "8", "0", "6", "CONTINUOUS", "62", "256", "48", "0.5", "60", "0",
      "370", "-1", "10", "2", "20", "0", "30", "0", "11", "3", "21", "1", "31", "0",
      // By block colour and weight, line type by layer.
      "0", "CIRCLE", "5", "B3", "8", "0", "62", "0", "370", "-2", "10", "5", "20", "5", "30", "0",
      "40", "1", "0", "ENDSEC", "0", "EOF"};
  const kvtest::TDWGRoundTrip Trip = kvtest::DWGRoundTripOfGroups(Groups);
  for (uint64_t Handle : {0xB1, 0xB2, 0xB3}) {
    SCOPED_TRACE(Handle);
    const TkvDXFEntity* Ours = Trip.Written->GetConverter()->FindEntityByHandle(Handle);
    const TkvDXFEntity* Read = Trip.Read->GetConverter()->FindEntityByHandle(Handle);
    ASSERT_NE(Ours, nullptr);
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->GetColorCAD(), Ours->GetColorCAD());
    EXPECT_DOUBLE_EQ(Read->GetLineTypeScale(), Ours->GetLineTypeScale());
    EXPECT_EQ(Read->GetVisibility(), Ours->GetVisibility());
    EXPECT_DOUBLE_EQ(Read->GetLineWeight(), Ours->GetLineWeight());
    ASSERT_NE(Read->GetLineType(), nullptr);
    ASSERT_NE(Ours->GetLineType(), nullptr);
    EXPECT_EQ(Read->GetLineType()->GetName(), Ours->GetLineType()->GetName());
  }
  // The values differ between the entities, so none of them comes from a default.
  const TkvDXFEntity* First = Trip.Read->GetConverter()->FindEntityByHandle(0xB1);
  ASSERT_NE(First, nullptr);
  EXPECT_FALSE(First->GetVisibility());
  EXPECT_DOUBLE_EQ(First->GetLineTypeScale(), 2.5);
  EXPECT_DOUBLE_EQ(First->GetLineWeight(), 0.35);
}

} // namespace
