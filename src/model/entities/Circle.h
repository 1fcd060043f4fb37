#pragma once
// CIRCLE: centre (Point) in the object coordinates of the extrusion, radius; the family base of
// arcs and ellipses, which all describe their curve as an elliptic arc through GetArcParams.
#include <typeinfo>

#include "model/entities/BasePolyline.h"

class TkvDXFCircle : public TkvCADBasePolyline {
  KV_ENTITY_CLASS(TkvDXFCircle)
public:
  KV_ENTITY_XML_FORM
  double GetRadius() const { return FRadius; }
  // Values at or below 1e-9 are ignored.
  void SetRadius(double Value) {
    if (Value > 1e-9) FRadius = Value;
  }
  // Major and minor radius, start and end in degrees, sine and cosine of the major axis.
  virtual void GetArcParams(double& R1, double& R2, double& AStart, double& AEnd, double& ASin,
                            double& ACos) const;

  // A circle is always closed.
  bool GetClosed() const override { return true; }
  void SetClosed(bool Value) override {}
  double GetArea() const override;
  double GetLength() const override;
  // The arc's points from its parameters, then the dashes of a thickness and the extrusion.
  void GeneratePoints() override;
  // The first and the last point GeneratePoints makes without a thickness or an extrusion,
  // without making the others: drawing an arc needs only its ends.
  void ArcEnds(TFPoint& AFirst, TFPoint& ALast) const;
  void AssignEntity(const TkvDXFEntity* Source) override;
  TkvCADEntities GetEntType() const override { return ceCircle; }
  int32_t CountPointsToMake() const override;

protected:
  // Each class opts in for itself: a descendant may do more in its Loaded.
  bool CanPrepareGeometry(const TkvDXFConverter* AConverter) const override {
    return typeid(*this) == typeid(TkvDXFCircle);
  }
  bool CanDropPoints() const override;
  bool MakeDroppedPoints(TFPointList& AOut) const override;
  double FRadius = 0;

private:
  struct TArcFrame;
  TArcFrame ArcFrame() const;
  void MakeArcPoints(TFPointList& Points) const;
};
