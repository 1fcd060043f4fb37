// Closed outlines in turned inserts through every vector save, as readers we did not write draw
// them: tests/data/export/turned_outlines.dxf (make_turned_outlines.py) holds each outline closed
// in its left half and as its sides in its right half, in the same inserts. A save that drops a
// closing side shows it in one cell of a picture, which a score over the whole picture misses:
// the cells are compared one by one. The outlines with a width or a bulge did not lose a side:
// a bulge makes an arc of many points, past the path for a few points that lost it, and a width's
// band is closed of its own; their rows hold those paths to the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "OutsideJobs.h"
#include "PlotWriterTestSupport.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "export/CADtoCGM.h"
#include "export/CADtoHPGL.h"
#include "export/CADtoSVG.h"
#include "export/CADtoSWF.h"
#include "export/PDFExport.h"

using namespace kvtest;

namespace {

// The fixture's layout (as make_turned_outlines.py lays it out): drawing units.
constexpr int32_t Rows = 6, Columns = 5;
constexpr double Cell = 10, Margin = 1, Gap = 4;
constexpr double Half = Columns * Cell + 2 * Margin, Top = Rows * Cell + 2 * Margin;
constexpr double Wide = 2 * Half + Gap;
const char* const RowNames[Rows] = {"LWPOLYLINE square",
                                    "LWPOLYLINE hexagon",
                                    "POLYLINE pentagon",
                                    "POLYLINE square with a width",
                                    "POLYLINE square with a bulge",
                                    "LWPOLYLINE square with a bulged closing side"};
const char* const ColumnNames[Columns] = {"at 0 degrees", "at 30 degrees", "at 90 degrees",
                                          "mirrored at 30 degrees", "at 20 in an insert at 25"};

// The frame the raster and the writers' pictures are drawn in: about 6 pixels a unit.
constexpr int32_t Side = 660;

// The ink of a part of M.
TInkMask Crop(const TInkMask& M, int32_t AX, int32_t AY, int32_t AW, int32_t AH) {
  TInkMask R(AW, AH);
  for (int32_t Y = 0; Y < AH; ++Y)
    for (int32_t X = 0; X < AW; ++X) {
      const int32_t SX = AX + X, SY = AY + Y;
      if (SX >= 0 && SY >= 0 && SX < M.Width && SY < M.Height &&
          (M.Row(SY)[size_t(SX) / 64] >> (SX % 64) & 1))
        R.Set(X, Y);
    }
  return R;
}

// A cell's closed outline against its sides: alike score 0.99 and more, one side missing 0.90
// and less (a hexagon's), 0.78 (a square's).
constexpr double Alike = 0.95;

// Each cell of the left half of a picture against the same cell of the right half; false when
// one differs. The picture's ink box is the two frames, whatever the reader's placement and scale.
bool HalvesAlike(const std::string& AName, const TDC& C) {
  SCOPED_TRACE(AName);
  const TRect Box = InkBox(C);
  const double KX = (Box.Right - 1 - Box.Left) / Wide, KY = (Box.Bottom - 1 - Box.Top) / Top;
  if (Box.Right - Box.Left < 200 || std::fabs(KX / KY - 1) > 0.03) {
    ADD_FAILURE() << "the picture does not show the two frames: ink box " << Box.Left << " "
                  << Box.Top << " " << Box.Right << " " << Box.Bottom;
    return false;
  }
  const TInkMask Ink = InkMask(C, 40);
  const int32_t W = int32_t(std::lround(Cell * KX)), H = int32_t(std::lround(Cell * KY));
  const int32_t Shift = int32_t(std::lround((Half + Gap) * KX));
  double Least = 1;
  for (int32_t R = 0; R < Rows; ++R)
    for (int32_t K = 0; K < Columns; ++K) {
      const int32_t X = Box.Left + int32_t(std::lround((Margin + K * Cell) * KX));
      const int32_t Y = Box.Top + int32_t(std::lround((Margin + R * Cell) * KY));
      const TInkMask Closed = Crop(Ink, X, Y, W, H);
      // The frames' lines place the box to a pixel or two: the sides are taken where they fit.
      TInkScore S{0, 0, 0};
      for (int32_t DY = -2; DY <= 2; ++DY)
        for (int32_t DX = -2; DX <= 2; ++DX) {
          const TInkScore T = InkIoU(Closed, Crop(Ink, X + Shift + DX, Y + DY, W, H), 1);
          if (T.IoU > S.IoU) S = T;
        }
      EXPECT_GE(S.IoU, Alike) << RowNames[R] << " " << ColumnNames[K] << ": closed " << S.Precision
                              << " on the sides, sides " << S.Recall << " on the closed (ink "
                              << S.OursInk << "/" << S.RefInk << ")";
      Least = std::min(Least, S.IoU);
    }
  std::printf("%s: least cell %.3f\n", AName.c_str(), Least);
  return Least >= Alike;
}

} // namespace

