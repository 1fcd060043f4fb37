// The descriptions of the LEADER, TOLERANCE, VIEWPORT and MLINE records: every field through the
// write and read policies, in the versions whose layouts differ.
#include <gtest/gtest.h>

#include "DWGRecordPolicies.h"
#include "formats/dwg/DWGLeaderRecord.h"
#include "formats/dwg/DWGMLineRecord.h"
#include "formats/dwg/DWGToleranceRecord.h"
#include "formats/dwg/DWGViewportRecord.h"

namespace {

using kvtest::ExpectEveryFieldBack;

constexpr auto cLeader = [](auto& io, TdwgLeaderFields& F) { DescribeLeader(io, F); };

// The gap and arrow fields of R14, the annotation offset from R14 and the box up to R2007.
TEST(DWGLeaderRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryFieldBack<TdwgLeaderFields>(cLeader, {}, {},
                                         {acR13, acR14, acR2000, acR2007, acR2010});
}

constexpr auto cTolerance = [](auto& io, TdwgToleranceFields& F) { DescribeTolerance(io, F); };

TEST(DWGToleranceRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryFieldBack<TdwgToleranceFields>(cTolerance, {}, {}, {acR13, acR14, acR2000, acR2007});
}

constexpr auto cViewport = [](auto& io, TdwgViewportFields& F) { DescribeViewport(io, F); };

// R14 stops after the frame; the grid of R2007 and the shade plot of R2004 on.
TEST(DWGViewportRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryFieldBack<TdwgViewportFields>(cViewport, {}, {}, {acR14, acR2000, acR2004, acR2007});
}

constexpr auto cMLine = [](auto& io, TdwgMLineFields& F) { DescribeMLine(io, F); };

// Each vertex holds one list of parameters and one of fills per line, none without lines.
TEST(DWGMLineRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Lines : {0, 1, 3}) {
    SCOPED_TRACE(Lines);
    ExpectEveryFieldBack<TdwgMLineFields>(cMLine, {}, {.Fixed = {{"NumLines", Lines}}});
  }
}

} // namespace
