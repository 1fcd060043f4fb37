/*
 * Decodes colours from a bit-packed DWG record, steps over fields nobody needs, and finds the
 * string stream at the tail of a record's data. Each read moves the bit cursor on, so even
 * unwanted values must be consumed for the next field to line up. Colour names come from a
 * separate string reader that has to keep pace in the same way. The string stream is located
 * backwards from the end of the data.
 */
#include "readers/cad/dwg/DWGBits.h"

#include "foundation/kvColors.h"
#include "platform/Exception.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

std::string BitText(uint64_t ABit) {
  return "bit " + std::to_string(ABit) + " (byte " + std::to_string(ABit >> 3) + ")";
}

} // namespace

void ReadCMC(TdwgBitCursor& ACursor, TkvDWGVersion AVersion, TdwgStringReader& AStrings,
             TkvColorCAD& AColor) {
  // From R2004 on this first value also selects the form: 1 to 4095 is a plain index, a larger one
  // carries flag bits, and 0 means a true colour follows.
  const uint16_t N = uint16_t(ACursor.ReadBS());
  if (AVersion < acR2004 || (N >= 1 && N <= 4095)) {
    AColor = {acIndexColor, N, {}};
  } else if (N > 4095) {
    ReadENC(N, ACursor, AColor);
  } else {
    ReadTrueColor(ACursor, AStrings, AColor);
  }
}

void ReadENC(uint16_t AFlags, TdwgBitCursor& ACursor, TkvColorCAD& AColor) {
  // The low 12 bits are the index: 0x2007 gives index 7 and one more BL to consume. An RGB value,
  // when present, replaces the index.
  AColor = {acIndexColor, uint32_t(AFlags & 0xFFF), {}};
  if ((AFlags & 0x8000) && !(AFlags & 0x4000))
    AColor = {acRGBColor, SwapRedBlue(TColor(ACursor.ReadBL())), {}};
  if (AFlags & 0x2000) ACursor.ReadBL(); // transparency
}

void ReadTrueColor(TdwgBitCursor& ACursor, TdwgStringReader& AStrings, TkvColorCAD& AColor) {
  const uint32_t Value = uint32_t(ACursor.ReadBL());
  const uint8_t Flags = ACursor.ReadRC();
  std::string Name;
  if (Flags & 1) Name = AStrings.ReadText();
  if (Flags & 2) AStrings.ReadText(); // the colour book's name
  // The top byte tells how to read the lower three; an unknown one falls back to index 256.
  switch (Value >> 24) {
  case 0xC1:
    AColor = {acIndexColor, 0, {}};
    break;
  case 0xC2:
    AColor = {acRGBColor, SwapRedBlue(Value & 0xFFFFFF), {}};
    break;
  case 0xC3:
    AColor = {acIndexColor, Value & 0xFFFFFF, {}};
    break;
  default:
    AColor = {acIndexColor, 256, {}};
  }
  AColor.AlbumString = std::move(Name);
}

int32_t ReadCMCAsInt(TdwgBitCursor& ACursor, TkvDWGVersion AVersion, TdwgStringReader& AStrings) {
  TkvColorCAD C;
  ReadCMC(ACursor, AVersion, AStrings, C);
  return CMCAsInt(C);
}

int32_t CMCAsInt(const TkvColorCAD& AColor) {
  switch (AColor.Active) {
  case acIndexColor:
    return ColorIndexToRGB(int32_t(AColor.Color));
  case acRGBColor:
    return int32_t(AColor.Color);
  default:
    return 0x1FFFFFFF;
  }
}

// ---- skipping

void SkipFields(TdwgBitCursor& ACursor, std::span<const TdwgSkipCode> ATemplate) {
  static constexpr uint8_t FixedBits[] = {1, 2, 0, 0, 0, 128, 192, 0, 0, 16, 8, 32, 0, 0};
  // Neighbouring fixed-width fields merge into one skip: widths 1, 2 and 128 become Skip(131). A
  // variable-width field must flush the sum first, as its length is known only by reading it.
  uint64_t Pending = 0; // fixed-width bits not stepped over yet
  for (const TdwgSkipCode Code : ATemplate) {
    if (Code < std::size(FixedBits) && FixedBits[Code] != 0) {
      Pending += FixedBits[Code];
      continue;
    }
    ACursor.Skip(Pending);
    Pending = 0;
    switch (Code) {
    case skBS:
      ACursor.ReadBS();
      break;
    case skBL:
      ACursor.ReadBL();
      break;
    case skBD:
      ACursor.ReadBD();
      break;
    case sk2BD:
      ACursor.Read2BD();
      break;
    case sk3BD:
      ACursor.Read3BD();
      break;
    case skCMC:
      ACursor.ReadBS();
      ACursor.ReadBL();
      Pending = 8;
      break;
    case skBLL:
      ACursor.ReadBLL();
      break;
    default:
      break; // not a code of the template
    }
  }
  ACursor.Skip(Pending);
}

// ---- string streams

TdwgStringStream LocateStringStreamAt(const TdwgBitCursor& ACursor, uint64_t AStart,
                                      uint64_t ASize) {
  // Works on a copy, so the caller's cursor stays where it was.
  TdwgBitCursor C = ACursor;
  if (AStart > UINT64_MAX - ASize)
    throw EReadError("DWG data: a string stream of " + std::to_string(ASize) + " bits at " +
                     BitText(AStart) + " lies past the end");
  TdwgStringStream R;
  R.Handles = AStart + ASize;
  if (ASize == 0) { // no room even for the flag
    C.SetPosition(AStart);
    C.SetEnd(AStart);
    R.Strings = C;
    return R;
  }
  // Layout from the end: flag bit, 16-bit size, optional high size word, strings. With AStart 100,
  // ASize 200 and size 50, the flag is bit 299, the size starts at 283 and the strings fill 233 to
  // 282.
  uint64_t Flag = AStart + ASize - 1;
  C.SetPosition(Flag);
  if (!C.ReadB()) {
    C.SetPosition(Flag);
    C.SetEnd(Flag);
    R.Strings = C;
    return R;
  }
  auto SizeWordAt = [&](uint64_t AEndBit) -> uint16_t {
    if (AEndBit < AStart + 16)
      throw EReadError("DWG data: the string stream's size at " + BitText(AEndBit) +
                       " lies before its data at " + BitText(AStart));
    C.SetPosition(AEndBit - 16);
    return uint16_t(C.ReadRS());
  };
  uint64_t End = Flag;
  uint64_t Size = SizeWordAt(End);
  End -= 16;
  // The top bit announces a second word before this one: 0x8005 with a high word of 2 gives 5 + 2
  // x 32768 = 65541 bits.
  if (Size & 0x8000) {
    const uint64_t High = SizeWordAt(End);
    End -= 16;
    Size = (Size & 0x7FFF) + High * 0x8000;
  }
  // Tested before the subtraction below, which would otherwise wrap.
  if (Size > End - AStart)
    throw EReadError("DWG data: a string stream of " + std::to_string(Size) + " bits at " +
                     BitText(End) + " starts before its data at " + BitText(AStart));
  C.SetPosition(End - Size);
  C.SetEnd(End);
  R.Strings = C;
  return R;
}

TdwgStringStream LocateStringStream(TdwgBitCursor& ACursor, uint64_t AStart) {
  // The size is read at the caller's cursor, which moves past it; AStart is independent of that
  // position.
  const uint32_t Size = uint32_t(ACursor.ReadRL());
  return LocateStringStreamAt(ACursor, AStart, Size);
}
