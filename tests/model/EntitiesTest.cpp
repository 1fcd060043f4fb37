#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/ExtData.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Helix.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/entities/STLFace.h"
#include "model/entities/Spline.h"
#include "model/entities/Vertex.h"
#include "model/kvLines.h"

namespace {

struct TDoc {
  TkvDXFConverter* C = TkvDXFConverter::New();
  ~TDoc() { C->Release(); }
};

TkvDXFVertex* AddVertex(TkvDXFPolyline& P, TFPoint Pt, double Bulge = 0, double W0 = 0,
                        double W1 = 0) {
  auto* V = NewEntity<TkvDXFVertex>();
  V->SetPoint(Pt);
  V->SetBulge(Bulge);
  V->SetStartWidth(W0);
  V->SetEndWidth(W1);
  EXPECT_TRUE(P.InsertEntity(P.VertexCount(), TkvEntityPtr<>(V)));
  return V;
}

// Two bulge arcs, one each way, under a slanted extrusion.
TkvEntityPtr<TkvDXFLWPolyline> ExtrudedBulges() {
  auto P = MakeEntity<TkvDXFLWPolyline>();
  AddVertex(*P, {0, 0, 0}, 0.7);
  AddVertex(*P, {3, 1, 0}, -0.3);
  AddVertex(*P, {5, -1, 0});
  P->SetExtrusion({0.0207, 0.324, 0.9458});
  return P;
}

// An arc of radius 3 about (1, 2) under a slanted extrusion.
TkvEntityPtr<TkvDXFArc> SlantedArc(double AStart, double AEnd) {
  auto A = MakeEntity<TkvDXFArc>();
  A->SetPoint({1, 2, 0});
  A->SetRadius(3);
  A->SetStartAngle(AStart);
  A->SetEndAngle(AEnd);
  A->SetExtrusion({0.0207, 0.324, 0.9458});
  return A;
}

} // namespace

TEST(Entities, PointDisplayModes) {
  struct TCase {
    int32_t Mode;
    double Size;
    size_t Groups;
    double Reach; // largest |X| of the symbol around the origin
  };
  const TCase Cases[] = {{0, 1, 0, 0},       {1, 1, 0, 0}, {2, 2, 2, 2},
                         {3, 1, 2, 0.7071},  {4, 2, 1, 0}, {34, 2, 3, 2},
                         {99, 2, 4, 1.4142}, {2, 0, 2, 1}, {2, -3, 2, 3}};
  for (const TCase& T : Cases) {
    TDoc D;
    D.C->SetPointDisplayMode(T.Mode);
    D.C->GetPHeadVarStruct()->PointDisplaySize = T.Size;
    auto P = MakeEntity<TkvDXFPoint>();
    P->BindAndLoad(D.C);
    const TkvPointSymbol* S = P->GetPoints();
    if (T.Groups == 0) {
      EXPECT_EQ(S, nullptr) << T.Mode;
      continue;
    }
    ASSERT_NE(S, nullptr) << T.Mode;
    EXPECT_EQ(S->Groups.size(), T.Groups) << T.Mode;
    double Reach = 0;
    for (const auto& G : S->Groups)
      for (const TFPoint& Q : G)
        Reach = std::max(Reach, std::fabs(Q.X));
    EXPECT_NEAR(Reach, T.Reach, 1e-4) << T.Mode << " " << T.Size;
  }
}

TEST(Entities, SolidCornersAndFlags) {
  auto S = MakeEntity<TkvDXFSolid>();
  S->SetPoint({0, 0, 0});
  S->SetPoint1({1, 0, 0});
  S->SetPoint2({1, 0, 0});
  S->SetPoint3({0, 1, 0});
  TkvPoints4 P;
  EXPECT_EQ(S->GetPoints(P, false, false), 3);
  EXPECT_EQ(P[2].Y, 1);
  EXPECT_EQ(P[3].X, 1);
  // Clockwise first triangle.
  S->SetPoint1({0, 1, 0});
  S->SetPoint2({1, 1, 0});
  S->SetPoint3({1, 0, 0});
  S->Loaded(nullptr);
  EXPECT_EQ(S->GetInternalFlags() & 0x30, 0x30);
  auto F = MakeEntity<TkvSTL3dFace>();
  F->SetPoint1({0, 1, 0});
  F->SetPoint2({1, 1, 0});
  F->Loaded(nullptr);
  EXPECT_EQ(F->GetInternalFlags() & 0x10, 0);
  // Corners stay in object coordinates.
  S->SetExtrusion({0, 0, -1});
  S->Loaded(nullptr);
  EXPECT_EQ(S->GetPoint1().Y, 1);
}

TEST(Entities, BulgeHalfCircle) {
  for (bool Closed : {false, true}) {
    TDoc D;
    D.C->SetNumberOfPartsInCircle(48);
    auto P = MakeEntity<TkvDXFPolyline>();
    AddVertex(*P, {0, 0, 0}, 1);
    AddVertex(*P, {2, 0, 0});
    P->SetClosed(Closed);
    P->BindAndLoad(D.C);
    ASSERT_EQ(P->PointCount(), 50);
    EXPECT_EQ(P->GetPointsCounts()[0], 49);
    EXPECT_EQ(P->GetPointsCounts()[1], 1);
    EXPECT_NEAR(P->GetPolyPoint(24).Y, -1, 1e-9);
    EXPECT_NEAR(P->GetPolyPoint(49).X, 2, 1e-9);
  }
}

