// The R9 to R12 reader: small files built record by record for each rule, and the corpus files
// against their DXF twins and the peer's pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "DWG12TestSupport.h"
#include "DWGTestSupport.h"
#include "RenderFrameSupport.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "foundation/kvColors.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/Viewport.h"
#include "model/entities/MInsert.h"
#include "model/kvLines.h"
#include "readers/cad/dwg/DWG12Reader.h"
#include "readers/cad/dwg/DWGConverter.h"
#include "readers/cad/dxf/DXFImage.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwg12_test {

using namespace kvtest;

namespace {

constexpr double Pi = std::numbers::pi;

struct TLoaded {
  std::unique_ptr<TkvDWGImage> Picture;
  std::string Error;
  TkvDXFConverter* Doc() const { return Picture->GetConverter(); }
  TkvDXFBlock* Model() const { return Doc()->GetModelSpaceBlock(); }
  TkvDXFEntity* Entity(int32_t I) const { return Model() ? Model()->GetEntity(I) : nullptr; }
  TkvDXFBlock* Block(const std::string& AName) const { return Doc()->BlockByName(AName); }
};

TLoaded Load(const TDwg12File& AFile) {
  TLoaded L;
  L.Picture = LoadDWG(AFile.Build(), &L.Error);
  return L;
}

// A file of the version with layer "0" (colour 7) and style STANDARD.
TDwg12File File(const std::string& AVersion = "AC1009") {
  TDwg12File F;
  F.Version = AVersion;
  F.Layers.push_back({"0", 0, TDwg12File::LayerData(7)});
  F.Styles.push_back({"STANDARD", 0, TDwg12File::StyleData()});
  return F;
}

// The document straight after the reader, before the end of loading and the picture's steps.
template <class TCheck> void ReadDocument(const TDwg12File& AFile, TCheck ACheck) {
  TkvDXFConverter* C = TkvDXFConverter::NewOf<TkvDWGConverter>();
  const std::vector<uint8_t> Bytes = AFile.Build();
  TMemoryStream S(Bytes);
  {
    Tdwg12Reader R(C, S);
    R.SetVersion(acR12);
    C->SetLoading(true);
    EXPECT_NO_THROW(R.ReadFile());
    // The end of loading drops empty paper layouts, as for every document.
    ACheck(C, R);
    C->SetLoading(false);
  }
  C->Release();
}

} // namespace

TEST(DWG12Tables, EntriesOfEachTable) {
  TDwg12File F = File();
  F.Layers.push_back({"OFF", 0, TDwg12File::LayerData(-7)});
  F.LTypes.push_back(
      {"DASHED", 0, TDwg12File::LTypeData({1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7})});
  F.Layers.push_back({"DASH", 0, TDwg12File::LayerData(3, 0)});
  const TLoaded L = Load(F);
  ASSERT_EQ(L.Error, "");
  auto* Off = L.Doc()->LayerByName("OFF");
  ASSERT_NE(Off, nullptr);
  EXPECT_FALSE(Off->GetVisible());
  EXPECT_EQ(Off->GetColorCAD(), IndexToColorCAD(7));
  auto* Dash = L.Doc()->LayerByName("DASH");
  ASSERT_NE(Dash, nullptr);
  EXPECT_TRUE(Dash->GetVisible());
  ASSERT_NE(Dash->GetLineType(), nullptr);
  EXPECT_EQ(Dash->GetLineType()->GetName(), "DASHED");
  // 14 dashes stored: the first 12 are kept.
  ASSERT_NE(Dash->GetLineType()->GetLines(), nullptr);
  EXPECT_EQ(Dash->GetLineType()->GetLines()->ElementsCount(), 12);
}

