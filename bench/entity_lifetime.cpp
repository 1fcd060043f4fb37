// Creating and freeing a million entities (lines, then lines held by a block), and the part of it
// that the registry of live entities takes: a million entries in and out on their own.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "model/DXFContainersBlock.h"
#include "model/entities/Line.h"
#include "model/kvEntitySupportObjects.h"
#include "model/kvModelInitialize.h"

namespace {

constexpr int32_t Count = 1000000;

void CreateAndFreeLines(benchmark::State& State) {
  kvModelInitialize();
  std::vector<TkvEntityPtr<TkvDXFLine>> Lines(Count);
  for (auto _ : State) {
    for (auto& L : Lines)
      L = MakeEntity<TkvDXFLine>();
    for (auto& L : Lines)
      L.reset();
  }
  State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(CreateAndFreeLines)->Unit(benchmark::kMillisecond);

void BlockOfLines(benchmark::State& State) {
  kvModelInitialize();
  for (auto _ : State) {
    auto B = MakeEntity<TkvDXFBlock>();
    for (int32_t I = 0; I < Count; ++I)
      B->AddEntity(MakeEntity<TkvDXFLine>());
    B.reset();
  }
  State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BlockOfLines)->Unit(benchmark::kMillisecond);

// The registry's share: the same number of entries registered, asked for and removed.
void RegistryAlone(benchmark::State& State) {
  std::vector<std::unique_ptr<char[]>> Blocks(Count);
  for (auto& B : Blocks)
    B = std::make_unique<char[]>(64);
  for (auto _ : State) {
    for (auto& B : Blocks)
      RegisterLiveEntity(reinterpret_cast<const TkvDXFEntity*>(B.get()));
    for (auto& B : Blocks)
      benchmark::DoNotOptimize(IsDXFEntityObject(B.get()));
    for (auto& B : Blocks)
      UnregisterLiveEntity(reinterpret_cast<const TkvDXFEntity*>(B.get()));
  }
  State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(RegistryAlone)->Unit(benchmark::kMillisecond);

} // namespace