TEST(Entities, PolyfaceWithInconsistentCounts) {
  auto P = MakeEntity<TkvDXFPolyline>();
  P->SetFlags(0x40);
  P->SetMeshM(4);
  P->SetMeshN(2);
  for (int I = 0; I < 4; ++I)
    AddVertex(*P, {double(I), 0, 0});
  for (int I = 0; I < 2; ++I) {
    TkvDXFVertex* V = AddVertex(*P, {0, 0, 0});
    V->SetFlags(128);
    for (int K = 1; K <= 4; ++K)
      V->SetPolyFaceIndex(K, K);
  }
  P->Loaded(nullptr);
  EXPECT_EQ(P->PointCount(), 4);
  ASSERT_NE(P->GetPolyFaceVertexIndexes(), nullptr);
  EXPECT_EQ(P->GetPolyFaceVertexIndexes()->GetCount(), 8);
  EXPECT_EQ(P->GetPointsCounts()[5], 4);
  EXPECT_TRUE(P->GetIsPolyFaceMesh());
}

TEST(Entities, WideSegmentsAndJoins) {
  auto P = MakeEntity<TkvDXFLWPolyline>();
  P->SetGlobalWidth(2);
  AddVertex(*P, {0, 0, 0});
  AddVertex(*P, {10, 0, 0});
  P->Loaded(nullptr);
  ASSERT_NE(P->GetArrows(), nullptr);
  ASSERT_EQ(P->GetArrows()->GetCount(), 4);
  const TFPoint Expected[] = {{0, -1, 0}, {10, -1, 0}, {10, 1, 0}, {0, 1, 0}};
  for (int I = 0; I < 4; ++I) {
    EXPECT_NEAR((*P->GetArrows())[I].X, Expected[I].X, 1e-12);
    EXPECT_NEAR((*P->GetArrows())[I].Y, Expected[I].Y, 1e-12);
  }
  // A right angle: miter at the outer and inner corners.
  AddVertex(*P, {10, 10, 0});
  P->Loaded(nullptr);
  const TFPointList& A = *P->GetArrows();
  ASSERT_EQ(A.GetCount(), 8);
  EXPECT_NEAR(A[1].X, 11, 1e-9);
  EXPECT_NEAR(A[1].Y, -1, 1e-9);
  EXPECT_NEAR(A[2].X, 9, 1e-9);
  EXPECT_NEAR(A[2].Y, 1, 1e-9);
  EXPECT_NEAR(A[4].X, 11, 1e-9);
  // A sharp turn back (under 29 degrees) is not joined.
  auto Q = MakeEntity<TkvDXFLWPolyline>();
  Q->SetGlobalWidth(2);
  AddVertex(*Q, {0, 0, 0});
  AddVertex(*Q, {10, 0, 0});
  AddVertex(*Q, {0, 1, 0});
  Q->Loaded(nullptr);
  EXPECT_NEAR((*Q->GetArrows())[1].X, 10, 1e-9);
}

// The band of a flat polyline is not kept after the load: its box still covers it and the band
// built later is the one the load made. Raised or thick ones keep theirs, raised.
TEST(Entities, WidthBandKeptOnlyWhenRaised) {
  for (const double Elevation : {0.0, 3.0}) {
    auto P = MakeEntity<TkvDXFLWPolyline>();
    P->SetGlobalWidth(2);
    P->SetElevation(Elevation);
    AddVertex(*P, {0, 0, 0});
    AddVertex(*P, {10, 0, 0});
    P->Loaded(nullptr);
    EXPECT_EQ(P->KeepsArrows(), Elevation != 0) << Elevation;
    const TFRect Box = P->GetBox();
    EXPECT_EQ(Box.Top, 1) << Elevation;
    EXPECT_EQ(Box.Bottom, -1) << Elevation;
    TFPointList Built;
    P->BuildWidthOutline(nullptr, nullptr, Built);
    ASSERT_EQ(Built.GetCount(), 4);
    ASSERT_NE(P->GetArrows(), nullptr);
    EXPECT_TRUE(P->KeepsArrows());
    const TFPointList& Kept = *P->GetArrows();
    ASSERT_EQ(Kept.GetCount(), 4);
    for (int32_t I = 0; I < 4; ++I) {
      EXPECT_EQ(Kept[I].X, Built[I].X);
      EXPECT_EQ(Kept[I].Y, Built[I].Y);
      EXPECT_EQ(Kept[I].Z, Elevation);
    }
  }
  // No width: nothing built, nothing kept.
  auto Thin = MakeEntity<TkvDXFLWPolyline>();
  AddVertex(*Thin, {0, 0, 0});
  AddVertex(*Thin, {10, 0, 0});
  Thin->Loaded(nullptr);
  TFPointList Built;
  Built.Add({1, 2, 3});
  Thin->BuildWidthOutline(nullptr, nullptr, Built);
  EXPECT_EQ(Built.GetCount(), 0);
  EXPECT_EQ(Thin->GetArrows(), nullptr);
}

