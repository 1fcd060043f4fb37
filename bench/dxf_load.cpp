// Loading a large DXF: our generated drawing and another program's (ezdxf) at 30k and 300k
// entities (3M with KV_BENCH_3M=1) and the largest corpus DXF; read, post-read passes and extents,
// with the peak resident memory of the first load and of the loads after it.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "DXFBench.h"

namespace {

// AFirstPeak keeps the peak of the benchmark's very first load across the runs the library makes
// of it: only that one finds no heap left by a load before.
void LoadFile(benchmark::State& State, const std::filesystem::path& AFile, int32_t AThreads,
              double& AFirstPeak) {
  if (AFile.empty()) {
    State.SkipWithError("no input file");
    return;
  }
  const double Bytes = double(std::filesystem::file_size(AFile));
  int64_t Entities = 0;
  double Again = 0;
  dxfbench::ResetPeakResident();
  for (auto _ : State) {
    auto P = dxfbench::Load(AFile, AThreads);
    Entities = dxfbench::ModelEntities(*P);
    State.PauseTiming();
    const double Peak = dxfbench::PeakResidentMiB();
    if (AFirstPeak == 0)
      AFirstPeak = Peak;
    else
      Again = std::max(Again, Peak);
    P.reset();
    dxfbench::ResetPeakResident();
    State.ResumeTiming();
  }
  State.counters["bytes/s"] =
      benchmark::Counter(Bytes * double(State.iterations()), benchmark::Counter::kIsRate);
  State.counters["entities/s"] = benchmark::Counter(double(Entities) * double(State.iterations()),
                                                    benchmark::Counter::kIsRate);
  State.counters["entities"] = double(Entities);
  State.counters["peak_MiB"] = AFirstPeak;
  if (Again > 0) State.counters["peak_again_MiB"] = Again;
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kvReadersInitialize(); // once, outside every timed load
  // Each size with the curves' geometry made on one thread and on one per core; the cpu column
  // counts every thread of the process.
  for (const auto& [Name, F] : dxfbench::SizedInputs()) {
    for (int32_t T : {1, 0})
      benchmark::RegisterBenchmark(("Load/" + Name + (T == 1 ? "/one_thread" : "/threads")).c_str(),
                                   [F = F, T, Peak = std::make_shared<double>(0)](
                                       benchmark::State& S) { LoadFile(S, F, T, *Peak); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MeasureProcessCPUTime()
          ->MinTime(2.0);
  }
  const std::filesystem::path Corpus = dxfbench::LargestCorpusDXF();
  benchmark::RegisterBenchmark(("Load/corpus/" + Corpus.filename().string()).c_str(),
                               [Corpus, Peak = std::make_shared<double>(0)](benchmark::State& S) {
                                 LoadFile(S, Corpus, 0, *Peak);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
