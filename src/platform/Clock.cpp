/*
 * Answers ticks and wall time from an installed replacement function, or from the system clocks
 * when none is set. Each setter swaps a function-local static without locking, so swaps must not
 * overlap reads on other threads.
 */
#include "platform/Clock.h"

#include <chrono>

namespace {

TTickSource& Source() {
  static TTickSource source;
  return source;
}

TWallClockSource& WallSource() {
  static TWallClockSource source;
  return source;
}

} // namespace

uint64_t GetTickCount64() {
  if (const TTickSource& source = Source()) return source();
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t GetTickCount() {
  // Dropping the high bits keeps unsigned differences right across the wrap: 5 - 4294967290 gives
  // 11.
  return uint32_t(GetTickCount64());
}

TTickSource SetTickSource(TTickSource NewSource) {
  TTickSource previous = std::move(Source());
  Source() = std::move(NewSource);
  return previous;
}

double NowDateTime() {
  if (const TWallClockSource& source = WallSource()) return source();
  using namespace std::chrono;
  // Noon on the epoch day is 43200000 ms, giving 25569.5.
  const auto Ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // 1970-01-01 is day 25569 of the timestamp.
  return 25569.0 + double(Ms) / 86400000.0;
}

TWallClockSource SetWallClockSource(TWallClockSource NewSource) {
  TWallClockSource previous = std::move(WallSource());
  WallSource() = std::move(NewSource);
  return previous;
}
