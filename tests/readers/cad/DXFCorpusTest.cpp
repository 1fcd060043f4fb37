#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFObjectNames.h"

namespace {

std::string ReadFile(const std::filesystem::path& APath) {
  std::ifstream F(APath, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// Kind counts per block (upper-case name; entities of ENTITIES under *MODEL_SPACE or
// *PAPER_SPACE).
using TBlockCounts = std::map<std::string, std::map<std::string, int>>;

// Model and paper space under one name whatever the file calls them.
std::string BlockKey(const std::string& AName) {
  const int32_t Layout = GetLayoutIndexByName(AName);
  return Layout == 0 ? "*MODEL_SPACE" : Layout == 1 ? "*PAPER_SPACE" : Utf8UpperCase(AName);
}

// The model class an entity of that name becomes, as the object-name table maps it; empty for
// names that are read and dropped.
std::string ModelClassOf(const std::string& AName) {
  const TdxfObjectName* Row = FindDXFObjectName(AName);
  return Row && Row->ModelClass && Row->Reader ? std::string(Row->ModelClass().GetClassName())
                                               : std::string();
}

// A plain scan of an ASCII DXF by its group-0 names, without the reader: children inside their
// owners (VERTEX, ATTRIB), a solid HATCH as curve polygon, an array INSERT as multiple insert.
TBlockCounts ScanGroupZero(const std::string& ABytes) {
  std::vector<std::pair<int, std::string>> G;
  std::istringstream In(ABytes);
  std::string C, V;
  while (std::getline(In, C) && std::getline(In, V)) {
    const std::string_view T = TrimView(V);
    G.emplace_back(std::atoi(std::string(TrimView(C)).c_str()), std::string(T));
    if (G.back().first == 0 && T == "EOF") break;
  }
  TBlockCounts R;
  std::string Section, Block;
  for (size_t I = 0; I < G.size(); ++I) {
    if (G[I].first != 0) continue;
    const std::string Name = Utf8UpperCase(G[I].second);
    // The entity's own groups.
    size_t E = I + 1;
    std::map<int, std::string> Own;
    for (; E < G.size() && G[E].first != 0; ++E)
      Own.emplace(G[E].first, G[E].second);
    auto Int = [&Own](int ACode) { return Own.count(ACode) ? std::atoi(Own[ACode].c_str()) : 0; };
    if (Name == "SECTION") {
      Section = Utf8UpperCase(Own[2]);
      continue;
    }
    if (Section == "BLOCKS" && Name == "BLOCK") {
      Block = BlockKey(std::string(TrimView(Own[2])));
      continue;
    }
    if (Name == "ENDBLK" || Name == "VERTEX" || Name == "ATTRIB" || Name == "SEQEND") continue;
    if (Section != "ENTITIES" && Section != "BLOCKS") continue;
    std::string Class = ModelClassOf(Name);
    if (Class.empty()) continue;
    if (Name == "HATCH" && (Int(70) & 1)) Class = "TkvCADCurvePolygon";
    const int Cols = Int(70), Rows = Int(71);
    if (Name == "INSERT" && ((Cols > 0 && Rows > 1) || (Cols > 1 && Rows > 0)))
      Class = "TkvCADMInsert";
    const std::string Owner = Section == "BLOCKS" ? Block
                              : Int(67) != 0      ? "*PAPER_SPACE"
                                                  : "*MODEL_SPACE";
    ++R[Owner][Class];
  }
  return R;
}

TBlockCounts DocumentCounts(TkvDXFConverter* ADoc) {
  TBlockCounts R;
  const TkvDXFGroup* Blocks = ADoc->GetSection(csBlocks);
  for (int32_t I = 0; Blocks && I < Blocks->GetCount(); ++I) {
    const TkvDXFEntity* B = Blocks->GetEntity(I);
    for (int32_t K = 0; K < B->GetCount(); ++K)
      ++R[BlockKey(B->GetName())][std::string(B->GetEntity(K)->GetClass().GetClassName())];
  }
  return R;
}

std::vector<std::filesystem::path> CorpusDxfFiles() {
  std::vector<std::filesystem::path> Files = kvtest::CorpusFiles("dxf", {".dxf"});
  for (const auto& P : kvtest::CorpusFiles("dwg", {".dxf"}))
    Files.push_back(P);
  return Files;
}

} // namespace

// Every DXF of the corpus (and the DXF twins of the DWG files) loads; copies cut short fail with
// the read error and keep what loaded.
TEST(DXFCorpus, EveryFileLoadsAndCopiesCutShortFailCleanly) {
  for (const auto& Path : CorpusDxfFiles()) {
    SCOPED_TRACE(Path.filename().string());
    const std::string Bytes = ReadFile(Path);
    TDxfLoad L = LoadDxf(Bytes);
    EXPECT_FALSE(L.Failed) << L.Error;
    EXPECT_GE(L.Doc->GetLayoutsCount(), 1);
    // The big twins are cut once: their entities are those of the smaller files.
    const bool Twin = Path.parent_path().filename() == "dwg";
    const std::vector<size_t> Cuts =
        Twin ? std::vector<size_t>{Bytes.size() / 2}
             : std::vector<size_t>{Bytes.size() / 3, Bytes.size() * 2 / 3, Bytes.size() - 7};
    for (size_t Cut : Cuts) {
      if (Cut >= Bytes.size()) continue;
      TDxfLoad T = LoadDxf(Bytes.substr(0, Cut));
      if (T.Failed) {
        EXPECT_EQ(T.Error.rfind("DXF read error on line ", 0), 0u) << T.Error;
      }
      EXPECT_GE(T.Doc->GetLayoutsCount(), 1);
    }
  }
}

// Model-space entities of the kinds read so far, as another reader of the same files counts them.
TEST(DXFCorpus, ModelSpaceHoldsTheFilesEntities) {
  struct TCase {
    const char* File;
    std::map<TkvCADEntities, int> Counts;
  } Cases[] = {
      {"3dface.dxf", {{ce3dFace, 44}, {ceLWPolyline, 5}, {ceText, 6}}},
      {"AC1003_LINE_Example.dxf", {{ceArc, 9}, {ceLine, 13}}},
      {"ASCII_R12.dxf", {{ceInsert, 1}, {ceLine, 2}}},
      {"MODEL.dxf", {{cePoint, 1}}},
      {"R12_with_trash_beyond_EOF.dxf", {{ceCircle, 1}}},
      {"bin_dxf_r12.dxf", {{ceLine, 3}}},
      {"bin_dxf_r13.dxf", {{ceLine, 3}}},
      {"bin_dxf_r14.dxf", {{ceLine, 3}}},
      {"colors.dxf", {{ceCircle, 6}, {ceInsert, 4}, {ceLWPolyline, 4}}},
      {"dimension_in_block.dxf", {{ceInsert, 3}, {ceLine, 1}}},
      {"duplicate_handles.dxf", {{ceEllipse, 8}, {ceLine, 111}, {ceInsert, 7}, {ceText, 19}}},
      {"empty_handles.dxf", {{ceLine, 8}}},
      {"hatches_1.dxf", {{ceArc, 6}, {ceLWPolyline, 16}}},
      {"no_layouts.dxf", {{ceSpline, 2}}},
      {"small_r13.dxf", {{cePolyline, 16}}},
      {"text.dxf", {{ceInsert, 1}, {ceLine, 47}, {ceLWPolyline, 78}, {ceText, 62}}},
      {"text_alignments.dxf", {{ceCircle, 32}, {ceLine, 10}, {ceText, 16}}},
      {"valid_lineweights.dxf", {{ceLine, 25}, {ceText, 25}}},
      {"VP4.dxf", {{ceLWPolyline, 2}, {ceText, 4}}},
      {"bin_dxf_r2000.dxf", {{ceText, 1}}},
      {"wipeout_door.dxf",
       {{ceArc, 2}, {ceCircle, 2}, {ceInsert, 2}, {ceLine, 136}, {ceLWPolyline, 2}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.File);
    TDxfLoad L = LoadDxf(ReadFile(kvtest::CorpusFile(std::string("dxf/") + C.File)));
    ASSERT_FALSE(L.Failed) << L.Error;
    std::map<TkvCADEntities, int> Got;
    for (TkvDXFEntity* E : *L.Doc->GetModelSpaceBlock())
      if (C.Counts.count(E->GetEntType())) ++Got[E->GetEntType()];
    EXPECT_EQ(Got, C.Counts);
  }
}

TEST(DXFCorpus, UnicodeLayerNameKeepsItsLetters) {
  TDxfLoad L = LoadDxf(ReadFile(kvtest::CorpusFile("dxf/dxf_unicode.dxf")));
  ASSERT_FALSE(L.Failed) << L.Error;
  // UTF-8 in an R2013 file, and a "\U+" escape decoded.
  EXPECT_NE(L.Doc->GetSection(csLayers)->FindEntByName("Tschüss mit ü"), nullptr);
}

// Per block, the entity kinds of every ASCII corpus DXF equal a plain group-0 scan of the file.
TEST(DXFCorpus, EntityCountsEqualAGroupZeroScan) {
  for (const auto& Path : CorpusDxfFiles()) {
    SCOPED_TRACE(Path.filename().string());
    const std::string Bytes = ReadFile(Path);
    if (Bytes.rfind("AutoCAD Binary DXF", 0) == 0) continue;
    TDxfLoad L = LoadDxf(Bytes);
    ASSERT_FALSE(L.Failed) << L.Error;
    TBlockCounts Want = ScanGroupZero(Bytes), Got = DocumentCounts(L.Doc.get());
    for (auto& [Block, Kinds] : Want) {
      SCOPED_TRACE(Block);
      EXPECT_EQ(Got[Block], Kinds);
    }
  }
}
