// The base of the direct writers: the target's folder and name, handles, drawing properties,
// the blocks and paper spaces enumerated, names, and complex entities written as members.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "TestSupport.h"
#include "WritersTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/Viewport.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/Circle.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Line.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDXF.h"
#include "writers/kvDirectExport.h"

namespace {

// A direct writer whose body is the test's, and which lists the entities it is asked to write.
class TProbeExport : public TkvCADDirectExport {
  KV_EXPORT_CLASS(TProbeExport)
public:
  // A copy of what the entity held at the moment of the call. Temporary entities needn't outlive
  // the export, so tests read these fields instead of going through Entity.
  struct TSeen {
    TkvDXFEntity* Entity;
    int Kind;
    bool Temporary;
    TkvDirectExportData Data;
    bool Closed = false;
    bool Is3D = false;
    int32_t Vertices = 0;
    uint64_t Handle = 0;
  };
  // Run by ExportToStream, that is, in the middle of a save; it lets a test query the writer while
  // its target and handles are set up. It may be left empty.
  std::function<void(TProbeExport&)> Body;
  std::vector<TSeen> Seen;

  // Nothing is written. A null D is recorded as default data, and returning true reports the
  // entity as exported.
  bool ExportEntity(TkvDXFEntity* E, PkvDirectExportData D, bool ATemporary) override {
    // Only the low seven bits of the type are kept, so that Kind can be compared with the ce
    // constants.
    TSeen S{E, E->GetEntType() & 0x7F, ATemporary, D ? *D : TkvDirectExportData{}};
    if (auto* P = dynamic_cast<TkvDXFPolyline*>(E)) {
      S.Closed = P->GetClosed();
      S.Is3D = P->GetPolyline3D();
      S.Vertices = P->VertexCount();
      // Flag 32 marks a vertex of a 3D polyline, so each polyline handed to the probe is expected
      // to be built as one.
      for (int32_t I = 0; I < S.Vertices; ++I)
        EXPECT_EQ(P->GetVertex(I)->GetFlags(), 32);
    }
    S.Handle = E->GetHandle();
    Seen.push_back(S);
    return true;
  }
  void ExportToStream(TStream&) override {
    if (Body) Body(*this);
  }
};
KV_EXPORT_CLASS_IMPL(TProbeExport)

TkvDXFBlock* AddBlock(TkvDXFConverter* Doc, const std::string& AName) {
  // The block goes into the document's BLOCKS section, which owns it; the cast gives null if the
  // new entity is no block.
  return dynamic_cast<TkvDXFBlock*>(
      Doc->NewNamedEntity(Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), AName));
}

} // namespace

TEST(DirectExport, TheTargetsFolderAndNameComeFromTheFileWritten) {
  auto P = kvtest::NewDrawing();
  auto W = NewExport<TProbeExport>(P.get());
  std::string Dir, Name;
  int32_t Index = 0;
  // The lambda fills the locals anew at each save, so the checks after a save see the values of
  // that save.
  W->Body = [&](TProbeExport& E) {
    Dir = E.GetPathDir();
    Name = E.GetFileName();
    Index = E.GetExportImageFileIndex();
  };
  TMemoryStream S;
  W->SaveToStream(S);
  // A stream has no file behind it: folder and name are empty and the index is -1, against 1 for a
  // file.
  EXPECT_EQ(Dir, "");
  EXPECT_EQ(Name, "");
  EXPECT_EQ(Index, -1);
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "direct_export";
  std::filesystem::create_directories(Out);
  struct TRow {
    const char* File;
    const char* Name;
  };
  // Only the last extension is cut off: "a.b.dxf" gives "a.b", and a name without one stays whole.
  // The folder comes back without a closing separator.
  for (const TRow& R : {TRow{"plan.dxf", "plan"}, TRow{"plan", "plan"}, TRow{"a.b.dxf", "a.b"}}) {
    W->SaveToFile((Out / R.File).string());
    EXPECT_EQ(Dir, Out.string()) << R.File;
    EXPECT_EQ(Name, R.Name);
    EXPECT_EQ(Index, 1);
  }
}

