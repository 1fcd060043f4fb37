// The handles every DWG object and entity record starts its handle stream with: through the
// write and read policies in every version the reader knows, and an entity's layer, line type
// and owner through the DWG writer and reader.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGHandleStreamRecord.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFEntity.h"
#include "model/DXFLayout.h"
#include "render/CADImage.h"
#include "writers/DWGRecordWriteIO.h"

namespace {

using kvtest::ExpectEveryFieldBack;

constexpr std::initializer_list<TkvDWGVersion> cHandleVersions = {acR13,   acR14,   acR2000,
                                                                  acR2004, acR2007, acR2010};

// The flags come from the record's common data; here they travel ahead of the handles.
constexpr auto cObjectHandles = [](auto& io, TdwgObjectHandleFields& F) {
  io.BL("ReactorsCount", 0, F.ReactorsCount);
  io.B("NoXDictionary", 0, F.NoXDictionary);
  DescribeObjectHandles(io, F);
};

constexpr auto cEntityHandles = [](auto& io, TdwgEntityHandleFields& F) {
  io.BB("Mode", 0, F.Mode);
  io.BL("ReactorsCount", 0, F.ReactorsCount);
  io.B("NoXDictionary", 0, F.NoXDictionary);
  io.B("ByLayerLType", 0, F.ByLayerLType);
  io.B("NoLinks", 0, F.NoLinks);
  io.B("BookColor", 0, F.BookColor);
  io.BB("LTypeFlags", 0, F.LTypeFlags);
  io.BB("PlotStyleFlags", 0, F.PlotStyleFlags);
  io.BB("MaterialFlags", 0, F.MaterialFlags);
  DescribeEntityHandles(io, F);
};

// Up to R2000 the fill decides how many handles come before the dictionary's code 3: none for
// First 0, three for First 1.
TEST(DWGHandleStreamRecord, EveryObjectHandleComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Reactors : {0, 1})
    for (int32_t NoXDictionary : {0, 1})
      for (uint64_t First : {0, 1}) {
        SCOPED_TRACE(Reactors * 100 + NoXDictionary * 10 + int(First));
        ExpectEveryFieldBack<TdwgObjectHandleFields>(
            cObjectHandles, {},
            {.Kept = {},
             .Fixed = {{"ReactorsCount", Reactors}, {"NoXDictionary", NoXDictionary}},
             .First = First},
            cHandleVersions);
      }
}

// Every handle present, then each flag turned to leave its handle out, then all of them.
TEST(DWGHandleStreamRecord, EveryEntityHandleComesBackThroughTheWriteAndReadPolicies) {
  const std::map<std::string, int32_t> Present = {
      {"Mode", 0},         {"ReactorsCount", 1},  {"NoXDictionary", 0},
      {"ByLayerLType", 0}, {"NoLinks", 0},        {"BookColor", 1},
      {"LTypeFlags", 3},   {"PlotStyleFlags", 3}, {"MaterialFlags", 3}};
  const std::map<std::string, int32_t> Absent = {
      {"Mode", 2},         {"ReactorsCount", 0},  {"NoXDictionary", 1},
      {"ByLayerLType", 1}, {"NoLinks", 1},        {"BookColor", 0},
      {"LTypeFlags", 1},   {"PlotStyleFlags", 2}, {"MaterialFlags", 0}};
  std::vector<std::map<std::string, int32_t>> Cases = {Present, Absent};
  for (const auto& [Name, Value] : Absent) {
    Cases.push_back(Present);
    Cases.back()[Name] = Value;
  }
  for (size_t I = 0; I < Cases.size(); ++I)
    for (uint64_t First : {0, 1}) {
      SCOPED_TRACE(I * 10 + First);
      ExpectEveryFieldBack<TdwgEntityHandleFields>(
          cEntityHandles, {}, {.Kept = {}, .Fixed = Cases[I], .First = First}, cHandleVersions);
    }
}

