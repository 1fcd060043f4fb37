/*
 * Draws small in-memory pictures along the paper-space paths and judges them by counting non-white
 * pixels or by reading the canvas clip and the selection matrix. Some tests run the whole walk
 * through Draw. Others bind a canvas with TOnCanvas and call DrawViewport and EndViewport
 * themselves, reading the clip between the two calls because it is in force only there. Drawing Y
 * grows upward and canvas Y downward, so expected rows are mirrored against the drawing
 * coordinates.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"
#include "model/Viewport.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/Insert.h"
#include "render/kvSelection.h"

namespace {

// Right and Bottom are exclusive, so {20, 45, 41, 55} covers columns 20 to 40 and rows 45 to 54.
// The mask leaves out the top byte of the colour, and any shade other than pure white counts as
// ink.
int CountInkedIn(const TDC& C, const TRect& R) {
  int N = 0;
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
    for (int32_t X = R.Left; X < R.Right; ++X)
      if ((C.GetPixel(X, Y) & 0xFFFFFF) != 0xFFFFFF) ++N;
  return N;
}

// A picture whose drawing units are pixels of a 100 x 100 canvas that the picture draws on.
struct TOnCanvas {
  TPicturePtr P = NewPicture();
  std::unique_ptr<TDC> C = NewCanvas(100, 100);
  TOnCanvas() {
    P->SetIsWithoutBorder(true);
    // The diagonal only gives the picture 100 x 100 extents, so that the fit comes out at one unit
    // a pixel. Tests that call DrawViewport directly never paint it.
    AddLine(*P, {0, 0, 0}, {100, 100, 0});
    P->FitToRect(0, 0, 100, 100);
    P->SetCanvas(C.get());
  }
  // Members are destroyed in reverse order, the canvas before the picture, so the picture has to
  // let go of its canvas pointer first.
  ~TOnCanvas() { P->SetCanvas(nullptr); }
};

// Top must be the larger Y, or the height turns negative. {20, 80, 0, 60, 40, 0} gives centre (40,
// 60) and size 40 x 40, which on the 100-pixel canvas covers columns and rows 20 to 60.
TkvEntityPtr<TkvDXFViewport> NewViewport(const TFRect& ARect) {
  auto V = MakeEntity<TkvDXFViewport>();
  V->SetPSpaceCenter({(ARect.Left + ARect.Right) / 2, (ARect.Top + ARect.Bottom) / 2, 0});
  V->SetPSpaceWidth(ARect.Right - ARect.Left);
  V->SetPSpaceHeight(ARect.Top - ARect.Bottom);
  V->Loaded(nullptr);
  return V;
}

} // namespace

TEST(DrawPaper, BlocksAndDimensionsDecideTheDescent) {
  TPicturePtr P = NewPicture();
  TkvDXFConverter* Doc = P->GetConverter();
  TkvDXFBlock* B = NewBlock(Doc, "B");
  auto With = MakeEntity<TkvDXFInsert>();
  With->SetBlock(B);
  auto Without = MakeEntity<TkvDXFInsert>();
  EXPECT_EQ(P->BeginInsert(With.get()), 1);
  EXPECT_EQ(P->BeginInsert(Without.get()), 0);
  // The same inserts serve as dimensions: the answer again follows the block, until hiding
  // dimensions overrules it.
  EXPECT_EQ(P->BeginDimension(With.get()), 1);
  EXPECT_EQ(P->BeginDimension(Without.get()), 0);
  P->SetDimensionsVisible(false);
  EXPECT_EQ(P->BeginDimension(With.get()), 0);
}

TEST(DrawPaper, ClipInsertsClipTheirBlockAndRestoreTheClip) {
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(true);
  TkvDXFConverter* Doc = P->GetConverter();
  TkvDXFBlock* B = NewBlock(Doc, "B");
  AddChild(B, MakeEntity<TkvDXFLine>())->SetPoint1({100, 0, 0});
  auto* I = AddChild(Doc->GetModelSpaceBlock(), MakeEntity<TkvCADClipInsert>());
  I->SetBlock(B);
  I->SetPoint({0, 50, 0});
  // The clip leaves X 20 to 40 of a block line that runs from 0 to 100 at Y 50, hence more than 15
  // inked pixels in that stretch.
  I->SetClipBox({20, 60, 0, 40, 40, 0});
  Doc->Loads(I);
  AddLine(*P, {0, 0, 0}, {0, 100, 0}); // drawn after the insert: its clip is gone
  AddLine(*P, {100, 0, 0}, {100, 100, 0});
  auto C = NewCanvas(101, 101);
  P->Draw(*C, {0, 0, 101, 101});
  SaveForLooking(*C, "clipped_insert");
  EXPECT_GT(CountInkedIn(*C, {20, 45, 41, 55}), 15);
  EXPECT_EQ(CountInkedIn(*C, {45, 45, 101, 55}), 0); // the block's line past the clip
  EXPECT_GT(CountInkedIn(*C, {0, 0, 2, 101}), 90);
}

TEST(DrawPaper, ViewportWithoutFrameStillClips) {
  TOnCanvas F;
  TkvEntityPtr<TkvDXFViewport> V = NewViewport({20, 80, 0, 60, 40, 0});
  V->SetVisibleBoundary(false);
  V->SetIsOff(false);
  ASSERT_TRUE(V->IsDraw());
  EXPECT_TRUE(F.P->DrawViewport(V.get()));
  EXPECT_EQ(CountInkedIn(*F.C, {0, 0, 100, 100}), 0); // no frame
  // The clip has to be read before EndViewport, which removes it. The bounds leave a pixel or two
  // around the expected 20 to 60 for rounding.
  TRect Box;
  F.C->GetClipBox(Box);
  EXPECT_GE(Box.Left, 19);
  EXPECT_LE(Box.Right, 62);
  EXPECT_GE(Box.Top, 19);
  EXPECT_LE(Box.Bottom, 62);
  F.P->EndViewport(V.get());
  EXPECT_FALSE(F.C->GetClipRgn().has_value());
}

TEST(DrawPaper, ViewportPickingByMode) {
  struct {
    TkvViewPortMode Mode;
    bool InsideHits;
  } Rows[] = {{vmFill, true}, {vmEdge, false}};
  // Each mode gets a fresh picture and matrix, so hits from one row can't leak into the next. The
  // viewport covers 20 to 60 both ways: (40, 50) is well inside, (20, 50) on its left edge.
  for (const auto& R : Rows) {
    TOnCanvas F;
    F.P->SetSelectionMatrix(std::make_unique<TkvSelectionMatrix>());
    F.P->SetSelectionMatrixMode(smEnabled);
    TkvSelectionMatrix& M = *F.P->GetSelectionMatrix();
    M.SetSize({100, 100});
    M.SetPrecision(0);
    M.SetViewPortMode(R.Mode);
    TkvEntityPtr<TkvDXFViewport> V = NewViewport({20, 80, 0, 60, 40, 0});
    F.P->DrawViewport(V.get());
    F.P->EndViewport(V.get());
    EXPECT_EQ(M.GetElementInMatrix(40, 50) == V.get(), R.InsideHits) << int(R.Mode);
    EXPECT_EQ(M.GetElementInMatrix(20, 50), V.get()) << int(R.Mode); // the frame
  }
}

TEST(DrawPaper, ThePaperSheetLiesUnderAPaperLayout) {
  TPicturePtr P = NewPicture();
  TkvDXFConverter* Doc = P->GetConverter();
  ASSERT_GE(Doc->GetLayoutsCount(), 2);
  TkvDXFLayout* Paper = Doc->GetLayout(1);
  ASSERT_NE(Paper->GetPlotSettings(), nullptr);
  Paper->GetPlotSettings()->SetDefaultValueByExtents({0, 100, 0, 100, 0, 0});
  // A drawing larger than the paper, so that the sheet lies in the middle.
  auto* L = AddChild(Paper->GetPaperSpaceBlock(), MakeEntity<TkvDXFLine>());
  L->SetPoint({-100, -100, 0});
  L->SetPoint1({200, 200, 0});
  Doc->Loads(L);
  P->SetShowPlotSetting(true);
  P->SetCurrentLayout(Paper);
  P->GetExtents();
  auto C = NewCanvas(200, 200);
  P->Draw(*C, {0, 0, 200, 200});
  SaveForLooking(*C, "paper_sheet");
  // The line makes the extents 300 units wide on 200 pixels, so the 100-unit sheet is at most
  // about 67 pixels across, some 4400 in area. The limit of 1000 leaves ample room for the line
  // and rounding.
  int Grey = 0, White = 0;
  for (int32_t Y = 0; Y < 200; ++Y)
    for (int32_t X = 0; X < 200; ++X) {
      const TColor Px = C->GetPixel(X, Y) & 0xFFFFFF;
      Grey += Px == 0xC0C0C0;
      White += Px == 0xFFFFFF;
    }
  EXPECT_GT(White, 1000); // the paper
  EXPECT_GT(Grey, 100);   // around it
}

TEST(DrawPaper, ViewportsShowModelSpaceWithinTheirArea) {
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(true);
  TkvDXFConverter* Doc = P->GetConverter();
  AddLine(*P, {-1000, 0, 0}, {1000, 0, 0}); // model space, far wider than the viewport
  TkvDXFLayout* Paper = Doc->GetLayout(1);
  auto V = MakeEntity<TkvDXFViewport>();
  V->SetPSpaceCenter({50, 50, 0});
  V->SetPSpaceWidth(40);
  V->SetPSpaceHeight(40);
  V->SetMSpaceCenter({0, 0, 0});
  // Equal model and paper heights give a scale of one. Model Y 0 lands on paper Y 50, and of the
  // 2000-unit line only paper X 30 to 70 may show.
  V->SetMSpaceHeight(40);
  TkvDXFViewport* Raw = AddChild(Paper->GetPaperSpaceBlock(), std::move(V));
  Raw->SetIsOff(false);
  Doc->Loads(Raw);
  Raw->SetOrdIndex(2); // not the paper sheet's own viewport
  // These two lines stretch the layout's extents to about 100 x 100, keeping a unit close to a
  // pixel. They lie at the top and bottom edges, away from the strips counted below.
  for (double Y : {0.0, 100.0}) {
    auto* L = AddChild(Paper->GetPaperSpaceBlock(), MakeEntity<TkvDXFLine>());
    L->SetPoint({0, Y, 0});
    L->SetPoint1({100, Y, 0});
    Doc->Loads(L);
  }
  P->SetCurrentLayout(Paper);
  P->GetExtents();
  auto C = NewCanvas(101, 101);
  P->Draw(*C, {0, 0, 101, 101});
  SaveForLooking(*C, "paper_viewport");
  EXPECT_GT(CountInkedIn(*C, {33, 48, 68, 53}), 30); // the model line inside
  EXPECT_EQ(CountInkedIn(*C, {2, 45, 27, 56}), 0);   // and not beyond the viewport
  EXPECT_EQ(CountInkedIn(*C, {74, 45, 99, 56}), 0);
  EXPECT_GT(CountInkedIn(*C, {28, 30, 33, 70}), 30); // the frame
}

namespace {

// Stands in for a region: a group of boundary children of kind ceRegion.
class TRegionBoundary : public TkvDXFGroup {
public:
  TkvCADEntities GetEntType() const override { return ceRegion; }
  void AddEdge(const TFPoint& A, const TFPoint& B) {
    auto L = MakeEntity<TkvDXFLine>();
    L->SetPoint(A);
    L->SetPoint1(B);
    AddEntity(std::move(L));
  }
  // The edges run head to tail and return to (A, A), so the four of them form one closed loop.
  void AddSquare(double A, double B) {
    AddEdge({A, A, 0}, {B, A, 0});
    AddEdge({B, A, 0}, {B, B, 0});
    AddEdge({B, B, 0}, {A, B, 0});
    AddEdge({A, B, 0}, {A, A, 0});
  }
};

} // namespace

TEST(DrawPaper, RegionBoundariesClipByTheirLoops) {
  for (bool Visible : {false, true}) {
    TOnCanvas F;
    // Declared before the viewport, the boundary is destroyed after it.
    TkvEntityPtr<TRegionBoundary> Owned = MakeEntity<TRegionBoundary>();
    TRegionBoundary& R = *Owned;
    R.AddSquare(10, 90);
    R.AddEntity(MakeEntity<TkvDXFEntity>()); // ends the outer loop
    R.AddSquare(40, 60);
    TkvEntityPtr<TkvDXFViewport> V = NewViewport({20, 80, 0, 60, 40, 0});
    V->SetBoundary(&R);
    V->SetVisibleBoundary(Visible);
    V->SetIsOff(false);
    // Were the region not accepted as the boundary, the checks below would be testing some other
    // clip.
    ASSERT_EQ(V->GetValidBoundary(F.P->GetConverter()), &R);
    EXPECT_TRUE(F.P->DrawViewport(V.get()));
    std::optional<Region> Clip = F.C->GetClipRgn();
    ASSERT_TRUE(Clip.has_value());
    EXPECT_TRUE(Clip->PtInRegion(20, 50)) << Visible;  // between the loops
    // (50, 50) lies within the viewport's own rectangle of 20 to 60, so only the inner loop, 40 to
    // 60, can exclude it.
    EXPECT_FALSE(Clip->PtInRegion(50, 50)) << Visible; // the hole
    EXPECT_FALSE(Clip->PtInRegion(95, 50)) << Visible; // outside, though in the rectangle's box
    F.P->EndViewport(V.get());
    F.C->SelectClipRgn(nullptr);
    // With a visible boundary both loops are drawn.
    EXPECT_EQ(CountInkedIn(*F.C, {5, 45, 15, 55}) > 0, Visible);
    // This strip straddles the inner loop's left edge at X 40, as the one before straddles the
    // outer edge at X 10. Neither touches the sides of the viewport's rectangle at 20 and 60, so
    // its frame couldn't supply the ink.
    EXPECT_EQ(CountInkedIn(*F.C, {35, 45, 45, 55}) > 0, Visible);
  }
}
