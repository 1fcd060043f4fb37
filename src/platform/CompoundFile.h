#pragma once
// Structured storage (OLE compound files) held in memory: reading the streams of one, and
// writing a new one. Storages and streams are named by paths of their names joined with "/"
// ("\x02OlePres000", "ObjectPool/_1234/CONTENTS"); names compare as the file holds them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using TCompoundClassID = std::array<uint8_t, 16>;

class TCompoundFile {
public:
  ~TCompoundFile();
  TCompoundFile(const TCompoundFile&) = delete;
  TCompoundFile& operator=(const TCompoundFile&) = delete;

  // Opens a copy of the bytes; nullptr when they are no readable compound file (wrong
  // signature, truncated, broken sector chains).
  static std::unique_ptr<TCompoundFile> Open(std::span<const uint8_t> AData);

  // The names of the children of the storage at APath ("" for the root), in the file's order;
  // empty when there is no such storage.
  std::vector<std::string> GetNames(std::string_view APath = {}) const;
  bool IsStorage(std::string_view APath) const;
  bool HasStream(std::string_view APath) const;
  // The class identifier of the storage at APath (zeros when none is recorded or no storage).
  TCompoundClassID GetClassID(std::string_view APath = {}) const;
  // The whole stream at APath; False (AData emptied) when there is none, when it declares more
  // than AMaxBytes or more than the file holds, or when it cannot be read to its end.
  bool ReadStream(std::string_view APath, std::vector<uint8_t>& AData,
                  size_t AMaxBytes = size_t(64) << 20) const;

private:
  struct TImpl;
  explicit TCompoundFile(std::unique_ptr<TImpl> AImpl);
  std::unique_ptr<TImpl> FImpl;
};

// Collects storages and streams and writes them as one compound file with 512-byte sectors.
class TCompoundFileWriter {
public:
  TCompoundFileWriter();
  ~TCompoundFileWriter();
  TCompoundFileWriter(const TCompoundFileWriter&) = delete;
  TCompoundFileWriter& operator=(const TCompoundFileWriter&) = delete;

  // The storages along the path are made as needed; a name given twice keeps the first entry.
  void AddStorage(std::string_view APath);
  void AddStream(std::string_view APath, std::span<const uint8_t> AData);
  void SetClassID(std::string_view AStoragePath, const TCompoundClassID& AClassID);
  // The bytes of the compound file; False when the library refused to write it.
  bool Save(std::vector<uint8_t>& AData) const;

private:
  struct TNode;
  std::unique_ptr<TNode> FRoot;
};
