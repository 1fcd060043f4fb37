// Writing a large DXF: the generated drawing of 300k entities loaded once, then the DXF writer's
// save into memory timed alone (R2000, the default, and R2007), with the size of the output.
#include <memory>
#include <string>

#include "DXFBench.h"
#include "platform/Streams.h"
#include "writers/CADtoDXF.h"

namespace {

void Write(benchmark::State& State, TkvCADImage& APicture, TkvDWGVersion AVersion) {
  int64_t Bytes = 0;
  for (auto _ : State) {
    auto W = NewExport<TkvCADtoDXF>(&APicture);
    W->SetVersion(AVersion);
    TMemoryStream S;
    W->SaveToStream(S);
    Bytes = S.GetSize();
  }
  State.counters["output_MB"] = double(Bytes) / 1e6;
  State.counters["bytes/s"] =
      benchmark::Counter(double(Bytes) * double(State.iterations()), benchmark::Counter::kIsRate);
  State.counters["entities"] = double(dxfbench::ModelEntities(APicture));
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::filesystem::path F = dxfbench::Generated(kvbench::DefaultGeneratedEntities);
  if (F.empty()) return 1;
  // Loaded once, outside every timed write.
  std::shared_ptr<TkvCADdxfImage> P = dxfbench::Load(F);
  for (auto [Version, Tag] : {std::pair{acR2000, "r2000"}, std::pair{acR2007, "r2007"}})
    benchmark::RegisterBenchmark(
        ("Write/generated/" + std::to_string(kvbench::DefaultGeneratedEntities) + "/" + Tag)
            .c_str(),
        [P, V = Version](benchmark::State& S) { Write(S, *P, V); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
