/*
 * Reads a zip archive held in memory: loading copies the source stream, finds the end-of-directory
 * record and turns the central directory into a list of entries. Extraction later uses an entry's
 * offset and sizes to cut its data out of that same copy, so the copy must stay for as long as
 * entries are extracted. Name lookup goes through a case-folded index built at the first request
 * and dropped when the contents are cleared. Bounds-checked reads raise on a damaged directory,
 * while extraction reports failure by returning false.
 */
#include <algorithm>
#include <span>

#include "foundation/kvZip.h"
#include "platform/Deflate.h"
#include "platform/Text.h"

namespace {

constexpr uint32_t kEndOfDirSignature = 0x06054B50;
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr size_t kEndOfDirSize = 22;
constexpr size_t kCentralRecordSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kMaxEndOfDirSearch = 65535;
constexpr uint16_t kFlagUtf8Name = 0x0800;
constexpr uint32_t kAttrDirectory = 0x10;

[[noreturn]] void RaiseCannotUnpack() {
  throw EkvUnzipFile("Cannot unpack stream");
}

// Little-endian fields of the archive, each read refused when it would pass the end.
class TArchiveBytes {
public:
  explicit TArchiveBytes(std::span<const uint8_t> Data) : FData(Data) {}
  size_t Size() const { return FData.size(); }
  bool Fits(uint64_t Offset, uint64_t Count) const {
    // Testing Offset first keeps the subtraction from wrapping, and no sum is formed that could
    // overflow. With 100 bytes, offset 98 and count 4 fail because only 2 remain.
    return Offset <= FData.size() && Count <= FData.size() - Offset;
  }
  const uint8_t* At(uint64_t Offset, uint64_t Count) const {
    if (!Fits(Offset, Count)) RaiseCannotUnpack();
    return FData.data() + Offset;
  }
  uint16_t U16(uint64_t Offset) const {
    const uint8_t* p = At(Offset, 2);
    return uint16_t(p[0] | p[1] << 8);
  }
  uint32_t U32(uint64_t Offset) const {
    const uint8_t* p = At(Offset, 4);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }

private:
  std::span<const uint8_t> FData;
};

// Position of the end-of-central-directory signature nearest the end, searched in the last 64 KB.
bool FindEndOfDirectory(const TArchiveBytes& Bytes, size_t& Pos) {
  const size_t size = Bytes.Size();
  if (size < 4) return false;
  const size_t first = size - std::min(size, kMaxEndOfDirSearch);
  // The test compares p before decrementing it, so the body sees size - 4 down to first inclusive,
  // even when first is 0. For 22 bytes that is 18 down to 0.
  for (size_t p = size - 4 + 1; p-- > first;) {
    if (Bytes.U32(p) == kEndOfDirSignature) {
      Pos = p;
      return true;
    }
  }
  return false;
}

std::string DecodeEntryName(std::string_view Raw, bool Utf8) {
  if (Utf8) return SanitizeUtf8(Raw);
  if (std::all_of(Raw.begin(), Raw.end(), [](char c) { return uint8_t(c) < 0x80; }))
    return std::string(Raw);
  // Names without the UTF-8 flag are taken to be in the system's ANSI code page. An empty
  // conversion falls back to the raw bytes, cleaned up as UTF-8.
  std::string name = CodePageToUtf8(Raw, GetACP());
  return name.empty() ? SanitizeUtf8(Raw) : name;
}

// Builds the key for both filling and searching the name index, so the two sides must keep using
// this one function. ASCII letters take a short path: "README.txt" becomes "readme.txt".
std::string FoldedName(std::string_view S) {
  std::string key;
  key.reserve(S.size());
  for (size_t i = 0; i < S.size();) {
    const auto c = uint8_t(S[i]);
    if (c < 0x80) {
      key.push_back(char(c >= 'A' && c <= 'Z' ? c + 32 : c));
      ++i;
    } else {
      AppendUtf8(key, UnicodeFoldCase(Utf8Next(S, i)));
    }
  }
  return key;
}

const TkvZIPLocalFileInfo& EntryAt(const TkvZIPContents& Contents, int32_t AIndex) {
  if (AIndex < 0 || size_t(AIndex) >= Contents.size())
    throw EListError("List index out of bounds (" + std::to_string(AIndex) + ")");
  return *Contents[size_t(AIndex)];
}

} // namespace

