#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFObjectNames.h"

namespace {

// ---- a plain scan of the file's groups, without the reader ----

using TGroupList = std::vector<std::pair<int, std::string>>;

// The groups of an ASCII or binary DXF, up to the end of the data or the first group cut short.
// Binary values become text (numbers in decimal); binary chunks become empty.
TGroupList ReadGroups(const std::string& ABytes) {
  TGroupList G;
  if (!ABytes.starts_with(DXFBinarySentinel)) {
    std::istringstream In(ABytes);
    std::string C, V;
    while (std::getline(In, C) && std::getline(In, V))
      G.emplace_back(std::atoi(std::string(TrimView(C)).c_str()), std::string(TrimView(V)));
    return G;
  }
  const auto* B = reinterpret_cast<const uint8_t*>(ABytes.data());
  const size_t N = ABytes.size();
  const int CodeSize = N >= 24 && B[22] == 0 && B[23] == 0 ? 2 : 1;
  auto Le = [B](size_t P, int ASize) {
    uint64_t V = 0;
    for (int I = ASize - 1; I >= 0; --I)
      V = V << 8 | B[P + size_t(I)];
    return V;
  };
  for (size_t P = 22; P + size_t(CodeSize) <= N;) {
    int Code = int(Le(P, CodeSize));
    P += size_t(CodeSize);
    if (CodeSize == 1 && Code == 255) {
      if (P + 2 > N) break;
      Code = int(Le(P, 2));
      P += 2;
    }
    auto In = [Code](int A, int Z) { return Code >= A && Code <= Z; };
    size_t Size = 0;
    if (In(310, 319) || Code == 1004)
      Size = P < N ? 1 + size_t(B[P]) : 1;
    else if (In(10, 59) || In(110, 149) || In(210, 249) || In(460, 469) || In(1010, 1059) ||
             In(160, 169))
      Size = 8;
    else if (In(60, 79) || In(170, 179) || In(270, 289) || In(370, 389) || In(400, 409) ||
             In(1060, 1070))
      Size = 2;
    else if (In(90, 99) || In(420, 429) || In(440, 459) || Code == 1071)
      Size = 4;
    else if (In(290, 299))
      Size = 1;
    std::string V;
    if (Size == 0) {
      const void* Z = std::memchr(B + P, 0, N - P);
      if (!Z) break;
      Size = size_t(static_cast<const uint8_t*>(Z) - (B + P)) + 1;
      V.assign(ABytes, P, Size - 1);
    } else if (P + Size > N)
      break;
    else if (Size == 2)
      V = std::to_string(int16_t(Le(P, 2)));
    else if (Size == 4 && !In(310, 319))
      V = std::to_string(int32_t(Le(P, 4)));
    else if (Size == 1)
      V = std::to_string(B[P]);
    P += Size;
    G.emplace_back(Code, V);
  }
  return G;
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

struct TScan {
  TBlockCounts Counts;
  // The LAYOUT objects by upper-case name: True when the layout is the model's or its block holds
  // entities.
  std::map<std::string, bool> Layouts;
  // Entities counted in a block whose ENDBLK the data lack (a copy cut inside it).
  int OpenBlock = 0;
};

// Children inside their owners (VERTEX, ATTRIB), a solid HATCH as curve polygon, an array INSERT
// as multiple insert.
TScan ScanGroupZero(const TGroupList& G) {
  TScan R;
  std::string Section, Block;
  std::map<std::string, std::string> RecordNames;           // by handle
  std::vector<std::pair<std::string, std::string>> Layouts; // name, record handle
  for (size_t I = 0; I < G.size(); ++I) {
    if (G[I].first != 0) continue;
    const std::string Name = Utf8UpperCase(G[I].second);
    if (Name == "EOF") break;
    // The object's own groups; the owner is the last 330 outside the reactor brackets.
    size_t E = I + 1;
    std::map<int, std::string> Own;
    bool Reactors = false;
    for (; E < G.size() && G[E].first != 0; ++E) {
      if (G[E].first == 102) Reactors = !Reactors;
      if (G[E].first != 330 || !Reactors) Own[G[E].first] = G[E].second;
    }
    auto Int = [&Own](int ACode) { return Own.count(ACode) ? std::atoi(Own[ACode].c_str()) : 0; };
    if (Name == "SECTION") {
      Section = Utf8UpperCase(Own[2]);
      continue;
    }
    if (Name == "BLOCK_RECORD") RecordNames[Utf8UpperCase(Own[5])] = Own[2];
    if (Name == "LAYOUT") Layouts.emplace_back(Own[1], Utf8UpperCase(Own[330]));
    if (Section == "BLOCKS" && Name == "BLOCK") {
      Block = BlockKey(Own[2]);
      R.OpenBlock = 0;
      continue;
    }
    if (Name == "ENDBLK") Block.clear();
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
    ++R.Counts[Owner][Class];
    if (Section == "BLOCKS" && !Block.empty()) ++R.OpenBlock;
  }
  if (Block.empty()) R.OpenBlock = 0;
  for (const auto& [Name, Record] : Layouts) {
    const std::string Key = BlockKey(RecordNames[Record]);
    R.Layouts[Utf8UpperCase(Name)] = Key == "*MODEL_SPACE" || !R.Counts[Key].empty();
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

// The entities of the blocks AScan counts, in the document and in the scan.
std::pair<int, int> Totals(TkvDXFConverter* ADoc, const TScan& AScan) {
  TBlockCounts Got = DocumentCounts(ADoc);
  int Doc = 0, Scan = 0;
  for (const auto& [Block, Kinds] : AScan.Counts)
    for (const auto& [Kind, N] : Kinds) {
      Scan += N;
      Doc += Got[Block][Kind];
    }
  return {Doc, Scan};
}

std::vector<std::filesystem::path> CorpusDxfFiles() {
  std::vector<std::filesystem::path> Files = kvtest::CorpusDXFFiles();
  return Files;
}

} // namespace

// Every DXF of the corpus (and the DXF twins of the DWG files) loads; per block the entity kinds
// equal a plain group-0 scan of the file, and the layouts are the file's LAYOUT objects (each
// that holds entities, and no other).
TEST(DXFCorpus, EveryFileLoadsWithTheEntitiesAndLayoutsOfAGroupZeroScan) {
  int WithLayouts = 0;
  for (const auto& Path : CorpusDxfFiles()) {
    SCOPED_TRACE(Path.filename().string());
    const std::string Bytes = ReadFile(Path);
    TDxfLoad L = LoadDxf(Bytes);
    ASSERT_FALSE(L.Failed) << L.Error;
    const TScan Want = ScanGroupZero(ReadGroups(Bytes));
    // The binary files hold entities: their scan must find them.
    if (Bytes.starts_with(DXFBinarySentinel)) {
      EXPECT_FALSE(Want.Counts.empty());
    }
    TBlockCounts Got = DocumentCounts(L.Doc.get());
    for (const auto& [Block, Kinds] : Want.Counts) {
      SCOPED_TRACE(Block);
      EXPECT_EQ(Got[Block], Kinds);
    }
    ASSERT_GE(L.Doc->GetLayoutsCount(), 1);
    EXPECT_EQ(L.Doc->GetLayout(0)->PeekPaperSpaceBlock(), L.Doc->GetModelSpaceBlock());
    if (Want.Layouts.empty()) continue;
    ++WithLayouts;
    std::set<std::string> Ours;
    for (const std::string& N : LayoutNames(L.Doc.get())) {
      EXPECT_TRUE(Want.Layouts.count(Utf8UpperCase(N))) << N;
      Ours.insert(Utf8UpperCase(N));
    }
    for (const auto& [N, Used] : Want.Layouts)
      if (Used) {
        EXPECT_TRUE(Ours.count(N)) << N;
      }
  }
  EXPECT_GT(WithLayouts, 20);
}

// Copies cut at several offsets raise the read error and keep what they hold whole: every
// entity of the scan of the cut bytes except the one cut through, or the block cut through.
TEST(DXFCorpus, CopiesCutShortFailAndKeepWhatIsWhole) {
  for (const auto& Path : CorpusDxfFiles()) {
    SCOPED_TRACE(Path.filename().string());
    const std::string Bytes = ReadFile(Path);
    // The big twins are cut once: their entities are those of the smaller files.
    const bool Twin = Path.parent_path().filename() == "dwg";
    const std::vector<size_t> Cuts =
        Twin ? std::vector<size_t>{Bytes.size() / 2}
             : std::vector<size_t>{Bytes.size() / 3, Bytes.size() * 2 / 3, Bytes.size() - 40};
    for (size_t Cut : Cuts) {
      if (Cut >= Bytes.size() || Cut < 40) continue;
      SCOPED_TRACE(Cut);
      const std::string Part = Bytes.substr(0, Cut);
      TDxfLoad T = LoadDxf(Part);
      // A copy cut beyond the end of the file's data (trash after it) loses nothing.
      if (Part.find("\nEOF") != std::string::npos) continue;
      EXPECT_TRUE(T.Failed);
      EXPECT_EQ(T.Error.rfind("DXF read error on line ", 0), 0u) << T.Error;
      EXPECT_GE(T.Doc->GetLayoutsCount(), 1);
      const TScan Want = ScanGroupZero(ReadGroups(Part));
      const auto [Doc, Scan] = Totals(T.Doc.get(), Want);
      EXPECT_LE(Doc, Scan);
      EXPECT_GE(Doc, Scan - Want.OpenBlock - 1);
    }
  }
}

namespace {

// ACount random bytes holding two line feeds and no other line break.
std::string RandomDamage(std::mt19937& ARandom, size_t ACount) {
  std::string R(ACount, ' ');
  for (char& C : R)
    do
      C = char(ARandom() & 0xFF);
    while (C == '\n' || C == '\r');
  const size_t First = ARandom() % ACount;
  R[First] = '\n';
  R[(First + 1 + ARandom() % (ACount - 1)) % ACount] = '\n';
  return R;
}

} // namespace

// Random bytes holding two line breaks, put at several places inside the ENTITIES section of
// every text file of the corpus and of the bundled sample: each copy loads whole with the same
// entities, or fails with the read error naming a line of the damage or one just after it,
// keeping every entity before the damage but the one it hit.
TEST(DXFCorpus, DamagedCopiesFailAtTheDamageAndKeepWhatCameBefore) {
  std::mt19937 Random(20240611);
  int Failed = 0;
  std::vector<std::filesystem::path> Files = CorpusDxfFiles();
  Files.push_back(std::filesystem::path(KV_TEST_DATA_DIR) / "../../samples/sample.dxf");
  for (const auto& Path : Files) {
    SCOPED_TRACE(Path.filename().string());
    const std::string Bytes = ReadFile(Path);
    if (Bytes.starts_with(DXFBinarySentinel)) continue;
    const size_t From = Bytes.find("\nENTITIES"), To = Bytes.find("\nENDSEC", From);
    if (From == std::string::npos || To == std::string::npos || To - From < 200) continue;
    // The big twins are damaged once: their entities are those of the smaller files.
    const int Places = Path.parent_path().filename() == "dwg" ? 1 : 3;
    for (int I = 0; I < Places; ++I) {
      const size_t At = From + 10 + Random() % (To - From - 10);
      const std::string Damage = RandomDamage(Random, 20 + Random() % 800);
      SCOPED_TRACE(At);
      const std::string Copy = Bytes.substr(0, At) + Damage + Bytes.substr(At);
      TDxfLoad L = LoadDxf(Copy);
      ASSERT_GE(L.Doc->GetLayoutsCount(), 1);
      if (!L.Failed) {
        EXPECT_EQ(DocumentCounts(L.Doc.get()), DocumentCounts(LoadDxf(Bytes).Doc.get()));
        continue;
      }
      ++Failed;
      const int64_t Line = ErrorLine(L.Error), First = LineAt(Copy, At);
      EXPECT_GE(Line, First) << L.Error;
      EXPECT_LE(Line, First + 3) << L.Error;
      const TScan Want = ScanGroupZero(ReadGroups(Bytes.substr(0, At)));
      const auto [Doc, Scan] = Totals(L.Doc.get(), Want);
      EXPECT_LE(Doc, Scan);
      EXPECT_GE(Doc, Scan - 1);
    }
  }
  EXPECT_GT(Failed, 40);
}

TEST(DXFCorpus, UnicodeLayerNameKeepsItsLetters) {
  TDxfLoad L = LoadDxf(ReadFile(kvtest::CorpusFile("dxf/dxf_unicode.dxf")));
  ASSERT_FALSE(L.Failed) << L.Error;
  // UTF-8 in an R2013 file, and a "\U+" escape decoded.
  EXPECT_NE(L.Doc->GetSection(csLayers)->FindEntByName("Tschüss mit ü"), nullptr);
}

// Model-space entities of some files, as another reader of the same files counts them.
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
      {"dimension_in_block.dxf", {{ceDimension, 1}, {ceInsert, 2}, {ceLine, 1}}},
      {"duplicate_handles.dxf", {{ceDimension, 7}, {ceEllipse, 8}, {ceLine, 111}, {ceText, 19}}},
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
