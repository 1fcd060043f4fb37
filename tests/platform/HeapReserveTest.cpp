// The heap reserve maps in the pages of the objects to come before they are made.
#include "platform/HeapReserve.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr uintptr_t cPage = 4096;
constexpr size_t cLookAhead = size_t(64) << 10;

// The fresh pages that blocks were made on without the reserve mapping them in first, found by a
// look at the pages ahead of each block before the next is made: what the reserve mapped in, not
// the faults the system counts (which follow its own work and the memory's state as well).
class TPagesAhead {
public:
  // Looks at the pages from ABlock on, where the next block is likely to lie.
  void Look(const void* ABlock) {
    FFrom = uintptr_t(ABlock) & ~(cPage - 1);
    FIn.assign(cLookAhead / cPage, 0);
    if (::mincore(reinterpret_cast<void*>(FFrom), FIn.size() * cPage, FIn.data()) != 0) FIn.clear();
  }
  // A block made after the last look: counted where it lies inside the pages looked at.
  void Made(const void* ABlock, size_t ASize) {
    const uintptr_t From = uintptr_t(ABlock), To = From + ASize;
    if (From < FFrom || To - FFrom > FIn.size() * cPage) return;
    const bool IsAbove = From >= Above;
    ++Checked;
    CheckedAbove += IsAbove;
    for (size_t K = (From - FFrom) / cPage; K <= (To - 1 - FFrom) / cPage; ++K)
      if (!(FIn[K] & 1)) {
        ++Unmapped;
        UnmappedAbove += IsAbove;
      }
  }
  // Blocks looked at, and the pages of theirs that were not mapped in.
  size_t Checked = 0, Unmapped = 0;
  // The same for the blocks from this address on.
  uintptr_t Above = UINTPTR_MAX;
  size_t CheckedAbove = 0, UnmappedAbove = 0;

private:
  uintptr_t FFrom = 0;
  std::vector<unsigned char> FIn;
};

// Takes up the free space the tests before left further down the first thread's heap, with
// blocks of ASize, so that the next blocks and a reserve's steps come from the heap's top, as in a
// fresh process; gives it back when it ends.
class TFreeSpaceTaken {
public:
  explicit TFreeSpaceTaken(size_t ASize) {
    GiveBackFreeHeap();
    FBlocks.reserve(cMost);
    const uintptr_t Top = HeapTopStart();
    while (FBlocks.size() < cMost && !Done) {
      FBlocks.push_back(std::malloc(ASize));
      Done = uintptr_t(FBlocks.back()) >= Top;
    }
  }
  ~TFreeSpaceTaken() {
    for (void* B : FBlocks)
      std::free(B);
  }
  TFreeSpaceTaken(const TFreeSpaceTaken&) = delete;
  TFreeSpaceTaken& operator=(const TFreeSpaceTaken&) = delete;
  // A block came from the top: no free space is left further down.
  bool Done = false;

private:
  static constexpr size_t cMost = size_t(1) << 20;
  std::vector<void*> FBlocks;
};

} // namespace

// The start maps in the heap's top: the blocks made there need no fresh page.
TEST(HeapReserve, SmallBlocksAfterAStartNeedNoFreshPages) {
  if (!THeapReserve::Supported()) GTEST_SKIP() << "another allocator than the system's";
  constexpr size_t Size = 512, Blocks4MiB = 8192, Most = size_t(1) << 18;
  std::vector<void*> Blocks;
  Blocks.reserve(Most);
  const TFreeSpaceTaken Taken(Size);
  ASSERT_TRUE(Taken.Done);
  THeapReserve R;
  R.Start(size_t(8) << 20);
  ASSERT_TRUE(R.Active());
  TPagesAhead Pages;
  Pages.Above = HeapTopStart();
  for (size_t I = 0; I < Most && Pages.CheckedAbove < Blocks4MiB; ++I) {
    Blocks.push_back(std::malloc(Size));
    Pages.Made(Blocks.back(), Size);
    std::memset(Blocks.back(), int(I & 0xFF), Size);
    Pages.Look(Blocks.back());
  }
  for (void* B : Blocks)
    std::free(B);
  EXPECT_GE(Pages.CheckedAbove, Blocks4MiB);
  EXPECT_LT(Pages.UnmappedAbove, 64u); // 1,024 without the reserve
}