// Curves and polylines let their points go after the load and make the same ones again when
// asked; what depends on more than their own data (a thickness, an elevation, an ellipse) keeps
// them.
TEST(Entities, PointsMadeAgainWhenAsked) {
  TDoc D;
  D.C->SetNumberOfPartsInCircle(24);
  auto Circle = MakeEntity<TkvDXFCircle>();
  Circle->SetPoint({1, 2, 0});
  Circle->SetRadius(3);
  auto Arc = SlantedArc(30, 200);
  auto Bulged = ExtrudedBulges();
  auto Spatial = MakeEntity<TkvDXFPolyline>();
  Spatial->SetPolyline3D(true);
  AddVertex(*Spatial, {0, 0, 1});
  AddVertex(*Spatial, {3, 1, 2});
  auto Thick = MakeEntity<TkvDXFCircle>();
  Thick->SetRadius(3);
  Thick->SetZThick(2);
  auto Ellipse = MakeEntity<TkvDXFEllipse>();
  Ellipse->SetEndPoint({4, 0, 0});
  Ellipse->SetRatio(0.5);
  auto Raised = MakeEntity<TkvDXFLWPolyline>();
  Raised->SetElevation(2);
  AddVertex(*Raised, {0, 0, 0}, 0.5);
  AddVertex(*Raised, {3, 1, 0});
  // Packed vertices without bulges: their box is taken from the vertices, not from points made.
  auto Straight = MakeEntity<TkvDXFLWPolyline>();
  Straight->SetPackedVertices(std::vector<TFPoint>{{0, 0, 0}, {3, 1, 0}, {3, 1, 0}, {-2, 5, 0}},
                              std::vector<double>{0, 0, 0, 0}, {}, {});
  Straight->SetClosed(true);
  // NaN and -0 coordinates widen the box as they widen it point by point.
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  auto Odd = MakeEntity<TkvDXFLWPolyline>();
  Odd->SetPackedVertices(
      std::vector<TFPoint>{{NaN, 1, 0}, {-0.0, NaN, 0}, {2, -0.0, 0}, {0, 3, 0}, {NaN, NaN, 0}}, {},
      {}, {});
  auto OwnZ = MakeEntity<TkvDXFPolyline>();
  OwnZ->SetPackedVertices(std::vector<TFPoint>{{0, 0, 1}, {3, 1, 2}, {5, -1, -4}}, {}, {}, {});
  auto Extruded = MakeEntity<TkvDXFLWPolyline>();
  Extruded->SetPackedVertices(std::vector<TFPoint>{{0, 0, 0}, {3, 1, 0}, {5, -1, 0}}, {}, {}, {});
  Extruded->SetExtrusion({0.0207, 0.324, 0.9458});
  const struct {
    TkvCADBasePolyline* E;
    bool Drops;
    int32_t Points; // 0: any
  } Cases[] = {{Circle.get(), true, 25},  {Arc.get(), true, 25},     {Bulged.get(), true, 51},
               {Spatial.get(), true, 2},  {Thick.get(), false, 0},   {Ellipse.get(), false, 0},
               {Raised.get(), false, 0},  {Straight.get(), true, 4}, {OwnZ.get(), true, 3},
               {Extruded.get(), true, 3}, {Odd.get(), true, 5}};
  for (const auto& C : Cases) {
    TkvCADBasePolyline* E = C.E;
    E->BindAndLoad(D.C);
    EXPECT_EQ(E->PointsDropped(), C.Drops) << EntityClassName(E);
    const TFRect Box = E->GetBox();
    TFPointList First;
    First.Assign(E->GetPolyPoints());
    EXPECT_FALSE(E->PointsDropped());
    ASSERT_GT(First.GetCount(), 1) << EntityClassName(E);
    if (C.Points) {
      EXPECT_EQ(First.GetCount(), C.Points) << EntityClassName(E);
    }
    TFRect Around = BadFRect;
    for (const TFPoint& P : First)
      ExpandFRect(Around, P);
    EXPECT_EQ(std::memcmp(&Around, &Box, sizeof(TFRect)), 0) << EntityClassName(E);
    E->DropPoints();
    EXPECT_EQ(E->PointsDropped(), C.Drops);
    ASSERT_EQ(E->PointCount(), First.GetCount());
    EXPECT_EQ(std::memcmp(E->GetPolyPoints().List(), First.List(),
                          sizeof(TFPoint) * size_t(First.GetCount())),
              0)
        << EntityClassName(E);
  }
}

// Packed vertices answer whether any has a width as their vertex objects do: zeros, a -0 and a
// NaN among them.
TEST(Entities, PackedWidthsAsVertexWidths) {
  const std::vector<TFPoint> Points{{0, 0, 0}, {3, 1, 0}, {5, -1, 0}};
  const struct {
    std::vector<double> Start, End;
  } Cases[] = {{{}, {}},          {{0, 0, 0}, {0, 0, 0}}, {{0, -0.0, 0}, {}},
               {{0, 0.5, 0}, {}}, {{}, {0, 0, 2}},        {{NAN, 0, 0}, {}}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(&C - Cases);
    auto Packed = MakeEntity<TkvDXFLWPolyline>();
    Packed->SetPackedVertices(Points, {}, C.Start, C.End);
    auto Objects = MakeEntity<TkvDXFLWPolyline>();
    for (size_t I = 0; I < Points.size(); ++I)
      AddVertex(*Objects, Points[I], 0, C.Start.empty() ? 0 : C.Start[I],
                C.End.empty() ? 0 : C.End[I]);
    ASSERT_TRUE(Packed->HasPackedVertices());
    EXPECT_EQ(Packed->HasWidth(true), Objects->HasWidth(true));
  }
}

