// Raster data: cell arrays and tile arrays decoded into image entities, and the seismic
// generalized drawing primitives.
#include <algorithm>
#include <cmath>

#include "foundation/kvColors.h"
#include "foundation/kvRasterTiles.h"
#include "model/DXFConv.h"
#include "model/entities/ImageEnt.h"
#include "platform/ScopeExit.h"
#include "readers/plot/cgm/CGMImage.h"

namespace {

// The image entity of a decoded bitmap, placed by its insertion point and pixel vectors.
TkvEntityPtr<TkvDXFImageEnt> ImageOf(const TBitmap& ABitmap, const TFPoint& APoint,
                                     const TFPoint& AU, const TFPoint& AV) {
  // The size is given in pixels and the two vectors each span one pixel, so the drawn width is the
  // pixel width times the length of AU.
  auto I = MakeEntity<TkvDXFImageEnt>();
  I->SetImage(&ABitmap);
  I->ConvertPictureToBitmap();
  I->SetPoint(APoint);
  I->SetUVector(AU);
  I->SetVVector(AV);
  I->SetSize({double(ABitmap.GetWidth()), double(ABitmap.GetHeight()), 0});
  return I;
}

// Pixels a raster element may make for each byte of the metafile: generous for compressed scans,
// and a few bytes of a broken file cannot ask for a bitmap of gigabytes.
constexpr int64_t PixelsPerFileByte = 1024;

} // namespace

bool TkvCGMImage::RasterFits(int64_t AWidth, int64_t AHeight) const {
  // The budget grows with the file: 1000 bytes allow 1,024,000 pixels unless MaxGraphicPixels is
  // lower, so 1000 by 1000 fits and 1100 by 1000 does not. The sides are checked before they are
  // multiplied. A side of zero passes.
  const int64_t Budget =
      std::min<int64_t>(MaxGraphicPixels, PixelsPerFileByte * FReader->GetSize());
  return AWidth >= 0 && AHeight >= 0 && AWidth <= MaxGraphicSide && AHeight <= MaxGraphicSide &&
         AWidth * AHeight <= Budget;
}

int32_t TkvCGMImage::ReadCompressionType() {
  const int32_t V = FReader->ReadIX();
  // A value outside 0 to 10 becomes ctReserved, so the cast to the enumeration by the tile methods
  // gets a number from a known range.
  return V >= 0 && V <= 10 ? V : int32_t(ctReserved);
}

void TkvCGMImage::NewTileArray() {
  // Replaces an array that was never ended. A non-null FTileArray means that tiles are accepted;
  // the tile and end methods return at once without it.
  FTileArray = std::make_unique<TkvCgmTileArray>();
  FTileArray->Decompressor = std::make_unique<TkvDecompressor>();
}

void TkvCGMImage::FreeTileArray() {
  FTileArray.reset();
}

