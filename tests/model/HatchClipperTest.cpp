/*
 * Checks the clipping of one hatch line against a set of polygons. The clipper appends the
 * crossing points to a list in the order they are met from A to B, and a reader takes them in
 * pairs, each pair being a piece inside by the even-odd rule. Hand-made cases pin down corners,
 * edges and holes, and a randomized test compares the pieces with a separate point-in-polygon
 * check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/kvPolygons.h"
#include "model/kvHatch.h"

namespace {

using TPolys = std::vector<std::unique_ptr<TF2DPointList>>;

void AddPoly(TPolys& APolys, std::initializer_list<TF2DPoint> APoints) {
  APolys.push_back(std::make_unique<TF2DPointList>());
  APolys.back()->AppendArray(APoints);
}

// The inner square needs no special mark or direction: under the even-odd rule a second loop
// inside the first is a hole.
TPolys SquareWithHole() {
  TPolys P;
  AddPoly(P, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  AddPoly(P, {{3, 3}, {7, 3}, {7, 7}, {3, 7}});
  return P;
}

std::vector<TF2DPoint> Clip(const TPolys& APolys, TF2DPoint A, TF2DPoint B) {
  std::vector<TF2DPoint> R;
  const TF2DPoint Line[2] = {A, B};
  ClipHatchLine(APolys, Line, R);
  return R;
}

} // namespace

TEST(HatchClipper, Table) {
  TPolys Square;
  AddPoly(Square, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  TPolys Diamond;
  AddPoly(Diamond, {{5, 0}, {10, 5}, {5, 10}, {0, 5}});
  TPolys Repeated; // repeated points and a closing point make no extra crossings
  AddPoly(Repeated, {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}, {0, 0}});
  const TPolys Holed = SquareWithHole();
  // Expected points are listed in the direction from A to B. In the steep case X falls by 1 while
  // Y rises by 12, so at Y = 0, one unit above the start, X is 5.5 - 1/12. A line along the bottom
  // edge gives just the corner (10, 0), which has no partner and so makes no piece.
  struct {
    const char* Name;
    const TPolys* Polys;
    TF2DPoint A, B;
    std::vector<TF2DPoint> Expected;
  } Rows[] = {
      {"through a square", &Square, {-5, 5}, {15, 5}, {{0, 5}, {10, 5}}},
      {"from the far side", &Square, {15, 5}, {-5, 5}, {{10, 5}, {0, 5}}},
      {"through the hole", &Holed, {-5, 5}, {15, 5}, {{0, 5}, {3, 5}, {7, 5}, {10, 5}}},
      {"steep, ordered along the line",
       &Holed,
       {5.5, -1},
       {4.5, 11},
       {{5.5 - 1 / 12.0, 0}, {5.5 - 4 / 12.0, 3}, {5.5 - 8 / 12.0, 7}, {5.5 - 11 / 12.0, 10}}},
      // Only touching a vertex: one point, its piece is outside and stays unpaired.
      {"touching a vertex", &Diamond, {0, 10}, {10, 10}, {{5, 10}}},
      {"along an edge", &Square, {-5, 0}, {15, 0}, {{10, 0}}},
      {"through two vertices", &Diamond, {-5, 5}, {15, 5}, {{0, 5}, {10, 5}}},
      {"repeated points", &Repeated, {-5, 5}, {15, 5}, {{0, 5}, {10, 5}}},
      {"misses", &Square, {-5, 20}, {15, 20}, {}},
  };
  for (const auto& R : Rows) {
    const std::vector<TF2DPoint> Got = Clip(*R.Polys, R.A, R.B);
    // The size must stop the test when it differs, because the loop below indexes both lists
    // together.
    ASSERT_EQ(Got.size(), R.Expected.size()) << R.Name;
    for (size_t I = 0; I < Got.size(); ++I) {
      EXPECT_NEAR(Got[I].X, R.Expected[I].X, 1e-9) << R.Name << " " << I;
      EXPECT_NEAR(Got[I].Y, R.Expected[I].Y, 1e-9) << R.Name << " " << I;
    }
  }
}

TEST(HatchClipper, KeepsWhatTheListHeldAndSkipsEmptyPolygons) {
  TPolys P = SquareWithHole();
  // A null entry and an empty list are both legal input and must be passed over without hiding the
  // real polygons between them.
  P.insert(P.begin(), nullptr);
  P.push_back(std::make_unique<TF2DPointList>());
  std::vector<TF2DPoint> Out{{99, 99}, {-1, -1}};
  TkvParserLineHatch Clipper;
  Clipper.Parse(P, {15, 5}, {-5, 5}, Out);
  // Two points were there before and the line crosses the square and its hole four times, which
  // makes 6. The line runs from right to left, so X starts at 10 and ends at 0.
  ASSERT_EQ(Out.size(), 6u);
  EXPECT_EQ(Out[0], (TF2DPoint{99, 99}));
  EXPECT_EQ(Out[1], (TF2DPoint{-1, -1}));
  EXPECT_EQ(Out[2], (TF2DPoint{10, 5}));
  EXPECT_EQ(Out[5], (TF2DPoint{0, 5}));

  const TPolys None;
  // The same clipper is used again, and without polygons it must leave the list as it is.
  Clipper.Parse(None, {-5, 5}, {15, 5}, Out);
  EXPECT_EQ(Out.size(), 6u);
}

// Random lines against random polygons with holes: every stretch between the returned points
// must agree with an even-odd test of sample points along the line.
TEST(HatchClipper, AgreesWithEvenOddSampling) {
  // A fixed seed makes each run use the same cases, so a failure can be repeated from its case and
  // line number.
  std::mt19937 Rng(20240611);
  std::uniform_real_distribution<double> U(-1, 1);
  TkvParserLineHatch Clipper;
  int Checked = 0;
  for (int Case = 0; Case < 150; ++Case) {
    // An outer star-shaped loop and up to two inner loops, each a polygon around a centre.
    TPolys Polys;
    auto AddLoop = [&](double CX, double CY, double R, int N) {
      Polys.push_back(std::make_unique<TF2DPointList>());
      for (int I = 0; I < N; ++I) {
        // Each vertex strays by at most 0.3 of a step, so neighbours can't swap places and the
        // loop runs once around its centre.
        const double A = 2 * 3.14159265358979 * (I + 0.3 * U(Rng)) / N;
        const double Rad = R * (0.6 + 0.4 * std::fabs(U(Rng)));
        Polys.back()->Add({CX + Rad * std::cos(A), CY + Rad * std::sin(A)});
      }
    };
    AddLoop(0, 0, 10, 5 + Case % 12);
    // Gives zero, one or two inner loops, the first with 3 vertices and the second with 7. They
    // may overlap, which is fine because both sides of the comparison count even-odd.
    for (int H = 0; H < Case % 3; ++H)
      AddLoop(U(Rng) * 2, U(Rng) * 2, 2.5, 3 + H * 4);
    // Borrowed pointers for the point test, valid while Polys keeps its lists.
    std::vector<const IkvArrayFPoint*> Arrays;
    for (const auto& P : Polys)
      Arrays.push_back(P.get());

    for (int L = 0; L < 10; ++L) {
      // Lines cross the whole boundary, as the generator lays them: both ends lie outside.
      const double Dir = U(Rng) * 3.14159265358979, Off = U(Rng) * 12;
      const double CD = std::cos(Dir), SD = std::sin(Dir);
      const TF2DPoint A{-SD * Off - 30 * CD, CD * Off - 30 * SD};
      const TF2DPoint B{-SD * Off + 30 * CD, CD * Off + 30 * SD};
      std::vector<TF2DPoint> Out;
      Clipper.Parse(Polys, A, B, Out);
      const double DX = B.X - A.X, DY = B.Y - A.Y, Len2 = DX * DX + DY * DY;
      // The pieces as parameter ranges along A-B.
      std::vector<std::pair<double, double>> Inside;
      // A last point without a partner is left out.
      for (size_t I = 0; I + 1 < Out.size(); I += 2) {
        // Projecting on A-B and dividing by the squared length gives 0 at A and 1 at B, the same
        // scale as T below.
        const double T1 = ((Out[I].X - A.X) * DX + (Out[I].Y - A.Y) * DY) / Len2;
        const double T2 = ((Out[I + 1].X - A.X) * DX + (Out[I + 1].Y - A.Y) * DY) / Len2;
        ASSERT_LE(T1, T2 + 1e-12) << "pieces run along the line";
        Inside.push_back({T1, T2});
      }
      for (int S = 0; S <= 600; ++S) {
        const double T = S / 600.0;
        const TFPoint P{A.X + T * DX, A.Y + T * DY, 0};
        bool Near = false; // too close to a crossing to judge
        for (const TF2DPoint& X : Out)
          Near = Near || std::hypot(X.X - P.X, X.Y - P.Y) < 1e-6;
        if (Near) continue;
        bool InPieces = false;
        for (const auto& [T1, T2] : Inside)
          InPieces = InPieces || (T > T1 && T < T2);
        EXPECT_EQ(InPieces, IsPointInPolygons(Arrays, P))
            << "case " << Case << " line " << L << " t " << T;
        ++Checked;
      }
    }
  }
  // Without skipped samples there would be 150 * 10 * 601 = 901500. The bound shows that the
  // closeness rule did not quietly skip a large part of the test.
  EXPECT_GT(Checked, 800000);
}
