#include "platform/Clock.h"

#include <chrono>

namespace {

TTickSource& Source() {
  static TTickSource source;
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
