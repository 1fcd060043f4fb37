#pragma once
// An MLINESTYLE object of a DWG file after its common part (policies: formats/dwg/DWGRecordIO.h):
// angles in radians, flags as stored. An element's line type is an index of the standard line
// types, 32766 by block and 32767 by layer.
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgMLineStyleElementFields {
  double Offset = 0;
  TkvColorCAD Color;
  int32_t LineType = 0;
};

struct TdwgMLineStyleFields {
  std::string Name;
  std::string Description;
  int32_t Flags = 0;
  TkvColorCAD Fill;
  double StartAngle = std::numbers::pi / 2, EndAngle = std::numbers::pi / 2;
  int32_t Count = 0;
  std::vector<TdwgMLineStyleElementFields> Elements;
};

// The flags as the file keeps them from those of the model, and back: the bits of each pair
// exchanged.
inline int32_t SwapMLineStyleFlagPairs(int32_t AFlags) {
  int32_t F = AFlags;
  for (const auto& [A, B] : {std::pair{1, 2}, std::pair{32, 64}, std::pair{512, 1024}}) {
    F &= ~(A | B);
    if (AFlags & A) F |= B;
    if (AFlags & B) F |= A;
  }
  return F;
}

template <class IO> void DescribeMLineStyle(IO& io, TdwgMLineStyleFields& F) {
  io.T("Name", 2, F.Name);
  io.T("Description", 3, F.Description);
  io.BS("Flags", 70, F.Flags);
  io.CMC("Fill", 62, F.Fill);
  io.BD("StartAngle", 51, F.StartAngle);
  io.BD("EndAngle", 52, F.EndAngle);
  io.RC("Count", 71, F.Count);
  // Each element takes at least six bits.
  io.Sized(F.Elements, F.Count, 2 + 2 + 2);
  for (TdwgMLineStyleElementFields& E : F.Elements) {
    io.BD("Offset", 49, E.Offset);
    io.CMC("Color", 62, E.Color);
    io.BS("LineType", 6, E.LineType);
  }
}
