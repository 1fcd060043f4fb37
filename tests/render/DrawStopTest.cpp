// Stopping a long draw: by a budget its caller sets, or by a stop asked for from the event loop
// the walk lets run; the picture comes out of a stopped walk sound, and nothing of it is kept. A
// walk entered from that turn of the event loop is reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "RenderTestSupport.h"
#include "TestSupportNested.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"

namespace {

TPicturePtr NestedPicture(int ADepth) {
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(true);
  kvtest::AddNestedBlocks(*P->GetConverter(), ADepth);
  P->GetExtents();
  return P;
}

// The draw's message when it raised EkvDrawStopped; empty when it ended.
std::string DrawUntilStopped(TkvCADImage& P, TDC& C) {
  try {
    P.Draw(C, {0, 0, C.GetWidth(), C.GetHeight()});
  } catch (const EkvDrawStopped& E) {
    return E.what();
  }
  return {};
}

// A clock that moves on AStep milliseconds at every reading, so that a walk's checks meet the
// pump interval after a known number of readings.
struct TSteppingClock {
  uint64_t Now = 1000;
  TTickSourceScope Scope;
  explicit TSteppingClock(uint64_t AStep) : Scope([this, AStep] { return Now += AStep; }) {}
};

} // namespace

TEST(DrawStop, ABudgetEndsAWalkOfBlocksThatInsertBlocks) {
  struct TCase {
    TkvDrawBudget Budget;
    const char* Says;
  } Cases[] = {{{20000, 0}, "The draw was stopped: it met its limit of 20000 entities"},
               {{0, 200}, "The draw was stopped: it met its limit of 200 ms"}};
  TPicturePtr P = NestedPicture(7); // 10^8 lines
  auto C = NewCanvas(400, 100);
  // Every reading of the clock is 10 ms on: the limit of time is met at the same check on any
  // machine. Each run of the event loop waits for the band painters: what the walk handed them
  // before its stop is on the canvas however busy the machine is.
  TSteppingClock Clock(10);
  TProcessMessagesHookScope Hook([&C] { C->Flush(); });
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Says);
    P->SetDrawBudget(Case.Budget);
    C->FillRect({0, 0, 400, 100}, TBrushSpec::Solid(0xFFFFFF));
    EXPECT_EQ(DrawUntilStopped(*P, *C), Case.Says);
    // What was drawn until the stop is on the canvas, and the picture is no longer drawing.
    EXPECT_GT(CountInked(*C), 0);
    EXPECT_FALSE(P->IsDrawing());
    // A second walk stops the same way.
    EXPECT_EQ(DrawUntilStopped(*P, *C), Case.Says);
  }
  // A budget the walk stays within changes nothing.
  TPicturePtr Small = NestedPicture(2);
  Small->SetDrawBudget({20000, 0});
  EXPECT_EQ(DrawUntilStopped(*Small, *C), "");
}

TEST(DrawStop, AStopFromTheEventLoopEndsTheDrawAtItsNextCheck) {
  TPicturePtr P = NestedPicture(7);
  // Helpers making points ahead, and band painters on a canvas tall enough: the stop must leave
  // no thread running (the sanitizers watch).
  P->SetDrawAhead(1, 2);
  auto C = NewCanvas(400, 300);
  // Every reading of the clock is 10 ms on: the event loop runs every third check.
  TSteppingClock Clock(10);
  int Pumps = 0, InkAtStop = 0;
  bool DrawingMeanwhile = true;
  TProcessMessagesHookScope Hook([&] {
    ++Pumps;
    DrawingMeanwhile = DrawingMeanwhile && P->IsDrawing();
    if (Pumps != 3) return;
    // Reading the pixels waits for the painters: the ink of the calls made until the stop.
    InkAtStop = CountInked(*C);
    P->StopDraw();
  });
  EXPECT_EQ(DrawUntilStopped(*P, *C), "The draw was stopped");
  // The walk ended at the check that followed the stop, without running the loop again.
  EXPECT_EQ(Pumps, 3);
  EXPECT_TRUE(DrawingMeanwhile);
  EXPECT_FALSE(P->IsDrawing());
  // The stopped draw keeps what was painted.
  EXPECT_GT(InkAtStop, 0);
  EXPECT_GE(CountInked(*C), InkAtStop);
}

