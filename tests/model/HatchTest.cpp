/*
 * Checks hatches from their pattern to the finished line segments. A pattern is a set of line
 * families, each with an angle, a base point, an offset to the next line and optional dashes.
 * Loading a hatch lays these lines over the boundary box, clips them to the boundary, cuts them
 * into dashes and stores pairs of points. The tests cover each of these steps through the hatch
 * and directly on the pattern data, including what must stay unchanged when a limit stops the
 * work.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/kvGeometryMatrix.h"
#include "model/entities/Hatch.h"
#include "model/kvLines.h"
#include "platform/Clock.h"

namespace {

using TPolys = std::vector<std::unique_ptr<TF2DPointList>>;

// The first point is repeated at the end, so clipping has to cope with a closed loop.
TPolys Square(double ASize) {
  TPolys P;
  P.push_back(std::make_unique<TF2DPointList>());
  P.back()->AppendArray({{0, 0}, {ASize, 0}, {ASize, ASize}, {0, ASize}, {0, 0}});
  return P;
}

TFRect BoxOf(double ASize) {
  return TFRect{0, ASize, 0, ASize, 0, 0};
}

void AddSquarePath(TkvCADCurvePolygon& AHatch, double ASize) {
  Tkv2DBoundaryList* P = AHatch.AddBoundaryList(1);
  const TF2DPoint C[] = {{0, 0}, {ASize, 0}, {ASize, ASize}, {0, ASize}};
  for (int I = 0; I < 4; ++I) {
    // The path owns the new line. The modulo leads the fourth line back to the first corner, which
    // closes the square.
    auto* L = P->AddNew<Tkv2DLine>();
    L->SetStartPoint(C[I]);
    L->SetEndPoint(C[(I + 1) % 4]);
  }
}

PkvHatchPatternData AddFamily(TkvCADHatchPatternData& AData, double AAngle, TFPoint AOffset,
                              std::vector<double> ADashes = {}) {
  // The family starts at the origin with scale 1. The data keeps it, and the returned pointer lets
  // a test adjust it afterwards, for example its base point.
  PkvHatchPatternData F = AData.AddPatternData({0, 0, 0}, AAngle, 1);
  F->Offset = AOffset;
  F->Lines = std::move(ADashes);
  F->DashNum = int32_t(F->Lines.size());
  // Dashes are switched on by their mere presence; a test can switch them off again to get a
  // family whose dashes are stored but not applied.
  F->IsDash = !F->Lines.empty();
  return F;
}

std::vector<TFPoint> Points(const TFPointList& L) {
  return std::vector<TFPoint>(L.begin(), L.end());
}

// Pairs of a dash run along the X axis, as X values.
std::vector<double> Xs(const TFPointList& L) {
  std::vector<double> R;
  for (const TFPoint& P : L)
    R.push_back(P.X);
  return R;
}

} // namespace

TEST(Hatch, FillStylesBuildFamilies) {
  auto H = MakeEntity<TkvCADHatch>();
  EXPECT_EQ(H->GetEntType(), ceHatch);
  EXPECT_EQ(H->GetFillStyle(), fsCAD);
  EXPECT_EQ(H->GetHatchStyle(), hsSolid);
  EXPECT_EQ(H->GetLineWeight(), -1);
  EXPECT_FALSE(H->GetSolidFill());
  EXPECT_EQ(H->GetHatchName(), "SOLID");
  H->SetHatchName("ANSI31");
  EXPECT_EQ(H->GetHatchName(), "ANSI31");

  H->SetFillStyle(fsCross);
  ASSERT_EQ(H->GetHatchPatternData().size(), 2u);
  EXPECT_EQ(H->GetHatchName(), "SOLID"); // the style's families replace the pattern
  for (int I = 0; I < 2; ++I) {
    const TkvHatchPatternData& F = *H->GetHatchPatternData()[size_t(I)];
    EXPECT_EQ(F.LineAngle, I * 90);
    EXPECT_EQ(F.Offset, (TFPoint{1, 1, 0}));
    EXPECT_EQ(F.BaseP, (TFPoint{0, 0, 0}));
    EXPECT_FALSE(F.IsDash);
  }
  // Marks the family. If setting the same style built the families anew, the base point would be
  // back at the origin.
  H->GetHatchPatternData()[0]->BaseP = {5, 5, 0};
  H->SetFillStyle(fsCross); // the same style again: nothing
  EXPECT_EQ(H->GetHatchPatternData()[0]->BaseP, (TFPoint{5, 5, 0}));
  H->SetFillStyle(fsDiagCross);
  ASSERT_EQ(H->GetHatchPatternData().size(), 2u);
  // The diagonal styles need an offset across their lines, so the first family steps by (1, -1)
  // instead of (1, 1).
  EXPECT_EQ(H->GetHatchPatternData()[0]->Offset, (TFPoint{1, -1, 0}));
  // A solid fill has no lines, so its families are dropped.
  H->SetFillStyle(fsSolid);
  EXPECT_TRUE(H->GetHatchPatternData().empty());
}

TEST(Hatch, PatternAngleAndScale) {
  auto H = MakeEntity<TkvCADHatch>();
  H->SetFillStyle(fsHorizontal);
  // A turned pattern is no longer one of the simple styles, so the style falls back to fsCAD while
  // the family is kept.
  H->SetPatternAngle(30);
  EXPECT_EQ(H->GetFillStyle(), fsCAD);
  EXPECT_EQ(H->GetPatternAngle(), 30);
  const TkvHatchPatternData& F = *H->GetHatchPatternData()[0];
  const double C = std::cos(30 * 3.14159265358979323846 / 180), S = 0.5;
  EXPECT_NEAR(F.LineAngle, 30, 1e-12);
  // The offset turns with the lines: (1, 1) by 30 degrees becomes (0.366, 1.366).
  EXPECT_NEAR(F.Offset.X, C - S, 1e-12);
  EXPECT_NEAR(F.Offset.Y, S + C, 1e-12);
  // 390 is brought back to 30, which is already set, so the family must not turn a second time.
  H->SetPatternAngle(390);
  EXPECT_EQ(H->GetPatternAngle(), 30);
  EXPECT_NEAR(F.LineAngle, 30, 1e-12);

  auto D = MakeEntity<TkvCADHatch>();
  AddFamily(*D->GetPatternData(), 0, {0, 1, 0}, {1, -0.5});
  AddFamily(*D->GetPatternData(), 90, {-1, 0, 0}, {1, -0.5})->IsDash = false;
  // The scale is absolute, not cumulative: 2 and then 3 leaves the pattern three times its first
  // size, not six. The offset (0, 1) becomes (0, 3) and the dash 1 becomes 3.
  D->SetPatternScale(2);
  D->SetPatternScale(3);
  D->SetPatternScale(1e-7); // ignored
  EXPECT_EQ(D->GetPatternScale(), 3);
  const TkvHatchPatternData& A = *D->GetHatchPatternData()[0];
  const TkvHatchPatternData& B = *D->GetHatchPatternData()[1];
  EXPECT_EQ(A.Offset, (TFPoint{0, 3, 0}));
  EXPECT_EQ(A.Lines, (std::vector<double>{3, -1.5}));
  EXPECT_EQ(B.Offset, (TFPoint{-3, 0, 0}));
  EXPECT_EQ(B.Lines, (std::vector<double>{1, -0.5})); // not applied: not scaled

  // Rotating or scaling the families alone keeps the stored angle and scale.
  EXPECT_FALSE(D->RotatePattern(1e-7));
  EXPECT_TRUE(D->RotatePattern(90));
  EXPECT_EQ(D->GetPatternAngle(), 0);
  EXPECT_NEAR(A.LineAngle, 90, 1e-12);
  EXPECT_FALSE(D->ScalePattern(1 + 1e-7));
  EXPECT_TRUE(D->ScalePattern(2));
  EXPECT_EQ(D->GetPatternScale(), 3);
}

TEST(Hatch, LoadGeneratesLinesInsideTheBoundary) {
  auto H = MakeEntity<TkvCADHatch>();
  AddSquarePath(*H, 10);
  AddFamily(*H->GetPatternData(), 0, {0, 1, 0});
  H->Loaded(nullptr);
  // y = 9 .. 1; the line along the bottom edge is dropped.
  const std::vector<TFPoint> P = Points(H->GetParsedLines());
  // Nine lines with two points each, starting at the top. The top edge gives no line either.
  ASSERT_EQ(P.size(), 18u);
  for (size_t I = 0; I < P.size(); I += 2) {
    EXPECT_EQ(P[I].Y, 9.0 - double(I / 2));
    EXPECT_EQ(P[I].X, 0);
    EXPECT_EQ(P[I + 1].X, 10);
  }
  EXPECT_EQ(H->GetHatchStyle(), hsHorizontal);

  // A simple fill style is drawn from the style itself: no lines.
  H->SetFillStyle(fsVertical);
  // Loading again must also remove the lines left from the first load.
  H->Loaded(nullptr);
  EXPECT_EQ(H->GetParsedLines().GetCount(), 0);

  auto C = MakeEntity<TkvCADHatch>();
  C->AssignEntity(H.get());
  EXPECT_EQ(C->GetFillStyle(), fsVertical);
  ASSERT_EQ(C->GetHatchPatternData().size(), 1u);
  // The copy must have families of its own, or turning one hatch would turn the other.
  EXPECT_NE(C->GetHatchPatternData()[0].get(), H->GetHatchPatternData()[0].get());
  EXPECT_EQ(C->GetBoundaryDataCount(), 1);
}

// Squares around the origin's corner: 0..30 outer, 5..25 an island, 10..20 an island in it.
// Horizontal lines at y = 0.5, 1.5 ... 29.5 measure the hatched area along them.
TEST(Hatch, IslandStylesChooseTheHatchedAreas) {
  // The lines are 1 apart, so their summed length equals the hatched area. The squares cover 900,
  // 400 and 100. Style 0 alternates: 900 - 400 + 100 = 600. Style 1 stops at the first island: 900
  // - 400 = 500. Style 2 ignores the islands: 900. The value 7 behaves like 0.
  struct TCase {
    uint8_t Style;
    double Length;
  } Cases[] = {{0, 600}, {1, 500}, {2, 900}, {7, 600}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.Style));
    auto H = MakeEntity<TkvCADHatch>();
    for (const auto& [From, Type] : {std::pair{0.0, 7}, {5.0, 22}, {10.0, 2}}) {
      Tkv2DBoundaryList* P = H->AddBoundaryList(uint8_t(Type));
      // Each square is inset by the same distance on both sides, so the second runs from 5 to 25.
      const double To = 30 - From;
      const TF2DPoint Corner[] = {{From, From}, {To, From}, {To, To}, {From, To}};
      for (int I = 0; I < 4; ++I) {
        auto* L = P->AddNew<Tkv2DLine>();
        L->SetStartPoint(Corner[I]);
        L->SetEndPoint(Corner[(I + 1) % 4]);
      }
    }
    // The half step puts the lines between the corners, so none runs along an edge.
    AddFamily(*H->GetPatternData(), 0, {0, 1, 0})->BaseP = {0, 0.5, 0};
    H->SetIslandStyle(C.Style);
    H->Loaded(nullptr);
    const TFPointList& L = H->GetParsedLines();
    double Length = 0;
    for (int32_t I = 0; I + 1 < L.GetCount(); I += 2)
      Length += std::abs(L[I + 1].X - L[I].X);
    EXPECT_NEAR(Length, C.Length, 1e-6);
    // A copy hatches the same.
    auto Copy = MakeEntity<TkvCADHatch>();
    Copy->AssignEntity(H.get());
    EXPECT_EQ(Copy->GetIslandStyle(), H->GetIslandStyle());
  }
}

TEST(Hatch, LimitsDropTheLinesAndLoadingGoesOn) {
  auto H = MakeEntity<TkvCADHatch>();
  AddSquarePath(*H, 10);
  const PkvHatchPatternData F = AddFamily(*H->GetPatternData(), 200, {0, 0.01, 0}, {1, -0.5});
  const std::vector<double> Stored = F->Lines;
  H->SetHatchStyle(hsVertical);
  H->Loaded(nullptr);
  EXPECT_GT(H->GetParsedLines().GetCount(), 0);
  EXPECT_EQ(H->GetHatchStyle(), hsFDiagonal);

  // A value that this pattern would not give, so the check below shows that a stopped run leaves
  // the style alone.
  H->SetHatchStyle(hsVertical);
  TkvHatchLimits Small;
  Small.Memory = 4096;
  H->GetPatternData()->SetLimits(Small);
  // Loading swallows the limit and gives up the lines, so that one heavy hatch doesn't stop the
  // rest. A direct call to GenerateLines, as below, lets the exception out.
  EXPECT_NO_THROW(H->Loaded(nullptr));
  EXPECT_EQ(H->GetParsedLines().GetCount(), 0);
  EXPECT_EQ(H->GetHatchStyle(), hsVertical); // kept from before
  EXPECT_EQ(F->Lines, Stored);
  EXPECT_EQ(H->GetBoundaries().size(), 1u);

  TFPointList Out;
  TPolys Sq = Square(10);
  try {
    H->GetPatternData()->GenerateLines(Out, Sq, BoxOf(10), hsSolid);
    ADD_FAILURE() << "no limit";
  } catch (const EkvLimitMemoryUsesException& E) {
    EXPECT_STREQ(E.what(), "Hatch Memory Limit");
  }

  // Back to the default limits, so that time alone can be the cause of the next stop.
  H->GetPatternData()->SetLimits({});
  uint64_t Now = 0;
  TTickSourceScope Clock([&] { return Now += 300001; }); // every reading passes 5 minutes
  EXPECT_NO_THROW(H->Loaded(nullptr));
  EXPECT_EQ(H->GetParsedLines().GetCount(), 0);
  EXPECT_EQ(F->Lines, Stored);

  EXPECT_THROW(H->GetPatternData()->GenerateLines(Out, Sq, BoxOf(10), hsSolid),
               EkvLimitTimeUsesException);
}

TEST(Hatch, MPolygon) {
  auto M = MakeEntity<TkvCADMPolygon>();
  EXPECT_EQ(M->GetEntType(), ceMPolygon);
  EXPECT_TRUE(M->GetSolidFill());
  EXPECT_TRUE(M->NeedsOCSMatrix());
  EXPECT_EQ(M->GetFillColor(), M->GetColorCAD());
  M->SetSolidFill(false);
  // The solid fill is kept in the lowest bit of the flags.
  EXPECT_EQ(M->GetFlags() & 1, 0);
  // The offset lies in the plane of the polygon, so Z is dropped.
  M->SetOffset({2, 3, 9});
  EXPECT_EQ(M->GetOffset(), (TFPoint{2, 3, 0}));
  M->SetExtrusion({0, 0, -1});
  M->CalcMatrix();
  // Moved by the offset first, then carried into the mirrored plane.
  EXPECT_EQ(TransformFPoint({1, 1, 0}, M->GetMatrix()), (TFPoint{-3, 4, 0}));

  auto C = MakeEntity<TkvCADMPolygon>();
  C->AssignEntity(M.get());
  EXPECT_EQ(C->GetOffset(), (TFPoint{2, 3, 0}));
  EXPECT_FALSE(C->GetSolidFill());

  auto H = MakeEntity<TkvCADCurvePolygon>();
  EXPECT_EQ(H->GetOffset(), (TFPoint{0, 0, 0}));
}

TEST(Hatch, PatternDataIsOwnedOnce) {
  auto H = MakeEntity<TkvCADHatch>();
  TkvCADHatchPatternData* Own = H->GetPatternData();
  // The hatch is handed the object it already owns. It must recognise it, or the same object would
  // be released twice.
  EXPECT_TRUE(H->InsertEntity(0, TkvEntityPtr<>(Own)));
  EXPECT_EQ(H->GetPatternData(), Own);
  auto* Other = NewEntity<TkvCADHatchPatternData>();
  Other->SetName("NET");
  // A different pattern object takes the place of the first one, and the hatch name now comes from
  // it.
  EXPECT_TRUE(H->InsertEntity(0, TkvEntityPtr<>(Other)));
  EXPECT_EQ(H->GetHatchName(), "NET");
  auto* Data = NewEntity<TkvCADBoundaryData>();
  EXPECT_TRUE(H->InsertEntity(0, TkvEntityPtr<>(Data))); // taken as the boundary data
  EXPECT_EQ(H->GetBoundaryDataObject(), Data);
  // Taking the boundary data must not disturb the pattern.
  EXPECT_EQ(H->GetPatternData()->GetName(), "NET");
  // Anything else is refused and freed (the sanitizers see a leak otherwise).
  EXPECT_FALSE(H->InsertEntity(0, MakeEntity<TkvCADHatch>()));
}

TEST(HatchGeneration, LinePlacement) {
  TPolys Sq = Square(10);
  struct {
    const char* Name;
    double Angle;
    TFPoint Offset;
    size_t Segments;
    TkvHatchStyle Style;
  } Rows[] = {
      {"0 degrees, offset (0, 1)", 0, {0, 1, 0}, 9, hsHorizontal},
      {"90 degrees, offset (-1, 0)", 90, {-1, 0, 0}, 9, hsVertical},
      {"270 degrees, offset (1, 0)", 270, {1, 0, 0}, 9, hsVertical},
      {"offset along the lines", 45, {2, 2, 0}, 0, hsSolid},
      {"no offset", 45, {0, 0, 0}, 0, hsSolid},
      {"45 degrees", 45, {-1, 1, 0}, 9, hsFDiagonal},
      {"135 degrees", 135, {1, 1, 0}, 9, hsBDiagonal},
  };
  for (const auto& R : Rows) {
    TkvCADHatchPatternData D;
    AddFamily(D, R.Angle, R.Offset);
    TFPointList Out;
    EXPECT_EQ(D.GenerateLines(Out, Sq, BoxOf(10), hsSolid), R.Style) << R.Name;
    EXPECT_EQ(size_t(Out.GetCount()), 2 * R.Segments) << R.Name;
    for (const TFPoint& P : Out) {
      // The small margin allows for rounding in the slanted rows, where crossings are computed.
      EXPECT_TRUE(P.X >= -1e-9 && P.X <= 10 + 1e-9 && P.Y >= -1e-9 && P.Y <= 10 + 1e-9) << R.Name;
      EXPECT_EQ(P.Z, 0);
    }
  }
  // Vertical lines come from the right: x = 9, 8, ... 1.
  TkvCADHatchPatternData D;
  AddFamily(D, 90, {-1, 0, 0});
  TFPointList Out;
  D.GenerateLines(Out, Sq, BoxOf(10), hsSolid);
  ASSERT_EQ(Out.GetCount(), 18);
  EXPECT_EQ(Out[0].X, 9);
  // Each line takes two entries, so number 16 is the start of the ninth and last one.
  EXPECT_EQ(Out[16].X, 1);

  // Two families turn the summary into a cross.
  AddFamily(D, 0, {0, 1, 0});
  EXPECT_EQ(D.GenerateLines(Out, Sq, BoxOf(10), hsSolid), hsCross);
  // 18 points for each family. The list is refilled rather than extended, otherwise the 18 from
  // before would make it 54.
  EXPECT_EQ(Out.GetCount(), 36);
  // An empty box lays no lines.
  EXPECT_EQ(D.GenerateLines(Out, Sq, TFRect{0, 0, 0, 10, 0, 0}, hsSolid), hsSolid);
  EXPECT_EQ(Out.GetCount(), 0);
}

TEST(HatchGeneration, BaseAndOffsetShiftTheLattice) {
  TPolys Sq = Square(10);
  struct {
    TFPoint Base, Offset;
    double FirstY;
  } Rows[] = {{{0, 0.5, 0}, {0, 1, 0}, 9.5}, {{3, 3, 0}, {2, 2, 0}, 9}, {{0, 0, 0}, {0, 0, 0}, -1}};
  for (const auto& R : Rows) {
    TkvCADHatchPatternData D;
    PkvHatchPatternData F = AddFamily(D, 0, R.Offset);
    F->BaseP = R.Base;
    TFPointList Out;
    D.GenerateLines(Out, Sq, BoxOf(10), hsSolid);
    if (R.FirstY < 0) {
      EXPECT_EQ(Out.GetCount(), 0);
      continue;
    }
    ASSERT_GT(Out.GetCount(), 0);
    EXPECT_NEAR(Out[0].Y, R.FirstY, 1e-12);
  }
}

TEST(HatchGeneration, Dashes) {
  TFPointList Out;
  // On a pattern boundary: 0..1 and 2..3.
  TkvCADHatchPatternData::ApplyDashes(std::vector<double>{1, -1}, {0, 0}, {4, 0}, {0, 0}, Out);
  EXPECT_EQ(Xs(Out), (std::vector<double>{0, 1, 2, 3}));
  // Phased from a base point half a dash before the segment; either direction of the segment.
  for (bool Reverse : {false, true}) {
    Out.SetCount(0);
    const TF2DPoint S{10, 5}, E{14, 5};
    TkvCADHatchPatternData::ApplyDashes(std::vector<double>{1, -1}, Reverse ? E : S,
                                        Reverse ? S : E, {-0.5, 5}, Out);
    // The segment starts 10.5 after the base, which is 0.5 into the pattern of length 2, so half a
    // dash is left: 10 to 10.5. The next runs from 11.5 to 12.5, and the last is cut off at 14.
    // Swapping the ends must not change the order or the phase.
    EXPECT_EQ(Xs(Out), (std::vector<double>{10, 10.5, 11.5, 12.5, 13.5, 14})) << Reverse;
  }
  // A dot between gaps is a pair of equal points.
  Out.SetCount(0);
  // The pattern is 1 long: a dash to 0.5, a gap to 0.75, the dot there, and a gap to 1.
  TkvCADHatchPatternData::ApplyDashes(std::vector<double>{0.5, -0.25, 0, -0.25}, {0, 0}, {2, 0},
                                      {0, 0}, Out);
  EXPECT_EQ(Xs(Out), (std::vector<double>{0, 0.5, 0.75, 0.75, 1, 1.5, 1.75, 1.75}));
  // Along a sloped line the pieces keep their lengths.
  Out.SetCount(0);
  TkvCADHatchPatternData::ApplyDashes(std::vector<double>{1, -1}, {0, 0}, {3, 4}, {0, 0}, Out);
  // The line from (0, 0) to (3, 4) is 5 long, so the dashes cover 0 to 1, 2 to 3 and 4 to 5. The
  // first ends at (0.6, 0.8).
  ASSERT_EQ(Out.GetCount(), 6);
  EXPECT_NEAR(Out[1].X, 0.6, 1e-12);
  EXPECT_NEAR(Out[1].Y, 0.8, 1e-12);
  EXPECT_EQ(Out[5], (TFPoint{3, 4, 0}));

  // Too many repeats, too short, or no pattern length: the segment whole.
  const double Lp = 2;
  for (double Len : {(MaxPatternRepeats + 1) * Lp, 5e-5}) {
    Out.SetCount(0);
    TkvCADHatchPatternData::ApplyDashes(std::vector<double>{1, -1}, {0, 0}, {Len, 0}, {0, 0}, Out);
    EXPECT_EQ(Xs(Out), (std::vector<double>{0, Len}));
  }
  Out.SetCount(0);
  // Lengths that sum to 0 would never move forward along the line, so the segment must come back
  // undivided.
  TkvCADHatchPatternData::ApplyDashes(std::vector<double>{0, 0}, {0, 0}, {3, 0}, {0, 0}, Out);
  EXPECT_EQ(Xs(Out), (std::vector<double>{0, 3}));
  Out.SetCount(0);
  // Just below the limit the dashes are applied: one dash, and so two points, for each repeat.
  TkvCADHatchPatternData::ApplyDashes(std::vector<double>{1, -1}, {0, 0},
                                      {(MaxPatternRepeats - 1) * Lp, 0}, {0, 0}, Out);
  EXPECT_EQ(Out.GetCount(), 2 * (MaxPatternRepeats - 1));
}

TEST(HatchGeneration, FamiliesRunningBackwardsReverseTheirDashes) {
  TPolys Sq = Square(10);
  auto Run = [&](double AAngle, std::vector<double> ADashes) {
    TkvCADHatchPatternData D;
    AddFamily(D, AAngle, {0, 1, 0}, ADashes);
    TFPointList Out;
    D.GenerateLines(Out, Sq, BoxOf(10), hsSolid);
    // The reversal is temporary: the stored dashes must read as before once the lines are made.
    EXPECT_EQ(D.GetPatterns()[0]->Lines, ADashes);
    return Points(Out);
  };
  const std::vector<TFPoint> Back = Run(180, {2, -0.5, 0.25, -1});
  // A line at 180 degrees runs against the direction of the output, so its dashes must match those
  // of a 0 degree line with the list reversed.
  EXPECT_EQ(Back, Run(0, {-1, 0.25, -0.5, 2}));
  // Shows that this pattern isn't the same in both directions; with a symmetric one the check
  // above would prove nothing. The last check rules out two empty results being equal.
  EXPECT_NE(Back, Run(0, {2, -0.5, 0.25, -1}));
  EXPECT_FALSE(Back.empty());
}
