// The heap reserve maps in the pages of the objects to come before they are made.
#include "platform/HeapReserve.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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

// Every page of [AFrom, ATo) is resident.
bool Resident(const char* AFrom, const char* ATo) {
  const uintptr_t Page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t From = uintptr_t(AFrom) & ~(Page - 1);
  std::vector<unsigned char> Pages((uintptr_t(ATo) - From + Page - 1) / Page);
  if (::mincore(reinterpret_cast<void*>(From), uintptr_t(ATo) - From, Pages.data()) != 0)
    return false;
  for (unsigned char P : Pages)
    if (!(P & 1)) return false;
  return true;
}

} // namespace

TEST(HeapReserve, StepsInTheBackgroundAreMappedInBeforeTheCallerReachesThem) {
  if (!THeapReserve::Supported()) GTEST_SKIP() << "another allocator than the system's";
  constexpr size_t Step = size_t(8) << 20;
  constexpr int Size = 512;
  std::vector<void*> Blocks;
  Blocks.reserve(3 * Step / Size);
  THeapReserve R;
  R.Start(Step, true);
  ASSERT_TRUE(R.Active());
  // Uses up the first step until the reserve grows the heap by another.
  const char* End = static_cast<const char*>(::sbrk(0));
  while (static_cast<const char*>(::sbrk(0)) == End && Blocks.size() < Blocks.capacity()) {
    for (int I = 0; I < 256; ++I)
      Blocks.push_back(std::malloc(Size));
    R.Refill();
  }
  const char* NewEnd = static_cast<const char*>(::sbrk(0));
  ASSERT_GT(NewEnd, End);
  // (The allocator's own padding at the very end is not the reserve's.)
  const char* Half = End + (NewEnd - End) / 2;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Resident(End, Half) && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(Resident(End, Half));
  const long Before = ThreadFaults();
  for (size_t N = size_t(Half - End) / Size; N > 0; --N)
    std::memset(Blocks.emplace_back(std::malloc(Size)), 1, Size);
  const long Faults = ThreadFaults() - Before;
  for (void* B : Blocks)
    std::free(B);
  EXPECT_LT(Faults, 64);
}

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
