// Every corpus drawing (DXF, DWG our reader opens, and the DXF twins of DWG files) written as
// DXF R2000 and DWG R2000, then judged by independent programs: python3-ezdxf audits each DXF
// written and counts its model space by kind, the peer DWG tools read each DWG; our own reader
// draws every written file like the source; ezdxf draws a few written files like their sources.
// The peers run side by side, a few files per process.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "TestSupport.h"
#include "TestSupportInk.h"
#include "WritersTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Leader.h"
#include "platform/Clock.h"
#include "platform/DC.h"
#include "platform/Streams.h"
#include "readers/cad/RenderFrameSupport.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"
#include "writers/CADtoDXF.h"

namespace {

namespace fs = std::filesystem;

// Repairs of ezdxf's auditor that a written file may need because the writer keeps a form the
// format allows on purpose. None today: every written file must pass without a repair.
const std::set<std::string> AcceptedFixes = {};

std::unique_ptr<TkvCADImage> OpenSource(const fs::path& AFile) {
  if (AFile.extension() != ".dwg") return kvtest::OpenDrawing(AFile);
  auto D = NewCADImage<TkvDWGImage>();
  try {
    D->LoadFromFile(AFile.string());
  } catch (const std::exception&) {
    return nullptr; // a version our reader does not open
  }
  return D;
}

std::string Save(TkvCADImage& P, bool ADwg) {
  TWallClockScope Clock([] { return 46082.5; });
  TMemoryStream S;
  if (ADwg)
    NewExport<TkvCADtoDWG>(&P)->SaveToStream(S);
  else {
    auto W = NewExport<TkvCADtoDXF>(&P);
    W->SetVersion(acR2000);
    W->SaveToStream(S);
  }
  return std::string(reinterpret_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
}

std::unique_ptr<TkvCADImage> ReadBack(const std::string& AData, bool ADwg) {
  if (!ADwg) return kvtest::ReadDrawing(AData);
  auto R = NewCADImage<TkvDWGImage>();
  TMemoryStream S;
  S.WriteString(AData);
  S.SetPosition(0);
  R->LoadFromStream(S);
  return R;
}

// The frame of the corpus reference picture, else one of the drawing's extents.
bool FrameOf(const fs::path& AFile, TkvCADImage& P, kvtest::TFrame& F) {
  const fs::path Json = kvtest::CorpusRoot() / "ref" / "dxf" / (AFile.stem().string() + ".json");
  if (kvtest::ReadQuarterFrame(Json, F)) return true;
  const TFRect E = P.Extents();
  if (!(E.Right > E.Left) || !(E.Top > E.Bottom) || E.Right - E.Left > 1e300) return false;
  const double H = 256 * (E.Top - E.Bottom) / (E.Right - E.Left);
  F = {E.Left, E.Bottom, E.Right, E.Top, 256, int32_t(std::clamp(H, 1.0, 1024.0))};
  return true;
}

} // namespace

TEST(WriterPeerCorpus, WrittenFilesPassThePeers) {
  const fs::path Out = fs::path(KV_TEST_OUTPUT_DIR) / "writer_peers";
  fs::remove_all(Out);
  fs::create_directories(Out);
  std::vector<fs::path> Files = kvtest::CorpusFiles("dxf", {".dxf"});
  for (const fs::path& F : kvtest::CorpusFiles("dwg", {".dxf", ".dwg"}))
    Files.push_back(F);
  std::vector<std::string> WrittenDXF, WrittenDWG;
  std::map<std::string, std::map<std::string, int>> Census; // written DXF -> kind -> count
  int32_t Drawn = 0;
  for (const fs::path& File : Files) {
    SCOPED_TRACE(File.filename().string());
    std::unique_ptr<TkvCADImage> P = OpenSource(File);
    if (!P) continue;
    const std::string Name = File.stem().string() + "_" + File.extension().string().substr(1);
    kvtest::TFrame Frame;
    const bool Framed = FrameOf(File, *P, Frame);
    std::unique_ptr<TDC> Original;
    if (Framed) Original = kvtest::DrawModelInFrame(*P, Frame);
    for (const bool Dwg : {false, true}) {
      SCOPED_TRACE(Dwg ? "DWG" : "DXF");
      std::string Data;
      try {
        Data = Save(*P, Dwg);
      } catch (const std::exception& E) {
        ADD_FAILURE() << "not written: " << E.what();
        continue;
      }
      const fs::path Target = Out / (Name + (Dwg ? ".dwg" : ".dxf"));
      kvtest::WriteFileBytes(Target, Data);
      (Dwg ? WrittenDWG : WrittenDXF).push_back(Target.string());
      if (!Dwg) Census[Target.string()] = kvtest::ModelCensus(*P, false);
      std::unique_ptr<TkvCADImage> Back;
      ASSERT_NO_THROW(Back = ReadBack(Data, Dwg));
      if (!Framed) continue;
      // Our reader draws the written file as it draws the source.
      const std::unique_ptr<TDC> Again = kvtest::DrawModelInFrame(*Back, Frame);
      const kvtest::TInkScore Score = kvtest::InkIoU(*Again, *Original, 1);
      ++Drawn;
      if (Score.IoU < 0.99) {
        Original->SaveToPngFile((Out / (Name + "_source.png")).string());
        Again->SaveToPngFile((Out / (Name + (Dwg ? "_dwg.png" : "_dxf.png"))).string());
      }
      EXPECT_GE(Score.IoU, 0.98) << "precision " << Score.Precision << " recall " << Score.Recall;
    }
  }
  EXPECT_GT(Drawn, 60);

  // ezdxf's reader and auditor over every DXF written.
  std::set<std::string> Escaped; // drawings whose names hold escapes
  for (const std::string& Line :
       kvtest::RunPeerInParallel(KV_TEST_DATA_DIR "/../writers/dxf_peer_check.py", WrittenDXF)) {
    const std::string File = kvtest::JsonField(Line, "file");
    SCOPED_TRACE(File);
    // Names outside the code page go out as "\U+" escapes, as the format has them before R2007;
    // ezdxf's normal reader refuses a backslash in a layer name, its recovering reader takes it.
    const std::string Stem = fs::path(File.substr(1, File.size() - 2)).stem().string();
    if (kvtest::JsonField(Line, "mode") == "\"recover\"" &&
        kvtest::JsonField(Line, "refused").find("\\\\U+") != std::string::npos)
      Escaped.insert(Stem);
    else
      EXPECT_EQ(kvtest::JsonField(Line, "mode"), "\"readfile\"") << Line.substr(0, 600);
    EXPECT_EQ(kvtest::JsonField(Line, "errors"), "[]") << Line.substr(0, 600);
    EXPECT_EQ(kvtest::JsonField(Line, "dangling"), "[]");
    const std::string Fixes = kvtest::JsonField(Line, "fixes");
    const std::regex Kind("\"(\\w+):");
    std::string Repaired;
    for (auto It = std::sregex_iterator(Fixes.begin(), Fixes.end(), Kind);
         It != std::sregex_iterator(); ++It)
      if (!AcceptedFixes.count((*It)[1].str())) Repaired += (*It)[1].str() + " ";
    EXPECT_EQ(Repaired, "") << Fixes.substr(0, 600);
    // The model space holds, kind by kind, what our reader finds in the source.
    const std::string Model = kvtest::JsonField(Line, "model");
    const auto It = Census.find(File.substr(1, File.size() - 2));
    ASSERT_NE(It, Census.end());
    for (const auto& [Kind, Count] : It->second) {
      const std::string Key = "\"" + Kind + "\": " + std::to_string(Count);
      EXPECT_NE(Model.find(Key), std::string::npos) << Key << " in " << Model;
    }
    Census.erase(It);
  }
  for (const auto& [File, Kinds] : Census)
    ADD_FAILURE() << File << " not reported by the peer";

  // The peer DWG tools over every DWG written: read without an error, converted to a DXF that
  // ezdxf's auditor takes without an error.
  std::vector<std::string> Args{kvtest::CorpusRoot().parent_path().string() + "/tools/peers"};
  size_t Checked = 0;
  for (const std::string& Line : kvtest::RunPeerInParallel(
           KV_TEST_DATA_DIR "/../writers/dwg_peer_check.py", WrittenDWG, Args.front())) {
    SCOPED_TRACE(kvtest::JsonField(Line, "file"));
    ++Checked;
    EXPECT_EQ(kvtest::JsonField(Line, "errors"), "[]") << Line.substr(0, 600);
    // Every handle written is of an object written, or null, and of the kind its field takes.
    EXPECT_EQ(kvtest::JsonField(Line, "dangling"), "[]");
    EXPECT_EQ(kvtest::JsonField(Line, "misdirected"), "[]");
    EXPECT_EQ(kvtest::JsonField(Line, "rc"), "0");
    const std::string Path = kvtest::JsonField(Line, "file");
    const bool Recovered = kvtest::JsonField(Line, "dxf_errors") == "[\"recovered\"]" &&
                           Escaped.count(fs::path(Path.substr(1, Path.size() - 2)).stem().string());
    if (!Recovered) {
      EXPECT_EQ(kvtest::JsonField(Line, "dxf_errors"), "[]") << Line.substr(0, 600);
    }
  }
  EXPECT_EQ(Checked, WrittenDWG.size());
}

// Links to objects the file does not hold, or that no record is written for, are left out of
// both saves; those to objects written are kept: an arrow block knows the insert that draws a
// leader's arrow, a viewport the handles of frozen layers and of its clip boundary as its file
// named them.
TEST(WriterPeerCorpus, SavesWriteNoHandleOfAnObjectLeftOut) {
  const fs::path Out = fs::path(KV_TEST_OUTPUT_DIR) / "writer_peer_links";
  fs::remove_all(Out);
  fs::create_directories(Out);
  auto P = kvtest::OpenDrawing(fs::path(KV_TEST_DATA_DIR) / "writers" / "dangling_links.dxf");
  const std::string Dxf = Save(*P, false);
  kvtest::WriteFileBytes(Out / "links.dxf", Dxf);
  kvtest::WriteFileBytes(Out / "links.dwg", Save(*P, true));
  const std::string Peers = kvtest::CorpusRoot().parent_path().string() + "/tools/peers";
  for (const auto& [Script, File, Lead] :
       {std::tuple{"dxf_peer_check.py", "links.dxf", std::string()},
        std::tuple{"dwg_peer_check.py", "links.dwg", Peers}}) {
    SCOPED_TRACE(File);
    const std::vector<std::string> Lines = kvtest::RunPeerInParallel(
        std::string(KV_TEST_DATA_DIR "/../writers/") + Script, {(Out / File).string()}, Lead);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(kvtest::JsonField(Lines[0], "errors"), "[]") << Lines[0];
    EXPECT_EQ(kvtest::JsonField(Lines[0], "dangling"), "[]");
    // The leader's arrow block in its dimension-style override names the block record.
    if (!Lead.empty()) {
      EXPECT_EQ(kvtest::JsonField(Lines[0], "misdirected"), "[]");
    }
  }
  // The viewports' links the file holds objects for (the fixture's handles are kept).
  const kvtest::TGroups G = kvtest::ParseGroups(Dxf);
  kvtest::TGroups Frozen, Clipped, Layer;
  for (const std::string Section : {"TABLES", "ENTITIES"})
    for (const kvtest::TGroups& R : kvtest::Records(G, Section))
      if (kvtest::Has(R, 0, "VIEWPORT") && kvtest::Has(R, 5, "33"))
        Frozen = R;
      else if (kvtest::Has(R, 0, "VIEWPORT") && kvtest::Has(R, 5, "34"))
        Clipped = R;
      else if (kvtest::Has(R, 0, "LAYER") && kvtest::Has(R, 2, "FROZEN"))
        Layer = R;
  ASSERT_EQ(kvtest::Values(Layer, 5), std::vector<std::string>{"2F"});
  EXPECT_EQ(kvtest::Values(Frozen, 341), std::vector<std::string>{"2F"});
  EXPECT_EQ(kvtest::Values(Frozen, 340), std::vector<std::string>{"0"});
  EXPECT_EQ(kvtest::Values(Clipped, 340), std::vector<std::string>{"35"});
}

// A DWG save writes each block record under the handle its file gave the record, and the BLOCK
// entity under the block's own, as the DXF save does: the links the drawing keeps as handles (the
// arrow block of a leader's dimension-style override) name the record in both saves.
TEST(WriterPeerCorpus, DWGSaveKeepsTheHandlesOfBlockRecords) {
  auto P = kvtest::OpenDrawing(fs::path(KV_TEST_DATA_DIR) / "writers" / "dangling_links.dxf");
  const std::unique_ptr<TkvCADImage> Back = ReadBack(Save(*P, true), true);
  TkvDXFGroup* Ours = P->GetConverter()->GetSection(csBlocks);
  TkvDXFGroup* Read = Back->GetConverter()->GetSection(csBlocks);
  ASSERT_TRUE(Ours && Read);
  int32_t Compared = 0;
  for (TkvDXFEntity* E : *Ours) {
    auto* B = dynamic_cast<TkvDXFBlock*>(E);
    if (!B || !B->GetBlockRecord()) continue;
    SCOPED_TRACE(B->GetName());
    auto* R = dynamic_cast<TkvDXFBlock*>(Read->FindEntByName(B->GetName()));
    ASSERT_NE(R, nullptr);
    ASSERT_NE(R->GetBlockRecord(), nullptr);
    EXPECT_EQ(R->GetBlockRecord()->GetHandle(), B->GetBlockRecord()->GetHandle());
    EXPECT_EQ(R->GetHandle(), B->GetHandle());
    ++Compared;
  }
  EXPECT_GE(Compared, 3); // the two spaces and the arrow block
}

// ezdxf draws a written DXF in the frame of the source's reference picture as it draws the
// source (where it draws the source like the reference). A few drawings of different kinds: the
// whole corpus takes minutes of the peer's drawing.
TEST(WriterPeerCorpus, PeerDrawsTheWrittenFileLikeTheSource) {
  const fs::path Out = fs::path(KV_TEST_OUTPUT_DIR) / "writer_peer_draw";
  fs::remove_all(Out);
  fs::create_directories(Out);
  const char* const Names[] = {"dxf/hatches_1.dxf",    "dxf/wipeout_door.dxf",
                               "dxf/colors.dxf",       "dxf/3dface.dxf",
                               "dwg/example_2000.dxf", "dxf/POLI-ALL210_12.DXF"};
  std::vector<std::string> Args;
  for (const char* N : Names) {
    const fs::path Source = kvtest::CorpusRoot() / N;
    const std::string Stem = Source.stem().string();
    auto P = kvtest::OpenDrawing(Source);
    const fs::path Written = Out / (Stem + ".dxf");
    kvtest::WriteFileBytes(Written, Save(*P, false));
    const std::string Json = (kvtest::CorpusRoot() / "ref" / "dxf" / (Stem + ".json")).string();
    for (const auto& [Png, Dxf] : {std::pair{Out / (Stem + "_source.png"), Source},
                                   std::pair{Out / (Stem + "_written.png"), Written}}) {
      Args.push_back(Json);
      Args.push_back(Png.string());
      Args.push_back(Dxf.string());
    }
  }
  for (const std::string& Line :
       kvtest::RunPeerInParallel(KV_TEST_DATA_DIR "/../writers/dxf_peer_draw.py", Args, "", 3))
    EXPECT_EQ(kvtest::JsonField(Line, "error"), "null") << Line;
  for (const char* N : Names) {
    const std::string Stem = fs::path(N).stem().string();
    SCOPED_TRACE(Stem);
    const std::string Ref = (kvtest::CorpusRoot() / "ref" / "dxf" / (Stem + ".png")).string();
    auto Score = [&](const std::string& APng) {
      return kvtest::InkIoUOfFiles((Out / APng).string(), Ref);
    };
    const double Source = Score(Stem + "_source.png"), Written = Score(Stem + "_written.png");
    std::printf("ezdxf draws %s: source %.3f, written %.3f\n", Stem.c_str(), Source, Written);
    if (Source >= 0.9) {
      EXPECT_GE(Written, 0.9) << "source " << Source;
    }
    EXPECT_GT(Source, 0.5); // the peer's drawing of the source is the reference's
  }
}

// The spline leader of a DWG file keeps the three vertices the file holds (no hook line that the
// record does not have) and its link to its text, through our reader and both writers.
TEST(WriterPeerCorpus, DWGLeaderKeepsItsPathAndAnnotation) {
  std::unique_ptr<TkvCADImage> P = OpenSource(kvtest::CorpusRoot() / "dwg" / "2000_Leader.dwg");
  ASSERT_NE(P, nullptr);
  auto FindLeader = [](TkvCADImage& AImage) -> TkvDXFLeader* {
    TkvDXFBlock* B = AImage.GetLayout(0)->GetPaperSpaceBlock();
    for (int32_t I = 0; I < B->GetCount(); ++I)
      if (auto* L = dynamic_cast<TkvDXFLeader*>(B->GetEntity(I))) return L;
    return nullptr;
  };
  TkvDXFLeader* L = FindLeader(*P);
  ASSERT_NE(L, nullptr);
  ASSERT_EQ(L->ControlCount(), 3);
  EXPECT_NEAR(L->GetControlPoint(2).X, 15.39139605215153, 1e-9);
  EXPECT_EQ(L->GetAnnotationType(), 0);
  EXPECT_EQ(L->GetAnnotationHandle(), 0x731u);
  const kvtest::TGroups G = kvtest::ParseGroups(Save(*P, false));
  const kvtest::TGroups R = kvtest::FindRecord(G, "ENTITIES", "LEADER");
  EXPECT_EQ(kvtest::Values(R, 76), std::vector<std::string>{"3"});
  EXPECT_EQ(kvtest::Values(R, 340), std::vector<std::string>{"731"});
  // The DWG written reads back alike.
  std::unique_ptr<TkvCADImage> Q = ReadBack(Save(*P, true), true);
  TkvDXFLeader* M = FindLeader(*Q);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->ControlCount(), 3);
  EXPECT_EQ(M->GetAnnotationHandle(), 0x731u);
}
