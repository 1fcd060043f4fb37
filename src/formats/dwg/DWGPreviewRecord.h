#pragma once
// The preview section after its begin sentinel: its size, then the entries that place the header
// data (code 1), the bitmap (2) and the metafile (3) in the file. The data they place follow; what
// the reader makes of the bitmap stays with it.
#include <cstdint>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgPreviewEntryFields {
  uint8_t Code = 0;
  uint32_t Start = 0; // from the file's start
  uint32_t Size = 0;
};

struct TdwgPreviewFields {
  uint32_t Size = 0; // the bytes after this field up to the end sentinel
  int32_t Count = 0;
  std::vector<TdwgPreviewEntryFields> Entries;
};

template <class IO> void DescribeDWGPreview(IO& io, TdwgPreviewFields& F) {
  io.RL("Size", 0, F.Size);
  io.RC("EntryCount", 0, F.Count);
  io.Sized(F.Entries, F.Count, 72);
  for (TdwgPreviewEntryFields& E : F.Entries) {
    io.RC("Code", 0, E.Code);
    io.RL("Start", 0, E.Start);
    io.RL("Size", 0, E.Size);
  }
}
