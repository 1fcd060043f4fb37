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
