// The DWG writer's records: table entries and controls, the dictionaries of a bare drawing and
// the entity records, each read back field by field from the objects section.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "WritersTestSupport.h"
#include "model/DXFConv.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "writers/CADtoDWG.h"

namespace {

struct TDWGFile {
  std::unique_ptr<TkvCADImage> Picture;
  std::unique_ptr<TkvCADtoDWG> Writer;
};

// A drawing of DXF group lines ("code", "value", ...) written as DWG.
TDWGFile WriteDXFAsDWG(const std::vector<std::string>& AGroups) {
  std::string Text;
  for (const std::string& G : AGroups)
    Text += G + "\r\n";
  TDWGFile F;
  F.Picture = kvtest::ReadDrawing(Text);
  TWallClockScope Clock([] { return 46082.5; });
  F.Writer = NewExport<TkvCADtoDWG>(F.Picture.get());
  TMemoryStream S;
  F.Writer->SaveToStream(S);
  return F;
}

// One record as written: its type, its data from after the common part, and its handles.
struct TRecord {
  uint16_t Type = 0;
  uint64_t Handle = 0;
  TkvDWGBits Data;
  std::vector<TkvDWGHandle> Handles;
};

// The records of a type in writing order; entities are read past their common entity data.
std::vector<TRecord> RecordsOf(TDWGFile& F, uint16_t AType, bool AEntity) {
  std::vector<TRecord> R;
  TkvDWGCreatedElements& Map = F.Writer->GetObjectsMap();
  const std::vector<uint8_t>& Objects = F.Writer->GetSection(8);
  std::vector<TkvDWGCreatedElement> Elements;
  for (int32_t I = 0; I < Map.Count(); ++I)
    Elements.push_back(Map.GetElement(I));
  std::sort(Elements.begin(), Elements.end(),
            [](const auto& A, const auto& B) { return A.Location < B.Location; });
  for (const TkvDWGCreatedElement& E : Elements) {
    TkvDWGBits B = TkvDWGBits::CreateFromDWGObjectData(
        std::span<const uint8_t>(Objects).subspan(size_t(E.Location), size_t(E.Size)));
    const int64_t Start = B.Position();
    if (B.ReadOT() != AType) continue;
    TRecord Rec;
    Rec.Type = AType;
    const uint32_t HandlesAt = B.ReadRL();
    uint8_t Code = 0;
    Rec.Handle = B.ReadHandle(Code, 0);
    for (uint16_t Size = B.ReadBS(); Size != 0; Size = B.ReadBS()) {
      B.ReadHandle(Code, 0);
      std::vector<uint8_t> Skip(Size);
      B.ReadBytes(Skip.data(), Size);
    }
    if (AEntity) {
      B.ReadBit();
      B.ReadBB();
    }
    B.ReadBL();
    if (AEntity) {
      B.ReadBit();
      B.ReadCMC();
      B.ReadBD();
      B.ReadBB();
      B.ReadBB();
      B.ReadBS();
      B.ReadRC();
    }
    // The data alone, then the handles to the record's end (the CRC excluded).
    const int64_t DataAt = B.Position();
    TkvDWGBits Handles = TkvDWGBits::CreateFromMemory(B.Bytes());
    Handles.SetPosition(Start + HandlesAt);
    const int64_t End = (int64_t(B.Size()) - 2) * 8;
    while (Handles.Position() + 8 <= End) {
      uint8_t C = 0;
      const uint64_t H = Handles.ReadHandle(C, Rec.Handle);
      Rec.Handles.push_back({H, C});
    }
    B.SetPosition(DataAt);
    Rec.Data = std::move(B);
    R.push_back(std::move(Rec));
  }
  return R;
}

std::string ReadName(TkvDWGBits& B) {
  return B.ReadT(1252, false);
}

} // namespace

