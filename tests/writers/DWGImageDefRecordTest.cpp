// The description of the DWG IMAGEDEF record: every field through the write and read policies,
// and the file name of a written definition read back.
#include <gtest/gtest.h>

#include <initializer_list>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGImageDefRecord.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/ImageDef.h"

namespace dwgimagedefrecord_test {

constexpr std::initializer_list<TkvDWGVersion> cVersions = {acR13,   acR14,   acR2000,
                                                            acR2004, acR2007, acR2010};

constexpr auto cImageDef = [](auto& io, TdwgImageDefFields& F) { DescribeImageDef(io, F); };

TEST(DWGImageDefRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (uint64_t First : {0, 1})
    kvtest::ExpectEveryFieldBack<TdwgImageDefFields>(cImageDef, {}, {.First = First}, cVersions);
}

// A definition's file name comes back, whether its picture loads or not.
TEST(DWGImageDefRecord, TheFileNameOfAWrittenDefinitionComesBack) {
  const std::string Name = "/nowhere/picture-of-nothing.bmp";
  kvtest::TDWGRoundTrip T = kvtest::DWGRoundTripOfGroups(
      {"0",   "SECTION", "2",   "ENTITIES", "0",   "IMAGE",    "5",  "A0", "8",
       "0",   "10",      "0",   "20",       "0",   "30",       "0",  "11", "1",
       "21",  "0",       "31",  "0",        "12",  "0",        "22", "1",  "32",
       "0",   "13",      "200", "23",       "100", "340",      "B0", "0",  "ENDSEC",
       "0",   "SECTION", "2",   "OBJECTS",  "0",   "IMAGEDEF", "5",  "B0", "1",
       Name,  "10",      "200", "20",       "100", "11",       "1",  "21", "1",
       "280", "1",       "281", "0",        "0",   "ENDSEC",   "0",  "EOF"});
  TkvDXFGroup* Defs = T.Read->GetConverter()->GetSection(csImageDefs);
  ASSERT_NE(Defs, nullptr);
  ASSERT_EQ(Defs->GetCount(), 1);
  auto* D = EntityCast<TkvDXFImageDef>(Defs->GetEntity(0));
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->GetFileName(), Name);
}

} // namespace dwgimagedefrecord_test
