#pragma once
// SPLINE: fit points (with optional end tangents) or control points with knots and optional
// weights, in world coordinates. Loaded turns the definition into the generated points.
#include "model/entities/BasePolyline.h"

class TkvCADExtendedData;

class TkvDXFSpline : public TkvCADBasePolyline {
  KV_ENTITY_CLASS(TkvDXFSpline)
public:
  KV_ENTITY_XML_FORM
  static constexpr int32_t cFlagRational = 0x4;

  const TFPoint& GetBeginningTangent() const { return FBeginningTangent; }
  void SetBeginningTangent(const TFPoint& Value) { FBeginningTangent = Value; }
  const TFPoint& GetEndingTangent() const { return FEndingTangent; }
  void SetEndingTangent(const TFPoint& Value) { FEndingTangent = Value; }
  TFPointList& Controls() { return FControls; }
  const TFPointList& Controls() const { return FControls; }
  TFPointList& Fit() { return FFit; }
  const TFPointList& Fit() const { return FFit; }
  TkvSingleList& Knots() { return FKnots; }
  const TkvSingleList& Knots() const { return FKnots; }
  TkvSingleList& Weights() { return FWeights; }
  const TkvSingleList& Weights() const { return FWeights; }
  uint8_t GetDegree() const { return FDegree; }
  void SetDegree(uint8_t Value) { FDegree = Value; }
  int32_t GetFlagsExtented() const { return FFlagsExtented; }
  void SetFlagsExtented(int32_t Value) { FFlagsExtented = Value; }
  // The chord length of the fit points, computed by the fit interpolation.
  double GetFitLength() const { return FLen; }
  // Defined by its fit points: fewer control points than fit points.
  bool IsByAngles() const { return FControls.GetCount() < FFit.GetCount(); }
  int32_t ControlCount() const { return FControls.GetCount(); }
  int32_t FitCount() const { return FFit.GetCount(); }
  int32_t KnotCount() const { return FKnots.GetCount(); }
  int32_t WeightCount() const { return FWeights.GetCount(); }
  TFPoint GetControlPoint(int32_t Index) const { return FControls.List()[Index]; }
  // Index FitCount of a closed spline gives fit point 0 again.
  TFPoint GetFitPoint(int32_t Index) const;
  // 0 outside the list.
  float GetKnot(int32_t AIndex) const;
  float GetWeight(int32_t AIndex) const;
  // Only an existing index is written.
  void SetKnot(int32_t AIndex, float Value);
  void SetWeight(int32_t AIndex, float Value);
  void AddWeight(float W) { FWeights.Add(W); }
  void AddKnot(float K) { FKnots.Add(K); }
  // With fewer than two fit points, every control point in order.
  void GetPoints(const TkvBoxPointProc& AProc, double XScale, double YScale) const;
  // Draw the fit points as they are.
  virtual bool UsesFitPoints() const { return (FFlagsExtented & 1) != 0; }

  bool GetExtData(TkvCADExtendedData* AData) override;
  void GeneratePoints() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  TkvCADEntities GetEntType() const override { return ceSpline; }

protected:
  int32_t PartsInSpline() const;
  void FitInterpolation(int32_t P);
  void ControlEvaluation(int32_t P);

private:
  TFPoint FBeginningTangent;
  TFPointList FControls;
  uint8_t FDegree = 3;
  TFPoint FEndingTangent;
  TFPointList FFit;
  TkvSingleList FKnots;
  double FLen = 0;
  TkvSingleList FWeights;
  int32_t FFlagsExtented = 0;
};
