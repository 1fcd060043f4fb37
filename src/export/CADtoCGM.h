#pragma once
// The binary Computer Graphics Metafile writer (metafile version 1): one picture of the first
// exported layout, scaled so that its longer side spans 16352 integer VDC units, Y up. Polylines,
// polygons (a polygon of several parts as one polygon set, so that its holes stay open) and
// filled rectangles in direct 8-bit RGB colour, raster images as cell arrays (indexed images with
// a colour table); text arrives as glyph outlines drawn as polylines. Clipping, line widths and
// line styles are not written. A stroke of one point (a drawing's point) is a polyline of one
// VDC unit: the line's dot.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/ElementExport.h"

class TkvCgmWords;

class TkvCADtoCGM : public TkvElementExport {
  KV_EXPORT_CLASS(TkvCADtoCGM)
public:
  TkvCADtoCGM();
  ~TkvCADtoCGM() override;
  void Init(TkvCADImage* ACADImage) override;

  bool IsFlipY() const override { return true; }
  void BeginLayout(int32_t AIndex) override;
  void EndLayout(int32_t AIndex) override;

  void ExpPolyline(const TPoint* Points, int32_t Count) override;
  void ExpPolygon(const TPoint* Points, int32_t Count) override;
  void ExpPolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void ExpPolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void ExpFillRgn(const TRect* P, int32_t Count) override;
  void ExpImage(const TRect& R, TGraphic& AImage) override;
  void ExpImageUV(const TPoint& APoint1, const TPoint& APoint2, const TPoint& APoint3,
                  const TPoint& APoint4, TGraphic& AImage) override;

protected:
  void DoExport(TStream& S) override;

private:
  void FlushBuffer();
  void SetColourSelectionMode(uint16_t AMode);
  void WriteLineAttributes();
  void WriteFillAttributes();
  void WritePoints(uint16_t AHeader, const TPoint* Points, int32_t Count);
  void WritePolyline(const TPoint* Points, int32_t Count);
  void WriteDot(const TPoint& P);

  std::unique_ptr<TkvCgmWords> FBuffer;
  bool FIsModel = false;
  uint16_t OldColourSelectionMode = 3;
  std::vector<uint16_t> FSetFlags; // edge flags of the polygon set being written
};
