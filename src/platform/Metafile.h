#pragma once
// The vector picture of recorded drawing calls: enhanced metafile bytes, a recorder that writes
// them (TMetafileCanvas) and a player that draws them on a device context.
#include "platform/DC.h"
#include "platform/Graphic.h"
#include "platform/PictureClipboard.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Largest metafile accepted, in bytes.
constexpr int64_t MaxMetafileBytes = int64_t(1) << 28;

// Called with each record's type and its bytes (type and size words included); false stops.
using TEmfEnumProc = std::function<bool(uint32_t Type, std::span<const uint8_t> Record)>;

// True when Bytes start with an enhanced metafile header.
bool IsEmfSignature(std::span<const uint8_t> Bytes);
// Checks the header and the chain of record sizes up to the end-of-file record and answers the
// length of the metafile; raises EInvalidGraphic when a size is zero, not a multiple of 4 or runs
// past the end.
size_t ValidateEmf(std::span<const uint8_t> Bytes);
// Calls Proc for each record of valid metafile bytes, header and end-of-file record included.
void EnumerateEmfRecords(std::span<const uint8_t> Bytes, const TEmfEnumProc& Proc);
// Plays the records onto DC with the metafile's frame stretched over Rect (logical units of DC).
// The DC's state is restored afterwards. Records that are malformed or unknown are skipped.
void PlayEnhMetafile(TDC& DC, std::span<const uint8_t> Bytes, const TRect& Rect);

class TMetafile : public TGraphic {
public:
  static const TGraphicClassInfo ClassInfo;
  TMetafile();
  TGraphicClass GetClass() const override { return &ClassInfo; }

  void Assign(const TGraphic& Source) override;
  void Draw(TDC& DC, const TRect& Rect) override;
  void Clear();

  bool GetEmpty() const override { return FData.empty(); }
  // Pixels at 96 per inch of the size in 0.01 mm.
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  // The size of the picture in 0.01 mm.
  int32_t GetMMWidth() const { return FMMWidth; }
  int32_t GetMMHeight() const { return FMMHeight; }
  void SetMMWidth(int32_t Value);
  void SetMMHeight(int32_t Value);
  // Kept for callers; the bytes are always written in the enhanced format.
  bool GetEnhanced() const { return FEnhanced; }
  void SetEnhanced(bool Value) { FEnhanced = Value; }
  // The frame (0.01 mm) and bounds (reference device pixels) of the header; empty when there is
  // no picture.
  TRect GetFrame() const;
  TRect GetBounds() const;
  // The metafile bytes.
  const std::vector<uint8_t>& GetData() const { return FData; }
  // Validates and takes the bytes; the size comes from the header's frame.
  void SetData(std::vector<uint8_t> Bytes);

  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) override;
  void SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) override;

private:
  std::vector<uint8_t> FData;
  int32_t FMMWidth = 0;
  int32_t FMMHeight = 0;
  bool FEnhanced = true;
};

// Registers "emf" and the enhanced-metafile clipboard format with the picture registry (done
// once, also by the first TMetafile made).
void RegisterMetafileFormat();

// A recorder: each drawing call is written as a record. When the recorder is finished (or
// destroyed) the metafile receives the records; its frame is the metafile's size when it has one,
// else the box of what was drawn. Coordinates are logical, mapped through the recorded window
// and viewport to reference device pixels.
class TMetafileCanvas {
public:
  explicit TMetafileCanvas(TMetafile& Dest);
  // Records for a reference device other than the 96-per-inch one (its pixels are the
  // records' device units).
  TMetafileCanvas(TMetafile& Dest, const TDeviceMetrics& Reference);
  ~TMetafileCanvas();
  TMetafileCanvas(const TMetafileCanvas&) = delete;
  TMetafileCanvas& operator=(const TMetafileCanvas&) = delete;
  // Hands the records to the metafile; later calls record nothing.
  void Finish();

  void SetPen(const TPenSpec& Pen);
  void SetBrush(const TBrushSpec& Brush);
  void SetFont(const TFontSpec& Font);
  void SetTextColor(TColor C);
  void SetBkColor(TColor C);
  void SetBkMode(TBkMode M);
  void SetTextAlign(uint32_t Align);
  void SetROP2(TRop2 Rop);
  void SetPolyFillMode(TPolyFillMode M);
  void SetMapMode(TMapMode M);
  void SetWindowOrgEx(int32_t X, int32_t Y);
  void SetWindowExtEx(int32_t X, int32_t Y);
  void SetViewportOrgEx(int32_t X, int32_t Y);
  void SetViewportExtEx(int32_t X, int32_t Y);
  void SetStretchBltMode(TStretchMode M);
  void SetArcDirection(TArcDirection D);
  void SetMiterLimit(double Limit);
  void SetBrushOrg(int32_t X, int32_t Y);
  void SetWorldTransform(const TXForm& X);
  void SaveDC();
  void RestoreDC(int32_t Level);
  void IntersectClipRect(int32_t L, int32_t T, int32_t R, int32_t B);
  // The clip region in device units (of the reference device); nullptr: no clip.
  void SelectClipRgn(const Region* Rgn);

  void MoveToEx(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);
  void Polyline(const TPoint* Points, size_t Count);
  void PolylineTo(const TPoint* Points, size_t Count);
  void Polygon(const TPoint* Points, size_t Count);
  void PolyPolygon(const TPoint* Points, const int32_t* Counts, size_t PolyCount);
  void PolyPolyline(const TPoint* Points, const int32_t* Counts, size_t PolyCount);
  void PolyBezier(const TPoint* Points, size_t Count);
  void PolyBezierTo(const TPoint* Points, size_t Count);
  void Arc(int32_t L, int32_t T, int32_t R, int32_t B, int32_t XS, int32_t YS, int32_t XE,
           int32_t YE);
  void SetPixelV(int32_t X, int32_t Y, TColor C);
  void Rectangle(int32_t L, int32_t T, int32_t R, int32_t B);
  void Ellipse(int32_t L, int32_t T, int32_t R, int32_t B);
  void BeginPath();
  void EndPath();
  void CloseFigure();
  void AbortPath();
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();
  void ExtTextOutW(int32_t X, int32_t Y, uint32_t Options, const TRect* Rect,
                   std::u16string_view Text, const int32_t* Dx);
  // The pixels of Src in View stretched over Dest with a ternary raster operation.
  void StretchPixels(const TRect& Dest, const TPixelView& View, const TRect& Src, uint32_t Rop);

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
