#pragma once
// The platform tick count (monotonic milliseconds) and the local wall clock, both replaceable by
// tests.
#include <cstdint>
#include <functional>

#include "platform/SettingScope.h"

// Milliseconds of a monotonic clock with an arbitrary start; the 32-bit form wraps after about
// 49.7 days, as the platform's does, so differences are taken unsigned.
uint32_t GetTickCount();
uint64_t GetTickCount64();

// A replacement clock in milliseconds. An empty function restores the monotonic clock.
using TTickSource = std::function<uint64_t()>;
// Installs Source and answers the one installed before (empty for the monotonic clock).
TTickSource SetTickSource(TTickSource Source);

// Installs a tick source for its lifetime and restores the previous one afterwards.
using TTickSourceScope = TExchangeScope<SetTickSource>;

// Local calendar time to the second.
struct TWallTime {
  int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// The local time now (from the replacement clock when one is installed).
TWallTime GetWallTime();

using TWallTimeSource = std::function<TWallTime()>;
// Installs Source and answers the one installed before (empty for the system clock).
TWallTimeSource SetWallTimeSource(TWallTimeSource Source);

// Installs a wall clock for its lifetime and restores the previous one afterwards.
using TWallTimeSourceScope = TExchangeScope<SetWallTimeSource>;
