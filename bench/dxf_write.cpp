// Writing a large DXF: the generated drawing of 300k entities loaded once, then the DXF writer's
// save into memory timed alone (R2000, the default, and R2007), with the size of the output.
//
//   bench_dxf_write [benchmark options]
//   bench_dxf_write --probe [FILE [OUT [r2007]]]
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
#include "writers/CADtoDXF.h"

namespace {

void Write(benchmark::State& State, TkvCADImage& APicture, TkvDWGVersion AVersion) {
  const int64_t Bytes = dxfbench::TimeSaves(State, [&] {
    auto W = NewExport<TkvCADtoDXF>(&APicture);
    W->SetVersion(AVersion);
    TMemoryStream S;
    W->SaveToStream(S);
    return int64_t(S.GetSize());
  });
  State.counters["bytes/s"] =
      benchmark::Counter(double(Bytes) * double(State.iterations()), benchmark::Counter::kIsRate);
  State.counters["entities"] = double(dxfbench::ModelEntities(APicture));
}

// The first write after the load, as a user who opens a drawing and saves it meets it.
int Probe(const std::filesystem::path& AFile, const char* AOut, TkvDWGVersion AVersion) {
  std::unique_ptr<TkvCADdxfImage> P = dxfbench::Load(AFile);
  const auto T0 = std::chrono::steady_clock::now();
  auto W = NewExport<TkvCADtoDXF>(P.get());
  W->SetVersion(AVersion);
  TMemoryStream S;
  W->SaveToStream(S);
  const auto T1 = std::chrono::steady_clock::now();
  dxfbench::PrintWriteProbe(T0, T1, S, *P, AOut);
  std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--probe") == 0) {
    const std::filesystem::path F = argc >= 3 && *argv[2]
                                        ? std::filesystem::path(argv[2])
                                        : dxfbench::Generated(kvbench::DefaultGeneratedEntities);
    const TkvDWGVersion V = argc >= 5 && std::strcmp(argv[4], "r2007") == 0 ? acR2007 : acR2000;
    return F.empty() ? 1 : Probe(F, argc >= 4 ? argv[3] : nullptr, V);
  }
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
