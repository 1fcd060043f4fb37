#pragma once
// A raster picture held in memory in one of the device-independent pixel formats, with a colour
// table for the indexed formats, rows reachable one by one, and BMP as its file format.
//
// Layout: rows are stored top-down (GetScanLine(0) is the top row) and padded to 32 bits. Within a
// row pixels follow the device-independent conventions: 1- and 4-bit indexes packed most
// significant first, 8-bit indexes, 15-bit x555 and 16-bit 565 little-endian words, 24-bit
// blue-green-red bytes, 32-bit blue-green-red-alpha bytes (the alpha byte means something only
// when the alpha format says so).
#include "platform/Graphic.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

enum TPixelFormat : uint8_t {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};

// How the fourth byte of 32-bit pixels is read: not at all, as straight alpha, or as alpha that
// the colour channels are already multiplied with.
enum TAlphaFormat : uint8_t { afIgnored, afDefined, afPremultiplied };

// Kept for callers that switch a bitmap to a device-independent handle; pixels here are always
// device independent.
enum THandleType : uint8_t { bmDIB, bmDDB };

// One colour-table entry, in the byte order of device-independent colour tables.
struct TRGBQuad {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

constexpr TRGBQuad RGBQuadOf(TColor C) {
  return {GetBValue(C), GetGValue(C), GetRValue(C), 0};
}
constexpr TColor ColorOf(TRGBQuad Q) {
  return RGB(Q.rgbRed, Q.rgbGreen, Q.rgbBlue);
}

// Bits per pixel of a format: 0 for pfDevice and pfCustom, 16 for pf15bit.
int PixelFormatBits(TPixelFormat Format);
// The indexed format holding Bits per pixel, else the direct one (16 bits: pf16bit).
TPixelFormat PixelFormatOfBits(int Bits);
// Bytes of one row of Width pixels of Bits each, padded to 32 bits.
int64_t BytesPerScanLine(int64_t Width, int Bits);

class TDC;
struct TBitmapCanvas;

class TBitmap : public TGraphic {
public:
  static const TGraphicClassInfo ClassInfo;
  TBitmap();
  TBitmap(int32_t AWidth, int32_t AHeight, TPixelFormat AFormat);
  ~TBitmap() override;
  TGraphicClass GetClass() const override { return &ClassInfo; }

  void Assign(const TGraphic& Source) override;
  void AssignTo(TGraphic& Dest) const override;
  void Draw(TDC& DC, const TRect& Rect) override;

  bool GetEmpty() const override { return FWidth == 0 || FHeight == 0; }
  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
  // Size changes keep the pixels of the overlapping top-left part; new pixels are zero.
  void SetWidth(int32_t Value) override { SetSize(Value, FHeight); }
  void SetHeight(int32_t Value) override { SetSize(FWidth, Value); }
  void SetSize(int32_t AWidth, int32_t AHeight) override;

  // pfDevice reads as pf32bit; pfCustom is refused. A change converts the pixels (to the nearest
  // colour of the new colour table when the new format is indexed).
  TPixelFormat GetPixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat Value);
  int GetBitsPerPixel() const { return PixelFormatBits(FPixelFormat); }
  // Switching between afDefined and afPremultiplied converts the colour channels.
  TAlphaFormat GetAlphaFormat() const { return FAlphaFormat; }
  void SetAlphaFormat(TAlphaFormat Value);
  THandleType GetHandleType() const { return FHandleType; }
  void SetHandleType(THandleType Value) { FHandleType = Value; }
  bool GetMonochrome() const { return FPixelFormat == pf1bit; }

  int32_t GetRowSize() const { return int32_t(BytesPerScanLine(FWidth, GetBitsPerPixel())); }
  // Row ARow counted from the top; nullptr when there are no pixels; ARow must be in range.
  uint8_t* GetScanLine(int32_t ARow);
  const uint8_t* GetScanLine(int32_t ARow) const;
  // All rows, top row first.
  std::span<uint8_t> GetPixels();
  std::span<const uint8_t> GetPixels() const;

  // The colour table of the indexed formats (2^bits entries), empty for the others. Setting
  // copies at most 2^bits entries and keeps the rest.
  const std::vector<TRGBQuad>& GetColorTable() const { return FColorTable; }
  void SetColorTable(std::span<const TRGBQuad> Colors);

  // One row as straight (not premultiplied) blue-green-red-alpha bytes; alpha is 255 unless the
  // alpha format defines it. Dest holds 4 x Width bytes.
  void ReadRowBGRA(int32_t ARow, uint8_t* Dest) const;
  // Stores one row given as straight blue-green-red-alpha bytes in this bitmap's format.
  void WriteRowBGRA(int32_t ARow, const uint8_t* Source);
  // Single pixels as colours; reading outside answers clNone, writing outside does nothing.
  TColor GetPixelColor(int32_t X, int32_t Y) const;
  void SetPixelColor(int32_t X, int32_t Y, TColor Color);
  uint8_t GetPixelAlpha(int32_t X, int32_t Y) const;

  // clDefault (the default) means the colour of the bottom-left pixel.
  TColor GetTransparentColor() const;
  void SetTransparentColor(TColor Value) { FTransparentColor = Value; }

  // The canvas draws on this bitmap; ask for it at every use (B.GetCanvas().LineTo(...)).
  // 32-bit bitmaps without alpha are drawn on in place. The others are drawn on through a 32-bit
  // copy: what it drew reaches the rows on the next pixel access (GetScanLine, ReadRowBGRA,
  // saving, drawing the bitmap ...), and rows written directly reach the copy on the next
  // GetCanvas. A size or format change makes a new canvas.
  TDC& GetCanvas();
  // Writes what the canvas drew into the rows and lets the canvas go.
  void FreeCanvas();

  // BMP with its file header.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  // CF_DIB: BMP without the file header.
  void LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) override;
  void SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) override;

  // Sets format, size and colour table at once, with zero pixels (no conversion); decoders use it.
  void Reset(TPixelFormat AFormat, int32_t AWidth, int32_t AHeight);
  // Tells listeners that pixels were written through GetScanLine.
  void PixelsChanged() { Changed(); }

private:
  // The canvas keeps a copy for most formats: bring the rows up to date before they are read,
  // and tell the canvas that they may have been written.
  void FlushCanvas() const;
  void MarkRowsTouched() const;
  // Row conversions that leave the canvas alone.
  void DecodeRowBGRA(int32_t ARow, uint8_t* Dest) const;
  void EncodeRowBGRA(int32_t ARow, const uint8_t* Source);
  void DecodePixelBGRA(int32_t X, int32_t Y, uint8_t* Dest) const;

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPixelFormat FPixelFormat = pf24bit;
  TAlphaFormat FAlphaFormat = afIgnored;
  THandleType FHandleType = bmDIB;
  TColor FTransparentColor = clDefault;
  std::vector<TRGBQuad> FColorTable;
  std::vector<uint8_t> FData;
  mutable std::unique_ptr<TBitmapCanvas> FCanvas;
};

// The colour table a new indexed bitmap starts with: black and white; the sixteen standard
// colours; a 6x6x6 colour cube followed by a grey ramp.
std::vector<TRGBQuad> DefaultColorTable(TPixelFormat Format);
// The index of the entry nearest to the colour (squared distance in RGB).
uint8_t NearestColorIndex(std::span<const TRGBQuad> Table, uint8_t R, uint8_t G, uint8_t B);
