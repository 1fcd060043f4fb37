/*
 * Turns a byte copy of the store into a list of data entries that can be searched by object
 * handle. ReadFile takes the fixed header first, then the segment index, which gives numbered
 * segments their offset and kind, then the data index, which groups entry offsets by segment
 * number, and at last the data segments those groups name. Blob segments are scanned when the
 * first blob reference turns up. Entries point into FStream and own no bytes, so they last no
 * longer than the store or its next change. Lookups are binary searches and need the lists sorted.
 */
#include "readers/cad/dwg/DWGDataStore.h"

#include <cstring>

#include "foundation/kvBytePatterns.h"

namespace {

constexpr uint64_t cStoreHeaderSize = 56;
constexpr uint64_t cSegmentHeaderSize = 48;
constexpr uint32_t cBlobReferenceMark = 0xBB106BB1;

uint32_t StoreLE32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

uint64_t StoreLE64(const uint8_t* P) {
  return StoreLE32(P) | uint64_t(StoreLE32(P + 4)) << 32;
}

// The name field is six bytes with no terminator, so it is compared by length and not as a C
// string. A name outside the table gives stUnknown, and the readers then pass the segment by.
TkvSegIdxEntryType SegmentKindOf(const char (&AName)[6]) {
  static constexpr std::pair<const char*, TkvSegIdxEntryType> Kinds[] = {
      {"segidx", stSegInd},  {"datidx", stDatInd}, {"_data_", stData},   {"schidx", stSchInd},
      {"schdat", stSchData}, {"blob01", stBlob01}, {"prvsav", stPrvsav}, {"freesp", stFreesp}};
  for (const auto& [Name, Kind] : Kinds)
    if (std::memcmp(AName, Name, 6) == 0) return Kind;
  return stUnknown;
}

// The size test comes before the signature bytes are read, so a block of fewer than four bytes is
// not read past its end.
TkvDSDataEntryType DataKindOf(const uint8_t* AData, uint64_t ASize) {
  if (IsACISBinary(AData, size_t(ASize))) return etACISBin;
  if (ASize >= 4 && AData[0] == 0x89 && std::memcmp(AData + 1, "PNG", 3) == 0) return etPNG;
  return etUnknown;
}

} // namespace

// The key needs nothing but the handle, since the comparer looks at no other field. The list must
// be sorted first. When a handle occurs twice, the stable sort and the lower bound give the entry
// that was read first.
int32_t TkvDatSegEntriesList::IndexOf(uint64_t AHandle) const {
  TkvDataSegmentEntry Key;
  Key.Header.Handle = AHandle;
  return Find(Key);
}

// The order is by offset and then by page index, so both parts of the key must be set.
int32_t TkvBlobEntryRefList::IndexOf(uint64_t AOffset, int32_t APageIndex) const {
  TkvBlobEntryReference Key;
  Key.Offset = AOffset;
  Key.Header.PageIndex = APageIndex;
  return Find(Key);
}

TkvSegmentedFile::TkvSegmentedFile(TkvDXFConverter* AConverter) : FConverter(AConverter) {
  std::memcpy(&FHeader.FileSignature, "jard", 4);
}

TkvSegmentedFile::TkvSegmentedFile(TkvDXFConverter* AConverter, std::span<const uint8_t> ABytes)
    : FConverter(AConverter), FStream(ABytes.begin(), ABytes.end()) {}

TkvDataSegmentEntry TkvSegmentedFile::GetDataEntry(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= FDataSegment.Count()) return {};
  return FDataSegment.GetPEntry(AIndex);
}

