#pragma once
// A facet of an STL mesh: a 3D face whose first triangle never counts as clockwise.
#include "model/entities/Face3D.h"

class TkvSTL3dFace : public TkvDXF3dFace {
  KV_ENTITY_CLASS(TkvSTL3dFace)
public:
  void UpdateShapeFlags() override;
  TFRect GetBox() const override;
};
