#pragma once
// ELLIPSE: centre and major-axis end (relative to the centre), ratio of minor to major axis, and
// parameter angles in degrees. Read in world coordinates, it moves into the object coordinates
// of its extrusion on its first load and stays there: writers convert back.
#include "model/entities/Arc.h"

class TkvDXFEllipse : public TkvDXFArc {
  KV_ENTITY_CLASS(TkvDXFEllipse)
public:
  KV_ENTITY_XML_FORM
  const TFPoint& GetRadPt() const { return FRadPt; }
  void SetRadPt(const TFPoint& Value) { FRadPt = Value; }
  // On an ellipse the end point is the major-axis end, the same field as RadPt.
  const TFPoint& GetEndPoint() const { return FRadPt; }
  void SetEndPoint(const TFPoint& Value) { FRadPt = Value; }
  double GetRatio() const { return FRatio; }
  void SetRatio(double Value) { FRatio = Value; }
  // True until the first load has moved centre and axis into object coordinates.
  bool GetIsExtruded() const { return FIsExtruded; }
  void SetIsExtruded(bool Value) { FIsExtruded = Value; }
  // The major axis direction in radians.
  double GetAngle() const;

  void GetArcParams(double& R1, double& R2, double& AStart, double& AEnd, double& ASin,
                    double& ACos) const override;
  double GetArea() const override { return 0; }
  double GetLength() const override { return 0; }
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  TkvCADEntities GetEntType() const override { return ceEllipse; }

private:
  TFPoint FRadPt;
  double FRatio = 0;
  bool FIsExtruded = true;
};
