// The descriptions of the LEADER, TOLERANCE, VIEWPORT and MLINE records: every field through the
// write and read policies, in the versions whose layouts differ.
#include <gtest/gtest.h>

#include "DWGRecordPolicies.h"
#include "formats/dwg/DWGLeaderRecord.h"
#include "formats/dwg/DWGToleranceRecord.h"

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

} // namespace