// Clears ASegment first, so a failed read leaves it all zero. Offset 0 stands for no segment. The
// room for the header is tested by subtraction, after AOffset is known to be below the size, so
// the test cannot wrap around.
bool TkvSegmentedFile::ReadSegmentHeader(uint64_t AOffset, TkvFileSegment& ASegment) const {
  ASegment = {};
  if (AOffset == 0 || AOffset >= FStream.size() || cSegmentHeaderSize > FStream.size() - AOffset)
    return false;
  const uint8_t* P = FStream.data() + AOffset;
  TkvFileSegmentHeader& H = ASegment.Header;
  if (std::any_of(P + 40, P + 48, [](uint8_t B) { return B != 0x55; })) return false;
  H.Signature = uint16_t(P[0] | P[1] << 8);
  std::memcpy(H.Name, P + 2, 6);
  uint32_t* Fields[] = {
      &H.SegmentIndex,        &H.Unknown1, &H.SegmentSize,        &H.Unknown2,
      &H.DataStorageRevision, &H.Unknown3, &H.SysDataAlignOffset, &H.ObjDataAlignOffset};
  for (size_t I = 0; I < 8; ++I)
    *Fields[I] = StoreLE32(P + 8 + 4 * I);
  std::memcpy(H.Alignment, P + 40, 8);
  ASegment.Offset = AOffset;
  return true;
}

// SegmentSize counts from the segment's start and so includes the 48 header bytes. A damaged size
// may still be smaller than the header, so the end can lie before the segment's contents and
// callers must compare before they subtract.
uint64_t TkvSegmentedFile::SegmentEnd(const TkvFileSegment& ASegment) const {
  return std::min<uint64_t>(FStream.size(), ASegment.Offset + ASegment.Header.SegmentSize);
}

// Can be run again: the lists and the blob flag are reset first, because entries from an earlier
// run would otherwise mix with the new ones.
void TkvSegmentedFile::ReadFile() {
  FSegIdxSegment.Clear();
  FDatIdxSegment.Clear();
  FDataSegment.Clear();
  FBlobEntries.Clear();
  FBlobSegmentWasRead = false;
  if (FStream.empty()) throw TkvDataSegFileError(std::string(sDataSegmentNotInitialized));
  FHeader = {};
  uint32_t* Fields[] = {&FHeader.FileSignature, &FHeader.FileHeaderSize, &FHeader.Unknown3,
                        &FHeader.Version,       &FHeader.Unknown5,       &FHeader.DsEntryCount,
                        &FHeader.SegIdxOffset,  &FHeader.SegIdxUnknown,  &FHeader.SegIdxEntryCount,
                        &FHeader.SchIdxIndex,   &FHeader.DatIdxIndex,    &FHeader.SearchIndex,
                        &FHeader.PrvsavIndex,   &FHeader.FileSize};
  static_assert(sizeof(Fields) / sizeof(Fields[0]) * 4 == cStoreHeaderSize);
  // A short store fills as many whole fields as it has and leaves the rest zero: 30 bytes give the
  // first seven, up to SegIdxOffset.
  for (size_t I = 0; I < 14 && 4 * I + 4 <= FStream.size(); ++I)
    *Fields[I] = StoreLE32(FStream.data() + 4 * I);
  ReadSegmentIndex();
  ReadDataIndex();
  // The index may name segments of another kind or past the end of the segment index; those are
  // skipped.
  for (const auto& [Number, Offsets] : FDatIdxSegment.FDataSegmentsOffsets)
    if (Number < FSegIdxSegment.Count() && FSegIdxSegment.GetPEntry(Number).SegIdxType == stData)
      ReadDataSegment(Number, Offsets);
  // Sorting waits until the last segment is read, because ReadDataSegment relies on new entries
  // being at the end of the list.
  FDataSegment.Sort();
}

