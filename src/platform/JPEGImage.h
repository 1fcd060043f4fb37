#pragma once
// JPEG pictures: baseline and progressive, colour, grey and CMYK files are read; colour and grey
// files are written at a chosen quality. Pixels are kept in a bitmap: 24-bit for colour, 8-bit
// with a grey ramp for grey.
#include "platform/BitmapGraphic.h"

// True when the bytes start like a JPEG file.
bool IsJpegSignature(std::span<const uint8_t> Bytes);

class TJPEGImage : public TBitmapGraphic {
public:
  static const TGraphicClassInfo ClassInfo;
  TGraphicClass GetClass() const override { return &ClassInfo; }

  void Assign(const TGraphic& Source) override;
  // JPEG has no transparency.
  void SetTransparent(bool) override {}
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;

  // 1..100, 90 by default.
  int GetCompressionQuality() const { return FCompressionQuality; }
  void SetCompressionQuality(int Value);
  // Set by loading a grey file; saving writes a grey file when set.
  bool GetGrayscale() const { return FGrayscale; }
  void SetGrayscale(bool Value) { FGrayscale = Value; }
  bool GetProgressiveEncoding() const { return FProgressiveEncoding; }
  void SetProgressiveEncoding(bool Value) { FProgressiveEncoding = Value; }

private:
  int FCompressionQuality = 90;
  bool FGrayscale = false;
  bool FProgressiveEncoding = false;
};
