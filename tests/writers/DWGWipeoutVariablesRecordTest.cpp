// The description of the DWG WIPEOUTVARIABLES record: every field through the write and read
// policies, and the wipeout frame of a written drawing read back.
#include <gtest/gtest.h>

#include <initializer_list>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGWipeoutVariablesRecord.h"
#include "model/DXFConv.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"

namespace dwgwipeoutvariablesrecord_test {

constexpr std::initializer_list<TkvDWGVersion> cVersions = {acR13,   acR14,   acR2000,
                                                            acR2004, acR2007, acR2010};

constexpr auto cVariables = [](auto& io, TdwgWipeoutVariablesFields& F) {
  DescribeWipeoutVariables(io, F);
};

TEST(DWGWipeoutVariablesRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (uint64_t First : {0, 1})
    kvtest::ExpectEveryFieldBack<TdwgWipeoutVariablesFields>(cVariables, {}, {.First = First},
                                                             cVersions);
}

// Wipeouts' frames hidden or shown come back so.
TEST(DWGWipeoutVariablesRecord, TheWipeoutFrameOfAWrittenDrawingComesBack) {
  for (bool Hide : {true, false}) {
    SCOPED_TRACE(Hide);
    auto P = kvtest::ReadDrawing("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    P->GetConverter()->SetHideWipeouts(Hide);
    auto R = kvtest::DWGWrittenAndRead(P.get());
    EXPECT_EQ(R->GetConverter()->GetHideWipeouts(), Hide);
  }
}

} // namespace dwgwipeoutvariablesrecord_test