TkvUnzipFile::TkvUnzipFile() = default;
TkvUnzipFile::~TkvUnzipFile() = default;

void TkvUnzipFile::ClearContents() {
  FContents.clear();
  // The index maps names to positions in FContents, so it must be dropped together with them.
  FNameIndex.clear();
  FNameIndexValid = false;
}

void TkvUnzipFile::LoadFromFile(const std::string& AFileName) {
  TFileStream file(AFileName, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TkvUnzipFile::LoadFromStream(TStream& AStream) {
  std::vector<uint8_t> storage;
  const std::span<const uint8_t> bytes = StreamBytes(AStream, storage);
  FStream.Clear();
  // When StreamBytes placed the bytes in storage, they are moved into FStream without a second
  // copy; otherwise the span refers to memory owned elsewhere and has to be copied.
  if (!storage.empty() && bytes.data() == storage.data())
    FStream.Data() = std::move(storage);
  else
    FStream.Data().assign(bytes.begin(), bytes.end());
  try {
    ReadDirectory();
  } catch (...) {
    // The hook runs before FStream is emptied. Any exception, including one from an EntryRead
    // override, then leaves as EkvUnzipFile. Entries already read stay listed, but ExtractFile
    // returns false for them because their data is gone.
    DirectoryRead(false);
    FStream.Clear();
    RaiseCannotUnpack();
  }
  DirectoryRead(true);
}

void TkvUnzipFile::ReadDirectory() {
  ClearContents();
  const TArchiveBytes bytes(FStream.GetData());
  size_t end = 0;
  if (!FindEndOfDirectory(bytes, end)) return; // not an archive: no entries
  bytes.At(end, kEndOfDirSize);
  const uint32_t count = bytes.U16(end + 8);
  // Positions are 64-bit, so adding 16-bit lengths to a 32-bit offset cannot wrap before the
  // bounds check.
  uint64_t pos = bytes.U32(end + 16);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = bytes.At(pos, kCentralRecordSize);
    const uint16_t flags = bytes.U16(pos + 8);
    const uint16_t nameLen = bytes.U16(pos + 28);
    const uint16_t extraLen = bytes.U16(pos + 30);
    const uint16_t commentLen = bytes.U16(pos + 32);
    const uint32_t localOffset = bytes.U32(pos + 42);
    const auto* name = reinterpret_cast<const char*>(bytes.At(pos + kCentralRecordSize, nameLen));

    auto entry = std::make_unique<TkvZIPLocalFileInfo>();
    entry->FileName = DecodeEntryName({name, nameLen}, (flags & kFlagUtf8Name) != 0);
    entry->ComprMethod = bytes.U16(pos + 10);
    entry->CRC32 = bytes.U32(pos + 16);
    entry->ComprSize = int32_t(bytes.U32(pos + 20));
    entry->UncomprSize = int32_t(bytes.U32(pos + 24));
    entry->ExtFileAttr = bytes.U32(pos + 38);
    // The local header's own lengths place the data: writers often give the local header a
    // different extra field than the central record.
    uint64_t dataStart = uint64_t(localOffset) + kLocalHeaderSize + nameLen + extraLen;
    // Fits is asked first because U32 would raise and fail the whole load; without a readable
    // local header the central lengths stand. For a header at 0, a 5-byte name and extra fields of
    // 28 bytes locally but 24 centrally, the data starts at 63, not 59.
    if (bytes.Fits(localOffset, kLocalHeaderSize) &&
        bytes.U32(localOffset) == kLocalHeaderSignature)
      dataStart = uint64_t(localOffset) + kLocalHeaderSize + bytes.U16(localOffset + 26) +
                  bytes.U16(localOffset + 28);
    // Offsets above 2 GB turn negative in the signed field, and ExtractFile casts them back to
    // uint32_t. The clamp keeps a larger sum from wrapping to a small, wrong offset.
    entry->OffsetInZip = int32_t(uint32_t(std::min<uint64_t>(dataStart, UINT32_MAX)));

    FContents.push_back(std::move(entry));
    // The entry is stored before the hook runs, so an override can already reach it at index i.
    EntryRead(int32_t(i), *FContents.back(), record);
    pos += kCentralRecordSize + nameLen + extraLen + commentLen;
  }
}

int32_t TkvUnzipFile::GetFileIndexFromFileName(const std::string& AFileName) const {
  if (!FNameIndexValid) {
    FNameIndex.clear();
    // emplace keeps an existing key, so with "A.txt" at 0 and "a.TXT" at 1 either spelling finds
    // 0. Directories are left out of the index but keep their positions in FContents.
    for (size_t i = 0; i < FContents.size(); ++i)
      if (!(FContents[i]->ExtFileAttr & kAttrDirectory))
        FNameIndex.emplace(FoldedName(FContents[i]->FileName), int32_t(i));
    FNameIndexValid = true;
  }
  const auto it = FNameIndex.find(FoldedName(AFileName));
  return it == FNameIndex.end() ? -1 : it->second;
}

const std::string& TkvUnzipFile::GetFileName(int32_t AIndex) const {
  return EntryAt(FContents, AIndex).FileName;
}

uint32_t TkvUnzipFile::GetFileAttr(int32_t AIndex) const {
  return EntryAt(FContents, AIndex).ExtFileAttr;
}

bool TkvUnzipFile::ExtractFile(int32_t FileIndex, TStream& AStream) {
  if (FileIndex < 0 || size_t(FileIndex) >= FContents.size()) return false;
  const TkvZIPLocalFileInfo& entry = *FContents[size_t(FileIndex)];
  if (entry.ComprMethod != 0 && entry.ComprMethod != kDeflateMethod) return false;
  // Set before the bounds check, so it also changes for an extraction that fails afterwards.
  FCurrentSize = entry.ComprSize;
  const TArchiveBytes bytes(FStream.GetData());
  const uint64_t offset = uint32_t(entry.OffsetInZip);
  const uint64_t length = uint32_t(entry.ComprSize);
  if (!bytes.Fits(offset, length)) return false;
  const std::span<const uint8_t> data(FStream.GetData().data() + offset, size_t(length));
  // Output is limited to the size the directory declares, and to kvMaxInflatedSize if that is
  // smaller.
  const int64_t limit = std::min<int64_t>(uint32_t(entry.UncomprSize), kvMaxInflatedSize);

  // The target is emptied only once the entry's data is known to lie inside the archive; earlier
  // failures leave it as it was.
  AStream.SetSize(0);
  AStream.SetPosition(0);
  bool ended = false;
  int64_t produced = 0;
  uint32_t crc = 0;
  if (entry.ComprMethod == 0) {
    // A stored entry whose data exceeds the limit is not written at all, and ended stays false.
    if (int64_t(length) <= limit) {
      crc = Crc32(data);
      AStream.WriteBuffer(data.data(), int64_t(length));
      produced = int64_t(length);
      ended = true;
    }
  } else {
    const TInflateOutcome res = InflateRaw(data, limit, AStream);
    ended = res.Ended;
    produced = res.Produced;
    crc = res.CRC;
  }
  // On failure here AStream may already hold output, so callers must go by the return value and
  // not by the content.
  if (!ended || produced == 0 || crc != entry.CRC32) return false;
  AStream.SetPosition(0);
  return true;
}