TEST(DWG12Tables, NamesAreCutAtTheirFirstZeroWithinTheirWidth) {
  // R9 and R10 names are 32 bytes wide, R12 names 34: a name filling its field is kept whole.
  for (const auto& [Version, Width] : {std::pair{"AC1004", 32}, {"AC1006", 32}, {"AC1009", 34}}) {
    SCOPED_TRACE(Version);
    TDwg12File F = File(Version);
    const std::string Long(size_t(Width), 'N');
    F.Layers.push_back({Long, 0, TDwg12File::LayerData(1)});
    F.Layers.push_back({std::string("AB\0CD", 5), 0, TDwg12File::LayerData(2)});
    const TLoaded L = Load(F);
    ASSERT_EQ(L.Error, "");
    EXPECT_NE(L.Doc()->LayerByName(Long), nullptr);
    ASSERT_NE(L.Doc()->LayerByName("AB"), nullptr);
    EXPECT_EQ(L.Doc()->LayerByName("AB")->GetColorCAD(), IndexToColorCAD(2));
  }
}

TEST(DWG12Tables, BlockEntryNames) {
  TDwg12File F = File();
  F.AddBlock("A", {});
  F.AddBlock("$MODEL_SPACE", {});
  F.AddBlock("*X", {}, 1); // anonymous, 3rd entry
  F.AddBlock("*Y", {}, 1); // 4th
  F.AddBlock("C", {});
  F.AddBlock("IGNORED", {}, 0x80); // 6th
  ReadDocument(F, [](TkvDXFConverter* C, Tdwg11Reader&) {
    for (const char* N : {"A", "*X2", "*Y3", "C", "*U5"})
      EXPECT_NE(C->BlockByName(N), nullptr) << N;
    // The file's model block is the model layout's block.
    EXPECT_EQ(C->GetModelSpaceBlock(), C->BlockByName("*[Model]"));
  });
}

TEST(DWG12Layouts, LayoutBlocksAndDocumentLayouts) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Blocks;
    std::vector<std::string> Layouts; // the layout blocks in order
  } Cases[] = {
      // Without paper-space blocks: the model and paper layout 1; without a model block one is
      // made, first among the layouts.
      {"no layout blocks", {"A"}, {"*[Model]", "*[Layout1]"}},
      {"model only", {"*MODEL_SPACE", "A"}, {"*[Model]", "*[Layout1]"}},
      {"paper blocks",
       {"*Paper_Space", "*MODEL_SPACE", "$PAPER_SPACE2"},
       {"*[Model]", "*[Layout1]", "*[Layout2]"}},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    TDwg12File F = File();
    for (const std::string& B : T.Blocks)
      F.AddBlock(B, {});
    ReadDocument(F, [&T](TkvDXFConverter* C, Tdwg11Reader& R) {
      ASSERT_EQ(R.Layouts().size(), T.Layouts.size());
      ASSERT_EQ(C->GetLayoutsCount(), int32_t(T.Layouts.size()));
      for (size_t I = 0; I < T.Layouts.size(); ++I) {
        EXPECT_EQ(R.Layouts()[I]->GetName(), T.Layouts[I]);
        EXPECT_EQ(C->GetLayout(int32_t(I))->GetPaperSpaceBlock(), R.Layouts()[I]->GetBlock());
      }
      for (const std::string& B : T.Blocks)
        if (B == "A") {
          EXPECT_NE(C->BlockByName(B), nullptr);
        }
    });
  }
}

TEST(DWG12Layouts, PaperSpaceEntitiesGoToTheirLayout) {
  TDwg12File F = File();
  F.AddBlock("*MODEL_SPACE", {});
  F.AddBlock("*PAPER_SPACE", {});
  // Extra flags 4: a paper-space layout word follows the header.
  F.Entities.Add(Rec(2, 0x40, 0, TBytes().U8(4).U16(1).Pt(1, 1, 0)));
  F.Entities.Add(Rec(2, 0, 0, TBytes().Pt(2, 2, 0)));
  ReadDocument(F, [](TkvDXFConverter* C, Tdwg11Reader& R) {
    ASSERT_EQ(R.Layouts().size(), 2u);
    EXPECT_EQ(R.Layouts()[0]->GetBlock()->GetCount(), 1);
    EXPECT_EQ(R.Layouts()[1]->GetBlock()->GetCount(), 1);
  });
}

