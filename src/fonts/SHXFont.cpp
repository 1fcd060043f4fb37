/*
 * Recognises an SHX file by its opening text and reads its index into FShapes, one record per
 * shape with number, length and file position. Load must run first; it picks one of three loaders
 * and turns their exceptions into a False result. Definitions are not kept at that point:
 * ReadShapeBytes opens the file again and fetches one of them by its position in FShapes.
 * FindShapeIndex relies on how the loaders leave the records: normal fonts fill FixedTable, big
 * and Unicode fonts are sorted by shape number.
 */
#include "fonts/SHXFont.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "fonts/SHXFontBytes.h"
#include "platform/ByteCursor.h"
#include "platform/Exception.h"
#include "platform/Streams.h"

namespace {

// Runs parallel to kHeaderKinds: the entry at the same position gives the kind, so both must
// change together.
constexpr const char* kHeaders[] = {"AutoCAD-86 shapes 1.1", "AutoCAD-86 shapes 1.0",
                                    "AutoCAD-86 bigfont 1.0", "AutoCAD-86 unifont 1.0"};
constexpr TkvSHXKinds kHeaderKinds[] = {tkNormSHX, tkNormSHX, tkBigSHX, tkUnicodeSHX};
// Cannot clash with a real position: a file has at most 65535 shapes, so the last position is
// 65534.
constexpr uint16_t kAbsent = 0xFFFF;

// Keeps a definition as the record holds it: its bytes and a terminating zero.
std::vector<uint8_t> DefinitionBuffer(std::span<const uint8_t> ABytes) {
  std::vector<uint8_t> buf(ABytes.begin(), ABytes.end());
  buf.push_back(0);
  return buf;
}

// The byte after the name's zero, or 0 when the definition is too short to hold it.
uint8_t ByteAfterName(std::span<const uint8_t> ADef, size_t AZero, size_t AOffset) {
  size_t p = AZero + 1 + AOffset;
  return p < ADef.size() ? ADef[p] : 0;
}

void SortByShapeNumber(std::vector<TkvSHXRecord>& AShapes) {
  // Stable, so of several records with one number the first in the file stays first, and that is
  // the one the binary search in FindShapeIndex returns.
  std::stable_sort(
      AShapes.begin(), AShapes.end(),
      [](const TkvSHXRecord& a, const TkvSHXRecord& b) { return a.ShapeNumber < b.ShapeNumber; });
}

} // namespace

// Returns the position of the name's terminating zero, from which the callers find the bytes
// behind it. Without a zero it returns the limit reached, the smaller of the definition's size and
// the longest name allowed.
size_t ReadSHXShapeName(std::span<const uint8_t> ADef, std::string& AName) {
  size_t limit = std::min<size_t>(kSHXMaxNameLength, ADef.size());
  size_t zero = 0;
  while (zero < limit && ADef[zero] != 0)
    ++zero;
  AName.clear();
  AName.reserve(zero);
  for (size_t i = 0; i < zero && i < ADef.size(); ++i) {
    uint8_t b = ADef[i];
    // Single-byte names are taken as Latin-1 and kept as UTF-8.
    if (b < 0x80) {
      AName.push_back(char(b));
    } else {
      // Two UTF-8 bytes hold any value from 0x80 up: 0xE9 becomes 0xC3 0xA9.
      AName.push_back(char(0xC0 | (b >> 6)));
      AName.push_back(char(0x80 | (b & 0x3F)));
    }
  }
  return zero;
}

// Changes ASCII letters only, so the multi-byte UTF-8 characters in a name pass through intact.
std::string SHXUpperCase(std::string AText) {
  for (char& c : AText)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return AText;
}

bool ReadSHXKind(std::span<const uint8_t> AData, TkvSHXKinds& AKind) {
  AKind = tkUndefined;
  auto head = AData.first(std::min<size_t>(AData.size(), 129));
  for (size_t i = 0; i < std::size(kHeaders); ++i) {
    size_t len = std::strlen(kHeaders[i]);
    if (head.size() >= len && std::memcmp(head.data(), kHeaders[i], len) == 0) {
      AKind = kHeaderKinds[i];
      return true;
    }
  }
  return false;
}

