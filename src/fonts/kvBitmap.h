#pragma once
// The engine's own device-independent bitmap: a bottom-up DIB in memory (header block, colour
// table, padded rows), shared copy-on-write between copies, drawn with any ternary raster
// operation, flipped and turned by quarter turns, written as BMP.
#include "platform/Bitmap.h"
#include "platform/Graphic.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Size of the BITMAPINFOHEADER that starts every header block.
constexpr int32_t kvBitmapInfoHeaderSize = 40;
constexpr uint32_t kvBI_RGB = 0;
constexpr uint32_t kvBI_BITFIELDS = 3;

// Header and bits of one bitmap, shared by every TkvBitmap assigned from it. The reference count
// is that of the shared_ptr holding it.
class TkvBitmapImage {
public:
  uint8_t* GetData() { return FData.empty() ? nullptr : FData.data(); }
  const uint8_t* GetData() const { return FData.empty() ? nullptr : FData.data(); }
  // The header block (BITMAPINFOHEADER, then colour table or masks); nullptr when there is none.
  uint8_t* GetInfo() { return FInfo.empty() ? nullptr : FInfo.data(); }
  const uint8_t* GetInfo() const { return FInfo.empty() ? nullptr : FInfo.data(); }
  size_t GetInfoSize() const { return FInfo.size(); }
  size_t GetDataSize() const { return FData.size(); }

  // Drops header and bits.
  void FreeHandle();
  // Takes the first 44 bytes of Source's header (the header and one colour entry); pixel bits are
  // never copied, and this image's bits go when Source has none.
  void Assign(const TkvBitmapImage& Source);

private:
  friend class TkvBitmap;
  std::vector<uint8_t> FData;
  std::vector<uint8_t> FInfo;
};

class TkvBitmap : public TGraphic {
public:
  static const TGraphicClassInfo ClassInfo;
  TkvBitmap();
  ~TkvBitmap() override;
  TGraphicClass GetClass() const override { return &ClassInfo; }

  // From a TkvBitmap: shares its image. From a TBitmap: copies its pixels. From any other
  // graphic: draws it into a bitmap first.
  void Assign(const TGraphic& Source) override;
  // Only into a TBitmap.
  void AssignTo(TGraphic& Dest) const override;
  void Draw(TDC& DC, const TRect& Rect) override;

  bool GetEmpty() const override { return FWidth == 0 || FHeight == 0 || FPixelFormat == pfDevice; }
  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
  // Width and height are 0..65535. A change (as of the pixel format) discards the pixels.
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  void SetSize(int32_t AWidth, int32_t AHeight) override;
  TPixelFormat GetPixelFormat() const { return FPixelFormat; }
  // pfCustom is refused.
  void SetPixelFormat(TPixelFormat Value);

  // The raster operation of Draw: its index byte, and the whole 32-bit code.
  uint8_t GetROP() const { return uint8_t(FROP >> 16); }
  void SetROP(uint8_t Value);
  uint32_t GetROPCode() const { return FROP; }
  void SetROPCode(uint32_t Value) { FROP = Value; }

  const TGraphicNotifyEvent& GetOnRotate() const { return FOnRotate; }
  void SetOnRotate(TGraphicNotifyEvent Value) { FOnRotate = std::move(Value); }

  // The shared image; writes through it (or through rows) reach every copy sharing it.
  TkvBitmapImage& GetImageData() { return *FImg; }
  const TkvBitmapImage& GetImageData() const { return *FImg; }
  // All bits, bottom row first; nullptr when there are none.
  uint8_t* GetRowData() { return FImg->GetData(); }
  const uint8_t* GetRowData() const { return FImg->GetData(); }
  int32_t RowSize() const;
  int GetBitsPerPixel() const;
  // Row ARow counted from the top; nullptr when there are no bits or ARow is out of range.
  uint8_t* GetScanLine(int32_t ARow);
  const uint8_t* GetScanLine(int32_t ARow) const;

  // Colour table of pf1bit..pf8bit: copies up to 2^bits entries into AColors and answers 2^bits
  // (0 for the other formats).
  int32_t GetColors(std::span<TRGBQuad> AColors) const;
  // Copies up to 2^bits entries into the colour table; nothing for the other formats.
  void SetColors(std::span<const TRGBQuad> AColors);

  void Flip();
  // Clockwise, in degrees; only quarter turns count (-90 is 270, 450 is 90).
  void Rotate(int32_t AAngle);

  // Any BMP the platform reads.
  void LoadFromStream(TStream& Stream) override;
  // A BMP file; an empty bitmap writes nothing.
  void SaveToStream(TStream& Stream) override;
  void LoadFromClipboardFormat(uint16_t, const std::vector<uint8_t>&) override {}
  void SaveToClipboardFormat(uint16_t&, std::vector<uint8_t>&) override {}

  // Copies size, format, colour table and pixels of a platform bitmap.
  void LoadFromBitmap(const TBitmap& Source);

private:
  void Rebuild();
  // Gives this bitmap an image of its own (header and bits copied) when it shares one.
  void Unshare();
  // The 32-bit pixels of the source rows [Top, Bottom) and columns [Left, Right), top row first.
  std::vector<uint32_t> ToPixels(const TRect& Src) const;
  void CopyToBitmap(TBitmap& Dest) const;

  uint16_t FHeight = 0;
  std::shared_ptr<TkvBitmapImage> FImg;
  TGraphicNotifyEvent FOnRotate;
  TPixelFormat FPixelFormat = pfDevice;
  uint16_t FWidth = 0;
  uint32_t FROP = 0x00CC0020;
};

// The 32-bit code of ternary raster operation Index: Index in bits 16..23 and the published
// low word ($CC gives $00CC0020).
uint32_t TernaryRasterOperation(uint8_t Index);
