#include "platform/Clock.h"

#include <chrono>
#include <ctime>

namespace {

TTickSource& Source() {
  static TTickSource source;
  return source;
}

TWallTimeSource& WallSource() {
  static TWallTimeSource source;
  return source;
}

} // namespace

uint64_t GetTickCount64() {
  if (const TTickSource& source = Source()) return source();
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t GetTickCount() {
  return uint32_t(GetTickCount64());
}

TTickSource SetTickSource(TTickSource NewSource) {
  TTickSource previous = std::move(Source());
  Source() = std::move(NewSource);
  return previous;
}

TWallTime GetWallTime() {
  if (const TWallTimeSource& source = WallSource()) return source();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

TWallTimeSource SetWallTimeSource(TWallTimeSource NewSource) {
  TWallTimeSource previous = std::move(WallSource());
  WallSource() = std::move(NewSource);
  return previous;
}
