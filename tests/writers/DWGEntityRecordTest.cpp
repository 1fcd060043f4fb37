// The descriptions of the DWG entity records: every field through the write and read policies,
// with the flags that leave fields out both set and clear; and the entities' values through the
// DWG writer and reader.
#include <gtest/gtest.h>

#include "DWGRecordPolicies.h"
#include "formats/dwg/DWGTextRecord.h"

namespace {

using kvtest::ExpectEveryFieldBack;

constexpr auto cText = [](auto& io, TdwgTextFields& F) { DescribeText(io, F); };

// Each flag of a text record leaves out its own field.
TEST(DWGTextRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Flags : {0x00, 0xFF, 0x55, 0xAA}) {
    SCOPED_TRACE(Flags);
    ExpectEveryFieldBack<TdwgTextFields>(cText, {{"DataFlags", Flags}});
  }
}

} // namespace
