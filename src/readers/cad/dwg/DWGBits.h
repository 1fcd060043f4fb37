#pragma once
// What the DWG reader reads beside the bit codes themselves (the cursor, TdwgBitCursor, is in
// formats/dwg/kvDWGBitCursor.h): colours, skipping templates and the string
// streams of R2007 and later.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/dwg/kvDWGBitCursor.h"
#include "foundation/kvConstsEnums.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"

class TdwgStringReader;

// Colours. Names that a true colour carries are T values of AStrings (the object's string
// reader, which reads from the string stream from R2007 on).
void ReadCMC(TdwgBitCursor& ACursor, TkvDWGVersion AVersion, TdwgStringReader& AStrings,
             TkvColorCAD& AColor);
void ReadENC(uint16_t AFlags, TdwgBitCursor& ACursor, TkvColorCAD& AColor);
void ReadTrueColor(TdwgBitCursor& ACursor, TdwgStringReader& AStrings, TkvColorCAD& AColor);
// The colour of a CMC as a platform colour: an index through the palette (its sentinels
// included), an RGB value as it is, anything else 0x1FFFFFFF.
int32_t ReadCMCAsInt(TdwgBitCursor& ACursor, TkvDWGVersion AVersion, TdwgStringReader& AStrings);
int32_t CMCAsInt(const TkvColorCAD& AColor);

// The codes of a SkipFields template.
enum TdwgSkipCode : uint8_t {
  skB,
  skBB,
  skBS,
  skBL,
  skBD,
  sk2RD,
  sk3RD,
  sk2BD,
  sk3BD,
  skRS,
  skRC,
  skRL,
  skCMC, // BS, BL and RC: a colour without names
  skBLL
};
// Steps over one value of each code of ATemplate, in order.
void SkipFields(TdwgBitCursor& ACursor, std::span<const TdwgSkipCode> ATemplate);

// The string stream of a record or section of R2007 and later whose data start at bit AStart and
// are ASize bits long: the strings end in a size word (or two) and a flag bit at the data's end.
struct TdwgStringStream {
  // Over the string data, ending where they end; empty (position and end at the flag bit) when
  // the flag says there are none.
  TdwgBitCursor Strings;
  uint64_t Handles = 0; // AStart + ASize: where the handle stream starts
};
// The data size (RL, in bits) is read at ACursor, which moves past it.
TdwgStringStream LocateStringStream(TdwgBitCursor& ACursor, uint64_t AStart);
TdwgStringStream LocateStringStreamAt(const TdwgBitCursor& ACursor, uint64_t AStart,
                                      uint64_t ASize);