TEST(DWG12Layouts, ViewportsReadTheirViewFromExtendedData) {
  // Items: five 16-bit integers (the fifth the layout number 2), a frozen layer, two doubles
  // (twist pi/2, height 50) and two points (target, direction).
  TBytes X;
  for (int I = 0; I < 5; ++I)
    X.U8(70).U16(I == 4 ? 2 : 0);
  X.U8(3).I32(0x2A).I32(0);
  X.U8(40).F64(Pi / 2).U8(40).F64(50);
  X.U8(10).Pt(1, 2, 3).U8(11).Pt(0, 0, 1);
  X.U8(99); // an unknown code: only its byte
  TBytes Body;
  Body.U8(2).U16(int(X.size())).Add(X).Pt(5, 5, 0).F64(10).F64(8).U16(1);
  TDwg12File F = File();
  F.AddBlock("*MODEL_SPACE", {});
  F.AddBlock("*PAPER_SPACE", Rec(24, 0x40, 0, Body));
  ReadDocument(F, [](TkvDXFConverter* C, Tdwg11Reader& R) {
    // Layout 2 was made for the viewport's layout number.
    EXPECT_EQ(R.Layouts().size(), 3u);
    TkvDXFBlock* Paper = C->BlockByName("*[Layout1]");
    ASSERT_NE(Paper, nullptr);
    ASSERT_EQ(Paper->GetCount(), 1);
    auto* V = EntityCast<TkvDXFViewport>(Paper->GetEntity(0));
    ASSERT_NE(V, nullptr);
    EXPECT_NEAR(V->GetViewTwistAngle(), 90, 1e-4);
    EXPECT_DOUBLE_EQ(V->GetMSpaceHeight(), 50);
    EXPECT_EQ(V->GetViewTarget(), (TFPoint{1, 2, 3}));
    EXPECT_EQ(V->GetPSpaceCenter(), (TFPoint{5, 5, 0}));
    EXPECT_DOUBLE_EQ(V->GetPSpaceWidth(), 10);
    ASSERT_EQ(V->GetFrozenLayers().GetCount(), 1);
    EXPECT_EQ(V->GetFrozenLayers()[0], 0x2A);
  });
}

TEST(DWG12Sections, VPortTableOfR10AndLaterOnly) {
  for (const char* Version : {"AC1004", "AC1006", "AC1009"}) {
    SCOPED_TRACE(Version);
    const bool R9 = std::string(Version) == "AC1004";
    // The R9 file is an R10 one relabelled: the VPORT record at 0x500 is not read as one.
    TDwg12File F = File(R9 ? "AC1006" : Version);
    F.VPorts.push_back({"*ACTIVE", 0, TBytes().Name("", 216)});
    std::vector<uint8_t> Bytes = F.Build();
    std::memcpy(Bytes.data(), Version, 6);
    std::string Error;
    auto P = LoadDWG(Bytes, &Error);
    ASSERT_EQ(Error, "");
    TkvDXFConverter* C = P->GetConverter();
    ASSERT_NE(C->GetSection(csVPorts), nullptr);
    EXPECT_EQ(C->GetSection(csVPorts)->GetCount(), R9 ? 0 : 1);
    if (!R9) {
      ASSERT_NE(C->GetActiveVPort(), nullptr);
      EXPECT_EQ(C->GetActiveVPort()->GetName(), "*ACTIVE");
    }
  }
}

TEST(DWG12Sections, BlockEndZeroMeansTheEndOfTheFile) {
  TDwg12File F = File();
  F.AddBlock("A", Rec(1, 0, 0, TBytes().Pt(0, 0, 0).Pt(1, 1, 0)));
  F.BlockEndZero = true;
  const TLoaded L = Load(F);
  ASSERT_EQ(L.Error, "");
  ASSERT_NE(L.Block("A"), nullptr);
  EXPECT_EQ(L.Block("A")->GetCount(), 1);
}

