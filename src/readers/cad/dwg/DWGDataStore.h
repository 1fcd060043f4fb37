#pragma once
// The segmented data store of R2013 files (section "AcDb:AcDsPrototype_1b"): binary data of
// objects kept outside their records (the solid-modelling data of 3DSOLID, REGION and BODY, and
// pictures), found by object handle. Only the segment index, the data index, the data segments
// and the blob segments are read. Every offset, size and count is checked against the store
// before use: what falls outside is absent.
#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "foundation/kvConstsTexts.h"
#include "platform/Exception.h"

class TkvDXFConverter;

KV_DECLARE_EXCEPTION(TkvDataSegFileError, Exception);

struct TkvSegmentedFileHeader {
  uint32_t FileSignature = 0;
  uint32_t FileHeaderSize = 0;
  uint32_t Unknown3 = 0;
  uint32_t Version = 0;
  uint32_t Unknown5 = 0;
  uint32_t DsEntryCount = 0;
  uint32_t SegIdxOffset = 0;
  uint32_t SegIdxUnknown = 0;
  uint32_t SegIdxEntryCount = 0;
  uint32_t SchIdxIndex = 0;
  uint32_t DatIdxIndex = 0;
  uint32_t SearchIndex = 0;
  uint32_t PrvsavIndex = 0;
  uint32_t FileSize = 0;
};

// 48 bytes at a segment's offset; valid only when its 8 alignment bytes are all 0x55 (an invalid
// one reads as all zero).
struct TkvFileSegmentHeader {
  uint16_t Signature = 0;
  char Name[6] = {};
  uint32_t SegmentIndex = 0;
  uint32_t Unknown1 = 0;
  uint32_t SegmentSize = 0;
  uint32_t Unknown2 = 0;
  uint32_t DataStorageRevision = 0;
  uint32_t Unknown3 = 0;
  uint32_t SysDataAlignOffset = 0;
  uint32_t ObjDataAlignOffset = 0;
  uint8_t Alignment[8] = {};
};

struct TkvFileSegment {
  TkvFileSegmentHeader Header;
  uint64_t Offset = 0;
};

enum TkvSegIdxEntryType : uint8_t {
  stUnknown,
  stSegInd,
  stDatInd,
  stData,
  stSchInd,
  stSchData,
  stBlob01,
  stPrvsav,
  stFreesp
};

enum TkvDSDataEntryType : uint8_t { etUnknown, etACISBin, atACISTxt, etPNG };

struct TkvSegIdxEntry {
  uint64_t Offset = 0;
  uint32_t Size = 0;
  TkvSegIdxEntryType SegIdxType = stUnknown;
};

struct TkvDatIdxEntry {
  int32_t SegmentIndex = 0;
  uint32_t LocalOffset = 0;
  uint32_t SchemaIndex = 0;
};

struct TkvDatHeaderEntry {
  uint32_t EntrySize = 0;
  uint32_t Unknown = 0;
  uint64_t Handle = 0;
  uint32_t LocalOffset = 0;
};

struct TkvDataBlobReference {
  uint64_t TotalDataSize = 0;
  uint32_t PageCount = 0;
  uint32_t RecordSize = 0;
  uint32_t PageSize = 0;
  uint32_t LastPageSize = 0;
  uint32_t Unknown1 = 0;
  uint32_t Unknown2 = 0;
};

struct TkvDataBlobReferencePage {
  int32_t SegmentIndex = 0;
  int32_t Size = 0;
};

// The data of an object; Data points into the store's memory and stays valid while it lives.
struct TkvDataSegmentEntry {
  TkvDatHeaderEntry Header;
  TkvDataBlobReference BlobReference;
  uint32_t DataSize = 0;
  TkvDSDataEntryType EntryType = etUnknown;
  const uint8_t* Data = nullptr;
};

struct TkvBlobEntryReferenceHeader {
  uint64_t TotalDataSize = 0;
  uint64_t PageStartOffset = 0;
  int32_t PageIndex = 0;
  int32_t PageCount = 0;
  uint64_t PageDataSize = 0;
};

struct TkvBlobEntryReference {
  TkvBlobEntryReferenceHeader Header;
  uint64_t Offset = 0; // the blob segment's offset in the store
  const uint8_t* Data = nullptr;
};

// An owning list of entry records; an index outside it raises "Segment index is invalid".
template <class T> class TkvDSEntriesList {
public:
  int32_t Count() const { return int32_t(FEntries.size()); }
  const T& GetPEntry(int32_t AIndex) const {
    CheckIndex(AIndex);
    return FEntries[size_t(AIndex)];
  }
  T& GetPEntry(int32_t AIndex) {
    CheckIndex(AIndex);
    return FEntries[size_t(AIndex)];
  }
  void Delete(int32_t AIndex) {
    CheckIndex(AIndex);
    FEntries.erase(FEntries.begin() + AIndex);
  }
  virtual void Clear() { FEntries.clear(); }
  // A new zero-filled entry at the end.
  T& Add() { return FEntries.emplace_back(); }
  virtual ~TkvDSEntriesList() = default;

protected:
  void CheckIndex(int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= Count())
      throw TkvDataSegFileError(std::string(sSegmentIndexInvalid));
  }
  std::vector<T> FEntries;
};

