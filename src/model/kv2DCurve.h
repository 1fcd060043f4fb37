#pragma once
// The 2D edges of fill boundaries (lines, circular and elliptic arcs, bulged polylines, splines)
// and the boundary path that owns them. Edges generate their points once into a cache that lives
// until they change; callers generate again after changing an edge.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Properties.h"
#include "foundation/kvLists.h"

class Tkv2DCurve : public TkvListObject {
  KV_OBJECT_CLASS(Tkv2DCurve)
public:
  // Edge kinds as the hatch edge codes number them.
  static constexpr uint8_t etPolyline = 0;
  static constexpr uint8_t etLine = 1;
  static constexpr uint8_t etArc = 2;
  static constexpr uint8_t etEllipse = 3;
  static constexpr uint8_t etSpline = 4;
  static constexpr uint8_t etNone = 255;

  // Copies the data of ASource when it is of the copying class (or a descendant).
  virtual void AssignCurve(const Tkv2DCurve* ASource) {}
  virtual void FreePoints() {}
  virtual int32_t GetCount() const { return 0; }
  virtual TF2DPoint GetEndPoint() const { return {}; }
  virtual uint8_t GetEdgeType() const { return etNone; }
  // Point AIndex of the generated points; an index outside them raises the list index error.
  virtual TF2DPoint GetPoints(int32_t AIndex) const;
  virtual TF2DPoint GetStartPoint() const { return {}; }
  virtual void GeneratePoints() {}
  virtual void ReverseEdge(bool ARegenerate) {}
  virtual bool IsEdgeEqual(const Tkv2DCurve* ACurve) const;

  // A new edge of the same class with the same data (the points are not generated).
  std::unique_ptr<Tkv2DCurve> Clone() const;
  // A new edge of the class registered under AClass; nullptr for a class that is no edge.
  static std::unique_ptr<Tkv2DCurve> CreateByClass(const TkvClassInfo& AClass);
};

class Tkv2DLine : public Tkv2DCurve {
  KV_OBJECT_CLASS(Tkv2DLine)
public:
  void SetStartPoint(const TF2DPoint& Value) { FStartPoint = Value; }
  void SetEndPoint(const TF2DPoint& Value) { FEndPoint = Value; }

  void AssignCurve(const Tkv2DCurve* ASource) override;
  int32_t GetCount() const override { return 2; }
  TF2DPoint GetEndPoint() const override { return FEndPoint; }
  uint8_t GetEdgeType() const override { return etLine; }
  // 0 the start, 1 the end.
  TF2DPoint GetPoints(int32_t AIndex) const override;
  TF2DPoint GetStartPoint() const override { return FStartPoint; }
  void ReverseEdge(bool ARegenerate) override { std::swap(FStartPoint, FEndPoint); }
  bool IsEdgeEqual(const Tkv2DCurve* ACurve) const override;
  int32_t ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) override;
  int32_t FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode, IkvResultNode* AResult,
                        uint8_t AKind) override;

private:
  TF2DPoint FEndPoint{};
  TF2DPoint FStartPoint{};
};

// Edges that generate a list of points.
class Tkv2DPoints : public Tkv2DCurve {
  KV_OBJECT_CLASS(Tkv2DPoints)
public:
  void AssignCurve(const Tkv2DCurve* ASource) override { FreePoints(); }
  void FreePoints() override { FPoints.reset(); }
  int32_t GetCount() const override { return FPoints ? FPoints->GetCount() : 0; }
  TF2DPoint GetEndPoint() const override;
  TF2DPoint GetPoints(int32_t AIndex) const override;
  TF2DPoint GetStartPoint() const override;
  // A new empty cache; the descendants fill it.
  void GeneratePoints() override;
  // The generated points; nullptr until generated.
  const TF2DPointList* GetPointList() const { return FPoints.get(); }

protected:
  TF2DPointList& Cache() { return *FPoints; }

private:
  std::unique_ptr<TF2DPointList> FPoints;
};

class Tkv2DArc : public Tkv2DPoints {
  KV_OBJECT_CLASS(Tkv2DArc)
public:
  const TF2DPoint& GetCenterPoint() const { return FCenterPoint; }
  void SetCenterPoint(const TF2DPoint& Value) { FCenterPoint = Value; }
  // The radius; for an ellipse the ratio of minor to major axis.
  double GetRadius() const { return FRadius; }
  void SetRadius(double Value) { FRadius = Value; }
  // Degrees (an ellipse: see IsAngleInParam).
  double GetStartParam() const { return FStartParam; }
  void SetStartParam(double Value) { FStartParam = Value; }
  double GetEndParam() const { return FEndParam; }
  void SetEndParam(double Value) { FEndParam = Value; }
  bool GetCounterClockWise() const { return (FFlag & 1) != 0; }
  void SetCounterClockWise(bool Value) { FFlag = Value ? (FFlag | 1) : (FFlag & ~1); }
  uint8_t GetFlag() const { return FFlag; }

