#pragma once
// What the load benchmarks of generated files share: the file written into the build folder
// once, a new picture loading it per iteration, a count taken from the loaded picture, and the
// main. With --benchmark_min_time=0 each benchmark loads once: the figure of a fresh process when
// it runs alone (--benchmark_filter).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>

#include "readers/cad/kvReadersInitialize.h"
#include "render/CADImage.h"

namespace loadbench {

// KV_BENCH_DATA_DIR/AName, written by AWrite when it is missing; through a ".part" file, so that
// a run stopped midway leaves no half file behind.
inline std::filesystem::path WriteOnce(const std::string& AName,
                                       const std::function<void(std::ostream&)>& AWrite) {
  const std::filesystem::path Dir(KV_BENCH_DATA_DIR);
  std::error_code Ec;
  std::filesystem::create_directories(Dir, Ec);
  const std::filesystem::path File = Dir / AName;
  if (std::filesystem::is_regular_file(File, Ec)) return File;
  const std::filesystem::path Part = File.string() + ".part";
  {
    std::ofstream Out(Part, std::ios::binary);
    AWrite(Out);
    if (!Out) return {};
  }
  std::filesystem::rename(Part, File, Ec);
  return Ec ? std::filesystem::path() : File;
}

// Registers the benchmark named after AFile's stem: a new TImage loads AFile per iteration;
// ACount, outside the timing, gives the counter ACounter of the last picture loaded.
template <class TImage>
void RegisterLoad(const std::filesystem::path& AFile, const std::string& ACounter,
                  std::function<double(TImage&)> ACount) {
  const std::string Name = AFile.empty() ? "missing file" : AFile.stem().string();
  benchmark::RegisterBenchmark(Name.c_str(),
                               [AFile, ACounter, ACount](benchmark::State& State) {
                                 if (AFile.empty()) {
                                   State.SkipWithError("the file could not be written");
                                   return;
                                 }
                                 double Count = 0;
                                 for (auto _ : State) {
                                   auto P = NewCADImage<TImage>();
                                   P->LoadFromFile(AFile.string());
                                   State.PauseTiming();
                                   Count = ACount(*P);
                                   P.reset();
                                   State.ResumeTiming();
                                 }
                                 State.counters[ACounter] = Count;
                                 State.counters["MB/s"] =
                                     benchmark::Counter(double(std::filesystem::file_size(AFile)) /
                                                            1e6 * double(State.iterations()),
                                                        benchmark::Counter::kIsRate);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

// The readers set up, ARegister's benchmarks registered and run.
inline int Main(int argc, char** argv, const std::function<void()>& ARegister) {
  benchmark::Initialize(&argc, argv);
  kvReadersInitialize();
  ARegister();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

} // namespace loadbench
