// The corpus drawings rendered in the frames of their reference pictures; the pictures go to the
// test output folder (dxf_render/NAME.png) to be compared with the references.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "TestSupport.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "platform/DC.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

struct TFrame {
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  int32_t Width = 0, Height = 0;
};

bool ReadFrame(const std::filesystem::path& AJson, TFrame& AFrame) {
  std::ifstream In(AJson);
  std::stringstream S;
  S << In.rdbuf();
  const std::string T = S.str();
  std::smatch M;
  const std::string Num = "\\s*(-?[0-9.eE+-]+)\\s*";
  if (!std::regex_search(
          T, M,
          std::regex("\"box\"\\s*:\\s*\\[" + Num + "," + Num + "," + Num + "," + Num + "\\]")))
    return false;
  AFrame.XMin = std::stod(M[1]);
  AFrame.YMin = std::stod(M[2]);
  AFrame.XMax = std::stod(M[3]);
  AFrame.YMax = std::stod(M[4]);
  if (!std::regex_search(T, M, std::regex("\"width\"\\s*:\\s*([0-9]+)"))) return false;
  AFrame.Width = std::stoi(M[1]);
  if (!std::regex_search(T, M, std::regex("\"height\"\\s*:\\s*([0-9]+)"))) return false;
  AFrame.Height = std::stoi(M[1]);
  return AFrame.Width > 0 && AFrame.Height > 0 && AFrame.XMax > AFrame.XMin;
}

// The DXF of a reference: in dxf/ or, for the twins of DWG files, in dwg/.
std::filesystem::path SourceOf(const std::string& AName) {
  for (const char* Folder : {"dxf", "dwg"})
    for (const char* Ext : {".dxf", ".DXF"}) {
      const std::filesystem::path P = kvtest::CorpusRoot() / Folder / (AName + Ext);
      if (std::filesystem::is_regular_file(P)) return P;
    }
  return {};
}

int CountInk(const TDC& C) {
  int N = 0;
  for (int32_t Y = 0; Y < C.GetHeight(); ++Y)
    for (int32_t X = 0; X < C.GetWidth(); ++X)
      if ((C.GetPixel(X, Y) & 0xFFFFFF) != 0xFFFFFF) ++N;
  return N;
}

} // namespace

TEST(DXFRenderCorpus, ModelSpaceInTheReferenceFrames) {
  const auto Jsons = kvtest::CorpusFiles("ref/dxf", {".json"});
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "dxf_render";
  std::filesystem::create_directories(Out);
  for (const auto& J : Jsons) {
    const std::string Name = J.stem().string();
    SCOPED_TRACE(Name);
    TFrame F;
    ASSERT_TRUE(ReadFrame(J, F));
    const std::filesystem::path Source = SourceOf(Name);
    ASSERT_FALSE(Source.empty());
    auto P = NewCADImage<TkvCADdxfImage>();
    try {
      P->LoadFromFile(Source.string());
    } catch (const std::exception&) {
      // broken files keep what was read
    }
    TkvDXFConverter* Doc = P->GetConverter();
    P->SetCurrentLayout(Doc->GetModelLayout());
    P->SetBackgroundColor(0xFFFFFF);
    P->SetDefaultColor(0);
    P->SetIsShowLineWeight(false);
    P->SetCustomDraw(false);
    // Pixel column i covers x from XMin + i / s; rounding takes the nearest pixel centre.
    const double S = F.Width / (F.XMax - F.XMin);
    TFMatrix M = MakeScaleMatrix(S, -S, S);
    M = MultiplyMatrices(MakeTranslationMatrix(-F.XMin, -F.YMax, 0), M);
    M = MultiplyMatrices(M, MakeTranslationMatrix(-0.5, -0.5, 0));
    P->SetDrawMatrix(M);
    auto C = std::make_unique<TDC>(F.Width, F.Height);
    C->SetAntialias(false);
    P->Draw(*C, {0, 0, F.Width, F.Height});
    EXPECT_TRUE(C->SaveToPngFile((Out / (Name + ".png")).string()));
    // A model space with entities leaves ink in its frame.
    const TkvDXFEntity* Model = Doc->GetModelSpaceBlock();
    if (Model && Model->GetCount() > 0) {
      EXPECT_GT(CountInk(*C), 0);
    }
  }
}
