// Paper formats, plot scale, the screen, raster tiling and the export format codes.
#include "foundation/kvDWGHelpers.h"

#include "platform/DC.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace {

struct TFormatCode {
  std::string_view Ext;
  int32_t Code;
};

// Sorted by extension, ignoring case.
constexpr TFormatCode FormatCodes[] = {
    {"", 0},       {".bmp", 3},    {".cgm", 30},  {".dwg", 34}, {".dxf", 10},  {".dxt", 11},
    {".emf", 2},   {".gif", 8},    {".gl", 24},   {".gl2", 25}, {".glsm", 36}, {".hg", 14},
    {".hgl", 13},  {".hp", 17},    {".hp1", 18},  {".hp2", 19}, {".hp3", 20},  {".hpg", 15},
    {".hpgl", 21}, {".hpgl2", 22}, {".hpp", 23},  {".jpeg", 5}, {".jpg", 4},   {".lmts", 37},
    {".nmf", 38},  {".obj", 39},   {".objf", 40}, {".pcl", 29}, {".pdf", 33},  {".plo", 16},
    {".plt", 12},  {".png", 9},    {".prn", 26},  {".rtl", 28}, {".smd", 41},  {".spl", 27},
    {".stl", 35},  {".svg", 31},   {".swf", 32},  {".tif", 6},  {".tiff", 7},  {".wmf", 1}};

constexpr int32_t cScreenWidth = 1920;
constexpr int32_t cScreenHeight = 1080;
constexpr int32_t cScreenDPI = 96;

} // namespace

// The box does not influence the result; every drawing gets the same sheet.
void GetPaperFormatBySize(const TFRect&, std::string& AName, TF2DRect* AMargins, TF2DPoint& ASize) {
  AName = "A4";
  ASize = {210, 297};
  if (AMargins) *AMargins = {3.2, 3.2, 3.2, 3.2};
}

// The smaller of the two fits decides, so the whole box stays on the paper. On A4 with margins of
// 3.2 the printable area is 203.6 x 290.6; a box of 2036 x 1000 gives 0.1 and 0.2906, so AScale
// becomes {1, 10} in millimetres or {1, 254} in inches.
void CalcPlotWindowArea(const TFRect& ARect, const TF2DRect& AMargins, const TF2DPoint& APaperSize,
                        bool ARotated, bool AMillimetres, TF2DPoint& AScale) {
  double pw = APaperSize.X - (AMargins.Left + AMargins.Right);
  double ph = APaperSize.Y - (AMargins.Top + AMargins.Bottom);
  // The margins are taken off before the swap, so they belong to the unrotated sheet.
  if (ARotated) std::swap(pw, ph);
  const double w = std::fabs(ARect.Left - ARect.Right);
  const double h = std::fabs(ARect.Top - ARect.Bottom);
  // A side of zero length gets the factor 1 instead of a division by zero, and that 1 still takes
  // part in the minimum below.
  const double sx = w == 0 ? 1 : pw / w;
  const double sy = h == 0 ? 1 : ph / h;
  const double s = std::min(sx, sy);
  AScale = {1, (AMillimetres ? 1.0 : 25.4) / s};
}

int32_t GetScreenDeviceCaps(int32_t AIndex) {
  switch (AIndex) {
  case HORZRES:
    return cScreenWidth;
  case VERTRES:
    return cScreenHeight;
  case HORZSIZE:
    // 1920 pixels at 96 per inch are exactly 508 mm; the height, 285.75 mm, is rounded to 286.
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
    // The Windows convention for devices of more than 8 bits per pixel.
    return -1;
  default:
    return 0;
  }
}

// Uses the horizontal size because it is a whole number of millimetres, so rounding adds no error:
// 508 / 1920 is the same as 25.4 / 96.
double GetScreenMMPerPixel() {
  return double(GetScreenDeviceCaps(HORZSIZE)) / GetScreenDeviceCaps(HORZRES);
}

void GetScreenResolution(TPoint& ASize) {
  ASize = TPoint{GetScreenDeviceCaps(HORZRES), GetScreenDeviceCaps(VERTRES)};
}

int32_t PixelFormatBitsForTiles(TPixelFormat AFormat) {
  // A device-dependent bitmap is tiled as true colour.
  return AFormat == pfDevice ? 24 : PixelFormatBits(AFormat);
}