  void AssignCurve(const Tkv2DCurve* ASource) override;
  // Parts per circle + 1, whatever the sweep.
  int32_t GetCount() const override;
  uint8_t GetEdgeType() const override { return etArc; }
  // From the edge's start to its end in its own direction; a zero sweep is a full turn.
  void GeneratePoints() override;
  // Inverts the direction, swaps start and end and takes each as 360 minus itself.
  void ReverseEdge(bool ARegenerate) override;
  bool IsEdgeEqual(const Tkv2DCurve* ACurve) const override;
  int32_t ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) override;
  int32_t FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode, IkvResultNode* AResult,
                        uint8_t AKind) override;

  // An arc answers the angle unchanged.
  virtual double ConvertAngle(double AValue) const { return AValue; }
  // Major and minor radius and the sine and cosine of the major axis direction.
  virtual void GetEllipseParams(double& AMajor, double& AMinor, double& ASin, double& ACos) const;

protected:
  uint8_t FFlag = 0;

private:
  TF2DPoint FCenterPoint{};
  double FEndParam = 0;
  double FRadius = 0;
  double FStartParam = 0;
};

class Tkv2DEllipse : public Tkv2DArc {
  KV_OBJECT_CLASS(Tkv2DEllipse)
public:
  Tkv2DEllipse() { SetIsAngleInParam(true); }

  // End of the major axis relative to the centre.
  const TF2DPoint& GetMajorPoint() const { return FMajorPoint; }
  void SetMajorPoint(const TF2DPoint& Value) { FMajorPoint = Value; }
  // Start and end are polar angles to be converted into ellipse parameters.
  bool GetIsAngleInParam() const { return (FFlag & 2) != 0; }
  void SetIsAngleInParam(bool Value) { FFlag = Value ? (FFlag | 2) : (FFlag & ~2); }

  void AssignCurve(const Tkv2DCurve* ASource) override;
  uint8_t GetEdgeType() const override { return etEllipse; }
  // An elliptic edge keeps its direction.
  void ReverseEdge(bool ARegenerate) override {}
  bool IsEdgeEqual(const Tkv2DCurve* ACurve) const override;
  int32_t ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) override;
  int32_t FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode, IkvResultNode* AResult,
                        uint8_t AKind) override;
  double ConvertAngle(double AValue) const override;
  void GetEllipseParams(double& AMajor, double& AMinor, double& ASin, double& ACos) const override;

private:
  TF2DPoint FMajorPoint{};
};

class Tkv2DPolyline : public Tkv2DPoints {
  KV_OBJECT_CLASS(Tkv2DPolyline)
public:
  void AddVertex(const TF2DPoint& APoint) { FVertexes.Add(APoint); }
  // The first ACount points of APoints as the vertices of an edge without any, held with the
  // block's other holders instead of copied.
  void ShareVertices(TkvSharedItems& APoints, int32_t ACount) {
    if (FVertexes.GetCapacity() == 0) FVertexes.ShareItems(APoints, ACount);
  }
  // Room for ACount vertices, for a caller that knows how many will come.
  void ReserveVertices(int32_t ACount) {
    if (ACount > FVertexes.GetCapacity()) FVertexes.SetCapacity(ACount);
  }
  // Bulge i belongs to vertex i whatever the order of the calls: the list is padded with 0 up to
  // the vertex count less one before the value is appended.
  void AddBulge(float AVal);
  bool GetClosed() const { return (FProps & 1) != 0; }
  void SetClosed(bool Value) { FProps = Value ? (FProps | 1) : (FProps & ~1); }
  uint8_t GetProps() const { return FProps; }
  bool HasBulge() const { return FBulges && FBulges->GetCount() > 0; }
  // 0 without bulges or past their end.
  double GetBulge(int32_t AIndex) const;
  int32_t GetBulgeCount() const { return FBulges ? FBulges->GetCount() : 0; }
  // (0, 0) past the end.
  TF2DPoint GetVertex(int32_t AIndex) const;
  int32_t GetVertexCount() const { return FVertexes.GetCount(); }
  // The last vertex; nullptr when there is none.
  TF2DPoint* GetLastVertex();
  // No vertices, no bulges.
  void Clear();

  void AssignCurve(const Tkv2DCurve* ASource) override;
  // The last vertex; the last generated point without vertices.
  TF2DPoint GetEndPoint() const override;
  uint8_t GetEdgeType() const override { return etPolyline; }
  // Every vertex, or the points of its bulge arc to the next vertex (the first one after the
  // last, closed or not).
  void GeneratePoints() override;
  // Not equal while either has no generated points.
  bool IsEdgeEqual(const Tkv2DCurve* ACurve) const override;
  int32_t ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) override;
  int32_t FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode, IkvResultNode* AResult,
                        uint8_t AKind) override;

