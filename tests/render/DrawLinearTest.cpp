// The draw procedures of points, lines, solids, faces, polylines, splines and leaders, seen
// through the primitives the export sinks receive and through pixels.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "RenderTestSupport.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFTableItems.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Leader.h"
#include "model/entities/Point.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "model/entities/Vertex.h"
#include "model/kvLines.h"
#include "platform/Metafile.h"

namespace {

TkvDXFVertex* AddVertex(TkvDXFPolyline& P, const TFPoint& At) {
  auto* V = NewEntity<TkvDXFVertex>();
  V->SetPoint(At);
  EXPECT_TRUE(P.InsertEntity(P.VertexCount(), TkvEntityPtr<>(V)));
  return V;
}

bool Inked(const TDC& C, const TPoint& P) {
  for (int32_t DY = -1; DY <= 1; ++DY)
    for (int32_t DX = -1; DX <= 1; ++DX)
      if ((C.GetPixel(P.X + DX, P.Y + DY) & 0xFFFFFF) != 0xFFFFFF) return true;
  return false;
}

} // namespace

TEST(DrawLinear, APointIsATwoPixelStroke) {
  TSinks S;
  auto Pt = MakeEntity<TkvDXFPoint>();
  Pt->SetPoint({5, 5, 0});
  TkvDXFPoint* Raw = S.Add(std::move(Pt));
  S.P->DrawPoint(Raw);
  ASSERT_EQ(S.Polylines.size(), 1u);
  EXPECT_EQ(S.Polylines[0], (TPoints{{15, 45}, {16, 45}}));
}

// A thick point symbol: the symbol, its raised copy, and each point joined to its copy.
TEST(DrawLinear, ThickPointSymbolsJoinTheirRaisedCopies) {
  TSinks S;
  S.P->GetConverter()->SetPointDisplayMode(2); // a plus
  S.P->GetConverter()->GetPHeadVarStruct()->PointDisplaySize = 4;
  auto Pt = MakeEntity<TkvDXFPoint>();
  Pt->SetPoint({5, 5, 0});
  Pt->SetZThick(3);
  TkvDXFPoint* Raw = S.Add(std::move(Pt));
  ASSERT_NE(Raw->GetPoints(), nullptr);
  ASSERT_EQ(Raw->GetPoints()->Groups.size(), 4u);
  // Z goes up the screen, as Y does.
  S.P->SetDrawMatrix({{1, 0, 0}, {0, -1, 0}, {0, -1, 0}, {10, 50, 0}});
  S.P->DrawPoint(Raw);
  EXPECT_EQ(S.Polylines.size(), 4u);
  ASSERT_EQ(S.Pairs.size(), 4u);
  for (const TPoints& Pair : S.Pairs) {
    ASSERT_EQ(Pair.size(), 2u);
    EXPECT_EQ(Pair[1].X, Pair[0].X);
    EXPECT_EQ(Pair[1].Y, Pair[0].Y - 3);
  }
}

TEST(DrawLinear, ALineOnOnePixelIsThatPixelInItsColour) {
  TPicturePtr P = NewPicture();
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint({5, 5, 0});
  L->SetPoint1({5.2, 5.1, 0});
  L->SetColorCAD({acIndexColor, 1, ""});
  AddLoaded(*P, std::move(L));
  P->SetCustomDraw(false);
  P->SetDrawMatrix(MultiplyMatrices(MakeScaleMatrix(1, -1, 1), MakeTranslationMatrix(10, 50, 0)));
  auto C = NewCanvas(40, 60);
  P->Draw(*C, {0, 0, 40, 60});
  EXPECT_EQ(CountInked(*C), 1);
  EXPECT_EQ(C->GetPixel(15, 45) & 0xFFFFFF, 0x0000FFu); // red
}

TEST(DrawLinear, FaceEdgesFollowTheirFlags) {
  const struct {
    int32_t Flags;
    size_t Edges;
  } Rows[] = {{0, 4}, {1, 3}, {5, 2}, {15, 0}};
  for (const auto& R : Rows) {
    TSinks S;
    auto F = MakeEntity<TkvDXF3dFace>();
    F->SetPoint({0, 0, 0});
    F->SetPoint1({20, 0, 0});
    F->SetPoint2({20, 20, 0});
    F->SetPoint3({0, 20, 0});
    F->SetFlags(R.Flags);
    S.P->DrawFace(S.Add(std::move(F)));
    EXPECT_EQ(S.Polylines.size(), R.Edges) << R.Flags;
    EXPECT_EQ(S.Sent(), R.Edges) << R.Flags;
  }
}

