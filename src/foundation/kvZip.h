#pragma once
// Zip archives and gzip members, read from memory; zlib compression of a memory stream in place.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Exception.h"
#include "platform/Streams.h"

KV_DECLARE_EXCEPTION(EkvUnzipFile, Exception);

// Nothing inflated (an archive entry or a gzip member) may grow beyond this many bytes.
constexpr int64_t kvMaxInflatedSize = int64_t(1) << 30;

// Inflates the gzip member at the start of Src into Dst (emptied first). True when the member
// ended cleanly, its trailer matched and Dst is not empty. AFileName receives the stored name
// (bytes as U+0000..U+00FF) when the member has one and is left alone otherwise.
bool GunzipStream(TStream& Src, TMemoryStream& Dst, std::string& AFileName);
// Whether the stream starts with 1F 8B; the stream is put back to position 0. Raises EReadError
// when fewer than two bytes are available.
bool IsGzipStream(TStream& S);
// Replaces the stream's content by its zlib form (level 9). Always true; errors raise.
bool ZCompressStream(TMemoryStream& AStream);
// A zlib result that is not negative, else raises "Compression error".
int ZCompressCheck(int Code);

// One archive entry, filled from its central-directory record.
struct TkvZIPLocalFileInfo {
  std::string FileName; // UTF-8
  std::string Password = "\x01";
  uint16_t ComprMethod = 0;
  int32_t OffsetInZip = 0; // start of the entry's data
  uint32_t CRC32 = 0;
  int32_t ComprSize = 0;
  int32_t UncomprSize = 0;
  uint32_t ExtFileAttr = 0;
  // Room for subclasses (the DWF package reader keeps its resource kinds in the first bytes).
  std::array<uint8_t, 44> ContentEx{};
};

using TkvZIPContents = std::vector<std::unique_ptr<TkvZIPLocalFileInfo>>;

class TkvUnzipFile {
public:
  TkvUnzipFile();
  virtual ~TkvUnzipFile();
  TkvUnzipFile(const TkvUnzipFile&) = delete;
  TkvUnzipFile& operator=(const TkvUnzipFile&) = delete;

  void LoadFromFile(const std::string& AFileName);
  // Raises EkvUnzipFile "Cannot unpack stream" when the directory cannot be read; the entries
  // read up to the fault stay in Contents.
  void LoadFromStream(TStream& AStream);

  // The first entry that is not a directory whose name equals AFileName ignoring case; -1.
  int32_t GetFileIndexFromFileName(const std::string& AFileName) const;
  const std::string& GetFileName(int32_t AIndex) const;
  uint32_t GetFileAttr(int32_t AIndex) const;
  // The entry's data into AStream (emptied first), positioned at 0. False for a bad index, an
  // unsupported method, a truncated entry, an inflate error, a size or CRC mismatch or an empty
  // result; AStream is not touched for a bad index or an unsupported method.
  bool ExtractFile(int32_t FileIndex, TStream& AStream);

  const TkvZIPContents& GetContents() const { return FContents; }
  // The compressed size of the entry extracted last.
  int32_t GetCurrentSize() const { return FCurrentSize; }

protected:
  virtual void ClearContents();
  // Called after each central-directory record was read (ARecord: its 46 fixed bytes).
  virtual void EntryRead(int32_t AIndex, TkvZIPLocalFileInfo& AEntry, const uint8_t* ARecord) {}
  // Called after the directory read ended, also when it failed.
  virtual void DirectoryRead(bool ASuccess) {}

  TkvZIPContents& Contents() { return FContents; }

private:
  void ReadDirectory();

  TMemoryStream FStream;
  TkvZIPContents FContents;
  int32_t FCurrentSize = 0;
  // Case-folded name -> first non-directory entry; rebuilt on demand after a load.
  mutable std::unordered_map<std::string, int32_t> FNameIndex;
  mutable bool FNameIndexValid = false;
};
