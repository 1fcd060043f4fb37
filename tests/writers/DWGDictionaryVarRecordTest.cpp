// The description of the DWG DICTIONARYVAR record: every field through the write and read
// policies, and the variables of a written drawing read back.
#include <gtest/gtest.h>

#include <initializer_list>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGDictionaryVarRecord.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/DocumentObjects.h"

namespace dwgdictionaryvarrecord_test {

constexpr std::initializer_list<TkvDWGVersion> cVersions = {acR13,   acR14,   acR2000,
                                                            acR2004, acR2007, acR2010};

constexpr auto cVar = [](auto& io, TdwgDictionaryVarFields& F) { DescribeDictionaryVar(io, F); };

TEST(DWGDictionaryVarRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (uint64_t First : {0, 1})
    kvtest::ExpectEveryFieldBack<TdwgDictionaryVarFields>(cVar, {}, {.First = First}, cVersions);
}

// The writer's variables come back with their values and a schema of 0.
TEST(DWGDictionaryVarRecord, TheVariablesOfAWrittenDrawingComeBack) {
  kvtest::TDWGRoundTrip T =
      kvtest::DWGRoundTripOfGroups({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"});
  TkvDXFEntity* Dict =
      T.Read->GetConverter()->GetSection(csObjects)->FindEntByName("AcDbVariableDictionary");
  ASSERT_NE(Dict, nullptr);
  for (const auto& [Name, Value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"CANNOSCALE", "1:1"}, {"DIMASSOC", "2"}, {"HIDETEXT", "1"}}) {
    SCOPED_TRACE(Name);
    auto* V = EntityCast<TkvDXFDictionaryVar>(Dict->FindEntByName(Name));
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->GetValue(), Value);
    EXPECT_EQ(V->GetIntVal(), 0);
  }
}

} // namespace dwgdictionaryvarrecord_test