TEST(DirectExport, TheDocumentsHandleCounterIsPutBack) {
  auto P = kvtest::NewDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  // The export draws new handles from the document's own counter, so the value before the save is
  // what must be found after it.
  const uint64_t Before = Doc->GetMaxHandle();
  auto W = NewExport<TProbeExport>(P.get());
  uint64_t Last = 0;
  W->Body = [&](TProbeExport& E) {
    for (int I = 0; I < 5; ++I)
      Last = E.GetNextHandle();
  };
  TMemoryStream S;
  W->SaveToStream(S);
  // Handles are counted up by one from the document's greatest, so the fifth is Before + 5.
  EXPECT_EQ(Last, Before + 5);
  EXPECT_EQ(Doc->GetMaxHandle(), Before);
  // The error comes after a handle was taken, so the counter has already moved and must be
  // restored while the exception passes through.
  W->Body = [](TProbeExport& E) {
    E.GetNextHandle();
    throw EWriteError("disk full");
  };
  EXPECT_THROW(W->SaveToStream(S), EWriteError);
  EXPECT_EQ(Doc->GetMaxHandle(), Before);
  // The DXF writer too.
  kvtest::SaveDXF(P.get());
  EXPECT_EQ(Doc->GetMaxHandle(), Before);
}

TEST(DirectExport, DrawingPropertiesAndCustomSummaries) {
  auto P = kvtest::NewDrawing();
  auto W = NewExport<TProbeExport>(P.get());
  EXPECT_EQ(W->GetDrwPropTitle(), "Quarnelworks");
  EXPECT_EQ(W->GetDrwPropComments().rfind("Created by Brenmoor Ltd.", 0), 0u);
  EXPECT_EQ(W->GetDrwPropAuthor(), "");
  TkvExportParams Params;
  Params.Version = acR14;
  Params.Title = "T";
  Params.Author = "A";
  Params.Keywords = "K";
  Params.Subjct = "S";
  W->ApplyParams(Params);
  EXPECT_EQ(W->GetVersion(), acR14);
  // Joining four different letters checks all four properties at once: a swapped pair would change
  // the order of "TAKS".
  EXPECT_EQ(W->GetDrwPropTitle() + W->GetDrwPropAuthor() + W->GetDrwPropKeywords() +
                W->GetDrwPropSubject(),
            "TAKS");
  // A title set to empty stays empty and doesn't fall back to the default one.
  W->SetDrwPropTitle("");
  EXPECT_EQ(W->GetDrwPropTitle(), "");
  // The list stops at ten entries: k11 is turned away and k10 stays last. Once k3 is deleted there
  // is room, and k11 is then accepted at the end.
  for (int I = 1; I <= 11; ++I)
    W->AddCustomSummaryInfo("k" + std::to_string(I), "v");
  W->AddCustomSummaryInfo("", "v");
  ASSERT_EQ(W->GetDrwPropCustomSummaryInfo().size(), 10u);
  EXPECT_EQ(W->GetDrwPropCustomSummaryInfo().back().first, "k10");
  W->DeleteCustomSummaryInfo("k3");
  W->AddCustomSummaryInfo("k11", "v");
  EXPECT_EQ(W->GetDrwPropCustomSummaryInfo().back().first, "k11");
}

TEST(DirectExport, NamesByVersion) {
  auto P = kvtest::NewDrawing();
  auto W = NewExport<TkvCADtoDXF>(P.get());
  struct TRow {
    TkvDWGVersion Version;
    const char* Corrected;
    const char* Model;
  };
  // Up to R14 the blank, "#" and "?" each become "_", giving "A_B_1_"; R2000 allows the first two
  // and replaces only "?". The model space's name starts with "$" in R12 and with "*" later.
  for (const TRow& R :
       {TRow{acR12, "A_B_1_", "$MODEL_SPACE"}, TRow{acR14, "A_B_1_", "*MODEL_SPACE"},
        TRow{acR2000, "A B#1_", "*MODEL_SPACE"}}) {
    W->SetVersion(R.Version);
    EXPECT_EQ(W->CorrectName("A B#1?"), R.Corrected) << R.Version;
    EXPECT_EQ(W->GetModelSpaceName(), R.Model);
  }
  // Dimension blocks: the DXF writer keeps their "*", the base writes them as plain names.
  auto Probe = NewExport<TProbeExport>(P.get());
  struct TBlockRow {
    const char* Name;
    const char* Dxf;
    const char* Base;
  };
  // The DXF writer adds a missing "*", so "kvDim5" becomes "*kvDim5". The base drops the star and
  // puts a 0 before the number: "*kvDim12" becomes "kvDim012". Other names pass through both
  // unchanged.
  for (const TBlockRow& R :
       {TBlockRow{"*kvDim12", "*kvDim12", "kvDim012"}, TBlockRow{"kvDim5", "*kvDim5", "kvDim05"},
        TBlockRow{"Door", "Door", "Door"}}) {
    EXPECT_EQ(W->ConvertBlockName(R.Name), R.Dxf);
    EXPECT_EQ(Probe->ConvertBlockName(R.Name), R.Base);
  }
}

