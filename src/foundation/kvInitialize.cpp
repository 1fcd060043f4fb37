#include "foundation/kvInitialize.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "foundation/Properties.h"
#include "foundation/kvCodePages.h"
#include "foundation/kvConsts.h"

void kvInitialize() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    kvConstsInitialize();
    kvCodePagesInitialize();
    kvPropertiesInitialize();
    // Registered after the registries above were made: it runs before they are destroyed.
    std::atexit(kvFinalize);
  });
}

void kvFinalize() {
  static std::atomic<bool> Done{false};
  if (Done.exchange(true)) return;
  // The registries themselves are statics made by the start-up: destroyed after this, last first.
  GlobalkvObjects().ClearFull();
}
