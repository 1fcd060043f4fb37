#pragma once
// ARC: a circle between two angles in degrees, counter-clockwise from the object X axis.
#include "model/entities/Circle.h"

class TkvDXFArc : public TkvDXFCircle {
  KV_ENTITY_CLASS(TkvDXFArc)
public:
  KV_ENTITY_XML_FORM
  double GetStartAngle() const { return FStartAngle; }
  void SetStartAngle(double Value) { FStartAngle = Value; }
  double GetEndAngle() const { return FEndAngle; }
  void SetEndAngle(double Value) { FEndAngle = Value; }
  // The points at the two angles, in world coordinates.
  TFPoint GetStartPoint() const;
  TFPoint GetEndPoint() const;
  // The sagitta of the arc, in object coordinates.
  virtual double GetArcHeight() const;

  void GetArcParams(double& R1, double& R2, double& AStart, double& AEnd, double& ASin,
                    double& ACos) const override;
  // True when the angles differ by whole turns.
  bool GetClosed() const override;
  void SetClosed(bool Value) override { TkvCADBasePolyline::SetClosed(Value); }
  double GetArea() const override;
  double GetLength() const override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  TkvCADEntities GetEntType() const override { return ceArc; }

protected:
  bool CanPrepareGeometry(const TkvDXFConverter* AConverter) const override {
    return typeid(*this) == typeid(TkvDXFArc);
  }
  TFPoint PointAtAngle(double ADegrees) const;
  double FEndAngle = 360.0;
  double FStartAngle = 0;
};
