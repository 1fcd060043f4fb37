#pragma once
// A page of the object map: its size in bytes (big-endian, counting itself but not its CRC),
// then for every object the handle and the location, each the difference to the one before on
// the page (the first to 0), and the CRC (big-endian, seeded 0xC0C1). The writer closes a page
// once it holds cDWGObjectMapPageBytes; a page of size 2 ends the map.
#include <vector>

#include "formats/dwg/DWGRecordIO.h"

inline constexpr uint16_t cDWGObjectMapPageBytes = 2032;

struct TdwgMapDeltaFields {
  uint64_t Handle = 0;
  int64_t Location = 0;
};

struct TdwgObjectMapPageFields {
  uint16_t Size = 2;
  std::vector<TdwgMapDeltaFields> Deltas;
};

template <class IO> void DescribeDWGMapDelta(IO& io, TdwgMapDeltaFields& D) {
  io.UMC("Handle", 0, D.Handle);
  io.MC("Location", 0, D.Location);
}

template <class IO> void DescribeDWGObjectMapPage(IO& io, TdwgObjectMapPageFields& P) {
  io.RSBE("Size", 0, P.Size);
  io.Run(P.Deltas, int64_t(P.Size) - 2, [&](auto& D) { DescribeDWGMapDelta(io, D); });
  io.CRC("CRC", 0xC0C1, true);
}