TEST(DirectExport, BlocksAndPaperSpacesToWrite) {
  auto P = kvtest::NewDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  AddBlock(Doc, "Door");
  // This block is not expected in the enumeration: the list below goes from Door to the unnamed
  // block and then to Window.
  AddBlock(Doc, "redLine");
  AddBlock(Doc, "");
  AddBlock(Doc, "Window");
  TkvDXFLayout* Third = nullptr;
  while (Doc->GetLayoutsCount() < 3) {
    auto L = MakeEntity<TkvDXFLayout>();
    L->SetName("Layout" + std::to_string(Doc->GetLayoutsCount()));
    // The raw pointer is taken before the move; the document owns the layout from AddLayout on.
    // After the loop Third is the last layout, index 2.
    Third = L.get();
    ASSERT_GE(Doc->AddLayout(std::move(L)), 0);
    Third->GetPaperSpaceBlock();
  }
  P->SetCurrentLayout(Third);
  auto W = NewExport<TProbeExport>(P.get());
  EXPECT_EQ(W->GetPaperSpaceLayout(), Third);
  std::vector<std::pair<std::string, int32_t>> Got;
  // The callback gets -1 for an ordinary block and the layout's index for a paper space; the first
  // argument, 7, is handed through unchanged.
  W->EnumBlocks(7, [&](TkvDXFBlock* B, const std::string& N, int32_t I, int32_t AParam) {
    EXPECT_EQ(AParam, 7);
    Got.emplace_back(N, I);
    if (I >= 0) {
      EXPECT_EQ(B, Doc->GetLayout(I)->PeekPaperSpaceBlock());
    }
  });
  // (The reader made the standard arrow block, which comes first.)
  ASSERT_EQ(Got.size(), 5u);
  EXPECT_EQ(Got[0].first, "_CLOSEDFILLED");
  Got.erase(Got.begin());
  EXPECT_EQ(Got[0], std::make_pair(std::string("Door"), -1));
  // The unnamed block gets a name no named block can have.
  EXPECT_FALSE(Got[1].first.empty());
  EXPECT_NE(Got[1].first, "Door");
  EXPECT_EQ(Got[2], std::make_pair(std::string("Window"), -1));
  EXPECT_EQ(Got[3], std::make_pair(std::string("*PAPER_SPACE1"), 1));
  // With the model current, layout 1 is the main paper space.
  P->SetCurrentLayout(Doc->GetLayout(0));
  // The model has no sheet, so the writer falls back to the first paper layout.
  EXPECT_EQ(W->GetPaperSpaceLayout(), Doc->GetLayout(1));
}

