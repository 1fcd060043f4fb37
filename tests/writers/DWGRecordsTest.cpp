// The DWG writer's records: table entries and controls, the dictionaries of a bare drawing and
// the entity records, each read back field by field from the objects section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "WritersTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/Dimension.h"
#include "model/entities/Polyline.h"
#include "model/entities/Spline.h"
#include "model/entities/Vertex.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"

namespace {

// Holds one export together with what it came from. The writer is made from a raw pointer to the
// drawing, so Picture is declared before Writer and is therefore destroyed after it. RecordsOf
// looks into the writer's own object map and objects section, while ReopenDWG loads the finished
// file from Bytes, so a test that only inspects records can leave Bytes empty.
struct TDWGFile {
  std::unique_ptr<TkvCADImage> Picture;
  std::unique_ptr<TkvCADtoDWG> Writer;
  std::vector<uint8_t> Bytes = {};
};

// A drawing of DXF group lines ("code", "value", ...) written as DWG.
TDWGFile WriteDXFAsDWG(const std::vector<std::string>& AGroups) {
  // Codes and values are not told apart here: each string becomes one line, so the list must keep
  // strict code and value pairs. One missing string would turn every later value into a code.
  std::string Text;
  for (const std::string& G : AGroups)
    Text += G + "\r\n";
  TDWGFile F;
  F.Picture = kvtest::ReadDrawing(Text);
  // The clock is fixed before the writer is created and stays so until the function returns, so
  // both the writer's construction and the save run under the same time and the output does not
  // depend on when the test runs.
  TWallClockScope Clock([] { return 46082.5; });
  F.Writer = NewExport<TkvCADtoDWG>(F.Picture.get());
  TMemoryStream S;
  F.Writer->SaveToStream(S);
  // The stream dies with this function, so its contents are copied out into the result.
  F.Bytes.assign(S.GetMemory(), S.GetMemory() + S.GetSize());
  return F;
}

// The groups of a DXF file with the sections given (each a list of groups without SECTION and
// ENDSEC), as one list.
std::vector<std::string>
DXFOf(const std::vector<std::pair<std::string, std::vector<std::string>>>& ASections) {
  // Sections come out in the order given, which is why callers list BLOCKS before the ENTITIES
  // that refer to them. For one section ENTITIES with no groups the result is 0 SECTION, 2
  // ENTITIES, 0 ENDSEC, 0 EOF.
  std::vector<std::string> G;
  for (const auto& [Name, Groups] : ASections) {
    G.insert(G.end(), {"0", "SECTION", "2", Name});
    G.insert(G.end(), Groups.begin(), Groups.end());
    G.insert(G.end(), {"0", "ENDSEC"});
  }
  G.insert(G.end(), {"0", "EOF"});
  return G;
}

// Goes through the real reader instead of the field walk of RecordsOf, so a test that uses both
// checks the exact layout of a record and also that a reader understands it. It needs F.Bytes to
// be filled.
std::unique_ptr<TkvDWGImage> ReopenDWG(const TDWGFile& F) {
  auto P = NewCADImage<TkvDWGImage>();
  TMemoryStream S(F.Bytes);
  P->LoadFromStream(S);
  return P;
}

// One record as written: its type, its data from after the common part, and its handles.
struct TRecord {
  // Data is a cursor, not a plain buffer: reading a field moves it, so a record's fields can be
  // read once and in their order. A test that needs them from the start again calls RecordsOf
  // again. Handles are already resolved to absolute values, and each keeps the code it was written
  // with.
  uint16_t Type = 0;
  uint8_t EntMode = 0; // entities: 0 owner in the handles, 1 paper space, 2 model space
  uint64_t Handle = 0;
  TkvDWGBits Data;
  std::vector<TkvDWGHandle> Handles;
};

// The records of a type in writing order; entities are read past their common entity data.
std::vector<TRecord> RecordsOf(TDWGFile& F, uint16_t AType, bool AEntity) {
  // Walks the common part of every record of the wanted type and leaves the cursor at the first
  // field of its own data. AEntity must match the type: entities carry extra common fields, and a
  // wrong value would misalign everything read afterwards.
  std::vector<TRecord> R;
  TkvDWGObjectMap& Map = F.Writer->GetObjectsMap();
  const std::vector<uint8_t>& Objects = F.Writer->GetSection(8);
  std::vector<TkvDWGMapEntry> Elements;
  for (int32_t I = 0; I < Map.Count(); ++I)
    Elements.push_back(Map.GetElement(I));
  // The tests index records by the order they were written, so the map's elements are sorted by
  // their place in the section and its own order does not matter.
  std::sort(Elements.begin(), Elements.end(),
            [](const auto& A, const auto& B) { return A.Location < B.Location; });
  for (const TkvDWGMapEntry& E : Elements) {
    TkvDWGBits B = TkvDWGBits::CreateFromDWGObjectData(
        std::span<const uint8_t>(Objects).subspan(size_t(E.Location), size_t(E.Size)));
    // The start is taken after the cursor is created and before the type is read, because the
    // offset of the handles is counted from this bit.
    const int64_t Start = B.Position();
    if (B.ReadOT() != AType) continue;
    TRecord Rec;
    Rec.Type = AType;
    // The length of the data in bits, measured from Start. It is kept for later, since the handles
    // stand behind data whose layout depends on the type.
    const uint32_t HandlesAt = B.ReadRL();
    uint8_t Code = 0;
    Rec.Handle = B.ReadHandle(Code, 0);
    // Extended data comes as blocks of a size, an application handle and that many bytes, and a
    // size of 0 ends the list. A record without any has just the 0, so the loop body does not run.
    for (uint16_t Size = B.ReadBS(); Size != 0; Size = B.ReadBS()) {
      B.ReadHandle(Code, 0);
      std::vector<uint8_t> Skip(Size);
      B.ReadBytes(Skip.data(), Size);
    }
    if (AEntity) {
      B.ReadBit();
      Rec.EntMode = B.ReadBB();
    }
    // The number of reactors is read past and not kept. Their handles therefore stay in
    // Rec.Handles, and a test that indexes handles has to allow for them.
    B.ReadBL();
    if (AEntity) {
      // These entity fields are read for their length alone. Most are bit-coded with a varying
      // size, so each has to be read as its own type, and in this order, to land on the first
      // field of the entity itself.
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
    // A second cursor over the same bytes reads the handles, so the position of the data cursor is
    // not disturbed.
    TkvDWGBits Handles = TkvDWGBits::CreateFromMemory(B.Bytes());
    Handles.SetPosition(Start + HandlesAt);
    // Positions count bits and Size counts bytes. A record of 40 bytes gives (40 - 2) * 8 = 304,
    // the bit at which its two CRC bytes begin.
    const int64_t End = (int64_t(B.Size()) - 2) * 8;
    // A handle takes at least one whole byte, so fewer than 8 bits before the CRC can only be
    // padding. Without this margin the padding would be read as one more handle, and the tests
    // that look at the last handle would fail.
    while (Handles.Position() + 8 <= End) {
      uint8_t C = 0;
      // The record's own handle is passed as the base, so references stored as an offset from it
      // come out as absolute handles and can be compared directly.
      const uint64_t H = Handles.ReadHandle(C, Rec.Handle);
      Rec.Handles.push_back({H, C});
    }
    B.SetPosition(DataAt);
    Rec.Data = std::move(B);
    R.push_back(std::move(Rec));
  }
  return R;
}

// Reads a text with code page 1252 and advances the cursor past it, so it also serves to skip a
// text field whose value is of no interest.
std::string ReadName(TkvDWGBits& B) {
  return B.ReadT(1252, false);
}

} // namespace

// The input puts layer 0 last and includes a layer named redline, so the test covers both the
// reordering and the omission. Walls has 70 = 5, which is 1 for frozen plus 4 for locked, and a
// negative colour, which means off.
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
    // Three fields stand between the name and the flag word; they are read to reach it.
    R.Data.ReadBit();
    R.Data.ReadBS();
    R.Data.ReadBit();
    Flags[Name] = R.Data.ReadBS();
  }
  // Asked with count, because looking the name up with [] would insert it and return 0.
  EXPECT_EQ(Flags.count("redline"), 0u);
  // Frozen, off, locked, lineweight 0.35 mm (index 9), plotted.
  EXPECT_EQ(Flags["Walls"], 0x01 + 0x02 + 0x08 + (9 << 5) + 0x10);
  // The plot bit is clear for DEFPOINTS although the input says nothing about plotting, while
  // layer 0 with the same groups has it set.
  EXPECT_EQ(Flags["DEFPOINTS"] & 0x10, 0);
  EXPECT_EQ(Flags["0"] & 0x10, 0x10);
  // The control lists "0" first.
  std::vector<TRecord> Control = RecordsOf(F, 50, false);
  ASSERT_EQ(Control.size(), 1u);
  // Four layers in the table less redline leave three. The count also proves that DEFPOINTS was
  // really written, which the test of its clear bit alone would not show.
  EXPECT_EQ(Control[0].Data.ReadBL(), 3u);
  // The first two handles of a control are not entries, so three entries need at least five
  // handles and the first entry is at index 2.
  ASSERT_GE(Control[0].Handles.size(), 5u);
  // The names were consumed by the first loop, so the records are fetched again with fresh
  // cursors.
  for (TRecord& R : RecordsOf(F, 51, false))
    if (ReadName(R.Data) == "0") {
      EXPECT_EQ(Control[0].Handles[2].Handle, R.Handle);
    }
}

