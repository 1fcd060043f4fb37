// The description of the DWG SCALE record: every field through the write and read policies, and
// the scale list of a written drawing read back.
#include <gtest/gtest.h>

#include <initializer_list>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGScaleRecord.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/DocumentObjects.h"

namespace dwgscalerecord_test {

constexpr std::initializer_list<TkvDWGVersion> cVersions = {acR2000, acR2004, acR2007, acR2010};

constexpr auto cScale = [](auto& io, TdwgScaleFields& F) { DescribeScale(io, F); };

TEST(DWGScaleRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (uint64_t First : {0, 1})
    kvtest::ExpectEveryFieldBack<TdwgScaleFields>(cScale, {}, {.First = First}, cVersions);
}

// Each scale comes back with its name, its value and its units.
TEST(DWGScaleRecord, TheScaleListOfAWrittenDrawingComesBack) {
  kvtest::TDWGRoundTrip T =
      kvtest::DWGRoundTripOfGroups({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"});
  TkvDXFEntity* List = T.Read->GetConverter()->GetSection(csObjects)->FindEntByName("SCALELIST");
  ASSERT_NE(List, nullptr);
  ASSERT_EQ(List->GetCount(), 33);
  struct TRow {
    int32_t Index;
    const char* Name;
    const char* Value;
    double Paper, Drawing;
  };
  for (const TRow& Row : {TRow{0, "A0", "1:1", 1, 1},
                          {11, "B1", "1:100", 1, 100},
                          {12, "B2", "2:1", 2, 1},
                          {17, "B7", "1/128\" = 1'-0\"", 0.0078125, 12}}) {
    SCOPED_TRACE(Row.Name);
    auto* S = EntityCast<TkvDXFScale>(List->GetEntity(Row.Index));
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->GetName(), Row.Name);
    EXPECT_EQ(S->GetDescription(), Row.Value);
    EXPECT_EQ(S->GetLayoutScale(), Row.Paper);
    EXPECT_EQ(S->GetModelScale(), Row.Drawing);
  }
}

} // namespace dwgscalerecord_test
