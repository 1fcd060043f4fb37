#pragma once
// The figures of the metafile-to-DXF converter: one object per future entity, holding a copy of
// the drawing record it was made from and the name of its layer.
#include <memory>
#include <string>
#include <vector>

#include "export/DXFExportData.h"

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
  // Appends the figure's points to a hatch boundary (path fills): the record's point lists.
  virtual void AddBoundaryPoints(TkvExpPointList& AList) const;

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
};

class TkvExpDXFPixel : public TkvExpDXFFigure {
public:
  using TkvExpDXFFigure::TkvExpDXFFigure;
};

class TkvExpDXFArc : public TkvExpDXFFigure {
public:
  explicit TkvExpDXFArc(const TdxfExportData& AData)
      : TkvExpDXFFigure(AData), FType(TkvArcType(AData.SelfType)) {}
  TkvArcType GetType() const { return FType; }
  void AddBoundaryPoints(TkvExpPointList& AList) const override;

private:
  TkvArcType FType;
};

// A circle (Ellipse false) or a whole ellipse.
class TkvExpDXFEllipse : public TkvExpDXFFigure {
public:
  TkvExpDXFEllipse(const TdxfExportData& AData, bool AEllipse)
      : TkvExpDXFFigure(AData), FEllipse(AEllipse) {}
  bool IsEllipse() const { return FEllipse; }

private:
  bool FEllipse;
};

class TkvExpDXFRectangle : public TkvExpDXFFigure {
public:
  using TkvExpDXFFigure::TkvExpDXFFigure;
};

class TkvExpDXFPolyline : public TkvExpDXFFigure {
public:
  // The points of the AIndex-th point list of the record; the box is Point (minimum) and Point1
  // (maximum), both started at the origin.
  TkvExpDXFPolyline(const TdxfExportData& AData, int32_t AIndex);
  int32_t PointCount() const { return int32_t(FPoints.size()); }
  const TFPoint& GetPoint(int32_t I) const { return FPoints[size_t(I)]; }
  const TkvExpPointList& Points() const { return FPoints; }
  // Closes the outline in the list: a copy of the first point, and the record's count follows.
  void AppendFirstPoint();
  void AddBoundaryPoints(TkvExpPointList& AList) const override;

protected:
  TkvExpPointList FPoints;
};

class TkvExpDXFPolyBezier : public TkvExpDXFPolyline {
public:
  using TkvExpDXFPolyline::TkvExpDXFPolyline;
};

class TkvExpDXFText : public TkvExpDXFFigure {
public:
  using TkvExpDXFFigure::TkvExpDXFFigure;
};

class TkvExpDXFMText : public TkvExpDXFFigure {
public:
  using TkvExpDXFFigure::TkvExpDXFFigure;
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

private:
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

private:
  std::vector<TFigure> FFigureList;
};