// A draw reads let-go points from a list of its own: the very points making them again in the
// entity gives (a polyline's counts per vertex too), while the entity keeps none. A value
// changed after the drop that the points depend on (an elevation) is not read past: the entity
// makes them as before.
TEST(Entities, LetGoPointsReadWithoutKeepingThem) {
  TDoc D;
  D.C->SetNumberOfPartsInCircle(24);
  auto Circle = MakeEntity<TkvDXFCircle>();
  Circle->SetPoint({1, 2, 0});
  Circle->SetRadius(3);
  auto Arc = SlantedArc(200, 30);
  auto Wide = MakeEntity<TkvDXFPolyline>();
  AddVertex(*Wide, {0, 0, 0}, 0.4, 1, 2);
  AddVertex(*Wide, {5, 1, 0}, 0, 2, 0.5);
  AddVertex(*Wide, {6, -3, 0});
  auto Closed = MakeEntity<TkvDXFLWPolyline>();
  const std::vector<TFPoint> Points{{0, 0, 0}, {3, 1, 0}, {3, 1, 0}, {5, -1, 0}, {1e6, 2, 0}};
  // A closing arc, a repeated vertex, a half turn, a huge bulge and a NaN one.
  Closed->SetPackedVertices(Points, std::vector<double>{0.7, 1, 1e300, NAN, -0.3}, {}, {});
  Closed->SetClosed(true);
  auto Bulged = ExtrudedBulges();
  auto Spatial = MakeEntity<TkvDXFPolyline>();
  Spatial->SetPolyline3D(true);
  AddVertex(*Spatial, {0, 0, 1});
  AddVertex(*Spatial, {3, 1, 2}, 0.5);
  AddVertex(*Spatial, {4, 1, 2});
  auto Raised = MakeEntity<TkvDXFLWPolyline>();
  AddVertex(*Raised, {0, 0, 0}, 0.5);
  AddVertex(*Raised, {3, 1, 0});
  const struct {
    TkvCADBasePolyline* E;
    double LaterElevation;
  } Cases[] = {{Closed.get(), 0}, {Bulged.get(), 0}, {Spatial.get(), 0}, {Raised.get(), 2},
               {Circle.get(), 0}, {Arc.get(), 0},    {Wide.get(), 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(&C - Cases);
    auto* Poly = dynamic_cast<TkvDXFPolyline*>(C.E);
    C.E->BindAndLoad(D.C);
    ASSERT_TRUE(C.E->PointsDropped());
    if (C.LaterElevation != 0) Poly->SetElevation(C.LaterElevation);
    TFPointList Scratch;
    Scratch.Add({7, 7, 7});
    TFPointList Read;
    Read.Assign(C.E->PolyPointsIn(Scratch));
    TkvIntegerList ReadCounts;
    if (Poly && C.LaterElevation == 0) {
      TFPointList Again;
      ASSERT_TRUE(Poly->MakePointsAndCounts(Again, &ReadCounts));
      ASSERT_EQ(Again.GetCount(), Read.GetCount());
    }
    EXPECT_EQ(C.E->PointsDropped(), C.LaterElevation == 0);
    const TFPointList& Made = C.E->GetPolyPoints();
    ASSERT_GT(Made.GetCount(), 1);
    ASSERT_EQ(Read.GetCount(), Made.GetCount());
    EXPECT_EQ(std::memcmp(Read.List(), Made.List(), sizeof(TFPoint) * size_t(Made.GetCount())), 0);
    if (ReadCounts.GetCount() > 0) {
      const TkvIntegerList& Counts = Poly->GetPointsCounts();
      ASSERT_EQ(ReadCounts.GetCount(), Counts.GetCount());
      for (int32_t I = 0; I < Counts.GetCount(); ++I)
        EXPECT_EQ(ReadCounts[I], Counts[I]) << I;
    }
  }
}

// Made into a list of its own (a helper drawing ahead), a polyline of straight segments takes
// room for its points: not for the arcs each vertex could have had, which would be zeroed for
// nothing at every draw.
TEST(Entities, LetGoPointsTakeTheRoomTheyNeed) {
  TDoc D;
  D.C->SetNumberOfPartsInCircle(24);
  auto Straight = MakeEntity<TkvDXFLWPolyline>();
  for (int I = 0; I < 100; ++I)
    AddVertex(*Straight, {double(I), double(I % 7), 0});
  Straight->BindAndLoad(D.C);
  ASSERT_TRUE(Straight->PointsDropped());
  TFPointList Made;
  ASSERT_TRUE(Straight->MakeLetGoPoints(Made));
  EXPECT_EQ(Made.GetCount(), 100);
  EXPECT_LE(Made.GetCapacity(), 2 * Made.GetCount());
}

// The band a draw builds reads the polyline only: its let-go points stay let go, its settled
// width and pattern stay, and the band is the one built from the points made again.
TEST(Entities, WidthBandBuiltWithoutChangingThePolyline) {
  TDoc D;
  D.C->SetNumberOfPartsInCircle(24);
  auto P = MakeEntity<TkvDXFLWPolyline>();
  AddVertex(*P, {0, 0, 0}, 0.4, 1, 2);
  AddVertex(*P, {5, 1, 0}, 0, 2, 0.5);
  AddVertex(*P, {6, -3, 0}, -1, 0.5, 0.5);
  AddVertex(*P, {9, -3, 0});
  P->BindAndLoad(D.C);
  ASSERT_TRUE(P->PointsDropped());
  ASSERT_FALSE(P->KeepsArrows());
  const double Global = P->GetGlobalWidth();
  TkvLines Dashes;
  Dashes.AddTick(2);
  Dashes.AddTick(-1);
  for (TkvLines* Lines : {static_cast<TkvLines*>(nullptr), &Dashes}) {
    SCOPED_TRACE(Lines ? "dashed" : "solid");
    TFPointList Drawn;
    P->BuildWidthOutline(Lines, nullptr, Drawn);
    EXPECT_TRUE(P->PointsDropped());
    EXPECT_FALSE(P->KeepsArrows());
    EXPECT_EQ(P->GetArrowsLines(), nullptr);
    EXPECT_EQ(P->GetGlobalWidth(), Global);
    // The same band from the polyline's own points.
    P->GetPolyPoints();
    TFPointList Kept;
    P->BuildWidthOutline(Lines, nullptr, Kept);
    P->DropPoints();
    ASSERT_GT(Drawn.GetCount(), 4);
    ASSERT_EQ(Drawn.GetCount(), Kept.GetCount());
    EXPECT_EQ(std::memcmp(Drawn.List(), Kept.List(), sizeof(TFPoint) * size_t(Kept.GetCount())), 0);
  }
}

// The ends a draw takes from an arc without its points are the ends of its points, to the bit.
TEST(Entities, ArcEndsAreTheEndsOfItsPoints) {
  TDoc D;
  const struct {
    double Start, End, Radius;
    int32_t Parts;
  } Cases[] = {{30, 200, 3, 24}, {350, 10, 0.7, 72}, {0, 360, 5, 48}, {123.4, 123.5, 1e4, 7}};
  for (const auto& C : Cases) {
    D.C->SetNumberOfPartsInCircle(C.Parts);
    auto A = MakeEntity<TkvDXFArc>();
    A->SetPoint({1.5, -2.25, 0.5});
    A->SetRadius(C.Radius);
    A->SetStartAngle(C.Start);
    A->SetEndAngle(C.End);
    A->BindAndLoad(D.C);
    ASSERT_TRUE(A->PointsDropped());
    TFPoint First, Last;
    A->ArcEnds(First, Last);
    const TFPointList& P = A->GetPolyPoints();
    ASSERT_EQ(P.GetCount(), C.Parts + 1);
    EXPECT_EQ(std::memcmp(&First, P.List(), sizeof(TFPoint)), 0) << C.Start;
    EXPECT_EQ(std::memcmp(&Last, P.List() + C.Parts, sizeof(TFPoint)), 0) << C.Start;
  }
}

TEST(Entities, TaperedBulgeEndsAtEndWidth) {
  auto P = MakeEntity<TkvDXFPolyline>();
  AddVertex(*P, {0, 0, 0}, 1, 0, 4);
  AddVertex(*P, {20, 0, 0});
  P->Loaded(nullptr);
  const TFPointList& A = *P->GetArrows();
  ASSERT_GE(A.GetCount(), 8);
  // The last made quad ends at half width 2.
  const TFPoint C1 = A[A.GetCount() - 3], C2 = A[A.GetCount() - 2];
  EXPECT_NEAR(std::hypot(C1.X - C2.X, C1.Y - C2.Y), 4, 1e-9);
}

// The vertices hold the elevation and the generated points do not: the band of an arc still
// lies in the polyline's plane, at its full width, with or without an extrusion.
TEST(Entities, WideBulgeOfAnElevatedPolyline) {
  for (const TFPoint Extrusion : {TFPoint{0, 0, 1}, TFPoint{0.0207, 0.324, 0.9458}}) {
    auto P = MakeEntity<TkvDXFPolyline>();
    P->SetExtrusion(Extrusion);
    P->SetElevation(3.5);
    AddVertex(*P, {0, 0, 3.5}, 1, 0.5, 0.5);
    AddVertex(*P, {2, 0, 3.5}, 1, 0.5, 0.5);
    P->SetClosed(true);
    P->Loaded(nullptr);
    ASSERT_NE(P->GetArrows(), nullptr);
    const TFPointList& A = *P->GetArrows();
    ASSERT_GE(A.GetCount(), 8);
    const TFPoint N = NormalizeFPoint(Extrusion);
    for (int32_t Q = 0; Q + 3 < A.GetCount(); Q += 4) {
      const TFPoint Across = SubFPoint(A[Q], A[Q + 3]);
      EXPECT_NEAR(std::hypot(Across.X, Across.Y, Across.Z), 0.5, 1e-9) << Q;
      // No part of the width leans out of the plane.
      EXPECT_NEAR(Across.X * N.X + Across.Y * N.Y + Across.Z * N.Z, 0, 1e-9) << Q;
    }
  }
}

TEST(Entities, ArcAngles) {
  struct TCase {
    double S, E, Sweep;
  };
  for (const TCase& T :
       {TCase{350, 10, 20}, TCase{10, 400, 390}, TCase{180, 90, 270}, TCase{10, 10, 0}}) {
    auto A = MakeEntity<TkvDXFArc>();
    A->SetRadius(2);
    A->SetStartAngle(T.S);
    A->SetEndAngle(T.E);
    double R1, R2, S, E, Sn, Cs;
    A->GetArcParams(R1, R2, S, E, Sn, Cs);
    EXPECT_NEAR(E - S, T.Sweep, 1e-9) << T.S << " " << T.E;
    EXPECT_NEAR(A->GetLength(), T.Sweep * M_PI / 180 * 2, 1e-9);
    A->Loaded(nullptr);
    EXPECT_EQ(A->PointCount(), GetDefaultNumberOfPartsInCircle() + 1);
  }
  auto A = MakeEntity<TkvDXFArc>();
  A->SetRadius(0);
  EXPECT_EQ(A->GetRadius(), 0);
  A->SetStartAngle(10);
  A->SetEndAngle(10);
  EXPECT_TRUE(A->GetClosed());
}

TEST(Entities, EllipseExtrudedOnce) {
  auto E = MakeEntity<TkvDXFEllipse>();
  E->SetPoint({1, 2, 3});
  E->SetRadPt({4, 0, 0});
  E->SetRatio(0.5);
  E->SetExtrusion({0, 0, -1});
  E->Loaded(nullptr);
  const TFPoint C1 = E->GetPoint(), R1 = E->GetRadPt();
  EXPECT_NEAR(C1.X, -1, 1e-12);
  EXPECT_NEAR(C1.Z, -3, 1e-12);
  EXPECT_NEAR(R1.X, -4, 1e-12);
  E->Loaded(nullptr);
  EXPECT_EQ(E->GetPoint().X, C1.X);
  EXPECT_EQ(E->GetRadPt().X, R1.X);
  // The generated points are back in world coordinates.
  EXPECT_NEAR(E->GetPolyPoint(0).X, 5, 1e-9);
  EXPECT_NEAR(E->GetPolyPoint(0).Z, 3, 1e-9);
  auto V = MakeEntity<TkvDXFEllipse>();
  V->SetRadPt({0, 5, 0});
  EXPECT_NEAR(V->GetAngle(), M_PI / 2, 1e-12);
}

TEST(Entities, SplineFromFitPoints) {
  auto S = MakeEntity<TkvDXFSpline>();
  S->Fit().AppendArray({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 3, 0}});
  S->Loaded(nullptr);
  ASSERT_EQ(S->PointCount(), 72);
  EXPECT_EQ(S->GetPolyPoint(0).X, 0);
  EXPECT_EQ(S->GetPolyPoint(71).X, 4);
  EXPECT_EQ(S->GetPolyPoint(71).Y, 3);
}

