// The readers of viewports, layouts, table styles, ACIS bodies, tables, proxies, meshes,
// dictionaries, xrecords and materials on records built here bit by bit (R14 to R2004 layouts).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "DWGRecordBuilder.h"
#include "foundation/ExtData.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/PlotSettings.h"
#include "model/Viewport.h"
#include "model/entities/AcadTable.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/DocumentObjects.h"
#include "model/entities/Face3D.h"
#include "model/entities/Insert.h"
#include "model/entities/Material.h"
#include "model/entities/Proxy.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "readers/cad/dwg/DWGBodies.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgobject_kinds_test {

using namespace kvtest;

namespace {

using TW = TDWGBitWriter;

constexpr double KindsPi = std::numbers::pi;

void Write3BD(TW& W, const TFPoint& P) {
  W.BD(P.X).BD(P.Y).BD(P.Z);
}

// A reader whose named-object dictionary handle is set, and whose layouts' viewport lists can be
// looked at.
class TKindsReader : public TDWGRecordsReader {
public:
  using TDWGRecordsReader::TDWGRecordsReader;
  void SetNamedObjects(uint64_t AHandle) { FNamedObjects = AHandle; }
  const std::map<uint64_t, std::vector<uint64_t>>& LayoutViewports() const { return FViewports; }
};

using TRecords = TDWGRecords<TKindsReader>;

TDWGRecord ModelEntity(TkvDWGVersion V, uint64_t AHandle, int AType, TDWGBody AData,
                       TDWGBody AHandles = nullptr) {
  return {AHandle, AType, DWGEntityBody(V, {.Mode = 2}, std::move(AData), std::move(AHandles))};
}

// An object record without extended data: common data, AData, then the owner (and before R2004
// the end of the reactors), then AHandles.
TDWGRecord Object(TkvDWGVersion V, uint64_t AHandle, int AType, uint64_t AOwner, TDWGBody AData,
                  TDWGBody AHandles = nullptr) {
  return {AHandle, AType, [=](TW& W) {
            W.BS(0);
            DWGObjectCommon(W, V);
            if (AData) AData(W);
            W.MarkHandles();
            W.H(4, AOwner);
            if (V < acR2004) W.H(3, 0);
            if (AHandles) AHandles(W);
          }};
}

// Extended data of one application: the items' bytes after their size and application handle.
TDWGBody ExtData(uint64_t AApp, std::function<void(TW&)> AItems) {
  return [=](TW& W) {
    TW Items;
    AItems(Items);
    W.BS(uint16_t(Items.Bytes().size()));
    W.H(5, AApp);
    for (uint8_t B : Items.Bytes())
      W.RC(B);
    W.BS(0);
  };
}

// A LAYER record of R2000 named AName.
TDWGRecord LayerRecord(uint64_t AHandle, const std::string& AName) {
  return {AHandle, 51, [=](TW& W) {
            W.BS(0);
            DWGObjectCommon(W, acR2000);
            W.T(AName).B(0).BS(0).B(0);
            W.BS(0).BS(7); // flags, colour
            W.H(4, 0).H(3, 0).H(5, 0).H(5, 0).H(5, 0);
          }};
}

} // namespace

// ---- viewports ----

TEST(DWGViewports, R14ViewComesFromTheExtendedData) {
  const TkvDWGVersion V = acR14;
  const uint64_t Acad = 0x12;
  TDWGEntity E{.Mode = 1};
  E.EED = ExtData(Acad, [](TW& I) {
    I.RC(10).RD(1).RD(2).RD(3); // target
    I.RC(10).RD(0).RD(0).RD(1); // direction
    I.RC(40).RD(KindsPi / 2);   // twist
    I.RC(40).RD(50);            // view height
    I.RC(40).RD(5);             // X offset
    I.RC(40).RD(-3);            // Y offset
    I.RC(40).RD(35);            // lens
    I.RC(40).RD(7);             // front clip
    I.RC(40).RD(8);             // back clip
    I.RC(3).LE(0, 7).RC(0x44);  // a frozen layer (big-endian)
  });
  TRecords O(V, {{0x30, 34,
                  DWGEntityBody(
                      V, E,
                      [](TW& W) {
                        Write3BD(W, {10, 20, 0});
                        W.BD(40).BD(30);
                      },
                      [](TW& W) { W.H(5, 0x66); })}});
  O.R->SetACADAppID(Acad);
  EXPECT_EQ(O.Read(), "");
  auto* VP = EntityCast<TkvDXFViewport>(O.Obj(0x30));
  ASSERT_NE(VP, nullptr);
  EXPECT_EQ(VP->GetPSpaceCenter(), (TFPoint{10, 20, 0}));
  EXPECT_EQ(VP->GetPSpaceWidth(), 40);
  EXPECT_EQ(VP->GetPSpaceHeight(), 30);
  EXPECT_EQ(VP->GetViewTarget(), (TFPoint{1, 2, 3}));
  EXPECT_EQ(VP->GetViewDirection(), (TFPoint{0, 0, 1}));
  EXPECT_FLOAT_EQ(VP->GetViewTwistAngle(), 90);
  EXPECT_EQ(VP->GetMSpaceHeight(), 50);
  EXPECT_EQ(VP->GetMSpaceCenter(), (TFPoint{5, -3, 0}));
  EXPECT_FLOAT_EQ(VP->GetFrontClipPlane(), 7);
  EXPECT_FLOAT_EQ(VP->GetBackClipPlane(), 8);
  ASSERT_EQ(VP->GetFrozenLayers().GetCount(), 1);
  EXPECT_EQ(VP->GetFrozenLayers()[0], 0x44);
  EXPECT_GE(O.R->PaperBlock()->IndexOfEntity(VP), 0);
}

