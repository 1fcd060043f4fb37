// The load's helper threads: each work runs once on every helper, the caller waits for all of
// them, and works follow one another on the same threads.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/HeapReserve.h"
#include "platform/LoadThreads.h"

TEST(LoadThreads, EachWorkRunsOnceOnEveryHelperAndTheCallerWaitsForAll) {
  for (unsigned Helpers : {0u, 1u, 3u}) {
    SCOPED_TRACE(Helpers);
    TLoadThreads Pool(Helpers, 0);
    std::set<std::thread::id> Seen;
    std::mutex Lock;
    for (int32_t Round = 0; Round < 50; ++Round) {
      std::atomic<int32_t> Runs{0};
      std::atomic<int32_t> Done{0};
      std::set<std::thread::id> Threads;
      Pool.Run([&](TThreadHeapReserve&) {
        ++Runs;
        {
          std::lock_guard<std::mutex> Guard(Lock);
          Threads.insert(std::this_thread::get_id());
          Seen.insert(std::this_thread::get_id());
        }
        std::this_thread::yield();
        ++Done;
      });
      // Every run ended before Run returned, once on the caller and once on each helper.
      ASSERT_EQ(Done.load(), int32_t(Helpers) + 1);
      ASSERT_EQ(Runs.load(), Done.load());
      ASSERT_EQ(Threads.size(), size_t(Helpers) + 1);
    }
    // The same helpers served every round.
    EXPECT_EQ(Seen.size(), size_t(Helpers) + 1);
    EXPECT_EQ(Pool.Helpers(), Helpers);
  }
}

TEST(LoadThreads, BegunWorkRunsBesideTheCallerUntilEnd) {
  TLoadThreads Pool(2, 0);
  std::atomic<bool> Release{false};
  std::atomic<int32_t> Waiting{0};
  std::atomic<int32_t> Left{0};
  const TLoadThreads::TWork Work = [&](TThreadHeapReserve&) {
    ++Waiting;
    while (!Release.load())
      std::this_thread::yield();
    ++Left;
  };
  Pool.Begin(Work);
  // The helpers hold until this thread, which goes on meanwhile, lets them go.
  while (Waiting.load() < 2)
    std::this_thread::yield();
  EXPECT_EQ(Left.load(), 0);
  Release = true;
  Pool.End();
  EXPECT_EQ(Left.load(), 2);
  // A throwing work ends on its helper; the caller's throw comes out of Run after the helpers'
  // ends.
  std::atomic<int32_t> Ended{0};
  EXPECT_THROW(Pool.Run([&](TThreadHeapReserve&) {
    ++Ended;
    throw std::runtime_error("work");
  }),
               std::runtime_error);
  EXPECT_EQ(Ended.load(), 3);
}
