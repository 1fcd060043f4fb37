#pragma once
// Stopping a long walk of a drawing: the limit its caller may set, the exception a stopped walk
// raises, the stop a picture shares with the copies made of it, and the check that no walk starts
// from the event-loop turn of another.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Exception.h"
#include "platform/SettingScope.h"

// The most one walk may do before it stops as if stopped by hand; 0 leaves a side unlimited.
struct TkvDrawBudget {
  // Entities visited; every copy an insert draws counts.
  int64_t Entities = 0;
  uint32_t Milliseconds = 0;
};

// Raised out of a walk that was stopped, by hand or by its budget: what was drawn until then is
// drawn, and nothing of the walk is kept to be put back later.
class EkvDrawStopped : public Exception {
public:
  // AWork names what stopped ("draw", "save"); AReason says why, empty for a stop by hand.
  EkvDrawStopped(std::string_view AWork, std::string AReason)
      : Exception("The " + std::string(AWork) + " was stopped" +
                  (AReason.empty() ? std::string() : ": " + AReason)),
        FReason(std::move(AReason)) {}
  const std::string& GetReason() const { return FReason; }
  const char* ClassName() const noexcept override { return "EkvDrawStopped"; }

private:
  std::string FReason;
};

// What a picture shares with its copies (an exporter's clone): a stop asked of any of them ends
// the walk of whichever runs. The walks run on the document's thread; a stop may come from any.
struct TkvDrawStop {
  std::atomic<bool> Requested{false};
  int32_t Walks = 0; // stoppable walks running
};

// A walk entered from the event-loop turn of a running walk (ProcessMessages of its check) is a
// fault of the caller: whatever runs from there must wait for the walk's end, or the inner walk
// changes what the outer one still walks. The hook hears of each such entry; without one a debug
// build reports it on the error stream and aborts, a release build lets the walk run. Walks
// nested on purpose (an export's draws inside its walk) are entered from the walk itself, not
// from its turn of the event loop, and are not reported.
using TkvWalkInWalkHook = std::function<void()>;
// Installs AHook (empty: the default) and answers the one installed before.
TkvWalkInWalkHook SetWalkInWalkHook(TkvWalkInWalkHook AHook);
using TkvWalkInWalkHookScope = TExchangeScope<SetWalkInWalkHook>;