TEST(DWGRecords, LineTypesEndWithByBlockAndByLayerUncounted) {
  TDWGFile F = WriteDXFAsDWG({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"});
  std::map<uint64_t, std::string> Names;
  // The names are collected by handle first, because the control record refers to its entries by
  // handle alone.
  for (TRecord& R : RecordsOf(F, 57, false))
    Names[R.Handle] = ReadName(R.Data);
  std::vector<TRecord> Control = RecordsOf(F, 56, false);
  ASSERT_EQ(Control.size(), 1u);
  const uint32_t Count = Control[0].Data.ReadBL();
  const auto& H = Control[0].Handles;
  // Two leading handles, the counted entries, then BYBLOCK and BYLAYER, which the count leaves
  // out. With a count of 1 that is five handles, with BYBLOCK at index 3 and BYLAYER at index 4.
  ASSERT_EQ(H.size(), 2 + Count + 2);
  EXPECT_EQ(Names[H[H.size() - 2].Handle], "BYBLOCK");
  // Code 3 marks a hard owner and code 2 a soft owner. The two special line types are held by the
  // first kind and the counted ones, checked below, by the second.
  EXPECT_EQ(H[H.size() - 2].Code, 3);
  EXPECT_EQ(Names[H.back().Handle], "BYLAYER");
  for (uint32_t I = 0; I < Count; ++I) {
    EXPECT_EQ(H[2 + I].Code, 2);
    EXPECT_NE(Names[H[2 + I].Handle], "BYLAYER");
  }
}

// The fields of a record carry no tags, so the test has to read every one up to the last it
// checks, each with its right type. When the writer gains, loses or reorders a field, the reads
// here must change with it.
TEST(DWGRecords, DimensionStyleConstants) {
  TDWGFile F = WriteDXFAsDWG({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"});
  std::vector<TRecord> Styles = RecordsOf(F, 69, false);
  ASSERT_GE(Styles.size(), 1u);
  TkvDWGBits& B = Styles[0].Data;
  EXPECT_EQ(ReadName(B), "STANDARD");
  B.ReadBit();
  B.ReadBS();
  B.ReadBit();
  // Two text fields come before the numbers. Both have to be read, whether or not they are empty,
  // since an empty text still takes bits.
  ReadName(B);
  ReadName(B);
  B.ReadBD();
  B.ReadBD();
  B.ReadBD();
  EXPECT_EQ(B.ReadBD(), 0.38); // DIMDLI
  // Five numbers, six flags and three short integers separate DIMDLI from the text height. The
  // loops only move the cursor.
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
  // Both maps are keyed by the dictionary's handle, so the names and the targets of any dictionary
  // can be found from the handle the writer reports for it.
  std::map<uint64_t, std::vector<std::string>> Entries;
  std::map<uint64_t, std::vector<uint64_t>> Targets;
  for (TRecord& R : RecordsOf(F, 42, false)) {
    // The entry count comes first, then two settings, then the names. The handles the names lead
    // to are not here but at the record's end, in the same order.
    const uint32_t N = R.Data.ReadBL();
    R.Data.ReadBS();
    R.Data.ReadRC();
    for (uint32_t I = 0; I < N; ++I)
      Entries[R.Handle].push_back(ReadName(R.Data));
    // Two handles precede those of the entries, so the targets start at index 2.
    for (size_t I = 2; I < R.Handles.size(); ++I)
      Targets[R.Handle].push_back(R.Handles[I].Handle);
  }
  const uint64_t Root = F.Writer->GetDictionaryHandle("DICTIONARY (NAMED OBJECTS)");
  std::vector<std::string> Names = Entries[Root];
  // The order within the root dictionary is not part of the test. The sort compares bytes, so
  // ACAD_WIPEOUT_VARS stands before AcDbVariableDictionary: the capital C is 67 and the small c is
  // 99.
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{
                       "ACAD_GROUP", "ACAD_IMAGE_DICT", "ACAD_LAYOUT", "ACAD_MATERIAL",
                       "ACAD_MLEADERSTYLE", "ACAD_MLINESTYLE", "ACAD_SCALELIST",
                       "ACAD_WIPEOUT_VARS", "AcDbVariableDictionary", "DWGPROPS"}));
  // No entry of the root may have a null handle: a name without an object behind it would fail
  // here even though the list of names is right.
  EXPECT_EQ(std::count(Targets[Root].begin(), Targets[Root].end(), 0u), 0);
  // Unlike the root's names these are compared unsorted, so the model has to come before Layout1.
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
      // The flag is checked together with its scale: the count below allows one flagged record and
      // this line says it must be 1:1.
      EXPECT_EQ(Value, "1:1");
    }
  }
  EXPECT_EQ(Flagged, 1);
  // Two layouts: the model (flags 11952 and the settings' bit 0x10) and Layout1 (index 1).
  std::vector<TRecord> Layouts = RecordsOf(F, F.Writer->ClassNumber("LAYOUT"), false);
  ASSERT_EQ(Layouts.size(), 2u);
  ReadName(Layouts[0].Data);
  ReadName(Layouts[0].Data);
  // Bit 0x10 is set in 11952 already, so adding it to the value read makes the check blind to that
  // one bit: 11936 and 11952 both pass, and a change in any other bit fails. The two texts before
  // the flags are skipped above.
  EXPECT_EQ(Layouts[0].Data.ReadBS() | 0x10, 11952);
}

