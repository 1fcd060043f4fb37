// The DWG writer: the file's sections and their checks, the object map, the record frame, handles
// given and taken back, and our DWG reader reopening what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "WritersTestSupport.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/ExtData.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/Line.h"
#include "model/entities/MText.h"
#include "model/entities/Point.h"
#include "model/entities/Polyline.h"
#include "model/entities/Proxy.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "readers/cad/dwg/DWGReader.h"
#include "writers/CADtoDWG.h"

namespace {

// 2026-03-01 12:00:00.500 as a timestamp.
constexpr double cFixedNow = 46082.5 + 500.0 / 86400000.0;

struct TWritten {
  std::vector<uint8_t> Bytes;
  std::unique_ptr<TkvCADtoDWG> Writer;
};

TWritten SaveDWG(TkvCADImage* APicture) {
  TWallClockScope Clock([] { return cFixedNow; });
  TWritten W;
  W.Writer = NewExport<TkvCADtoDWG>(APicture);
  TMemoryStream S;
  W.Writer->SaveToStream(S);
  W.Bytes.assign(S.GetMemory(), S.GetMemory() + S.GetSize());
  return W;
}

std::unique_ptr<TkvDWGImage> Reopen(const std::vector<uint8_t>& ABytes) {
  auto P = NewCADImage<TkvDWGImage>();
  TMemoryStream S(ABytes);
  P->LoadFromStream(S);
  return P;
}

template <class T> T* AddToModel(TkvCADImage& P, TkvEntityPtr<T> E, bool AHandle = true) {
  if (AHandle) P.GetConverter()->AssignHandle(E.get());
  T* Raw = AddChild(P.GetConverter()->GetModelSpaceBlock(), std::move(E));
  P.GetConverter()->Loads(Raw);
  // Loading gives a handle; an entity made by a program may have none.
  if (!AHandle) Raw->SetHandle(0);
  return Raw;
}

uint32_t RL(const std::vector<uint8_t>& B, size_t At) {
  return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 |
         uint32_t(B[At + 3]) << 24;
}

uint16_t RS(const std::vector<uint8_t>& B, size_t At) {
  return uint16_t(B[At] | B[At + 1] << 8);
}

// A target that takes no byte.
class TFullTarget : public TMemoryStream {
public:
  int64_t Write(const void*, int64_t) override { return 0; }
};

// Where the objects map says a record starts, as a stream over that record.
TkvDWGBits RecordOf(const TWritten& W, uint64_t AHandle) {
  TkvDWGObjectMap& Map = W.Writer->GetObjectsMap();
  const int32_t I = Map.IndexOfHandle(AHandle);
  EXPECT_GE(I, 0) << std::hex << AHandle;
  if (I < 0) return TkvDWGBits();
  const std::vector<uint8_t>& Objects = W.Writer->GetSection(8);
  const auto& E = Map.GetElement(I);
  return TkvDWGBits::CreateFromDWGObjectData(
      std::span<const uint8_t>(Objects).subspan(size_t(E.Location), size_t(E.Size)));
}

// A reader that keeps what its section readers found: the object map and the classes.
class TKeepingReader : public TdwgReader {
public:
  using TdwgReader::TdwgReader;
  static inline std::vector<uint64_t> Handles;
  static inline std::map<std::string, int32_t> ClassNumbers;
  void ReadSections() override {
    TdwgReader::ReadSections();
    Handles.clear();
    for (int32_t I = 0; I <= ObjectMap().Count(); ++I)
      Handles.push_back(ObjectMap().GetMapElement(I).Handle);
    ClassNumbers = AcDbClasses();
  }
};

class TKeepingImage : public TkvDWGImage {
protected:
  std::unique_ptr<TdwgReader> CreateReader(TkvDWGVersion, TStream& AStream) override {
    return std::make_unique<TKeepingReader>(GetConverter(), AStream);
  }
};

// A line carrying extended data of two applications, one of them not "ACAD".
class TXDataLine : public TkvDXFLine {
public:
  bool GetExtData(TkvCADExtendedData* AData) override {
    if (!AData) return false;
    AData->AddString(1001, "KVTEST", 1001);
    AData->AddString(1000, "hi", 1000);
    AData->AddInt16(1070, 7, 1070);
    AData->AddString(1001, "ACAD", 1001);
    AData->AddDouble(1040, 2.5, 1040);
    return true;
  }
};

// The APPID records written, name to handle.
std::map<std::string, uint64_t> AppIDsOf(const TWritten& W) {
  std::map<std::string, uint64_t> R;
  TkvDWGObjectMap& Map = W.Writer->GetObjectsMap();
  for (int32_t I = 0; I < Map.Count(); ++I) {
    TkvDWGBits B = RecordOf(W, Map.GetElement(I).Handle);
    if (B.ReadBS() != 67) continue;
    B.ReadRL();
    uint8_t Code = 0;
    const uint64_t H = B.ReadHandle(Code, 0);
    EXPECT_EQ(B.ReadBS(), 0); // no extended data of its own
    B.ReadBL();               // reactors
    R[B.ReadT(1252, false)] = H;
  }
  return R;
}

} // namespace