template <class T> class TkvDSEntriesListWithFileSegment : public TkvDSEntriesList<T> {
public:
  // The header of the segment the list was read from (the last one for the data list).
  TkvFileSegment FFileSegment;
  void Clear() override {
    TkvDSEntriesList<T>::Clear();
    FFileSegment = {};
  }
};

class TkvSegIdxEntriesList : public TkvDSEntriesListWithFileSegment<TkvSegIdxEntry> {};

class TkvDatIdxEntriesList : public TkvDSEntriesListWithFileSegment<TkvDatIdxEntry> {
public:
  // Per data segment number, the local offsets of its entries in reading order.
  std::map<int32_t, std::vector<uint32_t>> FDataSegmentsOffsets;
  void Clear() override {
    TkvDSEntriesListWithFileSegment::Clear();
    FDataSegmentsOffsets.clear();
  }
};

// Kept sorted by the key of its subclass once Sort has run.
template <class T, class TLess>
class TkvDSEntriesListWithFileSegmentSorted : public TkvDSEntriesListWithFileSegment<T> {
public:
  void Sort() { std::stable_sort(this->FEntries.begin(), this->FEntries.end(), TLess()); }

protected:
  int32_t Find(const T& AKey) const {
    const auto It = std::lower_bound(this->FEntries.begin(), this->FEntries.end(), AKey, TLess());
    if (It == this->FEntries.end() || TLess()(AKey, *It)) return -1;
    return int32_t(It - this->FEntries.begin());
  }
};

struct TkvDataEntryByHandle {
  bool operator()(const TkvDataSegmentEntry& A, const TkvDataSegmentEntry& B) const {
    return A.Header.Handle < B.Header.Handle;
  }
};

struct TkvBlobEntryByOffset {
  bool operator()(const TkvBlobEntryReference& A, const TkvBlobEntryReference& B) const {
    return A.Offset != B.Offset ? A.Offset < B.Offset : A.Header.PageIndex < B.Header.PageIndex;
  }
};

class TkvDatSegEntriesList
    : public TkvDSEntriesListWithFileSegmentSorted<TkvDataSegmentEntry, TkvDataEntryByHandle> {
public:
  int32_t IndexOf(uint64_t AHandle) const;
};

class TkvBlobEntryRefList
    : public TkvDSEntriesListWithFileSegmentSorted<TkvBlobEntryReference, TkvBlobEntryByOffset> {
public:
  int32_t IndexOf(uint64_t AOffset, int32_t APageIndex) const;
};

class TkvSegmentedFile {
public:
  // An empty store whose header carries the signature "jard".
  explicit TkvSegmentedFile(TkvDXFConverter* AConverter);
  // A store over a copy of ABytes.
  TkvSegmentedFile(TkvDXFConverter* AConverter, std::span<const uint8_t> ABytes);
  TkvSegmentedFile(const TkvSegmentedFile&) = delete;
  TkvSegmentedFile& operator=(const TkvSegmentedFile&) = delete;

  // Reads the store; TkvDataSegFileError "Data segment file in not initialized" when it is empty.
  void ReadFile();
  // The index of the data entry of an object handle, -1 when there is none.
  int32_t IndexOf(uint64_t AHandle) const { return FDataSegment.IndexOf(AHandle); }
  // A copy of the data entry; all zero for an index out of range.
  TkvDataSegmentEntry GetDataEntry(int32_t AIndex) const;

  TkvDXFConverter* GetConverter() const { return FConverter; }
  const TkvSegmentedFileHeader& GetHeader() const { return FHeader; }
  const TkvSegIdxEntriesList& SegIdxSegment() const { return FSegIdxSegment; }
  const TkvDatIdxEntriesList& DatIdxSegment() const { return FDatIdxSegment; }
  const TkvDatSegEntriesList& DataSegment() const { return FDataSegment; }
  const TkvBlobEntryRefList& BlobEntries() const { return FBlobEntries; }
  bool GetBlobSegmentWasRead() const { return FBlobSegmentWasRead; }

private:
  // The header at AOffset when the offset is usable and the header valid.
  bool ReadSegmentHeader(uint64_t AOffset, TkvFileSegment& ASegment) const;
  // The end of a segment, within the store.
  uint64_t SegmentEnd(const TkvFileSegment& ASegment) const;
  void ReadSegmentIndex();
  void ReadDataIndex();
  void ReadDataSegment(int32_t ANumber, const std::vector<uint32_t>& ALocalOffsets);
  void ReadBlobSegments();
  // The data of a blob reference at AAt (the data entry gets them when they are one page).
  void ReadBlobReference(uint64_t AAt, uint64_t AEnd, TkvDataSegmentEntry& AEntry);

  TkvDXFConverter* FConverter;
  TkvSegmentedFileHeader FHeader;
  TkvSegIdxEntriesList FSegIdxSegment;
  TkvDatIdxEntriesList FDatIdxSegment;
  TkvDatSegEntriesList FDataSegment;
  TkvBlobEntryRefList FBlobEntries;
  std::vector<uint8_t> FStream;
  bool FBlobSegmentWasRead = false;
};
