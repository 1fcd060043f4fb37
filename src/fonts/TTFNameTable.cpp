#include "fonts/TTFTable.h"

#include "platform/Paths.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <exception>

namespace {

// Big-endian reads that refuse to pass the end of the data.
class TBigEndianCursor {
public:
  explicit TBigEndianCursor(std::span<const uint8_t> Data) : FData(Data) {}
  bool Has(uint64_t Offset, uint64_t Count) const {
    return Offset <= FData.size() && Count <= FData.size() - Offset;
  }
  uint16_t U16(uint64_t At) const { return uint16_t(FData[At] << 8 | FData[At + 1]); }
  uint32_t U32(uint64_t At) const { return uint32_t(U16(At)) << 16 | U16(At + 2); }
  std::span<const uint8_t> Bytes(uint64_t At, uint64_t Count) const {
    return FData.subspan(At, Count);
  }

private:
  std::span<const uint8_t> FData;
};

bool SameTag(const uint8_t* A, const char* B) {
  for (int i = 0; i < 4; ++i)
    if (UnicodeFoldCase(A[i]) != UnicodeFoldCase(uint8_t(B[i]))) return false;
  return true;
}

std::string DecodeName(std::span<const uint8_t> Bytes, uint16_t Platform, uint16_t Encoding) {
  if ((Platform == 0 || Platform == 3) && (Encoding == 0 || Encoding == 1)) {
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
  TBigEndianCursor c(AData);
  uint64_t start = 0;
  // A collection: its header leads to the offset table of each face.
  if (c.Has(0, 12) && SameTag(AData.data(), "ttcf")) {
    uint32_t count = c.U32(8);
    if (AFaceIndex >= count || !c.Has(12, 4 * uint64_t(AFaceIndex) + 4)) return {};
    start = c.U32(12 + 4 * uint64_t(AFaceIndex));
  }
  if (!c.Has(start, 12) || c.U16(start) != 1 || c.U16(start + 2) != 0) return {};
  uint16_t tables = c.U16(start + 4);
  uint64_t nameOffset = 0;
  bool found = false;
  for (uint16_t t = 0; t < tables && !found; ++t) {
    uint64_t rec = start + 12 + 16 * uint64_t(t);
    if (!c.Has(rec, 16)) return {};
    if (SameTag(AData.data() + rec, "name")) {
      nameOffset = c.U32(rec + 8);
      found = true;
    }
  }
  if (!found || !c.Has(nameOffset, 6) || c.U16(nameOffset) != 0) return {};
  uint16_t count = c.U16(nameOffset + 2);
  uint64_t strings = nameOffset + c.U16(nameOffset + 4);
  bool kept = false;
  uint16_t keptPlatform = 0, keptEncoding = 0, keptLanguage = 0, keptLength = 0, keptOffset = 0;
  for (uint16_t r = 0; r < count; ++r) {
    uint64_t rec = nameOffset + 6 + 12 * uint64_t(r);
    if (!c.Has(rec, 12)) break;
    uint16_t nameId = c.U16(rec + 6), length = c.U16(rec + 8), language = c.U16(rec + 4);
    if (nameId != 4 || length == 0) continue;
    bool take =
        !kept || (language == 1033 && keptLanguage != 1033) || (language == 0 && keptLanguage != 0);
    if (!take) continue;
    kept = true;
    keptPlatform = c.U16(rec);
    keptEncoding = c.U16(rec + 2);
    keptLanguage = language;
    keptLength = length;
    keptOffset = c.U16(rec + 10);
  }
  if (!kept || !c.Has(strings + keptOffset, keptLength)) return {};
  return DecodeName(c.Bytes(strings + keptOffset, keptLength), keptPlatform, keptEncoding);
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
