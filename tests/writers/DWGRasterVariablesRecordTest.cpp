// The description of the DWG RASTERVARIABLES record: every field through the write and read
// policies, and the image frame of a written drawing read back.
#include <gtest/gtest.h>

#include <initializer_list>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGRasterVariablesRecord.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/CADVariables.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"

namespace dwgrastervariablesrecord_test {

constexpr std::initializer_list<TkvDWGVersion> cVersions = {acR13,   acR14,   acR2000,
                                                            acR2004, acR2007, acR2010};

// A template cannot be passed as an argument by its name alone, so this generic lambda wraps the
// description; one object then serves whichever policy type the helper hands it as io.
constexpr auto cVariables = [](auto& io, TdwgRasterVariablesFields& F) {
  DescribeRasterVariables(io, F);
};

TEST(DWGRasterVariablesRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  // The start of the fill shifts by one between the passes, so a flag filled from the parity of
  // the count is tried both set and clear.
  for (uint64_t First : {0, 1})
    kvtest::ExpectEveryFieldBack<TdwgRasterVariablesFields>(cVariables, {}, {.First = First},
                                                            cVersions);
}

// Images' frames shown or hidden, the display quality and the units for inserting images come back.
TEST(DWGRasterVariablesRecord, TheImageVariablesOfAWrittenDrawingComeBack) {
  struct TCase {
    bool Frame, Quality;
    int32_t Units;
  };
  // Frame and Quality differ in the first two cases, so a writer or reader that swaps them fails;
  // the third has both set, and each case has its own Units.
  for (const TCase& C : {TCase{false, true, 0}, TCase{true, false, 5}, TCase{true, true, 2}}) {
    SCOPED_TRACE(::testing::Message() << C.Frame << C.Quality << C.Units);
    auto P = kvtest::ReadDrawing("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    // The text read above has no OBJECTS section, so the RASTERVARIABLES object looked up next
    // comes from the reading or from this call; keep the call before the lookup.
    P->GetConverter()->SetDisplayImageFrame(C.Frame);
    auto* Own = dynamic_cast<TkvCADRasterVariables*>(
        P->GetConverter()->GetSection(csObjects)->FindEntByName("RASTERVARIABLES"));
    // The cast gives null both for a missing entry and for one of another class, so this stops the
    // test before either is dereferenced.
    ASSERT_NE(Own, nullptr);
    Own->SetImageDisplayQuality(C.Quality);
    Own->SetUnitsForInsertingImages(C.Units);
    auto R = kvtest::DWGWrittenAndRead(P.get());
    // The frame is compared through the converter, as it was set; quality and units are compared
    // on the object itself.
    EXPECT_EQ(R->GetConverter()->GetDisplayImageFrame(), C.Frame);
    TkvDXFGroup* Objects = R->GetConverter()->GetSection(csObjects);
    auto* V = dynamic_cast<TkvCADRasterVariables*>(Objects->FindEntByName("RASTERVARIABLES"));
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->GetImageDisplayQuality(), C.Quality);
    EXPECT_EQ(V->GetUnitsForInsertingImages(), C.Units);
  }
}

} // namespace dwgrastervariablesrecord_test