TEST(DWG12Sections, RecordsFollowTheirLengthWords) {
  TDwg12File F = File();
  // Length 0 is 8 bytes: the POINT after it is found; a record longer than its data and a kind
  // without a class are passed by their lengths.
  F.Entities.Add(Rec(5, 0, 0, {}, 0, 0));
  F.Entities.Add(Rec(2, 0, 0, TBytes().Pt(1, 2, 3).U8(0xFF).U8(0xFF), 0));
  F.Entities.Add(Rec(200, 0, 0, TBytes().Pt(9, 9, 9)));
  F.Entities.Add(Rec(2, 0, 0, TBytes().Pt(4, 5, 6)));
  const TLoaded L = Load(F);
  ASSERT_EQ(L.Error, "");
  EXPECT_EQ(BlockLines(L.Model()),
            (std::vector<std::string>{"TkvDXFPoint layer=0 (1.000000,2.000000,3.000000)",
                                      "TkvDXFPoint layer=0 (4.000000,5.000000,6.000000)"}));
}

TEST(DWG12Entities, PointsAndElevations) {
  struct TCase {
    const char* Name;
    const char* Version;
    TBytes Records; // inside a block whose BLOCK record pushes elevation 5
    std::string Line;
  } Cases[] = {
      // R9 LINEs are 2D: without bit 4 their Z is the elevation of the records around them.
      {"R9 LINE without bit 4", "AC1004", Rec(1, 0, 0, TBytes().Pt(1, 2).Pt(3, 4)),
       "TkvDXFLine layer=0 (1.000000,2.000000,5.000000)(3.000000,4.000000,5.000000)"},
      {"R9 LINE with its elevation", "AC1004", Rec(1, 4, 0, TBytes().F64(7).Pt(1, 2).Pt(3, 4)),
       "TkvDXFLine layer=0 (1.000000,2.000000,7.000000)(3.000000,4.000000,7.000000)"},
      // R10 and later: bit 4 means 2D points, and no elevation of its own is read.
      {"R12 LINE with bit 4", "AC1009", Rec(1, 4, 0, TBytes().Pt(1, 2).Pt(3, 4)),
       "TkvDXFLine layer=0 (1.000000,2.000000,5.000000)(3.000000,4.000000,5.000000)"},
      {"R12 LINE without", "AC1009", Rec(1, 0, 0, TBytes().Pt(1, 2, 3).Pt(4, 5, 6)),
       "TkvDXFLine layer=0 (1.000000,2.000000,3.000000)(4.000000,5.000000,6.000000)"},
      {"R12 POINT with bit 4", "AC1009", Rec(2, 4, 0, TBytes().Pt(1, 2)),
       "TkvDXFPoint layer=0 (1.000000,2.000000,5.000000)"},
      {"R12 POINT without", "AC1009", Rec(2, 0, 0, TBytes().Pt(1, 2, 3)),
       "TkvDXFPoint layer=0 (1.000000,2.000000,3.000000)"},
      {"R9 3DFACE, Z by corner bits", "AC1004",
       Rec(22, 4, 1 | 4, TBytes().Pt(0, 0, 1).Pt(1, 0).Pt(1, 1, 2).Pt(0, 1)),
       "TkvDXF3dFace layer=0 (0.000000,0.000000,1.000000)(1.000000,0.000000,0.000000)"
       "(1.000000,1.000000,2.000000)(0.000000,1.000000,0.000000)"},
      {"R12 3DFACE with bit 4", "AC1009",
       Rec(22, 4, 0, TBytes().Pt(0, 0).Pt(1, 0).Pt(1, 1).Pt(0, 1)),
       "TkvDXF3dFace layer=0 (0.000000,0.000000,0.000000)(1.000000,0.000000,0.000000)"
       "(1.000000,1.000000,0.000000)(0.000000,1.000000,0.000000)"},
      {"circle", "AC1009", Rec(3, 0, 0, TBytes().Pt(1, 1).F64(2)),
       "TkvDXFCircle layer=0 (1.000000,1.000000,5.000000) r=2.000000"},
      // Angles are stored in radians.
      {"ARC 0 to pi/2", "AC1009", Rec(8, 0, 0, TBytes().Pt(0, 0).F64(1).F64(0).F64(Pi / 2)),
       "TkvDXFArc layer=0 (0.000000,0.000000,5.000000) r=1.000000 0.000000 90.000000"},
      {"text", "AC1009", Rec(7, 0, 0, TBytes().Pt(1, 1).F64(0.5).Str("HI")),
       "TkvDXFText layer=0 (1.000000,1.000000,5.000000) h=0.500000 'HI'"},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    TDwg12File F = File(T.Version);
    F.AddBlock("B", T.Records, 0, 4, TBytes().F64(5));
    const TLoaded L = Load(F);
    ASSERT_EQ(L.Error, "");
    ASSERT_NE(L.Block("B"), nullptr);
    EXPECT_EQ(BlockLines(L.Block("B")), std::vector<std::string>{T.Line});
  }
}

