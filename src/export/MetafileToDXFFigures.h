#pragma once
// The figures of the metafile-to-DXF converter: one object per future entity, holding a copy of
// the drawing record it was made from and the name of its layer.
#include <memory>
#include <string>
#include <vector>

#include "export/MetafileToDXFData.h"
#include "platform/Types.h"

class TkvDXFExport;
class TkvExpDXFFigure;
using TkvExpDXFFigures = std::vector<std::unique_ptr<TkvExpDXFFigure>>;

class TkvExpDXFFigure {
public:
  explicit TkvExpDXFFigure(const TdxfExportData& AData) : FData(AData) {}
  virtual ~TkvExpDXFFigure() = default;
  TkvExpDXFFigure(const TkvExpDXFFigure&) = delete;
  TkvExpDXFFigure& operator=(const TkvExpDXFFigure&) = delete;

  const std::string& GetLayer() const { return FLayer; }
  void SetLayer(const std::string& A) { FLayer = A; }
  uint32_t GetColor() const { return FData.Color; }
  const TdxfExportData& Data() const { return FData; }
  // Appends line figures that approximate the figure (white-rectangle erasure); none here.
  virtual void SplitToLines(TkvExpDXFFigures& AList) const;
  // Whether the figure's box meets ARect (a normalised box); false here.
  virtual bool IntersectsRect(const TFRect& ARect) const;
  // Appends the figure's points to a hatch boundary (path fills): the record's point lists.
  virtual void AddBoundaryPoints(TkvExpPointList& AList) const;
  // Writes the figure's entity through the converter's group writers.
  virtual void ExportAsDXF(TkvDXFExport& AExport) const = 0;

protected:
  TdxfExportData FData;
  std::string FLayer = "0";
};

class TkvExpDXFLine : public TkvExpDXFFigure {
public:
  using TkvExpDXFFigure::TkvExpDXFFigure;
  TFPoint GetStartPoint() const { return FData.Point; }
  TFPoint GetEndPoint() const { return FData.Point1; }
  void SetStartPoint(const TFPoint& P) { FData.Point = P; }
  void SetEndPoint(const TFPoint& P) { FData.Point1 = P; }
  void AddBoundaryPoints(TkvExpPointList& AList) const override;
  void ExportAsDXF(TkvDXFExport& AExport) const override;
};

class TkvExpDXFPixel : public TkvExpDXFFigure {
public:
  using TkvExpDXFFigure::TkvExpDXFFigure;
  void ExportAsDXF(TkvDXFExport& AExport) const override;
};

class TkvExpDXFSolid : public TkvExpDXFFigure {
public:
  using TkvExpDXFFigure::TkvExpDXFFigure;
  void ExportAsDXF(TkvDXFExport& AExport) const override;
};

class TkvExpDXFArc : public TkvExpDXFFigure {
public:
  explicit TkvExpDXFArc(const TdxfExportData& AData)
      : TkvExpDXFFigure(AData), FType(TkvArcType(AData.SelfType)) {}
  TkvArcType GetType() const { return FType; }
  void SplitToLines(TkvExpDXFFigures& AList) const override;
  bool IntersectsRect(const TFRect& ARect) const override;
  void AddBoundaryPoints(TkvExpPointList& AList) const override;
  void ExportAsDXF(TkvDXFExport& AExport) const override;

private:
  TkvArcType FType;
};

// A circle (Ellipse false) or a whole ellipse.
class TkvExpDXFEllipse : public TkvExpDXFFigure {
public:
  TkvExpDXFEllipse(const TdxfExportData& AData, bool AEllipse)
      : TkvExpDXFFigure(AData), FEllipse(AEllipse) {}
  bool IsEllipse() const { return FEllipse; }
  void SplitToLines(TkvExpDXFFigures& AList) const override;
  bool IntersectsRect(const TFRect& ARect) const override;
  void ExportAsDXF(TkvDXFExport& AExport) const override;

private:
  bool FEllipse;
};

class TkvExpDXFRectangle : public TkvExpDXFFigure {
public:
  using TkvExpDXFFigure::TkvExpDXFFigure;
  void SplitToLines(TkvExpDXFFigures& AList) const override;
  bool IntersectsRect(const TFRect& ARect) const override;
  void ExportAsDXF(TkvDXFExport& AExport) const override;
};

class TkvExpDXFPolyline : public TkvExpDXFFigure {
public:
  // The points of the AIndex-th point list of the record; the box is Point (minimum) and Point1
  // (maximum) of the points.
  TkvExpDXFPolyline(const TdxfExportData& AData, int32_t AIndex);
  int32_t PointCount() const { return int32_t(FPoints.size()); }
  const TFPoint& GetPoint(int32_t I) const { return FPoints[size_t(I)]; }
  const TkvExpPointList& Points() const { return FPoints; }
  // Closes the outline in the list: a copy of the first point, and the record's count follows.
  void AppendFirstPoint();
  void SplitToLines(TkvExpDXFFigures& AList) const override;
  bool IntersectsRect(const TFRect& ARect) const override;
  void AddBoundaryPoints(TkvExpPointList& AList) const override;
  void ExportAsDXF(TkvDXFExport& AExport) const override;
  void Clear() { FPoints.clear(); }
  // An outline made of rectangles that share sides: BeginPolygonFromRect, AddRect for each,
  // EndPolygonFromRect (which retries the rectangles that found no side, last first). AddRect
  // and EndPolygonFromRect raise Exception without BeginPolygonFromRect.
  void BeginPolygonFromRect();
  void AddRect(const TRect& ARect);
  void EndPolygonFromRect();

protected:
  TkvExpPointList FPoints;

private:
  // Inserts the rectangle after the first edge that lies on one of its sides.
  bool MergeRect(const TRect& ARect);
  void UpdateBox();
  std::unique_ptr<std::vector<TRect>> FList;
};

