// Loading large STL meshes: a binary file of 1,000,000 facets and an ASCII file of 100,000,
// written into the build folder once (bench-data/stl_*.stl). `admesh -c` may be timed on the
// same files for comparison.
//
//   bench_stl_load [benchmark options]
//   bench_stl_load --inputs           writes the meshes when missing and prints their paths
//   bench_stl_load --probe FILE [--xml OUT.xml]
//                                     one load in this fresh process: "load S s, peak M MiB ...";
//                                     with --xml the document's XML form, for comparing builds
#include <sys/resource.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "DXFBench.h"
#include "LoadBench.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "readers/svg_dwf_stl/STLImage.h"

namespace {

// The corners of facet I of a wavy surface: two triangles per cell of a square grid.
void FacetCorners(int64_t I, int64_t ASide, float (&V)[9]) {
  const int64_t Cell = I / 2, Cx = Cell % ASide, Cy = Cell / ASide;
  auto Z = [](int64_t X, int64_t Y) { return float(std::sin(X * 0.05) * std::cos(Y * 0.07)); };
  const int64_t Xs[2][3] = {{0, 1, 1}, {0, 1, 0}}, Ys[2][3] = {{0, 0, 1}, {0, 1, 1}};
  for (int K = 0; K < 3; ++K) {
    const int64_t X = Cx + Xs[I % 2][K], Y = Cy + Ys[I % 2][K];
    V[3 * K] = float(X);
    V[3 * K + 1] = float(Y);
    V[3 * K + 2] = Z(X, Y);
  }
}

void WriteMesh(std::ostream& Out, bool ABinary, int64_t AFacets) {
  const int64_t Side = int64_t(std::ceil(std::sqrt(double(AFacets) / 2)));
  float V[9];
  if (ABinary) {
    const std::string Header(80, ' ');
    Out.write(Header.data(), 80);
    auto Put32 = [&Out](uint32_t U) {
      const char B[4] = {char(U), char(U >> 8), char(U >> 16), char(U >> 24)};
      Out.write(B, 4);
    };
    Put32(uint32_t(AFacets));
    for (int64_t I = 0; I < AFacets; ++I) {
      FacetCorners(I, Side, V);
      for (int K = 0; K < 3; ++K)
        Put32(0);
      for (float F : V)
        Put32(std::bit_cast<uint32_t>(F));
      Out.write("\0\0", 2);
    }
    return;
  }
  Out << "solid bench\n";
  for (int64_t I = 0; I < AFacets; ++I) {
    FacetCorners(I, Side, V);
    Out << "  facet normal 0 0 1\n    outer loop\n";
    for (int K = 0; K < 3; ++K)
      Out << "      vertex " << V[3 * K] << ' ' << V[3 * K + 1] << ' ' << V[3 * K + 2] << '\n';
    Out << "    endloop\n  endfacet\n";
  }
  Out << "endsolid bench\n";
}

double Faces(TkvSTLImage& P) {
  return P.GetConverter()->GetLayout(0)->GetCount();
}

std::vector<std::filesystem::path> Inputs() {
  std::vector<std::filesystem::path> R;
  for (const auto& [Binary, Facets] : {std::pair{true, int64_t(1000000)}, {false, int64_t(100000)}})
    R.push_back(loadbench::WriteOnce(
        (Binary ? "stl_binary_" : "stl_ascii_") + std::to_string(Facets) + ".stl",
        [Binary, Facets](std::ostream& Out) { WriteMesh(Out, Binary, Facets); }));
  return R;
}

double CpuSeconds(int AWho) {
  rusage U{};
  getrusage(AWho, &U);
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) +
         double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
}

int Probe(const char* AFile, const char* AXml) {
  kvReadersInitialize();
  const double Base = dxfbench::PeakResidentMiB();
  const auto T0 = std::chrono::steady_clock::now();
  auto P = NewCADImage<TkvSTLImage>();
  P->LoadFromFile(AFile);
  const auto T1 = std::chrono::steady_clock::now();
  std::printf("load %.4f s, peak %.1f MiB (%.1f before), faces %.0f, cpu %.3f s (loading thread "
              "%.3f s)\n",
              std::chrono::duration<double>(T1 - T0).count(), dxfbench::PeakResidentMiB(), Base,
              Faces(*P), CpuSeconds(RUSAGE_SELF), CpuSeconds(RUSAGE_THREAD));
  if (AXml && !dxfbench::SaveXMLForm(*P, AXml)) return 1;
  std::fflush(stdout);
  // The document's teardown is not what is measured.
  std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
  if ((argc == 3 || (argc == 5 && std::strcmp(argv[3], "--xml") == 0)) &&
      std::strcmp(argv[1], "--probe") == 0)
    return Probe(argv[2], argc == 5 ? argv[4] : nullptr);
  if (argc == 2 && std::strcmp(argv[1], "--inputs") == 0) {
    for (const auto& F : Inputs())
      std::printf("%s\n", F.string().c_str());
    return 0;
  }
  return loadbench::Main(argc, argv, [] {
    for (const auto& F : Inputs())
      loadbench::RegisterLoad<TkvSTLImage>(F, "faces", Faces);
  });
}
