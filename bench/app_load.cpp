// Loading a real drawing through the picture registry with its progress reported, as the main
// window loads, with and without the message-pump hook that the window installs (the event loop
// runs at most every 30 ms during a load). The counters say how often the picture called the hook
// and how often the hook ran the event loop, per load.

#include "ViewerBench.h"

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/Picture.h"

namespace {

using viewerbench::DrawingFile;

void Load(benchmark::State& State) {
  int64_t Reports = 0;
  for (auto _ : State) {
    TPicture P;
    P.SetOnProgress([&Reports](TGraphic*, TProgressStage, uint8_t, bool, const TRect&,
                               const std::string&) { ++Reports; });
    P.LoadFromFile(DrawingFile);
    benchmark::DoNotOptimize(P.GetGraphic());
  }
  State.counters["reports"] =
      benchmark::Counter(double(Reports), benchmark::Counter::kAvgIterations);
}

void BM_LoadWithoutPump(benchmark::State& State) {
  Load(State);
}
BENCHMARK(BM_LoadWithoutPump)->Unit(benchmark::kMillisecond);

void BM_LoadWithPump(benchmark::State& State) {
  uint64_t Last = 0;
  int64_t Calls = 0, Pumps = 0;
  TProcessMessagesHookScope Hook([&] {
    ++Calls;
    const uint64_t Now = GetTickCount64();
    if (Now - Last < 30) return;
    Last = Now;
    ++Pumps;
    QCoreApplication::processEvents();
  });
  Load(State);
  State.counters["hook calls"] =
      benchmark::Counter(double(Calls), benchmark::Counter::kAvgIterations);
  State.counters["pumps"] = benchmark::Counter(double(Pumps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadWithPump)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return viewerbench::Main(argc, argv);
}
