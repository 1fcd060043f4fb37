// Loading large SVG files: 200,000 path elements with solid fills, and the same paths filled
// with 1,000 linear and radial gradients, written into the build folder once
// (bench-data/svg_*.svg). `rsvg-convert -o /dev/null FILE` may be timed on the same files.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/svg_dwf_stl/SVGImage.h"

namespace {

constexpr int32_t cPaths = 200000;
constexpr int32_t cGradients = 1000;

// Returns the path of one test file and writes it only when it is missing. A file from an earlier
// run is used as it is, so after a change to the counts or the markup the old files must be
// deleted.
std::filesystem::path Generate(bool AGradients) {
  const std::filesystem::path Dir(KV_BENCH_DATA_DIR);
  std::filesystem::create_directories(Dir);
  const std::filesystem::path File =
      Dir / (AGradients ? "svg_gradient_paths.svg" : "svg_solid_paths.svg");
  if (std::filesystem::exists(File)) return File;
  // Written under a ".part" name and renamed after closing, so a run that is cut short does not
  // leave half a file under the name tested above.
  std::ofstream Out(File.string() + ".part", std::ios::binary);
  Out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"5000\">\n";
  if (AGradients) {
    Out << "<defs>\n";
    for (int32_t I = 0; I < cGradients; ++I) {
      const char* Kind = I % 2 ? "radialGradient" : "linearGradient";
      // The remainder is taken before the sum, so the colour stays between 0x100000 and 0xFFFFFE
      // and has six hex digits: I = 1 gives 1003d1.
      Out << '<' << Kind << " id=\"g" << I << "\"><stop offset=\"0\" stop-color=\"#" << std::hex
          << (0x100000 + I * 977 % 0xEFFFFF) << std::dec
          << "\"/><stop offset=\"0.5\" stop-color=\"white\" stop-opacity=\"0.5\"/>"
             "<stop offset=\"1\" stop-color=\"navy\"/></"
          << Kind << ">\n";
    }
    Out << "</defs>\n";
  }
  for (int32_t I = 0; I < cPaths; ++I) {
    // 400 cells of 10 units per row and 200,000 / 400 = 500 rows fill the 4000 x 5000 drawing
    // exactly.
    const int32_t X = (I % 400) * 10, Y = (I / 400) * 10;
    Out << "<path d=\"M" << X << ' ' << Y << " l8 0 c0 4 -2 8 -8 8 z\" ";
    if (AGradients)
      Out << "fill=\"url(#g" << I % cGradients << ")\"";
    else
      Out << "fill=\"#" << std::hex << (0x100000 + I * 131 % 0xEFFFFF) << std::dec << '"';
    Out << " stroke=\"black\" stroke-width=\"0.5\"/>\n";
  }
  Out << "</svg>\n";
  Out.close();
  std::filesystem::rename(File.string() + ".part", File);
  return File;
}

void LoadFile(benchmark::State& State, const std::filesystem::path& AFile) {
  int32_t Elements = 0;
  for (auto _ : State) {
    auto P = NewCADImage<TkvSVGImage>();
    P->LoadFromFile(AFile.string());
    // Counting the elements and destroying the document stay outside the measured time.
    State.PauseTiming();
    if (TkvDXFBlock* B = P->GetConverter()->GetLayout(0)->GetPaperSpaceBlock())
      Elements = B->GetCount() > 0 ? B->GetEntity(0)->GetCount() : 0;
    P.reset();
    State.ResumeTiming();
  }
  State.counters["elements"] = double(Elements);
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kvReadersInitialize();
  for (bool Gradients : {false, true}) {
    const std::filesystem::path F = Generate(Gradients);
    // F is captured by copy: the benchmarks run after this loop, when its F is gone.
    benchmark::RegisterBenchmark(F.stem().string().c_str(),
                                 [F](benchmark::State& S) { LoadFile(S, F); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
