/*
 * Checks colour-index picking: a registered item gets the next index, is painted on a bitmap with
 * that index as its colour, and is found again by reading pixels back. AddElement assigns the
 * index and Changed loads it into the pen, so Changed has to run between registering and painting.
 * GetElementInMatrix then turns the pixels at or around a point into an item, according to search
 * mode and precision. White, 0xFFFFFF, is the background and stands for no item. Further tests
 * cover removal, clearing, resizing, copying and the stack of clip regions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/kvLists.h"
#include "render/kvSelection.h"

namespace {

// A picking bitmap of 30 x 30 pixels with items painted pixel by pixel in their index colours.
struct TMatrixFixture {
  TkvSelectionMatrix M;
  // Plain ints serve as items: the tests compare their addresses and never their values.
  int Items[4] = {};
  TMatrixFixture() { M.SetSize({30, 30}); }
  // Registers item I and paints the pixels in its colour.
  void Paint(int I, const std::vector<TPoint>& Pixels) {
    // The colour follows the order of registration, not I: the first item painted gets 0 even when
    // it is Items[1].
    M.AddElement(&Items[I], teEntity);
    M.Changed();
    for (const TPoint& P : Pixels)
      M.GetHandle().SetPixel(P.X, P.Y, M.GetPen().GetColor());
  }
};

// Column(7, 8, 5) gives X 7 and Y 8 to 12, which lies inside the window of 3 pixels around (10,
// 10).
std::vector<TPoint> Column(int32_t X, int32_t Y0, int32_t N) {
  std::vector<TPoint> R;
  for (int32_t I = 0; I < N; ++I)
    R.push_back({X, Y0 + I});
  return R;
}

} // namespace

TEST(SelectionMatrix, NewMatrixSettings) {
  TkvSelectionMatrix M;
  EXPECT_EQ(M.GetPrecision(), 3);
  EXPECT_EQ(M.GetSearchMode(), smFillability);
  EXPECT_EQ(M.GetViewPortMode(), vmEdge);
  EXPECT_EQ(M.GetCurrColor(), 0);
  EXPECT_EQ(M.GetSize(), (TSize{1, 1}));
  EXPECT_EQ(M.GetPen().GetColor(), 0xFFFFFFu);
  EXPECT_EQ(M.GetBrush().GetStyle(), bsClear);
  // A negative precision is ignored and the old value stays, while 0 is accepted.
  M.SetPrecision(-1);
  EXPECT_EQ(M.GetPrecision(), 3);
  M.SetPrecision(0);
  EXPECT_EQ(M.GetPrecision(), 0);
}

TEST(SelectionMatrix, IndexColoursComeBackUnchanged) {
  TkvSelectionMatrix M;
  M.SetSize({10, 10});
  std::vector<int> Items(300);
  for (int& I : Items)
    M.AddElement(&I, teEntity);
  // Index 299 = $00012B: green and red bytes both in use.
  M.Changed();
  // One Changed after 300 additions leaves only the last index in the pen. (3, 3) lies inside the
  // rectangle and (8, 8) outside it.
  M.GetHandle().Rectangle(2, 2, 6, 6);
  M.SetSearchMode(smPoint);
  EXPECT_EQ(M.GetElementInMatrix(3, 3), &Items[299]);
  EXPECT_EQ(M.GetElementInMatrix(8, 8), nullptr);
}

// The default precision 3 makes the window X and Y 7 to 13, so (7, 13) is a corner of it and (10,
// 6) is one row outside. smFillability does not simply take the largest count: with 5 and 3 pixels
// the second item wins, with 1, 5 and 3 the third.
TEST(SelectionMatrix, HitTestByMode) {
  struct TCase {
    std::string Name;
    TkvSearchMode Mode;
    std::vector<std::vector<TPoint>> Paint; // pixels of items 0, 1, 2 in this order
    int Expected;                           // item index, -1 for nothing
    bool PositionOnItem;                    // PointByEntity lies on a pixel of the item
  };
  const TPoint C{10, 10};
  const std::vector<TCase> Cases = {
      {"point on item", smPoint, {{{10, 10}}}, 0, true},
      {"point beside item", smPoint, {{{11, 10}}}, -1, false},
      {"snail on the start pixel only", smSnail, {{{10, 10}}}, 0, true},
      {"snail finds the near corner", smSnail, {{{7, 13}}}, 0, true},
      {"snail stops at its window", smSnail, {{{10, 6}}}, -1, false},
      {"count of one colour", smFillability, {{{13, 13}}}, 0, true},
      {"counts 5, 3 give the second", smFillability, {Column(7, 8, 5), Column(8, 8, 3)}, 1, true},
      {"counts 3, 5 give the second", smFillability, {Column(7, 8, 3), Column(8, 8, 5)}, 1, true},
      {"counts 1, 5, 3 give the third",
       smFillability,
       {Column(7, 8, 1), Column(8, 8, 5), Column(9, 8, 3)},
       2,
       true},
      {"count beyond the spiral's rows", smFillability, {{{10, 7}}}, 0, false},
      {"count of nothing", smFillability, {}, -1, false},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    TMatrixFixture F;
    // Painting in table order makes the item number equal to its index colour, so T.Expected can
    // be compared with a pixel below.
    for (size_t I = 0; I < T.Paint.size(); ++I)
      F.Paint(int(I), T.Paint[I]);
    F.M.SetSearchMode(T.Mode);
    void* Found = F.M.GetElementInMatrix(C.X, C.Y);
    EXPECT_EQ(Found, T.Expected < 0 ? nullptr : &F.Items[T.Expected]);
    // A hit can come without a position: the pixel at (10, 7) is counted and its item returned,
    // yet the point stays (0, 0).
    const TPoint P = F.M.GetPointByEntity();
    if (T.PositionOnItem)
      EXPECT_EQ(F.M.GetHandle().GetPixel(P.X, P.Y) & 0xFFFFFF, TColor(T.Expected));
    else
      EXPECT_EQ(P, (TPoint{0, 0}));
  }
}

TEST(SelectionMatrix, LowPrecisionReadsOnlyThePixel) {
  for (int32_t Precision : {0, 1}) {
    SCOPED_TRACE(Precision);
    TMatrixFixture F;
    F.Paint(0, {{5, 5}, {8, 8}});
    F.M.SetSearchMode(smPoint);
    // This hit at precision 3 stores (8, 8) as the position, which the hit at (5, 5) must then
    // leave alone.
    ASSERT_EQ(F.M.GetElementInMatrix(8, 8), &F.Items[0]);
    F.M.SetPrecision(Precision);
    EXPECT_EQ(F.M.GetElementInMatrix(5, 5), &F.Items[0]);
    EXPECT_EQ(F.M.GetPointByEntity(), (TPoint{8, 8})); // unchanged by the hit
    EXPECT_EQ(F.M.GetElementInMatrix(6, 5), nullptr);  // no window around the pixel
  }
}

TEST(SelectionMatrix, RemovedItemsAnswerNothing) {
  TMatrixFixture F;
  F.Paint(0, {{5, 5}});
  F.Paint(1, {{15, 15}});
  F.M.SetSearchMode(smPoint);
  F.M.RemoveElement(&F.Items[0], teEntity);
  EXPECT_EQ(F.M.GetElementInMatrix(5, 5), nullptr);
  EXPECT_EQ(F.M.GetElementInMatrix(15, 15), &F.Items[1]);
  // Items[2] was never registered; naming it does not hinder the removal of Items[1].
  F.M.RemoveElements({&F.Items[1], &F.Items[2]}, teEntity);
  EXPECT_EQ(F.M.GetElementInMatrix(15, 15), nullptr);
  EXPECT_EQ(F.M.GetCurrColor(), 2); // indexes stay
}

TEST(SelectionMatrix, MarkersShareTheIndexes) {
  TMatrixFixture F;
  int Marker = 0;
  F.Paint(0, {{5, 5}});
  // The marker takes index 1 from the same counter, so the next entity is painted in colour 2 and
  // the counter ends at 3.
  F.M.AddElement(&Marker, teMarker);
  F.M.Changed();
  F.M.GetHandle().SetPixel(20, 20, F.M.GetPen().GetColor());
  F.Paint(1, {{25, 25}});
  F.M.SetSearchMode(smPoint);
  EXPECT_EQ(F.M.GetElementInMatrix(20, 20), &Marker);
  EXPECT_EQ(F.M.GetElementInMatrix(25, 25), &F.Items[1]);
  // Entities go while markers exist: their entries become nil, the marker keeps its index.
  F.M.ClearElements(teEntity);
  EXPECT_EQ(F.M.GetCurrColor(), 3);
  EXPECT_EQ(F.M.GetElementInMatrix(5, 5), nullptr);
  EXPECT_EQ(F.M.GetElementInMatrix(20, 20), &Marker);
  std::vector<void*> Vis;
  F.M.GetElementsVis(Vis, true, teMarker);
  EXPECT_EQ(Vis, std::vector<void*>{&Marker});
  F.M.ClearElements(teMarker);
  EXPECT_EQ(F.M.GetElementInMatrix(20, 20), nullptr);
}

TEST(SelectionMatrix, ElementsOfTheWindowAndOfTheBitmap) {
  TMatrixFixture F;
  F.Paint(0, {{9, 9}, {11, 11}});
  F.Paint(1, {{10, 12}});
  F.Paint(2, {{25, 25}});
  F.M.AddElement(&F.Items[3], teEntity); // registered, never drawn
  std::vector<void*> L;
  // Items[0] has two pixels in the window. With true it is listed once, with false once per pixel,
  // which makes 3 entries together with Items[1]. The list is refilled, not extended.
  F.M.GetElements(10, 10, L, true);
  EXPECT_EQ(L, (std::vector<void*>{&F.Items[0], &F.Items[1]}));
  F.M.GetElements(10, 10, L, false);
  EXPECT_EQ(L.size(), 3u);
  TkvList Sorted;
  Sorted.SetSorted(true);
  Sorted.SetDuplicates(dupIgnore);
  F.M.GetElements(10, 10, Sorted);
  EXPECT_EQ(Sorted.GetCount(), 2);
  F.M.GetElementsVis(L, false, teEntity);
  EXPECT_EQ(L.size(), 3u); // item 3 shows nowhere
  // The flag differs from the one in GetElements: here true adds registered items that have no
  // pixel.
  F.M.GetElementsVis(L, true, teEntity);
  EXPECT_EQ(L.size(), 4u);
  EXPECT_TRUE(std::is_sorted(L.begin(), L.end(), std::less<void*>()));
}

TEST(SelectionMatrix, NearestPointSpiral) {
  TMatrixFixture F;
  F.Paint(0, {{12, 11}});
  TPoint P;
  EXPECT_TRUE(F.M.FindNearestPoint({10, 10}, P));
  EXPECT_EQ(P, (TPoint{12, 11}));
  EXPECT_FALSE(F.M.FindNearestPoint({25, 3}, P));
}

TEST(SelectionMatrix, ClearingForgetsItemsAndPixels) {
  TMatrixFixture F;
  F.Paint(0, {{5, 5}, {20, 20}});
  F.M.SetSearchMode(smPoint);
  // ClearRect wipes pixels but keeps the registration, so the item is still found at (20, 20).
  // ClearFull also restarts the index at 0.
  F.M.ClearRect({0, 0, 10, 10});
  EXPECT_EQ(F.M.GetHandle().GetPixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(F.M.GetElementInMatrix(20, 20), &F.Items[0]);
  F.M.ClearFull();
  EXPECT_EQ(F.M.GetCurrColor(), 0);
  EXPECT_EQ(F.M.GetHandle().GetPixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(SelectionMatrix, ClipStack) {
  TkvSelectionMatrix M;
  M.SetSize({10, 10});
  // Both calls return the stack depth they leave behind; a restore on an empty stack gives -1. The
  // absence of a clip is saved as an entry too, so the last restore takes R off again.
  EXPECT_EQ(M.RestoreClipRGN(), -1);
  EXPECT_EQ(M.SaveClipRGN(), 1); // no clip saved
  Region R(TRect{0, 0, 4, 4});
  M.GetHandle().SelectClipRgn(&R);
  EXPECT_EQ(M.SaveClipRGN(), 2);
  M.GetHandle().SelectClipRgn(nullptr);
  EXPECT_EQ(M.RestoreClipRGN(), 1);
  ASSERT_TRUE(M.GetHandle().GetClipRgn().has_value());
  EXPECT_EQ(*M.GetHandle().GetClipRgn(), R);
  EXPECT_EQ(M.RestoreClipRGN(), 0);
  EXPECT_FALSE(M.GetHandle().GetClipRgn().has_value());
}

TEST(SelectionMatrix, ResizeKeepsPixelsAndShowsNothingNew) {
  TMatrixFixture F;
  F.Paint(0, {{29, 29}});
  // A size of 0 by -3 is ignored, not raised to 1 by 1.
  F.M.SetSize({0, -3});
  EXPECT_EQ(F.M.GetSize(), (TSize{30, 30}));
  F.M.SetSize({40, 35});
  EXPECT_EQ(F.M.GetSize(), (TSize{40, 35}));
  F.M.SetSearchMode(smPoint);
  EXPECT_EQ(F.M.GetElementInMatrix(29, 29), &F.Items[0]);
  // This pixel exists only since the enlargement. The new area has to read as background, because
  // colour 0 there would answer Items[0].
  EXPECT_EQ(F.M.GetElementInMatrix(35, 33), nullptr);
}

TEST(SelectionMatrix, AssignCopiesBitmapAndEntities) {
  TMatrixFixture F;
  F.Paint(1, {{4, 4}});
  F.M.SetSearchMode(smPoint);
  F.M.SetViewPortMode(vmFill);
  F.M.SetPrecision(5);
  TkvSelectionMatrix Copy;
  Copy.Assign(F.M);
  EXPECT_EQ(Copy.GetSize(), F.M.GetSize());
  EXPECT_EQ(Copy.GetViewPortMode(), vmFill);
  EXPECT_EQ(Copy.GetPrecision(), 5);
  // Finding the item needs both the copied pixels and the copied item list.
  EXPECT_EQ(Copy.GetElementInMatrix(4, 4), &F.Items[1]);
  EXPECT_EQ(Copy.GetPen().GetColor(), F.M.GetPen().GetColor());
}

TEST(SelectionMatrix, PenAndBrushAreSelectedWhenChanged) {
  TkvSelectionMatrix M;
  M.GetBrush().SetColor(0x000010);
  EXPECT_EQ(M.GetBrush().GetStyle(), bsSolid); // a colour makes the clear brush solid
  // A new colour only marks the brush as not valid; the handle gets it when Changed selects the
  // brush.
  EXPECT_FALSE(M.GetBrush().GetValid());
  M.Changed();
  EXPECT_TRUE(M.GetBrush().GetValid());
  EXPECT_EQ(M.GetHandle().GetBrush().Color, 0x000010u);
  M.GetPen().SetWidth(3);
  M.GetPen().SetStyle(psDot);
  M.Changed();
  EXPECT_EQ(M.GetHandle().GetPen().Width, 3);
  EXPECT_EQ(M.GetHandle().GetPen().Style & PS_STYLE_MASK, uint32_t(PS_DOT));
}