private:
  std::unique_ptr<TkvSingleList> FBulges;
  uint8_t FProps = 0;
  TF2DPointList FVertexes;
};

class Tkv2DSpline : public Tkv2DPoints {
  KV_OBJECT_CLASS(Tkv2DSpline)
public:
  void AddControl(const TF2DPoint& APoint) { FControls.Add(APoint); }
  void AddKnot(float AVal) { FKnots.Add(AVal); }
  void AddWeight(float AVal);
  uint8_t GetDegree() const { return uint8_t(FParams & 0xFF); }
  void SetDegree(uint8_t Value) { FParams = (FParams & ~0xFFu) | Value; }
  bool GetRational() const { return (FParams & 0x100) != 0; }
  void SetRational(bool Value) { FParams = Value ? (FParams | 0x100) : (FParams & ~0x100u); }
  bool GetPeriodic() const { return (FParams & 0x200) != 0; }
  void SetPeriodic(bool Value) { FParams = Value ? (FParams | 0x200) : (FParams & ~0x200u); }
  // 0 past the end.
  double GetKnot(int32_t AIndex) const;
  // (0, 0) past the end.
  TF2DPoint GetControl(int32_t AIndex) const;
  int32_t GetControlCount() const { return FControls.GetCount(); }
  int32_t GetKnotCount() const { return FKnots.GetCount(); }
  int32_t GetWeightCount() const { return FWeights ? FWeights->GetCount() : 0; }
  double GetWeight(int32_t AIndex) const;
  // The last control point; nullptr when there is none.
  TF2DPoint* GetLastVertex();

  void AssignCurve(const Tkv2DCurve* ASource) override;
  uint8_t GetEdgeType() const override { return etSpline; }
  void GeneratePoints() override;
  // Knots and control points; degree, flags and weights are not compared.
  bool IsEdgeEqual(const Tkv2DCurve* ACurve) const override;
  int32_t ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) override;
  int32_t FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode, IkvResultNode* AResult,
                        uint8_t AKind) override;

private:
  TF2DPointList FControls;
  TkvSingleList FKnots;
  uint32_t FParams = 0;
  std::unique_ptr<TkvSingleList> FWeights;
};

// One boundary path: its type flags and its edges, which it owns. Slots may be empty.
class Tkv2DBoundaryList : public TkvListObject {
  KV_OBJECT_CLASS(Tkv2DBoundaryList)
public:
  using TEdges = std::vector<std::unique_ptr<Tkv2DCurve>>;

  // Frees every edge.
  void Clear() { FObjects.clear(); }
  // The list takes the edge; answers it.
  Tkv2DCurve* Add(std::unique_ptr<Tkv2DCurve> AValue);
  template <class T> T* AddNew() { return static_cast<T*>(Add(std::make_unique<T>())); }
  void Insert(int32_t AIndex, std::unique_ptr<Tkv2DCurve> AValue);
  // Removes the edge from the path and hands it to the caller.
  std::unique_ptr<Tkv2DCurve> Delete(int32_t AIndex);
  Tkv2DCurve* GetItem(int32_t AIndex) const;
  // Puts AValue in slot AIndex and hands the edge that was there to the caller.
  std::unique_ptr<Tkv2DCurve> SetItem(int32_t AIndex, std::unique_ptr<Tkv2DCurve> AValue);
  int32_t GetCount() const { return int32_t(FObjects.size()); }
  // Growing adds empty slots; shrinking frees the edges cut off.
  void SetCount(int32_t Value);
  void Exchange(int32_t AIndex1, int32_t AIndex2);
  uint8_t GetBoundaryType() const { return FBoundaryType; }
  void SetBoundaryType(uint8_t Value) { FBoundaryType = Value; }
  const TEdges& Edges() const { return FObjects; }

  // Takes ACount edges of AList from AIndex on: they leave AList and belong to this path, whose
  // own edges are freed first. Splitting a path moves its edges, so each has one owner.
  void CopyFrom(Tkv2DBoundaryList& AList, int32_t AIndex, int32_t ACount);
  // Frees the edges, then copies the type and a new copy of every edge of AObject.
  void AssignBoundary(const Tkv2DBoundaryList& AObject);
  // A plain list of edges: type 0.
  void AssignBoundary(const std::vector<const Tkv2DCurve*>& AObject);
  // Equal types, and the same edges in any order.
  bool IsBoundaryEqual(const Tkv2DBoundaryList& AList) const;

private:
  void CheckIndex(int32_t AIndex, int32_t ACount) const;

  uint8_t FBoundaryType = 1;
  TEdges FObjects;
};

// Enters the edge and path classes in the global type registry.
void Register2DCurveClasses();