// Twelve properties are added and ten slots exist, so the test shows what happens on overflow: the
// first ten are kept in order and the last two are dropped without an error.
TEST(DWGRecords, DrawingPropertiesHoldTenCustomSlots) {
  auto P = kvtest::ReadDrawing("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
  TWallClockScope Clock([] { return 46082.5; });
  auto W = NewExport<TkvCADtoDWG>(P.get());
  for (int I = 0; I < 12; ++I)
    W->AddCustomSummaryInfo("Key" + std::to_string(I), "V" + std::to_string(I));
  TMemoryStream S;
  W->SaveToStream(S);
  // Moving the pointers leaves the drawing and the writer where they are in memory, so the
  // writer's pointer to the drawing stays valid. Bytes remains empty, which is enough for
  // RecordsOf.
  TDWGFile F{std::move(P), std::move(W)};
  std::vector<TRecord> X = RecordsOf(F, 79, false);
  ASSERT_EQ(X.size(), 1u);
  // The record starts with the length of its items in bytes. They are copied into a buffer of
  // their own so that the end of that buffer ends the loop below, and not the end of the whole
  // record with its handles.
  const uint32_t Bytes = X[0].Data.ReadBL();
  std::vector<uint8_t> Items(Bytes);
  X[0].Data.ReadBytes(Items.data(), Bytes);
  TkvDWGBits I = TkvDWGBits::CreateFromMemory(Items);
  std::vector<std::pair<uint16_t, std::string>> Strings;
  // Starts at a value the record should not hold, so a missing group 90 fails the check instead of
  // passing by chance.
  uint32_t Count = 99;
  while (!I.Eof()) {
    const uint16_t Code = I.ReadRS();
    // Each item is a group code followed by a value whose type follows from the code: 40 to 42 are
    // doubles, 90 is a long and the rest in this record are texts. A new code of another type
    // needs its own branch, or the items after it are misread.
    if (Code >= 40 && Code <= 42)
      I.ReadRD();
    else if (Code == 90)
      Count = I.ReadRL();
    else
      Strings.emplace_back(Code, I.ReadXRecordText(false, false));
  }
  EXPECT_EQ(Count, 10u);
  // Eight texts come before the slots, which take indexes 8 to 17 with codes 300 to 309, and at
  // least one more text follows them.
  ASSERT_GE(Strings.size(), 19u);
  EXPECT_EQ(Strings[0].second, "DWGPROPS COOKIE");
  EXPECT_EQ(Strings[8], (std::pair<uint16_t, std::string>{300, "Key0=V0"}));
  EXPECT_EQ(Strings[17], (std::pair<uint16_t, std::string>{309, "Key9=V9"}));
}

// The drawing has one block with a line and an attribute definition, one insert with two
// attributes and one polyline with three vertices. Each count differs from its neighbours, so a
// child given to the wrong owner shows up.
TEST(DWGRecords, SequencesAndBlocksEndInRecordsOfTheirOwner) {
  TDWGFile F = WriteDXFAsDWG(DXFOf(
      {{"BLOCKS",
        {"0",  "BLOCK", "8", "0",      "2",  "B1",  "70", "2", "10", "0",      "20", "0", "30", "0",
         "0",  "LINE",  "8", "0",      "10", "0",   "20", "0", "30", "0",      "11", "1", "21", "1",
         "31", "0",     "0", "ATTDEF", "8",  "0",   "10", "0", "20", "0",      "30", "0", "40", "1",
         "1",  "",      "3", "Tag?",   "2",  "TAG", "70", "0", "0",  "ENDBLK", "8",  "0"}},
       {"ENTITIES", {"0",  "INSERT", "8",  "0",      "66", "1",        "2",  "B1",   "10", "5",
                     "20", "5",      "30", "0",      "0",  "ATTRIB",   "8",  "0",    "10", "5",
                     "20", "5",      "30", "0",      "40", "1",        "1",  "one",  "2",  "TAG",
                     "70", "0",      "0",  "ATTRIB", "8",  "0",        "10", "5",    "20", "6",
                     "30", "0",      "40", "1",      "1",  "two",      "2",  "TAG2", "70", "0",
                     "0",  "SEQEND", "8",  "0",      "0",  "POLYLINE", "8",  "0",    "66", "1",
                     "10", "0",      "20", "0",      "30", "0",        "70", "0",    "0",  "VERTEX",
                     "8",  "0",      "10", "0",      "20", "0",        "30", "0",    "0",  "VERTEX",
                     "8",  "0",      "10", "4",      "20", "0",        "30", "0",    "0",  "VERTEX",
                     "8",  "0",      "10", "4",      "20", "3",        "30", "0",    "0",  "SEQEND",
                     "8",  "0"}}}));
  // Every block header has its BLOCK and its ENDBLK; those of a block name it as their owner,
  // those of the model and paper space stand in their space.
  std::set<uint64_t> Headers, Named;
  for (const TRecord& H : RecordsOf(F, 49, false)) {
    Headers.insert(H.Handle);
    for (const TkvDWGHandle& X : H.Handles)
      Named.insert(X.Handle);
  }
  ASSERT_GE(Headers.size(), 3u); // model, paper, B1
  // Type 4 is BLOCK and type 5 is ENDBLK; the same rules hold for both.
  for (uint16_t Type : {4, 5}) {
    SCOPED_TRACE(Type);
    const std::vector<TRecord> Ends = RecordsOf(F, Type, true);
    EXPECT_EQ(Ends.size(), Headers.size());
    std::set<uint64_t> Owners;
    std::multiset<uint8_t> Spaces;
    for (const TRecord& E : Ends) {
      EXPECT_TRUE(Named.count(E.Handle));
      // A nonzero mode means that the entity's space is told by the mode itself and no owner
      // handle is written. Handles[0] would then be something else, so such records are set aside
      // before the owner is read.
      if (E.EntMode != 0) {
        Spaces.insert(E.EntMode);
        continue;
      }
      ASSERT_FALSE(E.Handles.empty());
      EXPECT_TRUE(Headers.count(E.Handles[0].Handle));
      Owners.insert(E.Handles[0].Handle);
    }
    EXPECT_EQ(Spaces, (std::multiset<uint8_t>{1, 2}));
    // Owners is a set, so two ends with the same owner would count once and fail here. With the
    // three headers of this drawing, one owner plus the two spaces makes three.
    EXPECT_EQ(Owners.size() + 2, Headers.size());
  }
  // The polyline and the insert each end in a SEQEND they own and name last; their vertices and
  // attributes are theirs too.
  const std::vector<TRecord> Ends = RecordsOf(F, 6, true);
  ASSERT_EQ(Ends.size(), 2u);
  std::map<uint64_t, uint64_t> EndOf; // owner -> SEQEND
  for (const TRecord& E : Ends)
    EndOf[E.Handles.at(0).Handle] = E.Handle;
  // The rows are owner type, child type and number of children: a 2D polyline (15) with three
  // vertices (10), and an insert (7) with two attributes (2).
  for (auto [Type, Part, Parts] : {std::tuple{15, 10, 3}, std::tuple{7, 2, 2}}) {
    SCOPED_TRACE(Type);
    const std::vector<TRecord> Owners = RecordsOf(F, uint16_t(Type), true);
    ASSERT_EQ(Owners.size(), 1u);
    ASSERT_TRUE(EndOf.count(Owners[0].Handle));
    EXPECT_EQ(Owners[0].Handles.back().Handle, EndOf[Owners[0].Handle]);
    const std::vector<TRecord> Children = RecordsOf(F, uint16_t(Part), true);
    ASSERT_EQ(int(Children.size()), Parts);
    // All these children have mode 0, so their first handle is their owner. The at call throws on
    // an empty list, where [] would be undefined.
    for (const TRecord& C : Children)
      EXPECT_EQ(C.Handles.at(0).Handle, Owners[0].Handle);
  }
  // Our reader finds the vertices, the attributes and the block's entities.
  auto Back = ReopenDWG(F);
  TkvDXFBlock* Model = Back->GetConverter()->GetModelLayout()->GetPaperSpaceBlock();
  std::map<int, int> Children;
  // The low seven bits of the type are the kind of entity; the mask removes what is stored above
  // them. The model holds one entity of each kind tested, so no count overwrites another.
  for (int32_t I = 0; I < Model->GetCount(); ++I)
    Children[Model->GetEntity(I)->GetEntType() & 0x7F] = Model->GetEntity(I)->GetCount();
  EXPECT_EQ(Children[cePolyline], 3);
  EXPECT_EQ(Children[ceInsert], 2);
  TkvDXFBlock* B1 = Back->GetConverter()->BlockByName("B1");
  ASSERT_NE(B1, nullptr);
  // The line and the attribute definition. BLOCK and ENDBLK are not counted among the block's
  // entities.
  EXPECT_EQ(B1->GetCount(), 2);
}

namespace {

// An INSERT of ABlock at X scaled (SX, SY, SZ).
std::vector<std::string> InsertGroups(const std::string& ABlock, const std::string& AX,
                                      const std::string& SX, const std::string& SY,
                                      const std::string& SZ) {
  return {"0", "INSERT", "8", "0",  "2", ABlock, "10", AX,   "20",
          "0", "30",     "0", "41", SX,  "42",   SY,   "43", SZ};
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> AParts) {
  std::vector<std::string> R;
  for (const auto& P : AParts)
    R.insert(R.end(), P.begin(), P.end());
  return R;
}

} // namespace

TEST(DWGRecords, InsertScalesAndTheBlockHeaderListingItsInserts) {
  const std::vector<std::string> Block = {
      "0",  "BLOCK", "8",  "0",    "2",  "",  "70", "0",      "10", "0", "20", "0",
      "30", "0",     "0",  "LINE", "8",  "0", "10", "0",      "20", "0", "30", "0",
      "11", "1",     "21", "1",    "31", "0", "0",  "ENDBLK", "8",  "0"};
  // Both blocks are copies of one template, whose element 5 is the empty value after code 2, the
  // block's name. Adding groups before it in the template would move that index.
  std::vector<std::string> B1 = Block, B2 = Block;
  B1[5] = "B1";
  B2[5] = "B2";
  TDWGFile F =
      WriteDXFAsDWG(DXFOf({{"BLOCKS", Joined({B1, B2})},
                           {"ENTITIES", Joined({InsertGroups("B1", "0", "1", "1", "1"),
                                                InsertGroups("B1", "10", "2", "2", "2"),
                                                InsertGroups("B1", "20", "1", "2", "3"),
                                                InsertGroups("B2", "30", "2", "3", "4")})}}));
  std::vector<TRecord> Inserts = RecordsOf(F, 7, true);
  ASSERT_EQ(Inserts.size(), 4u);
  // The two-bit code says how the scales are stored: 3 means all are 1 and nothing follows, 2 one
  // value for all three, 1 an X of 1 with Y and Z following, and 0 all three.
  struct TScaleCase {
    uint8_t BB;
    std::vector<double> Values; // RD or DD as the form has them
  };
  const TScaleCase Cases[] = {{3, {}}, {2, {2}}, {1, {2, 3}}, {0, {2, 3, 4}}};
  for (size_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    TkvDWGBits& B = Inserts[I].Data;
    B.Read3BD();
    ASSERT_EQ(B.ReadBB(), Cases[I].BB);
    const std::vector<double>& V = Cases[I].Values;
    if (Cases[I].BB == 2) {
      EXPECT_EQ(B.ReadRD(), V[0]);
    }
    if (Cases[I].BB == 1) {
      // A DD stores the difference to a default, so the reader must pass the same default as the
      // writer. With code 1 it is 1.0, for X is known to be 1: scales (1, 2, 3) give 2 and 3.
      EXPECT_EQ(B.ReadDD(1.0), V[0]);
      EXPECT_EQ(B.ReadDD(1.0), V[1]);
    }
    if (Cases[I].BB == 0) {
      // With code 0 the default for Y and Z is X, so X has to be read first. Scales (2, 3, 4) are
      // a plain 2, then 3 and 4 each coded against 2.
      const double X = B.ReadRD();
      EXPECT_EQ(X, V[0]);
      EXPECT_EQ(B.ReadDD(X), V[1]);
      EXPECT_EQ(B.ReadDD(X), V[2]);
    }
  }
  // B1's header: three RC 1 before the RC 0, and the three inserts among its handles.
  std::set<uint64_t> OfB1 = {Inserts[0].Handle, Inserts[1].Handle, Inserts[2].Handle};
  // The checks stand inside a loop that skips other blocks. Without this flag the test would pass
  // when B1 is not written at all.
  bool Seen = false;
  for (TRecord& H : RecordsOf(F, 49, false)) {
    if (ReadName(H.Data) != "B1") continue;
    Seen = true;
    H.Data.ReadBit();
    H.Data.ReadBS();
    for (int I = 0; I < 6; ++I)
      H.Data.ReadBit();
    H.Data.Read3BD();
    ReadName(H.Data);
    int Ones = 0;
    // The number of inserts is stored in unary, one byte of 1 for each and a 0 to end. The limit
    // of 10 stops the loop if the cursor is misaligned and the 0 does not come.
    for (uint8_t R = H.Data.ReadRC(); R == 1 && Ones < 10; R = H.Data.ReadRC())
      ++Ones;
    EXPECT_EQ(Ones, 3);
    int Listed = 0;
    for (const TkvDWGHandle& X : H.Handles)
      Listed += int(OfB1.count(X.Handle));
    EXPECT_EQ(Listed, 3);
  }
  EXPECT_TRUE(Seen);
}

TEST(DWGRecords, TextObliqueAnglesAndVertexWidths) {
  auto Text = [](const std::string& AOblique) {
    return std::vector<std::string>{"0",  "TEXT", "8",  "0", "10", "0", "20", "0",
                                    "30", "0",    "40", "1", "1",  "x", "51", AOblique};
  };
  auto Vertex = [](const std::string& X, const std::string& S, const std::string& E) {
    return std::vector<std::string>{"0", "VERTEX", "8", "0",  "10", X,    "20",
                                    "0", "30",     "0", "40", S,    "41", E};
  };
  TDWGFile F = WriteDXFAsDWG(DXFOf(
      {{"ENTITIES",
        Joined({Text("100"),
                Text("-100"),
                Text("0"),
                {"0", "POLYLINE", "8", "0", "66", "1", "10", "0", "20", "0", "30", "0", "70", "0"},
                Vertex("0", "2", "2"),
                Vertex("1", "2", "3"),
                Vertex("2", "0", "3"),
                Vertex("3", "-2", "-2"),
                {"0", "SEQEND", "8", "0"}})}}));
  // Oblique angles fold into -85..85 degrees: 100 is -80, -100 is 80; none leaves the flag set.
  std::vector<TRecord> Texts = RecordsOf(F, 1, true);
  ASSERT_EQ(Texts.size(), 3u);
  const double Expected[] = {-80, 80};
  for (size_t I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    TkvDWGBits& B = Texts[I].Data;
    // A set bit means that the field is left out. Bit 0x04 belongs to the oblique angle, so it is
    // clear for the first two texts, and only for those may the angle be read below.
    const uint8_t Flags = B.ReadRC();
    EXPECT_EQ(Flags & 0x03, 0x03); // elevation 0, no alignment point
    EXPECT_EQ((Flags & 0x04) == 0, I < 2);
    B.Read2RD();
    B.ReadBE();
    B.ReadBT();
    if (I < 2) {
      // The angle is stored in radians: 100 degrees becomes -80, which is about -1.396.
      EXPECT_NEAR(B.ReadRD(), Expected[I] * M_PI / 180, 1e-12);
    }
  }
  // Equal widths go as one negative BD, others as two; negative ones, which cannot be told from
  // that form, keep their end width (the bulge and the tangent then follow in place).
  std::vector<TRecord> Vertices = RecordsOf(F, 10, true);
  ASSERT_EQ(Vertices.size(), 4u);
  // Widths 2 and 2 become the single value -2, and 2 and 3 stay two values. For -2 and -2 the
  // short form would be 2, which a reader takes for a start width with an end width to follow, so
  // -2 is written after it.
  const std::vector<double> Widths[] = {{-2}, {2, 3}, {0, 3}, {2, -2}};
  for (size_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    TkvDWGBits& B = Vertices[I].Data;
    B.ReadRC();
    B.Read3BD();
    std::vector<double> W{B.ReadBD()};
    if (W[0] >= 0) W.push_back(B.ReadBD());
    EXPECT_EQ(W, Widths[I]);
    // Bulge and tangent are 0 in all four vertices. They show that the right number of widths was
    // consumed: a missing or extra one would shift these reads.
    EXPECT_EQ(B.ReadBD(), 0); // bulge
    EXPECT_EQ(B.ReadBD(), 0); // tangent
  }
}

TEST(DWGRecords, ReferencesToRedlineAndAnonymousBlockNames) {
  // The input gives both inserts explicit handles so that they can be found again after writing.
  // No LAYER table is given, so the layer Marks is known just from the insert that uses it.
  TDWGFile F = WriteDXFAsDWG(DXFOf(
      {{"BLOCKS",
        {"0",    "BLOCK", "8",  "0",  "2",      "REDLINE", "70", "0",  "10",    "0",  "20",
         "0",    "30",    "0",  "0",  "ENDBLK", "8",       "0",  "0",  "BLOCK", "8",  "0",
         "2",    "*U7",   "70", "1",  "10",     "0",       "20", "0",  "30",    "0",  "0",
         "LINE", "8",     "0",  "10", "0",      "20",      "0",  "30", "0",     "11", "1",
         "21",   "1",     "31", "0",  "0",      "ENDBLK",  "8",  "0"}},
       {"ENTITIES", {"0",  "INSERT", "5",  "A0",  "8",  "Marks", "62", "3",      "2",  "REDLINE",
                     "10", "4",      "20", "5",   "30", "0",     "0",  "INSERT", "5",  "A1",
                     "8",  "0",      "2",  "*U7", "10", "0",     "20", "0",      "30", "0"}}}));
  // The reference to REDLINE is an invisible point with its handle, layer and colour; the block
  // itself is not written.
  std::vector<TRecord> Points = RecordsOf(F, 27, true);
  ASSERT_EQ(Points.size(), 1u);
  EXPECT_EQ(Points[0].Handle, 0xA0u);
  std::vector<std::string> Names;
  for (TRecord& H : RecordsOf(F, 49, false))
    Names.push_back(ReadName(H.Data));
  EXPECT_EQ(std::count(Names.begin(), Names.end(), "REDLINE"), 0);
  // The number of an anonymous block is dropped from the stored name: *U7 is written as *U.
  // References therefore have to go by handle, which the insert at the end of this test checks.
  EXPECT_EQ(std::count(Names.begin(), Names.end(), "*U"), 1);
  auto Back = ReopenDWG(F);
  TkvDXFEntity* Mark = Back->GetConverter()->FindEntityByHandle(0xA0);
  ASSERT_NE(Mark, nullptr);
  EXPECT_EQ(Mark->GetEntType(), cePoint);
  EXPECT_FALSE(Mark->GetVisible());
  EXPECT_EQ(Mark->GetLayer()->GetName(), "Marks");
  EXPECT_EQ(Mark->GetColorCAD().Color, 3u);
  // The anonymous block is still referenced by its insert.
  TkvDXFEntity* Ref = Back->GetConverter()->FindEntityByHandle(0xA1);
  ASSERT_NE(Ref, nullptr);
  ASSERT_NE(Ref->GetInsertBlock(), nullptr);
  // The one line of *U7, which shows that the insert found the right block and not merely some
  // block.
  EXPECT_EQ(Ref->GetInsertBlock()->GetCount(), 1);
}

TEST(DWGRecords, FullEllipsesAndEmptyLightWeightPolylines) {
  TDWGFile F = WriteDXFAsDWG(DXFOf(
      {{"ENTITIES", {"0", "ELLIPSE",    "8", "0",  "10", "1",  "20",  "2",  "30",  "0",  "11",
                     "4", "21",         "0", "31", "0",  "40", "0.5", "41", "1.5", "42", "1.5",
                     "0", "ELLIPSE",    "8", "0",  "10", "0",  "20",  "0",  "30",  "0",  "11",
                     "2", "21",         "0", "31", "0",  "40", "0.5", "41", "0",   "42", "1",
                     "0", "LWPOLYLINE", "8", "0",  "90", "0",  "70",  "0"}}}));
  // Equal start and end angles make a full ellipse; others keep their angles.
  std::vector<TRecord> Ellipses = RecordsOf(F, 35, true);
  ASSERT_EQ(Ellipses.size(), 2u);
  for (size_t I = 0; I < 2; ++I) {
    SCOPED_TRACE(I);
    TkvDWGBits& B = Ellipses[I].Data;
    // Centre, major axis and extrusion come first and are skipped; the ratio of the axes, 0.5 in
    // both ellipses, then confirms the position before the angles are read.
    B.Read3BD();
    B.Read3BD();
    B.Read3BD();
    EXPECT_EQ(B.ReadBD(), 0.5);
    // The declarators of one declaration are evaluated from left to right, so the start is read
    // before the end. As two arguments of one call the order would not be guaranteed.
    const double Start = B.ReadBD(), End = B.ReadBD();
    EXPECT_EQ(Start, 0.0);
    if (I == 0) {
      EXPECT_NEAR(End, 2 * M_PI, 1e-12);
    }
    if (I == 1) {
      // The bound is loose on purpose of telling a part from a whole: a full ellipse would end
      // near 6.28.
      EXPECT_LT(End, 2.0); // a part: one radian of parameter, as an angle
    }
  }
  // A light-weight polyline without vertices writes two points at the origin.
  std::vector<TRecord> Polylines = RecordsOf(F, 77, true);
  ASSERT_EQ(Polylines.size(), 1u);
  TkvDWGBits& B = Polylines[0].Data;
  EXPECT_EQ(B.ReadBS(), 0);
  EXPECT_EQ(B.ReadBL(), 2u);
  // The first point is stored in full and the second as differences to the first. Both are at the
  // origin, so the defaults passed here are 0.
  EXPECT_EQ(B.Read2RD().X, 0.0);
  EXPECT_EQ(B.ReadDD(0), 0.0);
  EXPECT_EQ(B.ReadDD(0), 0.0);
}

// Polylines of every kind and splines of both kinds, written and read back by our reader: the
// values their records carry come back.
TEST(DWGRecords, PolylinesAndSplinesComeBackFromAWrittenFile) {
  // Takes its list by value because it puts the groups that start a vertex in front of the
  // caller's groups.
  auto Vertex = [](std::vector<std::string> AGroups) {
    AGroups.insert(AGroups.begin(), {"0", "VERTEX", "8", "0"});
    return AGroups;
  };
  const std::vector<std::string> SeqEnd = {"0", "SEQEND", "8", "0"};
  TDWGFile F = WriteDXFAsDWG(DXFOf(
      {{"ENTITIES",
        Joined({{"0",  "LWPOLYLINE", "5",   "A0", "8",  "0",  "90", "3",  "70", "129", "38",
                 "2",  "39",         "0.5", "10", "0",  "20", "0",  "10", "4",  "20",  "0",
                 "42", "0.5",        "10",  "4",  "20", "3",  "40", "1",  "41", "2"},
                {"0", "POLYLINE", "5",   "A1", "8",    "0",  "66",  "1",  "10",   "0",  "20",
                 "0", "30",       "1.5", "39", "0.25", "40", "0.5", "41", "0.75", "70", "1"},
                Vertex({"10", "1", "20", "2", "30", "1.5", "42", "0.25", "40", "1", "41", "3"}),
                Vertex({"10", "5", "20", "2", "30", "1.5"}),
                SeqEnd,
                {"0", "POLYLINE", "5", "A2", "8", "0", "66", "1", "10", "0", "20", "0", "30", "0",
                 "70", "9"},
                Vertex({"10", "1", "20", "2", "30", "3", "70", "32"}),
                Vertex({"10", "4", "20", "5", "30", "6", "70", "32"}),
                SeqEnd,
                {"0",  "POLYLINE", "5",  "A3", "8",  "0",  "66", "1", "10", "0",
                 "20", "0",        "30", "0",  "70", "64", "71", "3", "72", "1"},
                Vertex({"10", "0", "20", "0", "30", "0", "70", "192"}),
                Vertex({"10", "1", "20", "0", "30", "0", "70", "192"}),
                Vertex({"10", "0", "20", "1", "30", "0", "70", "192"}),
                Vertex({"10", "0", "20", "0", "30", "0", "70", "128", "71", "1", "72", "2", "73",
                        "-3"}),
                SeqEnd,
                {"0",  "POLYLINE", "5",  "A4", "8",  "0",  "66", "1", "10", "0",
                 "20", "0",        "30", "0",  "70", "16", "71", "2", "72", "2"},
                Vertex({"10", "0", "20", "0", "30", "1", "70", "64"}),
                Vertex({"10", "0", "20", "1", "30", "2", "70", "64"}),
                Vertex({"10", "1", "20", "0", "30", "3", "70", "64"}),
                Vertex({"10", "1", "20", "1", "30", "4", "70", "64"}),
                SeqEnd,
                {"0",  "SPLINE", "5",  "A5", "8",  "0",  "70", "4",  "71", "3",  "72", "8",  "73",
                 "4",  "40",     "0",  "40", "0",  "40", "0",  "40", "0",  "40", "1",  "40", "1",
                 "40", "1",      "40", "1",  "10", "0",  "20", "0",  "30", "0",  "41", "1",  "10",
                 "1",  "20",     "2",  "30", "0",  "41", "2",  "10", "3",  "20", "2",  "30", "0",
                 "41", "2",      "10", "4",  "20", "0",  "30", "0",  "41", "1"},
                {"0",  "SPLINE", "5",  "A6", "8",  "0",  "70", "8",  "71", "3",  "74",
                 "3",  "12",     "1",  "22", "0",  "32", "0",  "13", "0",  "23", "-1",
                 "33", "0",      "11", "0",  "21", "0",  "31", "0",  "11", "2",  "21",
                 "1",  "31",     "0",  "11", "4",  "21", "0",  "31", "0"}})}}));
  auto Back = ReopenDWG(F);
  TkvDXFConverter* Doc = Back->GetConverter();
  // Finds a polyline by the handle it had in the input. The result is null both when the handle is
  // missing and when the entity has become another type, so one null check covers both.
  auto Get = [Doc](uint64_t AHandle) {
    return dynamic_cast<TkvDXFPolyline*>(Doc->FindEntityByHandle(AHandle));
  };
  auto VertexOf = [](TkvDXFPolyline* P, int32_t I) {
    return dynamic_cast<TkvDXFVertex*>(P->GetEntity(I));
  };

  TkvDXFPolyline* LW = Get(0xA0);
  ASSERT_NE(LW, nullptr);
  // The flags 129 are 128 for a line type generated along the whole polyline plus 1 for closed.
  EXPECT_TRUE(LW->GetClosed());
  EXPECT_TRUE(LW->GetIsPLinegen());
  EXPECT_EQ(LW->GetElevation(), 2);
  EXPECT_EQ(LW->GetZThick(), 0.5);
  ASSERT_EQ(LW->VertexCount(), 3);
  EXPECT_EQ(LW->VertexPoint(2).Y, 3);
  // In the input a bulge or width follows the point it belongs to: 0.5 stands after the second
  // point and the widths 1 and 2 after the third. Checking those indexes shows that values are not
  // shifted by a vertex.
  EXPECT_EQ(LW->VertexBulge(1), 0.5);
  EXPECT_EQ(LW->VertexStartWidth(2), 1);
  EXPECT_EQ(LW->VertexEndWidth(2), 2);

  TkvDXFPolyline* P2 = Get(0xA1);
  ASSERT_NE(P2, nullptr);
  EXPECT_TRUE(P2->GetClosed());
  // The polyline's own default widths, 0.5 and 0.75, differ from those of its first vertex, 1 and
  // 3, so neither pair can stand in for the other unnoticed.
  EXPECT_EQ(P2->GetStartWidth(), 0.5);
  EXPECT_EQ(P2->GetEndWidth(), 0.75);
  EXPECT_EQ(P2->GetElevation(), 1.5);
  EXPECT_EQ(P2->GetZThick(), 0.25);
  ASSERT_EQ(P2->GetCount(), 2);
  TkvDXFVertex* V = VertexOf(P2, 0);
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->GetBulge(), 0.25);
  EXPECT_EQ(V->GetStartWidth(), 1);
  EXPECT_EQ(V->GetEndWidth(), 3);
  EXPECT_EQ(V->GetPoint().X, 1);

  TkvDXFPolyline* P3 = Get(0xA2);
  ASSERT_NE(P3, nullptr);
  // The flags 9 are 8 for a 3D polyline plus 1 for closed. Each vertex has its own Z, which a 2D
  // record could not carry.
  EXPECT_TRUE(P3->GetPolyline3D());
  EXPECT_TRUE(P3->GetClosed());
  ASSERT_EQ(P3->GetCount(), 2);
  EXPECT_EQ(VertexOf(P3, 1)->GetPoint(), (TFPoint{4, 5, 6}));

  TkvDXFPolyline* Face = Get(0xA3);
  ASSERT_NE(Face, nullptr);
  EXPECT_TRUE(Face->GetIsPolyFaceMesh());
  EXPECT_EQ(Face->GetMeshM(), 3);
  EXPECT_EQ(Face->GetMeshN(), 1);
  // Three corner vertices and one face record share the list, in that order, so the face is at
  // index 3.
  ASSERT_EQ(Face->GetCount(), 4);
  EXPECT_EQ(VertexOf(Face, 1)->GetPoint(), (TFPoint{1, 0, 0}));
  TkvDXFVertex* Indexes = VertexOf(Face, 3);
  // The argument counts from 1, so 2 and 3 ask for groups 72 and 73. The sign of -3 must survive,
  // since it marks the edge starting there as invisible.
  EXPECT_EQ(Indexes->GetPolyFaceVertexIndex(2), 2);
  EXPECT_EQ(Indexes->GetPolyFaceVertexIndex(3), -3);

  TkvDXFPolyline* Mesh = Get(0xA4);
  ASSERT_NE(Mesh, nullptr);
  EXPECT_TRUE(Mesh->GetIsPolygonMesh());
  EXPECT_EQ(Mesh->GetMeshM(), 2);
  EXPECT_EQ(Mesh->GetMeshN(), 2);
  // A mesh of 2 by 2 has four vertices. Each has a different Z, so the last one also tests their
  // order.
  ASSERT_EQ(Mesh->GetCount(), 4);
  EXPECT_EQ(VertexOf(Mesh, 3)->GetPoint(), (TFPoint{1, 1, 4}));

  auto* Ctrl = dynamic_cast<TkvDXFSpline*>(Doc->FindEntityByHandle(0xA5));
  ASSERT_NE(Ctrl, nullptr);
  EXPECT_EQ(Ctrl->GetDegree(), 3);
  EXPECT_TRUE(Ctrl->GetFlags() & TkvDXFSpline::cFlagRational);
  // Four control points of degree 3 need 4 + 3 + 1 = 8 knots. They are four 0 and four 1, and
  // index 4 is the first 1, so the check sits on the change.
  ASSERT_EQ(Ctrl->KnotCount(), 8);
  EXPECT_EQ(Ctrl->GetKnot(4), 1);
  ASSERT_EQ(Ctrl->ControlCount(), 4);
  EXPECT_EQ(Ctrl->GetControlPoint(2), (TFPoint{3, 2, 0}));
  ASSERT_EQ(Ctrl->WeightCount(), 4);
  // The weights are 1, 2, 2, 1. An inner one is tested, because 1 would also be what a spline
  // without weights implies.
  EXPECT_EQ(Ctrl->GetWeight(1), 2);

  auto* Fit = dynamic_cast<TkvDXFSpline*>(Doc->FindEntityByHandle(0xA6));
  ASSERT_NE(Fit, nullptr);
  EXPECT_EQ(Fit->GetDegree(), 3);
  // This spline is given by points it passes through and two end tangents instead of control
  // points, which is a different form of the record.
  ASSERT_EQ(Fit->FitCount(), 3);
  EXPECT_EQ(Fit->GetFitPoint(1), (TFPoint{2, 1, 0}));
  EXPECT_EQ(Fit->GetBeginningTangent(), (TFPoint{1, 0, 0}));
  EXPECT_EQ(Fit->GetEndingTangent(), (TFPoint{0, -1, 0}));
}

