#pragma once
// JPEG pictures: baseline and progressive, colour, grey and CMYK files are read; colour and grey
// files are written at a chosen quality. Pixels are kept in a bitmap: 24-bit for colour, 8-bit
// with a grey ramp for grey.
#include "platform/Bitmap.h"

// True when the bytes start like a JPEG file.
bool IsJpegSignature(std::span<const uint8_t> Bytes);

class TJPEGImage : public TGraphic {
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
  // JPEG has no transparency.
  void SetTransparent(bool) override {}
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;

  TBitmap& GetBitmap() { return FBitmap; }
  const TBitmap& GetBitmap() const { return FBitmap; }
  // 1..100, 90 by default.
  int GetCompressionQuality() const { return FCompressionQuality; }
  void SetCompressionQuality(int Value);
  // Set by loading a grey file; saving writes a grey file when set.
  bool GetGrayscale() const { return FGrayscale; }
  void SetGrayscale(bool Value) { FGrayscale = Value; }
  bool GetProgressiveEncoding() const { return FProgressiveEncoding; }
  void SetProgressiveEncoding(bool Value) { FProgressiveEncoding = Value; }

private:
  TBitmap FBitmap;
  int FCompressionQuality = 90;
  bool FGrayscale = false;
  bool FProgressiveEncoding = false;
};
