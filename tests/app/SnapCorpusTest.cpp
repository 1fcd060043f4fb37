// Object snap over a real drawing: the point kinds of its lines, arcs and inserts are found where
// the document's own entities put them (end points, centres, quadrants, insertion points).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "NavigatorTestSupport.h"
#include "TestSupport.h"
#include "app/kvToolsSnap.h"
#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"

using namespace kvtest;

namespace {

struct TTarget {
  TObjectSnapMode Kind;
  TFPoint Point;
  double Size; // the entity's size around the point, for the view
};

// The crossing of the segments AB and CD inside both, if any.
std::optional<TFPoint> Crossing(const TFPoint& A, const TFPoint& B, const TFPoint& C,
                                const TFPoint& D) {
  const double D1X = B.X - A.X, D1Y = B.Y - A.Y, D2X = D.X - C.X, D2Y = D.Y - C.Y;
  const double Den = D1X * D2Y - D1Y * D2X;
  if (std::fabs(Den) < 1e-9) return std::nullopt;
  const double T = ((C.X - A.X) * D2Y - (C.Y - A.Y) * D2X) / Den;
  const double U = ((C.X - A.X) * D1Y - (C.Y - A.Y) * D1X) / Den;
  if (T <= 0.05 || T >= 0.95 || U <= 0.05 || U >= 0.95) return std::nullopt;
  return TFPoint{A.X + T * D1X, A.Y + T * D1Y, 0};
}

// The targets, taken from the model layout's entities.
std::vector<TTarget> Targets(TkvDXFConverter* ADoc) {
  std::vector<TTarget> R;
  std::vector<const TkvDXFLine*> Lines;
  TkvDXFEntity* Model = ADoc->GetModelSpaceBlock();
  bool Arc = false, Insert = false;
  for (int32_t I = 0; I < Model->GetCount(); ++I) {
    TkvDXFEntity* E = Model->GetEntity(I);
    if (const auto* L = dynamic_cast<const TkvDXFLine*>(E)) {
      const TFPoint A = L->GetPoint(), B = L->GetPoint1();
      if (A.Z != 0 || B.Z != 0) continue;
      const double Len = std::hypot(B.X - A.X, B.Y - A.Y);
      if (Lines.empty()) R.push_back({osEndPt, A, Len});
      Lines.push_back(L);
    } else if (const auto* C = dynamic_cast<const TkvDXFArc*>(E); C && !Arc) {
      Arc = true;
      const TFPoint P = C->GetPoint();
      R.push_back({osCenter, P, C->GetRadius()});
      // The quadrant at 0 degrees when the arc passes it.
      const double S = C->GetStartAngle(), End = C->GetEndAngle();
      if (End < S || S == 0)
        R.push_back({osQuadrant, {P.X + C->GetRadius(), P.Y, 0}, C->GetRadius()});
    } else if (const auto* Ins = dynamic_cast<const TkvDXFInsert*>(E); Ins && !Insert) {
      Insert = true;
      R.push_back({osInsert, Ins->GetPoint(), 50});
    }
  }
  for (size_t I = 0; I < Lines.size(); ++I)
    for (size_t J = I + 1; J < Lines.size(); ++J)
      if (auto P = Crossing(Lines[I]->GetPoint(), Lines[I]->GetPoint1(), Lines[J]->GetPoint(),
                            Lines[J]->GetPoint1())) {
        const double Len = std::hypot(Lines[I]->GetPoint1().X - Lines[I]->GetPoint().X,
                                      Lines[I]->GetPoint1().Y - Lines[I]->GetPoint().Y);
        R.push_back({osIntersection, *P, Len});
        return R;
      }
  return R;
}

} // namespace

TEST(SnapCorpus, EveryPointKindOfARealDrawing) {
  const auto File = CorpusFile("dwg/example_2000.dxf");
  ASSERT_FALSE(File.empty());
  std::unique_ptr<TkvDrawingNavigator> N = MakeNavigator(400, 300);
  N->LoadFromFile(File.string());
  auto* Img = dynamic_cast<TkvCADImage*>(N->GetGraphic());
  ASSERT_NE(Img, nullptr);
  Img->SetCustomDraw(false);
  N->UpdateSnap();
  const std::vector<TTarget> List = Targets(Img->GetConverter());
  std::vector<TObjectSnapMode> Kinds;
  for (const TTarget& T : List)
    Kinds.push_back(T.Kind);
  for (TObjectSnapMode K : {osEndPt, osCenter, osQuadrant, osInsert})
    EXPECT_NE(std::find(Kinds.begin(), Kinds.end(), K), Kinds.end()) << "no target of kind " << K;
  for (const TTarget& T : List) {
    SCOPED_TRACE(testing::Message()
                 << "kind " << int(T.Kind) << " at " << T.Point.X << ", " << T.Point.Y);
    // The point at the view's centre, its entity about a third of the view wide.
    const double H = std::max(T.Size, 1.0) * 1.5;
    ASSERT_TRUE(N->ShowRect(
        {T.Point.X - H, T.Point.Y + H * 0.75, 0, T.Point.X + H, T.Point.Y - H * 0.75, 0}));
    TSnapControl& Snap = *N->GetSnapControl();
    Snap.SetSnapMask(TObjectSnapState{T.Kind});
    N->Repaint();
    N->grab();
    const TPoint S = Img->GetPoint(T.Point);
    ASSERT_TRUE(S.X > 0 && S.X < 400 && S.Y > 0 && S.Y < 300) << S.X << ", " << S.Y;
    TFPoint Unused;
    // Three pixels off the point.
    const TSnapData R = Snap.GetMouseCoordUCS(S.X + 3, S.Y - 2, Unused);
    EXPECT_EQ(R.SnapType, T.Kind);
    const double Tolerance = 1e-6 * std::max(1.0, H);
    EXPECT_NEAR(R.CADPointInUCS.X, T.Point.X, Tolerance);
    EXPECT_NEAR(R.CADPointInUCS.Y, T.Point.Y, Tolerance);
  }
}