TEST(DWGRecords, AnOpenClipBoundaryRepeatsItsFirstPoint) {
  TDWGFile F = WriteDXFAsDWG(DXFOf(
      {{"ENTITIES", {"0",  "WIPEOUT", "8",  "0",   "90", "0",    "10", "0",  "20",  "0",  "30",
                     "0",  "11",      "1",  "21",  "0",  "31",   "0",  "12", "0",   "22", "1",
                     "32", "0",       "13", "1",   "23", "1",    "70", "7",  "280", "1",  "281",
                     "50", "282",     "50", "283", "0",  "71",   "2",  "91", "3",   "14", "-0.5",
                     "24", "-0.5",    "14", "0.5", "24", "-0.5", "14", "0",  "24",  "0.5"}}}));
  // A wipeout is an entity defined by a class, so its type number comes from the writer and its
  // common entity data is still read past.
  std::vector<TRecord> W = RecordsOf(F, F.Writer->ClassNumber("WIPEOUT"), true);
  ASSERT_EQ(W.size(), 1u);
  TkvDWGBits& B = W[0].Data;
  B.ReadBL();
  for (int I = 0; I < 3; ++I)
    B.Read3BD();
  B.Read2RD();
  B.ReadBS();
  B.ReadBit();
  for (int I = 0; I < 3; ++I)
    B.ReadRC();
  // Clip type 2 is a polygon. The input gives three points and the record has four, the last one
  // added to close the outline.
  ASSERT_EQ(B.ReadBS(), 2);
  ASSERT_EQ(B.ReadBL(), 4u);
  std::vector<TFPoint> P;
  for (int I = 0; I < 4; ++I)
    P.push_back(B.Read2RD());
  EXPECT_EQ(P[3].X, P[0].X);
  EXPECT_EQ(P[3].Y, P[0].Y);
  // The third point still differs from the first, so the closing point was appended and did not
  // replace the last one given.
  EXPECT_NE(P[2].X, P[0].X);
}

