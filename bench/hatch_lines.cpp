// Pattern-line generation over a 1000 x 1000 square with a round hole: a 45 degree family at
// offset 0.1 (about 14,000 lines), and at offset 0.001, which must stop at the memory limit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/entities/HatchPatternData.h"

namespace {

using TPolys = std::vector<std::unique_ptr<TF2DPointList>>;

// Both outlines are closed by repeating their first point. The hole is a 48-sided polygon of
// radius 200 around (500, 500).
TPolys SquareWithHole() {
  TPolys P;
  P.push_back(std::make_unique<TF2DPointList>());
  P.back()->AppendArray({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
  P.push_back(std::make_unique<TF2DPointList>());
  // Runs to 48 inclusive: the 49th point falls on the first again, up to rounding.
  for (int I = 0; I <= 48; ++I) {
    const double A = 2 * 3.14159265358979323846 * I / 48;
    P.back()->Add({500 + 200 * std::cos(A), 500 + 200 * std::sin(A)});
  }
  return P;
}

// The offset (-a, a) is perpendicular to the 45 degree direction and a times the root of 2 long,
// so callers divide the wanted spacing by that root.
void Family45(TkvCADHatchPatternData& AData, double AOffset, bool ADashed) {
  PkvHatchPatternData F = AData.AddPatternData({0, 0, 0}, 45, 1);
  F->Offset = {-AOffset, AOffset, 0};
  if (ADashed) {
    // Dashes of 50 with gaps of 25, the gap being negative; DashNum has to match the two entries.
    F->Lines = {50.0, -25.0};
    F->DashNum = 2;
    F->IsDash = true;
  }
}

// Argument 0 draws unbroken lines, 1 dashed ones. Across the diagonal of 1414.2, spacing 0.1 gives
// about 14,142 lines.
void BM_Hatch45Offset01(benchmark::State& State) {
  const TPolys Polys = SquareWithHole();
  TkvCADHatchPatternData Data;
  Family45(Data, 0.1 / std::sqrt(2.0), State.range(0) != 0);
  TFPointList Out;
  const TFRect Box{0, 1000, 0, 1000, 0, 0};
  for (auto _ : State) {
    Data.GenerateLines(Out, Polys, Box, hsSolid);
    benchmark::DoNotOptimize(Out.GetCount());
  }
  State.counters["points"] = double(Out.GetCount());
}
BENCHMARK(BM_Hatch45Offset01)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Spacing 0.001 would need about 1.4 million lines. The time measured is that of running up to the
// limit and unwinding.
void BM_Hatch45Offset0001MemoryLimit(benchmark::State& State) {
  const TPolys Polys = SquareWithHole();
  TkvCADHatchPatternData Data;
  Family45(Data, 0.001 / std::sqrt(2.0), false);
  TFPointList Out;
  const TFRect Box{0, 1000, 0, 1000, 0, 0};
  int64_t Stops = 0;
  for (auto _ : State) {
    try {
      Data.GenerateLines(Out, Polys, Box, hsSolid);
    } catch (const EkvLimitMemoryUsesException&) {
      ++Stops;
    }
  }
  // The share of passes that ended in the exception: 1 when each one did, less if any ran to its
  // end.
  State.counters["stopped"] = double(Stops) / double(State.iterations());
}
BENCHMARK(BM_Hatch45Offset0001MemoryLimit)->Unit(benchmark::kMillisecond);

} // namespace