TEST(DrawLinear, SolidsAreOutlinedInCornerOrderOneTwoFourThree) {
  TSinks S;
  auto Sol = MakeEntity<TkvDXFSolid>();
  Sol->SetPoint({0, 0, 0});    // A
  Sol->SetPoint1({20, 0, 0});  // B
  Sol->SetPoint2({0, 20, 0});  // C
  Sol->SetPoint3({20, 20, 0}); // D
  S.P->DrawSolid(S.Add(std::move(Sol)));
  ASSERT_EQ(S.Polygons.size(), 1u);
  // A, B, D, C and back to A: a square, not a bow tie.
  EXPECT_EQ(S.Polygons[0], (TPoints{{10, 50}, {30, 50}, {30, 30}, {10, 30}, {10, 50}}));
}

TEST(DrawLinear, PolyfaceEdgesStartingAtANegativeNumberAreHidden) {
  TSinks S;
  auto P = MakeEntity<TkvDXFPolyline>();
  P->SetFlags(TkvCADBasePolyline::cFlagPolyface);
  P->SetMeshM(4);
  P->SetMeshN(2);
  for (const TFPoint& At :
       {TFPoint{0, 0, 0}, TFPoint{20, 0, 0}, TFPoint{20, 20, 0}, TFPoint{0, 20, 0}})
    AddVertex(*P, At);
  // A face with a hidden edge from its third vertex, and a face of two vertices.
  for (const std::array<int32_t, 4>& Face : {std::array{1, 2, -3, 4}, std::array{1, 3, 0, 0}}) {
    TkvDXFVertex* V = AddVertex(*P, {0, 0, 0});
    V->SetFlags(128);
    for (int32_t K = 0; K < 4; ++K)
      V->SetPolyFaceIndex(K + 1, Face[size_t(K)]);
  }
  S.P->DrawPolyline(S.Add(std::move(P)));
  const TPoint V1{10, 50}, V2{30, 50}, V3{30, 30}, V4{10, 30};
  EXPECT_EQ(S.Pairs, (std::vector<TPoints>{{V1, V2}, {V2, V3}, {V4, V1}, {V1, V3}, {V3, V1}}));
}

// A polyface mesh whose vertices carry no face records has no faces: it draws nothing, not a
// polyline through its vertices.
TEST(DrawLinear, PolyfaceWithoutFacesDrawsNothing) {
  for (const int32_t Faces : {0, 1}) {
    SCOPED_TRACE(Faces);
    TSinks S;
    auto P = MakeEntity<TkvDXFPolyline>();
    P->SetFlags(TkvCADBasePolyline::cFlagPolyface);
    P->SetMeshM(3);
    P->SetMeshN(Faces);
    for (const TFPoint& At : {TFPoint{0, 0, 0}, TFPoint{20, 0, 0}, TFPoint{20, 20, 0}})
      AddVertex(*P, At);
    if (Faces) {
      TkvDXFVertex* V = AddVertex(*P, {0, 0, 0});
      V->SetFlags(128);
      for (int32_t K = 0; K < 3; ++K)
        V->SetPolyFaceIndex(K + 1, K + 1);
    }
    S.P->DrawPolyline(S.Add(std::move(P)));
    // The face's three edges, or nothing.
    EXPECT_EQ(S.Sent(), Faces ? 3u : 0u);
    EXPECT_EQ(S.Pairs.size(), S.Sent());
  }
}

// Flattened polylines are thinned to the 1.5-pixel grid: near points are skipped, the last
// skipped one is kept before the next far point, and a far first point starts a new polyline.
TEST(DrawLinear, FlatPolylinesAreThinned) {
  TSinks S;
  auto F = MakeEntity<TkvFlatPoly>();
  const TFPoint First[] = {{0, 0, 0}, {0.5, 0, 0}, {0.8, 0, 0}, {10, 0, 0}};
  const TFPoint Second[] = {{20, 0, 0}, {20, 10, 0}};
  F->AddSegment(First, false);
  F->AddSegment(Second, false);
  F->SetBox({0, 10, 0, 20, 0, 0});
  S.P->DrawFlatPoly(S.Add(std::move(F)));
  EXPECT_EQ(S.Pairs, (std::vector<TPoints>{{{10, 50}, {11, 50}, {20, 50}}, {{30, 50}, {30, 40}}}));
}