// The input has a second viewport, a view and a coordinate system, all of which should leave no
// record. It also gives the active viewport a lens length of 35, which lets the test tell a fixed
// value from one taken over.
TEST(DWGRecords, OnlyTheActiveViewportAndEmptyViewAndUcsControls) {
  TDWGFile F = WriteDXFAsDWG(DXFOf(
      {{"TABLES", {"0",  "TABLE",  "2",  "VPORT",  "0",  "VPORT", "2",  "*ACTIVE", "70", "0",
                   "12", "5",      "22", "5",      "40", "10",    "41", "2",       "42", "35",
                   "0",  "VPORT",  "2",  "Second", "70", "0",     "40", "3",       "0",  "ENDTAB",
                   "0",  "TABLE",  "2",  "VIEW",   "0",  "VIEW",  "2",  "Front",   "70", "0",
                   "0",  "ENDTAB", "0",  "TABLE",  "2",  "UCS",   "0",  "UCS",     "2",  "Mine",
                   "70", "0",      "10", "1",      "20", "2",     "30", "0",       "0",  "ENDTAB"}},
       {"ENTITIES", {"0", "LINE", "8", "0", "10", "0", "20", "0", "11", "10", "21", "10"}}}));
  std::vector<TRecord> Ports = RecordsOf(F, 65, false);
  ASSERT_EQ(Ports.size(), 1u);
  TkvDWGBits& B = Ports[0].Data;
  EXPECT_EQ(ReadName(B), "*ACTIVE");
  B.ReadBit();
  B.ReadBS();
  B.ReadBit();
  EXPECT_GT(B.ReadBD(), 0.0); // view height
  B.ReadBD();
  B.Read2RD();
  B.Read3BD();
  B.Read3BD();
  B.ReadBD();
  // The 35 of the input does not come through: the writer puts a fixed 50 here.
  EXPECT_EQ(B.ReadBD(), 50.0); // lens length
  B.ReadBD();
  B.ReadBD();
  B.ReadBB();
  B.ReadBB();
  B.ReadRC();
  // The two corners are fractions of the drawing area, so (0, 0) and (1, 1) fill it with this one
  // viewport.
  EXPECT_EQ(B.Read2RD().X, 0.0); // lower left
  EXPECT_EQ(B.Read2RD().Y, 1.0); // upper right
  EXPECT_FALSE(B.ReadBit());
  EXPECT_EQ(B.ReadBS(), 100); // circle zoom
  EXPECT_TRUE(B.ReadBit());   // fast zoom
  EXPECT_EQ(B.ReadBB(), 2);   // UCS icon
  EXPECT_FALSE(B.ReadBit());  // grid off
  EXPECT_EQ(B.Read2RD().X, 1.0);
  EXPECT_FALSE(B.ReadBit()); // snap off
  B.ReadBit();
  B.ReadBS();
  B.ReadBD();
  B.Read2RD();
  const TFPoint Snap = B.Read2RD();
  EXPECT_EQ(Snap.X, 1.0);
  EXPECT_EQ(Snap.Y, 1.0);
  std::vector<TRecord> PortControl = RecordsOf(F, 64, false);
  ASSERT_EQ(PortControl.size(), 1u);
  EXPECT_EQ(PortControl[0].Data.ReadBL(), 1u);
  // Two leading handles and the one entry. The count above and this length must agree, as a reader
  // takes the number of handles from the count.
  ASSERT_EQ(PortControl[0].Handles.size(), 3u);
  EXPECT_EQ(PortControl[0].Handles[2].Handle, Ports[0].Handle);
  // The document's views and coordinate systems are not written: their controls are empty.
  for (uint16_t Control : {60, 62}) {
    SCOPED_TRACE(Control);
    std::vector<TRecord> C = RecordsOf(F, Control, false);
    ASSERT_EQ(C.size(), 1u);
    EXPECT_EQ(C[0].Data.ReadBL(), 0u);
    ASSERT_EQ(C[0].Handles.size(), 2u);
    EXPECT_EQ(C[0].Handles[0].Handle, 0u);
    EXPECT_EQ(C[0].Handles[1].Handle, 0u);
    // In these tables the type of an entry is that of its control plus one: 61 for views and 63
    // for coordinate systems.
    EXPECT_TRUE(RecordsOf(F, uint16_t(Control + 1), false).empty());
  }
  // Our reader takes the file with the one viewport entry.
  auto Back = ReopenDWG(F);
  TkvDXFGroup* Read = Back->GetConverter()->GetSection(csVPorts);
  ASSERT_NE(Read, nullptr);
  ASSERT_EQ(Read->GetCount(), 1);
  EXPECT_EQ(Read->GetEntity(0)->GetName(), "*ACTIVE");
}