TEST(DWG12Entities, OptionFields) {
  TDwg12File F = File();
  F.AddBlock("B", {});
  // INSERT of block 0 with option $10 alone: a multiple insert, scale last.
  F.Entities.Add(Rec(14, 0, 0x10 | 1, TBytes().U16(0).Pt(1, 1).F64(2).U16(3)));
  // POLYLINE mesh: $40's two Words win over $10 and $20.
  F.Entities.Add(
      Rec(19, 0x80, 1 | 0x10 | 0x20 | 0x40, TBytes().U8(64).U16(2).U16(3).U16(4).U16(5)));
  F.Entities.Add(Rec(20, 0, 8, TBytes().Pt(0, 0).U8(192)));
  // A polyface face: flags 128 and option $100 give four vertex indexes.
  F.Entities.Add(
      Rec(20, 0, 8 | 0x100 | 3,
          TBytes().Pt(0, 0).F64(1).F64(1).U8(128).U16(1).U16(2).U16(3).U16(-4 & 0xFFFF)));
  F.Entities.Add(Rec(17, 0, 0, {}));
  // 65535 x 65535 cells: both counts are kept as read.
  F.Entities.Add(Rec(14, 0, 0x30, TBytes().U16(0).Pt(1, 1).U16(65535).U16(65535)));
  const TLoaded L = Load(F);
  ASSERT_EQ(L.Error, "");
  ASSERT_EQ(L.Model()->GetCount(), 3);
  auto* Big = EntityCast<TkvCADMInsert>(L.Entity(2));
  ASSERT_NE(Big, nullptr);
  EXPECT_EQ(Big->GetNumCols(), 65535);
  EXPECT_EQ(Big->GetNumRows(), 65535);
  auto* M = EntityCast<TkvCADMInsert>(L.Entity(0));
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->GetNumCols(), 3);
  EXPECT_EQ(M->GetScale(), (TFPoint{2, 1, 1}));
  ASSERT_NE(M->GetBlock(), nullptr);
  EXPECT_EQ(M->GetBlock()->GetName(), "B");
  auto* P = EntityCast<TkvDXFPolyline>(L.Entity(1));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->GetMeshM(), 4);
  EXPECT_EQ(P->GetMeshN(), 5);
  ASSERT_EQ(P->GetCount(), 2);
  auto* Face = EntityCast<TkvDXFVertex>(P->GetEntity(1));
  ASSERT_NE(Face, nullptr);
  for (int32_t I = 1; I <= 4; ++I)
    EXPECT_EQ(Face->GetPolyFaceVertexIndex(I), I == 4 ? -4 : I);
  // Vertex flags 64 and more: no widths.
  EXPECT_EQ(Face->GetStartWidth(), 0);
}

