#pragma once
// Helper threads kept for a whole load: the load's parallel steps run on them one after another,
// without a thread started per step. Each helper keeps a heap reserve of its own for the load.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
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

// Indices [0, ACount) in runs of one key (at most cKeyRun long), grouped by key, for work on one
// group a thread: threads then seldom meet on one key's data (the allocator's lock of the blocks
// they free, say). A key's group is cut once it holds AShare indices or more, so that one thread
// does not get most of them alone; where every key is the same, each run is a group. The largest
// group comes first.
struct TKeyGroups {
  static constexpr size_t cKeyRun = 1024;
  std::vector<std::pair<size_t, size_t>> Runs;   // [from, to) indices
  std::vector<std::pair<size_t, size_t>> Groups; // [first, last) runs
};
TKeyGroups GroupRunsByKey(size_t ACount, const std::function<uintptr_t(size_t)>& AKey,
                          size_t AShare);