TEST(DWGViewports, R2000FrozenLayersComeBeforeTheClipBoundary) {
  const TkvDWGVersion V = acR2000;
  TRecords O(V, {{0x30, 34,
                  DWGEntityBody(
                      V, {.Mode = 1},
                      [](TW& W) {
                        Write3BD(W, {10, 20, 0});
                        W.BD(40).BD(30);
                        Write3BD(W, {1, 1, 0});      // target
                        Write3BD(W, {0, 0, 1});      // direction
                        W.BD(KindsPi).BD(25);        // twist, view height
                        W.BD(50).BD(2).BD(-2).BD(0); // lens, front, back, snap angle
                        W.RD(4).RD(6);               // view centre
                        W.RD(0).RD(0).RD(1).RD(1).RD(1).RD(1).BS(100);
                        W.BL(3).BL(0x40000).T("");
                        W.RC(0).BB(0);
                        Write3BD(W, {0, 0, 0});
                        Write3BD(W, {1, 0, 0});
                        Write3BD(W, {0, 1, 0});
                        W.BD(0).BS(0);
                      },
                      [](TW& W) {
                        W.H(5, 0x51).H(5, 0x52).H(5, 0x53);
                        W.H(5, 0x99); // the clip boundary: not in the map
                        W.H(5, 0x66).H(5, 0).H(5, 0);
                      })}});
  EXPECT_EQ(O.Read(), "");
  auto* VP = EntityCast<TkvDXFViewport>(O.Obj(0x30));
  ASSERT_NE(VP, nullptr);
  ASSERT_EQ(VP->GetFrozenLayers().GetCount(), 3);
  EXPECT_EQ(VP->GetFrozenLayers()[0], 0x51);
  EXPECT_EQ(VP->GetFrozenLayers()[2], 0x53);
  EXPECT_FLOAT_EQ(VP->GetViewTwistAngle(), 180);
  EXPECT_EQ(VP->GetMSpaceCenter(), (TFPoint{4, 6, 0}));
  EXPECT_EQ(VP->GetMSpaceHeight(), 25);
  EXPECT_EQ(VP->GetFlags(), 0x40000);
  // An unknown boundary leaves the viewport rectangular.
  EXPECT_EQ(VP->GetBoundary(nullptr), nullptr);
}

// ---- layouts ----

namespace {

// A layout record of R2004: the plot settings, the name, the fields stepped over, its viewports.
TDWGRecord Layout(uint64_t AHandle, const std::string& AName, uint64_t ABlockRecord,
                  uint64_t AActive, std::vector<uint64_t> AViewports) {
  const TkvDWGVersion V = acR2004;
  return {AHandle, 82, [=](TW& W) {
            W.BS(0);
            DWGObjectCommon(W, V);
            W.T("Setup").T("printer").BS(0);
            W.BD(1).BD(2).BD(3).BD(4).BD(210).BD(297).T("A4");
            W.BD(0).BD(0);
            W.BS(1).BS(0).BS(5);
            W.BD(0).BD(0).BD(0).BD(0).BD(1).BD(1).T("").BS(0).BD(1).BD(0).BD(0);
            W.BS(0).BS(0).BS(0);
            W.T(AName);
            W.BS(1).BS(0);
            Write3BD(W, {});
            W.RD(0).RD(0).RD(10).RD(10);
            for (int I = 0; I < 3; ++I)
              Write3BD(W, {});
            W.BD(0).BS(0);
            Write3BD(W, {});
            Write3BD(W, {});
            W.BS(uint16_t(AViewports.size()));
            W.H(4, 0x1A); // the layouts dictionary
            W.H(5, 0);    // the plot view
            W.H(5, ABlockRecord);
            W.H(5, AActive);
            W.H(5, 0).H(5, 0);
            for (uint64_t H : AViewports)
              W.H(5, H);
          }};
}

} // namespace

