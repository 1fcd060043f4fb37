// The description of the DWG DICTIONARY record: every field through the write and read policies,
// in each version's form of the flags after the count.
#include <gtest/gtest.h>

#include <initializer_list>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGDictionaryRecord.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"

namespace dwgdictionaryrecord_test {

constexpr std::initializer_list<TkvDWGVersion> cVersions = {acR13,   acR14,   acR2000,
                                                            acR2004, acR2007, acR2010};

constexpr auto cDictionary = [](auto& io, TdwgDictionaryFields& F) { DescribeDictionary(io, F); };

// A cloning flag of 256 adds a byte; the names are fields of their own.
TEST(DWGDictionaryRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Cloning : {1, 256})
    for (uint64_t First : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "cloning " << Cloning << " shift " << First);
      kvtest::ExpectEveryFieldBack<TdwgDictionaryFields>(
          cDictionary, {}, {.Fixed = {{"Cloning", Cloning}}, .First = First}, cVersions);
    }
  TdwgDictionaryFields F;
  kvtest::TFillIO Fill(acR2000);
  DescribeDictionary(Fill, F);
  kvtest::TListIO L(acR2000);
  DescribeDictionary(L, F);
  size_t Names = 0;
  for (const kvtest::TListed& Field : L.Fields)
    Names += Field.Name == "Name";
  EXPECT_GE(Names, 2u);
  EXPECT_EQ(Names, F.Names.size());
}

// A count of none, or below none, reads no names; one beyond the record fails it.
TEST(DWGDictionaryRecord, ACountOfNoEntriesOrBeyondTheRecord) {
  for (int32_t Count : {0, -5, 1000000}) {
    SCOPED_TRACE(Count);
    TdwgDictionaryFields A;
    A.NumItems = Count;
    TkvDWGBits Bits;
    TkvDWGRecordWriteIO Out(Bits, 1252, acR2000);
    DescribeDictionary(Out, A);
    Bits.WriteRL(0x5A5A5A5A);
    TdwgDictionaryFields B;
    TdwgBitCursor C(Bits.Bytes());
    TdwgAnsiStringReader Strings(&C, 1252);
    TdwgRecordReadIO In(C, C, Strings, acR2000);
    if (Count > 0) {
      EXPECT_THROW(DescribeDictionary(In, B), EReadError);
    } else {
      DescribeDictionary(In, B);
      EXPECT_EQ(B.NumItems, Count);
      EXPECT_EQ(C.ReadRL(), 0x5A5A5A5A);
    }
    EXPECT_TRUE(B.Names.empty());
  }
}

// A drawing written as DWG and read back names every entry of its dictionaries as written.
TEST(DWGDictionaryRecord, TheEntriesOfAWrittenDrawingComeBackUnderTheirNames) {
  kvtest::TDWGRoundTrip T =
      kvtest::DWGRoundTripOfGroups({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"});
  TkvDXFGroup* Objects = T.Read->GetConverter()->GetSection(csObjects);
  ASSERT_NE(Objects, nullptr);
  auto NamesIn = [&](const char* ADictionary) {
    std::vector<std::string> Names;
    if (TkvDXFEntity* D = Objects->FindEntByName(ADictionary))
      for (int32_t I = 0; I < D->GetCount(); ++I)
        Names.push_back(D->GetEntity(I)->GetName());
    return Names;
  };
  EXPECT_EQ(NamesIn("AcDbVariableDictionary"),
            (std::vector<std::string>{"CANNOSCALE", "DIMASSOC", "HIDETEXT"}));
  const std::vector<std::string> Scales = NamesIn("SCALELIST");
  ASSERT_EQ(Scales.size(), 33u);
  EXPECT_EQ(Scales.front(), "A0");
  EXPECT_EQ(Scales.back(), "D2");
}

} // namespace dwgdictionaryrecord_test