TEST(DWGWriter, OnlyR2000IsWritten) {
  auto P = kvtest::NewDrawing();
  auto W = NewExport<TkvCADtoDWG>(P.get());
  EXPECT_EQ(W->GetVersion(), acR2000);
  try {
    W->SetVersion(acR2004);
    FAIL() << "R2004 was accepted";
  } catch (const EDWGUnsupportedExportVersion& E) {
    EXPECT_STREQ(E.what(), "Unsuported version");
  }
  EXPECT_EQ(W->GetVersion(), acR2000);
}

TEST(DWGWriter, FileHeaderLocatorsAndChecksOfAnEmptyDrawing) {
  auto P = kvtest::NewDrawing();
  const TWritten W = SaveDWG(P.get());
  const std::vector<uint8_t>& B = W.Bytes;
  ASSERT_GT(B.size(), 200u);
  EXPECT_EQ(std::string(B.begin(), B.begin() + 6), "AC1015");
  const uint8_t Fixed[] = {0, 0, 0, 0, 0, 6, 1};
  EXPECT_TRUE(std::equal(std::begin(Fixed), std::end(Fixed), B.begin() + 6));
  EXPECT_EQ(RS(B, 0x11), 0x061D);
  EXPECT_EQ(RL(B, 0x15), 6u);
  // The file-header CRC: seed 0, then the exclusive-or of six locators.
  EXPECT_EQ(RS(B, 0x4F), CalcCRC16(B.data(), 0, 0x4F) ^ 0x8461);
  EXPECT_EQ(B[0x51], 0x95);
  EXPECT_EQ(B[0x60], 0x00);
  // The auxiliary header starts at 97; the preview's address points at its begin sentinel.
  EXPECT_EQ(B[97], 0xFF);
  EXPECT_EQ(B[98], 0x77);
  const uint32_t Preview = RL(B, 0x0D);
  EXPECT_EQ(Preview, 97 + W.Writer->GetSection(5).size());
  EXPECT_EQ(B[Preview], 0x1F);
  EXPECT_EQ(B[Preview + 15], 0x2B);

  // The locators: record number, offset, size; each section's own checks.
  const std::vector<uint8_t>* Sections[6] = {&W.Writer->GetSection(0), &W.Writer->GetSection(1),
                                             &W.Writer->GetSection(2), &W.Writer->GetSection(3),
                                             &W.Writer->GetSection(4), &W.Writer->GetSection(5)};
  for (uint32_t I = 0; I < 6; ++I) {
    SCOPED_TRACE(I);
    const size_t At = 0x19 + 9 * I;
    EXPECT_EQ(B[At], I);
    const uint32_t Offset = RL(B, At + 1), Size = RL(B, At + 5);
    ASSERT_LE(uint64_t(Offset) + Size, B.size());
    const size_t Expected = Sections[I]->size() - (I == 1 ? 512 : 0);
    EXPECT_EQ(Size, Expected);
    EXPECT_TRUE(std::equal(B.begin() + Offset, B.begin() + Offset + Size, Sections[I]->begin()));
  }
  // Header and classes: sentinel, RL size, data, CRC (seed 0xC0C1) over the RL and the data.
  for (uint32_t I : {0u, 1u}) {
    SCOPED_TRACE(I);
    const uint32_t Offset = RL(B, 0x19 + 9 * I + 1);
    const uint32_t Size = RL(B, Offset + 16);
    const uint16_t CRC = RS(B, Offset + 20 + Size);
    EXPECT_EQ(CRC, CalcCRC16(B.data() + Offset + 16, 0xC0C1, Size + 4));
  }
  // The classes are numbered from 500, without the table classes here.
  EXPECT_EQ(W.Writer->ClassNumber("IMAGE"), 500);
  EXPECT_EQ(W.Writer->ClassNumber("SCALE"), 505);
  EXPECT_EQ(W.Writer->ClassNumber("RASTERVARIABLES"), 509);
  EXPECT_EQ(W.Writer->ClassNumber("TABLESTYLE"), 0);
  // Locator 1 leaves the 512 padding bytes out: the objects follow them.
  const uint32_t ClassesAt = RL(B, 0x19 + 9 + 1), ClassesSize = RL(B, 0x19 + 9 + 5);
  EXPECT_EQ(B[ClassesAt + ClassesSize - 16], 0x72);
  EXPECT_TRUE(std::all_of(B.begin() + ClassesAt + ClassesSize,
                          B.begin() + ClassesAt + ClassesSize + 512,
                          [](uint8_t C) { return C == 0; }));
}

