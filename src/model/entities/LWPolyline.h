#pragma once
// The lightweight polyline: a polyline under another entity kind.
#include <typeinfo>

#include "model/entities/Polyline.h"

class TkvDXFLWPolyline : public TkvDXFPolyline {
  KV_ENTITY_CLASS(TkvDXFLWPolyline)
public:
  TkvCADEntities GetEntType() const override { return ceLWPolyline; }
  // The line weight does not apply while the polyline has a global, start or end width.
  bool UsesLineWeight() const override { return !HasWidth(false); }

protected:
  bool CanPrepareGeometry(const TkvDXFConverter* AConverter) const override {
    return typeid(*this) == typeid(TkvDXFLWPolyline) && CanPrepareOwnGeometry(AConverter);
  }
};
