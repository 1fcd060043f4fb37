/*
 * Finds the full name of a font by walking the TrueType structure in memory: the collection header
 * if there is one, the table directory, the "name" table, then one string that DecodeName turns
 * into UTF-8. The file variant loads the bytes and hands them to the span variant. Failure travels
 * as an empty string, since read errors end in the catch blocks here.
 */
#include "fonts/TTFTable.h"

#include "platform/ByteCursor.h"
#include "platform/Paths.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <exception>

namespace {

bool SameTag(const uint8_t* A, const char* B) {
  for (int i = 0; i < 4; ++i)
    if (UnicodeFoldCase(A[i]) != UnicodeFoldCase(uint8_t(B[i]))) return false;
  return true;
}

std::string DecodeName(std::span<const uint8_t> Bytes, uint16_t Platform, uint16_t Encoding) {
  if ((Platform == 0 || Platform == 3) && (Encoding == 0 || Encoding == 1)) {
    // Two bytes make one unit, high byte first: 00 41 gives "A". The halved size drops an odd last
    // byte.
    std::u16string s(Bytes.size() / 2, u'\0');
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = char16_t(Bytes[2 * i] << 8 | Bytes[2 * i + 1]);
    return Utf16ToUtf8(s);
  }
  if ((Platform == 1 || Platform == 2) && Encoding == 0) {
    std::string_view raw(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    if (Platform == 1) return CodePageToUtf8(raw, 10000);
    std::string s(raw);
    for (char& c : s)
      if (uint8_t(c) > 0x7F) c = '?';
    return s;
  }
  return {};
}

} // namespace

std::string ReadTrueTypeFullNameFromBytes(std::span<const uint8_t> AData, uint32_t AFaceIndex) {
  TByteCursor C(AData, "TrueType font");
  try {
    uint64_t start = 0;
    // A collection: its header leads to the offset table of each face.
    if (C.Has(0, 12) && SameTag(AData.data(), "ttcf")) {
      C.Seek(8);
      if (AFaceIndex >= C.U32BE()) return {};
      // Face offsets of 4 bytes start at byte 12, so face 2 is read from byte 20; the 64-bit
      // product cannot wrap for a large index.
      C.Seek(12 + 4 * uint64_t(AFaceIndex));
      start = C.U32BE();
    }
    C.Seek(start);
    if (C.Remaining() < 12 || C.U16BE() != 1 || C.U16BE() != 0) return {};
    const uint16_t tables = C.U16BE();
    // Skips to the end of the 12-byte header, where the 16-byte table records start.
    C.Skip(6);
    uint64_t nameOffset = 0;
    bool found = false;
    for (uint16_t t = 0; t < tables && !found; ++t) {
      TByteCursor rec(C.Take(16));
      if (SameTag(rec.Take(4).data(), "name")) {
        rec.Skip(4);
        nameOffset = rec.U32BE();
        found = true;
      }
    }
    if (!found) return {};
    C.Seek(nameOffset);
    if (C.U16BE() != 0) return {};
    const uint16_t count = C.U16BE();
    const uint64_t strings = nameOffset + C.U16BE();
    bool kept = false;
    uint16_t keptPlatform = 0, keptEncoding = 0, keptLanguage = 0, keptLength = 0, keptOffset = 0;
    // A record list cut short keeps what its whole records name.
    for (uint16_t r = 0; r < count && C.Remaining() >= 12; ++r) {
      // The declarators read one after the other, so their sequence must match the record layout.
      const uint16_t platform = C.U16BE(), encoding = C.U16BE(), language = C.U16BE();
      const uint16_t nameId = C.U16BE(), length = C.U16BE(), offset = C.U16BE();
      if (nameId != 4 || length == 0) continue;
      // The first usable record is kept until a better language comes: 1031 gives way to 1033, but
      // a further 1033 right after it changes nothing.
      const bool take = !kept || (language == 1033 && keptLanguage != 1033) ||
                        (language == 0 && keptLanguage != 0);
      if (!take) continue;
      kept = true;
      keptPlatform = platform;
      keptEncoding = encoding;
      keptLanguage = language;
      keptLength = length;
      keptOffset = offset;
    }
    if (!kept) return {};
    C.Seek(strings + keptOffset);
    return DecodeName(C.Take(keptLength), keptPlatform, keptEncoding);
  } catch (const EReadError&) {
    return {}; // a table that points past the end names nothing
  }
}

void ReadTrueTypeFullName(const std::string& AFileName, std::string& AName, uint32_t AFaceIndex) {
  AName.clear();
  if (!FileExists(AFileName)) return;
  try {
    TFileStream stream(AFileName, TFileMode::fmOpenRead);
    std::vector<uint8_t> storage;
    AName = ReadTrueTypeFullNameFromBytes(StreamBytes(stream, storage), AFaceIndex);
  } catch (const std::exception&) {
    AName.clear();
  }
}