// A paper layout with nothing on its sheet is written by both writers as any other: its LAYOUT
// object, its block record and its paper-space block, which the peers find. (A file read leaves
// such layouts out, ours included: the document drops empty paper layouts when it loads.)
TEST(DirectExport, EmptyPaperLayoutIsWritten) {
  auto P = kvtest::NewDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  for (const char* Name : {"Sheet", "Blank"}) {
    auto L = MakeEntity<TkvDXFLayout>();
    L->SetName(Name);
    Doc->AssignHandle(L.get());
    TkvDXFLayout* Added = L.get();
    ASSERT_GE(Doc->AddLayout(std::move(L)), 0);
    Added->GetPaperSpaceBlock();
  }
  auto Line = MakeEntity<TkvDXFLine>();
  Line->SetPoint1({10, 5, 0});
  Doc->AssignHandle(Line.get());
  Doc->Loads(AddChild(Doc->GetLayout(1)->GetPaperSpaceBlock(), std::move(Line)));
  // Makes sure of the case under test: layout 2, Blank, has a paper-space block with no entities,
  // while layout 1 holds the line.
  ASSERT_EQ(Doc->GetLayout(2)->GetPaperSpaceBlock()->GetCount(), 0);

  const std::string Dxf = kvtest::SaveDXF(P.get());
  const kvtest::TGroups G = kvtest::ParseGroups(Dxf);
  std::string Record; // the block record the blank LAYOUT names
  // Follows the links as a reader would: the LAYOUT object names a block record by handle, the
  // record gives the block's name, and a BLOCK of that name must exist. A LAYOUT has more than one
  // group 330, and the last is the one that points to the record.
  for (const kvtest::TGroups& R : kvtest::Records(G, "OBJECTS"))
    if (R[0].Value == "LAYOUT" && kvtest::Has(R, 1, "Blank"))
      Record = kvtest::Values(R, 330).back();
  ASSERT_FALSE(Record.empty());
  std::string Space;
  for (const kvtest::TGroups& R : kvtest::Records(G, "TABLES"))
    if (R[0].Value == "BLOCK_RECORD" && kvtest::Has(R, 5, Record)) Space = kvtest::Values(R, 2)[0];
  EXPECT_EQ(Space, "*PAPER_SPACE2");
  bool Block = false;
  for (const kvtest::TGroups& R : kvtest::Records(G, "BLOCKS"))
    Block = Block || (R[0].Value == "BLOCK" && kvtest::Has(R, 2, Space));
  EXPECT_TRUE(Block);

  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "empty_layout";
  std::filesystem::create_directories(Out);
  kvtest::WriteFileBytes(Out / "blank.dxf", Dxf);
  const std::vector<uint8_t> Dwg = kvtest::DWGBytes(P.get());
  kvtest::WriteFileBytes(Out / "blank.dwg", std::string(Dwg.begin(), Dwg.end()));
  const auto DxfPeer = kvtest::RunPeerInParallel(KV_TEST_DATA_DIR "/../writers/dxf_peer_check.py",
                                                 {(Out / "blank.dxf").string()});
  ASSERT_EQ(DxfPeer.size(), 1u);
  // The reports are searched as plain text, so these checks depend on the exact spacing and
  // quoting that the peer scripts print.
  EXPECT_NE(DxfPeer[0].find("\"mode\": \"readfile\""), std::string::npos) << DxfPeer[0];
  EXPECT_NE(DxfPeer[0].find("\"errors\": []"), std::string::npos) << DxfPeer[0];
  EXPECT_NE(DxfPeer[0].find("\"Blank\": 0"), std::string::npos) << DxfPeer[0];
  const auto DwgPeer = kvtest::RunPeerInParallel(
      KV_TEST_DATA_DIR "/../writers/dwg_peer_check.py", {(Out / "blank.dwg").string()},
      kvtest::CorpusRoot().parent_path().string() + "/tools/peers");
  ASSERT_EQ(DwgPeer.size(), 1u);
  EXPECT_NE(DwgPeer[0].find("\"rc\": 0"), std::string::npos) << DwgPeer[0];
  EXPECT_NE(DwgPeer[0].find("\"Blank\""), std::string::npos) << DwgPeer[0];
  EXPECT_NE(DwgPeer[0].find("\"dxf_errors\": []"), std::string::npos) << DwgPeer[0];

  // Our readers drop it again on loading, the sheet with its line stays.
  for (bool ReadDwg : {false, true}) {
    // The explicit unique_ptr gives both arms of the conditional the same type.
    const std::unique_ptr<TkvCADImage> Back =
        ReadDwg ? std::unique_ptr<TkvCADImage>(kvtest::ReadDWGBytes(Dwg))
                : kvtest::ReadDrawing(Dxf);
    // The two left are the model and Sheet.
    ASSERT_EQ(Back->GetLayoutsCount(), 2) << ReadDwg;
    EXPECT_EQ(Back->GetLayout(1)->GetName(), "Sheet") << ReadDwg;
  }
}