TEST(DWG12Entities, CountedStringsAndHandles) {
  TDwg12File F = File();
  // A 300-byte text keeps 256 bytes; the fields after it are read where they are.
  const std::string Long(300, 'x');
  F.Entities.Add(
      Rec(7, 0x20, 1,
          TBytes().U8(10).U8(1).U8(2).Name("", 6).U8(3).U8(4).Pt(1, 1).F64(1).Str(Long).F64(Pi)));
  const TLoaded L = Load(F);
  ASSERT_EQ(L.Error, "");
  auto* T = EntityCast<TkvDXFText>(L.Entity(0));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetText(), Long.substr(0, 256));
  EXPECT_NEAR(T->GetRotation(), 180, 1e-4);
  // A 10-byte handle keeps its low eight bytes.
  EXPECT_EQ(T->GetHandle(), 0x0000000000000304u);
}

TEST(DWG12Links, BlocksAndInserts) {
  TDwg12File F = File();
  // A inserts B, whose block comes later; B inserts itself.
  F.AddBlock("A", Rec(14, 0, 0, TBytes().U16(1).Pt(0, 0)));
  F.AddBlock(
      "B",
      Rec(14, 0, 0, TBytes().U16(1).Pt(1, 1)).Add(Rec(1, 0, 0, TBytes().Pt(0, 0, 0).Pt(1, 0, 0))));
  F.Entities.Add(Rec(14, 0, 0, TBytes().U16(0).Pt(5, 5)));
  // An index beyond the blocks links nothing.
  F.Entities.Add(Rec(14, 0, 0, TBytes().U16(7).Pt(6, 6)));
  const TLoaded L = Load(F);
  ASSERT_EQ(L.Error, "");
  auto* InA = EntityCast<TkvDXFInsert>(L.Block("A")->GetEntity(0));
  ASSERT_NE(InA, nullptr);
  EXPECT_EQ(InA->GetBlock(), L.Block("B"));
  auto* Self = EntityCast<TkvDXFInsert>(L.Block("B")->GetEntity(0));
  ASSERT_NE(Self, nullptr);
  EXPECT_EQ(Self->GetBlock(), L.Block("B"));
  EXPECT_EQ(EntityCast<TkvDXFInsert>(L.Entity(0))->GetBlock(), L.Block("A"));
  EXPECT_EQ(EntityCast<TkvDXFInsert>(L.Entity(1))->GetBlock(), nullptr);
}

TEST(DWG12Links, LongChainOfBlocks) {
  TDwg12File F = File();
  constexpr int N = 10000;
  for (int I = 0; I < N; ++I)
    F.AddBlock("B" + std::to_string(I), I + 1 < N ? Rec(14, 0, 0, TBytes().U16(I + 1).Pt(1, 0))
                                                  : Rec(1, 0, 0, TBytes().Pt(0, 0, 0).Pt(1, 1, 0)));
  F.Entities.Add(Rec(14, 0, 0, TBytes().U16(0).Pt(0, 0)));
  const TLoaded L = Load(F);
  ASSERT_EQ(L.Error, "");
  auto* First = EntityCast<TkvDXFInsert>(L.Block("B0")->GetEntity(0));
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->GetBlock(), L.Block("B1"));
  auto* Last = EntityCast<TkvDXFInsert>(L.Block("B" + std::to_string(N - 2))->GetEntity(0));
  ASSERT_NE(Last, nullptr);
  EXPECT_EQ(Last->GetBlock(), L.Block("B" + std::to_string(N - 1)));
}

TEST(DWG12Errors, ChildRefusedByItsOwnerGoesWithItsOwnChildren) {
  TDwg12File F = File();
  F.AddBlock("B", Rec(1, 0, 0, TBytes().Pt(0, 0, 0).Pt(1, 1, 0)));
  // An insert takes only attributes: its polyline, with the vertex already attached to it, is
  // refused and freed, and neither may be loaded afterwards.
  F.Entities.Add(Rec(14, 0x80, 0, TBytes().U16(0).Pt(5, 5)))
      .Add(Rec(19, 0x80, 0, {}))
      .Add(Rec(20, 0, 0, TBytes().Pt(1, 1)))
      .Add(Rec(17, 0, 0, {}))
      .Add(Rec(17, 0, 0, {}))
      .Add(Rec(2, 0, 0, TBytes().Pt(7, 7, 7)));
  const TLoaded L = Load(F);
  ASSERT_EQ(L.Error, "");
  ASSERT_EQ(L.Model()->GetCount(), 2);
  auto* In = EntityCast<TkvDXFInsert>(L.Entity(0));
  ASSERT_NE(In, nullptr);
  EXPECT_EQ(In->GetBlock(), L.Block("B"));
  EXPECT_EQ(EntityLine(L.Entity(1)), "TkvDXFPoint layer=0 (7.000000,7.000000,7.000000)");
}