TEST(DrawStop, AStoppedDrawIsNeverPutBackAsWhole) {
  const auto Pixels = [](const TDC& C) {
    const TPixelView V = C.GetPixels();
    return std::vector<uint8_t>(V.Bits, V.Bits + size_t(V.Stride) * size_t(V.Height));
  };
  auto C = NewCanvas(200, 100);
  // The whole drawing, from a picture of its own.
  ASSERT_EQ(DrawUntilStopped(*NestedPicture(3), *C), "");
  const std::vector<uint8_t> Whole = Pixels(*C);

  TPicturePtr P = NestedPicture(3);
  C->FillRect({0, 0, 200, 100}, TBrushSpec::Solid(0xFFFFFF));
  {
    TSteppingClock Clock(100); // every check runs the loop
    TProcessMessagesHookScope Hook([&] { P->StopDraw(); });
    ASSERT_EQ(DrawUntilStopped(*P, *C), "The draw was stopped");
  }
  ASSERT_NE(Pixels(*C), Whole);
  // The same draw onto the same pixels walks again, and to its end.
  C->FillRect({0, 0, 200, 100}, TBrushSpec::Solid(0xFFFFFF));
  EXPECT_EQ(DrawUntilStopped(*P, *C), "");
  EXPECT_EQ(Pixels(*C), Whole);
}

TEST(DrawStop, TheStopReachesCopiesAndOnlyARunningWalk) {
  TPicturePtr Source = NestedPicture(7);
  TPicturePtr Copy = NewPicture();
  Copy->Assign(*Source);
  auto C = NewCanvas(200, 100);
  TSteppingClock Clock(100);
  {
    // The copy's walk, stopped through the source (as the viewer stops an export's clone).
    TProcessMessagesHookScope Hook([&] {
      EXPECT_TRUE(Source->IsDrawing());
      Source->StopDraw();
    });
    EXPECT_EQ(DrawUntilStopped(*Copy, *C), "The draw was stopped");
  }
  // A stop asked for while nothing draws is not the next walk's.
  TPicturePtr Small = NestedPicture(2);
  Small->StopDraw();
  EXPECT_EQ(DrawUntilStopped(*Small, *C), "");
  // The snap walk keeps the points it found until its stop, and raises nothing.
  TProcessMessagesHookScope Hook([&] { Source->StopDraw(); });
  Source->SetVisibleArea({200, 100});
  ASSERT_EQ(DrawUntilStopped(*Source, *C), "The draw was stopped");
  TObjectSnapState All;
  All.Include(osEndPt);
  EXPECT_NO_THROW(Source->SetObjectSnapMask(All));
  EXPECT_FALSE(Source->IsDrawing());
}

// A walk entered from the event-loop turn of a running walk is a caller's fault, reported once
// per walk so entered, whichever picture it walks; walks nested in a walk itself (as an export's
// draws) and walks after it are not.
TEST(DrawStop, AWalkEnteredFromTheEventLoopTurnOfAnotherIsReported) {
  TPicturePtr P = NestedPicture(2), Other = NestedPicture(1);
  auto C = NewCanvas(100, 100);
  // A walk each time, never the kept one put back.
  const auto Draw = [&C](TkvCADImage& APicture) {
    APicture.ForgetKeptDraw();
    return DrawUntilStopped(APicture, *C);
  };
  int Reports = 0;
  TkvWalkInWalkHookScope Hook([&] { ++Reports; });
  TSteppingClock Clock(100); // every check runs the loop
  for (TkvCADImage* Entered : {P.get(), Other.get()}) {
    Reports = 0;
    int Turns = 0;
    TProcessMessagesHookScope Pump([&] {
      // Twice, the second time with a walk nested in the one entered.
      if (++Turns > 2) return;
      TkvStoppableWalkScope Walk(*Entered);
      if (Turns == 2) TkvStoppableWalkScope Nested(*Entered);
    });
    EXPECT_EQ(Draw(*P), "");
    EXPECT_GT(Turns, 2);
    EXPECT_EQ(Reports, 2);
  }
  Reports = 0;
  {
    int Turns = 0;
    TProcessMessagesHookScope Pump([&] { ++Turns; });
    TkvStoppableWalkScope Outer(*P);
    EXPECT_EQ(Draw(*P), "");
    EXPECT_EQ(Draw(*Other), "");
    EXPECT_GT(Turns, 0);
  }
  EXPECT_EQ(Draw(*P), "");
  EXPECT_EQ(Reports, 0);
}

#ifndef NDEBUG
// Without a hook a debug build stops there, saying why.
TEST(DrawStopDeathTest, AWalkEnteredFromTheEventLoopTurnOfAnotherAbortsADebugBuild) {
  EXPECT_DEATH(
      {
        TPicturePtr P = NestedPicture(2);
        auto C = NewCanvas(100, 100);
        TSteppingClock Clock(100);
        TProcessMessagesHookScope Pump([&] { TkvStoppableWalkScope Walk(*P); });
        DrawUntilStopped(*P, *C);
      },
      "entered from the event-loop turn of another walk");
}
#endif
