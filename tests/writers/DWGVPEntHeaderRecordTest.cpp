// The description of the DWG VPORT entity header: every field through the write and read policies.
#include <gtest/gtest.h>

#include "DWGRecordPolicies.h"
#include "formats/dwg/DWGTableEntryRecord.h"
#include "formats/dwg/DWGVPEntHeaderRecord.h"

namespace {

struct TVPEntHeader {
  TdwgTableEntryFields Head;
  TdwgVPEntHeaderFields Fields;
};

// The head and the header, its flag once set and once clear.
TEST(DWGVPEntHeaderRecord, EveryFieldComesBackWithItsHead) {
  for (uint64_t First : {0, 1}) {
    SCOPED_TRACE(First);
    kvtest::TFillOptions Options;
    Options.First = First;
    kvtest::ExpectEveryFieldBack<TVPEntHeader>(
        [](auto& io, TVPEntHeader& R) {
          DescribeTableEntry(io, R.Head);
          DescribeVPEntHeader(io, R.Fields);
          DescribeVPEntHeaderHandles(io, R.Fields);
        },
        {}, Options, {acR13, acR14, acR2000, acR2004, acR2007});
  }
}

// The writer's header: referenced, on, its viewport listed between two empty handles.
TEST(DWGVPEntHeaderRecord, TheWrittenHeaderHoldsItsViewport) {
  TdwgTableEntryFields Head{"1", 64, 0};
  TdwgVPEntHeaderFields F;
  F.Viewport = {0x2A, 4};
  kvtest::TListIO L(acR2000);
  DescribeTableEntry(L, Head);
  DescribeVPEntHeader(L, F);
  DescribeVPEntHeaderHandles(L, F);
  std::vector<TkvFieldValue> Values;
  for (const kvtest::TListed& E : L.Fields)
    Values.push_back(E.Value);
  const std::vector<TkvFieldValue> Expected = {
      std::string("1"), true,           int32_t(0), false,       false,     uint64_t(0),
      int32_t(5),       uint64_t(0x2A), int32_t(4), uint64_t(0), int32_t(5)};
  EXPECT_EQ(Values, Expected);
}

} // namespace
