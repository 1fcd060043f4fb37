#pragma once
// The colour, layer and line weight that an entity really draws with, resolved through its layer
// and the chain of inserts being drawn (AInsert: the innermost insert, nullptr at the top level).
#include "foundation/kvConsts.h"

class TkvDXFEntity;
class TkvDXFInsert;
class TkvDXFLayer;

// The entity's layer (the host document's "XREF|NAME" layer for a layer of an external-reference
// document, when the host has it); inside an insert, a missing layer or layer "0" gives the
// insert's real layer.
TkvDXFLayer* GetEntityRealLayer(const TkvDXFEntity* AEntity, const TkvDXFInsert* AInsert);
// By-layer and by-block colours resolved through layers and inserts; anything left unresolved
// is the default colour (ColorSentinelDefault). Negative colours pass unchanged.
TColor GetEntityRealColor(const TkvDXFEntity* AEntity, const TkvDXFInsert* AInsert);
// The same, with the real layer looked up already: ARealLayer is what GetEntityRealLayer gives
// for AEntity and AInsert.
TColor GetEntityRealColorOn(const TkvDXFEntity* AEntity, const TkvDXFInsert* AInsert,
                            TkvDXFLayer* ARealLayer);
// The weight to draw with: by-layer and by-block resolved, 0 for the default weight, for anything
// left unresolved and for entities that do not use line weights.
double GetEntityRealLineWeight(const TkvDXFEntity* AEntity, const TkvDXFInsert* AInsert);
