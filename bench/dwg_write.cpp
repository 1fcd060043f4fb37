// Writing a large DWG: the generated drawing of 300k entities loaded once, then the DWG writer's
// save (R2000) into memory timed alone, with the size of the output; and the whole conversion
// (DXF loaded, then written as DWG), which is what a converter of another program does.
#include <memory>
#include <string>

#include "DXFBench.h"
#include "platform/Streams.h"
#include "writers/CADtoDWG.h"

namespace {

void WriteDWG(benchmark::State& State, TkvCADImage& APicture) {
  int64_t Bytes = 0;
  for (auto _ : State) {
    auto W = NewExport<TkvCADtoDWG>(&APicture);
    TMemoryStream S;
    W->SaveToStream(S);
    Bytes = S.GetSize();
  }
  State.counters["output_MB"] = double(Bytes) / 1e6;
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

} // namespace

int main(int argc, char** argv) {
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
