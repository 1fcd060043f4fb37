#pragma once
// What frames every record of the objects section: its size in bytes before it and, up to R2007,
// its type (a BS) at its start; the CRC-16 of both follows the record. From R2010 the size of the
// handle stream comes between them and the type is an OT: the reader keeps those.
#include <cstdint>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgObjectSizeFields {
  uint32_t Size = 0;
};

template <class IO> void DescribeObjectSize(IO& io, TdwgObjectSizeFields& F) {
  io.MS("Size", 0, F.Size);
}

struct TdwgObjectTypeFields {
  int32_t Type = 0; // the DWG type, or a class number from 500
};

template <class IO> void DescribeObjectType(IO& io, TdwgObjectTypeFields& F) {
  io.BS("Type", 0, F.Type);
}