TEST(DirectExport, ComplexEntitiesAreWrittenAsTheirMembers) {
  auto P = kvtest::NewDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  auto R = MakeEntity<TkvDXFRegion>();
  auto C = MakeEntity<TkvDXFCircle>();
  C->SetPoint({5, 5, 2});
  C->SetRadius(3);
  C->BindAndLoad(Doc);
  Doc->AssignHandle(C.get());
  // The handle is noted before the circle moves into the region, to be compared with that of the
  // polyline written in its place.
  const uint64_t CircleHandle = C->GetHandle();
  R->AddEntity(std::move(C));
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint1({1, 1, 0});
  Doc->AssignHandle(L.get());
  R->AddEntity(std::move(L));
  TkvDXFRegion* Region = AddChild(Doc->GetModelSpaceBlock(), std::move(R));
  auto W = NewExport<TProbeExport>(P.get());
  // The data of the region as a whole: owner 0x10, previous entity 0x20 and next entity 0x30. The
  // members have to fit into that chain.
  const TkvDirectExportData Data = MakeDirectExportData(0x10, 2, 0x20, 0x30, 17, nullptr, 0);
  ASSERT_TRUE(W->ExportGroupEntity(Region, 99, Data));
  ASSERT_EQ(W->Seen.size(), 2u);
  const auto& Curve = W->Seen[0];
  // The circle is written as a temporary, closed 3D polyline that keeps the circle's handle, while
  // the line goes out as itself and is not temporary.
  EXPECT_EQ(Curve.Kind, cePolyline);
  EXPECT_TRUE(Curve.Temporary);
  EXPECT_TRUE(Curve.Closed);
  EXPECT_TRUE(Curve.Is3D);
  EXPECT_GT(Curve.Vertices, 8);
  EXPECT_EQ(Curve.Handle, CircleHandle);
  EXPECT_TRUE(Curve.Data.UseEntCode);
  EXPECT_EQ(Curve.Data.EntDWGCode, 99);
  // The first member takes over the region's link to the previous entity and the last one its link
  // to the next, so the neighbours' chain stays joined around the members.
  EXPECT_EQ(Curve.Data.PrevEntHandle, 0x20u);
  EXPECT_EQ(Curve.Data.OwnerHandle, 0x10u);
  EXPECT_EQ(W->Seen[1].Kind, ceLine);
  EXPECT_FALSE(W->Seen[1].Temporary);
  EXPECT_EQ(W->Seen[1].Data.NextEntHandle, 0x30u);
  // The group made for the export is gone; the members stay the region's.
  EXPECT_EQ(Region->GetGroup(), nullptr);
  EXPECT_EQ(Region->GetCount(), 2);
  // An entity that makes no group.
  TkvDXFLine* Plain = dynamic_cast<TkvDXFLine*>(Region->GetEntity(1));
  // A try block is used instead of EXPECT_THROW because the message is compared too; ADD_FAILURE
  // is reached only if nothing was thrown.
  try {
    W->ExportGroupEntity(Plain, 0, Data);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& E) {
    EXPECT_STREQ(E.what(), "Group is not supported");
  }
}

TEST(DirectExport, SynthesizedObjects) {
  auto P = kvtest::NewDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  TkvDXFLayout* L = Doc->GetLayout(0);
  // The box has left 10, top 40, right 30 and bottom 20, so the viewport below must be 20 by 20
  // with its centre at (20, 30).
  L->SetBox({10, 40, 0, 30, 20, 0});
  auto V = TkvCADDirectExport::CreatePaperSpaceViewport(L, 0x99);
  EXPECT_EQ(V->GetHandle(), 0x99u);
  EXPECT_EQ(V->GetThisID(), 1);
  EXPECT_EQ(V->GetStatusField(), 1);
  EXPECT_EQ(V->GetFlags(), 32800);
  EXPECT_EQ(V->GetPSpaceWidth(), 20);
  EXPECT_EQ(V->GetPSpaceHeight(), 20);
  // The model height equals the paper height, so the sheet is shown at a scale of 1.
  EXPECT_EQ(V->GetMSpaceHeight(), 20);
  EXPECT_EQ(V->GetPSpaceCenter().X, 20);
  EXPECT_EQ(V->GetPSpaceCenter().Y, 30);
  auto W = NewExport<TProbeExport>(P.get());
  auto S = W->CreateDefaultDimStyle(5);
  EXPECT_EQ(S->GetHandle(), 5u);
  // The default style keeps text horizontal inside and outside the extension lines, suppresses no
  // extension or dimension line, and draws no centre mark.
  EXPECT_TRUE(S->GetDIMTIH() && S->GetDIMTOH());
  EXPECT_FALSE(S->GetDIMSE1() || S->GetDIMSE2() || S->GetDIMSD1() || S->GetDIMSD2());
  EXPECT_EQ(S->GetSizeCenterMark(), 0);
}
