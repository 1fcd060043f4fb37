#pragma once
// What the DXF load and draw benchmarks share: the generated drawings (written into the build
// folder), the largest corpus DXF, loading a picture and the peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DXFGenerator.h"
#include "foundation/kvXMLNodes.h"
#include "foundation/kvXMLParser.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/kvReadersInitialize.h"

namespace dxfbench {

// 30k and 300k entities; 3M too when KV_BENCH_3M is set (its files are about 570 and 730 MB).
inline std::vector<int64_t> Sizes() {
  std::vector<int64_t> S{30000, kvbench::DefaultGeneratedEntities};
  if (const char* E = std::getenv("KV_BENCH_3M"); E && *E && *E != '0') S.push_back(3000000);
  return S;
}

inline std::filesystem::path Generated(int64_t AEntities) {
  return kvbench::EnsureGeneratedDXF(KV_BENCH_DATA_DIR, AEntities);
}

// The drawing of about AEntities entities that another program writes (python3-ezdxf, through
// the shared gen_big_dxf.py: lines, circles, arcs, bulged light-weight polylines, texts and
// rotated inserts), made once into the data folder; an empty path when it cannot be made.
inline std::filesystem::path Ezdxf(int64_t AEntities) {
  std::error_code Ec;
  const std::filesystem::path Folder = KV_BENCH_DATA_DIR;
  const std::filesystem::path P = Folder / ("ezdxf_" + std::to_string(AEntities) + ".dxf");
  if (std::filesystem::is_regular_file(P, Ec)) return P;
  const std::filesystem::path Tool =
      std::filesystem::path(KV_CORPUS_DIR).parent_path() / "tools" / "gen_big_dxf.py";
  if (!std::filesystem::is_regular_file(Tool, Ec)) return {};
  std::filesystem::create_directories(Folder, Ec);
  const std::filesystem::path Part = P.string() + ".part";
  const std::string Cmd = "/usr/bin/python3 '" + Tool.string() + "' '" + Part.string() + "' " +
                          std::to_string(AEntities) + " > /dev/null";
  if (std::system(Cmd.c_str()) != 0) return {};
  std::filesystem::rename(Part, P, Ec);
  return Ec ? std::filesystem::path() : P;
}

// The inputs of the size benchmarks: ("generated/N", file) and ("ezdxf/N", file) for each size.
inline std::vector<std::pair<std::string, std::filesystem::path>> SizedInputs() {
  std::vector<std::pair<std::string, std::filesystem::path>> R;
  for (int64_t N : Sizes()) {
    R.emplace_back("generated/" + std::to_string(N), Generated(N));
    R.emplace_back("ezdxf/" + std::to_string(N), Ezdxf(N));
  }
  return R;
}

// The largest DXF of the corpus.
inline std::filesystem::path LargestCorpusDXF() {
  std::filesystem::path Best;
  uintmax_t Size = 0;
  std::error_code Ec;
  for (auto It = std::filesystem::recursive_directory_iterator(KV_CORPUS_DIR, Ec);
       !Ec && It != std::filesystem::recursive_directory_iterator(); It.increment(Ec)) {
    if (!It->is_regular_file(Ec)) continue;
    std::string Ext = It->path().extension().string();
    std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                   [](unsigned char C) { return char(std::tolower(C)); });
    if (Ext == ".dxf" && It->file_size(Ec) > Size) {
      Size = It->file_size(Ec);
      Best = It->path();
    }
  }
  return Best;
}

// A picture with the file read, its passes run and its extents taken; AThreads as the
// document's load threads (0: one per core, 1: the caller's only).
inline std::unique_ptr<TkvCADdxfImage> Load(const std::filesystem::path& AFile,
                                            int32_t AThreads = 0) {
  kvReadersInitialize();
  auto P = NewCADImage<TkvCADdxfImage>();
  P->GetConverter()->SetLoadThreads(AThreads);
  P->LoadFromFile(AFile.string());
  return P;
}

inline int64_t ModelEntities(TkvCADImage& P) {
  const TkvDXFEntity* M = P.GetConverter()->GetModelSpaceBlock();
  return M ? M->GetCount() : 0;
}

// The peak resident memory since the last ResetPeakResident (else since the start), in MiB.
inline double PeakResidentMiB() {
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);)
    if (Line.rfind("VmHWM:", 0) == 0) return std::strtod(Line.c_str() + 6, nullptr) / 1024.0;
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return double(U.ru_maxrss) / 1024.0;
}

// The document's XML form (sub-entities and the sections) written into AFile, for comparing two
// builds' loads byte for byte; False, with the reason on stderr, when it cannot be written.
inline bool SaveXMLForm(TkvCADImage& APicture, const char* AFile) {
  TkvParser X;
  APicture.GetConverter()->ToXML(X.CreateRootNode("Drawing", false),
                                 {xmAddSubEntities, xmAddSectionEntities});
  if (X.SaveToFile(AFile)) return true;
  std::fprintf(stderr, "cannot write %s\n", AFile);
  return false;
}

// The first write's probe line: time, output size, peak memory and the drawing's entities; then the
// output into AOut when one is named.
inline void PrintWriteProbe(std::chrono::steady_clock::time_point AStart,
                            std::chrono::steady_clock::time_point AEnd, TMemoryStream& AOutput,
                            TkvCADImage& APicture, const char* AOut) {
  std::printf("write %.4f s, %.1f MB, peak %.1f MiB, entities %lld\n",
              std::chrono::duration<double>(AEnd - AStart).count(), double(AOutput.GetSize()) / 1e6,
              PeakResidentMiB(), static_cast<long long>(ModelEntities(APicture)));
  if (AOut && *AOut) AOutput.SaveToFile(AOut);
  std::fflush(stdout);
}

// Starts the peak again from what is resident now, so that a benchmark is not charged with the
// peak of the one before it (what that one left in the heap still counts: run one benchmark
// alone with --benchmark_filter for its own figure).
inline void ResetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs ASave (an export saved into a fresh stream; answers the bytes written) once an
// iteration and counts the size of the output; answers it.
template <class F> int64_t TimeSaves(benchmark::State& State, F ASave) {
  int64_t Bytes = 0;
  for (auto _ : State)
    Bytes = ASave();
  State.counters["output_MB"] = double(Bytes) / 1e6;
  return Bytes;
}

} // namespace dxfbench
