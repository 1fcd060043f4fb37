// 10,000 rotated dimensions generating their blocks in a fresh document.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Dimension.h"
#include "model/kvModelInitialize.h"

namespace {

// Times loading N dimensions one by one through the converter, with a new document in each
// iteration so that no block is left from the one before.
void BM_GenerateRotatedDimensions(benchmark::State& State) {
  kvModelInitialize();
  const int N = int(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    TkvDXFConverter* Doc = TkvDXFConverter::NewEx({});
    std::vector<TkvDXFDimension*> Dims;
    Dims.reserve(size_t(N));
    for (int I = 0; I < N; ++I) {
      auto* D = NewEntity<TkvDXFDimension>();
      const double Y = I * 10.0;
      D->SetLinDefPoint1({0, Y, 0});
      D->SetLinDefPoint2({10.0 + I % 7, Y, 0});
      D->SetDefPoint({10.0 + I % 7, Y + 5, 0});
      D->SetMiddlePoint({5, Y + 5, 0});
      Doc->GetModelSpaceBlock()->AddEntity(TkvEntityPtr<>(D));
      Dims.push_back(D);
    }
    State.ResumeTiming();
    // Dims holds plain pointers, used only before Doc is released.
    for (TkvDXFDimension* D : Dims)
      Doc->Loads(D);
    State.PauseTiming();
    benchmark::DoNotOptimize(Dims.back()->GetBlock());
    Doc->Release();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_GenerateRotatedDimensions)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
