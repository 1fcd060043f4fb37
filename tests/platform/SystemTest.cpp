#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/ThreadSlot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The ticks move on by at least the time slept and by no more than the system's steady clock,
// however long the sleep took on a busy machine; the 32-bit count is the low half of the other.
TEST(Clock, MonotonicMilliseconds) {
  using namespace std::chrono;
  const auto Start = steady_clock::now();
  const uint64_t a = GetTickCount64();
  std::this_thread::sleep_for(milliseconds(20));
  const uint64_t b = GetTickCount64();
  const auto Slept = duration_cast<milliseconds>(steady_clock::now() - Start);
  EXPECT_GE(b - a, 19u);
  EXPECT_LE(b - a, uint64_t(Slept.count()) + 1);
  const uint32_t c = GetTickCount();
  const uint64_t d = GetTickCount64();
  EXPECT_LE(uint32_t(c - uint32_t(b)), d - b);
}

TEST(Clock, TestsCanReplaceTheClock) {
  uint64_t now = 0xFFFFFF00u;
  {
    TTickSourceScope scope([&] { return now; });
    EXPECT_EQ(GetTickCount64(), 0xFFFFFF00u);
    const uint32_t start = GetTickCount();
    now += 0x200; // wraps the 32-bit count
    EXPECT_EQ(GetTickCount(), 0x100u);
    EXPECT_EQ(uint32_t(GetTickCount() - start), 0x200u); // unsigned difference still right
  }
  EXPECT_NE(GetTickCount64(), now); // the monotonic clock is back
  EXPECT_FALSE(SetTickSource(nullptr));
}

TEST(MessagePump, NoHookIsANoOp) {
  TProcessMessagesHookScope NoHook(nullptr);
  EXPECT_FALSE(HasProcessMessagesHook());
  ProcessMessages();
}

TEST(MessagePump, CallsTheInstalledHook) {
  int calls = 0;
  EXPECT_FALSE(HasProcessMessagesHook());
  TProcessMessagesHookScope Hook([&] { ++calls; });
  EXPECT_TRUE(HasProcessMessagesHook());
  ProcessMessages();
  ProcessMessages();
  EXPECT_EQ(calls, 2);
  // A hook that removes itself while running.
  SetProcessMessagesHook([&] {
    ++calls;
    SetProcessMessagesHook(nullptr);
  });
  ProcessMessages();
  ProcessMessages();
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(HasProcessMessagesHook());
}

struct TTestSlotTag;
struct TOtherSlotTag;
using TTestSlot = TThreadSlot<int*, TTestSlotTag>;
using TOtherSlot = TThreadSlot<int*, TOtherSlotTag>;

TEST(ThreadSlot, OneValuePerThreadAndTag) {
  int a = 1, b = 2;
  EXPECT_EQ(TTestSlot::Get(), nullptr);
  TTestSlot::Set(&a);
  EXPECT_EQ(TTestSlot::Get(), &a);
  EXPECT_EQ(TOtherSlot::Get(), nullptr);
  int* seenInThread = &b;
  std::thread t([&] {
    seenInThread = TTestSlot::Get();
    TTestSlot::Set(&b);
  });
  t.join();
  EXPECT_EQ(seenInThread, nullptr);
  EXPECT_EQ(TTestSlot::Get(), &a);
  {
    TTestSlot::TScope scope(&b); // a nested load
    EXPECT_EQ(TTestSlot::Get(), &b);
  }
  EXPECT_EQ(TTestSlot::Get(), &a);
  EXPECT_EQ(TTestSlot::Exchange(nullptr), &a);
  EXPECT_EQ(TTestSlot::Get(), nullptr);
}

} // namespace
