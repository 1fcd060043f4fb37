#pragma once
// The control object of a symbol table in a DWG file, after the common object data (policies:
// formats/dwg/DWGRecordIO.h): its entry count, then in the handle stream after the owner and the
// reactors the entries' handles. The block records' control adds the two spaces' records, the line
// types' control BYBLOCK and BYLAYER (none of them counted); the dimension styles' control the
// count of handles after its entries, none of which it lists. Handles are as stored: the caller
// resolves the relative ones.
#include <vector>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvConstsRecords.h"

enum class TdwgControlKind { Plain, Block, LType, DimStyle };

struct TdwgControlFields {
  TdwgControlKind Kind = TdwgControlKind::Plain;
  int32_t Count = 0;
  int32_t HandlesAfter = 0;
  // Soft owners (code 2) are the entries.
  std::vector<TkvDWGHandle> Entries;
  // *MODEL_SPACE and *PAPER_SPACE, or BYBLOCK and BYLAYER.
  TkvDWGHandle First{0, 3}, Second{0, 3};
};

// The data; the owner and the reactors come between it and the handles (before R2007 they may
// share one stream).
template <class IO> void DescribeControl(IO& io, TdwgControlFields& F) {
  io.BL("Count", 70, F.Count);
  if (F.Kind == TdwgControlKind::DimStyle && io.From(acR2000))
    io.RC("HandlesAfter", 71, F.HandlesAfter);
}

template <class IO> void DescribeControlHandles(IO& io, TdwgControlFields& F) {
  io.HSized(F.Entries, F.Count, 8);
  for (TkvDWGHandle& E : F.Entries)
    io.HCode("Entry", 0, E);
  if (F.Kind == TdwgControlKind::Block) {
    io.HCode("ModelSpace", 0, F.First);
    io.HCode("PaperSpace", 0, F.Second);
  } else if (F.Kind == TdwgControlKind::LType) {
    io.HCode("ByBlock", 0, F.First);
    io.HCode("ByLayer", 0, F.Second);
  }
}
