/*
 * Saves the converter's walk record and the root's transform on construction and writes them back
 * on destruction.
 */
#include "model/kvWalkState.h"

#include "model/DXFConv.h"

TkvWalkStateScope::TkvWalkStateScope(TkvDXFConverter* AConverter, TkvDXFConverter* ARoot,
                                     const TFMatrix& ATransform)
    : FConverter(AConverter), FRoot(ARoot), FOwnRecord(AConverter->GetParams() == nullptr) {
  if (FOwnRecord) AConverter->SetParams(&FOwn);
  FRecord = AConverter->GetParams();
  FSaved = *FRecord;
  FSavedTransform = ARoot->GetTransform3d();
  ARoot->SetTransform3d(ATransform);
}

TkvWalkStateScope::~TkvWalkStateScope() {
  *FRecord = FSaved;
  FRoot->SetTransform3d(FSavedTransform);
  // FOwn dies with this object, so the converter must not keep pointing to it.
  if (FOwnRecord) FConverter->SetParams(nullptr);
}