// Up to R2000 the count announced is not trusted: every handle up to the first of code 3 is read,
// whatever its code, and the record's own handles follow it.
TEST(DWGHandleStreamRecord, BeforeR2004TheReactorsRunToTheDictionary) {
  for (TkvDWGVersion V : {acR13, acR14, acR2000}) {
    SCOPED_TRACE(int(V));
    TkvDWGBits Bits;
    for (const TkvDWGHandle& H : std::vector<TkvDWGHandle>{
             {0x20, 4}, {0x30, 4}, {0x31, 5}, {0x32, 4}, {0x40, 3}, {0x50, 5}})
      Bits.WriteHandle(H);
    TdwgBitCursor C(Bits.Bytes());
    TdwgAnsiStringReader Strings(&C, 1252);
    TdwgRecordReadIO In(C, C, Strings, V);
    TdwgObjectHandleFields F;
    F.ReactorsCount = 7;
    DescribeObjectHandles(In, F);
    EXPECT_EQ(F.Owner, (TkvDWGHandle{0x20, 4}));
    EXPECT_EQ(F.Reactors, (std::vector<TkvDWGHandle>{{0x30, 4}, {0x31, 5}, {0x32, 4}}));
    EXPECT_EQ(F.XDictionary, (TkvDWGHandle{0x40, 3}));
    EXPECT_EQ(C.ReadH(), (TkvDWGHandle{0x50, 5}));
  }
}

// A dictionary given with another code than 3 is written as a handle before a null dictionary:
// the run ends and reads back so.
TEST(DWGHandleStreamRecord, AWrittenRunEndsWhateverTheDictionarysCode) {
  TkvDWGBits Bits;
  TkvDWGRecordWriteIO Out(Bits, 1252, acR2000);
  TdwgObjectHandleFields W;
  W.Owner = {0x20, 4};
  W.XDictionary = {0x40, 4};
  DescribeObjectHandles(Out, W);
  TdwgBitCursor C(Bits.Bytes());
  TdwgAnsiStringReader Strings(&C, 1252);
  TdwgRecordReadIO In(C, C, Strings, acR2000);
  TdwgObjectHandleFields R;
  DescribeObjectHandles(In, R);
  EXPECT_EQ(R.Reactors, (std::vector<TkvDWGHandle>{{0x40, 4}}));
  EXPECT_EQ(R.XDictionary, (TkvDWGHandle{0, 3}));
}

std::string EntryNameOf(const TkvDXFEntity* E) {
  return E ? E->GetName() : std::string("(none)");
}

// In model or paper space or in a block.
const TkvDXFEntity* EntityOf(const TkvCADImage& APicture, uint64_t AHandle,
                             TkvDXFEntity* AGroup = nullptr) {
  std::vector<TkvDXFEntity*> Found;
  APicture.GetConverter()->FindObjByHandles({AHandle}, Found, AGroup);
  return Found.empty() ? nullptr : Found.front();
}

// Which of the model space, the first paper space and the block "PART" holds the entity.
std::string HolderOf(const TkvCADImage& APicture, uint64_t AHandle) {
  TkvDXFConverter* C = APicture.GetConverter();
  TkvDXFGroup* Blocks = C->GetSection(csBlocks);
  const std::pair<const char*, TkvDXFEntity*> Holders[] = {
      {"model", C->GetModelSpaceBlock()},
      {"paper", C->GetLayoutsCount() > 1 ? C->GetLayout(1)->GetPaperSpaceBlock() : nullptr},
      {"PART", Blocks ? Blocks->FindEntByName("PART") : nullptr}};
  std::string Found;
  for (const auto& [Name, Group] : Holders)
    if (Group && EntityOf(APicture, AHandle, Group)) Found += Name;
  return Found;
}