void TkvSegmentedFile::ReadSegmentIndex() {
  TkvFileSegment Seg;
  if (!ReadSegmentHeader(FHeader.SegIdxOffset, Seg)) return;
  FSegIdxSegment.FFileSegment = Seg;
  const uint64_t At = Seg.Offset + cSegmentHeaderSize, End = SegmentEnd(Seg);
  // An index entry takes 12 bytes, an 8-byte offset and a 4-byte size. A segment of 100 bytes has
  // 52 after its header and so holds 4 entries, whatever count the file header claims.
  const uint64_t Fit = End > At ? (End - At) / 12 : 0;
  const uint64_t Count = std::min<uint64_t>(FHeader.SegIdxEntryCount, Fit);
  for (uint64_t I = 0; I < Count; ++I) {
    const uint8_t* P = FStream.data() + At + 12 * I;
    TkvSegIdxEntry& E = FSegIdxSegment.Add();
    E.Offset = StoreLE64(P);
    E.Size = StoreLE32(P + 8);
  }
  // The index does not store a segment's kind, so it is taken from the name in the segment's own
  // header. An entry without a readable header stays in the list as stUnknown: other tables refer
  // to segments by position, and removing one would shift the rest.
  for (int32_t I = 0; I < FSegIdxSegment.Count(); ++I) {
    TkvSegIdxEntry& E = FSegIdxSegment.GetPEntry(I);
    TkvFileSegment Target;
    if (E.Offset != 0 && ReadSegmentHeader(E.Offset, Target))
      E.SegIdxType = SegmentKindOf(Target.Header.Name);
  }
}

void TkvSegmentedFile::ReadDataIndex() {
  if (FHeader.DatIdxIndex >= uint32_t(FSegIdxSegment.Count())) return;
  TkvFileSegment Seg;
  if (!ReadSegmentHeader(FSegIdxSegment.GetPEntry(int32_t(FHeader.DatIdxIndex)).Offset, Seg))
    return;
  FDatIdxSegment.FFileSegment = Seg;
  uint64_t At = Seg.Offset + cSegmentHeaderSize;
  const uint64_t End = SegmentEnd(Seg);
  if (End < At + 8) return;
  // The contents start with 8 bytes, of which the first four are the count; the 12-byte entries
  // follow. The test above keeps the subtraction from wrapping.
  const uint64_t Count = std::min<uint64_t>(StoreLE32(FStream.data() + At), (End - At - 8) / 12);
  At += 8;
  for (uint64_t I = 0; I < Count; ++I, At += 12) {
    const uint8_t* P = FStream.data() + At;
    const int32_t Segment = int32_t(StoreLE32(P));
    if (Segment == 0) continue;
    TkvDatIdxEntry& E = FDatIdxSegment.Add();
    E.SegmentIndex = Segment;
    E.LocalOffset = StoreLE32(P + 4);
    E.SchemaIndex = StoreLE32(P + 8);
    FDatIdxSegment.FDataSegmentsOffsets[Segment].push_back(E.LocalOffset);
  }
}

// Works in two passes: the first adds the entry headers, the second finds their data. The second
// holds a reference into the list, which stays valid because nothing is added to that list
// meanwhile.
void TkvSegmentedFile::ReadDataSegment(int32_t ANumber, const std::vector<uint32_t>& AOffsets) {
  TkvFileSegment Seg;
  if (!ReadSegmentHeader(FSegIdxSegment.GetPEntry(ANumber).Offset, Seg)) return;
  FDataSegment.FFileSegment = Seg;
  const uint64_t End = SegmentEnd(Seg);
  const int32_t First = FDataSegment.Count();
  // The entry headers follow the segment header: their local offsets count from its end.
  for (const uint32_t Local : AOffsets) {
    const uint64_t At = Seg.Offset + cSegmentHeaderSize + Local;
    if (At + 20 > End) continue;
    const uint8_t* P = FStream.data() + At;
    TkvDatHeaderEntry& H = FDataSegment.Add().Header;
    H.EntrySize = StoreLE32(P);
    H.Unknown = StoreLE32(P + 4);
    H.Handle = StoreLE64(P + 8);
    H.LocalOffset = StoreLE32(P + 16);
  }
  // The start of the object data is stored in units of 16 bytes: a value of 8 means 128 bytes
  // after the segment's start. The LocalOffset of an entry counts from there.
  const uint64_t Base = Seg.Offset + uint64_t(Seg.Header.ObjDataAlignOffset) * 16;
  for (int32_t I = First; I < FDataSegment.Count(); ++I) {
    TkvDataSegmentEntry& E = FDataSegment.GetPEntry(I);
    const uint64_t At = Base + E.Header.LocalOffset;
    if (At + 4 > End) continue;
    const uint32_t Size = StoreLE32(FStream.data() + At);
    if (Size == 0) continue;
    // The data follow a 4-byte size. The blob mark stands in the place of that size, and is looked
    // for when the value is too large to be a size within this segment.
    if (uint64_t(Size) + 4 <= End - At) {
      E.Data = FStream.data() + At + 4;
      E.DataSize = Size;
      E.EntryType = DataKindOf(E.Data, Size);
      if (At + 4 + Size >= End) break;
    } else if (Size == cBlobReferenceMark)
      ReadBlobReference(At + 4, End, E);
  }
}

