/*
 * Checks the values the plot settings entity works out from the few it is given: paper and margin
 * areas, turned margins, scale factor, landscape flag and printable area. Each test makes its own
 * entity, sets the inputs and then reads the results, so the order of setters and getters inside a
 * test matters. Rectangles here may hold the smaller Y in Top, which the expected values take into
 * account.
 */
#include <gtest/gtest.h>

#include "model/PlotSettings.h"

namespace {

void ExpectRect(const TFRect& R, double L, double T, double Rt, double B) {
  EXPECT_NEAR(R.Left, L, 1e-9);
  EXPECT_NEAR(R.Top, T, 1e-9);
  EXPECT_NEAR(R.Right, Rt, 1e-9);
  EXPECT_NEAR(R.Bottom, B, 1e-9);
}

} // namespace

TEST(PlotSettings, ConstructionDefaultHasNoSheet) {
  auto P = MakeEntity<TkvDXFPlotSettings>();
  EXPECT_EQ(P->GetPrintOrConfigName(), "none_device");
  EXPECT_EQ(P->GetStandardScaleType(), 16);
  EXPECT_DOUBLE_EQ(P->GetCustomPrintScaleKoef(), 1);
  ExpectRect(P->GetPlotPaperArea(), 0, 0, 0, 0);
  P->SetName("Setup A");
  EXPECT_EQ(P->GetPageSetupName(), "Setup A");
}

TEST(PlotSettings, ResetDefaultIsLandscapeA4) {
  auto P = MakeEntity<TkvDXFPlotSettings>();
  P->ResetForDefaultValue();
  const TFRect Paper = P->GetPlotPaperArea();
  // The stored size stays upright at 210 x 297, as the copy test shows; the area comes out turned,
  // 297 wide and 210 high.
  EXPECT_DOUBLE_EQ(Paper.Right - Paper.Left, 297);
  EXPECT_DOUBLE_EQ(Paper.Bottom - Paper.Top, 210);
  const TFRect M = P->GetPlotMarginsArea();
  // The margins take 297 - 282 = 15 from the width and 210 - 170 = 40 from the height.
  EXPECT_DOUBLE_EQ(M.Right - M.Left, 282);
  EXPECT_DOUBLE_EQ(M.Bottom - M.Top, 170);
  EXPECT_LT(M.Top, M.Bottom); // Top holds the smaller Y here
  EXPECT_TRUE(P->GetLandScape());
}

