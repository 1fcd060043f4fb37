#pragma once
// The variables of a DIMSTYLE table entry of a DWG file. The entry's name and flags come before
// them, the flag bit after them and the handles (text style, arrow blocks) in the handle stream:
// they stay with the caller, as does what the reader applies to the style.
#include "formats/dwg/DWGDimVarsRecord.h"

template <class IO> void DescribeDimStyle(IO& io, TkvDimStyle& D, TdwgDimStyleExtras& X) {
  DescribeDimVars(io, D, X, TdwgDimContext::Entry, [] {});
}
