// Every corpus SVG (and a gzip copy of one) loads or raises one of the reader's two errors,
// also cut short; each is drawn in the frame of the peer's picture and compared by its ink, and
// scores at least its floor (SVGCorpusFloors.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "SVGCorpusFloors.h"
#include "SVGPeerDraw.h"
#include "SVGTestSupport.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "readers/svg_dwf_stl/SVGImage.h"
#include "readers/svg_dwf_stl/SVGReader.h"

namespace {

std::string FileText(const std::filesystem::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Loads the bytes; a failure must be one of the reader's own two errors.
std::unique_ptr<TkvSVGImage> LoadBytes(const std::string& ABytes, const std::string& AName) {
  auto P = NewCADImage<TkvSVGImage>();
  TMemoryStream S(std::vector<uint8_t>(ABytes.begin(), ABytes.end()));
  try {
    P->LoadFromStream(S);
  } catch (const EsvgParsedError&) {
  } catch (const EsvgLoadError&) {
  } catch (const std::exception& E) {
    ADD_FAILURE() << AName << ": " << E.what();
  }
  return P;
}

// The frame of the peer's picture: the root's width and height, else its view box (SVG units,
// Y down); false when neither is a plain number.
bool SvgFrame(const std::string& AText, double& X, double& Y, double& W, double& H) {
  std::smatch M;
  if (!std::regex_search(AText, M, std::regex("<svg[^>]*>"))) return false;
  const std::string Tag = M[0];
  auto Attr = [&](const char* AName, std::string& AValue) {
    std::smatch A;
    if (!std::regex_search(Tag, A,
                           std::regex(std::string("\\s") + AName + "\\s*=\\s*\"([^\"]*)\"")))
      return false;
    AValue = A[1];
    return true;
  };
  std::string WS, HS, VB;
  X = Y = 0;
  if (Attr("width", WS) && Attr("height", HS) &&
      std::regex_match(WS, std::regex("\\s*[0-9.]+(px)?\\s*")) &&
      std::regex_match(HS, std::regex("\\s*[0-9.]+(px)?\\s*"))) {
    W = std::stod(WS);
    H = std::stod(HS);
    return W > 0 && H > 0;
  }
  if (!Attr("viewBox", VB)) return false;
  std::istringstream In(std::regex_replace(VB, std::regex(","), " "));
  In >> X >> Y >> W >> H;
  return !In.fail() && W > 0 && H > 0;
}

} // namespace

TEST(SVGCorpus, EveryFileLoadsAndDraws) {
  const auto Files = kvtest::CorpusFiles("svg", {".svg"});
  ASSERT_FALSE(Files.empty());
  std::map<std::string, double> Floors;
  for (const TSvgCorpusFloor& F : SvgCorpusFloors)
    Floors[F.Name] = F.Floor;
  std::map<std::string, std::pair<int, int>> Share; // folder: files at IoU >= 0.9, files drawn
  double Sum = 0;
  int Drawn = 0;
  // Our pictures and the measures go to the test output folder (svg_render/...).
  const std::filesystem::path OutDir = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "svg_render";
  std::filesystem::create_directories(OutDir);
  std::ofstream Report(OutDir / "iou.txt");
  for (const auto& F : Files) {
    const std::string Text = FileText(F);
    auto P = LoadBytes(Text, F.string());
    // Copies cut short load too.
    LoadBytes(Text.substr(0, Text.size() / 2), F.string() + " (cut)");
    double X, Y, W, H;
    auto Ref = F;
    Ref.replace_extension(".png");
    if (!SvgFrame(Text, X, Y, W, H) || !std::filesystem::exists(Ref)) continue;
    TPngImage Png;
    Png.LoadFromFile(Ref.string());
    TDC RefDC(Png.GetWidth(), Png.GetHeight());
    Png.Draw(RefDC, {0, 0, Png.GetWidth(), Png.GetHeight()});
    auto Ours = kvtest::DrawSVGFrame(*P, X, Y, W, H, Png.GetWidth(), Png.GetHeight());
    const kvtest::TInkScore Score = kvtest::InkIoU(*Ours, RefDC, 1);
    const std::string Folder =
        F.parent_path().lexically_relative(kvtest::CorpusRoot() / "svg").string();
    auto& [Good, All] = Share[Folder];
    ++All;
    Good += Score.IoU >= 0.9 ? 1 : 0;
    Sum += Score.IoU;
    ++Drawn;
    const std::string Name = F.lexically_relative(kvtest::CorpusRoot() / "svg").string();
    std::string Flat = Name;
    for (char& Ch : Flat)
      if (Ch == '/') Ch = '_';
    EXPECT_TRUE(Ours->SaveToPngFile((OutDir / (Flat + ".png")).string()));
    Report << Score.IoU << " " << Name << "\n";
    const auto Floor = Floors.find(Name);
    if (Floor == Floors.end())
      ADD_FAILURE() << Name << " has no floor: add it with tools/svg_corpus_floors.py";
    else
      EXPECT_GE(Score.IoU, Floor->second)
          << Name << " draws worse than before: precision " << Score.Precision << " recall "
          << Score.Recall << " (our picture: " << (OutDir / (Flat + ".png")).string() << ")";
  }
  for (const auto& [Folder, S] : Share)
    Report << "share at IoU >= 0.9: " << Folder << " " << S.first << "/" << S.second << "\n";
  ASSERT_GT(Drawn, 0);
  Report << "mean IoU " << Sum / Drawn << " over " << Drawn << " files\n";
}

TEST(SVGCorpus, GzipCopyLoadsLikeTheFile) {
  const auto File = kvtest::CorpusFile("svg/shapes/rect/simple-case.svg");
  ASSERT_FALSE(File.empty());
  const std::string Text = FileText(File);
  auto Plain = LoadBytes(Text, "plain");
  auto Zipped = LoadBytes(kvtest::Gzip(Text), "gzip");
  const TFRect A = Plain->GetConverter()->GetExtents(), B = Zipped->GetConverter()->GetExtents();
  EXPECT_EQ(A.Left, B.Left);
  EXPECT_EQ(A.Top, B.Top);
  EXPECT_EQ(A.Right, B.Right);
  EXPECT_EQ(A.Bottom, B.Bottom);
}