// Splits both sides into the same number of parts, n, so that n * n tiles are enough for the byte
// count. A 4000 x 3000 raster at 24 bits has 36000000 bytes and needs d = 5, so n = 3 and tiles
// are 1333 x 1000. The one leftover pixel column makes ALastTile.X 3, while ALastTile.Y stays 2.
void CalcImageTiles(int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat, TPoint& ATileSize,
                    TPoint& ALastTile) {
  const int64_t bytes =
      int64_t(AWidth) * int64_t(AHeight) * PixelFormatBitsForTiles(APixelFormat) / 8;
  // Rounds up, so a single byte over the limit asks for another tile. An empty raster or a format
  // of 0 bits ends as one tile.
  int64_t d = bytes > 0 ? (bytes + cMaxTileBytes - 1) / cMaxTileBytes : 0;
  if (d <= 0) d = 1;
  int64_t n = static_cast<int64_t>(std::sqrt(double(d)));
  // The two loops correct the floating-point root to the smallest n with n * n >= d.
  while (n * n < d)
    ++n;
  while (n > 1 && (n - 1) * (n - 1) >= d)
    --n;
  ALastTile = TPoint{static_cast<int32_t>(n - 1), static_cast<int32_t>(n - 1)};
  ATileSize = TPoint{1, 1};
  if (n > 0)
    ATileSize = TPoint{static_cast<int32_t>(AWidth / n), static_cast<int32_t>(AHeight / n)};
  // The integer division above may leave a remainder, which becomes one extra, narrower column or
  // row.
  if (ATileSize.X > 0 && AWidth % ATileSize.X != 0) ++ALastTile.X;
  if (ATileSize.Y > 0 && AHeight % ATileSize.Y != 0) ++ALastTile.Y;
}

bool IsMetafileSizeAllowed(const uint8_t* AData, size_t ALength) {
  // nBytes of the EMF header: offset 48, little-endian.
  if (!AData || ALength < 52) return false;
  const uint32_t size = uint32_t(AData[48]) | uint32_t(AData[49]) << 8 | uint32_t(AData[50]) << 16 |
                        uint32_t(AData[51]) << 24;
  // The size is compared as a non-negative 64-bit number, so a value with its top bit set is
  // refused as too large.
  return size < cMaxTileBytes;
}

TPixelFormat BitsToPixelFormat(int32_t ABits) { return PixelFormatOfBits(ABits); }

// The binary search depends on FormatCodes being sorted by the same comparison; an entry added out
// of order could make its neighbours unfindable too. The search gives only the place where AExt
// would stand, hence the equality test after it.
int32_t GetFormatCodeByExt(std::string_view AExt) {
  auto it = std::lower_bound(
      std::begin(FormatCodes), std::end(FormatCodes), AExt,
      [](const TFormatCode& E, std::string_view K) { return Utf8CompareText(E.Ext, K) < 0; });
  return (it != std::end(FormatCodes) && Utf8SameText(it->Ext, AExt)) ? it->Code : 0;
}

// Code 0 finds the empty extension, so its result looks the same as that for an unknown code.
std::string GetExtByFormatCode(int32_t ACode) {
  for (const TFormatCode& f : FormatCodes)
    if (f.Code == ACode) return std::string(f.Ext);
  return {};
}

// The text alternates descriptions and patterns between bars. Any earlier content of AItems is
// discarded.
void ParseFilterToExtLists(std::string_view AFilter, std::vector<TkvFilterItem>& AItems) {
  AItems.clear();
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t bar = AFilter.find('|', start);
    parts.push_back(AFilter.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  // Steps by pairs; a last description without a pattern is ignored, and an empty filter gives no
  // entries.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    TkvFilterItem item;
    item.Description = parts[i];
    // ";" + "*.dxf;*.dwg" split at ";*" gives "", ".dxf", ".dwg"; the empty first item goes.
    const std::string text = ";" + std::string(parts[i + 1]);
    std::vector<std::string> exts;
    for (size_t start = 0;;) {
      const size_t sep = text.find(";*", start);
      exts.push_back(text.substr(start, sep == std::string::npos ? sep : sep - start));
      if (sep == std::string::npos) break;
      start = sep + 2;
    }
    // After this, indexes count from the first pattern, as Positions needs.
    exts.erase(exts.begin());
    std::vector<std::pair<std::string, int32_t>> sorted;
    // Inserts in sorted order while remembering the original index: "*.dxf;*.dwg" gives .dwg with
    // position 1, then .dxf with position 0. Of duplicates the first is kept, and the skipped one
    // still uses up a position.
    for (size_t k = 0; k < exts.size(); ++k) {
      auto it = std::lower_bound(
          sorted.begin(), sorted.end(), exts[k],
          [](const auto& E, const std::string& K) { return Utf8CompareText(E.first, K) < 0; });
      if (it == sorted.end() || !Utf8SameText(it->first, exts[k]))
        sorted.insert(it, {exts[k], static_cast<int32_t>(k)});
    }
    for (auto& [ext, pos] : sorted) {
      item.Exts.push_back(std::move(ext));
      item.Positions.push_back(pos);
    }
    AItems.push_back(std::move(item));
  }
}

int32_t IndexOfExtInFilter(const std::vector<TkvFilterItem>& AItems, std::string_view AExt) {
  // Runs backwards so that the last matching entry wins; the decrement inside the condition lets
  // the unsigned index stop after 0.
  for (size_t i = AItems.size(); i-- > 0;)
    for (const std::string& e : AItems[i].Exts)
      if (Utf8SameText(e, AExt)) return static_cast<int32_t>(i) + 1;
  return 0;
}