class TkvExpDXFLeader : public TkvExpDXFPolyline {
public:
  using TkvExpDXFPolyline::TkvExpDXFPolyline;
  void ExportAsDXF(TkvDXFExport& AExport) const override;
};

class TkvExpDXFPolyBezier : public TkvExpDXFPolyline {
public:
  using TkvExpDXFPolyline::TkvExpDXFPolyline;
  void SplitToLines(TkvExpDXFFigures& AList) const override;
  void ExportAsDXF(TkvDXFExport& AExport) const override;
};

// The clamped cubic B-spline of a chain of cubic Bezier segments (3k + 1 points, k >= 1): the
// control points with every inner joint twice, and the knots.
struct TkvExpBezierSpline {
  TkvExpPointList Controls;
  std::vector<double> Knots;
};
bool BezierChainToSpline(const TkvExpPointList& APoints, TkvExpBezierSpline& ASpline);
// Points along a cubic B-spline, 20 per knot span, from the first control point to the last.
TkvExpPointList SampleCubicSpline(const TkvExpBezierSpline& ASpline);

class TkvExpDXFText : public TkvExpDXFFigure {
public:
  using TkvExpDXFFigure::TkvExpDXFFigure;
  void ExportAsDXF(TkvDXFExport& AExport) const override;
};

class TkvExpDXFMText : public TkvExpDXFFigure {
public:
  using TkvExpDXFFigure::TkvExpDXFFigure;
  bool IntersectsRect(const TFRect& ARect) const override;
  void ExportAsDXF(TkvDXFExport& AExport) const override;
  // The pieces left beside ARect (rotation 0): the characters before and after it.
  void CutByRect(const TFRect& ARect, TkvExpDXFFigures& AList) const;
};

// A linear dimension: its own anonymous block and a DIMENSION entity.
class TkvExpDXFDimension : public TkvExpDXFFigure {
public:
  explicit TkvExpDXFDimension(const TdxfExportData& AData);
  TkvExpDimensionType GetType() const { return FType; }
  const TkvDimensionStyle& GetStyle() const { return FStyle; }
  void ExportAsDXF(TkvDXFExport& AExport) const override;

private:
  TkvExpDimensionType FType;
  TkvDimensionStyle FStyle;
  bool FHasStyle = false;
};

class TkvExpDXFHatch : public TkvExpDXFFigure {
public:
  explicit TkvExpDXFHatch(const TdxfExportData& AData);
  TkvHatchBoundaryType GetBoundaryType() const { return FBoundaryType; }
  TkvHatchStyle GetStyle() const { return FStyle; }
  const std::string& GetPatternName() const { return FPatternName; }
  int32_t GetBndAmount() const { return FBndAmount; }
  int32_t GetPointsNumber(int32_t ABnd) const;
  const TFPoint& GetPoint(int32_t ABnd, int32_t AIndex) const;
  TkvHatchIslandDetectionStyle GetIslandDetectionStyle() const { return FIslandDetectionStyle; }
  void SetIslandDetectionStyle(TkvHatchIslandDetectionStyle A) { FIslandDetectionStyle = A; }
  TkvHatchPatternType GetPatternType() const { return FPatternType; }
  void SetPatternType(TkvHatchPatternType A) { FPatternType = A; }
  void SetPatternName(const std::string& A) { FPatternName = A; }
  float GetPatternAngle() const { return FPatternAngle; }
  float GetPatternScale() const { return FPatternScale; }
  const std::vector<TkvExpHatchPatternLine>& GetPatternData() const { return FPatternData; }
  void SetPatternData(std::vector<TkvExpHatchPatternLine> A) { FPatternData = std::move(A); }
  void ExportAsDXF(TkvDXFExport& AExport) const override;

private:
  // The boundaries as written: polyline outlines without edges of no length.
  std::vector<TkvExpPointList> Loops() const;
  void WriteBoundaries(TkvDXFExport& AExport, const std::vector<TkvExpPointList>& ALoops) const;
  void WritePattern(TkvDXFExport& AExport) const;
  TkvHatchIslandDetectionStyle FIslandDetectionStyle = hidsNormal;
  TkvHatchPatternType FPatternType = hptPredefined;
  std::vector<TkvExpHatchPatternLine> FPatternData;
  TkvHatchBoundaryType FBoundaryType;
  TkvHatchStyle FStyle;
  std::string FPatternName;
  float FPatternAngle = 0, FPatternScale = 0;
  std::vector<TkvExpPointList> FBoundaries;
  int32_t FBndAmount = 0;
};

// A path under construction: figures, each a list of figure objects. The path owns its objects
// until they are stroked (handed to the converter).
class TkvExpDXFPath : public TkvExpDXFFigure {
public:
  explicit TkvExpDXFPath(const TdxfExportData& AData);
  using TFigure = std::vector<std::unique_ptr<TkvExpDXFFigure>>;
  void BeginFigure() { FFigureList.emplace_back(); }
  void CloseFigure() { FFigureList.emplace_back(); }
  void AddEntity(std::unique_ptr<TkvExpDXFFigure> AFigure);
  std::vector<TFigure>& FigureList() { return FFigureList; }
  // A fill record: one point list per non-empty figure, SelfType 0.
  void GenereateData(TdxfExportData& AData) const;
  void ExportAsDXF(TkvDXFExport&) const override {}

private:
  std::vector<TFigure> FFigureList;
};
