/*
 * Checks three-way comparers that answer -1, 0 or 1, the distance helpers beside them, and the
 * string hashes behind collection keys. The comparers come in a form taking values and a form
 * taking pointers, and a list sorts with the pointer form. The hash tests build on one another:
 * the byte hash is pinned to known results, the string hash is compared with it, and the
 * collection key is compared with the string hash.
 */
#include "foundation/kvComparer.h"
#include "foundation/kvHash.h"
#include "foundation/kvLists.h"
#include "foundation/kvListsCollection.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(kvComparer, ToleranceAndExactComparisons) {
  using C = TkvTypeComparer;
  EXPECT_EQ(C::CmpDouble(1.0, 1.0 + 5e-10), 0);
  EXPECT_EQ(C::CmpDouble(1.0, 1.0 + 2e-9), -1);
  EXPECT_EQ(C::CmpDouble(1.0 + 2e-9, 1.0), 1);
  EXPECT_EQ(C::CmpSingle(1.0f, 1.0f), 0);
  // The comparer by X alone is exact: the 5e-10 gap that CmpF2DPoint takes as equal gives -1 here.
  EXPECT_EQ(C::CmpF2DPointByX({1.0, 0}, {1.0 + 5e-10, 0}), -1);
  EXPECT_EQ(C::CmpF2DPoint({1.0, 0}, {1.0 + 5e-10, 0}), 0);
  // Y decides first and X breaks ties: Y is 1 on both sides, so 2 against 1 gives 1. In the next
  // check the smaller Y wins despite its larger X.
  EXPECT_EQ(C::CmpF2DPointByYX({2, 1}, {1, 1}), 1);
  EXPECT_EQ(C::CmpF2DPointByYX({2, 1}, {1, 2}), -1);
  EXPECT_EQ(C::CmpFPoint({1, 2, 3}, {1, 2, 4}), -1);
  EXPECT_EQ(C::CmpFPoint2D({1, 2, 3}, {1, 2, 4}), 0);
  EXPECT_EQ(C::CmpFPointByY({5, 2, 0}, {1, 1, 0}), 1);
}

TEST(kvComparer, IntegersCompareWithoutOverflow) {
  using C = TkvTypeComparer;
  EXPECT_EQ(C::CmpInteger(5, 3), 1);
  // A comparer that subtracted would wrap here, since INT32_MIN - 1 does not fit in 32 bits.
  EXPECT_EQ(C::CmpInteger(INT32_MIN, 1), -1);
  EXPECT_EQ(C::CmpInteger(INT32_MAX, -1), 1);
  EXPECT_EQ(C::CmpInt64(INT64_MIN, INT64_MAX), -1);
  EXPECT_EQ(C::CmpUInt64(UINT64_MAX, 0), 1);
  EXPECT_EQ(C::CmpCardinal(0x80000000u, 1), 1);
  EXPECT_EQ(C::CmpNativInt(-1, 0), -1);
  int a[2];
  EXPECT_EQ(C::CmpPointer(&a[0], &a[1]), -1);
  const uint64_t x = 0xFFFFFFFF00000000ull, y = 1;
  EXPECT_EQ(TkvPointerTypeComparer::CmpUInt64(&x, &y), 1);
  // The bits that were the larger unsigned value above are negative when read as signed, so the
  // order flips.
  EXPECT_EQ(TkvPointerTypeComparer::CmpInt64(&x, &y), -1);
}

TEST(kvComparer, ColoursHashItemsAndDistances) {
  using C = TkvTypeComparer;
  TkvColorCAD index1{acIndexColor, 1, ""}, index5{acIndexColor, 5, ""},
      index7{acIndexColor, 7, "x"}, rgb0{acRGBColor, 0, ""};
  EXPECT_EQ(C::CmpColorCAD(index1, rgb0), -1);
  EXPECT_EQ(C::CmpColorCAD(rgb0, index1), 1);
  EXPECT_EQ(C::CmpColorCAD(index5, index7), -1);
  EXPECT_EQ(TkvPointerTypeComparer::CmpColorCAD(&index7, &index7), 0);
  // Only the first field, the hash, counts; the differing pointers do not.
  EXPECT_EQ(C::CmpHashItem({5, nullptr}, {5, &index1}), 0);
  EXPECT_EQ(C::NearestDouble(1, -2), 3);
  EXPECT_EQ(C::NearestFPoint({0, 0, 0}, {1e-5, 0, 0}), 0);
  EXPECT_DOUBLE_EQ(C::NearestFPoint({0, 0, 0}, {3, 4, 0}), 5);
}

