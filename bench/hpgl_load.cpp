// Loading large HPGL/2 plots: generated files of one million vectors, written as PA/PD text and
// as encoded polylines (PE), and the largest corpus plot. The files are written into the build
// folder once (bench-data/hpgl_*.plt); bench/peers/hpgl_compare.py times hp2xx on the same ones.
// Also the short plots whose escape sequences give hostile counts: about a millisecond each, where
// a count taken at its word would cost seconds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HPGLHostileCounts.h"
#include "model/DXFLayout.h"
#include "model/entities/FlatEntity.h"
#include "platform/Streams.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/plot/hpgl/HPGLImage.h"

namespace {

constexpr int64_t cVectors = 1000000;
constexpr int32_t cPerPolyline = 4;

std::string EncodePE(int64_t AValue) {
  uint64_t N = AValue < 0 ? uint64_t(-AValue) * 2 + 1 : uint64_t(AValue) * 2;
  std::string S;
  while (N > 63) {
    S.push_back(char(63 + (N & 63)));
    N >>= 6;
  }
  S.push_back(char(191 + N));
  return S;
}

// Short polylines of four vectors on a grid, every one a little zigzag, with a pen change now
// and then as plots have them.
std::filesystem::path Generate(bool AEncoded) {
  const std::filesystem::path Dir(KV_BENCH_DATA_DIR);
  std::filesystem::create_directories(Dir);
  const std::filesystem::path File = Dir / (AEncoded ? "hpgl_pe_1M.plt" : "hpgl_text_1M.plt");
  if (std::filesystem::exists(File)) return File;
  std::ofstream Out(File.string() + ".part", std::ios::binary);
  Out << "BPINPS33640,23760;SP1;";
  const int64_t Polylines = cVectors / cPerPolyline;
  int64_t X0 = 0, Y0 = 0; // the pen, for the relative encoding
  for (int64_t I = 0; I < Polylines; ++I) {
    // A pen change between encoded polylines would be read as their data.
    if (I % 51200 == 0) Out << "SP" << 1 + (I / 51200) % 6 << ";";
    const int64_t X = (I % 500) * 60, Y = (I / 500) % 500 * 60;
    if (AEncoded) {
      if (I % 256 == 0) Out << "PE";
      Out << "<" << EncodePE(X - X0) << EncodePE(Y - Y0);
      for (int32_t K = 1; K <= cPerPolyline; ++K)
        Out << EncodePE(10) << EncodePE(K % 2 ? 25 : -25);
      X0 = X + 10 * cPerPolyline;
      Y0 = Y;
      if (I % 256 == 255 || I + 1 == Polylines) Out << ";";
    } else {
      Out << "PU" << X << "," << Y << ";PD";
      for (int32_t K = 1; K <= cPerPolyline; ++K)
        Out << X + 10 * K << "," << Y + (K % 2 ? 25 : 0) << (K < cPerPolyline ? "," : ";");
    }
  }
  Out << "PG;";
  Out.close();
  std::filesystem::rename(File.string() + ".part", File);
  return File;
}

std::filesystem::path LargestCorpusPlot() {
  std::filesystem::path Best;
  uintmax_t Size = 0;
  std::error_code Ec;
  for (const auto& E :
       std::filesystem::directory_iterator(std::filesystem::path(KV_CORPUS_DIR) / "plot", Ec))
    if (E.is_regular_file() && E.file_size() > Size) {
      Size = E.file_size();
      Best = E.path();
    }
  return Best;
}

void LoadFile(benchmark::State& State, const std::filesystem::path& AFile) {
  if (AFile.empty()) {
    State.SkipWithError("no input file");
    return;
  }
  int64_t Points = 0;
  for (auto _ : State) {
    auto P = NewCADImage<TkvHPGLImage>();
    P->LoadFromFile(AFile.string());
    State.PauseTiming();
    Points = 0;
    if (TkvDXFLayout* Page = P->GetLayout(1))
      for (int32_t I = 0; I < Page->GetCount(); ++I)
        if (auto* F = dynamic_cast<const TkvFlatPoly*>(Page->GetEntity(I))) Points += F->PCount();
    P.reset();
    State.ResumeTiming();
  }
  State.counters["bytes/s"] =
      benchmark::Counter(double(std::filesystem::file_size(AFile)) * double(State.iterations()),
                         benchmark::Counter::kIsRate);
  State.counters["points"] = double(Points);
}

void LoadHostileCounts(benchmark::State& State) {
  const std::vector<std::string> Plots = kvbench::HostileCountPlots();
  for (auto _ : State)
    for (const std::string& Bytes : Plots) {
      auto P = NewCADImage<TkvHPGLImage>();
      TMemoryStream S(std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
      P->LoadFromStream(S);
      benchmark::DoNotOptimize(P->GetLayout(1));
    }
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kvReadersInitialize();
  for (bool Encoded : {false, true}) {
    const std::filesystem::path F = Generate(Encoded);
    benchmark::RegisterBenchmark(Encoded ? "Load/generated/pe_1M" : "Load/generated/text_1M",
                                 [F](benchmark::State& S) { LoadFile(S, F); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  const std::filesystem::path Corpus = LargestCorpusPlot();
  benchmark::RegisterBenchmark(("Load/corpus/" + Corpus.filename().string()).c_str(),
                               [Corpus](benchmark::State& S) { LoadFile(S, Corpus); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Load/hostile_counts", LoadHostileCounts)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