TEST(DWGRecords, ImageDefinitionSizeAndPixelSize) {
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "dwg_imagedef";
  std::filesystem::create_directories(Out);
  const std::string Picture = (Out / "picture.bmp").string();
  // A real picture of 200 by 100 pixels is saved under the test output directory, and the
  // definition refers to it by its full path.
  TBitmap(200, 100, pf24bit).SaveToFile(Picture);
  TDWGFile F = WriteDXFAsDWG(
      DXFOf({{"ENTITIES", {"0",  "IMAGE", "5",  "A0", "8",  "0",   "10", "0",   "20",  "0",
                           "30", "0",     "11", "1",  "21", "0",   "31", "0",   "12",  "0",
                           "22", "1",     "32", "0",  "13", "200", "23", "100", "340", "B0"}},
             {"OBJECTS",
              {"0", "IMAGEDEF", "5", "B0", "1", Picture, "10", "200", "20", "100", "11", "1", "21",
               "1", "280", "1", "281", "0"}}}));
  std::vector<TRecord> Defs = RecordsOf(F, F.Writer->ClassNumber("IMAGEDEF"), false);
  ASSERT_EQ(Defs.size(), 1u);
  EXPECT_EQ(Defs[0].Handle, 0xB0u);
  TkvDWGBits& B = Defs[0].Data;
  EXPECT_EQ(B.ReadBL(), 0u);
  const TFPoint Size = B.Read2RD();
  EXPECT_EQ(Size.X, 200.0);
  EXPECT_EQ(Size.Y, 100.0);
  EXPECT_EQ(ReadName(B), Picture);
  EXPECT_TRUE(B.ReadBit());
  EXPECT_EQ(B.ReadRC(), 0);
  const TFPoint Pixel = B.Read2RD();
  // The input gives a pixel size of 1, but the record has the inverse of the size in pixels: 1 /
  // 200 = 0.005 and 1 / 100 = 0.01.
  EXPECT_EQ(Pixel.X, 0.005);
  EXPECT_EQ(Pixel.Y, 0.01);
  // Owned by the image dictionary (reactor and owner).
  ASSERT_GE(Defs[0].Handles.size(), 2u);
  // The record has one reactor here, whose handle comes in one of the two leading places. Both it
  // and the owner must lead to the same dictionary.
  EXPECT_EQ(Defs[0].Handles[0].Handle, F.Writer->GetDictionaryHandle("ACAD_IMAGE_DICT"));
  EXPECT_EQ(Defs[0].Handles[1].Handle, F.Writer->GetDictionaryHandle("ACAD_IMAGE_DICT"));
  EXPECT_NO_THROW(ReopenDWG(F));
}

