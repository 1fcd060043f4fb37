// Writing a large DWG: the generated drawing of 300k entities loaded once, then the DWG writer's
// save (R2000) into memory timed alone, with the size of the output; and the whole conversion
// (DXF loaded, then written as DWG), which is what a converter of another program does.
//
//   bench_dwg_write [benchmark options]
//   bench_dwg_write --probe [FILE [OUT]]
//                                     loads FILE (the generated DXF by default) in this fresh
//                                     process and times its first write alone: "write S s ...";
//                                     OUT receives the bytes written, for comparing builds
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "DXFBench.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"

namespace {

void WriteDWG(benchmark::State& State, TkvCADImage& APicture) {
  const int64_t Bytes = dxfbench::TimeSaves(State, [&] {
    auto W = NewExport<TkvCADtoDWG>(&APicture);
    TMemoryStream S;
    W->SaveToStream(S);
    return int64_t(S.GetSize());
  });
  State.counters["bytes/s"] =
      benchmark::Counter(double(Bytes) * double(State.iterations()), benchmark::Counter::kIsRate);
  State.counters["entities"] = double(dxfbench::ModelEntities(APicture));
}

void ConvertDWG(benchmark::State& State, const std::filesystem::path& AFile) {
  int64_t Bytes = 0;
  for (auto _ : State) {
    std::unique_ptr<TkvCADdxfImage> P = dxfbench::Load(AFile);
    auto W = NewExport<TkvCADtoDWG>(P.get());
    TMemoryStream S;
    W->SaveToStream(S);
    Bytes = S.GetSize();
  }
  State.counters["output_MB"] = double(Bytes) / 1e6;
}

// The first write after the load, as a user who opens a drawing and saves it meets it (later
// writes find the drawing's draw caches made by the first one's preview).
int Probe(const std::filesystem::path& AFile, const char* AOut) {
  std::unique_ptr<TkvCADImage> P;
  if (AFile.extension() == ".dwg") {
    kvReadersInitialize();
    P = NewCADImage<TkvDWGImage>();
    P->LoadFromFile(AFile.string());
  } else
    P = dxfbench::Load(AFile);
  const auto T0 = std::chrono::steady_clock::now();
  auto W = NewExport<TkvCADtoDWG>(P.get());
  TMemoryStream S;
  W->SaveToStream(S);
  const auto T1 = std::chrono::steady_clock::now();
  dxfbench::PrintWriteProbe(T0, T1, S, *P, AOut);
  std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--probe") == 0) {
    const std::filesystem::path F = argc >= 3
                                        ? std::filesystem::path(argv[2])
                                        : dxfbench::Generated(kvbench::DefaultGeneratedEntities);
    return F.empty() ? 1 : Probe(F, argc >= 4 ? argv[3] : nullptr);
  }
  benchmark::Initialize(&argc, argv);
  const std::filesystem::path F = dxfbench::Generated(kvbench::DefaultGeneratedEntities);
  if (F.empty()) return 1;
  // Loaded once, outside every timed write.
  std::shared_ptr<TkvCADdxfImage> P = dxfbench::Load(F);
  benchmark::RegisterBenchmark(
      ("WriteDWG/generated/" + std::to_string(kvbench::DefaultGeneratedEntities) + "/r2000")
          .c_str(),
      [P](benchmark::State& S) { WriteDWG(S, *P); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(2.0);
  benchmark::RegisterBenchmark(
      ("ConvertDWG/generated/" + std::to_string(kvbench::DefaultGeneratedEntities) + "/r2000")
          .c_str(),
      [F](benchmark::State& S) { ConvertDWG(S, F); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(2.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
