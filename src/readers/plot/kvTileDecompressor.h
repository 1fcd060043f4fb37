#pragma once
// The tile decompressor: reads compressed tile data through a bit stream into a bitmap.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "platform/Types.h"
#include "readers/plot/kvBitStream.h"

// The compression of a tile.
enum TkvCgmCompressionType : uint8_t {
  ctNull_Background,
  ctNull_Foreground,
  ctT6,
  ctT4_1Dimensional,
  ctT4_2Dimensional,
  ctUncompressed,
  ctRLE,
  ctBaselineJPEG,
  ctLZW,
  ctPNGCopmM0,
  ctReserved
};

// The colour (RGB, red in the low byte) of the next cell.
using TkvProcReadColor = std::function<uint32_t()>;
// Runs after each line of uncompressed and run-length tiles.
using TkvProcReadAlignBytes = std::function<void()>;

// Decodes the tiles of a tiled array (or one cell array) into one bitmap: sized once, then one
// Execute per tile with the tile's pixel offset and the reader on the tile's data.
class TkvDecompressor {
public:
  TkvDecompressor();
  ~TkvDecompressor();
  TkvDecompressor(const TkvDecompressor&) = delete;
  TkvDecompressor& operator=(const TkvDecompressor&) = delete;

  // Pixels of one tile; the decoded line length and count follow.
  void SetNumberOfCells(const TPoint& P);
  const TPoint& GetNumberOfCells() const { return FNumberOfCells; }
  void SetNumberOfTiles(const TPoint& P) { FNumberOfTiles = P; }
  const TPoint& GetNumberOfTiles() const { return FNumberOfTiles; }
  // Decoded lines are the cell count long, rounded up to a multiple of APadding (0: none).
  void ApplyPadding(int32_t APadding);
  const TPoint& GetOneLen() const { return FOneLen; }
  TkvCgmCompressionType GetCompression() const { return FCompression; }
  void SetCompression(TkvCgmCompressionType AValue) { FCompression = AValue; }
  uint32_t GetBackground() const { return FColors[0]; }
  void SetBackground(uint32_t AValue) { FColors[0] = AValue; }
  uint32_t GetForeground() const { return FColors[1]; }
  void SetForeground(uint32_t AValue) { FColors[1] = AValue; }
  void SetProcReadColor(TkvProcReadColor AValue) { FProcReadColor = std::move(AValue); }
  void SetProcReadAlignBytes(TkvProcReadAlignBytes AValue) {
    FProcReadAlignBytes = std::move(AValue);
  }
  // Sizes the bitmap for every tile; False (a 1 x 1 bitmap, every Execute failing) when it
  // would be larger than a picture may be.
  bool BeforeDecompress(TPixelFormat AFormat);
  // Decodes one tile at AOffset from AReader's position; with AReadSDR a structured data record
  // comes first. True when the tile decoded.
  bool Execute(const TPoint& AOffset, TkvCustomMemoryStream* AReader, bool AReadSDR);
  void AfterDecompress() {}
  TBitmap& Bitmap() { return *FBitmap; }
  // The bitmap for its new owner; the decompressor keeps an empty one.
  std::unique_ptr<TBitmap> TakeBitmap();

private:
  void ReadStructuredData(bool AIsPNG);
  void NextLine();
  void DrawPixel(int32_t X, uint32_t AColor);
  void DrawRun(int32_t X1, int32_t X2, uint32_t AColor);
  // Fills ACount pixels from X; with AWrap a run reaching the line's end continues on the next
  // line. X moves past the run.
  void FillRun(int32_t& X, int32_t ACount, uint32_t AColor, bool AWrap);
  bool DecodeLines();
  bool DecodeT6();
  bool DecodePicture(bool AIsPNG);
  bool CollectPNG();
  uint32_t ReferenceColor(int32_t X) const;
  int32_t ReadRunLength(bool AWhite);

  std::unique_ptr<TBitmap> FBitmap;
  TPixelFormat FPixelFormat = pf24bit;
  int32_t FRowIndex = -1;
  std::vector<uint32_t> FDrawRow, FScanRow;
  bool FUseBuffer = false;
  uint32_t FColors[2] = {0xFFFFFF, 0};
  TkvCgmCompressionType FCompression = ctUncompressed;
  TPoint FNumberOfCells{0, 0};
  TPoint FNumberOfTiles{1, 1};
  TPoint FOneLen{0, 0};
  TPoint FOffset{0, 0};
  TkvCustomMemoryStream* FReader = nullptr;
  TkvProcReadColor FProcReadColor;
  TkvProcReadAlignBytes FProcReadAlignBytes;
  TMemoryStream FSDR;
};
