/*
 * Picks a square grid whose tiles stay near a byte limit, from the picture's size and pixel depth,
 * and checks a metafile's recorded size against the same limit.
 */
#include "foundation/kvRasterTiles.h"

#include <cmath>

int32_t PixelFormatBitsForTiles(TPixelFormat AFormat) {
  // A device-dependent bitmap is tiled as true colour.
  return AFormat == pfDevice ? 24 : PixelFormatBits(AFormat);
}

void CalcImageTiles(int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat, TPoint& ATileSize,
                    TPoint& ALastTile) {
  const int64_t bytes =
      int64_t(AWidth) * int64_t(AHeight) * PixelFormatBitsForTiles(APixelFormat) / 8;
  int64_t d = bytes > 0 ? (bytes + cMaxTileBytes - 1) / cMaxTileBytes : 0;
  if (d <= 0) d = 1;
  // The truncated root is only a first guess; the loops settle on the smallest n with n * n >= d.
  // A 4096 x 4096 picture at 24 bits gives d = 7 and n = 3.
  int64_t n = static_cast<int64_t>(std::sqrt(double(d)));
  while (n * n < d)
    ++n;
  while (n > 1 && (n - 1) * (n - 1) >= d)
    --n;
  ALastTile = TPoint{static_cast<int32_t>(n - 1), static_cast<int32_t>(n - 1)};
  ATileSize = TPoint{1, 1};
  if (n > 0)
    ATileSize = TPoint{static_cast<int32_t>(AWidth / n), static_cast<int32_t>(AHeight / n)};
  // Division leftovers need one more column or row: 4096 / 3 gives tiles of 1365 and one pixel
  // over, so ALastTile.X becomes 3.
  if (ATileSize.X > 0 && AWidth % ATileSize.X != 0) ++ALastTile.X;
  if (ATileSize.Y > 0 && AHeight % ATileSize.Y != 0) ++ALastTile.Y;
}

bool IsMetafileSizeAllowed(const uint8_t* AData, size_t ALength) {
  // nBytes of the EMF header: offset 48, little-endian.
  if (!AData || ALength < 52) return false;
  const uint32_t size = uint32_t(AData[48]) | uint32_t(AData[49]) << 8 | uint32_t(AData[50]) << 16 |
                        uint32_t(AData[51]) << 24;
  return size < cMaxTileBytes;
}

TPixelFormat BitsToPixelFormat(int32_t ABits) {
  return PixelFormatOfBits(ABits);
}