TEST(kvComparer, QuadrantComparisonsSortPoints) {
  TFPointList list;
  list.AppendArray({{1, 5, 0}, {2, 1, 0}, {2, 3, 0}});
  // The comparer must be set before Sort. It puts larger X first and, for equal X, smaller Y
  // first.
  list.SetProcCompare(TkvPointerTypeComparer::CmpFPoint2DXnegY);
  list.Sort();
  EXPECT_EQ(list.GetItem(0), (TFPoint{2, 1, 0}));
  EXPECT_EQ(list.GetItem(1), (TFPoint{2, 3, 0}));
  EXPECT_EQ(list.GetItem(2), (TFPoint{1, 5, 0}));
}

// The published lookup3 vectors. Its start value adds the length once where ours adds it four
// times, so a seed lowered by three times the length gives the published results.
TEST(kvHash, HashLittleMatchesLookup3) {
  EXPECT_EQ(HashLittle("", 0, 0), 0xDEADBEEFu);
  EXPECT_EQ(HashLittle("", 0, 0xDEADBEEFu), 0xBD5B7DDEu);
  const char* text = "Four score and seven years ago";
  const int32_t n = int32_t(std::strlen(text));
  // The text has 30 bytes, so the seed is -90 in wrapping unsigned arithmetic; adding four
  // lengths, 120, leaves the single 30 of lookup3.
  EXPECT_EQ(HashLittle(text, n, 0u - 3u * n), 0x17770551u);
  EXPECT_EQ(HashLittle(text, n, 1u - 3u * n), 0xCD628161u);
  EXPECT_NE(HashLittle(text, n, 0), HashLittle(text, n, 1));
  EXPECT_NE(HashLittle(text, n, 0), 0x17770551u) << "the start value counts the length four times";
}

TEST(kvHash, HashLittleReadsOnlyItsBytes) {
  // Every length from 0 to 40 over a buffer that ends exactly there: ASan catches over-reads.
  const std::string data = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  uint32_t previous = 0;
  for (int32_t len = 0; len <= 40; ++len) {
    std::vector<char> exact(data.begin(), data.begin() + len);
    const uint32_t h = HashLittle(exact.data(), len, 0);
    EXPECT_NE(h, previous) << len;
    previous = h;
  }
  // A negative length counts as empty, so the null pointer is not read.
  EXPECT_EQ(HashLittle(nullptr, -5, 0), 0xDEADBEEFu);
}

TEST(kvHash, HashStringHashesUtf16) {
  EXPECT_EQ(HashString(""), 0);
  const uint8_t ab[] = {'a', 0, 'b', 0};
  EXPECT_EQ(uint32_t(HashString("ab")), HashLittle(ab, 4, 0));
  // U+00E9 takes one unit and U+1F600 the surrogate pair D83D DE00, each low byte first: six
  // bytes.
  const uint8_t accented[] = {0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
  EXPECT_EQ(uint32_t(HashString("\xC3\xA9\xF0\x9F\x98\x80")), HashLittle(accented, 6, 0));
}

TEST(kvHash, CalcHashSignExtends) {
  // The flags prove that the letters gave hashes with the top bit both set and clear, so both
  // extensions were exercised.
  bool sawHigh = false, sawLow = false;
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::string s(3, c);
    const uint32_t h = uint32_t(HashString(s));
    const uint64_t key = TkvCollection::CalcHash(s);
    EXPECT_EQ(uint32_t(key), h);
    EXPECT_EQ(uint32_t(key >> 32), h >= 0x80000000u ? 0xFFFFFFFFu : 0u) << s;
    (h >= 0x80000000u ? sawHigh : sawLow) = true;
  }
  EXPECT_TRUE(sawHigh && sawLow);
  EXPECT_EQ(TkvCollection::CalcHash(""), 0u);
}

TEST(kvComparer, CmpStr) {
  EXPECT_EQ(TkvTypeComparer::CmpStr("abc", "ABC", false), 0);
  EXPECT_EQ(TkvTypeComparer::CmpStr("abc", "ABC", true), 1);
  EXPECT_EQ(TkvTypeComparer::CmpStr("abc", "abd", false), -1);
  EXPECT_EQ(TkvTypeComparer::CmpStr("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", false), 0);
}

} // namespace