TEST(Entities, RationalQuarterCircle) {
  for (uint8_t Degree : {2, 3}) {
    auto S = MakeEntity<TkvDXFSpline>();
    S->SetDegree(Degree);
    S->SetFlags(TkvDXFSpline::cFlagRational);
    const double W = std::sqrt(0.5);
    if (Degree == 2) {
      S->Controls().AppendArray({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
      for (float K : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f})
        S->AddKnot(K);
      for (double Wt : {1.0, W, 1.0})
        S->AddWeight(float(Wt));
    } else {
      // The same arc raised to degree 3.
      const double W1 = (1 + 2 * W) / 3, T = (2 * W / 3) / W1;
      S->Controls().AppendArray({{1, 0, 0}, {1, T, 0}, {T, 1, 0}, {0, 1, 0}});
      for (float K : {0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f})
        S->AddKnot(K);
      for (double Wt : {1.0, W1, W1, 1.0})
        S->AddWeight(float(Wt));
    }
    S->Loaded(nullptr);
    ASSERT_GT(S->PointCount(), 4);
    for (const TFPoint& P : S->GetPolyPoints())
      EXPECT_NEAR(std::hypot(P.X, P.Y), 1, 1e-6) << int(Degree);
  }
}

TEST(Entities, Helix) {
  auto H = MakeEntity<TkvCADHelix>();
  H->SetStart({1, 0, 0});
  H->SetRadius(1);
  H->SetTurns(2.5);
  H->SetTurnHeight(2);
  H->Loaded(nullptr);
  EXPECT_EQ(H->FitCount(), 41);
  EXPECT_NEAR(H->GetFitPoint(40).Z, 5, 1e-9);
  EXPECT_NEAR(H->GetFitPoint(40).X, -1, 1e-9);
  EXPECT_EQ(H->PointCount(), 40 * 24);
  H->SetTurns(0);
  H->SetStart({1, 0, 7});
  H->Loaded(nullptr);
  EXPECT_EQ(H->FitCount(), 1);
  ASSERT_EQ(H->PointCount(), 1);
  EXPECT_EQ(H->GetPolyPoint(0).Z, 0);
}

TEST(Entities, LineAngleAndLengthSetters) {
  struct TCase {
    const char* Name;
    TFPoint P0, P1;
    bool SetsAngle;
    double Value;
    TFPoint Out;
  };
  const TCase Cases[] = {
      {"quarter turn keeps Z", {0, 0, 0}, {2, 0, 5}, true, 90, {0, 2, 5}},
      {"reduced to one turn", {1, 1, 0}, {2, 1, 0}, true, 540, {0, 1, 0}},
      {"zero length unchanged", {1, 1, 0}, {1, 1, 3}, true, 45, {1, 1, 3}},
      {"huge angle ignored", {0, 0, 0}, {2, 0, 0}, true, 3e9, {2, 0, 0}},
      {"stretched along", {1, 0, 0}, {4, 4, 0}, false, 10, {7, 8, 0}},
      {"negative flips", {0, 0, 0}, {0, 2, 0}, false, -1, {0, -1, 0}},
      {"zero collapses", {1, 2, 3}, {4, 5, 6}, false, 0, {1, 2, 3}},
      {"tiny line collapses", {0, 0, 0}, {0.0005, 0, 0}, false, 5, {0, 0, 0}},
      {"equal points unchanged", {1, 1, 1}, {1, 1, 1}, false, 5, {1, 1, 1}},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    auto L = MakeEntity<TkvDXFLine>();
    L->SetPoint(T.P0);
    L->SetPoint1(T.P1);
    if (T.SetsAngle)
      L->SetAngle(T.Value);
    else
      L->SetLength(T.Value);
    EXPECT_NEAR(L->GetPoint1().X, T.Out.X, 1e-9);
    EXPECT_NEAR(L->GetPoint1().Y, T.Out.Y, 1e-9);
    EXPECT_NEAR(L->GetPoint1().Z, T.Out.Z, 1e-9);
    EXPECT_EQ(L->GetPoint(), T.P0);
  }
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint1({-1, -1, 0});
  EXPECT_NEAR(L->GetAngle(), 225, 1e-9);
  L->SetPoint1({0, -3, 4});
  EXPECT_NEAR(L->GetAngle(), 270, 1e-9);
  EXPECT_NEAR(L->GetLength(), 5, 1e-12);
}

TEST(Entities, VertexFaceIndexes) {
  auto V = MakeEntity<TkvDXFVertex>();
  EXPECT_EQ(V->GetPolyFaceIndex(1), -1);
  EXPECT_EQ(V->GetPolyFaceVertexIndex1(), 0);
  V->SetPolyFaceIndex(0, 9);
  V->SetPolyFaceIndex(5, 9);
  EXPECT_FALSE(V->HasPolyFaceIndexes());
  V->SetPolyFaceIndex(3, -7);
  ASSERT_TRUE(V->HasPolyFaceIndexes());
  EXPECT_EQ(V->GetPolyFaceIndex(1), 0);
  EXPECT_EQ(V->GetPolyFaceVertexIndex3(), -7);
  EXPECT_EQ(V->GetPolyFaceIndex(5), -1);
  V->SetPolyFaceVertexIndex(4, 12);
  EXPECT_EQ(V->GetPolyFaceIndex(4), 12);
  // A copy owns its own record.
  auto W = MakeEntity<TkvDXFVertex>();
  W->AssignEntity(V.get());
  V->SetPolyFaceIndex(3, 1);
  EXPECT_EQ(W->GetPolyFaceIndex(3), -7);
  EXPECT_EQ(W->GetPolyFaceIndex(4), 12);
  auto Plain = MakeEntity<TkvDXFVertex>();
  W->AssignEntity(Plain.get());
  EXPECT_FALSE(W->HasPolyFaceIndexes());
}

TEST(Entities, PointOnDefpointsLayerHasNoSymbol) {
  for (const char* Name : {"DEFPOINTS", "defpoints"}) {
    TDoc D; // layer names are looked up without regard to case
    D.C->SetPointDisplayMode(3);
    auto P = MakeEntity<TkvDXFPoint>();
    P->SetLayer(D.C->LayerByName(Name));
    P->BindAndLoad(D.C);
    EXPECT_EQ(P->GetPoints() == nullptr, std::string(Name) == "DEFPOINTS") << Name;
  }
}

namespace {

// A document line type with the dash pattern AParts.
TkvDXFLineType* AddLineType(TkvDXFConverter* C, const std::string& AName,
                            std::initializer_list<double> AParts) {
  auto* LT = static_cast<TkvDXFLineType*>(
      C->NewNamedEntity(C->GetSection(csLTypes), &TkvDXFLineType::StaticClass(), AName));
  LT->GetLines()->Initialize(AParts);
  LT->GetLines()->Loaded(C);
  return LT;
}

} // namespace

TEST(Entities, ThickDashedPolylineHoldsDashPairs) {
  kvLinesInitialize();
  TDoc D;
  TkvDXFLineType* LT = AddLineType(D.C, "DASH4", {4, -1});
  ASSERT_FALSE(LT->GetLines()->IsSolid());
  auto P = MakeEntity<TkvDXFLWPolyline>();
  P->SetLineType(LT);
  AddVertex(*P, {0, 0, 0});
  AddVertex(*P, {10, 0, 0});
  P->Loaded(D.C);
  // Without a thickness the renderer dashes: the chain stays.
  EXPECT_EQ(P->PointCount(), 2);
  EXPECT_EQ(P->GetFlags() & TkvCADBasePolyline::cFlagDashPairs, 0);
  P->SetZThick(2);
  P->Loaded(D.C);
  EXPECT_NE(P->GetFlags() & TkvCADBasePolyline::cFlagDashPairs, 0);
  // The centred pattern: dashes 0-2, 3-7 and 8-10, on the base and on the raised chain.
  ASSERT_EQ(P->PointCount(), 12);
  const double Xs[] = {0, 2, 3, 7, 8, 10};
  for (int I = 0; I < 6; ++I) {
    EXPECT_NEAR(P->GetPolyPoint(I).X, Xs[I], 1e-9) << I;
    EXPECT_EQ(P->GetPolyPoint(I).Z, 0) << I;
    EXPECT_NEAR(P->GetPolyPoint(6 + I).X, Xs[I], 1e-9) << I;
    EXPECT_EQ(P->GetPolyPoint(6 + I).Z, 2) << I;
  }
  // A solid line type: the next load clears the mark and keeps the chain.
  P->SetLineType(D.C->LTypeByName("CONTINUOUS"));
  P->Loaded(D.C);
  EXPECT_EQ(P->GetFlags() & TkvCADBasePolyline::cFlagDashPairs, 0);
  EXPECT_EQ(P->PointCount(), 4);
}

TEST(Entities, DashedWideBands) {
  auto Make = [](bool ACross) {
    auto P = MakeEntity<TkvDXFLWPolyline>();
    P->SetGlobalWidth(2);
    if (ACross) P->SetFlags(P->GetFlags() | 0x200);
    AddVertex(*P, {0, 0, 0});
    AddVertex(*P, {10, 0, 0});
    AddVertex(*P, {10, 10, 0});
    P->Loaded(nullptr);
    return P;
  };
  TkvLines Dash;
  Dash.Initialize({4, -1});
  Dash.Loaded(nullptr);
  // Each leg gives three centred dashes, 0-2, 3-7 and 8-10 along it.
  auto P = Make(false);
  P->CreateWidthSegments(&Dash, nullptr);
  ASSERT_EQ(P->GetArrows()->GetCount(), 24);
  EXPECT_EQ(P->GetArrowsLines(), &Dash);
  const TFPointList& A = *P->GetArrows();
  EXPECT_EQ(A[4], (TFPoint{3, -1, 0}));
  EXPECT_EQ(A[9], (TFPoint{10, -1, 0})); // not joined to the next leg
  EXPECT_EQ(A[12], (TFPoint{11, 0, 0}));
  // Flag $200 mitres the last dash of a leg with the first of the next.
  auto Q = Make(true);
  Q->CreateWidthSegments(&Dash, nullptr);
  ASSERT_EQ(Q->GetArrows()->GetCount(), 24);
  EXPECT_NEAR((*Q->GetArrows())[9].X, 11, 1e-9);
  EXPECT_NEAR((*Q->GetArrows())[9].Y, -1, 1e-9);
  EXPECT_NEAR((*Q->GetArrows())[12].X, 11, 1e-9);
  EXPECT_NEAR((*Q->GetArrows())[12].Y, -1, 1e-9);
  // Too many dashes for one segment: the band is filled solid.
  TkvLines Fine;
  Fine.Initialize({0.001, -0.001});
  Fine.Loaded(nullptr);
  P->CreateWidthSegments(&Fine, nullptr);
  EXPECT_EQ(P->GetArrows()->GetCount(), 8);
}

TEST(Entities, SplineDrawnThroughItsFitPoints) {
  auto S = MakeEntity<TkvDXFSpline>();
  S->Fit().AppendArray({{0, 0, 0}, {1, 2, 0}, {1, 2, 0}, {3, 1, 0}, {4, 3, 0}});
  S->SetFlagsExtented(1);
  S->Loaded(nullptr);
  ASSERT_EQ(S->PointCount(), 4);
  EXPECT_EQ(S->GetPolyPoint(2), (TFPoint{3, 1, 0}));
  // The mode travels with a copy and in the writers' extended data.
  auto C = MakeEntity<TkvDXFSpline>();
  C->AssignEntity(S.get());
  EXPECT_EQ(C->GetFlagsExtented(), 1);
  C->Loaded(nullptr);
  EXPECT_EQ(C->PointCount(), 4);
  TkvCADExtendedData X;
  ASSERT_TRUE(C->GetExtData(&X));
  EXPECT_EQ(X.GetDataInt(X.IndexOfCode(1071)), 1);
  // Without the mode the curve is interpolated.
  C->SetFlagsExtented(0);
  C->Loaded(nullptr);
  EXPECT_GT(C->PointCount(), 4);
  TkvCADExtendedData None;
  EXPECT_FALSE(C->GetExtData(&None));
}

// The geometry made ahead of Loaded is the geometry Loaded makes; what must run in order (a
// thickness, an unbound entity, arcs kept as entities, an ellipse) is left to Loaded.
TEST(Entities, GeometryPreparedAheadOfLoaded) {
  TDoc D;
  D.C->SetNumberOfPartsInCircle(20);
  auto MakePolyline = [&] {
    auto P = MakeEntity<TkvDXFLWPolyline>();
    AddVertex(*P, {0, 0, 0}, 0.5, 0.2, 0.4);
    AddVertex(*P, {3, 1, 0}, 0, 0.4, 0.1);
    AddVertex(*P, {5, -1, 0});
    P->SetConverter(D.C);
    return P;
  };
  auto MakeArc = [&] {
    auto A = MakeEntity<TkvDXFArc>();
    A->SetPoint({1, 2, 0});
    A->SetRadius(3);
    A->SetStartAngle(30);
    A->SetEndAngle(200);
    A->SetConverter(D.C);
    return A;
  };
  auto Same = [](const TkvCADBasePolyline& A, const TkvCADBasePolyline& B) {
    const TFRect RA = A.GetBox(), RB = B.GetBox();
    return A.PointCount() == B.PointCount() && A.PointCount() > 0 &&
           std::memcmp(A.GetPolyPoints().List(), B.GetPolyPoints().List(),
                       sizeof(TFPoint) * size_t(A.PointCount())) == 0 &&
           std::memcmp(&RA, &RB, sizeof(TFRect)) == 0 && A.GetFlags() == B.GetFlags();
  };
  {
    auto Plain = MakePolyline(), Ahead = MakePolyline();
    Plain->BindAndLoad(D.C);
    EXPECT_TRUE(Ahead->PrepareGeometry(D.C));
    Ahead->BindAndLoad(D.C);
    EXPECT_TRUE(Same(*Plain, *Ahead));
    ASSERT_TRUE(Plain->GetArrows() && Ahead->GetArrows());
    EXPECT_EQ(Plain->GetArrows()->GetCount(), Ahead->GetArrows()->GetCount());
    EXPECT_EQ(Ahead->GetLayer(), Plain->GetLayer());
  }
  {
    auto Plain = MakeArc(), Ahead = MakeArc();
    Plain->BindAndLoad(D.C);
    EXPECT_TRUE(Ahead->PrepareGeometry(D.C));
    Ahead->BindAndLoad(D.C);
    EXPECT_TRUE(Same(*Plain, *Ahead));
    EXPECT_EQ(Ahead->PointCount(), 21);
  }
  // Made ahead, then changed and discarded: the next Loaded makes it again.
  {
    auto A = MakeArc(), Small = MakeArc();
    ASSERT_TRUE(A->PrepareGeometry(D.C));
    A->SetRadius(1);
    A->DiscardPreparedGeometry();
    A->BindAndLoad(D.C);
    Small->SetRadius(1);
    Small->BindAndLoad(D.C);
    EXPECT_TRUE(Same(*A, *Small));
  }
  {
    auto Thick = MakeArc();
    Thick->SetZThick(1);
    EXPECT_FALSE(Thick->PrepareGeometry(D.C));
    auto Unbound = MakeArc();
    Unbound->SetConverter(nullptr);
    EXPECT_FALSE(Unbound->PrepareGeometry(D.C));
    auto E = MakeEntity<TkvDXFEllipse>();
    E->SetConverter(D.C);
    EXPECT_FALSE(E->PrepareGeometry(D.C));
    EXPECT_EQ(E->PointCount(), 0);
  }
  {
    TDoc Import;
    Import.C->SetImportMode(imImport);
    auto P = MakeEntity<TkvDXFLWPolyline>();
    AddVertex(*P, {0, 0, 0}, 1);
    AddVertex(*P, {2, 0, 0});
    P->SetConverter(Import.C);
    EXPECT_FALSE(P->PrepareGeometry(Import.C));
  }
}
