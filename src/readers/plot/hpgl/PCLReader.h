#pragma once
// The PCL and RTL interpreter inside HPGL/2 plot files: the escape groups ESC &, ESC (, ESC ) and
// ESC *, the PCL cursor, the colour palette with its stack, and the raster rows that become an
// image entity when a raster ends.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/kvRecords.h"
#include "readers/plot/hpgl/HPGLReader.h"

class TkvBitmap;

// The configure-image-data block (ESC*v#W), in the field order of its bytes.
struct TkvPCLBitmap {
  uint8_t ColorSpace = 0;
  uint8_t Encode =
      1; // 0 indexed by plane, 1 indexed by pixel, 2 direct by plane, 3 direct by pixel
  uint8_t BitIndex = 1; // bits per index, or number of planes
  uint8_t BitRed = 0, BitGrn = 0, BitBlue = 0;
  uint16_t WhiteRed = 0, WhiteGreen = 0, WhiteBlue = 0;
  uint16_t BlackRed = 0, BlackGreen = 0, BlackBlue = 0;
  static constexpr int32_t cSize = 18;
};

// Blue, green, red and a zero byte: the order of a bitmap colour table.
struct TkvPCLPaletteEntry {
  uint8_t Blue = 0, Green = 0, Red = 0, Flags = 0;
  friend bool operator==(const TkvPCLPaletteEntry&, const TkvPCLPaletteEntry&) = default;
};

struct TkvPCLPalette {
  uint16_t Version = 0x300;
  uint16_t Count = 0;
  std::array<TkvPCLPaletteEntry, 256> Entries{};
};

class TpclReader {
public:
  // A raster row: its bytes, shared by the copies that repeat it; nullptr for an empty row.
  using TRow = std::shared_ptr<const std::vector<uint8_t>>;

  // The decoding work buffer: no decoded row grows beyond it.
  static constexpr size_t cWorkSize = 0x38000;
  // A raster keeps at most this many rows, and this many bytes in them, whatever its escapes
  // count.
  static constexpr size_t cMaxRows = 65535;
  static constexpr size_t cMaxRasterBytes = size_t(256) << 20;
  // Palette pushes kept at most; deeper pushes are ignored.
  static constexpr size_t cMaxPaletteStack = 256;

  explicit TpclReader(TkvHPGLReader* AReader);
  ~TpclReader();
  TpclReader(const TpclReader&) = delete;
  TpclReader& operator=(const TpclReader&) = delete;

  // The groups after ESC &, ESC ( or ESC ), and ESC *: False when the group character is not
  // one of theirs. ALast receives the last byte read (0 at the end of the data).
  bool Ampersand(uint8_t& ALast);
  bool Font(uint8_t& ALast);
  bool Process(uint8_t& ALast);
  // The rows received so far as an image entity; the rows are cleared in any case.
  void BuildRaster();
  bool HasRows() const { return !FRows.empty(); }

  // ---- state, for the escape handler and for tests ----
  TFPoint FPenPosition;       // the PCL cursor, in the reader's plot units
  int32_t FRotationPage = -1; // 0 while an escape is processed
  bool FUseHPGLCAP = false;
  uint8_t FROP = 252;
  TkvPCLBitmap FPCLBitmap;
  TkvPCLPalette FMaxLogPalette;

  const std::vector<TRow>& GetRows() const { return FRows; }
  size_t GetMaxLen() const { return FMaxLen; }
  int32_t GetCompress() const { return FCompress; }
  size_t GetPaletteStackDepth() const { return FSavedPalettes.size(); }
  const std::vector<uint8_t>& GetRasterData() const { return FPCLRasterData; }

  // One row of AData in compression AMethod (1 run-length, 2 packed bits, 3 delta row, 9
  // replacement delta row, 10 near-lossless pixel delta) decoded on ASeed (the last row; only
  // the seeded methods look at it); at most cWorkSize bytes.
  static std::vector<uint8_t> DecodeRow(int32_t AMethod, const std::vector<uint8_t>& AData,
                                        const std::vector<uint8_t>* ASeed);

private:
  struct TSavedPalette {
    TkvPCLBitmap Bitmap;
    TkvPCLPalette Palette;
    std::array<TkvHPGLPen, TkvHPGLReader::cMaxPen + 1> Pens;
  };
  using THandler = void (TpclReader::*)(uint8_t ALetter, bool ASigned, int32_t AValue);

  // The parameter loop of a group; answers the last byte read.
  uint8_t ParseGroup(THandler AHandler);
  void GroupIgnored(uint8_t, bool, int32_t) {}
  void GroupPageLength(uint8_t ALetter, bool ASigned, int32_t AValue);
  void GroupUnitOfMeasure(uint8_t ALetter, bool ASigned, int32_t AValue);
  void GroupFontData(uint8_t ALetter, bool ASigned, int32_t AValue);
  void GroupRasterData(uint8_t ALetter, bool ASigned, int32_t AValue);
  void GroupRasterConfig(uint8_t ALetter, bool ASigned, int32_t AValue);
  void GroupLogicalOperation(uint8_t ALetter, bool ASigned, int32_t AValue);
  void GroupPosition(uint8_t ALetter, bool ASigned, int32_t AValue);
  void GroupRaster(uint8_t ALetter, bool ASigned, int32_t AValue);
  void GroupRasterScale(uint8_t ALetter, bool ASigned, int32_t AValue);
  void GroupColor(uint8_t ALetter, bool ASigned, int32_t AValue);

  // Bytes of the reader's data: at most ACount, fewer at its end.
  size_t TakeBytes(int32_t ACount, std::vector<uint8_t>* AInto);
  void ConfigureImageData(int32_t ACount);
  void SimpleColor(int32_t AValue);
  void PushPalette();
  void PopPalette();

  // ---- raster rows (PCLRaster.cpp) ----
  void TransferRow(int32_t ACount);
  void ReadRasterData(int32_t ACount);
  // Pads the planes of a pixel row so that the next row is the last plane of its pixel row.
  void PadPlanes();
  // Appends a decoded row, reporting the step; False when the raster holds all it may.
  bool AppendRow(TRow ARow);
  bool CanAddRows() const;
  void AppendDecoded(int32_t AMethod, const std::vector<uint8_t>& AData);
  void ClearRows();
  size_t RowLimit() const;
  // The image entity of the bitmap; answers the factor by which the cursor advances.
  double PlaceRaster(TkvBitmap& ABitmap);

  TkvHPGLReader* FHPGLReader;
  int32_t FCompress = 0;
  size_t FMaxLen = 0;
  std::vector<TRow> FRows;
  size_t FRowBytes = 0;
  TkvPCLPaletteEntry FPaletteEntry;
  std::vector<uint8_t> FPCLRasterData;
  int32_t FRasterWidth = 0, FRasterHeight = 0;
  int32_t FScaledRasterWidth = 0, FScaledRasterHeight = 0;
  int32_t FStartGraphicMode = 0;
  std::vector<std::unique_ptr<TSavedPalette>> FSavedPalettes;
};
