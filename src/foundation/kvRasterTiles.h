#pragma once
// Raster tiling: how large pictures are cut for the files that hold them.
#include "foundation/kvConsts.h"
#include "platform/Bitmap.h" // TPixelFormat

#include <cstddef>
#include <cstdint>

constexpr int64_t cMaxTileBytes = 7340032; // 0x700000
// Cuts a raster into tiles of under cMaxTileBytes: columns 0..ALastTile.X and rows
// 0..ALastTile.Y of ATileSize pixels, the last ones possibly narrower. 64-bit arithmetic.
void CalcImageTiles(int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat, TPoint& ATileSize,
                    TPoint& ALastTile);
// Bits per pixel as these routines count them (pfDevice 24, pfCustom 0).
int32_t PixelFormatBitsForTiles(TPixelFormat AFormat);
// True when the size that the enhanced metafile's header records is below cMaxTileBytes; False
// for data too short to hold a header.
bool IsMetafileSizeAllowed(const uint8_t* AData, size_t ALength);
TPixelFormat BitsToPixelFormat(int32_t ABits);
