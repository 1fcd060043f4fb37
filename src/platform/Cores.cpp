/*
 * Reads and narrows the calling thread's CPU affinity, which is what pid 0 selects. A
 * TOneCoreScope must therefore end on the thread that created it.
 */
#include "platform/Cores.h"

#include <algorithm>
#include <thread>

#include <sched.h>

unsigned UsableCores() {
  cpu_set_t Set;
  CPU_ZERO(&Set);
  if (sched_getaffinity(0, sizeof Set, &Set) == 0) return unsigned(std::max(1, CPU_COUNT(&Set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

TOneCoreScope::TOneCoreScope() {
  cpu_set_t Saved;
  CPU_ZERO(&Saved);
  if (sched_getaffinity(0, sizeof Saved, &Saved) != 0) return;
  for (int C = 0; C < CPU_SETSIZE; ++C)
    if (CPU_ISSET(C, &Saved)) FSaved.push_back(C);
  if (FSaved.empty()) return;
  cpu_set_t One;
  CPU_ZERO(&One);
  // With cores 2 and 5 allowed, the thread is pinned to 2, and UsableCores then returns 1.
  CPU_SET(FSaved.front(), &One);
  FPinned = sched_setaffinity(0, sizeof One, &One) == 0;
}

TOneCoreScope::~TOneCoreScope() {
  if (!FPinned) return;
  cpu_set_t Saved;
  CPU_ZERO(&Saved);
  for (int C : FSaved)
    CPU_SET(C, &Saved);
  sched_setaffinity(0, sizeof Saved, &Saved);
}
