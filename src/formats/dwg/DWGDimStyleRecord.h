#pragma once
// The variables of a DIMSTYLE table entry of a DWG file, then a bit the reader adds to the entry's
// flags (bit 0). The entry's name and flags come before them and the handles (text style, arrow
// blocks) in the handle stream: they stay with the caller, as does what the reader applies to the
// style.
#include "formats/dwg/DWGDimVarsRecord.h"

template <class IO>
void DescribeDimStyle(IO& io, TkvDimStyle& D, TdwgDimStyleExtras& X, bool& AFlagsBit0) {
  DescribeDimVars(io, D, X, TdwgDimContext::Entry, [] {});
  io.B("FlagsBit0", 70, AFlagsBit0);
}
