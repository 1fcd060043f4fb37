/*
 * Reads proxy data through a bounded byte cursor that raises when a read or count does not fit.
 * The multi-step reads live here: each must consume its whole field, padding and prefix bytes
 * included, because the next read starts where it stops.
 */
#include "model/kvProxyReader.h"

#include <cstring>

#include "foundation/kvCodePageIndexes.h"
#include "platform/Text.h"

TCustomAlignedDataReader::TCustomAlignedDataReader(std::span<const uint8_t> AData, size_t APos,
                                                   TkvDWGVersion AVersion)
    : FVersion(AVersion), FCursor(AData, "proxy graphics"), FStack(0) {
  FCursor.Seek(APos);
  // Until the first SavePos, RestorePos returns to the start position.
  FStack = FCursor.Position();
}

void TCustomAlignedDataReader::Skip(int64_t ACount) {
  if (ACount < 0) FCursor.Count(uint64_t(-1), 1); // raises: a negative skip is corrupt data
  FCursor.Skip(uint64_t(ACount));
}

void TCustomAlignedDataReader::ReadAlignedString(std::string& AText) {
  AText.clear();
  size_t N = 0;
  for (;;) {
    const uint8_t B = FCursor.U8();
    ++N;
    if (B == 0) break;
    AText.push_back(char(B));
  }
  // N includes the zero byte: "ABC" fills 4 bytes and needs no padding, "ABCD" takes 5 and skips
  // 3.
  if (N % 4 != 0) FCursor.Skip(4 - N % 4);
}

void TCustomAlignedDataReader::ReadString(std::string& AText) {
  AText.clear();
  const int16_t L = FCursor.I16LE();
  if (FVersion < acR2007) {
    // Read before the length test, because an empty string has this byte too.
    const uint8_t Page = FCursor.U8();
    if (L < 1) return;
    const auto Bytes = FCursor.Take(uint64_t(L));
    const auto CP = uint32_t(DWGCodePageIndexToCP(Page, int32_t(GetACP())));
    std::string_view Raw(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    // If the named code page cannot convert the bytes, the system one is tried.
    if (!CodePageToUtf8(Raw, CP, AText)) CodePageToUtf8(Raw, GetACP(), AText);
    return;
  }
  if (L < 1) return;
  std::u16string W(size_t(FCursor.Count(uint64_t(L), 2)), u'\0');
  for (char16_t& C : W)
    C = char16_t(FCursor.U16LE());
  AText = Utf16ToUtf8(W);
}

void TCustomAlignedDataReader::ReadBytes(void* ABuffer, int64_t ACount) {
  const auto Bytes = FCursor.Take(CheckCount(ACount, 1));
  if (!Bytes.empty()) std::memcpy(ABuffer, Bytes.data(), Bytes.size());
}

size_t TCustomAlignedDataReader::CheckCount(int64_t ACount, size_t AItemSize) {
  // A negative count is as impossible as one larger than the data.
  return FCursor.Count(ACount < 0 ? uint64_t(-1) : uint64_t(ACount),
                       AItemSize == 0 ? 1 : AItemSize);
}
