/*
 * Checks how a picture turns its drawing's box into extents, zoom and pixel size, and how the
 * current layout, a drawing box, a clipping window and plot settings change them. Tests either
 * hand a box straight to SetExtents or add lines and let the picture find the box itself.
 * FitToRect then ties drawing units to pixels, so boxes and outlines can be compared as device
 * rectangles. The tests build their own pictures and share no state, but within a test the order
 * of calls counts, since settings are in place before the extents are read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"
#include "model/entities/PolyPolygonWipeout.h"
#include "render/kvSelection.h"

namespace {

// Sides as low and high values, because a TFRect lists left, top, Z, right, bottom, Z, with top
// the higher Y: {0, 10, 0, 20, 0, 0} is 20 wide and 10 high.
struct TLimits {
  double XMin, XMax, YMin, YMax;
};

TLimits LimitsOf(const TkvCADImage& P) {
  const TFRect& E = P.Extents();
  return {E.Left, E.Right, E.Bottom, E.Top};
}

// Frees every layout of the picture's document.
void DropLayouts(TkvCADImage& P) {
  TkvDXFGroup* Layouts = P.GetConverter()->GetSection(csLayouts);
  // Taking the last layout keeps the remaining indices valid. DeleteEntity hands the entity back,
  // and the caller frees it.
  while (Layouts->GetCount() > 0)
    Layouts->DeleteEntity(Layouts->GetCount() - 1)->Free();
}

} // namespace

TEST(Extents, BordersAndZoom) {
  struct TCase {
    std::string Name;
    TFRect Box;
    TkvBorderType Type;
    double Size;
    // Goes to SetResizeDisproportionateDrawing. In the two widened cases the short side grows
    // about its middle until the box is square.
    bool Widen;
    TLimits Expected;
    double Zoom;
  };
  // A ratio border takes its share of each side: 0.125 of 100 adds 12.5 left and right, 0.125 of 1
  // adds 0.125 above and below. Widening then stretches the height to the full 125, which is 0.5
  // plus and minus 62.5. The global border of -3 moves each side outwards by 3 units, and an
  // unusable box becomes the unit box without a border.
  const std::vector<TCase> Cases = {
      {"ratio border, widened",
       {0, 1, 0, 100, 0, 0},
       btRatio,
       0.125,
       true,
       {-12.5, 112.5, 0.5 - 62.5, 0.5 + 62.5},
       1},
      {"ratio border",
       {0, 1, 0, 100, 0, 0},
       btRatio,
       0.125,
       false,
       {-12.5, 112.5, -0.125, 1.125},
       1},
      {"global border of -3", {0, 10, 0, 20, 0, 0}, btGlobal, -3, false, {-3, 23, -3, 13}, 1},
      {"empty box", BadFRect, btRatio, 0.125, false, {0, 1, 0, 1}, 10},
      {"tall thin, widened", {0, 100, 0, 0, 0, 0}, btGlobal, 0, true, {-50, 50, 0, 100}, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPicturePtr P = NewPicture();
    P->SetBorderType(C.Type);
    P->SetBorderSize(C.Size);
    P->SetResizeDisproportionateDrawing(C.Widen);
    P->SetExtents(C.Box, false);
    const TLimits L = LimitsOf(*P);
    EXPECT_DOUBLE_EQ(L.XMin, C.Expected.XMin);
    EXPECT_DOUBLE_EQ(L.XMax, C.Expected.XMax);
    EXPECT_DOUBLE_EQ(L.YMin, C.Expected.YMin);
    EXPECT_DOUBLE_EQ(L.YMax, C.Expected.YMax);
    EXPECT_DOUBLE_EQ(P->GetZoom(), C.Zoom);
  }
}

TEST(Extents, PixelSizeFollowsTheZoom) {
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(true);
  // A long side of 100000 is held to 32767 pixels, hence the zoom of 32767 / 100000; the height
  // gives 10 x 0.32767 = 3.2767.
  P->SetExtents({0, 10, 0, 100000, 0, 0}, false);
  EXPECT_DOUBLE_EQ(P->GetZoom(), 0.32767);
  EXPECT_EQ(P->GetWidth(), 32768); // 32767.5 rounds to even
  EXPECT_EQ(P->GetHeight(), 4);    // 3.2767 + 0.5
  // The same half is added here: 3 x 10 + 0.5 = 30.5 and 2 x 10 + 0.5 = 20.5, and both round to
  // the even number below.
  P->SetExtents({0, 2, 0, 3, 0, 0}, false);
  EXPECT_EQ(P->GetWidth(), 30); // tiny drawings ten times enlarged
  EXPECT_EQ(P->GetHeight(), 20);
}

TEST(Extents, GetBoxMayReplaceAnUnusableBox) {
  TPicturePtr P = NewPicture();
  // Returning true makes the picture take the box written to B; returning false leaves it with the
  // unit box, whose right side is 1.
  P->SetOnGetBox([](TkvCADImage*, TFRect& B) {
    B = {0, 4, 0, 4, 0, 0};
    return true;
  });
  P->SetExtents(BadFRect, false);
  EXPECT_EQ(P->GetPureExtents().Right, 4);
  P->SetOnGetBox([](TkvCADImage*, TFRect& B) { return false; });
  P->SetExtents(BadFRect, false);
  EXPECT_EQ(P->GetPureExtents().Right, 1);
}

TEST(Extents, CurrentLayoutEvents) {
  TPicturePtr P = NewPicture();
  int Events = 0;
  P->SetOnLayoutChange([&](TkvCADImage*) { ++Events; });
  AddLine(*P, {0, 0, 0}, {8, 4, 0});
  EXPECT_EQ(P->GetCurrentLayout(), P->GetLayout(0));
  // One event has come by now although the test has set no layout itself. Setting null counts as a
  // change as well.
  EXPECT_EQ(Events, 1);
  P->SetCurrentLayout(nullptr);
  EXPECT_EQ(Events, 2);
  EXPECT_EQ(P->GetCurrentLayout(), nullptr);
  EXPECT_EQ(P->GetPureExtents().Right, 1); // the unit box
  EXPECT_EQ(P->GetPureExtents().Top, 1);
  P->SetCurrentLayout(P->GetLayout(1));
  EXPECT_EQ(Events, 3);
}

TEST(Extents, DrawingBoxRestrictsTheExtents) {
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(true);
  AddLine(*P, {0, 0, 0}, {10, 10, 0});
  int Changes = 0;
  P->SetOnChange([&](TGraphic*) { ++Changes; });
  // Left 2, top 6, right 4, bottom 3: a part of the 10 x 10 drawing. Resetting it brings back the
  // full width.
  P->SetDrawingBox({2, 6, 0, 4, 3, 0});
  EXPECT_EQ(P->Extents().Right, 4);
  EXPECT_EQ(P->Extents().Top, 6);
  EXPECT_GT(Changes, 0);
  P->ResetDrawingBox();
  EXPECT_EQ(P->Extents().Right, 10);
  // Without any layout, layout 0 is made and becomes current.
  TPicturePtr Q = NewPicture();
  DropLayouts(*Q);
  ASSERT_EQ(Q->GetLayoutsCount(), 0);
  Q->ResetDrawingBox();
  EXPECT_EQ(Q->GetLayoutsCount(), 1);
  EXPECT_EQ(Q->GetCurrentLayout(), Q->GetLayout(0));
}

TEST(Extents, ClippingWindowMapsOntoTheOutput) {
  // Without a window the rectangle stays.
  TRect R;
  MapExtentsToRect({0, 0, 100, 50}, {0, 10, 0, 20, 0, 0}, nullptr, R);
  EXPECT_EQ(R, (TRect{0, 0, 100, 50}));
  // The window, the left half of the drawing's upper half: the output rectangle grows so that
  // the window fills the given one.
  const TFRect Clip{0, 0, 0, 10, 5, 0};
  // The window is 10 of 20 units wide and 5 of 10 high, so both sides of the output double: 100 to
  // 200 and 50 to 100.
  MapExtentsToRect({0, 0, 100, 50}, {0, 10, 0, 20, 0, 0}, &Clip, R);
  EXPECT_EQ(R, (TRect{0, 0, 200, 100}));
  // Same size, but starting halfway along and halfway down: the doubled rectangle moves by -100
  // and -50, which puts the window's corner at 0, 0.
  const TFRect Shifted{10, 5, 0, 20, 10, 0};
  MapExtentsToRect({0, 0, 100, 50}, {0, 10, 0, 20, 0, 0}, &Shifted, R);
  EXPECT_EQ(R, (TRect{-100, -50, 100, 50}));

  // A window given in drawing units is stored relative to the extents, Y downwards.
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(true);
  AddLine(*P, {0, 0, 0}, {20, 10, 0});
  // Here Y runs upwards, so top 10 and bottom 5 are stored as 0 and 5, measured down from the
  // upper edge.
  P->SetClippingRectExt({0, 10, 0, 10, 5, 0});
  ASSERT_NE(P->GetClipRect(), nullptr);
  // The upper left quarter of the 20 x 10 drawing.
  const TFRect& W = *P->GetClipRect();
  EXPECT_NEAR(W.Left, 0, 1e-9);
  EXPECT_NEAR(W.Top, 0, 1e-9);
  EXPECT_NEAR(W.Right, 10, 1e-9);
  EXPECT_NEAR(W.Bottom, 5, 1e-9);
  EXPECT_DOUBLE_EQ(W.Right - W.Left, P->AbsWidth());
  // AbsWidth follows the window while there is one, here 10, and goes back to the drawing's 20
  // without it. W refers to the window, so its last use comes before this call.
  P->SetClippingRect(nullptr);
  EXPECT_EQ(P->GetClipRect(), nullptr);
  EXPECT_EQ(P->AbsWidth(), 20);
}

TEST(Extents, VisibleAreaResetsTheSnapMatrixOnlyWhenBothSidesChange) {
  TPicturePtr P = NewPicture();
  P->SetVisibleArea({10, 10});
  P->ResetSnapMatrix();
  TkvSnapMatrix& S = P->GetSnapMatrix();
  // The cell serves as a marker: as long as it is found at 1, 1 the matrix has not been reset.
  TSnapData* D = S.CreateNewData();
  *D = TSnapData{};
  S.SetCell(1, 1, D);
  P->SetVisibleArea({20, 10}); // the width only
  EXPECT_EQ(S.GetCell(1, 1), D);
  EXPECT_EQ(S.GetColsCount(), 10);
  // The column count of 20 shows the order inside the call: the matrix is reset while the area is
  // still 20 x 10, and then the new size is stored.
  P->SetVisibleArea({30, 40}); // both: reset at the old size
  EXPECT_EQ(S.GetCell(1, 1), nullptr);
  EXPECT_EQ(S.GetColsCount(), 20);
  EXPECT_EQ(P->GetVisibleArea(), (TPoint{30, 40}));
}

TEST(Extents, ScreenBoxesAndRegions) {
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(true);
  AddLine(*P, {0, 0, 0}, {10, 10, 0});
  // Ten units on 100 pixels without a border make 10 pixels a unit, with device Y = (10 - Y) x 10.
  // The box's top of 8 therefore lands on 20 and its bottom of 6 on 40.
  P->FitToRect(0, 0, 100, 100);
  TRect R;
  P->GetBoxScreenRect({2, 8, 0, 4, 6, 0}, R);
  EXPECT_EQ(R, (TRect{20, 20, 40, 40}));
  // A polyline outline as a device region.
  auto W = MakeEntity<TkvCADWipeout>();
  for (const TFPoint& Q : {TFPoint{1, 1, 0}, TFPoint{5, 1, 0}, TFPoint{5, 5, 0}, TFPoint{1, 5, 0}})
    W->PolyPoints().Add(Q);
  // By the same scale X 1 to 5 becomes 10 to 50, and Y 5 to 1 becomes 50 to 90.
  Region G = P->CreateEntityRegion(*W);
  EXPECT_EQ(G.GetBox(), (TRect{10, 50, 50, 90}));
  // The plot area with plot settings in use.
  EXPECT_FALSE(P->GetPlotAreaRegion().has_value());
  P->SetUsePlotSetting(true);
  ASSERT_NE(P->GetCurrentLayout()->GetPlotSettings(), nullptr);
  // The settings get a plot area first, then the layout is refreshed and the picture fitted again,
  // so that the region is asked for with the new values in force.
  P->GetCurrentLayout()->GetPlotSettings()->SetDefaultValueByExtents({0, 10, 0, 10, 0, 0});
  P->RefreshCurrentLayout();
  P->FitToRect(0, 0, 300, 300);
  std::optional<Region> A = P->GetPlotAreaRegion();
  ASSERT_TRUE(A.has_value());
  EXPECT_FALSE(A->IsEmpty());
}
