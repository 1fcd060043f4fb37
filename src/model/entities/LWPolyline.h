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
  // A polyline whose packed vertices hold the first AKept points of APoints (TF2DPoint items,
  // held, not copied) at AZ, with a vertex at each position of ARepeats (ascending, each above
  // 0) repeating the point before it: AKept plus that many vertices. Without points when AKept
  // is 0 or more than APoints has.
  static TkvEntityPtr<TkvDXFLWPolyline> MakeWithSharedPoints(TkvSharedItems& APoints,
                                                             uint32_t AKept,
                                                             std::span<const uint32_t> ARepeats,
                                                             double AZ);
  TkvCADEntities GetEntType() const override { return ceLWPolyline; }
  // The line weight does not apply while the polyline has a global, start or end width.
  bool UsesLineWeight() const override { return !HasWidth(false); }

protected:
  bool CanPrepareGeometry(const TkvDXFConverter* AConverter) const override {
    return typeid(*this) == typeid(TkvDXFLWPolyline) && CanPrepareOwnGeometry(AConverter);
  }
};
