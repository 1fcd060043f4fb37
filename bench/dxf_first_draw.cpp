// Drawing a loaded DXF as the viewer does: fitted into a 1920 x 1080 bitmap, antialiased, on
// white. The first draw after a load (which makes what a picture keeps between draws) and the
// draws after it, of our generated drawing and ezdxf's at each size and of the largest corpus DXF.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "DXFBench.h"
#include "platform/DC.h"

namespace {

// The picture's extents fitted into W x H, centred.
TRect FitRect(TkvCADImage& P, int32_t W, int32_t H) {
  const double PW = P.AbsWidth(), PH = P.AbsHeight();
  if (!(PW > 0) || !(PH > 0)) return {0, 0, W, H};
  const double K = std::min(W / PW, H / PH);
  const int32_t RW = int32_t(PW * K), RH = int32_t(PH * K);
  return {(W - RW) / 2, (H - RH) / 2, (W - RW) / 2 + RW, (H - RH) / 2 + RH};
}

void DrawOnce(TkvCADImage& P, TDC& DC) {
  DC.FillRect({0, 0, DC.GetWidth(), DC.GetHeight()}, TBrushSpec::Solid(0xFFFFFF));
  P.Draw(DC, FitRect(P, DC.GetWidth(), DC.GetHeight()));
  DC.Flush();
}

void FirstDraw(benchmark::State& State, const std::filesystem::path& AFile,
               const std::string& AName) {
  if (AFile.empty()) return State.SkipWithError("no input file");
  TDC DC(1920, 1080);
  dxfbench::ResetPeakResident();
  for (auto _ : State) {
    State.PauseTiming();
    auto P = dxfbench::Load(AFile);
    State.ResumeTiming();
    DrawOnce(*P, DC);
    State.PauseTiming();
    P.reset();
    State.ResumeTiming();
  }
  State.counters["peak_MiB"] = dxfbench::PeakResidentMiB();
  // The bitmap, to compare two builds' pictures of the same input.
  if (const char* Dir = std::getenv("KV_BENCH_PNG_DIR"); Dir && *Dir) {
    std::string Name = AName;
    std::replace(Name.begin(), Name.end(), '/', '_');
    DC.SaveToPngFile((std::filesystem::path(Dir) / (Name + ".png")).string());
  }
}

void SecondDraw(benchmark::State& State, const std::filesystem::path& AFile) {
  if (AFile.empty()) return State.SkipWithError("no input file");
  TDC DC(1920, 1080);
  dxfbench::ResetPeakResident();
  auto P = dxfbench::Load(AFile);
  DrawOnce(*P, DC);
  for (auto _ : State)
    DrawOnce(*P, DC);
  State.counters["peak_MiB"] = dxfbench::PeakResidentMiB();
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kvReadersInitialize(); // once, outside every timed load
  std::vector<std::pair<std::string, std::filesystem::path>> Inputs = dxfbench::SizedInputs();
  const std::filesystem::path Corpus = dxfbench::LargestCorpusDXF();
  Inputs.emplace_back("corpus/" + Corpus.filename().string(), Corpus);
  for (const auto& [Name, File] : Inputs) {
    benchmark::RegisterBenchmark(("FirstDraw/" + Name).c_str(), [F = File,
                                                                 N = Name](benchmark::State& S) {
      FirstDraw(S, F, N);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("SecondDraw/" + Name).c_str(), [F = File](benchmark::State& S) {
      SecondDraw(S, F);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