TEST(DWGWriter, ObjectMapPagesListEveryRecord) {
  auto P = kvtest::NewDrawing();
  const TWritten W = SaveDWG(P.get());
  const std::vector<uint8_t>& Map = W.Writer->GetSection(2);
  const uint32_t ObjectsAt =
      RL(W.Bytes, 0x19 + 9 * 2 + 1) - uint32_t(W.Writer->GetSection(8).size());
  // Pages: big-endian size (its two bytes included), pairs, big-endian CRC; an empty page ends.
  size_t At = 0;
  std::vector<std::pair<uint64_t, int64_t>> Pairs;
  bool Ended = false;
  while (At + 2 <= Map.size()) {
    const uint32_t Size = uint32_t(Map[At] << 8 | Map[At + 1]);
    ASSERT_LE(At + Size + 2, Map.size());
    const uint16_t CRC = uint16_t(Map[At + Size] << 8 | Map[At + Size + 1]);
    EXPECT_EQ(CRC, CalcCRC16(Map.data() + At, 0xC0C1, Size));
    if (Size == 2) {
      Ended = true;
      EXPECT_EQ(At + 4, Map.size());
      break;
    }
    TkvDWGBits Page = TkvDWGBits::CreateFromMemory(std::span(Map).subspan(At + 2, Size - 2));
    uint64_t H = 0;
    int64_t Offset = 0;
    while (!Page.Eof()) {
      H += Page.ReadMCHandle();
      Offset += Page.ReadMC();
      Pairs.emplace_back(H, Offset);
    }
    At += Size + 2;
  }
  EXPECT_TRUE(Ended);
  EXPECT_EQ(int32_t(Pairs.size()), W.Writer->GetObjectsMap().Count());
  EXPECT_TRUE(std::is_sorted(Pairs.begin(), Pairs.end()));
  // Every offset points into the objects section, at a record whose CRC holds.
  for (const auto& [H, Offset] : Pairs) {
    ASSERT_GE(Offset, int64_t(ObjectsAt));
    const size_t In = size_t(Offset) - ObjectsAt;
    ASSERT_LT(In, W.Writer->GetSection(8).size());
    EXPECT_NO_THROW(
        TkvDWGBits::CreateFromDWGObjectData(std::span(W.Writer->GetSection(8)).subspan(In)))
        << std::hex << H;
  }
}