// Entities in model space, in paper space and in a block, on two layers, by layer and with a
// line type of their own: each comes back on its layer and line type, in its owner.
TEST(DWGHandleStreamRecord, EntitiesComeBackOnTheirLayersAndLineTypesInTheirOwners) {
  const std::vector<std::string> Groups = {
      "0",  "SECTION", "2",  "TABLES", "0",  "TABLE",      "2",  "LTYPE",    "70", "1",
      "0",  "LTYPE",   "2",  "DASHED", "70", "0",          "3",  "Dashed",   "72", "65",
      "73", "2",       "40", "0.75",   "49", "0.5",        "49", "-0.25",    "0",  "ENDTAB",
      "0",  "TABLE",   "2",  "LAYER",  "70", "2",          "0",  "LAYER",    "2",  "WALLS",
      "70", "0",       "62", "1",      "6",  "CONTINUOUS", "0",  "LAYER",    "2",  "DOORS",
      "70", "0",       "62", "3",      "6",  "DASHED",     "0",  "ENDTAB",   "0",  "ENDSEC",
      "0",  "SECTION", "2",  "BLOCKS", "0",  "BLOCK",      "5",  "A1",       "8",  "0",
      "2",  "PART",    "70", "0",      "10", "0",          "20", "0",        "30", "0",
      "3",  "PART",    "0",  "LINE",   "5",  "A2",         "8",  "DOORS",    "6",  "DASHED",
      "10", "0",       "20", "0",      "30", "0",          "11", "1",        "21", "1",
      "31", "0",       "0",  "CIRCLE", "5",  "A3",         "8",  "WALLS",    "10", "2",
      "20", "2",       "30", "0",      "40", "1",          "0",  "ENDBLK",   "5",  "A4",
      "8",  "0",       "0",  "ENDSEC", "0",  "SECTION",    "2",  "ENTITIES", "0",  "LINE",
      "5",  "C1",      "8",  "WALLS",  "6",  "DASHED",     "10", "0",        "20", "0",
      "30", "0",       "11", "5",      "21", "0",          "31", "0",        "0",  "CIRCLE",
      "5",  "C2",      "8",  "DOORS",  "10", "3",          "20", "3",        "30", "0",
      "40", "2",       "0",  "LINE",   "5",  "C3",         "67", "1",        "8",  "DOORS",
      "6",  "DASHED",  "10", "1",      "20", "1",          "30", "0",        "11", "2",
      "21", "2",       "31", "0",      "0",  "INSERT",     "5",  "C4",       "8",  "WALLS",
      "2",  "PART",    "10", "4",      "20", "5",          "30", "0",        "0",  "ENDSEC",
      "0",  "EOF"};
  const kvtest::TDWGRoundTrip Trip = kvtest::DWGRoundTripOfGroups(Groups);
  struct TCase {
    uint64_t Handle;
    std::string Layer, LineType, Holder;
  };
  for (const TCase& C :
       {TCase{0xA2, "DOORS", "DASHED", "PART"}, TCase{0xA3, "WALLS", "", "PART"},
        TCase{0xC1, "WALLS", "DASHED", "model"}, TCase{0xC2, "DOORS", "", "model"},
        TCase{0xC3, "DOORS", "DASHED", "paper"}, TCase{0xC4, "WALLS", "", "model"}}) {
    SCOPED_TRACE(C.Handle);
    const TkvDXFEntity* Ours = EntityOf(*Trip.Written, C.Handle);
    const TkvDXFEntity* Read = EntityOf(*Trip.Read, C.Handle);
    ASSERT_NE(Ours, nullptr);
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(EntryNameOf(Read->GetLayer()), C.Layer);
    EXPECT_EQ(EntryNameOf(Read->GetLineType()), EntryNameOf(Ours->GetLineType()));
    if (!C.LineType.empty()) {
      EXPECT_EQ(EntryNameOf(Read->GetLineType()), C.LineType);
    }
    EXPECT_EQ(HolderOf(*Trip.Written, C.Handle), C.Holder);
    EXPECT_EQ(HolderOf(*Trip.Read, C.Handle), C.Holder);
  }
}

} // namespace
