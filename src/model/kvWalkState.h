#pragma once
// The walk state an entity sets up to walk content of its own (an insert its block, a viewport
// the model): the walk record, installed for this walk when the caller has none, and the root
// converter's 3D transform. Both are put back however the walk ends.
#include "model/kvIterate.h"

class TkvDXFConverter;

class TkvWalkStateScope {
public:
  // Saves the record and the root's transform, then sets the root's transform to ATransform.
  TkvWalkStateScope(TkvDXFConverter* AConverter, TkvDXFConverter* ARoot,
                    const TFMatrix& ATransform);
  ~TkvWalkStateScope();
  TkvWalkStateScope(const TkvWalkStateScope&) = delete;
  TkvWalkStateScope& operator=(const TkvWalkStateScope&) = delete;

  PkvCADIterate Record() const { return FRecord; }
  // The record as it was before the walk.
  const TkvCADIterate& Saved() const { return FSaved; }

private:
  TkvDXFConverter* FConverter;
  TkvDXFConverter* FRoot;
  bool FOwnRecord;
  TkvCADIterate FOwn;
  PkvCADIterate FRecord = nullptr;
  TkvCADIterate FSaved;
  TFMatrix FSavedTransform;
};
