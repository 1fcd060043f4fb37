// The heap reserve maps in the pages of the objects to come before they are made.
#include "platform/HeapReserve.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <thread>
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

// The heap taken in large-page steps ahead of the objects handed to Refill: blocks made across
// several steps find their pages mapped in, and keep their bytes while the helper remakes pages
// around them.
TEST(HeapReserve, LargeStepsMapInTheObjectsPagesAndKeepTheirBytes) {
  if (!THeapReserve::Supported()) GTEST_SKIP() << "another allocator than the system's";
  constexpr size_t Size = 512, Count = 40960; // 20 MiB: a fault per 8 blocks without the reserve
  std::vector<unsigned char*> Blocks;
  Blocks.reserve(Count);
  long Faults = 0;
  {
    THeapReserve R;
    R.StartLarge(size_t(8) << 20);
    ASSERT_TRUE(R.Active());
    const long Before = ThreadFaults();
    for (size_t I = 0; I < Count; ++I) {
      Blocks.push_back(static_cast<unsigned char*>(std::malloc(Size)));
      std::memset(Blocks.back(), int(I & 0xFF), Size);
      if (I % 32 == 0) R.Refill(Blocks.back());
    }
    Faults = ThreadFaults() - Before;
  }
  size_t Wrong = 0;
  for (size_t I = 0; I < Count; ++I) {
    if (Blocks[I][0] != (I & 0xFF) || Blocks[I][Size - 1] != (I & 0xFF)) ++Wrong;
    std::free(Blocks[I]);
  }
  EXPECT_EQ(Wrong, 0u);
  EXPECT_LT(Faults, long(Count / 8 / 4));
}

// A helper thread's heap: batches of small blocks made after a refill find their pages mapped in,
// step after step, and the pages given back at the end were none of the blocks'.
TEST(HeapReserve, AThreadsReserveMapsInItsBatchesAndKeepsTheirBytes) {
  if (!THeapReserve::Supported()) GTEST_SKIP() << "another allocator than the system's";
  constexpr size_t Size = 512, Batch = 256, Batches = 96; // 12 MiB: three steps of 4 MiB
  long Faults = 0;
  bool Active = false;
  size_t Wrong = 0;
  std::thread T([&] {
    std::vector<unsigned char*> Blocks;
    Blocks.reserve(Batch * Batches);
    {
      TThreadHeapReserve R(size_t(4) << 20);
      Active = R.Active();
      for (size_t B = 0; B < Batches; ++B) {
        R.Refill();
        const long Before = ThreadFaults();
        for (size_t I = 0; I < Batch; ++I) {
          Blocks.push_back(static_cast<unsigned char*>(std::malloc(Size)));
          std::memset(Blocks.back(), int(Blocks.size() & 0xFF), Size);
        }
        Faults += ThreadFaults() - Before;
      }
    }
    for (size_t I = 0; I < Blocks.size(); ++I) {
      const unsigned char Mark = (I + 1) & 0xFF;
      if (Blocks[I][0] != Mark || Blocks[I][Size - 1] != Mark) ++Wrong;
      std::free(Blocks[I]);
    }
  });
  T.join();
  EXPECT_TRUE(Active);
  EXPECT_LT(Faults, 3 * long(Batches)); // a fault per 8 blocks without the reserve: 3,072
  EXPECT_EQ(Wrong, 0u);
}

// Large pages are asked for only when free blocks of 2 MB and above exist outside the DMA zone.
TEST(HeapReserve, FreeLargePagesCountsBlocksOfTwoMegabytesAndAbove) {
  const char* Info = "Node 0, zone      DMA      0      0      0      0      0      0      0      "
                     "0      1      1      3 \n"
                     "Node 0, zone    DMA32   9608   7247   3475   1680    744    452    261    "
                     "148     72     15     23 \n"
                     "Node 0, zone   Normal  64032  13624   2738    976    179     16      1     "
                     "41     50      0      0 \n";
  struct {
    const char* Text;
    size_t PageSize, Pages;
  } Cases[] = {
      {Info, 4096, 15 + 23 * 2},               // orders 9 and 10 of DMA32; Normal has none
      {Info, 8192, 72 + 15 * 2 + 23 * 4 + 50}, // order 8 of 8 KB pages is 2 MB
      {"", 4096, 0},
      {"Node 0, zone Normal 1 2 x 4\n", 4096, 0},           // counts cut short by a bad word
      {"Node 0, zone Normal 0 0 0 0 0 0 0 0 0 2", 4096, 2}, // no line end
  };
  for (const auto& C : Cases)
    EXPECT_EQ(FreeLargePages(C.Text, C.PageSize), C.Pages) << C.Text << " " << C.PageSize;
}