TEST(DWGRecords, LayersOfTheTableWithTheirFlags) {
  TDWGFile F = WriteDXFAsDWG(
      {"0", "SECTION", "2",  "TABLES",    "0",  "TABLE", "2",  "LAYER",      "0",   "LAYER",
       "2", "Walls",   "70", "5",         "62", "-3",    "6",  "CONTINUOUS", "370", "35",
       "0", "LAYER",   "2",  "DEFPOINTS", "70", "0",     "62", "7",          "6",   "CONTINUOUS",
       "0", "LAYER",   "2",  "redline",   "70", "0",     "62", "1",          "6",   "CONTINUOUS",
       "0", "LAYER",   "2",  "0",         "70", "0",     "62", "7",          "6",   "CONTINUOUS",
       "0", "ENDTAB",  "0",  "ENDSEC",    "0",  "EOF"});
  std::map<std::string, uint16_t> Flags;
  std::vector<uint64_t> Order;
  for (TRecord& R : RecordsOf(F, 51, false)) {
    const std::string Name = ReadName(R.Data);
    R.Data.ReadBit();
    R.Data.ReadBS();
    R.Data.ReadBit();
    Flags[Name] = R.Data.ReadBS();
  }
  EXPECT_EQ(Flags.count("redline"), 0u);
  // Frozen, off, locked, lineweight 0.35 mm (index 9), plotted.
  EXPECT_EQ(Flags["Walls"], 0x01 + 0x02 + 0x08 + (9 << 5) + 0x10);
  EXPECT_EQ(Flags["DEFPOINTS"] & 0x10, 0);
  EXPECT_EQ(Flags["0"] & 0x10, 0x10);
  // The control lists "0" first.
  std::vector<TRecord> Control = RecordsOf(F, 50, false);
  ASSERT_EQ(Control.size(), 1u);
  EXPECT_EQ(Control[0].Data.ReadBL(), 3u);
  ASSERT_GE(Control[0].Handles.size(), 5u);
  for (TRecord& R : RecordsOf(F, 51, false))
    if (ReadName(R.Data) == "0") {
      EXPECT_EQ(Control[0].Handles[2].Handle, R.Handle);
    }
}

