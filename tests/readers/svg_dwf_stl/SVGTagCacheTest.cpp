// The tag cache keeps the first value made for an index, looked up from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "readers/svg_dwf_stl/SVGTagCache.h"

namespace {

TEST(SVGTagCache, KeepsTheFirstValueOfEachIndex) {
  struct TCase {
    uint32_t Index;
    uint8_t Value;
    bool Kept; // asked again, the first value comes back
  };
  const TCase Cases[] = {{0, 0, true},
                         {1023, 0xFE, true},
                         {1024, 7, true},
                         {TsvgTagCache::cLimit - 1, 3, true},
                         {5, 0xFF, false}, // does not fit the slot
                         {TsvgTagCache::cLimit, 9, false}};
  TsvgTagCache Cache;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Index);
    EXPECT_EQ(Cache.Get(C.Index,
                        [&](uint32_t I) {
                          EXPECT_EQ(I, C.Index);
                          return C.Value;
                        }),
              C.Value);
    EXPECT_EQ(Cache.Get(C.Index, [](uint32_t) { return uint8_t(42); }), C.Kept ? C.Value : 42);
  }
}

TEST(SVGTagCache, ThreadsAskingAtOnceGetOneValue) {
  TsvgTagCache Cache;
  std::atomic<int32_t> Wrong{0};
  std::vector<std::jthread> Threads;
  for (int32_t T = 0; T < 4; ++T)
    Threads.emplace_back([&] {
      for (uint32_t I = 0; I < 5000; ++I)
        if (Cache.Get(I * 37, [](uint32_t X) { return uint8_t(X % 200); }) != (I * 37) % 200)
          ++Wrong;
    });
  Threads.clear();
  EXPECT_EQ(Wrong.load(), 0);
}

} // namespace
