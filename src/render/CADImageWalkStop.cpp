// Stopping long walks of the drawing picture: the stop it shares with its copies, the scope of a
// stoppable walk, and the check its steps make now and then.
#include <atomic>
#include <string>

#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "render/CADImage.h"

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
    ProcessMessages();
  }
  if (FDrawStop->Requested.load(std::memory_order_relaxed)) throw EkvDrawStopped("draw", {});
}

TkvStoppableWalkScope::TkvStoppableWalkScope(TkvCADImage& APicture) : FPicture(APicture) {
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
}
