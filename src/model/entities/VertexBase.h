#pragma once
// The one-point base of point-placed entities, and the pen line: a point-based entity with an
// extrusion direction, a line weight and a thickness.
#include "model/DXFObjectEntity.h"

class TkvDXFCustomVertex : public TkvDXFObjectEntityLineType {
  KV_ENTITY_CLASS(TkvDXFCustomVertex)
public:
  KV_ENTITY_XML_FORM
  virtual TFPoint GetPoint() const { return FPoint; }
  virtual void SetPoint(const TFPoint& Value) { FPoint = Value; }
  bool IsGraphicEntity() const override { return true; }
  TFRect GetBox() const override;
  void AssignEntity(const TkvDXFEntity* Source) override;

protected:
  TFPoint FPoint;
};

class TkvDXFPenLine : public TkvDXFCustomVertex {
  KV_ENTITY_CLASS(TkvDXFPenLine)
public:
  KV_ENTITY_XML_FORM
  TFPoint GetExtrusion() const override {
    const TkvEntityExtra* X = Extra();
    return X && X->HasExtrusion ? X->Extrusion : DefaultExtrusion;
  }
  // (0, 0, 1) within 1e-9 drops the stored direction.
  void SetExtrusion(const TFPoint& Value) override;
  // Moves the point from object to world coordinates; lines and points keep theirs.
  virtual void ApplyExtrusion();
  virtual bool HasExtrusion() const {
    const TkvEntityExtra* X = Extra();
    return X && X->HasExtrusion;
  }
  void Loaded(TkvDXFConverter* AConverter) override;
  double GetLineWeight() const override { return FLineWeight; }
  void SetLineWeight(double Value) override { FLineWeight = Value; }
  // Only while the weight is still ByLayer.
  void SetLWeight(int32_t Value) override;
  // The line width of the writers' pens, not the thickness.
  double GetThickness() const override { return FLineWeight; }
  double GetZThick() const {
    const TkvEntityExtra* X = Extra();
    return X ? X->ZThick : 0;
  }
  void SetZThick(double Value);
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

protected:
  // P moved from the object coordinates of the extrusion into world coordinates.
  TFPoint DoExtrusion(const TFPoint& P) const;

private:
  double FLineWeight = -1.0;
};