bool ReadSHXKind(TStream& AStream, TkvSHXKinds& AKind) {
  AKind = tkUndefined;
  try {
    uint8_t buf[129];
    // The kind is judged from the start of the stream whatever its position was; the position is
    // not restored afterwards.
    AStream.SetPosition(0);
    int64_t n = AStream.Read(buf, sizeof(buf));
    if (n <= 0) return false;
    return ReadSHXKind(std::span<const uint8_t>(buf, size_t(n)), AKind);
  } catch (const Exception&) {
    return false;
  }
}

TkvSHXFont::TkvSHXFont(std::string AFontPath) : FName(std::move(AFontPath)) {
  FixedTable.fill(kAbsent);
}

// Leaves FKind to the caller. The old big font ranges stay in their array but are out of use once
// NBigFontRanges is 0.
void TkvSHXFont::ClearShapes() {
  FixedTable.fill(kAbsent);
  FShapes.clear();
  FIsShape = false;
  FAbove = FBelow = 0;
  FNumChars = 0;
  FModes = FEmbtype = FEncoding = 0;
  NBigFontRanges = 0;
  FExtndBig = false;
  FCharHeight = FCharWidth = 0;
}

bool TkvSHXFont::Load() {
  if (!SHXFileExists(FName)) return false;
  try {
    TFileStream file(SHXRealFileName(FName), TFileMode::fmOpenRead);
    const uint8_t* view = file.GetMemoryView();
    std::span<const uint8_t> data(view, view ? size_t(file.GetSize()) : 0);
    TkvSHXKinds kind;
    if (!ReadSHXKind(data, kind)) {
      // The file could be read but is of no known kind: the result is True, and with tkUndefined
      // FindShapeIndex finds nothing.
      FKind = tkUndefined;
      return true;
    }
    ClearShapes();
    FKind = kind;
    switch (kind) {
    case tkNormSHX:
      LoadNormSHX(data);
      break;
    case tkBigSHX:
      LoadBigSHX(data);
      break;
    case tkUnicodeSHX:
      LoadUnicodeSHX(data);
      break;
    case tkUndefined:
      break;
    }
    return true;
  } catch (const std::exception&) {
    // A loader may have failed halfway, so its partial records go. Marking the file missing makes
    // later calls return False at once instead of parsing it again.
    ClearShapes();
    FKind = tkUndefined;
    MarkSHXFileMissing(FName);
    return false;
  }
}

void TkvSHXFont::LoadNormSHX(std::span<const uint8_t> AData) {
  TByteCursor cur(AData, "SHX file");
  cur.Seek(28);
  const uint16_t n = cur.U16LE();
  FShapes.resize(cur.Count(n, 4)); // the index: number and length of each shape
  for (uint16_t i = 0; i < n; ++i) {
    auto& rec = FShapes[i];
    rec.ShapeNumber = cur.U16LE();
    rec.DefBytes = cur.U16LE();
    // Numbers outside 1 to 255 stay in FShapes but have no slot here. If a number occurs twice,
    // the later record wins.
    if (rec.ShapeNumber >= 1 && rec.ShapeNumber <= 255) FixedTable[rec.ShapeNumber] = i;
  }
  FNumChars = n;
  // The index stores no offsets: definitions follow it back to back, so each position is the sum
  // of the lengths before it. Three shapes end the index at 42; lengths 6, 10 and 8 then give
  // positions 42, 48 and 58.
  size_t pos = cur.Position();
  bool hasInfo = false;
  for (auto& rec : FShapes) {
    // Lengths that add up past any real file leave a position that no read can satisfy.
    rec.BytesPos = uint32_t(std::min<size_t>(pos, UINT32_MAX));
    // Shape 0 carries the font's own data. Its presence makes the file a text font; without it the
    // file is a collection of named shapes.
    if (rec.ShapeNumber == 0) {
      cur.Seek(pos);
      auto def = cur.Take(rec.DefBytes);
      size_t zero = ReadSHXShapeName(def, rec.ShapeName);
      FAbove = ByteAfterName(def, zero, 0);
      FBelow = ByteAfterName(def, zero, 1);
      FModes = ByteAfterName(def, zero, 2);
      hasInfo = true;
    }
    pos += rec.DefBytes;
  }
  if (hasInfo) return;
  FIsShape = true;
  // Shapes of such a file are looked up by name, so all names are read now, in the upper case that
  // FindShapeByName searches with.
  for (auto& rec : FShapes) {
    cur.Seek(rec.BytesPos);
    auto def = cur.Take(rec.DefBytes);
    ReadSHXShapeName(def, rec.ShapeName);
    rec.ShapeName = SHXUpperCase(std::move(rec.ShapeName));
  }
}