// A dictionary of AVersion: its entries by name and handle.
TDWGRecord Dictionary(TkvDWGVersion V, uint64_t AHandle, uint64_t AOwner,
                      std::vector<std::pair<std::string, uint64_t>> AEntries,
                      std::vector<uint64_t> AReactors = {}) {
  return {AHandle, 42, [=](TW& W) {
            W.BS(0);
            DWGObjectCommon(W, V, int(AReactors.size()));
            W.BL(uint32_t(AEntries.size()));
            if (V == acR14) W.RC(0);
            if (V >= acR2000) W.BS(1).RC(1);
            for (const auto& E : AEntries)
              W.T(E.first);
            W.H(4, AOwner);
            for (uint64_t R : AReactors)
              W.H(4, R);
            if (V < acR2004) W.H(3, 0);
            for (const auto& E : AEntries)
              W.H(2, E.second);
          }};
}

TEST(DWGLayouts, TheyBindTheirBlockRecords) {
  TRecords O(acR2004,
             {Dictionary(acR2004, 0x1A, 0,
                         {{"Model", 0x40}, {"Sheet", 0x41}, {"Again", 0x42}, {"Lost", 0x43}}),
              Layout(0x40, "Model", 0x1F, 0x77, {}), Layout(0x41, "Sheet", 0x20, 0, {0x90, 0x91}),
              Layout(0x42, "Again", 0x1F, 0x78, {0x92}), Layout(0x43, "Lost", 0x99, 0, {0x93})});
  TkvDXFBlockRecord* Model = O.R->ModelBlock()->GetBlockRecord();
  TkvDXFBlockRecord* Paper = O.R->PaperBlock()->GetBlockRecord();
  ASSERT_NE(Model, nullptr);
  ASSERT_NE(Paper, nullptr);
  Model->SetHandle(0x1F);
  Paper->SetHandle(0x20);
  // Read through their dictionary, without the passes that complete the document after them.
  ASSERT_NE(O.R->FindObject(nullptr, 0x1A), nullptr);
  auto* M = EntityCast<TkvDXFLayout>(O.Obj(0x40));
  auto* S = EntityCast<TkvDXFLayout>(O.Obj(0x41));
  auto* Again = EntityCast<TkvDXFLayout>(O.Obj(0x42));
  auto* Lost = EntityCast<TkvDXFLayout>(O.Obj(0x43));
  ASSERT_TRUE(M && S && Again && Lost);
  EXPECT_EQ(M->GetName(), "Model");
  EXPECT_EQ(M->PeekPaperSpaceBlock(), O.R->ModelBlock());
  EXPECT_EQ(S->PeekPaperSpaceBlock(), O.R->PaperBlock());
  EXPECT_EQ(S->GetPlotSettings()->GetPaperSize(), "A4");
  EXPECT_EQ(S->GetPlotSettings()->GetPlotPaperSize().Y, 297);
  // The model's layout sets the active viewport; a second layout of a bound block changes
  // nothing; a layout without block record binds nothing.
  EXPECT_EQ(O.R->GetActiveViewport(), 0x77u);
  EXPECT_EQ(Again->PeekPaperSpaceBlock(), nullptr);
  EXPECT_EQ(Lost->PeekPaperSpaceBlock(), nullptr);
  const auto& VPs = O.R->LayoutViewports();
  ASSERT_EQ(VPs.size(), 1u);
  EXPECT_EQ(VPs.at(0x20), (std::vector<uint64_t>{0x90, 0x91}));
}

// ---- dictionaries and xrecords ----

