// The data store of R2013 files: stores built here segment by segment, and the one of
// example_2013.dwg read through the DWG reader.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "DWGTestSupport.h"
#include "model/DXFConv.h"
#include "model/entities/BrepEntity.h"
#include "readers/cad/dwg/DWGDataStore.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgdata_store_test {

using namespace kvtest;

namespace {

// A reader that keeps a copy of what the data store of its file told.
class TStoreProbeReader : public TdwgReader {
public:
  using TdwgReader::TdwgReader;
  struct TEntry {
    uint64_t Handle;
    TkvDSDataEntryType Type;
    std::vector<uint8_t> Data;
  };
  static inline bool HadStore = false;
  static inline std::vector<TEntry> Entries;
  void ReadSections() override {
    TdwgReader::ReadSections();
    HadStore = SegmentedFile() != nullptr;
    Entries.clear();
    if (!HadStore) return;
    const TkvDatSegEntriesList& L = SegmentedFile()->DataSegment();
    for (int32_t I = 0; I < L.Count(); ++I) {
      const TkvDataSegmentEntry E = SegmentedFile()->GetDataEntry(I);
      Entries.push_back({E.Header.Handle, E.EntryType,
                         std::vector<uint8_t>(E.Data, E.Data + (E.Data ? E.DataSize : 0))});
    }
  }
};

class TStoreProbeImage : public TkvDWGImage {
protected:
  std::unique_ptr<TdwgReader> CreateReader(TkvDWGVersion AVersion, TStream& AStream) override {
    return std::make_unique<TStoreProbeReader>(GetConverter(), AStream);
  }
};

// A store laid out as the files lay it out: the 56-byte header, then the segments at 16-byte
// steps, each a 48-byte header and its body; segment number k is entry k of the segment index,
// whose entry 0 stays empty and which comes last.
class TStoreBuilder {
public:
  int32_t Add(const char* AName, std::vector<uint8_t> ABody, uint32_t AObjDataAlign = 0) {
    FSegments.push_back({AName, std::move(ABody), AObjDataAlign});
    return int32_t(FSegments.size());
  }
  // Where segment number ANumber starts, once built.
  size_t OffsetOf(int32_t ANumber) const { return FOffsets[size_t(ANumber)]; }
  std::vector<uint8_t> Build(int32_t ADatIdx) {
    std::vector<uint8_t> S(0x80, 0);
    std::memcpy(S.data(), "jard", 4);
    FOffsets.assign(1, 0);
    auto Place = [&](const TSegment& G) {
      const size_t At = S.size();
      const size_t Size = (48 + G.Body.size() + 15) / 16 * 16;
      S.resize(At + Size, 0);
      std::memcpy(S.data() + At + 2, G.Name.data(), 6);
      PutLE(S, At + 16, Size, 4);
      PutLE(S, At + 36, G.ObjDataAlign, 4);
      std::memset(S.data() + At + 40, 0x55, 8);
      std::copy(G.Body.begin(), G.Body.end(), S.begin() + ptrdiff_t(At + 48));
      return At;
    };
    for (const TSegment& G : FSegments)
      FOffsets.push_back(Place(G));
    std::vector<uint8_t> Index(12 * FOffsets.size(), 0);
    for (size_t K = 1; K < FOffsets.size(); ++K) {
      PutLE(Index, 12 * K, FOffsets[K], 8);
      PutLE(Index, 12 * K + 8, 48 + FSegments[K - 1].Body.size(), 4);
    }
    const size_t IndexAt = Place({"segidx", Index, 0});
    PutLE(S, 24, IndexAt, 4);
    PutLE(S, 32, FOffsets.size(), 4);
    PutLE(S, 40, uint32_t(ADatIdx), 4);
    PutLE(S, 52, S.size(), 4);
    return S;
  }

private:
  struct TSegment {
    std::string Name;
    std::vector<uint8_t> Body;
    uint32_t ObjDataAlign;
  };
  std::vector<TSegment> FSegments;
  std::vector<size_t> FOffsets;
};

std::vector<uint8_t> Bytes(std::string_view A) {
  return {A.begin(), A.end()};
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> AWords) {
  std::vector<uint8_t> B(4 * AWords.size());
  size_t At = 0;
  for (const uint32_t W : AWords) {
    PutLE(B, At, W, 4);
    At += 4;
  }
  return B;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> A, const std::vector<uint8_t>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// An object's data in place: its size, then the bytes.
std::vector<uint8_t> Sized(const std::vector<uint8_t>& AData) {
  return Words({uint32_t(AData.size())}) + AData;
}

// A blob reference: the marker, the 32-byte reference and one page record per segment number.
std::vector<uint8_t> BlobReference(const std::vector<int32_t>& APageSegments, uint64_t ATotal) {
  std::vector<uint8_t> R = Words({0xBB106BB1, uint32_t(ATotal), uint32_t(ATotal >> 32),
                                  uint32_t(APageSegments.size()), 0, 0, 0, 0, 0});
  for (const int32_t S : APageSegments)
    R = R + Words({uint32_t(S), 0});
  return R;
}

// A data segment: one 20-byte entry header per record, then the records from ObjDataAlign x 16.
struct TDataSegment {
  std::vector<uint8_t> Body;
  uint32_t ObjDataAlign = 0;
  std::vector<uint32_t> LocalOffsets; // of the entry headers
};
TDataSegment DataSegment(const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& ARecords) {
  TDataSegment D;
  D.ObjDataAlign = uint32_t((48 + 20 * ARecords.size() + 15) / 16);
  D.Body.assign(D.ObjDataAlign * 16 - 48, 0);
  uint32_t Local = 0;
  for (size_t I = 0; I < ARecords.size(); ++I) {
    D.LocalOffsets.push_back(uint32_t(20 * I));
    PutLE(D.Body, 20 * I, 20, 4);
    PutLE(D.Body, 20 * I + 8, ARecords[I].first, 8);
    PutLE(D.Body, 20 * I + 16, Local, 4);
    D.Body = D.Body + ARecords[I].second;
    Local += uint32_t(ARecords[I].second.size());
  }
  return D;
}

// The data index: the count, an unused word, then (segment, local offset, schema) per entry.
std::vector<uint8_t> DataIndex(int32_t ASegment, const std::vector<uint32_t>& AOffsets) {
  std::vector<uint8_t> B = Words({uint32_t(AOffsets.size() + 1), 0, 0, 0, 0});
  for (const uint32_t L : AOffsets)
    B = B + Words({uint32_t(ASegment), L, 0});
  return B;
}

// A blob segment: one 32-byte record and its bytes per page; the first record's page count is
// the number of records.
std::vector<uint8_t> BlobSegment(const std::vector<std::vector<uint8_t>>& APages) {
  std::vector<uint8_t> B;
  for (size_t I = 0; I < APages.size(); ++I)
    B = B +
        Words({0, 0, 0, 0, uint32_t(I), uint32_t(APages.size()), uint32_t(APages[I].size()), 0}) +
        APages[I];
  return B;
}

const std::vector<uint8_t> cAcisData = Bytes("ACIS BinaryFile and then the body");
const std::vector<uint8_t> cPngData = Bytes("\x89PNG\r\n\x1a\n picture");
const std::vector<uint8_t> cOtherData = Bytes("something else");
const std::vector<uint8_t> cBlobAcis = Bytes("ACIS BinaryFile kept in a blob");

// A store of every kind of entry: handles 0x30 (ACIS), 0x20 (PNG), 0x10 (other), 0x40 (one-page
// blob of ACIS), 0x50 (blob of two pages), 0x60 (size 0); the blob segment is number 1.
struct TSampleStore {
  std::vector<uint8_t> Bytes;
  size_t DataSegmentAt = 0, BlobSegmentAt = 0, SegIdxAt = 0, DataIndexAt = 0;
};
TSampleStore SampleStore() {
  TStoreBuilder B;
  const int32_t Blob = B.Add("blob01", BlobSegment({cBlobAcis, cOtherData}));
  const TDataSegment D = DataSegment({{0x30, Sized(cAcisData)},
                                      {0x20, Sized(cPngData)},
                                      {0x10, Sized(cOtherData)},
                                      {0x40, BlobReference({Blob}, cBlobAcis.size())},
                                      {0x50, BlobReference({Blob, Blob}, 100)},
                                      {0x60, Words({0})}});
  const int32_t Data = B.Add("_data_", D.Body, D.ObjDataAlign);
  const int32_t Index = B.Add("datidx", DataIndex(Data, D.LocalOffsets));
  TSampleStore S;
  S.Bytes = B.Build(Index);
  S.BlobSegmentAt = B.OffsetOf(Blob);
  S.DataSegmentAt = B.OffsetOf(Data);
  S.DataIndexAt = B.OffsetOf(Index);
  S.SegIdxAt = GetLE32(S.Bytes, 24);
  return S;
}

std::vector<uint8_t> DataOf(const TkvDataSegmentEntry& E) {
  return E.Data ? std::vector<uint8_t>(E.Data, E.Data + E.DataSize) : std::vector<uint8_t>();
}

} // namespace

// The store of example_2013 holds the binary bodies of its two regions and its solid, and a
// picture; loaded as bodies they give the wireframes of the same bodies of example_2010.dwg,
// which keeps them in its records (read by the DWG reader's body reader).
TEST(DWGDataStore, Example2013HoldsTheBodiesOfItsSolids) {
  std::string Error;
  auto P = LoadDWG<TStoreProbeImage>(DWGCorpusBytes("example_2013.dwg"), &Error);
  EXPECT_EQ(Error, "");
  ASSERT_TRUE(TStoreProbeReader::HadStore);
  std::map<uint64_t, TStoreProbeReader::TEntry> ByHandle;
  for (const auto& E : TStoreProbeReader::Entries)
    ByHandle[E.Handle] = E;
  ASSERT_EQ(ByHandle.size(), 4u);
  EXPECT_EQ(ByHandle[0x22].Type, etPNG);
  // R2010 files keep their bodies in the records: no store.
  auto R2010 = LoadDWG<TStoreProbeImage>(DWGCorpusBytes("example_2010.dwg"), &Error);
  EXPECT_EQ(Error, "");
  EXPECT_FALSE(TStoreProbeReader::HadStore);
  TkvDXFConverter* Doc = P->GetConverter();
  for (const uint64_t H : {0x176, 0x2E1, 0x37D}) {
    SCOPED_TRACE(H);
    const TStoreProbeReader::TEntry& E = ByHandle[H];
    ASSERT_EQ(E.Type, etACISBin);
    auto* Ref = dynamic_cast<TkvDXFACISEntity*>(R2010->GetConverter()->FindEntityByHandle(H));
    ASSERT_NE(Ref, nullptr);
    TkvEntityPtr<TkvDXFACISEntity> Body;
    if (H == 0x2E1)
      Body.reset(NewEntity<TkvDXF3dSolid>());
    else
      Body.reset(NewEntity<TkvDXFRegion>());
    Body->LoadFromMemory(E.Data.data(), int32_t(E.Data.size()), false);
    Body->BindAndLoad(Doc);
    EXPECT_GT(Body->GetCount(), 0);
    EXPECT_EQ(Body->GetCount(), Ref->GetCount());
    const TFRect A = Body->GetBox(), B = Ref->GetBox();
    for (const auto& [U, V] : {std::pair{A.Left, B.Left},
                               {A.Top, B.Top},
                               {A.Z1, B.Z1},
                               {A.Right, B.Right},
                               {A.Bottom, B.Bottom},
                               {A.Z2, B.Z2}})
      EXPECT_NEAR(U, V, 1e-6);
  }
}

TEST(DWGDataStore, EntriesByHandleWithTheirKinds) {
  TkvSegmentedFile F(nullptr, SampleStore().Bytes);
  F.ReadFile();
  struct TRow {
    uint64_t Handle;
    TkvDSDataEntryType Type;
    std::vector<uint8_t> Data;
  } const Rows[] = {{0x10, etUnknown, cOtherData}, {0x20, etPNG, cPngData},
                    {0x30, etACISBin, cAcisData},  {0x40, etACISBin, cBlobAcis},
                    {0x50, etUnknown, {}},         {0x60, etUnknown, {}}};
  ASSERT_EQ(F.DataSegment().Count(), 6);
  for (int32_t I = 0; I < 6; ++I) {
    const TRow& R = Rows[I];
    SCOPED_TRACE(R.Handle);
    // Sorted by handle.
    EXPECT_EQ(F.IndexOf(R.Handle), I);
    const TkvDataSegmentEntry E = F.GetDataEntry(I);
    EXPECT_EQ(E.Header.Handle, R.Handle);
    EXPECT_EQ(E.EntryType, R.Type);
    EXPECT_EQ(DataOf(E), R.Data);
  }
  // The two-page blob keeps its reference but no data.
  EXPECT_EQ(F.GetDataEntry(F.IndexOf(0x50)).BlobReference.PageCount, 2u);
  EXPECT_EQ(F.GetDataEntry(F.IndexOf(0x50)).BlobReference.TotalDataSize, 100u);
  EXPECT_TRUE(F.GetBlobSegmentWasRead());
  EXPECT_EQ(F.BlobEntries().Count(), 2);
  EXPECT_EQ(F.IndexOf(0x11), -1);
  for (const int32_t I : {-1, 6}) {
    const TkvDataSegmentEntry E = F.GetDataEntry(I);
    EXPECT_EQ(E.Header.Handle, 0u);
    EXPECT_EQ(E.Data, nullptr);
    EXPECT_EQ(E.DataSize, 0u);
    EXPECT_EQ(E.BlobReference.PageCount, 0u);
  }
  try {
    F.DataSegment().GetPEntry(6);
    ADD_FAILURE() << "no error";
  } catch (const TkvDataSegFileError& E) {
    EXPECT_STREQ(E.what(), "Segment index is invalid");
  }
}

TEST(DWGDataStore, EmptyStoreIsAnError) {
  TkvSegmentedFile F(nullptr);
  EXPECT_EQ(std::memcmp(&F.GetHeader().FileSignature, "jard", 4), 0);
  try {
    F.ReadFile();
    ADD_FAILURE() << "no error";
  } catch (const TkvDataSegFileError& E) {
    EXPECT_STREQ(E.what(), "Data segment file in not initialized");
  }
}

// Damaged stores: what a field points outside the store or its segment is absent, nothing else.
TEST(DWGDataStore, WhatFallsOutsideIsAbsent) {
  const TSampleStore S = SampleStore();
  struct TCase {
    const char* Name;
    std::function<void(std::vector<uint8_t>&)> Change;
    std::vector<uint64_t> WithData; // the handles that keep their data
    int32_t Entries;
  };
  const std::vector<uint64_t> All = {0x10, 0x20, 0x30, 0x40};
  const TCase Cases[] = {
      {"segment index at offset 0", [&](auto& B) { PutLE(B, 24, 0, 4); }, {}, 0},
      {"segment index past the end", [&](auto& B) { PutLE(B, 24, B.size(), 4); }, {}, 0},
      {"one alignment byte of the data segment",
       [&](auto& B) { B[S.DataSegmentAt + 47] = 0x54; },
       {},
       0},
      {"one alignment byte of the segment index", [&](auto& B) { B[S.SegIdxAt + 40] = 0; }, {}, 0},
      {"one alignment byte of the blob segment",
       [&](auto& B) { B[S.BlobSegmentAt + 44] = 0x56; },
       {0x10, 0x20, 0x30},
       6},
      {"huge segment index count", [&](auto& B) { PutLE(B, 32, 0xFFFFFFFF, 4); }, All, 6},
      {"data index number outside the index", [&](auto& B) { PutLE(B, 40, 1000, 4); }, {}, 0},
      {"huge data index count", [&](auto& B) { PutLE(B, S.DataIndexAt + 48, 0xFFFFFFF0, 4); }, All,
       6},
      {"data segment size past the store",
       [&](auto& B) { PutLE(B, S.DataSegmentAt + 16, 0x7FFFFFFF, 4); }, All, 6},
      {"data alignment past the segment",
       [&](auto& B) { PutLE(B, S.DataSegmentAt + 36, 0x0FFFFFFF, 4); },
       {},
       6},
      {"blob page count past the segment",
       [&](auto& B) { PutLE(B, S.BlobSegmentAt + 48 + 20, 0x7FFFFFFF, 4); }, All, 6},
      {"blob page bigger than its segment",
       [&](auto& B) { PutLE(B, S.BlobSegmentAt + 48 + 24, 0xFFFFFF00, 4); },
       {0x10, 0x20, 0x30},
       6},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<uint8_t> B = S.Bytes;
    C.Change(B);
    TkvSegmentedFile F(nullptr, B);
    F.ReadFile();
    EXPECT_EQ(F.DataSegment().Count(), C.Entries);
    std::vector<uint64_t> WithData;
    for (int32_t I = 0; I < F.DataSegment().Count(); ++I)
      if (F.GetDataEntry(I).Data) WithData.push_back(F.GetDataEntry(I).Header.Handle);
    EXPECT_EQ(WithData, C.WithData);
  }
  // Cut anywhere, the store reads what is left, and what it gives is what the whole store gives.
  TkvSegmentedFile Whole(nullptr, S.Bytes);
  Whole.ReadFile();
  for (size_t Size = 1; Size < S.Bytes.size(); Size += 5) {
    TkvSegmentedFile F(nullptr, std::span(S.Bytes.data(), Size));
    F.ReadFile();
    for (int32_t I = 0; I < F.DataSegment().Count(); ++I) {
      const TkvDataSegmentEntry E = F.GetDataEntry(I);
      if (E.Data) {
        EXPECT_EQ(DataOf(E), DataOf(Whole.GetDataEntry(Whole.IndexOf(E.Header.Handle))))
            << "cut at " << Size;
      }
    }
  }
}

} // namespace dwgdata_store_test
