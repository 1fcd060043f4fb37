#pragma once
// The TRACE entity: a solid of another kind.
#include "model/entities/Solid.h"

class TkvDXFTrace : public TkvDXFSolid {
  KV_ENTITY_CLASS(TkvDXFTrace)
public:
  TkvCADEntities GetEntType() const override { return ceTrace; }
};
