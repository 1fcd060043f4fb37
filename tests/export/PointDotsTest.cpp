// DotCount through every vector save, as readers we did not write draw them:
// tests/data/export/points.dxf (make_points.py) holds ten points of five colours in a row between
// a line and a polyline with a repeated vertex. Our raster draws each point as a dot of its
// colour; so must every saved file as its reader draws it, with no other ink between the lines.
// A point reaches the writers as a stroke of no length, which most readers draw as nothing. The
// places are taken from the ink box of the two lines, whatever the reader's placement and scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

// The fixture as make_points.py lays it out, in drawing units: the lines span DotsLong x DotsTall,
// the points lie at half height from 5 on, 10 apart, coloured red, green, blue, black, magenta in
// turn.
constexpr int32_t DotCount = 10;
constexpr double DotsLong = 100, DotsTall = 10;
const TColor DotColors[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFF00FF};

// A dot is looked for this many pixels around its place; ink farther than DotFar from every place,
// between the lines, is ink the view does not draw.
constexpr int32_t DotNear = 3, DotFar = 8;

TColor DotPixel(const TPixelView& V, int32_t X, int32_t Y) {
  const uint32_t P = reinterpret_cast<const uint32_t*>(V.Bits + ptrdiff_t(Y) * V.Stride)[X];
  return RGB(uint8_t(P >> 16), uint8_t(P >> 8), uint8_t(P));
}

// A channel below 215, as InkMask takes ink.
bool IsDotInk(TColor C) {
  return GetRValue(C) < 215 || GetGValue(C) < 215 || GetBValue(C) < 215;
}

// Each point of the fixture shows a dot at its place in C (in its colour, with AColors), and no
// other ink lies between the lines.
void ExpectDots(const std::string& AName, const TDC& C, bool AColors) {
  SCOPED_TRACE(AName);
  const TRect Box = InkBox(C);
  const double KX = (Box.Right - 1 - Box.Left) / DotsLong,
               KY = (Box.Bottom - 1 - Box.Top) / DotsTall;
  if (Box.Right - Box.Left < 400 || KY < 4 * DotFar / DotsTall) {
    ADD_FAILURE() << "the picture does not show the two lines: ink box " << Box.Left << " "
                  << Box.Top << " " << Box.Right << " " << Box.Bottom;
    return;
  }
  const TPixelView V = C.GetPixels();
  std::vector<TPoint> Places;
  for (int32_t I = 0; I < DotCount; ++I)
    Places.push_back({Box.Left + int32_t(std::lround((5 + 10 * I) * KX)),
                      Box.Top + int32_t(std::lround(DotsTall / 2 * KY))});
  for (int32_t I = 0; I < DotCount; ++I) {
    // The darkest ink near the place: the dot's own colour, not a smoothed edge of it.
    bool Found = false;
    TColor Darkest = 0xFFFFFF;
    for (int32_t Y = Places[I].Y - DotNear; Y <= Places[I].Y + DotNear; ++Y)
      for (int32_t X = Places[I].X - DotNear; X <= Places[I].X + DotNear; ++X) {
        const TColor P = DotPixel(V, X, Y);
        if (!IsDotInk(P)) continue;
        const auto Sum = [](TColor Q) { return GetRValue(Q) + GetGValue(Q) + GetBValue(Q); };
        if (!Found || Sum(P) < Sum(Darkest)) Darkest = P;
        Found = true;
      }
    if (!Found) {
      ADD_FAILURE() << "point " << I << " shows no ink near " << Places[I].X << ", " << Places[I].Y;
      continue;
    }
    if (!AColors) continue;
    const TColor Want = DotColors[I % 5];
    const auto Close = [](int A, int B) { return std::abs(A - B) <= 60; };
    EXPECT_TRUE(Close(GetRValue(Darkest), GetRValue(Want)) &&
                Close(GetGValue(Darkest), GetGValue(Want)) &&
                Close(GetBValue(Darkest), GetBValue(Want)))
        << "point " << I << ": colour " << std::hex << Darkest << ", wanted " << Want;
  }
  // Between the lines, a quarter of their distance away from each.
  int64_t Stray = 0;
  for (int32_t Y = Box.Top + int32_t(DotsTall / 4 * KY);
       Y <= Box.Top + int32_t(DotsTall * 3 / 4 * KY); ++Y)
    for (int32_t X = Box.Left; X < Box.Right; ++X) {
      if (!IsDotInk(DotPixel(V, X, Y))) continue;
      bool Placed = false;
      for (const TPoint& Q : Places)
        Placed = Placed || (std::abs(X - Q.X) <= DotFar && std::abs(Y - Q.Y) <= DotFar);
      Stray += !Placed;
    }
  EXPECT_EQ(Stray, 0) << "ink between the lines away from the points";
  // The line and the polyline (through its repeated vertex) run the whole length.
  for (const int32_t Edge : {Box.Top, Box.Bottom - 1}) {
    int32_t Gaps = 0;
    for (int32_t X = Box.Left; X < Box.Right; ++X) {
      bool Ink = false;
      for (int32_t Y = std::max(Edge - DotNear, Box.Top);
           Y <= std::min(Edge + DotNear, Box.Bottom - 1); ++Y)
        Ink = Ink || IsDotInk(DotPixel(V, X, Y));
      Gaps += !Ink;
    }
    EXPECT_EQ(Gaps, 0) << "columns without the line at row " << Edge;
  }
}

} // namespace

