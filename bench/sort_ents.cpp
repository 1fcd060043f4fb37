// Draw order: 300,000 entities of one block, in the order they were read, ordered by a sort table
// of 300,000 entries (every entity moved to a sort handle of a shuffled range twice as wide), and
// the same with handles spread over the whole 64-bit range.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <unordered_map>
#include <vector>

#include "model/DXFContainersBlock.h"
#include "model/entities/SortEntsTable.h"

namespace {

constexpr int32_t Count = 300000;

void RunSort(benchmark::State& State, uint64_t AStride) {
  std::mt19937_64 Rng(7);
  auto B = MakeEntity<TkvDXFBlock>();
  std::vector<TkvDXFEntity*> Children;
  for (int32_t I = 0; I < Count; ++I) {
    auto E = MakeEntity<TkvDXFObjectEntity>();
    E->SetHandle(uint64_t(I + 1) * AStride);
    Children.push_back(E.get());
    B->AddEntity(std::move(E));
  }
  std::vector<uint64_t> NewHandles(2 * Count);
  std::iota(NewHandles.begin(), NewHandles.end(), 1);
  std::shuffle(NewHandles.begin(), NewHandles.end(), Rng);
  auto T = MakeEntity<TkvDXFSortEntsTable>();
  std::vector<TkvDXFEntity*> Named = Children;
  std::shuffle(Named.begin(), Named.end(), Rng);
  for (int32_t I = 0; I < Count; ++I)
    T->AddEntry(Named[size_t(I)]->GetHandle(), NewHandles[size_t(I)] * AStride);
  std::unordered_map<const TkvDXFEntity*, uint32_t> ReadIndex;
  for (int32_t I = 0; I < Count; ++I)
    ReadIndex[Children[size_t(I)]] = uint32_t(I);
  for (auto _ : State) {
    State.PauseTiming();
    // Back to the order of reading.
    std::vector<uint32_t> From(Count);
    for (int32_t P = 0; P < Count; ++P)
      From[ReadIndex.at(B->GetEntity(P))] = uint32_t(P);
    B->SetEntityOrder(From);
    State.ResumeTiming();
    T->SortEntities(B.get());
    benchmark::DoNotOptimize(B->GetEntity(0));
  }
}

void BM_SortEnts300k(benchmark::State& State) {
  RunSort(State, 1);
}
BENCHMARK(BM_SortEnts300k)->Unit(benchmark::kMillisecond);

void BM_SortEnts300kSpread(benchmark::State& State) {
  RunSort(State, 0x0000100000000001ull);
}
BENCHMARK(BM_SortEnts300kSpread)->Unit(benchmark::kMillisecond);

} // namespace
