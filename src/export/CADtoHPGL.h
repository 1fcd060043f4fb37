#pragma once
// The HP-GL/2 writer: a plot job wrapped in the printer job language, one plot page of pen-up and
// pen-down commands per exported layout, filled polygons in polygon mode, input windows for
// clipping and one raster block (PCL raster graphics) per image. Coordinates are integer plotter
// units; the caller chooses the scale through XScale. Only pen 1 is used, its colour redefined
// whenever the drawing colour changes. Line widths and line styles are not written. A stroke of
// one point (a drawing's point) is a line of one plotter unit: the pen's dot.
#include <cstdint>
#include <string>
#include <vector>

#include "export/CADExportSimple.h"

// The output lines of a job; written with CR LF after each, every line released once copied.
class THpglStrings {
public:
  void Add(std::string S) { FList.push_back(std::move(S)); }
  int32_t Count() const { return int32_t(FList.size()); }
  const std::string& Strings(int32_t AIndex) const { return FList[size_t(AIndex)]; }
  void Delete(int32_t AIndex) { FList.erase(FList.begin() + AIndex); }
  void Clear() { FList.clear(); }
  // The lines in the order they were added, each followed by CR LF; the list is empty afterwards.
  void SaveToStream(TStream& S);

private:
  std::vector<std::string> FList;
};

class TkvCADtoHPGL : public TkvSimpleExport {
  KV_EXPORT_CLASS(TkvCADtoHPGL)
public:
  TkvCADtoHPGL();
  void Init(TkvCADImage* ACADImage) override;

  bool IsFlipY() const override { return true; }
  void BeginLayout(int32_t AIndex) override;
  void PenColorChanged(TColor AColor) override { FStrokePen = AColor; }
  void FillColorChanged(TColor AColor) override { FFillPen = AColor; }

  void ExpPolyline(const TPoint* Points, int32_t Count) override;
  void ExpPolygon(const TPoint* Points, int32_t Count) override;
  void ExpPolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void ExpPolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void ExpClipRgn(const TRect* P, int32_t Count) override;
  // Fills with holes reach the writer as a region's rectangles.
  void ExpFillRgn(const TRect* P, int32_t Count) override;
  void ExpImage(const TRect& R, TGraphic& AImage) override;
  void ExpImageUV(const TPoint& APoint1, const TPoint& APoint2, const TPoint& APoint3,
                  const TPoint& APoint4, TGraphic& AImage) override;
  void ExpSaveDC() override;
  void ExpRestoreDC() override;

protected:
  void DoExport(TStream& S) override;

private:
  void SetPenColor(TColor AColor);
  void AddPolyline(const TPoint* Points, int32_t Count);
  void AddDot(const TPoint& P);

  THpglStrings FData;
  THpglStrings FClips;
  std::string FClip = "IW;";
  TColor FCurPen = ExportNoColor;
  TColor FStrokePen = ExportNoColor;
  TColor FFillPen = ExportNoColor;
  TPoint FPt0{};
  bool FIsOleExport = false;
};
