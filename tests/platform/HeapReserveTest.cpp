// The heap reserve maps in the pages of the objects to come before they are made.
#include "platform/HeapReserve.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

long ThreadFaults() {
  rusage U{};
  getrusage(RUSAGE_THREAD, &U);
  return U.ru_minflt;
}

} // namespace

TEST(HeapReserve, SmallBlocksAfterAStartNeedNoFreshPages) {
  if (!THeapReserve::Supported()) GTEST_SKIP() << "another allocator than the system's";
  constexpr int Count = 8192, Size = 512; // 4 MiB, a page fault per 8 blocks without the reserve
  std::vector<void*> Blocks;
  Blocks.reserve(Count);
  THeapReserve R;
  R.Start(size_t(8) << 20);
  ASSERT_TRUE(R.Active());
  const long Before = ThreadFaults();
  for (int I = 0; I < Count; ++I) {
    Blocks.push_back(std::malloc(Size));
    std::memset(Blocks.back(), I, Size);
  }
  const long Faults = ThreadFaults() - Before;
  for (void* B : Blocks)
    std::free(B);
  EXPECT_LT(Faults, 64);
}
