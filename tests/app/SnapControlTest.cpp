// The snap controller over a drawing the renderer has drawn: the square search in the snap
// matrix, the computed snaps on the selection matrix, the glyph and the tracking lines.
#include <gtest/gtest.h>

#include <cmath>

#include "NavigatorTestSupport.h"
#include "app/kvToolsSnap.h"
#include "app/kvToolsTracking.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "platform/Clock.h"
#include "render/kvSelection.h"

using namespace kvtest;

namespace {

const TObjectSnapState SnapAll{osInsert, osEndPt,   osCenter,       osNode,    osMiddle,
                               osNormal, osNearest, osIntersection, osParallel};

// A 400 x 300 view of two lines (0,0)-(400,0)-(400,300), drawn once.
struct TSnapView {
  std::unique_ptr<TkvDrawingNavigator> N = MakeNavigator(400, 300);
  TkvCADImage* Img = SetDrawing(*N, true);

  explicit TSnapView(TObjectSnapState AMask) {
    N->FitToSize();
    Snap().SetSnapMask(AMask);
    Draw();
    TkvSnapMatrix& M = Img->GetSnapMatrix();
    if (M.GetColsCount() < 400 || M.GetRowsCount() < 300) M.Resize(400, 300);
  }
  TSnapControl& Snap() const { return *N->GetSnapControl(); }
  // A new controller: the passes of the set-up (snapping again after a fit) are forgotten.
  void Renew(TObjectSnapState AMask) {
    N->UpdateSnap();
    Snap().SetSnapMask(AMask);
  }
  TkvDXFEntity* Line(int AIndex) const {
    return Img->GetConverter()->GetModelSpaceBlock()->GetEntity(AIndex);
  }
  // The end point APoint of AEntity recorded at its pixel.
  void PutEnd(const TFPoint& APoint, TkvDXFEntity* AEntity) {
    const TPoint S = Screen(APoint);
    Put(S.X, S.Y, APoint, osEndPt);
    Img->GetSnapMatrix().GetCell(S.X, S.Y)->Entity = AEntity;
  }
  void Draw() {
    N->Repaint();
    N->grab();
  }
  TPoint Screen(const TFPoint& P) const { return Img->GetPoint(P); }
  TFPoint Plain(int X, int Y) const {
    TFPoint UCS;
    return N->GetRealPoint(X, Y, UCS);
  }
  TSnapData At(int X, int Y) {
    TFPoint P;
    return Snap().GetMouseCoordUCS(X, Y, P);
  }
  TSnapData At(const TPoint& P) { return At(P.X, P.Y); }
  // A record of kind AMode at the cell (X, Y) for the drawing point APoint.
  void Put(int X, int Y, const TFPoint& APoint, TObjectSnapMode AMode) {
    TkvSnapMatrix& M = Img->GetSnapMatrix();
    TSnapData* D = M.CreateNewData();
    *D = TSnapData{};
    D->SnapMode = uint8_t(AMode);
    D->SnapType = AMode;
    D->CADPoint = D->CADPointInUCS = APoint;
    M.SetCell(X, Y, D);
  }
};

} // namespace

TEST(SnapControl, SnapDistanceOfZeroOrLessReadsTen) {
  TkvObjectSnap S;
  EXPECT_EQ(S.GetSnapDistance(), 10);
  for (const auto& [Set, Read] : {std::pair{0, 10}, {-3, 10}, {4, 4}}) {
    S.SetSnapDistance(Set);
    EXPECT_EQ(S.GetSnapDistance(), Read);
  }
}

TEST(SnapControl, NoMaskGivesThePlainPoint) {
  for (const TObjectSnapState Mask : {TObjectSnapState{}, TObjectSnapState{osDisabled}}) {
    TSnapView V(Mask);
    const TPoint Corner = V.Screen({400, 0, 0});
    const TSnapData R = V.At(Corner);
    EXPECT_EQ(R.SnapType, osDisabled);
    EXPECT_EQ(R.Entity, nullptr);
    const TFPoint P = V.Plain(Corner.X, Corner.Y);
    EXPECT_EQ(R.CADPointInUCS.X, P.X);
    EXPECT_EQ(R.CADPointInUCS.Y, P.Y);
    EXPECT_EQ(V.Snap().GetSnapMarker().GetPoint().X, TSnapMarker::NoPoint);
  }
}

