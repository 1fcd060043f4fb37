#pragma once
// The message-pump hook: the viewer installs a callback that runs its event loop for a moment;
// the engine calls ProcessMessages during long work (loading) so that the user interface stays
// alive and a "stop" command can run. The engine never calls a toolkit itself.
#include <functional>

#include "platform/SettingScope.h"

using TProcessMessagesHook = std::function<void()>;

// Installs Hook (empty: none) and answers the one installed before.
TProcessMessagesHook SetProcessMessagesHook(TProcessMessagesHook Hook);
using TProcessMessagesHookScope = TExchangeScope<SetProcessMessagesHook>;
bool HasProcessMessagesHook();
// The hook installed now (empty: none): for a hook that watches the runs and then calls it.
TProcessMessagesHook GetProcessMessagesHook();
// Calls the installed hook; does nothing when none is installed. The hook may replace or remove
// itself while it runs.
void ProcessMessages();
