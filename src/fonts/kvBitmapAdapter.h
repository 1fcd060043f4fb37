#pragma once
// One face for every raster picture an exporter meets: an engine bitmap, a platform bitmap or any
// other graphic (turned into a platform bitmap).
#include "platform/Bitmap.h"
#include "platform/Graphic.h"

#include <cstdint>
#include <memory>
#include <span>

class TkvBitmap;

class TkvBMAdapter : public TGraphic {
public:
  static const TGraphicClassInfo ClassInfo;
  TkvBMAdapter();
  ~TkvBMAdapter() override;
  TGraphicClass GetClass() const override { return &ClassInfo; }

  // A TkvBitmap or TBitmap becomes the source itself (not owned: it must outlive the adapter or
  // the next Assign); any other graphic is copied into a platform bitmap the adapter owns.
  void Assign(const TGraphic& Source) override;
  void AssignTo(TGraphic& Dest) const override;
  void Draw(TDC& DC, const TRect& Rect) override;

  bool GetEmpty() const override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) override;
  void SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) override;

  // The picture presented; an adapter without one first gets an empty TkvBitmap of its own.
  TGraphic& GetSource();
  // The source as a platform bitmap (refreshed at every call).
  TBitmap& GetBitmap();
  TDC& GetCanvas();
  THandleType GetHandleType();
  void SetHandleType(THandleType Value);
  TPixelFormat GetPixelFormat();
  void SetPixelFormat(TPixelFormat Value);
  uint32_t GetROP();
  void SetROP(uint32_t Value);
  uint8_t* GetScanLine(int32_t ARow);
  // Copies up to AColors.size() colour-table entries; answers the number the table holds.
  int32_t GetColorTable(std::span<TRGBQuad> AColors);
  void Rotate(int32_t AAngle);

private:
  TBitmap& EnsurePlatformBitmap();
  TkvBitmap& EnsureKvBitmap();
  void TakeOwned(std::unique_ptr<TGraphic> AGraphic);

  std::unique_ptr<TGraphic> FOwned;
  TGraphic* FSource = nullptr;
  std::unique_ptr<TBitmap> FBitmap;
};