TEST(SnapControl, SquareSearchTiesAndTheTwentyPixelLimit) {
  TSnapView V({osEndPt});
  V.Img->GetSnapMatrix().Clear();
  const int X = 100, Y = 100;
  // Same distance: the upper row wins over the left pixel, then the left pixel.
  V.Put(X - 1, Y, V.Plain(X - 1, Y), osEndPt);
  V.Put(X, Y - 1, V.Plain(X, Y - 1), osEndPt);
  TSnapData R = V.At(X, Y);
  EXPECT_EQ(R.SnapType, osEndPt);
  EXPECT_EQ(V.Screen(R.CADPointInUCS).Y, Y - 1);
  V.Img->GetSnapMatrix().Clear();
  V.Put(X + 1, Y + 1, V.Plain(X + 1, Y + 1), osEndPt);
  V.Put(X - 1, Y + 1, V.Plain(X - 1, Y + 1), osEndPt);
  R = V.At(X, Y);
  EXPECT_EQ(V.Screen(R.CADPointInUCS).X, X - 1);
  // A record whose point lies 20 pixels away is taken, 21 not.
  for (const auto& [Off, Taken] : {std::pair{20, true}, {21, false}}) {
    V.Img->GetSnapMatrix().Clear();
    const TFPoint Far = V.Plain(X + Off, Y);
    ASSERT_EQ(V.Screen(Far).X, X + Off);
    V.Put(X + 5, Y, Far, osEndPt);
    R = V.At(X, Y);
    EXPECT_EQ(R.SnapType, Taken ? osEndPt : osDisabled) << Off;
    EXPECT_EQ(V.Snap().GetSnapMarker().GetPoint().X == TSnapMarker::NoPoint, !Taken) << Off;
  }
}

TEST(SnapControl, SetControlWithAnotherControl) {
  TkvCustomControl Other;
  TSnapControl Snap;
  EXPECT_THROW(
      {
        try {
          Snap.SetControl(&Other);
        } catch (const std::exception& E) {
          EXPECT_STREQ(E.what(), "Invalid image type");
          throw;
        }
      },
      std::exception);
  EXPECT_EQ(Snap.GetControl(), &Other);
  // Inside Update it unbinds quietly.
  EXPECT_NO_THROW(Snap.Update());
  EXPECT_EQ(Snap.GetImg(), nullptr);
}

TEST(SnapControl, TrackingAcquiresAfterRestingAndReleasesOnLeaving) {
  uint64_t Now = 1000;
  TTickSourceScope Ticks([&Now] { return Now; });
  TSnapView V({osEndPt, osNearest, osIntersection, osTrace});
  V.Renew({osEndPt, osNearest, osIntersection, osTrace});
  TkvTracers& T = V.Snap().GetTracers();
  T.SetViewRect({-100, 400, 0, 500, -100, 0});
  const TPoint Corner = V.Screen({400, 0, 0}), Away = V.Screen({200, 150, 0});
  V.PutEnd({400, 0, 0}, V.Line(0));
  const auto RestAndLeave = [&](const TPoint& AOn, uint64_t ARest) {
    V.At(AOn);
    Now += ARest;
    V.At(Away);
    Now += 1000;
  };
  // The first pass after creation acquires nothing, whatever came before.
  EXPECT_TRUE(V.Snap().GetIsNewPointAdded());
  V.At(Away);
  EXPECT_FALSE(V.Snap().GetIsNewPointAdded());
  RestAndLeave(Corner, 300);
  EXPECT_EQ(T.Count(), 0);
  RestAndLeave(Corner, 301);
  ASSERT_EQ(T.Count(), 1);
  EXPECT_NEAR(T.GetTrace(0)->GetRealPoint().X, 400, 1e-9);
  // Horizontal and vertical lines across the view rectangle, drawn into the tracking matrix.
  EXPECT_GE(T.GetTrace(0)->GetLines().size(), 2u);
  // On the horizontal line beyond the drawing: its point, without a glyph.
  const TPoint Beyond = V.Screen({450, 0, 0});
  const TSnapData R = V.At(Beyond.X, Beyond.Y - 3);
  EXPECT_EQ(R.SnapType, osDisabled);
  EXPECT_NEAR(R.CADPointInUCS.Y, 0, 1e-9);
  ASSERT_NE(R.Entity, nullptr);
  EXPECT_NE(dynamic_cast<TkvDXFLineTrace*>(R.Entity), nullptr);
  // Leaving the acquired point again releases it.
  RestAndLeave(Corner, 10);
  EXPECT_EQ(T.Count(), 0);
  // The forbidden point is not acquired, and is forgotten after the test.
  V.Snap().SetForBiddenSnapPoint({400, 0, 0});
  RestAndLeave(Corner, 1000);
  EXPECT_EQ(T.Count(), 0);
  EXPECT_EQ(V.Snap().GetForBiddenSnapPoint().X, BadFPoint.X);
}

