#pragma once
// The VPORT entity header of a DWG file after its head (formats/dwg/DWGTableEntryRecord.h;
// policies: formats/dwg/DWGRecordIO.h): one per paper-space viewport entity, listed by its control.
// Its handles follow the control's and the extension dictionary's, which come between them and the
// data: the external reference's block, the viewport entity, the next header.
#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvConstsRecords.h"

struct TdwgVPEntHeaderFields {
  bool On = false;
  TkvDWGHandle XrefBlock{0, 5}, Viewport{0, 4}, Next{0, 5};
};

template <class IO> void DescribeVPEntHeader(IO& io, TdwgVPEntHeaderFields& F) {
  io.B("On", 0, F.On);
}

template <class IO> void DescribeVPEntHeaderHandles(IO& io, TdwgVPEntHeaderFields& F) {
  io.HCode("XrefBlock", 0, F.XrefBlock);
  io.HCode("Viewport", 0, F.Viewport);
  io.HCode("Next", 0, F.Next);
}