TEST(DWG12Errors, BadRecordsFailAndKeepWhatWasRead) {
  struct TCase {
    const char* Name;
    TBytes Entities;
    std::string Message;
  } Cases[] = {
      // Six records inside each other, each pushing an elevation: the fifth push has no room.
      {"elevations nested six deep",
       [] {
         TBytes B;
         for (int I = 0; I < 6; ++I)
           B.Add(Rec(14, 0x80 | 4, 0, TBytes().F64(I).U16(0).Pt(0, 0)));
         return B;
       }(),
       "push more than four elevations"},
      {"paper layout 9 of 2", Rec(2, 0x40, 0, TBytes().U8(4).U16(9).Pt(1, 1, 0)),
       "names paper layout 9"},
      {"truncated record", Rec(7, 0, 0, TBytes().Pt(1, 1).F64(1).U16(60000)), "truncated"},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    TDwg12File F = File();
    F.AddBlock("B", Rec(1, 0, 0, TBytes().Pt(0, 0, 0).Pt(1, 1, 0)));
    F.Entities.Add(Rec(2, 0, 0, TBytes().Pt(7, 7, 7))).Add(T.Entities);
    const TLoaded L = Load(F);
    EXPECT_NE(L.Error.find(T.Message), std::string::npos) << L.Error;
    // What came before stays: the block and the first point.
    ASSERT_NE(L.Block("B"), nullptr);
    EXPECT_EQ(L.Block("B")->GetCount(), 1);
    ASSERT_NE(L.Entity(0), nullptr);
    EXPECT_EQ(EntityLine(L.Entity(0)), "TkvDXFPoint layer=0 (7.000000,7.000000,7.000000)");
  }
}

// ---- the corpus ----

namespace {

// What the twin holds that no record class of these releases reads: the R9 3DLINE, SHAPEs, and
// the R9 polyline whose header is reached through a JUMP record.
const char* const cTwinOnly[] = {
    "+ TkvDXFLine layer=0 (5.000000,9.000000,0.000000)(6.000000,10.000000,1.000000)",
    ("+ TkvDXFPolyline layer=0 flags=1 (5.500000,7.500000,0.000000)b0.000000 "
     "(6.500000,8.500000,0.000000)b0.000000 (7.500000,7.500000,0.000000)b0.000000"),
    "+ TkvDXFShape layer=0 (6.000000,6.000000,0.000000) h=1.000000 ''",
};

std::string UnexpectedDiff(const std::string& ADiff) {
  std::string Rest = ADiff;
  for (const char* Line : cTwinOnly)
    if (size_t At = Rest.find(std::string(Line) + "\n"); At != std::string::npos)
      Rest.erase(At, std::strlen(Line) + 1);
  return Rest;
}

std::vector<std::string> TwinLines(const std::string& AName) {
  auto X = NewCADImage<TkvCADdxfImage>();
  X->LoadFromFile(CorpusFile("dwg/" + AName + ".dxf").string());
  return BlockLines(X->GetConverter()->GetModelSpaceBlock());
}

} // namespace

