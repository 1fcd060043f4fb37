#pragma once
// The common data of every DWG record around its extended data (formats/dwg/
// DWGExtendedDataRecord.h; policies: formats/dwg/DWGRecordIO.h). Before it, after the type: in
// R2000 and R2004 the record's size in bits, where its handles start; the record's handle. After
// it, for every record but the entities: up to R14 the size in bits, the count of reactors, from
// R2004 whether the extension dictionary is missing, from R2013 whether binary data follow.
#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvConstsRecords.h"

struct TdwgObjectHeadFields {
  uint32_t BitSize = 0;
  TkvDWGHandle Handle;
};

template <class IO> void DescribeObjectHead(IO& io, TdwgObjectHeadFields& F) {
  if (io.From(acR2000) && io.Until(acR2004)) io.RL("BitSize", 0, F.BitSize);
  io.Seed("Handle", 5, F.Handle);
}

struct TdwgObjectCommonFields {
  uint32_t BitSize = 0;
  int32_t ReactorsCount = 0;
  bool NoXDictionary = false;
  bool BinaryData = false;
};

template <class IO> void DescribeObjectCommon(IO& io, TdwgObjectCommonFields& F) {
  if (io.Until(acR14)) io.RL("BitSize", 0, F.BitSize);
  io.BL("ReactorsCount", 0, F.ReactorsCount);
  if (io.From(acR2004)) io.B("NoXDictionary", 0, F.NoXDictionary);
  if (io.From(acR2013)) io.B("BinaryData", 0, F.BinaryData);
}