// The heap taken in large-page steps ahead of the objects handed to Refill: blocks made across
// several steps find their pages mapped in, and keep their bytes while the helper remakes pages
// around them. The test waits for the helper after each refill, as a machine with a core to spare
// would not. The steps begin at the heap's end: the free space of the top below it is the
// allocator's as it is, so that the blocks are made until 20 MiB of them lie past it.
TEST(HeapReserve, LargeStepsMapInTheObjectsPagesAndKeepTheirBytes) {
  if (!THeapReserve::Supported()) GTEST_SKIP() << "another allocator than the system's";
  constexpr size_t Size = 512, Blocks20MiB = 40960, Most = size_t(1) << 18;
  std::vector<unsigned char*> Blocks;
  Blocks.reserve(Most);
  TPagesAhead Pages;
  const TFreeSpaceTaken Taken(Size);
  ASSERT_TRUE(Taken.Done);
  {
    THeapReserve R;
    R.StartLarge(size_t(8) << 20);
    ASSERT_TRUE(R.Active());
    // The first step's end; the large page it ends in is left to the next step.
    constexpr uintptr_t LargePage = uintptr_t(2) << 20;
    Pages.Above = (uintptr_t(::sbrk(0)) + LargePage - 1) & ~(LargePage - 1);
    for (size_t I = 0; I < Most && Pages.CheckedAbove < Blocks20MiB; ++I) {
      Blocks.push_back(static_cast<unsigned char*>(std::malloc(Size)));
      Pages.Made(Blocks.back(), Size);
      std::memset(Blocks.back(), int(I & 0xFF), Size);
      if (I % 32 == 0) {
        R.Refill(Blocks.back());
        R.WaitMapped();
      }
      Pages.Look(Blocks.back());
    }
  }
  size_t Wrong = 0;
  for (size_t I = 0; I < Blocks.size(); ++I) {
    if (Blocks[I][0] != (I & 0xFF) || Blocks[I][Size - 1] != (I & 0xFF)) ++Wrong;
    std::free(Blocks[I]);
  }
  EXPECT_EQ(Wrong, 0u);
  EXPECT_GE(Pages.CheckedAbove, Blocks20MiB);
  EXPECT_EQ(Pages.UnmappedAbove, 0u);
}

