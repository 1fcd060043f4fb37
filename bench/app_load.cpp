// Loading a real drawing through the picture registry, with and without the message-pump hook
// that the main window installs (the event loop runs at most every 30 ms during a load).

#include "ViewerBench.h"

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/Picture.h"

namespace {

using viewerbench::DrawingFile;

void Load(benchmark::State& State) {
  for (auto _ : State) {
    TPicture P;
    P.LoadFromFile(DrawingFile);
    benchmark::DoNotOptimize(P.GetGraphic());
  }
}

void BM_LoadWithoutPump(benchmark::State& State) {
  Load(State);
}
BENCHMARK(BM_LoadWithoutPump)->Unit(benchmark::kMillisecond);

void BM_LoadWithPump(benchmark::State& State) {
  uint64_t Last = 0;
  int64_t Pumps = 0;
  TProcessMessagesHookScope Hook([&] {
    const uint64_t Now = GetTickCount64();
    if (Now - Last < 30) return;
    Last = Now;
    ++Pumps;
    QCoreApplication::processEvents();
  });
  Load(State);
  State.counters["pumps"] = benchmark::Counter(double(Pumps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadWithPump)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return viewerbench::Main(argc, argv);
}
