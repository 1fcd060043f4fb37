#pragma once
// A BLOCK_RECORD table entry of a DWG file after its head (formats/dwg/DWGTableEntryRecord.h). The
// inserts referring to the block are counted by one non-zero byte each up to a zero one; their
// handles, the block's and the entities' are in the handle stream and stay with the caller.
#include <string>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgBlockRecordFields {
  bool Anonymous = false;
  bool HasAttributes = false;
  bool Xref = false;
  bool Overlaid = false;
  bool Loaded = false;
  int32_t OwnedCount = 0;
  TFPoint BasePoint;
  std::string XrefPath;
  int32_t InsertCount = 0;
  std::string Description;
  int32_t PreviewSize = 0;
  std::vector<uint8_t> Preview;
  int32_t Units = 0;
  bool Explodable = false;
  int32_t Scaling = 0;
};

template <class IO> void DescribeBlockRecord(IO& io, TdwgBlockRecordFields& F) {
  io.B("Anonymous", 70, F.Anonymous);
  io.B("HasAttributes", 70, F.HasAttributes);
  io.B("Xref", 70, F.Xref);
  io.B("Overlaid", 70, F.Overlaid);
  if (io.From(acR2000)) io.B("Loaded", 0, F.Loaded);
  if (io.From(acR2004) && !F.Xref && !F.Overlaid) io.BL("OwnedCount", 0, F.OwnedCount);
  io.BD3("BasePoint", 10, F.BasePoint);
  io.T("XrefPath", 1, F.XrefPath);
  if (!io.From(acR2000)) return;
  for (int32_t I = 0;; ++I) {
    int32_t More = I < F.InsertCount ? 1 : 0;
    io.RC("Insert", 0, More);
    if (More == 0) {
      F.InsertCount = I;
      break;
    }
  }
  io.T("Description", 4, F.Description);
  io.BL("PreviewSize", 0, F.PreviewSize);
  io.Bytes("Preview", 310, F.Preview, size_t(F.PreviewSize));
  if (io.From(acR2007)) {
    io.BS("Units", 70, F.Units);
    io.B("Explodable", 280, F.Explodable);
    io.RC("Scaling", 281, F.Scaling);
  }
}

// The BLOCK entity after the common entity data: the block's name, which the reader takes from the
// record.
struct TdwgBlockFields {
  std::string Name;
};

template <class IO> void DescribeBlock(IO& io, TdwgBlockFields& F) {
  io.T("Name", 2, F.Name);
}
