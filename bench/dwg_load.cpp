// Loading DWG files: the generated drawing of DXFGenerator.h at 30k and 300k entities as DWG
// R2000 (the generated DXF saved by our DWG writer, made once into the data folder) and five
// corpus files; read, passes and extents, with the peak resident memory of the first load.
//
//   bench_dwg_load [benchmark options]
//   bench_dwg_load --probe FILE [--xml OUT.xml]
//                                     one load in this fresh process: "load S s, peak M MiB ...";
//                                     with --xml the document's XML form, for comparing builds
//   bench_dwg_load --inputs           makes the generated DWGs and prints every input's path
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "DXFBench.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"

namespace {

// The generated drawing of about AEntities entities as DWG R2000; empty when it cannot be made.
std::filesystem::path GeneratedDWG(int64_t AEntities) {
  std::error_code Ec;
  const std::filesystem::path P = std::filesystem::path(KV_BENCH_DATA_DIR) /
                                  ("generated_" + std::to_string(AEntities) + "_r2000.dwg");
  if (std::filesystem::is_regular_file(P, Ec)) return P;
  const std::filesystem::path Dxf = dxfbench::Generated(AEntities);
  if (Dxf.empty()) return {};
  const std::filesystem::path Part = P.string() + ".part";
  try {
    std::unique_ptr<TkvCADdxfImage> D = dxfbench::Load(Dxf);
    TMemoryStream S;
    NewExport<TkvCADtoDWG>(D.get())->SaveToStream(S);
    S.SaveToFile(Part.string());
  } catch (const std::exception&) {
    return {};
  }
  std::filesystem::rename(Part, P, Ec);
  return Ec ? std::filesystem::path() : P;
}

std::vector<std::pair<std::string, std::filesystem::path>> Inputs() {
  std::vector<std::pair<std::string, std::filesystem::path>> R;
  for (const int64_t N : {int64_t(30000), kvbench::DefaultGeneratedEntities})
    R.emplace_back("generated/" + std::to_string(N), GeneratedDWG(N));
  for (const char* Name :
       {"example_2000", "example_2004", "example_2007", "example_2013", "example_r14"})
    R.emplace_back(std::string("corpus/") + Name,
                   std::filesystem::path(KV_CORPUS_DIR) / "dwg" / (std::string(Name) + ".dwg"));
  return R;
}

std::unique_ptr<TkvDWGImage> LoadDWG(const std::filesystem::path& AFile) {
  auto P = NewCADImage<TkvDWGImage>();
  P->LoadFromFile(AFile.string());
  return P;
}

void LoadFile(benchmark::State& State, const std::filesystem::path& AFile, double& AFirstPeak) {
  if (AFile.empty()) {
    State.SkipWithError("no input file");
    return;
  }
  int64_t Entities = 0;
  dxfbench::ResetPeakResident();
  for (auto _ : State) {
    auto P = LoadDWG(AFile);
    Entities = dxfbench::ModelEntities(*P);
    State.PauseTiming();
    if (AFirstPeak == 0) AFirstPeak = dxfbench::PeakResidentMiB();
    P.reset();
    dxfbench::ResetPeakResident();
    State.ResumeTiming();
  }
  State.counters["entities"] = double(Entities);
  State.counters["bytes"] = double(std::filesystem::file_size(AFile));
  State.counters["peak_MiB"] = AFirstPeak;
}

int Probe(const char* AFile, const char* AXml) {
  const auto T0 = std::chrono::steady_clock::now();
  auto P = LoadDWG(AFile);
  const auto T1 = std::chrono::steady_clock::now();
  std::printf("load %.4f s, peak %.1f MiB, entities %lld\n",
              std::chrono::duration<double>(T1 - T0).count(), dxfbench::PeakResidentMiB(),
              static_cast<long long>(dxfbench::ModelEntities(*P)));
  if (AXml && !dxfbench::SaveXMLForm(*P, AXml)) return 1;
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  kvReadersInitialize(); // once, outside every timed load
  if ((argc == 3 || (argc == 5 && std::strcmp(argv[3], "--xml") == 0)) &&
      std::strcmp(argv[1], "--probe") == 0)
    return Probe(argv[2], argc == 5 ? argv[4] : nullptr);
  if (argc == 2 && std::strcmp(argv[1], "--inputs") == 0) {
    for (const auto& [Name, F] : Inputs())
      std::printf("%s %s\n", Name.c_str(), F.string().c_str());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  for (const auto& [Name, F] : Inputs())
    benchmark::RegisterBenchmark(
        ("Load/" + Name).c_str(),
        [F = F, Peak = std::make_shared<double>(0)](benchmark::State& S) { LoadFile(S, F, *Peak); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
