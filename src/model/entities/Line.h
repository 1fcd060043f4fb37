#pragma once
// The LINE entity: Point to Point1, both in world coordinates.
#include "model/entities/VertexBase.h"

class TkvDXFLine : public TkvDXFPenLine {
  KV_ENTITY_CLASS(TkvDXFLine)
public:
  KV_ENTITY_XML_FORM
  const TFPoint& GetPoint1() const { return FPoint1; }
  void SetPoint1(const TFPoint& Value) { FPoint1 = Value; }
  // Degrees, counter-clockwise from +X, in [0, 360).
  double GetAngle() const;
  // Turns Point1 about Point in XY, keeping the XY length and Point1's Z.
  void SetAngle(double Value);
  double GetLength() const;
  void SetLength(double Value);

  void ApplyExtrusion() override {}
  TkvCADEntities GetEntType() const override { return ceLine; }
  void AssignEntity(const TkvDXFEntity* Source) override;
  TFRect GetBox() const override;
  bool GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const override;
  // Only the default layer: no line type default, no extrusion.
  void Loaded(TkvDXFConverter* AConverter) override;

protected:
  TFPoint FPoint1;
};
