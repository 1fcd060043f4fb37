/*
 * Keeps a set of threads asleep on a generation counter and hands them one piece of work at a
 * time. Begin stores the work and the busy count, then raises the generation; each helper runs the
 * work once and lowers the count, and End sleeps until it is zero. GroupRunsByKey stands apart
 * from the threads: it cuts an index range into groups that such work can share out.
 */
#include "platform/LoadThreads.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "platform/HeapReserve.h"

TLoadThreads::~TLoadThreads() {
  End();
  FStop.store(true, std::memory_order_relaxed);
  FGeneration.fetch_add(1, std::memory_order_release);
  FGeneration.notify_all();
  for (std::thread& T : FThreads)
    T.join();
}

void TLoadThreads::Start() {
  // Set before any thread is made, so a failed start is not tried again; the helpers made before
  // the failure stay in use.
  FStarted = true;
  try {
    FThreads.reserve(FWanted);
    for (unsigned T = 0; T < FWanted; ++T)
      FThreads.emplace_back([this] { Serve(); });
  } catch (const std::system_error&) {
    // Fewer helpers.
  }
}

void TLoadThreads::Serve() {
  // Made at the first work: a helper of a load that never has any takes no address space.
  std::unique_ptr<TThreadHeapReserve> Reserve;
  // Seen starts at 0 as the generation does, so a helper that gets going only after the first
  // Begin still finds a changed value and does not miss that work.
  for (uint32_t Seen = 0;;) {
    FGeneration.wait(Seen, std::memory_order_acquire);
    Seen = FGeneration.load(std::memory_order_acquire);
    if (FStop.load(std::memory_order_relaxed)) return;
    try {
      if (!Reserve) Reserve = std::make_unique<TThreadHeapReserve>(FReserveStep);
      (*FWork)(*Reserve);
    } catch (...) {
      // The work's own: what a helper leaves undone the caller does.
    }
    if (FBusy.fetch_sub(1, std::memory_order_acq_rel) == 1) FBusy.notify_all();
  }
}

void TLoadThreads::Begin(const TWork& AWork) {
  End();
  if (!FStarted) Start();
  if (FThreads.empty()) return;
  FWork = &AWork;
  // Work and count are written before the generation's release; a helper that acquires the new
  // generation sees both.
  FBusy.store(uint32_t(FThreads.size()), std::memory_order_relaxed);
  FGeneration.fetch_add(1, std::memory_order_release);
  FGeneration.notify_all();
}

void TLoadThreads::End() {
  for (uint32_t Busy; (Busy = FBusy.load(std::memory_order_acquire)) != 0;)
    FBusy.wait(Busy, std::memory_order_acquire);
  FWork = nullptr;
}

void TLoadThreads::Run(const TWork& AWork) {
  Begin(AWork);
  TThreadHeapReserve None(0);
  try {
    AWork(None);
  } catch (...) {
    // The helpers may still be using AWork, so the exception leaves only after they finish.
    End();
    throw;
  }
  End();
}

TKeyGroups GroupRunsByKey(size_t ACount, const std::function<uintptr_t(size_t)>& AKey,
                          size_t AShare) {
  struct TRun {
    uintptr_t Key;
    size_t From, To;
  };
  std::vector<TRun> Runs;
  for (size_t I = 0; I < ACount; ++I) {
    const uintptr_t Key = AKey(I);
    if (Runs.empty() || Runs.back().Key != Key ||
        Runs.back().To - Runs.back().From >= TKeyGroups::cKeyRun)
      Runs.push_back({Key, I, I});
    Runs.back().To = I + 1;
  }
  std::stable_sort(Runs.begin(), Runs.end(),
                   [](const TRun& A, const TRun& B) { return A.Key < B.Key; });
  // The runs are sorted, so equal ends mean one key throughout: 2500 such indices give runs of
  // 1024, 1024 and 452, each a group.
  const bool OneKey = Runs.empty() || Runs.front().Key == Runs.back().Key;
  struct TGroup {
    size_t First, Last, Count;
  };
  std::vector<TGroup> Groups;
  for (size_t R = 0; R < Runs.size(); ++R) {
    if (OneKey || R == 0 || Runs[R].Key != Runs[R - 1].Key || Groups.back().Count >= AShare)
      Groups.push_back({R, R, 0});
    Groups.back().Last = R + 1;
    Groups.back().Count += Runs[R].To - Runs[R].From;
  }
  std::stable_sort(Groups.begin(), Groups.end(),
                   [](const TGroup& A, const TGroup& B) { return A.Count > B.Count; });
  TKeyGroups Out;
  Out.Runs.reserve(Runs.size());
  for (const TRun& R : Runs)
    Out.Runs.emplace_back(R.From, R.To);
  Out.Groups.reserve(Groups.size());
  for (const TGroup& G : Groups)
    Out.Groups.emplace_back(G.First, G.Last);
  return Out;
}