TEST(DWGDictionaries, WhereTheyGo) {
  const TkvDWGVersion V = acR2000;
  // 0x50: owned by a line (its extension dictionary); 0x51: by nothing; 0x52: by the
  // named-object dictionary; 0x53: owned by nothing, empty.
  TRecords O(V, {ModelEntity(V, 0x20, 19,
                             [](TW& W) {
                               W.B(1).RD(0).BB(3).RD(1).RD(0).BB(3).RD(1); // a line
                               W.B(1).B(1);
                             }),
                 Dictionary(V, 0x0C, 0, {{"ACAD_GROUP", 0x52}}),
                 Dictionary(V, 0x50, 0x20, {{"X", 0x60}}), Dictionary(V, 0x51, 0, {{"Y", 0x61}}),
                 Dictionary(V, 0x52, 0x0C, {}), Dictionary(V, 0x53, 0, {}),
                 Object(V, 0x60, 79, 0x50, [](TW& W) { W.BL(0).BS(0); }),
                 Object(V, 0x61, 79, 0x51, [](TW& W) { W.BL(0).BS(0); })});
  O.R->SetNamedObjects(0x0C);
  EXPECT_EQ(O.Read(), "");
  TkvDXFGroup* Objects = O.Conv()->GetSection(csObjects);
  TkvDXFEntity* Line = O.Obj(0x20);
  ASSERT_TRUE(Objects && Line);
  TkvDXFEntity* X = O.Obj(0x50);
  ASSERT_NE(X, nullptr);
  EXPECT_EQ(Line->GetDictionary(), X);
  EXPECT_EQ(X->GetOwner(), Objects);
  EXPECT_EQ(X->GetName(), "DICTIONARY");
  ASSERT_NE(O.Obj(0x51), nullptr);
  EXPECT_EQ(O.Obj(0x51)->GetOwner(), Objects);
  ASSERT_NE(O.Obj(0x52), nullptr);
  EXPECT_EQ(O.Obj(0x52)->GetOwner(), O.Obj(0x0C));
  EXPECT_EQ(O.Obj(0x52)->GetName(), "ACAD_GROUP");
  // Entries are named after their dictionary's list.
  ASSERT_NE(O.Obj(0x60), nullptr);
  EXPECT_EQ(O.Obj(0x60)->GetName(), "X");
  EXPECT_EQ(O.Obj(0x60)->GetOwner(), X);
  ASSERT_NE(O.Obj(0x53), nullptr);
  EXPECT_EQ(O.Obj(0x53)->GetCount(), 0);
}

TEST(DWGDictionaries, TheNamedObjectDictionaryGivesTheStandardHandlesOnce) {
  const TkvDWGVersion V = acR2004;
  TRecords O(V, {Dictionary(V, 0x0C, 0, {{"ACAD_LAYOUT", 0x1A}, {"ACAD_MATERIAL", 0x1B}}),
                 Dictionary(V, 0x1A, 0x0C, {}), Dictionary(V, 0x1B, 0x0C, {})});
  O.R->SetNamedObjects(0x0C);
  O.R->SetLayoutsDict(0x99); // known from the header
  ASSERT_NE(O.R->FindObject(nullptr, 0x0C), nullptr);
  EXPECT_EQ(O.R->GetLayoutsDict(), 0x99u);
  EXPECT_EQ(O.R->GetMaterialDict(), 0x1Bu);
  ASSERT_NE(O.Obj(0x1B), nullptr);
  EXPECT_EQ(O.Obj(0x1B)->GetName(), "ACAD_MATERIAL");
}

TEST(DWGXRecords, ItemsAreReadByTheirGroupCodes) {
  const TkvDWGVersion V = acR2000;
  auto Items = [](TW& I) {
    I.RS(70).RS(0xFFFE);                  // 16 bits
    I.RS(90).RL(70000);                   // 32 bits
    I.RS(280).RC(7);                      // 8 bits
    I.RS(10).RD(1).RD(2).RD(3);           // a point
    I.RS(40).RD(2.5);                     // a double
    I.RS(1).RS(2).RC(30).RC('h').RC('i'); // a string
    I.RS(330).RL(0x1234).RL(0);           // a handle
  };
  TW Probe;
  Items(Probe);
  const uint32_t Size = uint32_t(Probe.Bytes().size());
  struct TRow {
    uint32_t Size;
    int32_t Count;
  };
  // The announced size bounds the items: one crossing it ends the list.
  for (const TRow& Row : {TRow{Size, 7}, TRow{0, 0}, TRow{Size - 3, 6}}) {
    SCOPED_TRACE(Row.Size);
    TRecords O(V, {Dictionary(V, 0x50, 0, {{"REC", 0x60}}), Object(V, 0x60, 79, 0x50, [&](TW& W) {
                     W.BL(Row.Size);
                     TW Bytes;
                     Items(Bytes);
                     for (uint32_t I = 0; I < Row.Size; ++I)
                       W.RC(Bytes.Bytes()[I]);
                     W.BS(0);
                   })});
    EXPECT_EQ(O.Read(), "");
    auto* X = EntityCast<TkvDXFXRecord>(O.Obj(0x60));
    ASSERT_NE(X, nullptr);
    const TkvCADExtendedData& D = *X->GetData();
    ASSERT_EQ(D.GetDataCount(), Row.Count);
    if (Row.Count < 6) continue;
    EXPECT_EQ(D.GetDataType(0), edtInt16);
    EXPECT_EQ(D.GetDataInt16(0), -2);
    EXPECT_EQ(D.GetDataType(1), edtInt);
    EXPECT_EQ(D.GetDataInt(1), 70000);
    EXPECT_EQ(D.GetDataType(2), edtByte);
    EXPECT_EQ(D.GetDataByte(2), 7);
    EXPECT_EQ(D.GetDataPoint(3), (TFPoint{1, 2, 3}));
    EXPECT_EQ(D.GetDataDouble(4), 2.5);
    EXPECT_EQ(D.GetDataString(5), "hi");
    if (Row.Count == 7) {
      EXPECT_EQ(D.GetDataInt64(6), 0x1234);
    }
  }
}