TEST(DWGWriter, OurReaderReadsTheSectionsBack) {
  auto P = kvtest::NewDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  Doc->LayerByName("Walls");
  TkvHeadVarStruct H = Doc->GetHeadVarStruct();
  H.TextSize = 3.5;
  H.PointDisplayMode = 35;
  H.PointDisplaySize = 0.25;
  H.InsBase = {1, 2, 3};
  H.LTScale = 2.5;
  Doc->SetHeadVarStruct(H);
  const TWritten W = SaveDWG(P.get());
  auto R = NewCADImage<TKeepingImage>();
  TMemoryStream S(W.Bytes);
  ASSERT_NO_THROW(R->LoadFromStream(S));
  const TkvHeadVarStruct& Back = R->GetConverter()->GetHeadVarStruct();
  EXPECT_EQ(Back.TextSize, 3.5);
  EXPECT_EQ(Back.PointDisplayMode, 35);
  EXPECT_EQ(Back.PointDisplaySize, 0.25);
  EXPECT_EQ(Back.InsBase.Z, 3);
  EXPECT_EQ(Back.LTScale, 2.5);
  // Every record of the map, and every class by its number.
  std::vector<uint64_t> Ours;
  for (int32_t I = 0; I < W.Writer->GetObjectsMap().Count(); ++I)
    Ours.push_back(W.Writer->GetObjectsMap().GetElement(I).Handle);
  std::vector<uint64_t> Read = TKeepingReader::Handles;
  std::sort(Ours.begin(), Ours.end());
  std::sort(Read.begin(), Read.end());
  Read.erase(std::remove(Read.begin(), Read.end(), 0u), Read.end());
  EXPECT_EQ(Read, Ours);
  for (const char* Name : {"ACDBRASTERIMAGE", "ACDBSCALE", "ACDBLAYOUT", "ACDBDICTIONARYVAR"})
    EXPECT_TRUE(TKeepingReader::ClassNumbers.count(Name)) << Name;
  // The tables came back through the object map.
  EXPECT_NE(R->GetConverter()->LayerByName("Walls"), nullptr);
  EXPECT_NE(R->GetConverter()->GetSection(csStyles)->FindEntByName("STANDARD"), nullptr);
}

TEST(DWGWriter, HandlesGivenForTheExportAreTakenBackAlsoOnFailure) {
  auto P = kvtest::NewDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint1({1, 1, 0});
  TkvDXFLine* Line = AddToModel(*P, std::move(L), false);
  const uint64_t Next = Doc->GetMaxHandle();
  ASSERT_EQ(Line->GetHandle(), 0u);
  const TWritten W = SaveDWG(P.get());
  EXPECT_EQ(Doc->GetMaxHandle(), Next);
  EXPECT_EQ(Line->GetHandle(), 0u);
  // A failing export: the target takes nothing.
  auto Bad = MakeEntity<TkvDXFLine>();
  Bad->SetPoint1({2, 2, 0});
  AddToModel(*P, std::move(Bad), false);
  Doc->SetMaxHandle(Next);
  auto Writer = NewExport<TkvCADtoDWG>(P.get());
  TFullTarget S;
  EXPECT_THROW(Writer->SaveToStream(S), EDWGExportError);
  EXPECT_EQ(S.GetSize(), 0);
  EXPECT_EQ(Doc->GetMaxHandle(), Next);
  EXPECT_EQ(Line->GetHandle(), 0u);
}

