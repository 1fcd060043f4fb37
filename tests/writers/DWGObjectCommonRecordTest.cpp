// The description of the common data of DWG records around their extended data: every field
// through the write and read policies, with each version's guards.
#include <gtest/gtest.h>

#include "DWGRecordPolicies.h"
#include "formats/dwg/DWGObjectCommonRecord.h"

namespace {

using kvtest::ExpectEveryFieldBack;

struct TObjectCommon {
  TdwgObjectHeadFields Head;
  TdwgObjectCommonFields Common;
};

// The flags once set and once clear.
TEST(DWGObjectCommonRecord, EveryFieldComesBackInEveryVersion) {
  for (uint64_t First : {0, 1}) {
    SCOPED_TRACE(First);
    kvtest::TFillOptions Options;
    Options.First = First;
    ExpectEveryFieldBack<TObjectCommon>(
        [](auto& io, TObjectCommon& R) {
          DescribeObjectHead(io, R.Head);
          DescribeObjectCommon(io, R.Common);
        },
        {}, Options, {acR13, acR14, acR2000, acR2004, acR2007, acR2010, acR2013});
  }
}

// The size in bits comes before the handle in R2000 and R2004, after the extended data up to
// R14, and not at all from R2007.
TEST(DWGObjectCommonRecord, EachVersionHasItsFields) {
  struct TCase {
    TkvDWGVersion Version;
    std::vector<std::string> Names;
  };
  for (const TCase& C :
       {TCase{acR14, {"Handle", "BitSize", "ReactorsCount"}},
        TCase{acR2000, {"BitSize", "Handle", "ReactorsCount"}},
        TCase{acR2004, {"BitSize", "Handle", "ReactorsCount", "NoXDictionary"}},
        TCase{acR2010, {"Handle", "ReactorsCount", "NoXDictionary"}},
        TCase{acR2013, {"Handle", "ReactorsCount", "NoXDictionary", "BinaryData"}}}) {
    SCOPED_TRACE(int(C.Version));
    TObjectCommon R;
    kvtest::TListIO L(C.Version);
    DescribeObjectHead(L, R.Head);
    DescribeObjectCommon(L, R.Common);
    std::vector<std::string> Names;
    for (const kvtest::TListed& F : L.Fields)
      Names.push_back(F.Name);
    EXPECT_EQ(Names, C.Names);
  }
}

} // namespace