// ---- ACIS bodies and tables ----

namespace {

constexpr char KindsACISEnd[] = "End\x0E\x02of\x0E\x04"
                                "ACIS\x0D\x04"
                                "data";

// A 3DSOLID of R2000 whose ACIS data are ABody after the two flag bits and the version.
TDWGRecord Solid(uint64_t AHandle, bool AText, uint8_t AVersionByte,
                 std::function<void(TW&)> ABody) {
  return ModelEntity(acR2000, AHandle, 38, [=](TW& W) {
    W.BB(AText ? 1 : 0).RC(AVersionByte);
    if (AVersionByte == 64) W.BD(0);
    ABody(W);
    for (int I = 0; I < 40; ++I) // what follows the data in a record: stepped over by size
      W.RC(0xEE);
  });
}

// Lines of text bytes, ALength bytes in all.
std::string ACISTextBytes(size_t ALength) {
  std::string S;
  while (S.size() < ALength)
    S += S.size() % 50 == 49 ? '\n' : char('a' + S.size() % 26);
  return S;
}

std::string JoinedLines(const TkvDXFACISEntity& B) {
  std::string S;
  for (const std::string& L : B.GetProprietaryData())
    S += L + "\n";
  return S;
}

} // namespace

TEST(DWGBodies, BinaryDataEndAtTheirMarker) {
  struct TRow {
    size_t Before; // bytes before the marker
    bool Marker;
    const char* Case;
  };
  const TRow Rows[] = {{1100, true, "marker in the second block"},
                       {1015, true, "marker across the first two blocks"},
                       {300, false, "no marker: the body is dropped"}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    const std::string Data = ACISTextBytes(Row.Before);
    TRecords O(acR2000, {Solid(0x30, false, 64, [&](TW& W) {
                 for (char C : Data)
                   W.RC(uint8_t(C));
                 if (Row.Marker)
                   for (size_t I = 0; I + 1 < sizeof(KindsACISEnd); ++I)
                     W.RC(uint8_t(KindsACISEnd[I]));
               })});
    const std::string Error = O.Read();
    auto* B = EntityCast<TkvDXFACISEntity>(O.Obj(0x30));
    if (!Row.Marker) {
      EXPECT_NE(Error, "");
      EXPECT_EQ(B, nullptr);
      continue;
    }
    EXPECT_EQ(Error, "");
    ASSERT_NE(B, nullptr);
    // Not binary data: the model takes them as the text they are, up to the marker.
    EXPECT_EQ(JoinedLines(*B), Data.back() == '\n' ? Data : Data + "\n");
  }
}

TEST(DWGBodies, TextDataComeInBlocks) {
  const std::string A = std::string(98, 'x') + "^\t", Bb = std::string(20, 'y');
  TRecords O(acR2000, {Solid(0x30, true, 64,
                             [&](TW& W) {
                               for (const std::string* S : {&A, &Bb}) {
                                 W.BL(uint32_t(S->size()));
                                 for (char C : *S)
                                   W.RC(uint8_t(C));
                               }
                               W.BL(0);
                             }),
                       Solid(0x31, true, 0x41, [](TW& W) {})});
  EXPECT_EQ(O.Read(), "");
  auto* B = EntityCast<TkvDXFACISEntity>(O.Obj(0x30));
  ASSERT_NE(B, nullptr);
  EXPECT_TRUE(B->GetEncoded());
  // A caret gets a blank after it, a tab becomes a blank.
  ASSERT_EQ(B->GetProprietaryData().size(), 1u);
  EXPECT_EQ(B->GetProprietaryData()[0], std::string(98, 'x') + "^  " + Bb);
  // A version other than 64 holds no data here; the record is read to its end all the same.
  auto* Empty = EntityCast<TkvDXFACISEntity>(O.Obj(0x31));
  ASSERT_NE(Empty, nullptr);
  EXPECT_TRUE(Empty->GetProprietaryData().empty());
}

