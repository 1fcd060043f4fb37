#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/entities/CurvePolygon.h"
#include "model/kvIterate.h"

namespace {

void AddLine(Tkv2DBoundaryList* APath, TF2DPoint A, TF2DPoint B) {
  auto* L = APath->AddNew<Tkv2DLine>();
  L->SetStartPoint(A);
  L->SetEndPoint(B);
}

std::vector<TF2DPoint> PointsOf(const TF2DPointList& L) {
  return std::vector<TF2DPoint>(L.begin(), L.end());
}

} // namespace

TEST(CurvePolygon, ChainsEdgesOutOfOrderAndReversesThem) {
  auto C = MakeEntity<TkvCADCurvePolygon>();
  EXPECT_EQ(C->GetEntType(), ceCurvePolygon);
  EXPECT_EQ(C->GetBoundaryDataCount(), 0);
  EXPECT_EQ(C->GetBoundaryDataLast(), nullptr);
  Tkv2DBoundaryList* P = C->AddBoundaryList(1);
  AddLine(P, {0, 0}, {1, 0});
  AddLine(P, {0, 1}, {1, 1}); // the third side, reversed
  AddLine(P, {1, 0}, {1, 1});
  AddLine(P, {0, 1}, {0, 0});
  C->Loaded(nullptr);
  ASSERT_EQ(C->GetBoundaries().size(), 1u);
  const std::vector<TF2DPoint> Expected{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  EXPECT_EQ(PointsOf(*C->GetBoundaries()[0]), Expected);
  // The path itself is left in chain order, the reversed edge turned round.
  ASSERT_EQ(C->GetBoundaryDataCount(), 1);
  EXPECT_EQ(P->GetItem(1)->GetStartPoint(), (TF2DPoint{1, 0}));
  EXPECT_EQ(P->GetItem(2)->GetStartPoint(), (TF2DPoint{1, 1}));
  EXPECT_EQ(P->GetItem(2)->GetEndPoint(), (TF2DPoint{0, 1}));
  const TFRect B = C->GetBox();
  EXPECT_EQ(B.Left, 0);
  EXPECT_EQ(B.Top, 1);
  EXPECT_EQ(B.Right, 1);
  EXPECT_EQ(B.Bottom, 0);
  C->Loaded(nullptr); // a second load builds the same
  EXPECT_EQ(PointsOf(*C->GetBoundaries()[0]), Expected);
}

TEST(CurvePolygon, SplitsPathsAndJoinsSmallGaps) {
  struct {
    const char* Name;
    double Gap;
    size_t Polylines;
  } Rows[] = {{"gap 0.004 bridged", 0.004, 1}, {"gap 0.006 splits", 0.006, 2}};
  for (const auto& R : Rows) {
    auto C = MakeEntity<TkvCADCurvePolygon>();
    // A square whose right side is parted from the bottom and the left side by the gap.
    Tkv2DBoundaryList* P = C->AddBoundaryList(7);
    AddLine(P, {0, 0}, {1, 0});
    AddLine(P, {1, R.Gap}, {1, 1});
    AddLine(P, {1, 1}, {0, 1});
    AddLine(P, {0, 1}, {0, R.Gap});
    C->Loaded(nullptr);
    EXPECT_EQ(C->GetBoundaries().size(), R.Polylines) << R.Name;
    EXPECT_EQ(size_t(C->GetBoundaryDataCount()), R.Polylines) << R.Name;
    EXPECT_EQ(C->GetBoundaryDataLast()->GetBoundaryType(), 7) << R.Name;
  }

  // Two closed loops in one path become two paths, the second of the first's type.
  auto C = MakeEntity<TkvCADCurvePolygon>();
  Tkv2DBoundaryList* P = C->AddBoundaryList(3);
  AddLine(P, {0, 0}, {4, 0});
  AddLine(P, {5, 5}, {6, 5});
  AddLine(P, {4, 0}, {0, 3});
  AddLine(P, {6, 5}, {5, 6});
  AddLine(P, {0, 3}, {0, 0});
  AddLine(P, {5, 6}, {5, 5});
  C->Loaded(nullptr);
  ASSERT_EQ(C->GetBoundaryDataCount(), 2);
  EXPECT_EQ(C->GetBoundaryData(0)->GetCount(), 3);
  EXPECT_EQ(C->GetBoundaryData(1)->GetCount(), 3);
  EXPECT_EQ(C->GetBoundaryData(1)->GetBoundaryType(), 3);
  ASSERT_EQ(C->GetBoundaries().size(), 2u);
  EXPECT_EQ(C->GetBoundaries()[1]->GetCount(), 4);
  // The rest keeps the order the chaining left it in.
  EXPECT_EQ(C->GetBoundaries()[1]->GetFirst(), (TF2DPoint{6, 5}));
  EXPECT_THROW(C->GetBoundaryData(2), EListError);
}

TEST(CurvePolygon, PathTypesDecideWhatIsFilled) {
  struct {
    uint8_t Type;
    bool Solid, Hatch;
  } Rows[] = {{32, false, true}, {36, true, true}, {128, false, false}, {129, false, false}};
  for (const auto& R : Rows) {
    TkvCADBoundaryData D;
    Tkv2DBoundaryList* P = D.AddBoundaryList(R.Type);
    AddLine(P, {0, 0}, {1, 0});
    AddLine(P, {1, 0}, {0, 1});
    AddLine(P, {0, 1}, {0, 0});
    for (bool Solid : {true, false}) {
      TkvCADPolyPolygon::TBoundaries Polys;
      D.BuildPolylines(nullptr, &Polys, Solid);
      EXPECT_EQ(Polys.size(), size_t((Solid ? R.Solid : R.Hatch) ? 1 : 0))
          << int(R.Type) << (Solid ? " solid" : " hatch");
    }
  }
}

// A text box (path flag 8) keeps the fill off its text, and only that: inside a hole it is
// left out instead of filling the hole again; outside everything it fills nothing.
TEST(CurvePolygon, TextBoxesNeverTurnTheFillOn) {
  auto Square = [](TkvCADCurvePolygon& C, uint8_t AType, double AFrom, double ATo) {
    Tkv2DBoundaryList* P = C.AddBoundaryList(AType);
    const TF2DPoint Corner[] = {{AFrom, AFrom}, {ATo, AFrom}, {ATo, ATo}, {AFrom, ATo}};
    for (int I = 0; I < 4; ++I)
      AddLine(P, Corner[I], Corner[(I + 1) % 4]);
  };
  struct TSquare {
    uint8_t Type;
    double From, To;
  };
  struct TCase {
    const char* Name;
    std::vector<TSquare> Squares;
    uint8_t Style;
    std::vector<double> Kept; // the left edges of the boundaries that stay
  } Cases[] = {
      {"in a hole", {{7, 0, 30}, {22, 5, 25}, {10, 10, 20}}, 0, {0, 5}},
      {"in the fill", {{7, 0, 30}, {10, 10, 20}}, 0, {0, 10}},
      {"in an island's fill",
       {{7, 0, 30}, {22, 5, 25}, {2, 8, 22}, {10, 10, 20}},
       0,
       {0, 5, 8, 10}},
      {"outside", {{7, 0, 30}, {10, 40, 50}}, 0, {0}},
      {"in the fill, outer style", {{7, 0, 30}, {22, 5, 25}, {10, 1, 3}}, 1, {0, 5, 1}},
      {"island of an island, outer style", {{7, 0, 30}, {22, 5, 25}, {2, 8, 22}}, 1, {0, 5}},
      {"ignore style", {{7, 0, 30}, {22, 5, 25}, {10, 1, 3}}, 2, {0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto P = MakeEntity<TkvCADCurvePolygon>();
    for (const TSquare& S : C.Squares)
      Square(*P, S.Type, S.From, S.To);
    P->SetIslandStyle(C.Style);
    P->Loaded(nullptr);
    std::vector<double> Kept;
    for (const auto& B : P->GetBoundaries())
      Kept.push_back((*B)[0].X);
    EXPECT_EQ(Kept, C.Kept);
  }
}

TEST(CurvePolygon, ArcEdgesJoinWithTheirGeneratedEnds) {
  // A half disc: a diameter and a half circle stored from the far end.
  auto C = MakeEntity<TkvCADCurvePolygon>();
  Tkv2DBoundaryList* P = C->AddBoundaryList(1);
  AddLine(P, {-1, 0}, {1, 0});
  auto* A = P->AddNew<Tkv2DArc>();
  A->SetRadius(1);
  A->SetStartParam(0);
  A->SetEndParam(180);
  A->SetCounterClockWise(true);
  C->Loaded(nullptr);
  ASSERT_EQ(C->GetBoundaries().size(), 1u);
  const TF2DPointList& L = *C->GetBoundaries()[0];
  EXPECT_EQ(L.GetCount(), GetDefaultNumberOfPartsInCircle() + 2);
  EXPECT_NEAR(L.GetLast().X, -1, 1e-9);
  EXPECT_NEAR(C->GetBox().Top, 1, 1e-9);
}

TEST(CurvePolygon, ObjectCoordinates) {
  TDocPtr Doc = NewDoc(); // outlives the entity bound to it
  auto C = MakeEntity<TkvCADCurvePolygon>();
  C->SetElevation({5, 6, 7});
  EXPECT_EQ(C->GetElevation(), (TFPoint{0, 0, 7}));
  EXPECT_TRUE(C->NeedsOCSMatrix());
  C->SetElevation({});
  EXPECT_FALSE(C->NeedsOCSMatrix());

  C->SetExtrusion({0, 0, -1});
  Tkv2DBoundaryList* P = C->AddBoundaryList(1);
  AddLine(P, {1, 1}, {3, 1});
  AddLine(P, {3, 1}, {3, 2});
  AddLine(P, {3, 2}, {1, 1});
  C->BindAndLoad(Doc.get());
  EXPECT_EQ(TransformFPoint({1, 0, 0}, C->GetMatrix()), (TFPoint{-1, 0, 0}));

  // The walk sees the mirrored matrix; the record is as it was afterwards.
  TkvCADIterate Rec;
  Rec.Matrix = MakeTranslationMatrix(10, 0, 0);
  Rec.XScale = 2;
  Doc->SetParams(&Rec);
  TFMatrix Seen{};
  float SeenScale = -1;
  C->DoIterate(
      Doc.get(),
      [&](TkvDXFEntity*) {
        Seen = Doc->GetParams()->Matrix;
        SeenScale = Doc->GetParams()->XScale;
        return 1;
      },
      nullptr);
  Doc->SetParams(nullptr);
  EXPECT_EQ(TransformFPoint({1, 0, 0}, Seen), (TFPoint{9, 0, 0}));
  EXPECT_EQ(SeenScale, 0);
  EXPECT_EQ(Rec.Matrix.E0, (TFPoint{10, 0, 0}));
  EXPECT_EQ(Rec.XScale, 2);

  // The box is given in world coordinates outside import mode.
  const TFRect B = C->GetBox();
  EXPECT_EQ(B.Left, -3);
  EXPECT_EQ(B.Right, -1);
  int Corners = 0;
  EXPECT_FALSE(C->GetBoxPoints([&](const TFPoint&) { ++Corners; }, true));
  EXPECT_EQ(Corners, 8);
}

TEST(CurvePolygon, BoundaryDataIsOwnedOnce) {
  auto C = MakeEntity<TkvCADCurvePolygon>();
  TkvCADBoundaryData* Own = C->GetBoundaryDataObject();
  // Giving it its own object again does nothing.
  EXPECT_TRUE(C->InsertEntity(0, TkvEntityPtr<>(Own)));
  EXPECT_EQ(C->GetBoundaryDataObject(), Own);
  auto* Other = NewEntity<TkvCADBoundaryData>();
  AddLine(Other->AddBoundaryList(1), {0, 0}, {1, 0});
  EXPECT_TRUE(C->InsertEntity(0, TkvEntityPtr<>(Other)));
  EXPECT_EQ(C->GetBoundaryDataObject(), Other);
  EXPECT_EQ(C->GetBoundaryDataCount(), 1);

  auto D = MakeEntity<TkvCADCurvePolygon>();
  D->AssignEntity(C.get());
  ASSERT_EQ(D->GetBoundaryDataCount(), 1);
  EXPECT_NE(D->GetBoundaryData(0)->GetItem(0), C->GetBoundaryData(0)->GetItem(0));
  EXPECT_TRUE(D->GetBoundaryData(0)->IsBoundaryEqual(*C->GetBoundaryData(0)));
}
