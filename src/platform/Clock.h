#pragma once
// The platform tick count (monotonic milliseconds) and the wall clock, both replaceable by tests.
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

// The wall clock as a timestamp: days since 1899-12-30 00:00 UTC, the fraction being the time of
// day.
double NowDateTime();
// A replacement wall clock answering such timestamps. An empty function restores the system's.
using TWallClockSource = std::function<double()>;
// Installs Source and answers the one installed before (empty for the system clock).
TWallClockSource SetWallClockSource(TWallClockSource Source);
// Fixes the wall clock for its lifetime (dates written into files, for instance).
using TWallClockScope = TExchangeScope<SetWallClockSource>;