TEST(DWGRecords, RadialAngularAndOrdinateDimensionsAreLinearWithTheirBlocks) {
  std::vector<std::string> Blocks, Entities;
  // Dimension type, definition point, first and second extension points.
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> Dims = {
      {"4", "3", "7", "0"}, {"2", "5", "8", "1"}, {"6", "9", "6", "2"}};
  for (size_t I = 0; I < Dims.size(); ++I) {
    const auto& [Type, X, X1, X2] = Dims[I];
    const std::string Name = "DIMBLOCK" + std::to_string(I);
    Blocks.insert(Blocks.end(),
                  {"0",  "BLOCK", "8",  "0", "2",  Name,   "70", "0",      "10", "0",
                   "20", "0",     "30", "0", "0",  "LINE", "8",  "0",      "10", "0",
                   "20", "0",     "11", X,   "21", "1",    "0",  "ENDBLK", "8",  "0"});
    Entities.insert(Entities.end(),
                    {"0",  "DIMENSION", "8",  "0",  "2",  Name, "10", X,    "20", "1",  "30",
                     "0",  "11",        "1",  "21", "2",  "31", "0",  "70", Type, "13", X1,
                     "23", "3",         "33", "0",  "14", X2,   "24", "4",  "34", "0"});
  }
  TDWGFile F = WriteDXFAsDWG(DXFOf({{"BLOCKS", Blocks}, {"ENTITIES", Entities}}));
  // The type numbers of the other kinds of dimension, so none of the three may keep a record of
  // its own kind.
  for (uint16_t Other : {20, 22, 23, 24, 25, 26})
    EXPECT_TRUE(RecordsOf(F, Other, true).empty()) << Other;
  std::map<std::string, uint64_t> BlockHandles;
  for (TRecord& R : RecordsOf(F, 49, false))
    BlockHandles[ReadName(R.Data)] = R.Handle;
  std::vector<TRecord> Written = RecordsOf(F, 21, true);
  ASSERT_EQ(Written.size(), 3u);
  for (size_t I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    const auto& [Type, X, X1, X2] = Dims[I];
    TkvDWGBits& B = Written[I].Data;
    // The part common to all dimensions is read field by field, with the constant ones checked on
    // the way; they also confirm the alignment before the points are read.
    B.Read3BD();
    B.Read2RD();
    B.ReadBD();
    EXPECT_EQ(B.ReadRC(), 0x0A);
    ReadName(B);
    B.ReadBD();
    B.ReadBD();
    B.Read3BD();
    B.ReadBD();
    EXPECT_EQ(B.ReadBS(), 5);
    B.ReadBS();
    B.ReadBD();
    EXPECT_EQ(B.ReadBD(), -1.0);
    B.Read2RD();
    // The record has the two extension points first and the definition point last, unlike the
    // input. For the first dimension that is (7, 3), (0, 4), (3, 1).
    const TFPoint P1 = B.Read3BD(), P2 = B.Read3BD(), D = B.Read3BD();
    EXPECT_EQ(P1.X, std::stod(X1));
    EXPECT_EQ(P1.Y, 3.0);
    EXPECT_EQ(P2.X, std::stod(X2));
    EXPECT_EQ(P2.Y, 4.0);
    EXPECT_EQ(D.X, std::stod(X));
    EXPECT_EQ(D.Y, 1.0);
    ASSERT_FALSE(Written[I].Handles.empty());
    EXPECT_EQ(Written[I].Handles.back().Handle, BlockHandles["DIMBLOCK" + std::to_string(I)]);
    // Looking up a missing name in BlockHandles yields 0, which would equal a null handle and pass
    // the check above. This line closes that gap.
    EXPECT_NE(Written[I].Handles.back().Handle, 0u);
  }
  // Our reader takes them back as dimensions drawn by those blocks.
  auto Back = ReopenDWG(F);
  TkvDXFBlock* Model = Back->GetConverter()->GetModelSpaceBlock();
  ASSERT_EQ(Model->GetCount(), 3);
  for (int32_t I = 0; I < 3; ++I) {
    auto* D = dynamic_cast<TkvDXFDimension*>(Model->GetEntity(I));
    ASSERT_NE(D, nullptr);
    ASSERT_NE(D->GetBlock(), nullptr);
    EXPECT_EQ(D->GetBlock()->GetName(), "DIMBLOCK" + std::to_string(I));
  }
}

