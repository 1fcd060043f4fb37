#pragma once
// The lightweight polyline: a polyline under another entity kind.
#include <span>
#include <typeinfo>

#include "model/entities/Polyline.h"

class TkvDXFLWPolyline : public TkvDXFPolyline {
  KV_ENTITY_CLASS(TkvDXFLWPolyline)
public:
  // A polyline whose packed vertices are APoints (as SetPackedVertices makes them), held in
  // the object's own allocation.
  static TkvEntityPtr<TkvDXFLWPolyline> MakeWithPackedPoints(std::span<const TFPoint> APoints);
  TkvCADEntities GetEntType() const override { return ceLWPolyline; }
  // The line weight does not apply while the polyline has a global, start or end width.
  bool UsesLineWeight() const override { return !HasWidth(false); }

protected:
  bool CanPrepareGeometry(const TkvDXFConverter* AConverter) const override {
    return typeid(*this) == typeid(TkvDXFLWPolyline) && CanPrepareOwnGeometry(AConverter);
  }
};
