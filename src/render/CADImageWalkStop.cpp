// Stopping long walks of the drawing picture: the stop it shares with its copies, the scope of a
// stoppable walk, the check its steps make now and then, and the check that no walk starts from
// the event-loop turn of another.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "render/CADImage.h"

namespace {

// The event-loop turns that walks of this thread are taking now, since the innermost walk began:
// a walk entered while one is taken comes from there, not from the walk itself.
thread_local int32_t WalkTurns = 0;

TkvWalkInWalkHook& WalkInWalkHook() {
  static TkvWalkInWalkHook Hook;
  return Hook;
}

void ReportWalkInWalk() {
  // A copy: a hook may replace itself.
  if (const TkvWalkInWalkHook Hook = WalkInWalkHook()) {
    Hook();
    return;
  }
#ifndef NDEBUG
  std::fputs("kvdraw: a walk of a drawing was entered from the event-loop turn of another walk\n",
             stderr);
  std::abort();
#endif
}

} // namespace

TkvWalkInWalkHook SetWalkInWalkHook(TkvWalkInWalkHook AHook) {
  return std::exchange(WalkInWalkHook(), std::move(AHook));
}

void TkvCADImage::StopDraw() {
  FDrawStop->Requested.store(true, std::memory_order_relaxed);
}

void TkvCADImage::CheckWalk() {
  FStepsToCheck = WalkStepsPerCheck;
  if (FStoppableWalks == 0) return;
  FWalkSteps += WalkStepsPerCheck;
  if (FDrawBudget.Entities > 0 && FWalkSteps >= FDrawBudget.Entities)
    throw EkvDrawStopped("draw", "it met its limit of " + std::to_string(FDrawBudget.Entities) +
                                     " entities");
  const uint64_t Now = GetTickCount64();
  if (FDrawBudget.Milliseconds > 0 && Now - FWalkStart >= FDrawBudget.Milliseconds)
    throw EkvDrawStopped("draw",
                         "it met its limit of " + std::to_string(FDrawBudget.Milliseconds) + " ms");
  if (FIsProcessMessages && Now - FWalkPumped >= DrawPumpInterval) {
    FWalkPumped = Now;
    TSettingScope<int32_t> InTurn(WalkTurns, WalkTurns + 1);
    ProcessMessages();
  }
  if (FDrawStop->Requested.load(std::memory_order_relaxed)) throw EkvDrawStopped("draw", {});
}

TkvStoppableWalkScope::TkvStoppableWalkScope(TkvCADImage& APicture)
    : FPicture(APicture), FTurnsOutside(WalkTurns) {
  if (FTurnsOutside > 0) ReportWalkInWalk();
  // The walks nested in this one come from it.
  WalkTurns = 0;
  TkvCADImage& P = FPicture;
  if (P.FStoppableWalks++ > 0) return;
  FStop = P.FDrawStop;
  // A stop asked for while no walk of these pictures ran is not this walk's.
  if (FStop->Walks++ == 0) FStop->Requested.store(false, std::memory_order_relaxed);
  P.FWalkSteps = 0;
  P.FWalkStart = P.FWalkPumped = GetTickCount64();
  P.FStepsToCheck = TkvCADImage::WalkStepsPerCheck;
}

TkvStoppableWalkScope::~TkvStoppableWalkScope() {
  if (--FPicture.FStoppableWalks == 0) --FStop->Walks;
  WalkTurns = FTurnsOutside;
}