TEST(PlotSettings, MarginsPerRotation) {
  // Stored margins L 1, T 2, R 3, B 4.
  struct Case {
    TkvPlotRotation Rot;
    TF2DRect Rotated, Scaled;
  };
  // A quarter turn moves each margin on by one side: counter-clockwise, Left gets the old Bottom,
  // 4. The scaled margins move the other way, and a half turn swaps opposite sides, so there both
  // agree.
  const Case Cases[] = {
      {prNoRotation, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {pr90DegreesCounterCW, {4, 1, 2, 3}, {2, 3, 4, 1}},
      {prUpsideDown, {3, 4, 1, 2}, {3, 4, 1, 2}},
      {pr90DegreesCW, {2, 3, 4, 1}, {4, 1, 2, 3}},
  };
  auto P = MakeEntity<TkvDXFPlotSettings>();
  P->SetUnprintableMargin({1, 2, 3, 4});
  for (const Case& K : Cases) {
    SCOPED_TRACE(int(K.Rot));
    P->SetPlotRotation(K.Rot);
    EXPECT_EQ(P->GetRotatedMargin(), K.Rotated);
    EXPECT_EQ(P->GetScaledMargins(), K.Scaled);
    // each helper undoes the other's turn
    P->SetUnprintableMargin(P->GetRotatedMargin());
    EXPECT_EQ(P->GetScaledMargins(), (TF2DRect{1, 2, 3, 4}));
    // The next row expects the stored margins again.
    P->SetUnprintableMargin({1, 2, 3, 4});
  }
}

TEST(PlotSettings, ScaleFactorAndLandscape) {
  auto P = MakeEntity<TkvDXFPlotSettings>();
  P->SetPlotPaperUnits(ppuInches);
  P->SetCustomPrintScale({1, 254});
  // In inches the factor is 254 / 1 / 25.4 = 10.
  EXPECT_DOUBLE_EQ(P->GetCustomPrintScaleKoef(), 10);
  // A zero numerator cannot be divided by, so the factor falls back to 1.
  P->SetCustomPrintScale({0, 254});
  EXPECT_DOUBLE_EQ(P->GetCustomPrintScaleKoef(), 1);

  P->SetPlotPaperSize({420, 297});
  P->SetPlotRotation(prNoRotation);
  EXPECT_TRUE(P->GetLandScape());
  P->SetPlotRotation(pr90DegreesCW);
  EXPECT_FALSE(P->GetLandScape());
  P->SetPlotRotation(prNoRotation);
  // The sheet is wider than high, so leaving landscape means choosing a quarter turn.
  P->SetLandScape(false);
  EXPECT_EQ(P->GetPlotRotation(), pr90DegreesCW);
}

TEST(PlotSettings, PrintableAreaStaysInsideMargins) {
  auto P = MakeEntity<TkvDXFPlotSettings>();
  P->ResetForDefaultValue();
  P->SetPlotType(ptWindowSpecified);
  P->SetPlotWindowAreaMax({-50, -50}); // given the wrong way round, reaching past the sheet
  P->SetPlotWindowAreaMin({400, 100});
  const TFRect M = P->GetPlotMarginsArea();
  const TFRect R = P->GetPlotPrintableArea();
  // the margins area holds its smaller Y in Top; the overlap has Top the larger
  EXPECT_GE(R.Left, M.Left);
  EXPECT_LE(R.Right, M.Right);
  EXPECT_LE(R.Top, M.Bottom);
  EXPECT_GE(R.Bottom, M.Top);
  // The window spans the sheet in X, so the margins give both sides; in Y its upper edge, 100,
  // lies inside them.
  ExpectRect(R, M.Left, 100, M.Right, M.Top);
}

TEST(PlotSettings, DefaultValueByExtents) {
  auto P = MakeEntity<TkvDXFPlotSettings>();
  // A wide box on a tall sheet turns the plot.
  EXPECT_TRUE(P->SetDefaultValueByExtents({10, 120, 0, 410, 20, 0}));
  EXPECT_EQ(P->GetPlotType(), ptDrawingExtents);
  EXPECT_TRUE(P->GetPlotLayoutFlags().Contains(plfUseStandardScale));
  EXPECT_EQ(P->GetPlotPaperUnits(), ppuMM);
  EXPECT_EQ(P->GetPlotRotation(), pr90DegreesCounterCW);
  EXPECT_GT(P->GetDenominatorOfCustomPrintScale(), 1); // 400 units do not fit 1:1
  // The origin is the box's lower left corner, (10, 20), negated.
  EXPECT_EQ(P->GetPaperImageOrigin(), (TF2DPoint{-10, -20}));

  auto Q = MakeEntity<TkvDXFPlotSettings>();
  EXPECT_FALSE(Q->SetDefaultValueByExtents(BadFRect));
  EXPECT_EQ(Q->GetCustomPrintScale().Numerator, 1);
  EXPECT_EQ(Q->GetCustomPrintScale().Denomenator, 1);
}

TEST(PlotSettings, CopyTakesTheWholeRecord) {
  auto A = MakeEntity<TkvDXFPlotSettings>();
  A->ResetForDefaultValue();
  A->SetPlotViewName("V");
  auto B = MakeEntity<TkvDXFPlotSettings>();
  B->AssignEntity(A.get());
  EXPECT_EQ(B->GetPlotViewName(), "V");
  EXPECT_EQ(B->GetPlotPaperSize(), (TF2DPoint{210, 297}));
}
