#pragma once
// The base of pictures whose pixels are kept in a bitmap (PNG, JPEG): size, drawing and the
// hand-over to a bitmap are the bitmap's.
#include "platform/Bitmap.h"

class TBitmapGraphic : public TGraphic {
public:
  void AssignTo(TGraphic& Dest) const override {
    if (auto* B = dynamic_cast<TBitmap*>(&Dest)) {
      B->Assign(FBitmap);
      return;
    }
    TGraphic::AssignTo(Dest);
  }
  void Draw(TDC& DC, const TRect& Rect) override { FBitmap.Draw(DC, Rect); }
  bool GetEmpty() const override { return FBitmap.GetEmpty(); }
  int32_t GetWidth() const override { return FBitmap.GetWidth(); }
  int32_t GetHeight() const override { return FBitmap.GetHeight(); }
  void SetWidth(int32_t Value) override { SetSize(Value, GetHeight()); }
  void SetHeight(int32_t Value) override { SetSize(GetWidth(), Value); }
  void SetSize(int32_t AWidth, int32_t AHeight) override {
    FBitmap.SetSize(AWidth, AHeight);
    Changed();
  }

  // The pixels; write through it, then call Changed via TBitmap::PixelsChanged if needed.
  TBitmap& GetBitmap() { return FBitmap; }
  const TBitmap& GetBitmap() const { return FBitmap; }

protected:
  TBitmap FBitmap;
};