// Flattened fills go out group by group, each group one poly-polygon of its polygons.
TEST(DrawLinear, FlatHatchesFillGroupByGroup) {
  TSinks S;
  std::vector<std::vector<int32_t>> Groups;
  S.P->SetExpPolyPolygon([&](const TPoint*, const int32_t* Counts, int32_t N) {
    Groups.emplace_back(Counts, Counts + N);
  });
  auto H = MakeEntity<TkvFlatHatch>();
  for (double X : {0.0, 10.0}) {
    auto G = MakeEntity<TkvCADPolyPolygon>();
    G->AddBoundary().AppendArray(
        {TF2DPoint{X, 0}, TF2DPoint{X + 4, 0}, TF2DPoint{X + 4, 4}, TF2DPoint{X, 4}});
    if (X > 0)
      G->AddBoundary().AppendArray({TF2DPoint{X + 1, 1}, TF2DPoint{X + 2, 1}, TF2DPoint{X + 2, 2}});
    ASSERT_TRUE(H->Add(G.get()));
  }
  S.P->DrawFlatHatch(S.Add(std::move(H)));
  EXPECT_EQ(Groups, (std::vector<std::vector<int32_t>>{{4}, {4, 3}}));
}

// Closed paths of more than two points join at their first vertex through a path bracket; a
// closed polyline of two points is a line there and back, not a path.
TEST(DrawLinear, OnlyClosedPathsOfMoreThanTwoPointsAreBracketed) {
  for (int32_t Count : {2, 3}) {
    TPicturePtr P = NewPicture();
    auto L = MakeEntity<TkvDXFLWPolyline>();
    const TFPoint Corners[] = {{0, 0, 0}, {100, 0, 0}, {50, 80, 0}};
    for (int32_t I = 0; I < Count; ++I) {
      auto* V = NewEntity<TkvDXFVertex>();
      V->SetPoint(Corners[I]);
      ASSERT_TRUE(L->InsertEntity(L->VertexCount(), TkvEntityPtr<>(V)));
    }
    L->SetClosed(true);
    AddLoaded(*P, std::move(L));
    std::unique_ptr<TMetafile> M = P->ExportToMetafile(200, 200);
    ASSERT_NE(M, nullptr);
    int Paths = 0;
    EnumerateEmfRecords(M->GetData(), [&](uint32_t Type, std::span<const uint8_t>) {
      Paths += Type == 59; // EMR_BEGINPATH
      return true;
    });
    EXPECT_EQ(Paths, Count > 2 ? 1 : 0) << Count;
  }
}

// A spline given by more fit points than control points is drawn through its fit points.
TEST(DrawLinear, FitPointSplinesPassThroughTheirFitPoints) {
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(true);
  auto Sp = MakeEntity<TkvDXFSpline>();
  const TFPoint Fit[] = {{0, 0, 0}, {30, 60, 0}, {60, 10, 0}, {100, 50, 0}};
  for (const TFPoint& F : Fit)
    Sp->Fit().Add(F);
  Sp->SetDegree(3);
  TkvDXFSpline* Raw = AddLoaded(*P, std::move(Sp));
  ASSERT_GT(Raw->FitCount(), Raw->ControlCount());
  auto C = NewCanvas(100, 60);
  P->Draw(*C, {0, 0, 100, 60});
  for (const TFPoint& F : Fit)
    EXPECT_TRUE(Inked(*C, P->GetPoint(F))) << F.X;
}

// Both leaders pass through their vertices: the straight one along its segments, the spline one
// bowed out beside them.
TEST(DrawLinear, LeadersDrawTheirPathStraightOrAsASpline) {
  for (bool Spline : {false, true}) {
    TPicturePtr P = NewPicture();
    auto L = MakeEntity<TkvDXFLeader>();
    L->SetDimStyle(P->GetConverter()->DimensionStyleByName("STANDARD"));
    for (const TFPoint& V : {TFPoint{0, 0, 0}, TFPoint{50, 100, 0}, TFPoint{100, 0, 0}})
      L->Controls().Add(V);
    L->SetIsSpline(Spline);
    L->SetArrowhead(false);
    AddLoaded(*P, std::move(L));
    P->SetCustomDraw(false);
    P->SetDrawMatrix(
        MultiplyMatrices(MakeScaleMatrix(1, -1, 1), MakeTranslationMatrix(10, 110, 0)));
    auto C = NewCanvas(120, 120);
    P->Draw(*C, {0, 0, 120, 120});
    SaveForLooking(*C, Spline ? "leader_spline" : "leader_straight");
    for (const TFPoint& V : {TFPoint{0, 0, 0}, TFPoint{50, 100, 0}, TFPoint{100, 0, 0}})
      EXPECT_TRUE(Inked(*C, P->GetPoint(V))) << Spline << " " << V.X;
    EXPECT_EQ(Inked(*C, P->GetPoint({25, 50, 0})), !Spline) << Spline;
    EXPECT_GT(CountInked(*C), 200) << Spline;
  }
}

