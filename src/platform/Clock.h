#pragma once
// The platform tick count: monotonic milliseconds, replaceable by tests.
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