TEST(DWGTables, ATableIsAnInsertSteppedOverBySize) {
  const TkvDWGVersion V = acR2000;
  TRecords O(V, {LayerRecord(0x40, "L1"),
                 {0x30, 84,
                  DWGEntityBody(
                      V, {.Mode = 2, .Layer = 0x40},
                      [](TW& W) {
                        Write3BD(W, {5, 6, 0});
                        for (int I = 0; I < 30; ++I) // the cells
                          W.RC(0xAB);
                      },
                      [](TW& W) { W.H(5, 0x1F).H(5, 0x77); })}});
  O.R->FindObject(nullptr, 0x40);
  TkvDXFEntity* T = O.R->FindObject(nullptr, 0x30);
  EXPECT_FALSE(O.R->HasObjectError());
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(TkvDXFEntity::EntNameOfClass(T->GetClass().GetClassName()), "INSERT");
  EXPECT_EQ(EntityCast<TkvDXFInsert>(T)->GetPoint(), (TFPoint{5, 6, 0}));
  // The common handles are read where the size says they start, after the cells.
  ASSERT_NE(T->GetLayer(), nullptr);
  EXPECT_EQ(T->GetLayer()->GetName(), "L1");
}

TEST(DWGTables, TableStyleBorders) {
  const TkvDWGVersion V = acR2004;
  TRecords O(V, {Object(
                    V, 0x50, 90, 0,
                    [](TW& W) {
                      W.T("styled").BS(1).BS(0).BD(0.5).BD(0.25).B(1).B(0);
                      for (int Cell = 0; Cell < 3; ++Cell) {
                        W.BD(2 + Cell).BS(5);
                        W.BS(1).BS(256).B(1); // text colour 1, fill by layer
                        for (int I = 0; I < 6; ++I)
                          W.BS(I == 0 ? 0xFFFF : 25).B(I != 1).BS(3);
                      }
                    },
                    [](TW& W) { W.H(5, 0).H(5, 0).H(5, 0); })});
  EXPECT_EQ(O.Read(), "");
  auto* S = EntityCast<TkvDXFAcadTableStyle>(O.Obj(0x50));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetOwner(), O.Conv()->GetSection(csObjects)->FindEntByName("TABLESTYLES"));
  EXPECT_EQ(S->GetDescription(), "styled");
  EXPECT_EQ(S->GetHorzCellMargin(), 0.5);
  EXPECT_TRUE(S->GetTitleSuppressed());
  TkvAcadTableCellStyle* Header = S->GetCellStyle(cttHeader);
  ASSERT_NE(Header, nullptr);
  EXPECT_EQ(Header->GetTextHeight(), 4);
  EXPECT_EQ(Header->GetTextColor().Color, 1u);
  EXPECT_EQ(Header->GetBorderLineWeight(0), -1);
  EXPECT_EQ(Header->GetBorderLineWeight(1), 0.25);
  EXPECT_FALSE(Header->GetBorderVisible(1));
  EXPECT_EQ(Header->GetBorderColor(2).Color, 3u);
}

// ---- proxies and meshes ----

