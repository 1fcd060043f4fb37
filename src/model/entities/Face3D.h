#pragma once
// The 3DFACE entity: four corners with their own flags word (the invisible-edge bits).
#include "model/entities/Solid.h"

class TkvDXF3dFace : public TkvDXFSolid {
  KV_ENTITY_CLASS(TkvDXF3dFace)
public:
  TkvCADEntities GetEntType() const override { return ce3dFace; }
  int32_t GetFlags() const override { return FFlags; }
  void SetFlags(int32_t Value) override { FFlags = Value; }

private:
  int32_t FFlags = 0;
};