// Readers drop a dimension whose block handle is null: a dimension whose block the document
// lacks (radial ones get none generated) gets an empty anonymous block of its own.
TEST(DWGRecords, ADimensionWithoutItsBlockGetsAnEmptyBlock) {
  std::vector<std::string> Entities;
  // Both dimensions name the same block *D9, which the input does not define, so the test also
  // shows whether they end up sharing one.
  for (const char* X : {"3", "5"})
    Entities.insert(Entities.end(), {"0",  "DIMENSION", "8",  "0",  "2",  "*D9", "10", X,    "20",
                                     "1",  "30",        "0",  "11", "1",  "21",  "2",  "31", "0",
                                     "70", "4",         "15", "0",  "25", "3",   "35", "0"});
  TDWGFile F = WriteDXFAsDWG(DXFOf({{"ENTITIES", Entities}}));
  std::map<uint64_t, std::string> BlockNames;
  for (TRecord& R : RecordsOf(F, 49, false))
    BlockNames[R.Handle] = ReadName(R.Data);
  std::vector<TRecord> Written = RecordsOf(F, 21, true);
  ASSERT_EQ(Written.size(), 2u);
  std::set<uint64_t> Made;
  for (const TRecord& R : Written) {
    ASSERT_FALSE(R.Handles.empty());
    const uint64_t H = R.Handles.back().Handle;
    // A handle that is not a block header gives an empty name here, so this checks at once that
    // the block exists and that it is anonymous.
    EXPECT_EQ(BlockNames[H], "*D");
    Made.insert(H);
  }
  // Two different handles: each dimension got a block of its own although both named *D9.
  EXPECT_EQ(Made.size(), 2u);
  auto Back = ReopenDWG(F);
  TkvDXFBlock* Model = Back->GetConverter()->GetModelSpaceBlock();
  ASSERT_EQ(Model->GetCount(), 2);
  for (int32_t I = 0; I < 2; ++I) {
    auto* D = dynamic_cast<TkvDXFDimension*>(Model->GetEntity(I));
    ASSERT_NE(D, nullptr);
    ASSERT_NE(D->GetBlock(), nullptr);
    // The block must be there and hold nothing. The definition points then show that the
    // dimensions kept their own data and their order.
    EXPECT_EQ(D->GetBlock()->GetCount(), 0);
    EXPECT_EQ(D->GetDefPoint().X, I == 0 ? 3.0 : 5.0);
  }
}
