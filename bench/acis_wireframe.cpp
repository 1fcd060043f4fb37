// ACIS: a generated SAT body of 100 x 100 planar square faces (10,000 faces, 20,200 edges)
// parsed into its B-rep model and drawn as wireframes, as a solid's load does without a mesh
// builder.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/DXFConv.h"
#include "model/entities/BrepEntity.h"
#include "model/kvModelInitialize.h"

namespace {

// Writes a flat N x N grid as SAT text and times how fast a solid entity turns it into wireframe
// children. GridBody computes the record indices up front, so the records must be pushed in
// exactly the order those formulas assume. RunGrid hands the same lines to a fresh solid in each
// iteration, and the two benchmarks differ only in whether freeing that solid is timed.
constexpr int32_t N = 100;

std::vector<std::string> GridBody() {
  const int32_t Faces = N * N, HEdges = N * (N + 1), VEdges = (N + 1) * N;
  // Record indices start at 0 after the three header lines: body, lump and shell take 0 to 2, each
  // face takes 7 records, and each edge or vertex takes 2 with its curve or point. With N = 100
  // this gives H0 = 70003, V0 = 90203 and P0 = 110403.
  const int32_t F0 = 3, H0 = F0 + 7 * Faces, V0 = H0 + 2 * HEdges, P0 = V0 + 2 * VEdges;
  auto H = [&](int32_t I, int32_t J) { return H0 + 2 * (J * N + I); };        // v(i,j) -> v(i+1,j)
  auto V = [&](int32_t I, int32_t J) { return V0 + 2 * (I * N + J); };        // v(i,j) -> v(i,j+1)
  auto Vx = [&](int32_t I, int32_t J) { return P0 + 2 * (J * (N + 1) + I); }; // vertex record
  auto P = [](int32_t R) { return "$" + std::to_string(R); };
  std::vector<std::string> L = {"700 0 1 0", "@8 generated @12 ACIS 7.0 NT @4 none",
                                "1 9.9999999999999995e-007 1e-010"};
  L.push_back("body $-1 $1 $-1 $-1 #");
  L.push_back("lump $-1 $-1 $2 $0 #");
  L.push_back("shell $-1 $-1 $-1 $3 $-1 $1 #");
  for (int32_t J = 0; J < N; ++J)
    for (int32_t I = 0; I < N; ++I) {
      const int32_t F = F0 + 7 * (J * N + I);
      // The last face ends the shell's face list with $-1, the null reference.
      const int32_t Next = J * N + I + 1 < Faces ? F + 7 : -1;
      L.push_back("face $-1 " + P(Next) + " " + P(F + 1) + " $2 $-1 " + P(F + 6) +
                  " forward single #");
      L.push_back("loop $-1 $-1 " + P(F + 2) + " " + P(F) + " #");
      // The loop runs bottom, right, top, left; the top and left edges point against it, hence
      // reversed.
      const int32_t Edges[4] = {H(I, J), V(I + 1, J), H(I, J + 1), V(I, J)};
      const char* Sense[4] = {"forward", "forward", "reversed", "reversed"};
      // The four coedges form a ring: K = 0 has next F + 3 and previous F + 5.
      for (int32_t K = 0; K < 4; ++K)
        L.push_back("coedge $-1 " + P(F + 2 + (K + 1) % 4) + " " + P(F + 2 + (K + 3) % 4) +
                    " $-1 " + P(Edges[K]) + " " + Sense[K] + " " + P(F + 1) + " $-1 #");
      L.push_back("plane-surface $-1 " + std::to_string(I) + " " + std::to_string(J) +
                  " 0 0 0 1 1 0 0 forward_v I I I I #");
    }
  for (int32_t J = 0; J <= N; ++J)
    for (int32_t I = 0; I < N; ++I) {
      L.push_back("edge $-1 " + P(Vx(I, J)) + " 0 " + P(Vx(I + 1, J)) + " 1 $-1 " + P(H(I, J) + 1) +
                  " forward @7 unknown #");
      L.push_back("straight-curve $-1 " + std::to_string(I) + " " + std::to_string(J) +
                  " 0 1 0 0 I I #");
    }
  for (int32_t I = 0; I <= N; ++I)
    for (int32_t J = 0; J < N; ++J) {
      L.push_back("edge $-1 " + P(Vx(I, J)) + " 0 " + P(Vx(I, J + 1)) + " 1 $-1 " + P(V(I, J) + 1) +
                  " forward @7 unknown #");
      L.push_back("straight-curve $-1 " + std::to_string(I) + " " + std::to_string(J) +
                  " 0 0 1 0 I I #");
    }
  for (int32_t J = 0; J <= N; ++J)
    for (int32_t I = 0; I <= N; ++I) {
      L.push_back("vertex $-1 $-1 " + P(Vx(I, J) + 1) + " #");
      L.push_back("point $-1 " + std::to_string(I) + " " + std::to_string(J) + " 0 #");
    }
  return L;
}

// AFree: the body is freed inside the timing too (what closing a drawing costs).
void RunGrid(benchmark::State& State, bool AFree) {
  kvModelInitialize();
  const std::vector<std::string> Lines = GridBody();
  TkvDXFConverter* Doc = TkvDXFConverter::New();
  size_t Wires = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto S = MakeEntity<TkvDXF3dSolid>();
    S->SetProprietaryData(Lines);
    S->SetProprietaryDataDecoded(true);
    S->SetSATDirect(true);
    State.ResumeTiming();
    S->BindAndLoad(Doc);
    Wires = size_t(S->GetCount());
    benchmark::DoNotOptimize(S->GetBox());
    // Freeing the solid stays out of the measured time unless AFree asks for it.
    if (!AFree) State.PauseTiming();
    S.reset();
    if (!AFree) State.ResumeTiming();
  }
  State.counters["children"] = double(Wires);
  Doc->Release();
}

void BM_ACISGridWireframe(benchmark::State& State) {
  RunGrid(State, false);
}
BENCHMARK(BM_ACISGridWireframe)->Unit(benchmark::kMillisecond);

void BM_ACISGridWireframeAndFree(benchmark::State& State) {
  RunGrid(State, true);
}
BENCHMARK(BM_ACISGridWireframeAndFree)->Unit(benchmark::kMillisecond);

} // namespace
