// Paper formats, plot scale, the plot layout flags and the screen.
#include "foundation/kvPlotHelpers.h"

#include "platform/DC.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t cScreenWidth = 1920;
constexpr int32_t cScreenHeight = 1080;
constexpr int32_t cScreenDPI = 96;

} // namespace

TkvPlotLayoutFlags IntToPlotLayoutFlags(int32_t AN) {
  // Only the low 15 bits survive, in both directions. The unsigned cast comes first so that a
  // negative number masks predictably: -1 becomes 0x7FFF.
  return TkvPlotLayoutFlags::FromMask(static_cast<uint32_t>(AN) & 0x7FFF);
}

int32_t PlotLayoutFlagsToInt(TkvPlotLayoutFlags AFlags) {
  return static_cast<int32_t>(AFlags.Mask() & 0x7FFF);
}

void GetPaperFormatBySize(const TFRect&, std::string& AName, TF2DRect* AMargins, TF2DPoint& ASize) {
  AName = "A4";
  // The drawing box plays no part in the choice; each call gives portrait A4.
  ASize = {210, 297};
  if (AMargins) *AMargins = {3.2, 3.2, 3.2, 3.2};
}

void CalcPlotWindowArea(const TFRect& ARect, const TF2DRect& AMargins, const TF2DPoint& APaperSize,
                        bool ARotated, bool AMillimetres, TF2DPoint& AScale) {
  double pw = APaperSize.X - (AMargins.Left + AMargins.Right);
  double ph = APaperSize.Y - (AMargins.Top + AMargins.Bottom);
  // For a rotated plot the printable width and height trade places after the margins are taken
  // off, so each margin stays with its own paper edge.
  if (ARotated) std::swap(pw, ph);
  const double w = std::fabs(ARect.Left - ARect.Right);
  const double h = std::fabs(ARect.Top - ARect.Bottom);
  // A box without width or height would divide by zero, so that direction counts as scale 1.
  const double sx = w == 0 ? 1 : pw / w;
  const double sy = h == 0 ? 1 : ph / h;
  const double s = std::min(sx, sy);
  // The smaller ratio wins so that both directions fit. With a printable area of 203.6 x 290.6 and
  // a box of 407.2 x 290.6, s is 0.5, giving 2 for millimetres and 50.8 for inches.
  AScale = {1, (AMillimetres ? 1.0 : 25.4) / s};
}

int32_t GetScreenDeviceCaps(int32_t AIndex) {
  switch (AIndex) {
  case HORZRES:
    return cScreenWidth;
  case VERTRES:
    return cScreenHeight;
  case HORZSIZE:
    // 1920 pixels at 96 per inch make 508 mm; the height of 285.75 mm rounds to 286.
    return static_cast<int32_t>(std::lround(cScreenWidth * 25.4 / cScreenDPI));
  case VERTSIZE:
    return static_cast<int32_t>(std::lround(cScreenHeight * 25.4 / cScreenDPI));
  case LOGPIXELSX:
  case LOGPIXELSY:
    return cScreenDPI;
  case BITSPIXEL:
    return 32;
  case PLANES:
    return 1;
  case TECHNOLOGY:
    return DT_RASDISPLAY;
  case NUMCOLORS:
    return -1;
  default:
    return 0;
  }
}

double GetScreenMMPerPixel() {
  return double(GetScreenDeviceCaps(HORZSIZE)) / GetScreenDeviceCaps(HORZRES);
}

void GetScreenResolution(TPoint& ASize) {
  ASize = TPoint{GetScreenDeviceCaps(HORZRES), GetScreenDeviceCaps(VERTRES)};
}