TEST(SnapControl, TrackingLinesOfTwoPointsCross) {
  uint64_t Now = 1000;
  TTickSourceScope Ticks([&Now] { return Now; });
  TSnapView V({osEndPt, osNearest, osIntersection, osTrace});
  TkvTracers& T = V.Snap().GetTracers();
  T.SetViewRect({-100, 400, 0, 500, -100, 0});
  const TPoint Away = V.Screen({200, 150, 0});
  V.Snap().SetIsNewPointAdded(false);
  V.PutEnd({0, 0, 0}, V.Line(0));
  V.PutEnd({400, 300, 0}, V.Line(1));
  for (const TFPoint& P : {TFPoint{0, 0, 0}, TFPoint{400, 300, 0}}) {
    V.At(V.Screen(P));
    Now += 1000;
    V.At(Away);
  }
  ASSERT_EQ(T.Count(), 2);
  // The vertical line of (0, 0) meets the horizontal line of (400, 300) where nothing is drawn.
  const TPoint Cross = V.Screen({0, 300, 0});
  const TSnapData R = V.At(Cross.X + 2, Cross.Y + 2);
  EXPECT_EQ(R.SnapType, osIntersection);
  EXPECT_NEAR(R.CADPointInUCS.X, 0, 1e-9);
  EXPECT_NEAR(R.CADPointInUCS.Y, 300, 1e-9);
}

TEST(SnapControl, ZeroLengthLineGivesNoConstructionLines) {
  TSnapView V({osEndPt, osNearest, osNormal, osTrace, osExtension, osParallel});
  TkvTracers& T = V.Snap().GetTracers();
  T.SetViewRect({-100, 400, 0, 500, -100, 0});
  T.SetBasePoint({10, 10, 0});
  auto Dot = MakeEntity<TkvDXFLine>();
  Dot->SetPoint({50, 50, 0});
  Dot->SetPoint1({50, 50, 0});
  TSnapMarkerTrace* Trace = T.Add({50, 50, 0}, &V.Snap(), Dot.get(), nullptr);
  // The horizontal, vertical and base-point lines only.
  ASSERT_EQ(Trace->GetLines().size(), 3u);
  for (const auto& L : Trace->GetLines())
    EXPECT_EQ(L->GetSnapType(), osDisabled);
  // A real line adds its extension, the parallel through the base point and the perpendicular.
  auto Real = MakeEntity<TkvDXFLine>();
  Real->SetPoint({0, 0, 0});
  Real->SetPoint1({100, 0, 0});
  Trace = T.Add({100, 0, 0}, &V.Snap(), Real.get(), nullptr);
  int Extension = 0, Parallel = 0, Ortho = 0;
  for (const auto& L : Trace->GetLines()) {
    Extension += L->GetSnapType() == osExtension;
    Parallel += L->GetSnapType() == osParallel;
    Ortho += L->GetSnapType() == osOrtho;
  }
  EXPECT_EQ(Extension, 1);
  EXPECT_EQ(Parallel, 1);
  EXPECT_EQ(Ortho, 1);
}

TEST(SnapControl, DrawnLinesGiveEndPointsAndNearestPoints) {
  TSnapView V(SnapAll);
  ASSERT_NE(V.Img->GetSelectionMatrix(), nullptr);
  // The corner, found 4 pixels off.
  const TPoint Corner = V.Screen({400, 0, 0});
  TSnapData R = V.At(Corner.X - 4, Corner.Y + 3);
  EXPECT_EQ(R.SnapType, osEndPt);
  EXPECT_NEAR(R.CADPointInUCS.X, 400, 1e-9);
  EXPECT_NEAR(R.CADPointInUCS.Y, 0, 1e-9);
  EXPECT_NE(R.Entity, nullptr);
  EXPECT_NE(V.Snap().GetSnapMarker().GetPoint().X, TSnapMarker::NoPoint);
  // A quarter along the bottom line, 3 pixels above it: a point on the line.
  const TPoint Quarter = V.Screen({100, 0, 0});
  R = V.At(Quarter.X, Quarter.Y - 3);
  EXPECT_EQ(R.SnapType, osNearest);
  EXPECT_NEAR(R.CADPointInUCS.Y, 0, 1e-9);
  // Where the search met the line: within the snap distance of the cursor.
  EXPECT_NEAR(R.CADPointInUCS.X, 100, 10);
  // Nothing near: the plain point, no glyph.
  R = V.At(Quarter.X, Quarter.Y - 100);
  EXPECT_EQ(R.SnapType, osDisabled);
  EXPECT_EQ(V.Snap().GetSnapMarker().GetPoint().X, TSnapMarker::NoPoint);
}