void TkvCGMImage::DoCellArray() {
  TkvCGMReader& R = *FReader;
  R.SaveColorParams();
  // The colour settings read below hold for this element alone. The scope exit puts the former
  // ones back on each of the early returns too.
  TScopeExit Restore([&R] { R.RestoreColorParams(); });
  const TFPoint P = R.ReadP(), Q = R.ReadP(), Rc = R.ReadP();
  const int32_t NX = R.ReadI(), NY = R.ReadI();
  if ((NX == 0 && NY == 0) || NX < 0 || NY < 0 || NX > 32768 || NY > 32768) return;
  if (!RasterFits(NX, NY)) return;
  // The precision and the range derived from it must be in place before the decompressor reads its
  // first colour.
  R.ReadCO_Precision();
  R.SetRangeColourByPrecision();
  const TkvCgmCompressionType Compression =
      R.ReadRepresentationMode() == 0 ? ctRLE : ctUncompressed;
  const TkvPrecisions& Pr = R.Precision();
  TPixelFormat Format;
  // Direct RGB takes three components per pixel, so a precision of 8 gives 24 bits; other colour
  // models use 24 bits regardless. Indexed colours keep their own depth up to 8 bits and go to 24
  // above that.
  if (Pr.GetColourSelectionMode() == cmDirect) {
    const TkvCgmColorModel M = Pr.GetColourModel();
    Format = M != cmlRGB ? pf24bit : BitsToPixelFormat(3 * Pr.ColourPrecision);
  } else {
    Format = Pr.ColourIndexPrecision < 9 ? BitsToPixelFormat(Pr.ColourIndexPrecision) : pf24bit;
  }
  if (Format == pfCustom) return;
  TkvDecompressor D;
  D.SetNumberOfCells({NX, NY});
  D.SetCompression(Compression);
  D.SetProcReadColor([&R] { return R.ReadColor(); });
  D.SetProcReadAlignBytes([&R] { R.AlignBytes(); });
  // A bitmap beyond what a picture may hold is skipped, the rest of the file loads.
  if (!D.BeforeDecompress(Format)) return;
  if (!D.Execute({0, 0}, &R, false)) return;
  D.AfterDecompress();
  const TBitmap& B = D.Bitmap();
  const double W = B.GetWidth(), H = B.GetHeight();
  // P and Q are opposite corners and Rc is the one between them. The side P-Rc is divided among
  // the columns and Q-Rc among the rows, with a zero vector when there are none. For P (0,0), Q
  // (10,5), Rc (10,0) and 100 by 50 cells, U is (0.1,0), V is (0,-0.1) and the insertion point is
  // the fourth corner, (0,5).
  const TFPoint U = W > 0 ? TFPoint{(Rc.X - P.X) / W, (Rc.Y - P.Y) / W, 0} : TFPoint{};
  const TFPoint V = H > 0 ? TFPoint{(Rc.X - Q.X) / H, (Rc.Y - Q.Y) / H, 0} : TFPoint{};
  auto Image = ImageOf(B, {P.X + Q.X - Rc.X, P.Y + Q.Y - Rc.Y, 0}, U, V);
  TkvDXFImageEnt* E = Image.get();
  // The image is loaded only if the block accepted it. E is taken beforehand because the move
  // empties Image.
  if (AddToCurrentBlock(std::move(Image))) GetConverter()->Loads(E);
}

void TkvCGMImage::DoBeginTileArray() {
  NewTileArray();
  TkvCgmTileArray& T = *FTileArray;
  TkvCGMReader& R = *FReader;
  // The fields are read in the order of the element, one statement each, so the sequence must not
  // change.
  T.Position = R.ReadP();
  const TPoint Direction = R.ReadDirection();
  T.PathDirection = Direction.X;
  T.LineDirection = Direction.Y;
  T.TilesInPath = R.ReadI();
  T.TilesInLine = R.ReadI();
  T.CellsPerTileInPath = R.ReadI();
  T.CellsPerTileInLine = R.ReadI();
  T.CellSizeInPath = R.ReadR();
  T.CellSizeInLine = R.ReadR();
  T.ImageOffsetInPath = R.ReadI();
  T.ImageOffsetInLine = R.ReadI();
  T.CellsInPath = R.ReadI();
  T.CellsInLine = R.ReadI();
  // The decompressor needs the cell and tile counts before BeforeDecompress, which is the last
  // test below and runs only when the counts are in range and within the budget.
  T.Decompressor->SetNumberOfCells({T.CellsPerTileInPath, T.CellsPerTileInLine});
  T.Decompressor->SetNumberOfTiles({T.TilesInPath, T.TilesInLine});
  // Counts that do not make a bitmap (or overflow one) leave the tiles ignored.
  if (T.TilesInPath <= 0 || T.TilesInLine <= 0 || T.CellsPerTileInPath < 0 ||
      T.CellsPerTileInLine < 0 ||
      !RasterFits(int64_t(T.CellsPerTileInPath) * T.TilesInPath,
                  int64_t(T.CellsPerTileInLine) * T.TilesInLine) ||
      !T.Decompressor->BeforeDecompress(pf1bit))
    FreeTileArray();
}

TPoint TkvCGMImage::NextTileOffset() {
  TkvCgmTileArray& T = *FTileArray;
  // Tiles carry no position of their own; it follows from their order, filling the path direction
  // first. With 3 tiles in the path and cells of 100 by 50, tile number 4 lands at (100,50).
  // DoBeginTileArray guarantees that TilesInPath is above zero.
  const int64_t K = T.TileCounter++;
  const int64_t X = (K % T.TilesInPath) * T.CellsPerTileInPath;
  const int64_t Y = (K / T.TilesInPath) * T.CellsPerTileInLine;
  // Surplus tiles push the offset ever further, so it is computed in 64 bits and capped instead of
  // wrapping to a negative position.
  return {int32_t(std::min<int64_t>(X, INT32_MAX)), int32_t(std::min<int64_t>(Y, INT32_MAX))};
}

