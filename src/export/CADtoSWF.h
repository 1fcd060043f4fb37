#pragma once
// The SWF movie writer: the first exported layout becomes one frame holding one shape whose
// records are the drawing's polylines, polygons and fill rectangles as straight edges, placed once
// and shown. Everything after the first 8 bytes is zlib-compressed from version 6 on. Coordinates
// are twips with Y downward; the longer side spans 65535 twips. Raster images, clipping, line
// widths and line styles are not written; text arrives as filled glyph outlines. A stroke of one
// point (a drawing's point) is an edge of 20 twips, a pixel at the movie's own size: the line's
// dot.
#include <cstdint>
#include <vector>

#include "export/CADExportSimple.h"

enum TkvByteOrder : uint8_t { boLittleEndian, boBigEndian };

// A byte buffer that grows in steps of 512000 bytes.
class TkvBytesList {
public:
  explicit TkvBytesList(int64_t ASize = 0) { SetSize(ASize); }
  int64_t GetSize() const { return int64_t(FData.size()); }
  void SetSize(int64_t AValue);
  int64_t GetCapacity() const { return FCapacity; }
  void SetCapacity(int64_t AValue);
  // 0 beyond the size.
  uint8_t GetItem(int64_t AIndex) const;
  // Grows the capacity by one step when the index reaches it; an index still beyond it raises
  // "TkvBytesList: (Index > FCapacity)". The size becomes at least AIndex + 1.
  void SetItem(int64_t AIndex, uint8_t AValue);
  void Add(uint8_t AValue) { SetItem(GetSize(), AValue); }
  // Copies ACount bytes to AIndex; the size becomes AIndex + ACount.
  void WriteMemory(const void* APtr, int64_t AIndex, int64_t ACount);
  // Removes ACount bytes from AIndex.
  void Cut(int64_t AIndex, int64_t ACount);
  // Zero-fills the bytes; the size stays.
  void Clear();
  // Replaces the bytes from AIndex to the end by their zlib compression.
  void CompessFrom(int64_t AIndex);
  // From the stream's start: the bytes, and the stream's size set to them.
  void CopyToStream(TStream& AStream) const;
  const uint8_t* Data() const { return FData.data(); }
  uint8_t* Data() { return FData.data(); }

private:
  std::vector<uint8_t> FData;
  int64_t FCapacity = 0;
};

class TkvCADtoSWF : public TkvSimpleExport {
  KV_EXPORT_CLASS(TkvCADtoSWF)
public:
  TkvCADtoSWF();
  void Init(TkvCADImage* ACADImage) override;

  int8_t GetVersion() const { return FVersion; }
  void SetVersion(int8_t AValue) { FVersion = AValue; }

  // The base rectangle grown by 1 on every side, its left and top kept at 0 or more.
  void GetExportRect(TRect& ARect) const override;
  void BeginLayout(int32_t AIndex) override;
  void EndLayout(int32_t AIndex) override;

  void ExpPolyline(const TPoint* Points, int32_t Count) override;
  void ExpPolygon(const TPoint* Points, int32_t Count) override;
  void ExpPolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void ExpPolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void ExpFillRgn(const TRect* P, int32_t Count) override;
  void ExpSaveDC() override {}
  void ExpRestoreDC() override {}

  // ---- bit and byte writing (SWF bit fields and little-endian values) ----
  void WriteBits(int64_t AValue, int32_t ACount);
  void AlignBits();
  void WriteBytes(int64_t AValue, int32_t ACount);
  void WriteTagHeader(int32_t ACode, int32_t ALength);
  void WriteRect(int32_t AXMin, int32_t AXMax, int32_t AYMin, int32_t AYMax);
  void WriteRGB(TColor AColor);
  const TkvBytesList& GetBytes() const { return FBytesList; }

protected:
  void DoExport(TStream& S) override;

private:
  void BeginShape();
  void EndShape();
  void PlaceShape();
  void SetShapeStyle(bool ALine, bool AFill, TColor AColor);
  void MoveTo(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);
  void AddFigure(const TPoint* Points, int32_t Count, bool AClosed);
  void AddDot(const TPoint& P);

  int64_t FBeginCurrentShapePtr = 0;
  int64_t FBitPtr = 0;
  TkvByteOrder FByteOrder = boLittleEndian;
  TkvBytesList FBytesList;
  TPoint FCurrentPosition{};
  int32_t FID = 0;
  int32_t FLayer = 1;
  int32_t FNumberOfFillStyleBits = 1;
  int32_t FNumberOfLineStyleBits = 1;
  int8_t FVersion = 7;
  bool FInShape = false;
};

// Bits a signed field takes for the value: the significant bits of its magnitude and a sign bit
// (0 takes 1, 1 and -1 take 2).
int32_t SwfSignedBits(int64_t AValue);