namespace {

// A picture whose drawing point (x, y) lies on the pixel (x, 200 - y) of a 300 x 200 canvas.
struct TScene {
  TPicturePtr P = NewPicture();
  std::unique_ptr<TDC> C = NewCanvas(300, 200);
  template <class T> T* Add(TkvEntityPtr<T> E) { return AddLoaded(*P, std::move(E)); }
  void Draw(const std::string& AName) {
    P->SetCustomDraw(false);
    P->SetDrawMatrix(MultiplyMatrices(MakeScaleMatrix(1, -1, 1), MakeTranslationMatrix(0, 200, 0)));
    P->Draw(*C, {0, 0, 300, 200});
    SaveForLooking(*C, AName);
  }
  bool At(double X, double Y) const { return Inked(*C, P->GetPoint({X, Y, 0})); }
};

using TPathVertexes = std::initializer_list<std::pair<TFPoint, double>>;

TkvEntityPtr<TkvDXFLWPolyline> NewPath(TPathVertexes AVertexes, double AWidth) {
  auto L = MakeEntity<TkvDXFLWPolyline>();
  L->SetGlobalWidth(AWidth);
  for (const auto& [At, Bulge] : AVertexes) {
    auto* V = NewEntity<TkvDXFVertex>();
    V->SetPoint(At);
    V->SetBulge(Bulge);
    EXPECT_TRUE(L->InsertEntity(L->VertexCount(), TkvEntityPtr<>(V)));
  }
  return L;
}

TkvDXFLWPolyline* AddPath(TScene& S, TPathVertexes AVertexes, double AWidth) {
  return S.Add(NewPath(AVertexes, AWidth));
}

// A line type "DASHED" of the dashes and gaps given.
TkvDXFLineType* AddDashed(TkvDXFConverter* ADoc, std::initializer_list<double> AParts) {
  auto* T = static_cast<TkvDXFLineType*>(
      ADoc->NewNamedEntity(ADoc->GetSection(csLTypes), &TkvDXFLineType::StaticClass(), "DASHED"));
  T->GetLines()->Initialize(AParts);
  T->GetLines()->Loaded(ADoc);
  return T;
}

} // namespace

TEST(DrawLinear, LinesAndCurves) {
  TScene S;
  AddLine(*S.P, {10, 10, 0}, {290, 10, 0});
  auto Circle = MakeEntity<TkvDXFCircle>();
  Circle->SetPoint({60, 100, 0});
  Circle->SetRadius(40);
  S.Add(std::move(Circle));
  auto Arc = MakeEntity<TkvDXFArc>();
  Arc->SetPoint({160, 100, 0});
  Arc->SetRadius(40);
  Arc->SetStartAngle(0);
  Arc->SetEndAngle(180);
  S.Add(std::move(Arc));
  auto Ellipse = MakeEntity<TkvDXFEllipse>();
  Ellipse->SetPoint({250, 100, 0});
  Ellipse->SetEndPoint({40, 0, 0});
  Ellipse->SetRatio(0.5);
  S.Add(std::move(Ellipse));
  auto Sp = MakeEntity<TkvDXFSpline>();
  for (const TFPoint& F :
       {TFPoint{20, 170, 0}, TFPoint{100, 190, 0}, TFPoint{180, 160, 0}, TFPoint{280, 185, 0}})
    Sp->Fit().Add(F);
  Sp->SetDegree(3);
  S.Add(std::move(Sp));
  S.Draw("lines_and_curves");
  EXPECT_TRUE(S.At(150, 10));
  for (const TFPoint& Q :
       {TFPoint{100, 100, 0}, TFPoint{20, 100, 0}, TFPoint{60, 140, 0}, TFPoint{60, 60, 0}})
    EXPECT_TRUE(S.At(Q.X, Q.Y)) << "circle " << Q.X << "," << Q.Y;
  EXPECT_TRUE(S.At(160, 140));  // the arc's top
  EXPECT_FALSE(S.At(160, 60));  // its open half
  EXPECT_TRUE(S.At(290, 100));  // the ellipse's major axis end
  EXPECT_TRUE(S.At(250, 120));  // and its minor one
  EXPECT_FALSE(S.At(250, 140)); // not a circle
  EXPECT_TRUE(S.At(100, 190));  // the spline through its fit point
}