TEST(DWGWriter, TheLineRecordBitByBit) {
  auto P = kvtest::NewDrawing();
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint({1, 2, 0});
  L->SetPoint1({3, 2, 0});
  L->SetLayer(P->GetConverter()->LayerByName("0"));
  TkvDXFLine* Line = AddToModel(*P, std::move(L));
  const TWritten W = SaveDWG(P.get());
  TkvDWGBits R = RecordOf(W, Line->GetHandle());
  const int64_t Start = R.Position();
  EXPECT_EQ(R.ReadBS(), 19);
  const uint32_t HandlesAt = R.ReadRL();
  uint8_t Code = 9;
  EXPECT_EQ(R.ReadHandle(Code, 0), Line->GetHandle());
  EXPECT_EQ(Code, 0);
  EXPECT_EQ(R.ReadBS(), 0);      // no extended data
  EXPECT_EQ(R.ReadBit(), false); // no graphics
  EXPECT_EQ(R.ReadBB(), 2);      // model space
  EXPECT_EQ(R.ReadBL(), 0u);     // reactors
  EXPECT_EQ(R.ReadBit(), false); // links follow in the handles
  EXPECT_EQ(R.ReadCMC().Color, 256u);
  EXPECT_EQ(R.ReadBD(), 1.0);
  EXPECT_EQ(R.ReadBB(), 0);
  EXPECT_EQ(R.ReadBB(), 0);
  EXPECT_EQ(R.ReadBS(), 0);
  EXPECT_EQ(R.ReadRC(), 29);
  EXPECT_EQ(R.ReadBit(), true); // both Z 0
  EXPECT_EQ(R.ReadRD(), 1.0);
  EXPECT_EQ(R.ReadDD(1.0), 3.0);
  EXPECT_EQ(R.ReadRD(), 2.0);
  EXPECT_EQ(R.ReadDD(2.0), 2.0);
  EXPECT_EQ(R.ReadBT(), 0.0);
  EXPECT_EQ(R.ReadBE().Z, 1.0);
  // The RL is where the handles start (counted from the type).
  EXPECT_EQ(R.Position() - Start, int64_t(HandlesAt));
  const uint64_t Layer = P->GetConverter()->LayerByName("0")->GetHandle();
  const TkvDWGHandle Expected[] = {{0, 3}, {0, 4}, {0, 4}, {Layer, 5}};
  int32_t K = 0;
  for (const TkvDWGHandle& E : Expected) {
    SCOPED_TRACE(K++);
    const uint64_t H = R.ReadHandle(Code, 0);
    EXPECT_EQ(Code, E.Code);
    if (E.Code == 5) {
      EXPECT_EQ(H, E.Handle);
    }
  }
}

TEST(DWGWriter, ExtendedDataGoesUnderTheAPPIDOfItsApplication) {
  auto P = kvtest::NewDrawing();
  auto L = MakeEntity<TXDataLine>();
  L->SetPoint1({1, 1, 0});
  TkvDXFLine* Line = AddToModel(*P, std::move(L));
  const TWritten W = SaveDWG(P.get());
  ASSERT_EQ(W.Writer->GetXDataAppName(), "");
  const std::map<std::string, uint64_t> Apps = AppIDsOf(W);
  ASSERT_TRUE(Apps.count("KVTEST"));
  ASSERT_TRUE(Apps.count("ACAD"));
  TkvDWGBits R = RecordOf(W, Line->GetHandle());
  EXPECT_EQ(R.ReadBS(), 19);
  R.ReadRL();
  uint8_t Code = 0;
  R.ReadHandle(Code, 0);
  // One block per application: BS size, the APPID handle (hard pointer), the items.
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> Blocks;
  for (uint16_t Size = R.ReadBS(); Size != 0 && Blocks.size() < 4; Size = R.ReadBS()) {
    const uint64_t App = R.ReadHandle(Code, 0);
    EXPECT_EQ(Code, 5);
    std::vector<uint8_t> Items(Size);
    R.ReadBytes(Items.data(), Size);
    Blocks.emplace_back(App, std::move(Items));
  }
  ASSERT_EQ(Blocks.size(), 2u);
  EXPECT_EQ(Blocks[0].first, Apps.at("KVTEST"));
  // 1000 "hi" (RS length, RC code page, bytes), then 1070 7.
  const std::vector<uint8_t> First = {0, 2, 0, Blocks[0].second.at(3), 'h', 'i', 70, 7, 0};
  EXPECT_EQ(Blocks[0].second, First);
  EXPECT_EQ(Blocks[1].first, Apps.at("ACAD"));
  TkvDWGBits Acad = TkvDWGBits::CreateFromMemory(Blocks[1].second);
  EXPECT_EQ(Acad.ReadRC(), 40);
  EXPECT_EQ(Acad.ReadRD(), 2.5);
  // Our reader steps over both blocks to the line.
  auto Back = Reopen(W.Bytes);
  TkvDXFEntity* Read = Back->GetConverter()->FindEntityByHandle(Line->GetHandle());
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->GetEntType(), ceLine);
}

