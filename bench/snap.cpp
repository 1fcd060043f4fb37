// The object snap: one query on a 1920 x 1080 view of a real drawing with every snap mode of
// "Snap All" (offscreen), and the self crossing of a polyline of 127 points.

#include "ViewerBench.h"

#include <exception>
#include <memory>
#include <string>

#include "app/kvToolsCross.h"
#include "app/kvToolsSnap.h"
#include "model/DXFConv.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Vertex.h"

namespace {

using viewerbench::TView;

TView& View() {
  static TView V = viewerbench::LoadView([](TkvDrawingNavigator& N) {
    N.GetSnapControl()->SetSnapMask({osInsert, osEndPt, osCenter, osNode, osMiddle, osNormal,
                                     osNearest, osIntersection, osParallel});
    N.Repaint();
    N.grab();
  });
  return V;
}

void BM_SnapQuery(benchmark::State& State) {
  TView& V = View();
  if (!V.Error.empty()) return State.SkipWithError(V.Error.c_str());
  TSnapControl& Snap = *V.N->GetSnapControl();
  int32_t X = 0, Y = 0;
  for (auto _ : State) {
    // A walk over the view in steps that land on and beside the drawing.
    X = (X + 37) % 1920;
    Y = (Y + 23) % 1080;
    TFPoint P;
    benchmark::DoNotOptimize(Snap.GetMouseCoordUCS(X, Y, P));
  }
}
BENCHMARK(BM_SnapQuery)->Unit(benchmark::kMicrosecond);

void BM_SelfCrossing127(benchmark::State& State) {
  TkvDXFConverter* Doc = TkvDXFConverter::New();
  auto P = MakeEntity<TkvDXFLWPolyline>();
  // A zigzag whose segments never cross: every pair is tested.
  for (int K = 0; K < 127; ++K) {
    auto* V = NewEntity<TkvDXFVertex>();
    V->SetPoint({double(K), K % 2 ? 1.0 : 0.0, 0});
    P->InsertEntity(P->VertexCount(), TkvEntityPtr<>(V));
  }
  P->BindAndLoad(Doc);
  const TFRect Box{-1e9, -1e9, 0, -1e9 + 1, -1e9 + 1, 0};
  for (auto _ : State) {
    TkvSnapCross Cross;
    benchmark::DoNotOptimize(Cross.IsCross(P.get(), P.get(), Box));
  }
  P.reset();
  Doc->Release();
}
BENCHMARK(BM_SelfCrossing127)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return viewerbench::Main(argc, argv, [] { View().N.reset(); });
}