TEST(DrawLinear, PolylinesWithWidthsAndLineTypes) {
  TScene S;
  TkvDXFConverter* Doc = S.P->GetConverter();
  TkvDXFLineType* Dashed = AddDashed(Doc, {12, -6});
  // A band of width 10 with a bulge, and a dashed path.
  AddPath(S, {{{20, 140, 0}, 0}, {{120, 140, 0}, -1}, {{120, 60, 0}, 0}, {{20, 60, 0}, 0}}, 10);
  TkvDXFLWPolyline* D = AddPath(S, {{{160, 40, 0}, 0}, {{280, 40, 0}, 0}, {{280, 160, 0}, 0}}, 0);
  D->SetLineType(Dashed);
  Doc->Loads(D);
  S.Draw("polylines_widths_linetypes");
  for (const TFPoint& Q : {TFPoint{70, 144, 0}, TFPoint{70, 136, 0}, TFPoint{164, 100, 0},
                           TFPoint{156, 100, 0}, TFPoint{70, 56, 0}})
    EXPECT_TRUE(S.At(Q.X, Q.Y)) << "band " << Q.X << "," << Q.Y;
  EXPECT_FALSE(S.At(70, 100)); // inside the loop
  // Dashes and gaps along the dashed path.
  int On = 0, Off = 0;
  for (int32_t X = 161; X < 279; ++X)
    ((S.C->GetPixel(X, 160) & 0xFFFFFF) != 0xFFFFFF ? On : Off)++;
  EXPECT_GT(On, 60);
  EXPECT_GT(Off, 25);
}

// Bands are built when drawn unless a polyline keeps its own: both give the same pixels, solid
// and dashed, on the first draw and the next, and drawing leaves nothing kept.
TEST(DrawLinear, WidthBandsBuiltWhenDrawnMatchKeptOnes) {
  auto Scene = [](bool AKeep) {
    auto S = std::make_unique<TScene>();
    TkvDXFConverter* Doc = S->P->GetConverter();
    TkvDXFLineType* Dashed = AddDashed(Doc, {12, -6});
    std::vector<TkvDXFLWPolyline*> Bands{
        AddPath(*S, {{{20, 140, 0}, 0}, {{120, 140, 0}, -1}, {{120, 60, 0}, 0}}, 10),
        AddPath(*S, {{{160, 40, 0}, 0.4}, {{280, 40, 0}, 0}, {{280, 160, 0}, 0}}, 6)};
    Bands[1]->SetLineType(Dashed);
    Doc->Loads(Bands[1]);
    for (TkvDXFLWPolyline* B : Bands) {
      EXPECT_FALSE(B->KeepsArrows());
      if (AKeep) {
        EXPECT_NE(B->GetArrows(), nullptr);
      }
    }
    return std::make_pair(std::move(S), Bands);
  };
  auto [Kept, KeptBands] = Scene(true);
  auto [Built, BuiltBands] = Scene(false);
  for (int Draw = 0; Draw < 2; ++Draw) {
    Kept->Draw("bands_kept");
    Built->Draw("bands_built");
    int32_t Inked = 0, Differ = 0;
    for (int32_t Y = 0; Y < 200; ++Y)
      for (int32_t X = 0; X < 300; ++X) {
        const uint32_t A = Kept->C->GetPixel(X, Y), B = Built->C->GetPixel(X, Y);
        Differ += A != B;
        Inked += (A & 0xFFFFFF) != 0xFFFFFF;
      }
    EXPECT_GT(Inked, 2000) << Draw;
    EXPECT_EQ(Differ, 0) << Draw;
    for (TkvDXFLWPolyline* B : BuiltBands)
      EXPECT_FALSE(B->KeepsArrows()) << Draw;
  }
}

