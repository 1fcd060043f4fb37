/*
 * Checks the typed item list in TkvCADExtendedData, where an item carries a code, a group code and
 * a value of one kind. The Add calls return the item's position, and the Get and Set calls find it
 * again by that position or, once SetUseCode(true) is called, by its code. The same data is then
 * followed through text limits, binary blocks, copies, kind changes, point lists and sorted
 * insertion. Deleting and sorting move items, so the order of the calls decides the positions
 * expected later.
 */
#include "foundation/ExtData.h"

#include <gtest/gtest.h>

TEST(ExtData, AddAndReadByPositionAndCode) {
  TkvCADExtendedData d;
  EXPECT_EQ(d.GetDataCount(), 0);
  EXPECT_EQ(d.GetDataCode(0), -1);
  EXPECT_EQ(d.AddInt(1071, 7, 1071), 0);
  EXPECT_EQ(d.AddDouble(5, 2.5, 1040), 1);
  EXPECT_EQ(d.AddInt(1071, 9, 1071), 2);
  EXPECT_EQ(d.AddPoint(10, TFPoint{1, 2, 3}, 1010), 3);
  EXPECT_EQ(d.AddInt64(330, -5, 330), 4);
  EXPECT_EQ(d.AddByte(290, 200, 290), 5);
  EXPECT_EQ(d.AddSingle(40, 1.5f, 40), 6);
  EXPECT_EQ(d.AddPoint2D(11, TF2DPoint{4, 5}, 1011), 7);
  // The container hands back this same address, so a local variable is enough as long as it
  // outlives the reads.
  int marker = 0;
  EXPECT_EQ(d.AddObject(99, &marker, 330), 8);
  EXPECT_EQ(d.AddInt16(70, -3, 70000), 9); // group code kept in 16 bits

  EXPECT_EQ(d.GetDataInt(2), 9);
  EXPECT_DOUBLE_EQ(d.GetDataDouble(1), 2.5);
  EXPECT_EQ(d.GetDataPoint(3), (TFPoint{1, 2, 3}));
  EXPECT_EQ(d.GetDataInt64(4), -5);
  EXPECT_EQ(d.GetDataByte(5), 200);
  EXPECT_EQ(d.GetDataSingle(6), 1.5f);
  EXPECT_EQ(d.GetDataPoint2D(7), (TF2DPoint{4, 5}));
  EXPECT_EQ(d.GetDataObject(8), &marker);
  EXPECT_EQ(d.GetDataInt16(9), -3);
  // 70000 is 0x11170; its low 16 bits are 0x1170, so the item reports group code 4464.
  EXPECT_EQ(d.GetGroupCode(9), int16_t(70000 & 0xFFFF));
  EXPECT_EQ(d.GetGroupCode(3), 1010);
  EXPECT_EQ(d.GetDataType(3), edtF3DPoint);
  TkvExtData rec = d.GetData(1);
  EXPECT_EQ(rec.EType, edtDouble);
  EXPECT_EQ(rec.ECode, 5);
  EXPECT_EQ(*static_cast<const double*>(rec.EData), 2.5);

  // Wrong kind or bad position: the default, never another item's bytes.
  EXPECT_EQ(d.GetDataInt(1), 0);
  EXPECT_EQ(d.GetDataDouble(0), 0.0);
  EXPECT_EQ(d.GetDataInt(-1), 0);
  EXPECT_EQ(d.GetDataInt(100), 0);
  EXPECT_EQ(d.GetDataType(100), edtUndefined);
  EXPECT_EQ(d.GetData(100).EData, nullptr);
  EXPECT_EQ(d.GetDataBinary(0), nullptr);
  d.SetDataDouble(0, 3.0); // wrong kind: nothing changes
  EXPECT_EQ(d.GetDataInt(0), 7);

  d.SetUseCode(true);
  // Code 1071 belongs to positions 0 and 2. The lower position answers, and SetDataInt and Delete
  // below pick their item the same way.
  EXPECT_EQ(d.GetDataInt(1071), 7);  // the first item with the code
  EXPECT_EQ(d.GetDataCode(0), 1071); // still a position
  EXPECT_EQ(d.GetDataDouble(5), 2.5);
  EXPECT_EQ(d.GetDataInt(1234), 0);
  d.SetDataInt(1071, 8);
  EXPECT_EQ(d.GetDataInt(1071), 8);
  // Removes one item, not all with this code. The second 1071 item, value 9, becomes the first
  // match and the later items move down by one.
  d.Delete(1071);
  EXPECT_EQ(d.GetDataInt(1071), 9);
  EXPECT_EQ(d.GetDataCount(), 9);
  int32_t at = -1;
  EXPECT_TRUE(d.HasCode(330, nullptr));
  // Code 99 was added at position 8 and sits at 7 after the deletion. The failed search for code 1
  // leaves the variable alone, so the result must be tested before the position is used.
  EXPECT_TRUE(d.HasCode(99, &at));
  EXPECT_EQ(at, 7);
  EXPECT_FALSE(d.HasCode(1, &at));
  EXPECT_EQ(at, 7);
}