void TkvSHXFont::LoadBigSHX(std::span<const uint8_t> AData) {
  TByteCursor cur(AData, "SHX file");
  FExtndBig = false;
  cur.Seek(27);
  FNumChars = cur.U16LE();
  const uint16_t ranges = uint16_t(cur.Count(cur.U16LE(), 4));
  // Only 64 ranges are kept; the rest are read past so that the index is found.
  NBigFontRanges = std::min<uint16_t>(ranges, uint16_t(BigFontRanges.size()));
  for (uint16_t i = 0; i < ranges; ++i) {
    uint16_t start = cur.U16LE();
    uint16_t end = cur.U16LE();
    if (i < BigFontRanges.size()) BigFontRanges[i] = {start, end};
  }
  bool first = true;
  size_t endMark = 0;
  // The index ends where the first definition begins; a file ending early ends it too.
  while (cur.Remaining() >= 8) {
    uint16_t number = cur.U16LE();
    uint16_t length = cur.U16LE();
    uint32_t offset = cur.U32LE();
    if (first) endMark = offset;
    // Tested after the entry is read, so an entry counts only if it lies wholly before the first
    // definition. With a first offset of 200, an entry ending at 200 is kept and one ending at 208
    // stops the loop.
    if (cur.Position() > endMark) break;
    // Only the first entry may describe the font; later entries numbered 0 are skipped.
    if (number == 0 && !first) continue;
    TkvSHXRecord rec;
    rec.ShapeNumber = number;
    rec.DefBytes = length;
    rec.BytesPos = offset;
    if (first && number == 0) {
      // Reading the font's data jumps out of the index, so the place is remembered and restored
      // before the next entry.
      size_t back = cur.Position();
      cur.Seek(offset);
      auto def = cur.Take(length);
      size_t zero = ReadSHXShapeName(def, rec.ShapeName);
      // Exactly five bytes after the name's zero mark the extended layout. With a four-letter
      // name, zero is 4 and the size 10: height is at 5, modes at 7 and width at 8.
      if (zero + 1 + 5 == def.size()) {
        FExtndBig = true;
        FCharHeight = def[zero + 1];
        FModes = def[zero + 3];
        FCharWidth = def[zero + 4];
      } else {
        FAbove = ByteAfterName(def, zero, 0);
        FBelow = ByteAfterName(def, zero, 1);
        FModes = ByteAfterName(def, zero, 2);
      }
      cur.Seek(back);
    }
    first = false;
    FShapes.push_back(std::move(rec));
    // Keeps the count within the 16 bits of FNumChars.
    if (FShapes.size() == 0xFFFF) break;
  }
  // Replaces the count from the file, since skipped entries or an early end leave fewer records.
  FNumChars = uint16_t(FShapes.size());
  SortByShapeNumber(FShapes);
}

void TkvSHXFont::LoadUnicodeSHX(std::span<const uint8_t> AData) {
  TByteCursor cur(AData, "SHX file");
  cur.Seek(25);
  uint16_t n = cur.U16LE();
  // The first shape is read as the font's data below, so there must be one; Load catches this and
  // reports failure.
  if (n == 0) throw EReadError("SHX Unicode font has no font information");
  FNumChars = n;
  FShapes.resize(cur.Count(n, 4)); // every shape has at least its number and length
  auto& info = FShapes[0];
  info.ShapeNumber = cur.U16LE();
  info.DefBytes = cur.U16LE();
  info.BytesPos = uint32_t(cur.Position());
  auto def = cur.Take(info.DefBytes);
  size_t zero = ReadSHXShapeName(def, info.ShapeName);
  FAbove = ByteAfterName(def, zero, 0);
  FBelow = ByteAfterName(def, zero, 1);
  FModes = ByteAfterName(def, zero, 2);
  FEncoding = ByteAfterName(def, zero, 3);
  FEmbtype = ByteAfterName(def, zero, 4);
  // Each definition directly follows its own number and length, so the position is noted and the
  // definition skipped to reach the next shape.
  for (uint16_t i = 1; i < n; ++i) {
    auto& rec = FShapes[i];
    rec.ShapeNumber = cur.U16LE();
    rec.DefBytes = cur.U16LE();
    rec.BytesPos = uint32_t(cur.Position());
    cur.Skip(rec.DefBytes);
  }
  SortByShapeNumber(FShapes);
}

