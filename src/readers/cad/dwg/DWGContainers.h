#pragma once
// The containers of DWG files from R2004 on: an R2004, R2010 or R2013 file (scrambled header,
// page map, section map, compressed pages) or an R2007 file (the same behind Reed-Solomon codes
// and another compression) becomes one flat stream laid out like an R2000 file:
//
//   offset 0   the version text: "AC1024" for the R2004 family, "AC1021" for R2007
//   offset 21  RL number of locators
//   offset 25  one 9-byte locator per slot (RC section number, RL address, RL size); a slot of a
//              section the file lacks stays zero
//   offset 88  the sections, one after another in slot order: 0 header variables, 1 classes,
//              2 object map, 3 objects, 4 summary information, 5 template, 6 data store (R2013)
//
// A data page that cannot be read keeps its place in its section, zero-filled. Decoded sizes are
// checked before anything is allocated: the flat stream holds at most 1024 times the file's size
// (and never more than 1 GiB).
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/kvConstsEnums.h"

// The data pages a container could not read, whose places in their sections stay zero.
struct TdwgLostPages {
  uint32_t PastEnd = 0; // lying, in part at least, past the end of the file
  uint32_t Damaged = 0;
};

// AFile is the whole file. Returns the flat stream; ACount gets its number of locators (6, or 7
// for an R2013 file with a data store), ALost (when given) the data pages left zero. Raises
// EdwgError ("DWG file header is corrupted", "Error in DWG 2007 header", the decompressors'
// messages, each with what is wrong after it) or EkvRSCoderError when the file's header or maps
// cannot be read, and EdwgError for a version before R2004.
std::vector<uint8_t> ReadDWGContainer(TkvDWGVersion AVersion, std::span<const uint8_t> AFile,
                                      int32_t& ACount, TdwgLostPages* ALost = nullptr);
