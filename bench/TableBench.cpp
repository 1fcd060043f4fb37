// Generating the block of a large table: 100 rows of 20 columns with every border drawn.
#include <benchmark/benchmark.h>

#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/AcadTable.h"
#include "model/kvModelInitialize.h"

namespace {

void BM_GenerateTableBlock(benchmark::State& State) {
  kvModelInitialize();
  TkvDXFConverter* Doc = TkvDXFConverter::NewEx({});
  auto T = MakeEntity<TkvDXFAcadTable>();
  Doc->DoCreate(T.get());
  T->Resize(20, 100);
  for (int32_t C = 0; C < 20; ++C)
    T->SetColWidth(C, 25);
  for (int32_t R = 0; R < 100; ++R)
    T->SetRowHeight(R, 6);
  // Some borders differ, so lines are split as well as merged.
  TkvColorCAD Red;
  Red.Color = 1;
  for (int32_t R = 0; R < 100; R += 7)
    T->GetCell(R % 20, R)->SetBorderColor(5, Red);
  Doc->Loads(T.get()); // the first generation makes the block
  for (auto _ : State) {
    Doc->Loads(T.get());
    benchmark::DoNotOptimize(T->GetBlock()->GetCount());
  }
  T.reset();
  Doc->Release();
}

} // namespace

BENCHMARK(BM_GenerateTableBlock)->Unit(benchmark::kMillisecond);
