#pragma once
// Helper threads kept for a whole load: the load's parallel steps run on them one after another,
// without a thread started per step. Each helper keeps a heap reserve of its own for the load.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class TThreadHeapReserve;

class TLoadThreads {
public:
  // AHelpers: the threads beside the caller's, started at the first work; AReserveStep: each
  // helper's heap reserve step (0: none).
  TLoadThreads(unsigned AHelpers, size_t AReserveStep)
      : FWanted(AHelpers), FReserveStep(AReserveStep) {}
  // Waits for the work begun last, then ends the helpers.
  ~TLoadThreads();
  TLoadThreads(const TLoadThreads&) = delete;
  TLoadThreads& operator=(const TLoadThreads&) = delete;

  using TWork = std::function<void(TThreadHeapReserve&)>;
  // Every helper runs AWork once; returns at once. Where no thread can be made there are fewer
  // helpers (or none): AWork must not count on them. AWork lives until End.
  void Begin(const TWork& AWork);
  // Waits until every helper has returned from the work begun last.
  void End();
  // AWork on the calling thread (its reserve does nothing) and on every helper; returns when all
  // have ended.
  void Run(const TWork& AWork);
  // The helpers running (after the first Begin) or to be started.
  unsigned Helpers() const { return FStarted ? unsigned(FThreads.size()) : FWanted; }

private:
  void Start();
  void Serve();

  unsigned FWanted;
  size_t FReserveStep;
  bool FStarted = false;
  std::vector<std::thread> FThreads;
  const TWork* FWork = nullptr;
  std::atomic<uint32_t> FGeneration{0};
  std::atomic<uint32_t> FBusy{0};
  std::atomic<bool> FStop{false};
};
