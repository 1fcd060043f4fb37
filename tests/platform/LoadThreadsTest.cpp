// The load's helper threads: each work runs once on every helper, the caller waits for all of
// them, and works follow one another on the same threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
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

// Work split by key: every index once, a group of one key only (cut at the share), the largest
// group first; with one key for all, runs of a bounded length.
TEST(LoadThreads, GroupsByKeyHoldEveryIndexOnceAndOneKeyEach) {
  const auto Blocks = [](std::initializer_list<std::pair<uintptr_t, size_t>> AParts) {
    std::vector<uintptr_t> Keys;
    for (const auto& [Key, Count] : AParts)
      Keys.insert(Keys.end(), Count, Key);
    return Keys;
  };
  std::vector<uintptr_t> Alternating;
  for (size_t I = 0; I < 999; ++I)
    Alternating.push_back(I % 3);
  const struct {
    const char* Name;
    std::vector<uintptr_t> Keys;
    size_t Share;
  } Cases[] = {
      {"none", {}, 10},
      {"one key", Blocks({{7, 3000}}), 100},
      {"alternating", Alternating, 5000},
      {"pieces", Blocks({{4, 5000}, {9, 100}, {4, 300}, {2, 2500}, {9, 40}}), 2000},
      {"share of one", Blocks({{1, 30}, {2, 30}}), 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TKeyGroups G = GroupRunsByKey(
        C.Keys.size(), [&C](size_t I) { return C.Keys[I]; }, C.Share);
    const bool OneKey = std::set<uintptr_t>(C.Keys.begin(), C.Keys.end()).size() <= 1;
    std::vector<int> Seen(C.Keys.size(), 0);
    std::vector<int> RunUsed(G.Runs.size(), 0);
    size_t Before = SIZE_MAX;
    for (const auto& [First, Last] : G.Groups) {
      ASSERT_LT(First, Last);
      ASSERT_LE(Last, G.Runs.size());
      const uintptr_t Key = C.Keys[G.Runs[First].first];
      size_t Count = 0;
      for (size_t R = First; R < Last; ++R) {
        ++RunUsed[R];
        // A group is cut once it reaches the share; with one key, each run is a group.
        EXPECT_LT(Count, OneKey ? 1 : C.Share);
        const auto [From, To] = G.Runs[R];
        ASSERT_LT(From, To);
        EXPECT_LE(To - From, TKeyGroups::cKeyRun);
        for (size_t I = From; I < To; ++I) {
          ++Seen[I];
          EXPECT_EQ(C.Keys[I], Key);
        }
        Count += To - From;
      }
      EXPECT_LE(Count, Before);
      Before = Count;
    }
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), 1), std::ptrdiff_t(Seen.size()));
    EXPECT_EQ(std::count(RunUsed.begin(), RunUsed.end(), 1), std::ptrdiff_t(RunUsed.size()));
  }
}