TEST(PointDots, EveryVectorSaveShowsEachPointWhereOurRasterDoes) {
  const auto Folder = FreshOutputFolder("point_dots");
  auto P = OpenBlackOnWhite(KV_TEST_DATA_DIR "/export/points.dxf");

  // Our raster, and the CGM read back by our reader, in the CGM writer's frame.
  constexpr int32_t Side = 1000;
  auto Cgm = ModelWriter<TkvCADtoCGM>(P.get(), Side);
  TRect R;
  Cgm->GetExportRect(R);
  {
    const auto Raster = FramePicture(R);
    P->Draw(*Raster, R);
    ExpectDots("our raster", *Raster, true);
  }
  const TBytes CgmBytes = SavedExport(*Cgm);
  ExpectDots("cgm by our reader", *CgmDrawnBack(CgmBytes, R), true);

  // Each file as its reader draws it.
  std::vector<TOutsideJob> Jobs;
  const auto Job = [&](const char* AKind, const TBytes& ABytes, int32_t AWidth, int32_t AHeight,
                       double AScale = 1) {
    AddOutsideJob(Jobs, Folder, "points", AKind, ABytes, AWidth, AHeight, AScale);
  };
  Job("cgm", CgmBytes, R.Right, R.Bottom);
  // The SVG writer's lines are 50 units of its square view box of 65535: a dot of that width is
  // two pixels across at 2800 pixels (a smaller dot may cover no pixel's centre).
  auto Svg = NewExport<TkvCADtoSVG>(P.get());
  Svg->SetLayoutExportMode(lemModel);
  Job("svg", SavedExport(*Svg), 2800, 2800);
  auto Pdf = NewExport<TkvPDFExport>(P.get());
  Pdf->SetLayoutExportMode(lemModel);
  Job("pdf", SavedExport(*Pdf), 0, 0, 96);
  // HP-GL/2 at 4 plotter units a pixel, the thinnest pen of hp2xx being 4 units wide.
  Job("hpgl", SavedExport(*ModelWriter<TkvCADtoHPGL>(P.get(), 4 * Side)), R.Right, R.Bottom, 4);
  // The movie at its own size, 20 twips a pixel: its lines are a pixel wide at any size, so its
  // dots are a pixel of that size.
  auto Swf = ModelWriter<TkvCADtoSWF>(P.get(), 65535 / 20);
  TRect SwfFrame;
  Swf->GetExportRect(SwfFrame);
  const TBytes SwfBytes = SavedExport(*Swf);
  Job("swf", SwfBytes, SwfFrame.Right, SwfFrame.Bottom, 1 / Swf->GetXScale());

  // hp2xx draws every pen black.
  DrawOutsideJobs(Jobs, Folder, [](const TOutsideJob& AJob, const TDC& ATheirs) {
    ExpectDots(AJob.Kind + " by its peer", ATheirs, AJob.Kind != "hpgl");
  });
}
