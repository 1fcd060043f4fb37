// The CGM element table, its two lookups and the split of a binary header.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "readers/plot/cgm/CGMElements.h"

TEST(CGMElements, HeaderBytesSplitIntoClassIdAndLength) {
  struct TRow {
    // The two header bytes, then the fields expected from them. Read as one big-endian word they
    // hold the class in 4 bits, the id in 7 and the length in 5: 0x402E gives class 4, id 1,
    // length 14.
    uint8_t B0, B1;
    int Class, Id, Length;
    int32_t Row;
  };
  const TRow Rows[] = {
      {0x00, 0x20, 0, 1, 0, erBEGMF},      // BEGIN METAFILE without parameters
      {0x10, 0x3F, 1, 1, 31, erMFVERSION}, // the long form
      {0x40, 0x2E, 4, 1, 14, erLINE},      {0x50, 0x82, 5, 4, 2, erLINECOLR},
      {0xF0, 0x20, 15, 1, 0, erUnknown}, // no such class
      {0x04, 0x00, 0, 32, 0, erUnknown}, // no such id
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(R.B0) << " " << int(R.B1));
    TkvCGMParameters P;
    P.TwoToThree(R.B0, R.B1);
    EXPECT_EQ(P.GetParameter1(), R.Class);
    EXPECT_EQ(P.GetParameter2(), R.Id);
    EXPECT_EQ(P.GetParameter3(), R.Length);
    // The lookup key is class + 256 * id, so LINE COLOUR, class 5 and id 4, is looked up as 1029.
    EXPECT_EQ(FindElementByClassId(P.FirstTwoParams()), R.Row);
  }
  // Row -1's own key cannot come from a 4-bit class.
  EXPECT_EQ(FindElementByClassId(uint16_t(255 + 256 * 255)), -1);
}

TEST(CGMElements, EveryRowIsFoundByBothKeys) {
  std::set<std::string> Keywords;
  std::set<int> Keys;
  for (int32_t Row = 0; Row < erCount; ++Row) {
    const TkvCgmElementInfo& E = GetCgmElement(Row);
    SCOPED_TRACE(std::string(E.Name));
    EXPECT_EQ(FindElementByClassId(uint16_t(E.Class + 256 * E.Id)), Row);
    EXPECT_EQ(FindElementByKeyword(E.Keyword), Row);
    // insert().second is false for a value already in the set, so two rows that share a keyword,
    // or a class and id, fail here.
    EXPECT_TRUE(Keywords.insert(std::string(E.Keyword)).second);
    EXPECT_TRUE(Keys.insert(E.Class + 256 * E.Id).second);
    EXPECT_LE(E.Class, 9);
  }
  // erCount is one past the rows walked above; asking for it still yields an entry, the one with
  // the keyword "unknow".
  EXPECT_EQ(GetCgmElement(erCount).Keyword, "unknow");
  EXPECT_EQ(GetCgmElement(0).Name, "no-op");
  EXPECT_EQ(GetCgmElement(erLINECOLR).Name, "LINE COLOUR ");
}

TEST(CGMElements, KeywordsIgnoreCaseAndTheDefaultsEndIsUnknown) {
  EXPECT_EQ(FindElementByKeyword("begmf"), erBEGMF);
  EXPECT_EQ(FindElementByKeyword("BegMF"), erBEGMF);
  EXPECT_EQ(FindElementByKeyword("colrtable"), erCOLRTABLE);
  EXPECT_EQ(FindElementByKeyword("ENDMFDEFAULTS"), -1);
  // The whole word has to match: a known keyword with one letter more finds no row.
  EXPECT_EQ(FindElementByKeyword("BEGMFX"), -1);
}