void TkvCGMImage::DoBitonalTile() {
  if (!FTileArray) return;
  TkvCgmTileArray& T = *FTileArray;
  TkvDecompressor& D = *T.Decompressor;
  TkvCGMReader& R = *FReader;
  D.SetCompression(TkvCgmCompressionType(ReadCompressionType()));
  T.RowPadding = R.ReadI();
  D.SetBackground(ColorCADToColor(R.ReadCO()) & 0xFFFFFF);
  D.SetForeground(ColorCADToColor(R.ReadCO()) & 0xFFFFFF);
  // The counter moves on before the tile is decoded, so a tile that fails does not shift those
  // after it.
  const TPoint Offset = NextTileOffset();
  // A single tile that holds the entire image is taken as unpadded, whatever padding the element
  // states.
  if (T.TilesInPath == 1 && T.TilesInLine == 1 && T.CellsPerTileInPath == T.CellsInPath &&
      T.CellsPerTileInLine == T.CellsInLine)
    T.RowPadding = 0;
  D.ApplyPadding(T.RowPadding);
  D.Execute(Offset, &R, true);
}

void TkvCGMImage::DoTile() {
  if (!FTileArray) return;
  TkvCgmTileArray& T = *FTileArray;
  TkvDecompressor& D = *T.Decompressor;
  TkvCGMReader& R = *FReader;
  D.SetCompression(TkvCgmCompressionType(ReadCompressionType()));
  T.RowPadding = R.ReadI();
  R.SaveColorParams();
  // The colour precision read next is valid for this tile only.
  TScopeExit Restore([&R] { R.RestoreColorParams(); });
  R.ReadCO_Precision();
  const TPoint Offset = NextTileOffset();
  // The rows are padded as those of a bitonal tile.
  D.ApplyPadding(T.RowPadding);
  D.Execute(Offset, &R, true);
}

void TkvCGMImage::DoEndTileArray() {
  if (!FTileArray) return;
  // The array is released on every way out, but only at the end of the scope: the bitmap used
  // below belongs to its decompressor.
  TScopeExit Free([this] { FreeTileArray(); });
  TkvCgmTileArray& T = *FTileArray;
  TkvDecompressor& D = *T.Decompressor;
  D.AfterDecompress();
  // The cell size is used as cells per drawing unit, so a pixel spans its reciprocal: 4 gives
  // 0.25. Zero counts as 1.
  const double SX = T.CellSizeInPath != 0 ? 1 / T.CellSizeInPath : 1;
  const double SY = T.CellSizeInLine != 0 ? 1 / T.CellSizeInLine : 1;
  // The path direction counts quarter turns, so 1 is 90 degrees. The line direction counts half
  // turns from straight down: 0 gives 270 degrees and 1 gives 450, which is straight up.
  const double A1 = T.PathDirection * 90.0 * M_PI / 180;
  const double A2 = (T.LineDirection * 180.0 + 90 + 180) * M_PI / 180;
  const TBitmap& B = D.Bitmap();
  const double H = B.GetHeight();
  auto Image =
      ImageOf(B, {T.Position.X, T.Position.Y - H * SY, 0},
              {std::cos(A1) * SX, std::sin(A1) * SX, 0}, {std::cos(A2) * SY, std::sin(A2) * SY, 0});
  TkvDXFImageEnt* E = Image.get();
  if (AddToCurrentBlock(std::move(Image))) GetConverter()->Loads(E);
}

void TkvCGMImage::DoGDP() {
  const int32_t Id = FReader->ReadI();
  if (Id == -4) {
    // Trace parameters reuse the current object as long as the block stays the same; a change of
    // block starts a new one. A trace that comes before any parameters is ignored, as are other
    // identifiers.
    if (!FSism || FSism->GetActiveSection() != GetCurrentBlock())
      FSism = std::make_unique<TkvSism>(this);
    FSism->ReadTraceParameters();
  } else if (Id == -5 && FSism) {
    FSism->ReadTrace();
  }
}