namespace {

// Proxy graphics: the total size, the count, then each command's size, opcode and data.
std::vector<uint8_t> Graphics(const std::vector<std::pair<int32_t, std::function<void(TW&)>>>& A) {
  TW Body;
  for (const auto& [Opcode, Data] : A) {
    TW C;
    Data(C);
    Body.RL(uint32_t(8 + C.Bytes().size())).RL(uint32_t(Opcode));
    for (uint8_t B : C.Bytes())
      Body.RC(B);
  }
  TW G;
  G.RL(uint32_t(8 + Body.Bytes().size())).RL(uint32_t(A.size()));
  for (uint8_t B : Body.Bytes())
    G.RC(B);
  return G.Bytes();
}

void ProxyLine(TW& W) {
  W.RL(2).RD(0).RD(0).RD(0).RD(1).RD(1).RD(0);
}

// Bytes up to a zero, padded to a multiple of four.
void AlignedString(TW& W, const std::string& S) {
  for (char C : S)
    W.RC(uint8_t(C));
  for (size_t N = S.size() + 1; N % 4 != 0; ++N)
    W.RC(0);
  W.RC(0);
}

void ProxyText(TW& W) {
  W.RD(1).RD(2).RD(0).RD(0).RD(0).RD(1).RD(1).RD(0).RD(0);
  AlignedString(W, "abc");
  W.RL(uint32_t(-1)).RL(0);
  W.RD(2.5).RD(1).RD(0);
  W.RD(0).RD(0).RD(0).RL(0);
  AlignedString(W, "romans.shx");
  W.RL(0);
}

// A proxy entity of R2000 with graphics (none when empty).
TDWGRecord Proxy(uint64_t AHandle, std::vector<uint8_t> AGraphics, uint64_t ALayer = 0x41) {
  return {AHandle, 83, [=](TW& W) {
            W.BS(0);
            W.B(!AGraphics.empty());
            if (!AGraphics.empty()) {
              W.RL(uint32_t(AGraphics.size()));
              for (uint8_t B : AGraphics)
                W.RC(B);
            }
            W.BB(2).BL(0).B(1).BS(5).BD(1).BB(0).BB(0).BS(0).RC(29);
            W.RC(0x5A).RC(0x5A); // its own data: stepped over by size
            W.MarkHandles();
            W.H(3, 0);
            W.H(5, ALayer);
          }};
}

} // namespace

TEST(DWGProxies, GraphicsBecomeChildren) {
  TRecords O(acR2000, {LayerRecord(0x40, "L1"), LayerRecord(0x41, "L2"), Proxy(0x30, {}),
                       Proxy(0x31, Graphics({{16, [](TW& W) { W.RL(500); }}, {6, ProxyLine}})),
                       Proxy(0x32, Graphics({{16, [](TW& W) { W.RL(0); }}, {6, ProxyLine}})),
                       Proxy(0x33, Graphics({{11, ProxyText}}))});
  TkvDXFConverter* C = O.Conv();
  TkvDXFGroup* Layers = C->GetSection(csLayers);
  TkvDXFGroup* Styles = C->GetSection(csStyles);
  ASSERT_TRUE(Layers && Styles);
  O.R->FindObject(nullptr, 0x40);
  O.R->FindObject(nullptr, 0x41);
  ASSERT_EQ(Layers->GetCount(), 2);
  // The style table names its font without the extension the graphics give.
  TkvDXFEntity* Romans = AddChild(Styles, MakeEntity<TkvDXFStyle>());
  ASSERT_NE(Romans, nullptr);
  Romans->SetName("R");
  O.R->AddStyleByFont("romans", Romans);
  // Read one by one, into the document as it is.
  for (uint64_t H : {0x30, 0x31, 0x32, 0x33})
    O.R->FindObject(nullptr, H);
  EXPECT_FALSE(O.R->HasObjectError());
  ASSERT_NE(O.Obj(0x30), nullptr);
  EXPECT_EQ(O.Obj(0x30)->GetCount(), 0);
  for (uint64_t H : {0x31, 0x32}) {
    TkvDXFEntity* P = O.Obj(H);
    ASSERT_NE(P, nullptr);
    ASSERT_EQ(P->GetCount(), 1);
    EXPECT_EQ(P->GetEntity(0)->GetColorCAD().Color, 5u); // the proxy's colour
    // Layer 500 of a short table: the proxy's layer (L2); layer 0: the table's first (L1).
    ASSERT_NE(P->GetEntity(0)->GetLayer(), nullptr);
    EXPECT_EQ(P->GetEntity(0)->GetLayer()->GetName(), H == 0x31 ? "L2" : "L1");
  }
  ASSERT_NE(O.Obj(0x33), nullptr);
  ASSERT_EQ(O.Obj(0x33)->GetCount(), 1);
  auto* T = EntityCast<TkvDXFText>(O.Obj(0x33)->GetEntity(0));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetText(), "abc");
  EXPECT_EQ(T->GetStyleRef(), Romans);
  EXPECT_EQ(T->GetHeight(), 2.5);
}