namespace {

// The bytes held in large pages by the mappings that overlap [AFrom, ATo].
size_t LargePageBytes(uintptr_t AFrom, uintptr_t ATo) {
  std::ifstream In("/proc/self/smaps");
  std::string Line;
  bool Overlaps = false;
  size_t Bytes = 0;
  while (std::getline(In, Line)) {
    uintptr_t Start = 0, End = 0;
    if (std::sscanf(Line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &Start, &End) == 2)
      Overlaps = Start <= ATo && End > AFrom;
    else if (size_t KB = 0;
             Overlaps && std::sscanf(Line.c_str(), "AnonHugePages: %zu kB", &KB) == 1)
      Bytes += KB << 10;
  }
  return Bytes;
}

// Batches of small blocks made on a thread of their own with a reserve, a refill before each.
struct TThreadRun {
  bool Active = false;
  size_t Checked = 0;    // blocks looked at before they were made
  size_t Unmapped = 0;   // fresh pages of theirs that were not mapped in
  size_t Span = 0;       // from the lowest block to the highest
  size_t LargeBytes = 0; // in large pages, in the mappings that hold the blocks
  size_t Wrong = 0;      // blocks whose bytes changed
  size_t LeftMapped = 0; // pages past the heap's top still mapped in once the reserve ended
};

TThreadRun RunBatches(size_t AStep, size_t ASize, size_t ABatch, size_t ABatches) {
  TThreadRun Run;
  std::thread T([&] {
    std::vector<unsigned char*> Blocks;
    Blocks.reserve(ABatch * ABatches);
    {
      TThreadHeapReserve R(AStep);
      Run.Active = R.Active();
      TPagesAhead Pages;
      for (size_t B = 0; B < ABatches; ++B) {
        R.Refill();
        if (!Blocks.empty()) Pages.Look(Blocks.back());
        for (size_t I = 0; I < ABatch; ++I) {
          Blocks.push_back(static_cast<unsigned char*>(std::malloc(ASize)));
          Pages.Made(Blocks.back(), ASize);
          std::memset(Blocks.back(), int(Blocks.size() & 0xFF), ASize);
          Pages.Look(Blocks.back());
        }
      }
      Run.Checked = Pages.Checked;
      Run.Unmapped = Pages.Unmapped;
    }
    // A block this large comes from the top: what lies in it past its first page was never used.
    // Looked at first: reading the mappings below makes blocks of its own at the top.
    constexpr size_t Probe = size_t(1) << 20, Page = 4096;
    if (auto* P = static_cast<unsigned char*>(std::malloc(Probe))) {
      auto* From = reinterpret_cast<unsigned char*>((uintptr_t(P) + 2 * Page - 1) & ~(Page - 1));
      std::vector<unsigned char> In((P + Probe - From) / Page);
      if (::mincore(From, In.size() * Page, In.data()) == 0)
        for (unsigned char C : In)
          Run.LeftMapped += C & 1;
      std::free(P);
    }
    const auto [Low, High] = std::minmax_element(Blocks.begin(), Blocks.end());
    Run.Span = size_t(*High - *Low);
    Run.LargeBytes = LargePageBytes(uintptr_t(*Low), uintptr_t(*High));
    for (size_t I = 0; I < Blocks.size(); ++I) {
      const unsigned char Mark = (I + 1) & 0xFF;
      if (Blocks[I][0] != Mark || Blocks[I][ASize - 1] != Mark) ++Run.Wrong;
      std::free(Blocks[I]);
    }
  });
  T.join();
  return Run;
}

bool LargePagesGiven() {
  return SystemLargePageRule() != TLargePageRule::Never && LargePagesAtHand(size_t(64) << 20);
}

} // namespace

// The steps' pages come in as large pages: the helper maps in those that hold no page yet in one
// go, and remakes those that the allocator touched first; the test waits for it after each refill.
// Whether the system hands out or remakes a large page at a given moment depends on what else
// runs, so this asks for a share of it, not all: a heap that is not advised gets none.
TEST(HeapReserve, LargeStepsHoldTheObjectsInLargePages) {
  if (!THeapReserve::Supported()) GTEST_SKIP() << "another allocator than the system's";
  if (!LargePagesGiven()) GTEST_SKIP() << "no large pages at hand";
  constexpr size_t Size = 512, Count = 65536; // 32 MiB
  std::vector<unsigned char*> Blocks;
  Blocks.reserve(Count);
  const TFreeSpaceTaken Taken(Size);
  ASSERT_TRUE(Taken.Done);
  {
    THeapReserve R;
    R.StartLarge(size_t(8) << 20);
    ASSERT_TRUE(R.Active());
    for (size_t I = 0; I < Count; ++I) {
      Blocks.push_back(static_cast<unsigned char*>(std::malloc(Size)));
      std::memset(Blocks.back(), 1, Size);
      if (I % 32 == 0) {
        R.Refill(Blocks.back());
        R.WaitMapped();
      }
    }
  }
  const auto [Low, High] = std::minmax_element(Blocks.begin(), Blocks.end());
  const size_t Span = size_t(*High - *Low);
  EXPECT_GT(Span, size_t(24) << 20);
  EXPECT_GE(LargePageBytes(uintptr_t(*Low), uintptr_t(*High)), Span / 4);
  for (unsigned char* B : Blocks)
    std::free(B);
}

// A helper thread's heap: batches of small blocks made after a refill find their pages mapped in,
// step after step; every block keeps its bytes, and the pages mapped in but not filled are given
// back at the end.
TEST(HeapReserve, AThreadsReserveMapsInItsBatchesAndKeepsTheirBytes) {
  if (!THeapReserve::Supported()) GTEST_SKIP() << "another allocator than the system's";
  constexpr size_t Batches = 96; // 512-byte blocks, 256 a batch: 12 MiB, three steps of 4 MiB
  const TThreadRun Run = RunBatches(size_t(4) << 20, 512, 256, Batches);
  EXPECT_TRUE(Run.Active);
  EXPECT_GT(Run.Checked, 256 * Batches / 2);
  EXPECT_LT(Run.Unmapped, 3 * Batches); // 3,072 fresh pages without the reserve
  EXPECT_EQ(Run.Wrong, 0u);
  EXPECT_EQ(Run.LeftMapped, 0u);
}