// Takes a position in FShapes, as FindShapeIndex returns it; one out of range is ignored. There is
// no result: after a read error the record's bytes are unset and the file counts as missing, so
// further calls stop at the existence test.
void TkvSHXFont::ReadShapeBytes(int APosition) {
  if (APosition < 0 || size_t(APosition) >= FShapes.size()) return;
  if (!SHXFileExists(FName)) return;
  auto& rec = FShapes[size_t(APosition)];
  try {
    TFileStream file(SHXRealFileName(FName), TFileMode::fmOpenRead);
    const uint8_t* view = file.GetMemoryView();
    TByteCursor cur(std::span<const uint8_t>(view, view ? size_t(file.GetSize()) : 0), "SHX file");
    cur.Seek(rec.BytesPos);
    auto def = cur.Take(rec.DefBytes);
    rec.ShapeBytes = DefinitionBuffer(def);
    ReadSHXShapeName(def, rec.ShapeName);
  } catch (const std::exception&) {
    rec.ShapeBytes.reset();
    MarkSHXFileMissing(FName);
  }
}

int TkvSHXFont::FindShapeIndex(uint32_t ACode) const {
  // Number 0 is the font's own data, not a character.
  if (ACode == 0) return -1;
  switch (FKind) {
  case tkNormSHX: {
    if (ACode > 255) return -1;
    uint16_t pos = FixedTable[ACode];
    return pos == kAbsent ? -1 : int(pos);
  }
  case tkBigSHX:
  case tkUnicodeSHX: {
    if (ACode > 0xFFFF) return -1;
    // Needs the order set by SortByShapeNumber at the end of both loaders.
    auto it =
        std::lower_bound(FShapes.begin(), FShapes.end(), ACode,
                         [](const TkvSHXRecord& r, uint32_t code) { return r.ShapeNumber < code; });
    if (it == FShapes.end() || it->ShapeNumber != ACode) return -1;
    return int(it - FShapes.begin());
  }
  case tkUndefined:
    break;
  }
  return -1;
}

// Works in both directions: a non-empty name looks up the number, an empty one is filled in from
// ANumber. The first match in FShapes wins, and on failure both arguments stay unchanged.
bool TkvSHXFont::FindShapeByName(uint16_t& ANumber, std::string& AName) const {
  size_t count = std::min<size_t>(FNumChars, FShapes.size());
  if (!AName.empty()) {
    std::string name = SHXUpperCase(AName);
    for (size_t i = 0; i < count; ++i)
      if (FShapes[i].ShapeName == name) {
        ANumber = FShapes[i].ShapeNumber;
        return true;
      }
    return false;
  }
  for (size_t i = 0; i < count; ++i)
    if (FShapes[i].ShapeNumber == ANumber) {
      AName = FShapes[i].ShapeName;
      return true;
    }
  return false;
}

bool TkvSHXFont::IsLeadByte(uint8_t AByte) const {
  for (uint16_t i = 0; i < NBigFontRanges; ++i) {
    // Only the low byte of each bound counts, and both bounds are included: a range 0x81 to 0x9F
    // accepts 0x9F but not 0xA0.
    uint8_t lo = uint8_t(BigFontRanges[i].Start & 0xFF);
    uint8_t hi = uint8_t(BigFontRanges[i].End & 0xFF);
    if (AByte >= lo && AByte <= hi) return true;
  }
  return false;
}

bool TkvSHXFont::IsDoubleByteCode(uint8_t ALead, uint8_t ATrail) const {
  // A lead byte alone is not enough, the font must also hold the combined code: 0x82 and 0xA0 ask
  // for shape 0x82A0, or 33440.
  return IsLeadByte(ALead) && FindShapeIndex(uint32_t(ALead) * 256 + ATrail) >= 0;
}