TEST(DWGWriter, EntitiesWithoutARecordBecomeInvisiblePointsKeepingTheirHandles) {
  auto P = kvtest::NewDrawing();
  TkvDXFLayer* Walls = P->GetConverter()->LayerByName("Walls");
  // A proxy with nothing to stand in for it, and a kind without a record (a surface) between two
  // lines: its neighbours link to its handle, so it must be there.
  std::vector<TkvDXFEntity*> Made;
  auto First = MakeEntity<TkvDXFLine>();
  First->SetPoint1({1, 0, 0});
  AddToModel(*P, std::move(First));
  auto X = MakeEntity<TkvDXFProxy>();
  X->SetLayer(Walls);
  Made.push_back(AddToModel(*P, std::move(X)));
  auto S = MakeEntity<TkvDXFSurface>();
  S->SetLayer(Walls);
  Made.push_back(AddToModel(*P, std::move(S)));
  auto Last = MakeEntity<TkvDXFLine>();
  Last->SetPoint1({2, 0, 0});
  AddToModel(*P, std::move(Last));
  const TWritten W = SaveDWG(P.get());
  auto Back = Reopen(W.Bytes);
  for (TkvDXFEntity* E : Made) {
    SCOPED_TRACE(E->GetEntType());
    TkvDWGBits R = RecordOf(W, E->GetHandle());
    EXPECT_EQ(R.ReadBS(), 27);
    TkvDXFEntity* Read = Back->GetConverter()->FindEntityByHandle(E->GetHandle());
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->GetEntType(), cePoint);
    EXPECT_FALSE(Read->GetVisible());
    ASSERT_NE(Read->GetLayer(), nullptr);
    EXPECT_EQ(Read->GetLayer()->GetName(), "Walls");
  }
  EXPECT_EQ(Back->GetConverter()->GetModelLayout()->GetPaperSpaceBlock()->GetCount(), 4);
}

// The columns go out as "ACAD" extended data and come back through our DWG reader.
TEST(DWGWriter, MTextColumnsReadBack) {
  auto P = kvtest::NewDrawing();
  TkvMTextColumns C = kvtest::TwoDynamicColumns();
  C.DefinedHeight = 8;
  const uint64_t Handle = AddToModel(*P, kvtest::ColumnMText(C))->GetHandle();
  auto Back = Reopen(SaveDWG(P.get()).Bytes);
  auto* Read = dynamic_cast<TkvDXFMText*>(Back->GetConverter()->FindEntityByHandle(Handle));
  ASSERT_NE(Read, nullptr);
  const TkvMTextColumns* R = Read->GetColumns();
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->Type, 2);
  EXPECT_EQ(R->Count, 2);
  EXPECT_EQ(R->Width, 10);
  EXPECT_EQ(R->Gutter, 1.5);
  EXPECT_EQ(R->Heights, (std::vector<double>{5, 3}));
  EXPECT_EQ(R->DefinedHeight, 8);
}
