#pragma once
// PNG pictures: every colour type and bit depth is read (16-bit samples are cut to 8 bits);
// pixels are kept in a bitmap: 8-bit indexed for palette and grey pictures without transparency,
// 32-bit with straight alpha when the picture has an alpha channel or a transparent colour,
// 24-bit otherwise.
#include "platform/BitmapGraphic.h"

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

class TPngImage : public TBitmapGraphic {
public:
  static const TGraphicClassInfo ClassInfo;
  TGraphicClass GetClass() const override { return &ClassInfo; }

  void Assign(const TGraphic& Source) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  // Deflate level used when saving, 0..9 (6 by default).
  int GetCompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(int Value);
  // ptmBit: one colour (or palette entries) fully transparent; ptmPartial: alpha values.
  TPngTransparencyMode GetTransparencyMode() const { return FTransparencyMode; }
  // The transparent colour named by the file (clNone when it names none).
  TColor GetTransparentColor() const { return FTransparentColor; }

private:
  int FCompressionLevel = 6;
  TPngTransparencyMode FTransparencyMode = ptmNone;
  TColor FTransparentColor = clNone;
};
