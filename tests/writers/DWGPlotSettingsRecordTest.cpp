// The plot settings of DWG layouts: every field through the write and read policies, and the
// model's settings through a written file.
#include <gtest/gtest.h>

#include <initializer_list>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGPlotSettingsRecord.h"
#include "foundation/kvPlotHelpers.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"

namespace {

// The plot view is a name up to R2000 and the shade plot comes from R2004: both sides of each.
TEST(DWGPlotSettingsRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  kvtest::ExpectEveryFieldBack<TdwgPlotSettingsFields>(
      [](auto& io, TdwgPlotSettingsFields& F) { DescribePlotSettings(io, F); }, {}, {},
      {acR2000, acR2004, acR2007, acR2010});
}

// The writer keeps the model's printer, paper, margins, window and scale; it sets the flags
// itself but for the one of bit 0x10.
TEST(DWGPlotSettingsRecord, TheModelLayoutsSettingsComeBackFromAWrittenFile) {
  auto Written = kvtest::NewDrawing();
  TkvDXFLayout* Model = Written->GetLayout(0);
  ASSERT_NE(Model, nullptr);
  ASSERT_NE(Model->GetPlotSettings(), nullptr);
  TkvPlotSettingsData& D = *Model->GetPlotSettings()->GetPData();
  D.PrintOrConfigName = "Plotter 7.pc3";
  D.PlotLayoutFlags = IntToPlotLayoutFlags(0x10);
  D.UnprintableMargin = {1.5, 4.5, 3.5, 2.5};
  D.PlotPaperSize = {297, 210};
  D.PaperSize = "ISO_A4_(297.00_x_210.00_MM)";
  D.PlotOrigin = {5.25, 6.75};
  D.PlotPaperUnits = ppuMM;
  D.PlotRotation = pr90DegreesCW;
  D.PlotType = ptWindowSpecified;
  D.PlotWindowAreaMin = {-10, -20};
  D.PlotWindowAreaMax = {110, 220};
  D.NumeratorOfCustomPrintScale = 2;
  D.DenominatorOfCustomPrintScale = 3;
  D.FloatingPointScaleFactor = 1.25;
  D.PaperImageOrigin = {7.5, 8.5};

  auto Read = kvtest::DWGWrittenAndRead(Written.get());
  TkvDXFLayout* Back = Read->GetLayout(0);
  ASSERT_NE(Back, nullptr);
  ASSERT_NE(Back->GetPlotSettings(), nullptr);
  const TkvPlotSettingsData& B = Back->GetPlotSettings()->GetData();
  EXPECT_EQ(B.PrintOrConfigName, D.PrintOrConfigName);
  EXPECT_EQ(PlotLayoutFlagsToInt(B.PlotLayoutFlags), 11952 | 0x10);
  EXPECT_EQ(B.UnprintableMargin.Left, 1.5);
  EXPECT_EQ(B.UnprintableMargin.Top, 4.5);
  EXPECT_EQ(B.UnprintableMargin.Right, 3.5);
  EXPECT_EQ(B.UnprintableMargin.Bottom, 2.5);
  EXPECT_EQ(B.PlotPaperSize.X, 297);
  EXPECT_EQ(B.PlotPaperSize.Y, 210);
  EXPECT_EQ(B.PaperSize, D.PaperSize);
  EXPECT_EQ(B.PlotOrigin.X, 5.25);
  EXPECT_EQ(B.PlotOrigin.Y, 6.75);
  EXPECT_EQ(B.PlotPaperUnits, ppuMM);
  EXPECT_EQ(B.PlotRotation, pr90DegreesCW);
  EXPECT_EQ(B.PlotType, ptWindowSpecified);
  EXPECT_EQ(B.PlotWindowAreaMin.X, -10);
  EXPECT_EQ(B.PlotWindowAreaMin.Y, -20);
  EXPECT_EQ(B.PlotWindowAreaMax.X, 110);
  EXPECT_EQ(B.PlotWindowAreaMax.Y, 220);
  EXPECT_EQ(B.NumeratorOfCustomPrintScale, 2);
  EXPECT_EQ(B.DenominatorOfCustomPrintScale, 3);
  EXPECT_EQ(B.FloatingPointScaleFactor, 1.25);
  EXPECT_EQ(B.PaperImageOrigin.X, 7.5);
  EXPECT_EQ(B.PaperImageOrigin.Y, 8.5);
}

} // namespace
