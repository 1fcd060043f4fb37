#include "model/entities/STLFace.h"

KV_ENTITY_CLASS_IMPL(TkvSTL3dFace, TkvDXF3dFace)

void TkvSTL3dFace::UpdateShapeFlags() {
  TkvDXF3dFace::UpdateShapeFlags();
  SetInternalFlags(GetInternalFlags() & ~0x10);
}