// Curves and polylines drawn from points they made for the draw let them go again, and draw
// the same twice.
TEST(DrawLinear, PointsMadeForADrawAreLetGo) {
  TScene S;
  auto Arc = MakeEntity<TkvDXFArc>();
  Arc->SetPoint({160, 100, 0});
  Arc->SetRadius(40);
  Arc->SetStartAngle(0);
  Arc->SetEndAngle(180);
  TkvDXFArc* A = S.Add(std::move(Arc));
  auto Circle = MakeEntity<TkvDXFCircle>();
  Circle->SetPoint({60, 100, 0});
  Circle->SetRadius(40);
  TkvDXFCircle* C = S.Add(std::move(Circle));
  TkvDXFLWPolyline* L = AddPath(S, {{{20, 180, 0}, 0.5}, {{280, 180, 0}, 0}}, 0);
  ASSERT_TRUE(A->PointsDropped() && C->PointsDropped() && L->PointsDropped());
  std::vector<uint32_t> First;
  for (int Draw = 0; Draw < 2; ++Draw) {
    S.Draw("curves_points_dropped");
    EXPECT_TRUE(S.At(160, 140)) << Draw; // the arc's top
    EXPECT_TRUE(S.At(20, 100)) << Draw;  // the circle's left
    EXPECT_TRUE(S.At(20, 180)) << Draw;  // the polyline's start
    EXPECT_TRUE(A->PointsDropped() && C->PointsDropped() && L->PointsDropped()) << Draw;
    std::vector<uint32_t> Pixels;
    for (int32_t Y = 0; Y < 200; ++Y)
      for (int32_t X = 0; X < 300; ++X)
        Pixels.push_back(S.C->GetPixel(X, Y));
    if (Draw == 0)
      First = std::move(Pixels);
    else
      EXPECT_TRUE(Pixels == First);
  }
}

// A draw only reads curves and polylines, so that one entity may be drawn by several walks at
// once: while anything goes out, every let-go point list is still let go, and a band leaves
// its polyline's width and pattern as they were.
TEST(DrawLinear, DrawingOnlyReadsCurvesAndPolylines) {
  TSinks S;
  TkvDXFLineType* Dashed = AddDashed(S.P->GetConverter(), {6, -3});
  auto Circle = MakeEntity<TkvDXFCircle>();
  Circle->SetPoint({20, 20, 0});
  Circle->SetRadius(15);
  auto Arc = MakeEntity<TkvDXFArc>();
  Arc->SetPoint({60, 20, 0});
  Arc->SetRadius(15);
  Arc->SetStartAngle(200);
  Arc->SetEndAngle(30);
  auto Band = NewPath({{{100, 30, 0}, 0.4}, {{170, 30, 0}, 0}, {{170, 0, 0}, 0}}, 4);
  Band->SetLineType(Dashed);
  auto Loop = NewPath({{{0, -30, 0}, 0.5}, {{80, -30, 0}, 0}, {{80, -5, 0}, -0.3}}, 0);
  Loop->SetClosed(true);
  Loop->SetIsPLinegen(true);
  Loop->SetLineType(Dashed);
  std::vector<TkvCADBasePolyline*> All{S.Add(std::move(Circle)), S.Add(std::move(Arc)),
                                       S.Add(std::move(Band)), S.Add(std::move(Loop))};
  auto* Wide = static_cast<TkvDXFLWPolyline*>(All[2]);
  for (TkvCADBasePolyline* E : All)
    ASSERT_TRUE(E->PointsDropped()) << EntityClassName(E);
  int Sent = 0;
  bool AllLetGo = true;
  auto Check = [&] {
    ++Sent;
    for (TkvCADBasePolyline* E : All)
      AllLetGo = AllLetGo && E->PointsDropped();
  };
  S.P->SetExpPolyline([&](const TPoint*, int32_t) { Check(); });
  S.P->SetExpPolygon([&](const TPoint*, int32_t) { Check(); });
  S.P->SetExpPolyPolyline([&](const TPoint*, const int32_t*, int32_t) { Check(); });
  S.P->SetExpPixel([&](const TPoint&, TColor) { Check(); });
  for (int Draw = 0; Draw < 2; ++Draw) {
    S.Draw();
    EXPECT_GT(Sent, 4) << Draw;
    EXPECT_TRUE(AllLetGo) << Draw;
    EXPECT_EQ(Wide->GetArrowsLines(), nullptr) << Draw;
    EXPECT_EQ(Wide->GetGlobalWidth(), 4) << Draw;
    EXPECT_FALSE(Wide->KeepsArrows()) << Draw;
  }
}