TEST(TurnedOutlines, EveryVectorSaveDrawsTheClosedOutlinesLikeTheirSides) {
  const auto Folder = FreshOutputFolder("turned_outlines");
  auto P = OpenBlackOnWhite(KV_TEST_DATA_DIR "/export/turned_outlines.dxf");

  auto Cgm = ModelWriter<TkvCADtoCGM>(P.get(), Side);
  TRect R;
  Cgm->GetExportRect(R);
  ASSERT_GT(R.Right, 0);
  ASSERT_GT(R.Bottom, 0);
  // Our raster (the canvas closes a closed path itself).
  {
    const auto Raster = FramePicture(R);
    P->Draw(*Raster, R);
    if (!HalvesAlike("our raster", *Raster))
      EXPECT_TRUE(Raster->SaveToPngFile((Folder / "raster.png").string()));
  }
  // CGM read back by our reader (the office suite's import costs seconds to start).
  const TBytes CgmBytes = SavedExport(*Cgm);
  WriteTestFile(Folder / "outlines.cgm", CgmBytes);
  if (const auto Drawn = CgmDrawnBack(CgmBytes, R); !HalvesAlike("cgm by our reader", *Drawn))
    EXPECT_TRUE(Drawn->SaveToPngFile((Folder / "outlines.cgm.png").string()));

  // Each file as its reader draws it: the pictures' sizes and scales as the jobs take them.
  std::vector<TOutsideJob> Jobs;
  const auto Job = [&](const char* AKind, const TBytes& ABytes, int32_t AWidth, int32_t AHeight,
                       double AScale = 1) {
    AddOutsideJob(Jobs, Folder, "outlines", AKind, ABytes, AWidth, AHeight, AScale);
  };
  // The SVG writer's lines are 50 units of its square view box of 65535: drawn a pixel wide.
  auto Svg = NewExport<TkvCADtoSVG>(P.get());
  Svg->SetLayoutExportMode(lemModel);
  Svg->SetIsShowLineWeight(false);
  Job("svg", SavedExport(*Svg), 1400, 1400);
  // The PDF's page at 96 dots an inch.
  auto Pdf = NewExport<TkvPDFExport>(P.get());
  Pdf->SetLayoutExportMode(lemModel);
  Pdf->SetIsShowLineWeight(false);
  Job("pdf", SavedExport(*Pdf), 0, 0, 96);
  // HP-GL/2 at 4 plotter units a pixel, the thinnest pen of hp2xx being 4 units wide.
  Job("hpgl", SavedExport(*ModelWriter<TkvCADtoHPGL>(P.get(), 4 * Side)), R.Right, R.Bottom, 4);
  // The save sets the scale the job reads, so it runs first.
  auto Swf = ModelWriter<TkvCADtoSWF>(P.get(), Side);
  const TBytes SwfBytes = SavedExport(*Swf);
  Job("swf", SwfBytes, R.Right, R.Bottom, 1 / Swf->GetXScale());

  DrawOutsideJobs(Jobs, Folder, [](const TOutsideJob& AJob, const TDC& ATheirs) {
    HalvesAlike(AJob.Kind + " by its peer", ATheirs);
  });
}