TEST(DWGProxies, GraphicsStringsOfR2007AreUTF16) {
  struct TRow {
    TkvDWGVersion Version;
    std::function<void(TW&)> Bytes;
  };
  const TRow Rows[] = {{acR2004, [](TW& W) { W.RS(2).RC(30).RC(0xE9).RC('a'); }},
                       {acR2007, [](TW& W) { W.RS(2).RS(0xE9).RS('a'); }}};
  for (const TRow& Row : Rows) {
    TW W;
    Row.Bytes(W);
    W.RC(0x77);
    TdwgBitCursor C(W.Bytes());
    TDWGProxyReader R(&C, Row.Version);
    std::string S;
    R.ReadString(S);
    EXPECT_EQ(S, "\xC3\xA9"
                 "a");
    EXPECT_EQ(R.ReadByte(), 0x77);
  }
}

TEST(DWGProxies, AMeshFaceIsA3DFace) {
  const TkvDWGVersion V = acR2000;
  TRecords O(V, {ModelEntity(V, 0x30, 94, [](TW& W) {
               W.BS(2).B(0).BL(0);
               W.BL(4);
               for (const TFPoint& P :
                    {TFPoint{0, 0, 0}, TFPoint{1, 0, 0}, TFPoint{1, 1, 0}, TFPoint{0, 1, 0}})
                 Write3BD(W, P);
               W.BL(5).BL(4).BL(0).BL(1).BL(2).BL(3);
               W.BL(0).BL(0); // edges and creases: stepped over by size
             })});
  EXPECT_EQ(O.Read(), "");
  TkvDXFEntity* M = O.Obj(0x30);
  ASSERT_NE(M, nullptr);
  ASSERT_EQ(M->GetCount(), 1);
  auto* F = EntityCast<TkvDXF3dFace>(M->GetEntity(0));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetFlags(), 16);
  EXPECT_EQ(F->GetPoint2(), (TFPoint{1, 1, 0}));
}

// ---- materials ----

namespace {

// A map whose source is 1 (a file) or 0 (the scene).
void MaterialMap(TW& W, const char* AFile) {
  W.BD(0.5).RC(1).RC(1).RC(1);
  for (int I = 0; I < 16; ++I)
    W.BD(I % 5 == 0 ? 1 : 0);
  W.RC(AFile ? 1 : 0);
  if (AFile) W.T(AFile);
}

TDWGRecord Material(uint64_t AHandle) {
  return {AHandle, 96, [](TW& W) {
            W.BS(0);
            DWGObjectCommon(W, acR2000);
            W.T("Wood").T("a description");
            W.RC(0).BD(0.5);                         // ambient: method 0, no colour
            W.RC(1).BD(1).BL(0xC2000000 | 0x0000FF); // diffuse: an RGB colour
            MaterialMap(W, "wood.jpg");
            W.RC(0).BD(1);
            MaterialMap(W, nullptr);
            W.BD(0.75); // gloss
            MaterialMap(W, nullptr);
            W.BD(0.9);
            MaterialMap(W, nullptr);
            MaterialMap(W, nullptr);
            W.BD(1.5);
            MaterialMap(W, nullptr);
          }};
}

} // namespace

TEST(DWGMaterials, AMaterialOfTheMaterialDictionary) {
  const TkvDWGVersion V = acR2000;
  TRecords O(V, {Dictionary(V, 0x50, 0, {{"Wood", 0x60}}), Material(0x60), Material(0x61)});
  O.R->SetMaterialDict(0x50);
  EXPECT_EQ(O.Read(), "");
  auto* M = EntityCast<TkvDXFMaterial>(O.Obj(0x60));
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->GetOwner(), O.Obj(0x50));
  EXPECT_EQ(M->GetName(), "Wood");
  EXPECT_EQ(M->GetAmbient()->GetMaterialColor()->GetMethod(), 0);
  EXPECT_EQ(M->GetAmbient()->GetMaterialColor()->GetFactor(), 0.5);
  const TkvColorCAD Diffuse = M->GetDiffuse()->GetMaterialColor()->GetColor();
  EXPECT_EQ(Diffuse.Active, acRGBColor);
  EXPECT_EQ(M->GetDiffuse()->GetFileName(), "wood.jpg");
  EXPECT_EQ(M->GetDiffuse()->GetXrecord(), nullptr);
  EXPECT_FLOAT_EQ(M->GetDiffuse()->GetMapper()->GetMatrix(1, 1), 1);
  EXPECT_EQ(M->GetSpecular()->GetGloss(), 0.75);
  EXPECT_EQ(M->GetOpacity()->GetPercent(), 0.9);
  EXPECT_EQ(M->GetRefraction()->GetIndex(), 1.5);
  // Read outside the dictionary it has no owner and stays out of the document.
  EXPECT_EQ(O.Obj(0x61), nullptr);
}

} // namespace dwgobject_kinds_test
