/*
 * Names both objects; the derived name must come last, because the base Init sets WIPEOUTVARIABLES
 * first.
 */
#include "model/entities/CADVariables.h"

KV_ENTITY_CLASS_IMPL(TkvCADWipeoutVariables, TkvDXFOwneredItem)
KV_ENTITY_CLASS_IMPL(TkvCADRasterVariables, TkvCADWipeoutVariables)

void TkvCADWipeoutVariables::Init() {
  TkvDXFOwneredItem::Init();
  SetName("WIPEOUTVARIABLES");
}

void TkvCADRasterVariables::Init() {
  TkvCADWipeoutVariables::Init();
  SetDisplayImageFrame(true);
  SetName("RASTERVARIABLES");
}