TEST(ExtData, StringsAndBinaryBlocks) {
  TkvCADExtendedData d;
  d.AddString(1, std::string(300, 'x'), 1000);
  d.AddString(2, "", 1000);
  // 249 letters and a character outside the BMP: the pair is not split.
  d.AddString(3, std::string(249, 'a') + "\xF0\x9F\x98\x80", 1000);
  d.AddString(4, "Grüße", 1000);
  EXPECT_EQ(d.GetDataString(0), std::string(250, 'x'));
  EXPECT_EQ(d.GetDataString(1), "");
  // An empty string has no data block, so a null pointer does not mean a missing item; the kind
  // still says edtString.
  EXPECT_EQ(d.GetData(1).EData, nullptr);
  EXPECT_EQ(d.GetDataType(1), edtString);
  // The pair would take UTF-16 units 250 and 251, one past the limit, so the whole character is
  // dropped.
  EXPECT_EQ(d.GetDataString(2), std::string(249, 'a'));
  EXPECT_EQ(d.GetDataString(3), "Grüße");
  d.SetDataString(3, "neu");
  EXPECT_EQ(d.GetDataString(3), "neu");

  // A block starts with a length byte. Size 3 without source bytes gives 3 followed by three
  // zeros.
  const int32_t b = d.AddBinary(5, 3, nullptr, 1004);
  const uint8_t* block = d.GetDataBinary(b);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 4), (std::vector<uint8_t>{3, 0, 0, 0}));
  // The new length comes from the first byte of the block itself, so the item shrinks from three
  // data bytes to two.
  const uint8_t next[] = {2, 0xAB, 0xCD};
  d.SetDataBinary(b, next);
  block = d.GetDataBinary(b);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 3), (std::vector<uint8_t>(next, next + 3)));
  const uint8_t bytes[] = {9, 8};
  const int32_t b2 = d.AddBinary(6, 2, bytes, 310);
  EXPECT_EQ(d.GetDataBinary(b2)[2], 8);

  TkvCADExtendedData copy;
  // This item must be gone after AssignData, which replaces the contents instead of appending to
  // them.
  copy.AddInt(1, 1, 1);
  copy.AssignData(d);
  ASSERT_EQ(copy.GetDataCount(), d.GetDataCount());
  EXPECT_EQ(copy.GetDataString(0), std::string(250, 'x'));
  EXPECT_EQ(copy.GetGroupCode(b2), 1004);
  // Different addresses show that the copy owns its blocks and does not share them with the
  // source.
  EXPECT_NE(copy.GetDataBinary(b2), d.GetDataBinary(b2));
  EXPECT_EQ(copy.GetDataBinary(b2)[1], 9);

  // A change to another kind drops the old value: the 250 letters are gone and the new integer
  // reads 0.
  copy.ChangeType(0, edtInt);
  EXPECT_EQ(copy.GetDataType(0), edtInt);
  EXPECT_EQ(copy.GetDataInt(0), 0);
  EXPECT_EQ(copy.GetDataString(0), "");
  copy.ChangeType(b, edtBinary); // same kind: kept
  EXPECT_NE(copy.GetDataBinary(b), nullptr);
  copy.ChangeType(1, edtBinary);
  EXPECT_EQ(copy.GetDataBinary(1), nullptr);
}

