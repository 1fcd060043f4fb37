// The corpus plot files: each loads into one page and is drawn in the frame of its reference
// picture (plot_render/NAME.png in the test output folder), which the ink comparison of the
// shared tools then measures against the reference.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "HPGLTestSupport.h"
#include "TestSupport.h"
#include "foundation/kvGeometryMatrix.h"
#include "platform/DC.h"

namespace {

// The framing hp2xx used: its coordinate range (plotter units) and the picture size.
struct TPlotFrame {
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  int32_t Width = 0, Height = 0;
};

bool ReadPlotFrame(const std::filesystem::path& AJson, TPlotFrame& F) {
  const std::string T = kvtest::ReadFileText(AJson);
  double Range[4];
  if (!kvtest::JsonNumbers(T, "coordinate_range_plu", Range)) return false;
  F.X0 = Range[0];
  F.Y0 = Range[1];
  F.X1 = Range[2];
  F.Y1 = Range[3];
  const double W = kvtest::JsonNumber(T, "width"), H = kvtest::JsonNumber(T, "height");
  if (W < 1 || H < 1) return false;
  F.Width = int32_t(W);
  F.Height = int32_t(H);
  return F.X1 > F.X0;
}

std::string PythonWithPillow() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

} // namespace

TEST(HPGLCorpus, EveryPlotLoadsIntoOnePageAndDrawsLikeItsReference) {
  const auto Files = kvtest::CorpusFiles("plot", {".plt"});
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "plot_render";
  std::filesystem::create_directories(Out);
  const std::filesystem::path Tool = kvtest::CorpusRoot().parent_path() / "tools" / "ink_iou.py";
  for (const auto& File : Files) {
    const std::string Name = File.stem().string();
    SCOPED_TRACE(Name);
    auto P = NewCADImage<TkvHPGLImage>();
    ASSERT_NO_THROW(P->LoadFromFile(File.string()));
    TkvDXFConverter* Doc = P->GetConverter();
    ASSERT_EQ(Doc->GetLayoutsCount(), 2); // the model and Page01
    TkvDXFLayout* Page = Doc->GetLayout(1);
    EXPECT_EQ(Page->GetName(), "Page01");
    EXPECT_GT(Page->GetCount(), 0);

    TPlotFrame F;
    ASSERT_TRUE(ReadPlotFrame(kvtest::CorpusRoot() / "ref" / "plot" / (Name + ".json"), F));
    P->SetCurrentLayout(Page);
    P->SetBackgroundColor(0xFFFFFF);
    P->SetDefaultColor(0);
    P->SetIsShowLineWeight(false);
    P->SetCustomDraw(false);
    // Pixel column 1 + (X - x0) k for X in plotter units, 40 to the millimetre.
    const double K = 1024 / std::max(F.X1 - F.X0, F.Y1 - F.Y0), S = 40 * K;
    TFMatrix M = MakeScaleMatrix(S, -S, S);
    M = MultiplyMatrices(M, MakeTranslationMatrix(1 - F.X0 * K, F.Height - 1 + F.Y0 * K, 0));
    P->SetDrawMatrix(M);
    auto C = std::make_unique<TDC>(F.Width, F.Height);
    C->SetAntialias(false);
    P->Draw(*C, {0, 0, F.Width, F.Height});
    const std::filesystem::path Png = Out / (Name + ".png");
    ASSERT_TRUE(C->SaveToPngFile(Png.string()));

    const kvtest::TCommandOutput Report = kvtest::RunCommand(
        PythonWithPillow() + " '" + Tool.string() + "' '" + Png.string() + "' '" +
        (kvtest::CorpusRoot() / "ref" / "plot" / (Name + ".png")).string() +
        "' --tolerance 2 --min-iou 0 --min-recall 0.9 --json --diff '" +
        (Out / (Name + "_diff.png")).string() + "'");
    std::printf("%s: %s", Name.c_str(), Report.Text.c_str());
    EXPECT_EQ(Report.Status, 0) << Report.Text;
  }
}

TEST(HPGLCorpus, DamagedCopiesLoadWhatIsIntact) {
  auto PointsOf = [](const kvplot::TReaderRun& R) {
    int64_t N = 0;
    for (int32_t L = 1; L < R.Doc->GetLayoutsCount(); ++L)
      for (TkvDXFEntity* E : R.Page(L))
        if (auto* F = dynamic_cast<TkvFlatEntity*>(E)) N += F->PCount();
    return N;
  };
  for (const auto& File : kvtest::CorpusFiles("plot", {".plt"})) {
    SCOPED_TRACE(File.filename().string());
    std::ifstream In(File, std::ios::binary);
    const std::string Bytes(std::istreambuf_iterator<char>(In), {});
    const int64_t Full = PointsOf(kvplot::TReaderRun(Bytes));
    ASSERT_GT(Full, 0);
    // A copy cut short holds what its part of the file draws, and no more.
    int64_t Last = 0;
    for (size_t K = 1; K < 20; ++K) {
      const int64_t N = PointsOf(kvplot::TReaderRun(Bytes.substr(0, Bytes.size() * K / 20)));
      EXPECT_LE(N, Full);
      EXPECT_GE(N + 64, Last) << "cut at " << K << "/20";
      Last = N;
    }
    EXPECT_GT(Last, Full / 2);
    // Bytes flipped at random places: the rest still loads.
    std::mt19937 Random(7);
    for (int32_t Copy = 0; Copy < 8; ++Copy) {
      std::string Damaged = Bytes;
      for (int32_t I = 0; I < 24; ++I)
        Damaged[Random() % Damaged.size()] = char(Random());
      EXPECT_GT(PointsOf(kvplot::TReaderRun(Damaged)), 0);
    }
  }
}