void TkvSegmentedFile::ReadBlobReference(uint64_t AAt, uint64_t AEnd, TkvDataSegmentEntry& AEntry) {
  // The flag is set even when the scan finds no blobs, so the scan runs once per ReadFile.
  if (!FBlobSegmentWasRead) ReadBlobSegments();
  if (AAt + 32 > AEnd) return;
  const uint8_t* P = FStream.data() + AAt;
  TkvDataBlobReference& R = AEntry.BlobReference;
  R.TotalDataSize = StoreLE64(P);
  uint32_t* Fields[] = {&R.PageCount,    &R.RecordSize, &R.PageSize,
                        &R.LastPageSize, &R.Unknown1,   &R.Unknown2};
  for (size_t I = 0; I < 6; ++I)
    *Fields[I] = StoreLE32(P + 8 + 4 * I);
  // Pages that pass the segment's end are absent; only a blob of one page gives data.
  if (R.PageCount != 1 || AAt + 32 + 8 > AEnd) return;
  // The page record gives a segment number, while blobs are keyed by segment offset, so the
  // segment index translates one into the other.
  const int32_t Segment = int32_t(StoreLE32(P + 32));
  if (Segment < 0 || Segment >= FSegIdxSegment.Count()) return;
  const int32_t Blob = FBlobEntries.IndexOf(FSegIdxSegment.GetPEntry(Segment).Offset, 0);
  if (Blob < 0) return;
  const TkvBlobEntryReference& B = FBlobEntries.GetPEntry(Blob);
  AEntry.Data = B.Data;
  AEntry.DataSize = uint32_t(B.Header.PageDataSize);
  AEntry.EntryType = DataKindOf(B.Data, B.Header.PageDataSize);
}

void TkvSegmentedFile::ReadBlobSegments() {
  for (int32_t I = 0; I < FSegIdxSegment.Count(); ++I) {
    if (FSegIdxSegment.GetPEntry(I).SegIdxType != stBlob01) continue;
    TkvFileSegment Seg;
    if (!ReadSegmentHeader(FSegIdxSegment.GetPEntry(I).Offset, Seg)) continue;
    const uint64_t End = SegmentEnd(Seg);
    uint64_t At = Seg.Offset + cSegmentHeaderSize;
    // The first record's page count is the number of records; each must fit in the segment.
    for (int64_t N = 0, Count = 1; N < Count && At + 32 <= End; ++N) {
      const uint8_t* P = FStream.data() + At;
      TkvBlobEntryReferenceHeader H;
      H.TotalDataSize = StoreLE64(P);
      H.PageStartOffset = StoreLE64(P + 8);
      H.PageIndex = int32_t(StoreLE32(P + 16));
      H.PageCount = int32_t(StoreLE32(P + 20));
      H.PageDataSize = StoreLE64(P + 24);
      // Count starts at 1 to let the first record in, and then takes its real value from it. A
      // count of zero or less ends the loop at the next test, before anything is added.
      if (N == 0) Count = H.PageCount;
      if (N >= Count || H.PageDataSize > End - At - 32) break;
      TkvBlobEntryReference& B = FBlobEntries.Add();
      B.Header = H;
      B.Offset = Seg.Offset;
      B.Data = P + 32;
      At += 32 + H.PageDataSize;
    }
  }
  // IndexOf searches this list right after the scan, so it must be in order by now.
  FBlobEntries.Sort();
  FBlobSegmentWasRead = true;
}
