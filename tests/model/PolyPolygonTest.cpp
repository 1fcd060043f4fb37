/*
 * Checks how a load completes polygon entities: contours are closed, the box is computed and the
 * fill is generated, and a wipeout turns its clip points into a frame. Small subclasses count
 * fills or add a contour during the load, so the tests can see which hooks ran. The box may also
 * be prepared before the load, and both ways must end in the same result. The gradient test covers
 * names, angles, colours and copying.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <span>
#include <tuple>
#include <vector>

#include "foundation/kvColors.h"
#include "foundation/kvGeometryBox.h"
#include "model/entities/GradientPolygon.h"
#include "model/entities/PolyPolygonWipeout.h"

namespace {

// Counts fill requests instead of making a fill, which shows that a load without contours asks for
// none.
class TCountingPolygon : public TkvCADPolyPolygon {
public:
  void GenerateFill() override { ++Fills; }
  int Fills = 0;
};

// Makes one more contour at its first load, as the fill classes make theirs.
class TGeneratingPolygon : public TkvCADPolyPolygon {
public:
  void GenerateBoundaries(TkvDXFConverter*) override {
    // X 12 lies beyond the 4 reached by the contour the test adds, so a box made before this
    // contour existed would be seen to be too small.
    if (!Made) AddBoundary().AppendArray({TF2DPoint{10, 10}, TF2DPoint{12, 14}});
    Made = true;
  }
  bool Made = false;
};

} // namespace

TEST(PolyPolygon, LoadClosesContoursAndBoxes) {
  auto P = TkvEntityPtr<TCountingPolygon>(NewEntity<TCountingPolygon>());
  P->Loaded(nullptr);
  EXPECT_EQ(P->Fills, 0);
  EXPECT_EQ(P->GetBox().Bottom, BadFRect.Bottom);

  // A null slot must survive the load; it also shifts the triangle to index 1 and the empty
  // contour to index 2.
  P->Boundaries().push_back(nullptr);
  P->AddBoundary().AppendArray({TF2DPoint{0, 0}, TF2DPoint{4, 0}, TF2DPoint{4, 3}});
  P->AddBoundary(); // empty: stays empty
  P->Loaded(nullptr);
  // Three points become four, because the load appends the first point to close the contour.
  ASSERT_EQ(P->GetBoundaries()[1]->GetCount(), 4);
  EXPECT_EQ(P->GetBoundaries()[1]->GetLast(), (TF2DPoint{0, 0}));
  EXPECT_EQ(P->GetBoundaries()[2]->GetCount(), 0);
  const TFRect B = P->GetBox();
  EXPECT_EQ(B.Left, 0);
  EXPECT_EQ(B.Right, 4);
  EXPECT_EQ(B.Bottom, 0);
  EXPECT_EQ(B.Top, 3);
  EXPECT_EQ(P->Fills, 1);
  P->Loaded(nullptr); // already closed: no further point
  EXPECT_EQ(P->GetBoundaries()[1]->GetCount(), 4);

  auto C = MakeEntity<TkvCADPolyPolygon>();
  C->AssignEntity(P.get());
  ASSERT_EQ(C->GetBoundaries().size(), 1u); // nil and empty contours skipped
  EXPECT_EQ(C->GetBoundaries()[0]->GetCount(), 4);
  EXPECT_EQ(C->GetHatchName(), "SOLID");
}

// Contours closed and boxed ahead make the load's own contours and box; a contour added after
// is still seen, and a class of its own makes its contours in the load.
TEST(PolyPolygon, BoxMadeAheadIsTheLoadsBox) {
  auto Fill = [](TkvCADPolyPolygon& P) {
    P.AddBoundary().AppendArray({TF2DPoint{0, 0}, TF2DPoint{4, 0}, TF2DPoint{4, 3}});
  };
  struct TRow {
    const char* Name;
    bool Subclass;
    bool AddAfter;
  };
  for (const TRow& R : {TRow{"plain", false, false}, TRow{"contour added after", false, true},
                        TRow{"subclass", true, false}}) {
    SCOPED_TRACE(R.Name);
    TkvEntityPtr<TkvCADPolyPolygon> Plain(R.Subclass ? NewEntity<TGeneratingPolygon>()
                                                     : NewEntity<TkvCADPolyPolygon>());
    TkvEntityPtr<TkvCADPolyPolygon> Ahead(R.Subclass ? NewEntity<TGeneratingPolygon>()
                                                     : NewEntity<TkvCADPolyPolygon>());
    Fill(*Plain);
    Fill(*Ahead);
    // The sole difference between the two polygons: this one computes its box before the load.
    Ahead->PrepareBox();
    // The points (-1, 5) and (2, 9) move Left to -1 and Top to 9, so the box prepared a moment ago
    // no longer fits and the load has to notice.
    if (R.AddAfter)
      for (TkvCADPolyPolygon* P : {Plain.get(), Ahead.get()})
        P->AddBoundary().AppendArray({TF2DPoint{-1, 5}, TF2DPoint{2, 9}});
    Plain->Loaded(nullptr);
    Ahead->Loaded(nullptr);
    ASSERT_EQ(Ahead->GetBoundaries().size(), Plain->GetBoundaries().size());
    for (size_t I = 0; I < Plain->GetBoundaries().size(); ++I)
      EXPECT_EQ(Ahead->GetBoundaries()[I]->GetCount(), Plain->GetBoundaries()[I]->GetCount());
    const TFRect A = Ahead->GetBox(), B = Plain->GetBox();
    // Compares the X and Y sides; the Z values are left out.
    EXPECT_EQ(std::tie(A.Left, A.Top, A.Right, A.Bottom),
              std::tie(B.Left, B.Top, B.Right, B.Bottom));
    EXPECT_EQ(A.Right, R.Subclass ? 12 : 4);
  }
}

// The box is what widening by every point at Z 0 makes, bit for bit: NaN and -0 coordinates,
// a contour of NaN alone, empty contours and none at all.
TEST(PolyPolygon, BoxWidensByEveryPoint) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  using TContours = std::vector<std::vector<TF2DPoint>>;
  const TContours Rows[] = {{{{NaN, 1}, {-0.0, NaN}, {2, -0.0}, {0, 3}}},
                            {{{NaN, NaN}}},
                            {{}, {{5, -5}}},
                            {{{1, 2}, {3, 4}}, {{-1, 7}, {0, 0}, {NaN, -9}}},
                            {}};
  for (const TContours& Row : Rows) {
    auto P = MakeEntity<TkvCADPolyPolygon>();
    for (const auto& C : Row)
      P->AddBoundary().AppendArray(std::span<const TF2DPoint>(C));
    P->PrepareBox();
    // Starts from the bad box, so a row without points expects exactly that box back.
    TFRect Expected = BadFRect;
    for (const auto& B : P->GetBoundaries())
      for (const TF2DPoint& Q : *B)
        ExpandFRect(Expected, TFPoint{Q.X, Q.Y, 0});
    const TFRect Box = P->GetBox();
    // Bytes are compared because == takes -0 and 0 as equal and never finds NaN equal to itself.
    EXPECT_EQ(std::memcmp(&Box, &Expected, sizeof(TFRect)), 0) << Row.size();
  }
}

TEST(PolyPolygon, WipeoutFrame) {
  auto W = MakeEntity<TkvCADWipeout>();
  EXPECT_EQ(W->GetFlags(), 7);
  EXPECT_EQ(W->GetEntType(), ceWipeOut);
  W->SetClippingBoundaryType(1);
  W->AddPoint(0, 0);
  W->Loaded(nullptr);
  EXPECT_EQ(W->PointCount(), 0); // one corner is no rectangle

  W->AddPoint(9, 4);
  W->SetSize({10, 5, 1});
  W->SetUVector({2, 0, 0});
  W->SetVVector({0, 2, 0});
  W->Loaded(nullptr);
  ASSERT_EQ(W->PointCount(), 4);
  // Pixel centres are mapped with rows counted downwards. X 0 gives (0 + 0.5) * 2 = 1 and X 9
  // gives 19; Y 0 gives (5 - 0 - 0.5) * 2 = 9 and Y 4 gives 1.
  const TFPoint Expected[] = {{1, 9, 0}, {19, 9, 0}, {19, 1, 0}, {1, 1, 0}};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(W->GetPolyPoint(i), Expected[i]) << i;
  EXPECT_TRUE(W->GetClosed());

  W->SetClippingBoundaryType(0); // polygonal: every clip point in order
  W->Loaded(nullptr);
  ASSERT_EQ(W->PointCount(), 2);
  EXPECT_EQ(W->GetPolyPoint(1), (TFPoint{19, 1, 0}));

  // The width is the length of U times the pixel count: 2 * 10 = 20.
  EXPECT_DOUBLE_EQ(W->GetWidth(), 20);
  // Doubling the width scales U and V alike, so the proportions stay.
  W->SetWidth(40);
  EXPECT_EQ(W->GetUVector(), (TFPoint{4, 0, 0}));
  EXPECT_EQ(W->GetVVector(), (TFPoint{0, 4, 0}));
  // A factor of 0 must not collapse the vectors: V is still (0, 4, 0) at the end.
  W->ScaleVectors(0);
  W->SetUVector({0, 0, 0});
  W->SetWidth(5); // zero width: nothing to scale from
  EXPECT_EQ(W->GetVVector(), (TFPoint{0, 4, 0}));
}

TEST(PolyPolygon, GradientFields) {
  auto G = MakeEntity<TkvCADGradientPolygon>();
  EXPECT_EQ(G->GetEntType(), ceGradientPolygon);
  EXPECT_EQ(G->GetGradientColor(0), TColor(0xFF0000));
  EXPECT_EQ(G->GetGradientColor(1), TColor(0xFFFFFF));
  EXPECT_EQ(G->GetGradientColorCAD(2).Color, 7u);
  EXPECT_TRUE(G->GetGradientUseCenter());
  EXPECT_EQ(G->GetHatchName(), "SOLID");

  // Names match in any letter case and are given back in capitals; an unlisted name such as ZIGZAG
  // is kept as the type for others and reads back as UNKNOWN.
  struct {
    const char* In;
    TkvGradientType Type;
    const char* Out;
  } rows[] = {{"", gtNone, ""},
              {"invSpherical", gtInvSpherical, "INVSPHERICAL"},
              {"curved", gtCurved, "CURVED"},
              {"UNKNOWN", gtOther, "UNKNOWN"},
              {"ZIGZAG", gtOther, "UNKNOWN"}};
  for (const auto& r : rows) {
    G->SetGradientName(r.In);
    EXPECT_EQ(G->GetGradientType(), r.Type) << r.In;
    EXPECT_EQ(G->GetGradientName(), r.Out);
  }
  // The explicit length 8 keeps the two trailing zero bytes in the string, and the name must still
  // be recognised without them.
  G->SetGradientName(std::string("LINEAR\0\0", 8));
  EXPECT_EQ(G->GetGradientType(), gtLinear);
  // The hatch name follows the gradient type; it was SOLID while no gradient was set.
  EXPECT_EQ(G->GetHatchName(), "GRADIENT");

  // Whole turns are dropped and the sign is kept: -450 + 360 = -90.
  G->SetGradientAngle(-450);
  EXPECT_EQ(G->GetGradientAngle(), -90);
  // Too large for a 32-bit integer, so the value is refused. Dropping whole turns would have given
  // 120, but the earlier -90 stays.
  G->SetGradientAngle(3e9);
  EXPECT_EQ(G->GetGradientAngle(), -90);

  TkvColorCAD Red;
  MakeColorCAD(acIndexColor, 1, Red);
  G->SetGradientColorCAD(1, Red);
  G->SetGradientColorCAD(5, Red);
  G->SetGradientUseCenter(false);
  auto C = MakeEntity<TkvCADGradientPolygon>();
  C->AssignEntity(G.get());
  EXPECT_EQ(C->GetGradientColorCAD(1), Red);
  EXPECT_EQ(C->GetGradientType(), gtLinear);
  EXPECT_EQ(C->GetGradientAngle(), -90);
  EXPECT_FALSE(C->GetGradientUseCenter());
}
