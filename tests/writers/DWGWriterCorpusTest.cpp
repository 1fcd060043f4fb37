// The DWG writer over the real files of the corpus: every DXF, and every DWG our reader opens,
// is written as DWG R2000; our reader reopens each, and the peer DWG tools read each with the
// same entities in model and paper space.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "WritersTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/Proxy.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"

namespace {

namespace fs = std::filesystem;

// The record names of the kinds the writer has a record of its own for.
const std::map<int, std::string>& RecordNames() {
  static const std::map<int, std::string> Names = {
      {ceLine, "LINE"},     {ceCircle, "CIRCLE"},         {ceArc, "ARC"},
      {ceText, "TEXT"},     {ceMText, "MTEXT"},           {ceEllipse, "ELLIPSE"},
      {ceSolid, "SOLID"},   {ceTrace, "TRACE"},           {ce3dFace, "3DFACE"},
      {ceSpline, "SPLINE"}, {ceLWPolyline, "LWPOLYLINE"}, {ceDimension, "DIMENSION_LINEAR"}};
  return Names;
}

// Kind name to count over the model layout and the paper layout the writer writes.
std::map<std::string, int> SourceCounts(TkvCADImage& P) {
  std::map<std::string, int> C;
  TkvDXFLayout* Paper = nullptr;
  if (TkvDXFLayout* Current = P.GetCurrentLayout(); Current && Current != P.GetLayout(0))
    Paper = Current;
  else if (P.GetLayoutsCount() > 1)
    Paper = P.GetLayout(1);
  for (TkvDXFLayout* L : {P.GetLayout(0), Paper}) {
    TkvDXFBlock* B = L ? L->GetPaperSpaceBlock() : nullptr;
    if (!B) continue;
    auto Count = [&C](TkvDXFEntity* E) {
      auto It = RecordNames().find(E->GetEntType() & 0x7F);
      if (It != RecordNames().end()) ++C[It->second];
    };
    for (int32_t I = 0; I < B->GetCount(); ++I) {
      TkvDXFEntity* E = B->GetEntity(I);
      if (!E) continue;
      // Proxies and ACIS bodies go out as the entities they hold.
      if (EntityCast<TkvDXFProxy>(E) || EntityCast<TkvDXFACISEntity>(E)) {
        for (int32_t J = 0; J < E->GetCount(); ++J)
          if (TkvDXFEntity* Member = E->GetEntity(J)) Count(Member);
        continue;
      }
      Count(E);
    }
  }
  return C;
}

std::string CommandOutput(const std::string& ACommand) {
  std::string Out;
  FILE* F = popen(ACommand.c_str(), "r");
  if (!F) return Out;
  char Buf[4096];
  while (size_t N = fread(Buf, 1, sizeof Buf, F))
    Out.append(Buf, N);
  pclose(F);
  return Out;
}

} // namespace

TEST(DWGWriterCorpus, EveryDrawingIsWrittenAndReadBack) {
  const fs::path Out = fs::path(KV_TEST_OUTPUT_DIR) / "dwg_writer";
  fs::remove_all(Out);
  fs::create_directories(Out);
  std::vector<fs::path> Files = kvtest::CorpusFiles("dxf", {".dxf"});
  for (const fs::path& F : kvtest::CorpusFiles("dwg", {".dwg"}))
    Files.push_back(F);
  std::map<std::string, std::map<std::string, int>> Expected;
  int Written = 0;
  for (const fs::path& File : Files) {
    SCOPED_TRACE(File.filename().string());
    std::unique_ptr<TkvCADImage> P;
    if (File.extension() == ".dwg") {
      auto D = NewCADImage<TkvDWGImage>();
      try {
        D->LoadFromFile(File.string());
      } catch (const std::exception&) {
        continue; // a version our reader does not open
      }
      P = std::move(D);
    } else
      P = kvtest::OpenDrawing(File);
    const std::string Name = File.stem().string() + (File.extension() == ".dwg" ? "_dwg" : "_dxf");
    const fs::path Target = Out / (Name + ".dwg");
    TMemoryStream S;
    {
      TWallClockScope Clock([] { return 46082.5; });
      auto W = NewExport<TkvCADtoDWG>(P.get());
      try {
        W->SaveToStream(S);
      } catch (const std::exception& E) {
        ADD_FAILURE() << "not written: " << E.what();
        continue;
      }
    }
    {
      TFileStream F(Target.string(), TFileMode::fmCreate);
      F.Write(S.GetMemory(), S.GetSize());
    }
    ++Written;
    Expected[Target.string()] = SourceCounts(*P);
    auto R = NewCADImage<TkvDWGImage>();
    S.SetPosition(0);
    EXPECT_NO_THROW(R->LoadFromStream(S));
  }
  EXPECT_GT(Written, 40);
  // The peer tools, over every written file at once.
  std::string Command = "/usr/bin/python3 " KV_TEST_DATA_DIR "/../writers/dwg_peer_check.py " +
                        kvtest::CorpusRoot().parent_path().string() + "/tools/peers";
  for (const auto& [Path, Counts] : Expected)
    Command += " '" + Path + "'";
  std::istringstream Lines(CommandOutput(Command + " 2>&1"));
  std::string Line;
  int Checked = 0;
  while (std::getline(Lines, Line)) {
    const size_t At = Line.find("\"file\": \"");
    if (At == std::string::npos) continue;
    const std::string Path = Line.substr(At + 9, Line.find('"', At + 9) - At - 9);
    SCOPED_TRACE(Path);
    ++Checked;
    EXPECT_NE(Line.find("\"errors\": []"), std::string::npos) << Line.substr(0, 600);
    EXPECT_NE(Line.find("\"rc\": 0"), std::string::npos);
    // The peer's converter writes the same entities, and python3-ezdxf's auditor finds nothing.
    EXPECT_NE(Line.find("\"dxf_same\": true"), std::string::npos) << Line.substr(0, 600);
    const bool Audited = Line.find("\"dxf_errors\": []") != std::string::npos ||
                         Line.find("\"dxf_errors\": [\"recovered\"]") != std::string::npos;
    EXPECT_TRUE(Audited) << Line.substr(0, 600);
    for (const auto& [Kind, Count] : Expected[Path]) {
      const std::string Key = "\"" + Kind + "\": " + std::to_string(Count);
      EXPECT_NE(Line.find(Key), std::string::npos) << Key << " in " << Line.substr(0, 600);
    }
  }
  EXPECT_EQ(Checked, Written);
}