// Where the system gives large pages, the blocks past the first partly used one lie in large
// pages: the allocator's own writes where each step ends do not keep them small.
TEST(HeapReserve, AThreadsReserveMapsItsHeapInAsLargePages) {
  if (!THeapReserve::Supported()) GTEST_SKIP() << "another allocator than the system's";
  if (!LargePagesGiven()) GTEST_SKIP() << "no large pages at hand";
  const TThreadRun Run = RunBatches(size_t(4) << 20, 512, 256, 96);
  EXPECT_GE(Run.LargeBytes + (size_t(4) << 20), Run.Span); // the first and last may be small
  EXPECT_EQ(Run.Wrong, 0u);
  EXPECT_EQ(Run.LeftMapped, 0u);
}

namespace {

// The pages of [AData, AData + ABytes) that are mapped in, and all of them.
std::pair<size_t, size_t> MappedPages(const void* AData, size_t ABytes) {
  constexpr uintptr_t Page = 4096;
  const uintptr_t From = (uintptr_t(AData) + Page - 1) & ~(Page - 1),
                  To = (uintptr_t(AData) + ABytes) & ~(Page - 1);
  std::vector<unsigned char> In((To - From) / Page);
  size_t Mapped = 0;
  if (::mincore(reinterpret_cast<void*>(From), To - From, In.data()) == 0)
    for (unsigned char C : In)
      Mapped += C & 1;
  return {Mapped, In.size()};
}

} // namespace

// A stretch taken ahead on one thread and mapped in by others, a piece each: the large blocks the
// thread makes next lie in it and find every page mapped in before their first touch.
TEST(HeapReserve, AStretchTakenAheadHoldsTheNextBlocksMappedIn) {
  if (!THeapReserve::Supported()) GTEST_SKIP() << "another allocator than the system's";
  constexpr size_t Block = size_t(10) << 20;
  std::pair<size_t, size_t> First, Second;
  bool Empty = true, Kept = true;
  std::thread T([&] {
    TThreadHeapReserve R(size_t(4) << 20);
    THeapAhead Ahead;
    R.TakeAhead(2 * Block + (size_t(1) << 20), Ahead);
    Empty = Ahead.Empty();
    std::vector<std::thread> Helpers;
    for (int I = 0; I < 3; ++I)
      Helpers.emplace_back([&Ahead] {
        while (Ahead.MapInNext()) {
        }
      });
    for (std::thread& H : Helpers)
      H.join();
    Kept = !Ahead.MapInNext();
    auto* A = static_cast<unsigned char*>(std::malloc(Block));
    auto* B = static_cast<unsigned char*>(std::malloc(Block));
    First = MappedPages(A, Block);
    Second = MappedPages(B, Block);
    std::free(B);
    std::free(A);
  });
  T.join();
  ASSERT_FALSE(Empty);
  EXPECT_TRUE(Kept); // every piece was taken
  EXPECT_EQ(First.first, First.second);
  EXPECT_EQ(Second.first, Second.second);
  // Nothing to map in without a reserve.
  TThreadHeapReserve None(0);
  THeapAhead Ahead;
  None.TakeAhead(Block, Ahead);
  EXPECT_TRUE(Ahead.Empty());
  EXPECT_FALSE(Ahead.MapInNext());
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

TEST(HeapReserve, LargePageRuleIsTheBracketedWord) {
  const struct {
    const char* Text;
    TLargePageRule Rule;
  } Cases[] = {
      {"always [madvise] never\n", TLargePageRule::Advised},
      {"[always] madvise never\n", TLargePageRule::Always},
      {"always madvise [never]\n", TLargePageRule::Never},
      {"", TLargePageRule::Never},
      {"always [madvise never", TLargePageRule::Never}, // cut short
      {"[sometimes]", TLargePageRule::Never},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ParseLargePageRule(C.Text), C.Rule) << C.Text;
}
