#pragma once
// What the writers need to know of each entity kind (GetEntType() & 0x7F): the DXF record and
// subclass marker, the DWG record type, the first version with the record, and whether the
// record carries a line type.
#include <cstdint>

#include "formats/dwg/DWGTypes.h"
#include "foundation/kvConstsEnums.h"

struct TkvWriterKind {
  TkvCADEntities Kind;
  const char* Record;   // "" when the DXF writer has no record of its own for the kind
  const char* Subclass; // the subclass marker after the entity's
  uint16_t DWGType;     // a TDWGObjectType; dtUnused when the kind decides it itself or has none
  TkvDWGVersion FirstVersion;
  bool PenLine;
};

// The row of a kind; kinds past the last have an empty row.
const TkvWriterKind& WriterKind(int32_t AKind);
