#pragma once
// The header variables of a drawing and the variables of its dimension styles as field tables.
// The DXF header reader, the DIMSTYLE reader, the entities' dimension overrides and the XML form
// take them from here; writers walk the same rows (name, group code, kind, getter and setter,
// default, versions) to write them.
#include <cstdint>

#include "foundation/kvHeadVars.h"
#include "model/kvFieldTable.h"

class TkvDXFDimensionStyle;

// A dimension variable. Code is its group in DIMSTYLE entries, which entities also use as the key
// of an override in their extended data; 0 when neither carries it.
struct TkvDimVarField : TkvField<TkvDimStyle> {
  // The TkvDimNameVal an override of it counts as; -1 when it has none.
  int16_t Val = -1;
  // Sets it through the style's own setter (which marks the override on an entity's own style);
  // nullptr: in the style's record.
  void (*Apply)(TkvDXFDimensionStyle&, const TkvFieldValue&) = nullptr;
};
using TkvDimVarTable = TkvFieldTable<TkvDimVarField>;
using TkvHeadVarField = TkvField<TkvHeadVarStruct>;
using TkvHeadVarTable = TkvFieldTable<TkvHeadVarField>;

// The 56 header variables the DXF reader takes, indexed as the reader numbers them ($HANDSEED 0
// ... $DIMSAH 55), by their names with the "$"; defaults from DefaultHeadVarStruct. $HANDSEED is
// the document's highest handle (no getter). The $DIM... rows reach TkvHeadVarStruct::DimProps;
// their XML form is that of DimVarFields.
const TkvHeadVarTable& HeadVarFields();

// Every variable of TkvDimStyle but the arrow types, in the order of the record (that of the XML
// form), then the handles of the text style and of the four arrow blocks (kind fkHandle, no
// getter: readers and writers resolve them).
const TkvDimVarTable& DimVarFields();

// Sets the variable on the style: through its setter, or in its record when it has none.
void ApplyDimVar(TkvDXFDimensionStyle& AStyle, const TkvDimVarField& AField,
                 const TkvFieldValue& AValue);