TEST(ExtData, ListsSortingAndDeleting) {
  TkvCADExtendedData d;
  EXPECT_EQ(d.AddListPoints(1, 2, {}), -1);
  EXPECT_EQ(d.GetDataCount(), 0);
  const TFPoint pts[] = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
  d.AddByte(0, 1, 290);
  // A list is stored as a count item, here code 71 with value 3, followed by one item per point
  // with code 10. The call returns the position of the count, and an empty list adds nothing at
  // all.
  EXPECT_EQ(d.AddListPoints(71, 10, pts), 1);
  EXPECT_EQ(d.GetDataCount(), 5);
  EXPECT_EQ(d.GetDataInt(1), 3);
  EXPECT_EQ(d.GetGroupCode(1), 1071);
  EXPECT_EQ(d.GetDataPoint(4), (TFPoint{3, 3, 0}));
  EXPECT_EQ(d.GetGroupCode(4), 1010);
  const TF2DPoint pts2[] = {{5, 6}};
  EXPECT_EQ(d.AddListPoints2D(72, 11, pts2), 5);
  EXPECT_EQ(d.GetDataPoint2D(6), (TF2DPoint{5, 6}));

  d.SetUseCode(true);
  // Sorting by code gives 0, 10, 10, 10, 11, 71, 72, which puts the count item of the first list
  // at position 5, behind its points.
  d.SetSorted(true);
  EXPECT_TRUE(d.GetUseCode());
  EXPECT_EQ(d.GetDataCode(0), 0);
  EXPECT_EQ(d.GetDataCode(1), 10);
  EXPECT_EQ(d.GetDataCode(6), 72);
  EXPECT_EQ(d.IndexOfCode(71), 5);
  EXPECT_EQ(d.GetDataInt(71), 3);
  // Code 50 goes between 11 and 71, so the insertion position is 5 and not the end of the list.
  EXPECT_EQ(d.AddInt(50, 1, 90), 5); // in code order
  EXPECT_EQ(d.IndexOfCode(12345), -1);

  TkvCADExtendedData one;
  one.AddInt(1, 1, 90);
  one.Delete(0);
  EXPECT_EQ(one.GetDataCount(), 0);
  EXPECT_EQ(one.GetDataCode(0), -1);
  one.Delete(0); // nothing to delete
  d.ClearData();
  EXPECT_EQ(d.GetDataCount(), 0);
}

TEST(ExtData, TypeByGroupCode) {
  // The pairs sit on both sides of range limits, such as 37 and 38 or 1071 and 1072, because a
  // slip in a range shows there first.
  struct {
    int32_t Code;
    TkvExtDataType Kind;
  } cases[] = {{5, edtInt64},      {105, edtInt64},    {330, edtInt64},      {310, edtInt64},
               {1000, edtString},  {1004, edtString},  {0, edtString},       {290, edtByte},
               {80, edtUndefined}, {-1, edtUndefined}, {10, edtF3DPoint},    {37, edtF3DPoint},
               {38, edtDouble},    {1010, edtDouble},  {70, edtInt16},       {1070, edtInt16},
               {90, edtInt},       {1071, edtInt},     {1072, edtUndefined}, {150, edtUndefined}};
  for (const auto& c : cases)
    EXPECT_EQ(TkvCADExtendedData::GetTypeByCode(c.Code), c.Kind) << c.Code;
}
