// Loading CGM: a generated binary metafile of 100,000 POLYLINE elements of 10 points, and the
// largest corpus file; reading, attribute application, the load of every entity and the extents.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Streams.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/plot/cgm/CGMImage.h"

namespace {

// Builds a binary metafile in memory, or reads the largest file of the corpus folder, and times
// the CGM reader on those bytes. Element packs class, id and length into one big-endian word; from
// 31 bytes on the length field holds 31 and a second word carries the real length, so the 40-byte
// polylines start with 0x403F 0x0028. An odd element gets a padding byte that its length does not
// count, which keeps the next header on an even offset. Load treats both inputs alike.
void Element(std::vector<uint8_t>& B, int AClass, int AId, const std::vector<uint8_t>& AData) {
  const auto Word = [&B](uint16_t W) {
    B.push_back(uint8_t(W >> 8));
    B.push_back(uint8_t(W));
  };
  if (AData.size() <= 30) {
    Word(uint16_t((AClass << 12) | (AId << 5) | int(AData.size())));
  } else {
    Word(uint16_t((AClass << 12) | (AId << 5) | 31));
    Word(uint16_t(AData.size()));
  }
  B.insert(B.end(), AData.begin(), AData.end());
  if (B.size() & 1) B.push_back(0);
}

// 100,000 polylines of 10 points each, zig-zags over the default VDC extent.
const std::vector<uint8_t>& Generated() {
  static const std::vector<uint8_t> Bytes = [] {
    std::vector<uint8_t> B;
    Element(B, 0, 1, {4, 'b', 'e', 'n', 'c'});
    Element(B, 0, 3, {1, 'p'});
    Element(B, 0, 4, {});
    for (int I = 0; I < 100000; ++I) {
      std::vector<uint8_t> Points;
      for (int K = 0; K < 10; ++K) {
        // The remainder keeps both coordinates below 32000, so they fit a signed 16-bit integer; I
        // = 0 starts (0, 0), (300, 500), (600, 0).
        const int X = (I * 7 + K * 300) % 32000, Y = (I * 13 + (K & 1) * 500) % 32000;
        for (int V : {X, Y}) {
          Points.push_back(uint8_t(V >> 8));
          Points.push_back(uint8_t(V));
        }
      }
      Element(B, 4, 1, Points);
    }
    Element(B, 0, 5, {});
    Element(B, 0, 2, {});
    return B;
  }();
  return Bytes;
}

// With no folder or no files in it, Best stays empty, the open fails and the result is empty,
// which Load reports as an error.
std::vector<uint8_t> Largest() {
  std::filesystem::path Best;
  uintmax_t Size = 0;
  std::error_code Ec;
  for (const auto& E :
       std::filesystem::directory_iterator(std::filesystem::path(KV_CORPUS_DIR) / "cgm", Ec))
    if (E.is_regular_file() && E.file_size() > Size) {
      Size = E.file_size();
      Best = E.path();
    }
  std::ifstream In(Best, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

void Load(benchmark::State& State, const std::vector<uint8_t>& ABytes) {
  if (ABytes.empty()) {
    State.SkipWithError("no input");
    return;
  }
  for (auto _ : State) {
    auto P = NewCADImage<TkvCGMImage>();
    TMemoryStream S(ABytes);
    P->LoadFromStream(S);
    if (P->GetError()) State.SkipWithError(P->GetErrorMessage().c_str());
    // Destroying the image is not timed.
    State.PauseTiming();
    P.reset();
    State.ResumeTiming();
  }
  State.counters["bytes/s"] = benchmark::Counter(double(ABytes.size()) * double(State.iterations()),
                                                 benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kvReadersInitialize();
  // Generated() builds its bytes on first use, before Load enters its timed loop.
  benchmark::RegisterBenchmark("Load/generated/100000_polylines", [](benchmark::State& S) {
    Load(S, Generated());
  })->Unit(benchmark::kMillisecond);
  const std::vector<uint8_t> Corpus = Largest();
  benchmark::RegisterBenchmark("Load/corpus/largest", [Corpus](benchmark::State& S) {
    Load(S, Corpus);
  })->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