TEST(DWG12Corpus, FilesMatchTheirDXFTwins) {
  // r10_entities and r2.10_entities are the drawing of r9_entities saved by other releases.
  for (const auto& [Name, Twin] : {std::pair{"r9_entities", "r9_entities"},
                                   {"r11_entities-2d", "r11_entities-2d"},
                                   {"r10_entities", "r9_entities"}}) {
    SCOPED_TRACE(Name);
    std::string Error;
    auto P = LoadDWG(DWGCorpusBytes(std::string(Name) + ".dwg"), &Error);
    ASSERT_EQ(Error, "");
    const std::string Diff =
        LinesDiff(BlockLines(P->GetConverter()->GetModelSpaceBlock()), TwinLines(Twin));
    EXPECT_EQ(UnexpectedDiff(Diff), "") << Diff;
    // The R10 file stores its blocks moved to their base points.
    if (std::string(Name) != Twin) continue;
    auto X = NewCADImage<TkvCADdxfImage>();
    X->LoadFromFile(CorpusFile(std::string("dwg/") + Twin + ".dxf").string());
    for (const char* B : {"BLOCK1", "BLOCK2"}) {
      ASSERT_NE(P->GetConverter()->BlockByName(B), nullptr);
      EXPECT_EQ(BlockLines(P->GetConverter()->BlockByName(B)),
                BlockLines(X->GetConverter()->BlockByName(B)));
    }
  }
}

TEST(DWG12Corpus, EarlyReleaseLoadsWhatItsRecordsHold) {
  std::string Error;
  auto P = LoadDWG(DWGCorpusBytes("r2.10_entities.dwg"), &Error);
  EXPECT_EQ(Error, "");
  // The entities of r9_entities that the early release stores, plus a second POINT; its last
  // block ends in the 32 bytes that are not read (BlockEnd 0), so it keeps only its ATTDEF.
  const std::vector<std::string> Lines = BlockLines(P->GetConverter()->GetModelSpaceBlock());
  EXPECT_EQ(Lines.size(), 12u);
  const std::vector<std::string> R9 = TwinLines("r9_entities");
  for (const std::string& L : Lines)
    if (L != "TkvDXFPoint layer=0 (1.000000,7.000000,0.000000)") {
      EXPECT_TRUE(std::find(R9.begin(), R9.end(), L) != R9.end()) << L;
    }
}

TEST(DWG12Corpus, CopiesCutShortFailCleanly) {
  for (const char* Name :
       {"r9_entities.dwg", "r10_entities.dwg", "r11_entities-2d.dwg", "r2.10_entities.dwg"}) {
    const std::vector<uint8_t> Whole = DWGCorpusBytes(Name);
    for (const double Part : {0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95, 0.999}) {
      SCOPED_TRACE(std::string(Name) + " " + std::to_string(Part));
      std::vector<uint8_t> Cut(Whole.begin(), Whole.begin() + ptrdiff_t(Whole.size() * Part));
      std::string Error;
      auto P = LoadDWG(Cut, &Error);
      EXPECT_FALSE(TkvCADImage::IsLoading());
      EXPECT_EQ(P->GetConverter()->GetStatus(), stDefault);
    }
  }
}

TEST(DWG12Corpus, PicturesMatchThoseOfTheirTwins) {
  // Ours drawn from the DWG in the frame of the peer's picture of the DXF twin: as close as the
  // DXF itself, less what the DWG's records cannot hold (see cTwinOnly).
  for (const auto& [Name, Floor] : {std::pair{"r9_entities", 0.888}, {"r11_entities-2d", 0.902}}) {
    SCOPED_TRACE(Name);
    TFrame F;
    const auto Json = CorpusFile(std::string("ref/dxf/") + Name + ".json");
    ASSERT_TRUE(ReadFrame(Json, F));
    const auto C = DrawInFrame<TkvDWGImage>(CorpusFile(std::string("dwg/") + Name + ".dwg"), F);
    const auto Ref = LoadReference(Json.parent_path() / (std::string(Name) + ".png"));
    const TInkScore M = InkIoU(*C, *Ref, 1);
    const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "dwg12_render";
    std::filesystem::create_directories(Out);
    C->SaveToPngFile((Out / (std::string(Name) + ".png")).string());
    EXPECT_GE(M.IoU, Floor) << "precision " << M.Precision << ", recall " << M.Recall;
  }
}

} // namespace dwg12_test
