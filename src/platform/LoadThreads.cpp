#include "platform/LoadThreads.h"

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
    End();
    throw;
  }
  End();
}
