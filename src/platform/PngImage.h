#pragma once
// PNG pictures: every colour type and bit depth is read (16-bit samples are cut to 8 bits);
// pixels are kept in a bitmap: 8-bit indexed for palette and grey pictures without transparency,
// 32-bit with straight alpha when the picture has an alpha channel or a transparent colour,
// 24-bit otherwise.
#include "platform/Bitmap.h"

enum TPngTransparencyMode : uint8_t { ptmNone, ptmBit, ptmPartial };

// True when the bytes start with the PNG signature.
bool IsPngSignature(std::span<const uint8_t> Bytes);
// A picture of 16 bits a sample: red, green, blue (and alpha) of each pixel, rows top first.
struct TPng16 {
  int32_t Width = 0, Height = 0;
  bool Alpha = false;
  std::vector<uint16_t> Samples;
};
// Reads a PNG file of 16 bits a sample (grey becomes RGB, a transparent colour alpha); false
// for a file of another depth. A broken file throws EInvalidGraphic.
bool ReadPng16(std::span<const uint8_t> Bytes, TPng16& Out);
// Writes 16 bits a sample, red, green, blue (and alpha) of each pixel, rows top first.
void WritePng16(TStream& Stream, int32_t Width, int32_t Height, bool Alpha,
                std::span<const uint16_t> Samples);

class TPngImage : public TGraphic {
public:
  static const TGraphicClassInfo ClassInfo;
  TGraphicClass GetClass() const override { return &ClassInfo; }

  void Assign(const TGraphic& Source) override;
  void AssignTo(TGraphic& Dest) const override;
  void Draw(TDC& DC, const TRect& Rect) override;
  bool GetEmpty() const override { return FBitmap.GetEmpty(); }
  int32_t GetWidth() const override { return FBitmap.GetWidth(); }
  int32_t GetHeight() const override { return FBitmap.GetHeight(); }
  void SetWidth(int32_t Value) override { SetSize(Value, GetHeight()); }
  void SetHeight(int32_t Value) override { SetSize(GetWidth(), Value); }
  void SetSize(int32_t AWidth, int32_t AHeight) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;

  // The pixels; write through it, then call Changed via TBitmap::PixelsChanged if needed.
  TBitmap& GetBitmap() { return FBitmap; }
  const TBitmap& GetBitmap() const { return FBitmap; }
  // Deflate level used when saving, 0..9 (6 by default).
  int GetCompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(int Value);
  // ptmBit: one colour (or palette entries) fully transparent; ptmPartial: alpha values.
  TPngTransparencyMode GetTransparencyMode() const { return FTransparencyMode; }
  // The transparent colour named by the file (clNone when it names none).
  TColor GetTransparentColor() const { return FTransparentColor; }

private:
  TBitmap FBitmap;
  int FCompressionLevel = 6;
  TPngTransparencyMode FTransparencyMode = ptmNone;
  TColor FTransparentColor = clNone;
};
