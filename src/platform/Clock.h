#pragma once
// The platform tick count: monotonic milliseconds, replaceable by tests.
#include <cstdint>
#include <functional>

// Milliseconds of a monotonic clock with an arbitrary start; the 32-bit form wraps after about
// 49.7 days, as the platform's does, so differences are taken unsigned.
uint32_t GetTickCount();
uint64_t GetTickCount64();

// A replacement clock in milliseconds. An empty function restores the monotonic clock.
using TTickSource = std::function<uint64_t()>;
// Installs Source and answers the one installed before (empty for the monotonic clock).
TTickSource SetTickSource(TTickSource Source);

// Installs a tick source for its lifetime and restores the previous one afterwards.
class TTickSourceScope {
public:
  explicit TTickSourceScope(TTickSource Source) : FSaved(SetTickSource(std::move(Source))) {}
  ~TTickSourceScope() { SetTickSource(std::move(FSaved)); }
  TTickSourceScope(const TTickSourceScope&) = delete;
  TTickSourceScope& operator=(const TTickSourceScope&) = delete;

private:
  TTickSource FSaved;
};