TEST(DWGRecords, LineTypesEndWithByBlockAndByLayerUncounted) {
  TDWGFile F = WriteDXFAsDWG({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"});
  std::map<uint64_t, std::string> Names;
  for (TRecord& R : RecordsOf(F, 57, false))
    Names[R.Handle] = ReadName(R.Data);
  std::vector<TRecord> Control = RecordsOf(F, 56, false);
  ASSERT_EQ(Control.size(), 1u);
  const uint32_t Count = Control[0].Data.ReadBL();
  const auto& H = Control[0].Handles;
  ASSERT_EQ(H.size(), 2 + Count + 2);
  EXPECT_EQ(Names[H[H.size() - 2].Handle], "BYBLOCK");
  EXPECT_EQ(H[H.size() - 2].Code, 3);
  EXPECT_EQ(Names[H.back().Handle], "BYLAYER");
  for (uint32_t I = 0; I < Count; ++I) {
    EXPECT_EQ(H[2 + I].Code, 2);
    EXPECT_NE(Names[H[2 + I].Handle], "BYLAYER");
  }
}

TEST(DWGRecords, DimensionStyleConstants) {
  TDWGFile F = WriteDXFAsDWG({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"});
  std::vector<TRecord> Styles = RecordsOf(F, 69, false);
  ASSERT_GE(Styles.size(), 1u);
  TkvDWGBits& B = Styles[0].Data;
  EXPECT_EQ(ReadName(B), "STANDARD");
  B.ReadBit();
  B.ReadBS();
  B.ReadBit();
  ReadName(B);
  ReadName(B);
  B.ReadBD();
  B.ReadBD();
  B.ReadBD();
  EXPECT_EQ(B.ReadBD(), 0.38); // DIMDLI
  for (int I = 0; I < 5; ++I)
    B.ReadBD();
  for (int I = 0; I < 6; ++I)
    B.ReadBit();
  for (int I = 0; I < 3; ++I)
    B.ReadBS();
  EXPECT_GT(B.ReadBD(), 0.0); // DIMTXT: 2.5 for a height of 0
  B.ReadBD();
  B.ReadBD();
  EXPECT_EQ(B.ReadBD(), 25.4); // DIMALTF: millimetres per inch
}

TEST(DWGRecords, TheDictionariesOfABareDrawing) {
  TDWGFile F = WriteDXFAsDWG({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"});
  std::map<uint64_t, std::vector<std::string>> Entries;
  std::map<uint64_t, std::vector<uint64_t>> Targets;
  for (TRecord& R : RecordsOf(F, 42, false)) {
    const uint32_t N = R.Data.ReadBL();
    R.Data.ReadBS();
    R.Data.ReadRC();
    for (uint32_t I = 0; I < N; ++I)
      Entries[R.Handle].push_back(ReadName(R.Data));
    for (size_t I = 2; I < R.Handles.size(); ++I)
      Targets[R.Handle].push_back(R.Handles[I].Handle);
  }
  const uint64_t Root = F.Writer->GetDictionaryHandle("DICTIONARY (NAMED OBJECTS)");
  std::vector<std::string> Names = Entries[Root];
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{
                       "ACAD_GROUP", "ACAD_IMAGE_DICT", "ACAD_LAYOUT", "ACAD_MATERIAL",
                       "ACAD_MLEADERSTYLE", "ACAD_MLINESTYLE", "ACAD_SCALELIST",
                       "ACAD_WIPEOUT_VARS", "AcDbVariableDictionary", "DWGPROPS"}));
  EXPECT_EQ(std::count(Targets[Root].begin(), Targets[Root].end(), 0u), 0);
  EXPECT_EQ(Entries[F.Writer->GetDictionaryHandle("ACAD_LAYOUT")],
            (std::vector<std::string>{"Model", "Layout1"}));
  const auto& Scales = Entries[F.Writer->GetDictionaryHandle("ACAD_SCALELIST")];
  ASSERT_EQ(Scales.size(), 33u);
  EXPECT_EQ(Scales.front(), "A0");
  EXPECT_EQ(Scales.back(), "D2");
  EXPECT_EQ(Entries[F.Writer->GetDictionaryHandle("AcDbVariableDictionary")],
            (std::vector<std::string>{"CANNOSCALE", "DIMASSOC", "HIDETEXT"}));
  // The scale of A0 alone has the unit-scale flag.
  std::vector<TRecord> ScaleRecords = RecordsOf(F, F.Writer->ClassNumber("SCALE"), false);
  ASSERT_EQ(ScaleRecords.size(), 33u);
  int Flagged = 0;
  for (TRecord& R : ScaleRecords) {
    R.Data.ReadBS();
    const std::string Value = ReadName(R.Data);
    R.Data.ReadBD();
    R.Data.ReadBD();
    if (R.Data.ReadBit()) {
      ++Flagged;
      EXPECT_EQ(Value, "1:1");
    }
  }
  EXPECT_EQ(Flagged, 1);
  // Two layouts: the model (flags 11952 and the settings' bit 0x10) and Layout1 (index 1).
  std::vector<TRecord> Layouts = RecordsOf(F, F.Writer->ClassNumber("LAYOUT"), false);
  ASSERT_EQ(Layouts.size(), 2u);
  ReadName(Layouts[0].Data);
  ReadName(Layouts[0].Data);
  EXPECT_EQ(Layouts[0].Data.ReadBS() | 0x10, 11952);
}

TEST(DWGRecords, DrawingPropertiesHoldTenCustomSlots) {
  auto P = kvtest::ReadDrawing("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
  TWallClockScope Clock([] { return 46082.5; });
  auto W = NewExport<TkvCADtoDWG>(P.get());
  for (int I = 0; I < 12; ++I)
    W->AddCustomSummaryInfo("Key" + std::to_string(I), "V" + std::to_string(I));
  TMemoryStream S;
  W->SaveToStream(S);
  TDWGFile F{std::move(P), std::move(W)};
  std::vector<TRecord> X = RecordsOf(F, 79, false);
  ASSERT_EQ(X.size(), 1u);
  const uint32_t Bytes = X[0].Data.ReadBL();
  std::vector<uint8_t> Items(Bytes);
  X[0].Data.ReadBytes(Items.data(), Bytes);
  TkvDWGBits I = TkvDWGBits::CreateFromMemory(Items);
  std::vector<std::pair<uint16_t, std::string>> Strings;
  uint32_t Count = 99;
  while (!I.Eof()) {
    const uint16_t Code = I.ReadRS();
    if (Code >= 40 && Code <= 42)
      I.ReadRD();
    else if (Code == 90)
      Count = I.ReadRL();
    else
      Strings.emplace_back(Code, I.ReadXRecordText(false, false));
  }
  EXPECT_EQ(Count, 10u);
  ASSERT_GE(Strings.size(), 19u);
  EXPECT_EQ(Strings[0].second, "DWGPROPS COOKIE");
  EXPECT_EQ(Strings[8], (std::pair<uint16_t, std::string>{300, "Key0=V0"}));
  EXPECT_EQ(Strings[17], (std::pair<uint16_t, std::string>{309, "Key9=V9"}));
}
