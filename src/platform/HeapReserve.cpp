#include "platform/HeapReserve.h"
#include "platform/Cores.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define KV_HEAP_FOREIGN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_HEAP_FOREIGN 1
#endif

size_t FreeLargePages(std::string_view ABuddyInfo, size_t APageSize) {
  size_t Order = 0;
  while (Order < 20 && (APageSize << Order) < (size_t(2) << 20))
    ++Order;
  size_t Pages = 0;
  while (!ABuddyInfo.empty()) {
    const size_t Eol = ABuddyInfo.find('\n');
    std::string_view Line = ABuddyInfo.substr(0, Eol);
    ABuddyInfo.remove_prefix(Eol == std::string_view::npos ? ABuddyInfo.size() : Eol + 1);
    // "Node 0, zone   Normal  64032  13624 ...": the counts of free blocks by order.
    const size_t Zone = Line.find("zone");
    if (Zone == std::string_view::npos) continue;
    Line.remove_prefix(Zone + 4);
    auto Word = [&Line]() {
      const size_t B = Line.find_first_not_of(" \t");
      if (B == std::string_view::npos) return std::string_view();
      const size_t E = std::min(Line.find_first_of(" \t", B), Line.size());
      const std::string_view W = Line.substr(B, E - B);
      Line.remove_prefix(E);
      return W;
    };
    if (Word() == "DMA") continue;
    for (size_t K = 0;; ++K) {
      const std::string_view W = Word();
      size_t N = 0;
      if (W.empty() || std::from_chars(W.data(), W.data() + W.size(), N).ec != std::errc()) break;
      if (K >= Order && K - Order < 40) Pages += N << (K - Order);
    }
  }
  return Pages;
}

TLargePageRule ParseLargePageRule(std::string_view AEnabled) {
  const size_t Open = AEnabled.find('['), Close = AEnabled.find(']', Open);
  if (Close == std::string_view::npos) return TLargePageRule::Never;
  const std::string_view Word = AEnabled.substr(Open + 1, Close - Open - 1);
  if (Word == "always") return TLargePageRule::Always;
  return Word == "madvise" ? TLargePageRule::Advised : TLargePageRule::Never;
}

TLargePageRule SystemLargePageRule() {
  std::FILE* F = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
  if (!F) return TLargePageRule::Never;
  char Text[128];
  const size_t N = std::fread(Text, 1, sizeof(Text), F);
  std::fclose(F);
  return ParseLargePageRule(std::string_view(Text, N));
}

void THeapAhead::Set(uintptr_t AFrom, uintptr_t ATo, uintptr_t ALargeTo) {
  FFrom = AFrom;
  FTo = std::max(AFrom, ATo);
  FLargeTo = ALargeTo;
  FNext.store(0, std::memory_order_relaxed);
}

#if defined(__GLIBC__) && !defined(KV_HEAP_FOREIGN)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr uintptr_t LargePage = uintptr_t(2) << 20;
// MADV_COLLAPSE, newer than the C library's headers: older systems refuse it.
constexpr int AdviceCollapse = 25;
// After StartLarge: the heap mapped in ahead of the objects.
constexpr uintptr_t cLargeAhead = uintptr_t(8) << 20;

void Advise(const char* AFrom, const char* ATo, uintptr_t AAlign, int AAdvice) {
  const uintptr_t From = (uintptr_t(AFrom) + AAlign - 1) & ~(AAlign - 1);
  const uintptr_t To = uintptr_t(ATo) & ~(AAlign - 1);
  if (To > From) ::madvise(reinterpret_cast<void*>(From), To - From, AAdvice);
}

uintptr_t PageSize() {
  static const uintptr_t Page = uintptr_t(::sysconf(_SC_PAGESIZE));
  return Page;
}

uintptr_t AlignDown(uintptr_t A) {
  return A & ~(LargePage - 1);
}

uintptr_t AlignUp(uintptr_t A) {
  return AlignDown(A + LargePage - 1);
}

void MapIn(uintptr_t AFrom, uintptr_t ATo) {
#ifdef MADV_POPULATE_WRITE
  Advise(reinterpret_cast<const char*>(AFrom), reinterpret_cast<const char*>(ATo), PageSize(),
         MADV_POPULATE_WRITE);
#endif
}

// A block freed from a mapping of its own raises the size that later blocks take from the heap:
// a step then comes from the heap's top in one growth.
void RaiseHeapBlockSize(size_t AStep) {
  void* volatile Probe = std::malloc(AStep + LargePage);
  std::free(Probe);
}

} // namespace

bool LargePagesAtHand(size_t ABytes) {
  std::FILE* F = std::fopen("/proc/buddyinfo", "r");
  if (!F) return false;
  char Text[4096];
  const size_t N = std::fread(Text, 1, sizeof(Text), F);
  std::fclose(F);
  return FreeLargePages(std::string_view(Text, N), PageSize()) * LargePage >= ABytes;
}

namespace {

// A whole large page of an advised step, remade as one large page where it holds small pages
// already. Asking to remake one that holds no page yet fails only after a search that holds up
// every other change of the address space (the growth of the heap among them): such a page is
// mapped in at once, as one large page.
void MapInWhole(uintptr_t AFrom) {
  unsigned char In[512];
  const uintptr_t Pages = LargePage / PageSize();
  void* const At = reinterpret_cast<void*>(AFrom);
  uintptr_t Resident = Pages / 2;
  if (Pages <= sizeof(In) && ::mincore(At, LargePage, In) == 0)
    Resident = uintptr_t(std::count_if(In, In + Pages, [](unsigned char C) { return C & 1; }));
  if (Resident == Pages) return;
  if (Resident == 0 || ::madvise(At, LargePage, AdviceCollapse) != 0)
    MapIn(AFrom, AFrom + LargePage);
}

} // namespace

void AdviseLargePages(const void* AData, size_t ABytes) {
#ifdef MADV_HUGEPAGE
  if (ABytes < LargePage || !LargePagesAtHand(ABytes)) return;
  const char* From = static_cast<const char*>(AData);
  Advise(From, From + ABytes, LargePage, MADV_HUGEPAGE);
#else
  (void)AData;
  (void)ABytes;
#endif
}

// Threads that map in the stretches the loading thread hands over, a large page a call each, in
// the order the loading thread fills them. While such a call runs, a growth of the heap in the
// loading thread waits for it.
class THeapReserve::THelper {
public:
  // As many threads as can be made, up to AThreads.
  explicit THelper(int AThreads) {
    try {
      while (int(FThreads.size()) < AThreads)
        FThreads.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  ~THelper() {
    {
      std::lock_guard Lock(FLock);
      FStop = true;
    }
    FWake.notify_all();
    for (std::thread& T : FThreads)
      T.join();
  }
  bool Running() const { return !FThreads.empty(); }
  // False while the last stretch is still being mapped in.
  bool Idle() const { return FIdle.load(std::memory_order_acquire); }
  void WaitIdle() {
    std::unique_lock Lock(FLock);
    FIdleWake.wait(Lock, [this] { return FWorking == 0 && FNext >= FTo; });
  }
  // Addresses as numbers: the stretch may hold blocks given back to the allocator. ARemake: each
  // whole large page of it that holds small pages already is remade as one large page.
  void Post(uintptr_t AFrom, uintptr_t ATo, bool ARemake = false) {
    if (AFrom >= ATo) return;
    {
      std::lock_guard Lock(FLock);
      FNext = AFrom;
      FTo = ATo;
      FRemake = ARemake;
      FIdle.store(false, std::memory_order_release);
    }
    FWake.notify_all();
  }

private:
  void Run() {
    std::unique_lock Lock(FLock);
    for (;;) {
      FWake.wait(Lock, [this] { return FStop || FNext < FTo; });
      if (FStop) return;
      const uintptr_t P = FNext, Next = std::min(FTo, AlignDown(P) + LargePage);
      const bool Remake = FRemake;
      FNext = Next;
      ++FWorking;
      Lock.unlock();
      if (Remake && Next - P == LargePage)
        MapInWhole(P);
      else
        MapIn(P, Next);
      Lock.lock();
      if (--FWorking == 0 && FNext >= FTo) {
        FIdle.store(true, std::memory_order_release);
        FIdleWake.notify_all();
      }
    }
  }

  std::mutex FLock;
  std::condition_variable FWake, FIdleWake;
  uintptr_t FNext = 0;
  uintptr_t FTo = 0;
  int FWorking = 0;
  bool FRemake = false;
  bool FStop = false;
  std::atomic<bool> FIdle{true};
  std::vector<std::thread> FThreads; // last: they start once the rest is built
};

namespace {

// The cores this process may run on, but the one of the caller, up to three.
int HelperThreads() {
  return std::clamp(int(UsableCores()) - 1, 1, 3);
}

} // namespace

THeapReserve::THeapReserve() = default;
THeapReserve::~THeapReserve() = default;

bool THeapReserve::Supported() {
  return true;
}

void THeapReserve::WaitMapped() {
  if (FHelper) FHelper->WaitIdle();
}

void THeapReserve::Start(size_t AStep) {
  FHelper.reset();
  FLarge = false;
  FStep = AStep;
  FEnd = nullptr;
  Refill();
}

void THeapReserve::StartAhead(size_t AStep) {
  FHelper.reset();
  FLarge = false;
  if (AStep) {
    FHelper = std::make_unique<THelper>(HelperThreads());
    if (!FHelper->Running()) FHelper.reset();
  }
  if (!FHelper) return Start(AStep);
  FStep = AStep;
  FEnd = nullptr;
  RaiseHeapBlockSize(FStep);
  Refill(nullptr);
}

void THeapReserve::Refill() {
  if (!FStep || FLarge) return;
  const char* End = static_cast<const char*>(::sbrk(0));
  if (FEnd && End <= FEnd) return;
  if (!FEnd) RaiseHeapBlockSize(FStep);
  char* P = static_cast<char*>(std::malloc(FStep));
  if (!P) {
    FStep = 0;
    return;
  }
#ifdef MADV_HUGEPAGE
  if (LargePagesAtHand(FStep)) Advise(P, P + FStep, LargePage, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  Advise(P, P + FStep, PageSize(), MADV_POPULATE_WRITE);
#endif
  const uintptr_t Half = uintptr_t(P) + FStep / 2;
  std::free(P);
  FEnd = static_cast<const char*>(::sbrk(0));
  // The step came from a mapping of its own, or the allocator gave it back at once: stop, as
  // every further step would be lost the same way.
  if (uintptr_t(FEnd) < Half) FStep = 0;
}

void THeapReserve::StartLarge(size_t AStep) {
  FHelper.reset();
  FLarge = false;
  // Two threads: a large page that was never used before costs the system about as long to
  // clear as the caller takes to fill it.
  if (AStep && LargePagesAtHand(AStep)) {
    FHelper = std::make_unique<THelper>(2);
    if (!FHelper->Running()) FHelper.reset();
  }
  // Without large pages the small ones still come in on the helper, not in the caller's faults
  // (a load's slow runs: some twenty thousand faults of its own on a busy machine).
  if (!FHelper) return StartAhead(AStep);
  FStep = AStep;
  FEnd = nullptr;
  FLarge = true;
  // A step's second ask is larger by up to two large pages.
  RaiseHeapBlockSize(FStep + 2 * LargePage);
  if (TakeLargeStep()) RefillLarge(FReady);
}

bool THeapReserve::TakeLargeStep() {
  const uintptr_t Before = uintptr_t(::sbrk(0));
  uintptr_t End = Before;
  // The allocator grows the heap past a block from the top by a margin of its own: a second ask,
  // larger by what the first fell short of a large-page boundary, ends the heap on one. The
  // steps' stretches then hold whole large pages only.
  size_t Ask = FStep;
  for (int Try = 0; Try < 3; ++Try) {
    char* P = static_cast<char*>(std::malloc(Ask));
    if (!P) {
      FStep = 0;
      return false;
    }
    const uintptr_t Top = uintptr_t(P);
    End = uintptr_t(::sbrk(0));
    std::free(P);
    // From a mapping of its own: every further step would be lost the same way.
    if (Top + Ask > End) {
      FStep = 0;
      return false;
    }
    const uintptr_t Short = AlignUp(End) - End;
    if (Short == 0) break;
    // Below the allocator's margin the top would serve the ask without growing.
    Ask += Short < LargePage / 2 ? Short + LargePage : Short;
  }
  // Remaking a large page out of small ones makes the system build one where none is free.
  FLargeStep = LargePagesAtHand(FStep);
  if (FLargeStep) {
    // The asks wrote the allocator's headers where they ended, before the advice: small pages in
    // the step's last large page, which the helper would have to remake (the system empties every
    // core's lists of fresh pages for that, holding up every change of the address space the
    // while: the next growth of the heap waits for each core in turn on a busy machine). Nothing
    // lives past the old end yet: those pages go, and the large page comes in whole.
    const uintptr_t Clear = AlignUp(Before);
    if (End > Clear) ::madvise(reinterpret_cast<void*>(Clear), End - Clear, MADV_DONTNEED);
    Advise(reinterpret_cast<const char*>(Before), reinterpret_cast<const char*>(End), PageSize(),
           MADV_HUGEPAGE);
  }
  // The large page of the first step's start holds older objects and lies partly outside the
  // advice.
  if (!FEnd) FReady = AlignUp(Before);
  FEnd = reinterpret_cast<const char*>(End);
  return true;
}

void THeapReserve::RefillLarge(uintptr_t AFresh) {
  const uintptr_t End = uintptr_t(::sbrk(0)), Step = uintptr_t(FEnd);
  // An object above the heap's end comes from a mapping of its own or another thread's heap.
  if (!FStep || AFresh >= End) return;
  // A step waits for the helper's pages: growing the heap waits for every change of the address
  // space, the helper's included. It waits no longer than the last large page left.
  const bool Idle = FHelper->Idle();
  if ((End > Step || Step - AFresh < (Idle ? FStep / 2 : LargePage)) && !TakeLargeStep()) return;
  if (!Idle) return;
  // Objects far below the top reuse freed blocks: the pages ahead of them are in already.
  const uintptr_t Page = AlignDown(AFresh);
  const uintptr_t From = std::max(FReady, Page),
                  To = std::min(Page + cLargeAhead, AlignDown(uintptr_t(FEnd)));
  if (To <= From) return;
  FHelper->Post(From, To, FLargeStep);
  FReady = To;
}

void THeapReserve::Refill(const void* AFresh) {
  if (FLarge) return RefillLarge(uintptr_t(AFresh));
  if (!FHelper) return Refill();
  if (!FStep || !FHelper->Idle()) return;
  const uintptr_t End = uintptr_t(::sbrk(0)), Fresh = uintptr_t(AFresh);
  // An object above the heap's end comes from a mapping of its own or another thread's heap, and
  // one far below it from memory given back: neither tells how much of the top is left.
  if (FEnd && (Fresh >= End || End - Fresh >= FStep / 2)) return;
  // A step taken from the top and given back grows the heap by what the top lacked.
  char* P = static_cast<char*>(std::malloc(FStep));
  if (!P) {
    FStep = 0;
    return;
  }
  // The helper keeps off the pages the caller fills next: a page faulted in by both at once is
  // made twice.
  const uintptr_t From = std::max(End, uintptr_t(P) + LargePage), Half = uintptr_t(P) + FStep / 2;
#ifdef MADV_HUGEPAGE
  if (LargePagesAtHand(FStep)) Advise(P, P + FStep, LargePage, MADV_HUGEPAGE);
#endif
  std::free(P);
  FEnd = static_cast<const char*>(::sbrk(0));
  if (uintptr_t(FEnd) < Half) {
    FStep = 0;
    return;
  }
  FHelper->Post(From, uintptr_t(FEnd));
}

namespace {

// A block this large comes from the heap's top (the bins hold none as large), where the next
// objects go; it also bounds the small pages mapped in at a time.
constexpr uintptr_t cTopProbe = uintptr_t(1) << 20;

} // namespace

void THeapReserve::RefillAtTop() {
  if (!FStep) return;
  if (!FHelper) return Refill();
  void* P = std::malloc(cTopProbe);
  if (P) Refill(P);
  std::free(P);
}

namespace {

constexpr uintptr_t cMinWindow = uintptr_t(64) << 10;
// The allocator's heaps of threads other than the first each lie in an aligned stretch of this
// size; a heap is opened in blocks of cOpenBlock, up to cOpenMargin short of its end.
constexpr uintptr_t cHeapStretch = sizeof(long) == 8 ? uintptr_t(64) << 20 : uintptr_t(1) << 20;
constexpr size_t cOpenBlock = size_t(8) << 20;
constexpr size_t cOpenMargin = size_t(1) << 20;

// A large page comes in by one fault of the first touch, where the range is whole inside its
// mapping, advised (or the system gives large pages anywhere) and holds no page yet. The touch
// goes through the fault of a user access, which leaves the rest of the address space free for
// other threads, where a call to map pages in holds it against their changes while the page is
// cleared. The byte is free memory of the heap's top; it is written as it is.
void MapInLarge(uintptr_t AFrom) {
  std::atomic_ref<unsigned char>(*reinterpret_cast<unsigned char*>(AFrom))
      .fetch_or(0, std::memory_order_relaxed);
}

} // namespace

void GiveBackFreeHeap() {
  ::malloc_trim(0);
}

uintptr_t HeapTopStart() {
  // The top ends where the heap does.
#if __GLIBC_PREREQ(2, 33)
  const size_t Top = ::mallinfo2().keepcost;
#else
  // The older count is an int; the top a trimmed heap keeps is far below 2 GiB.
  const size_t Top = unsigned(::mallinfo().keepcost);
#endif
  return uintptr_t(::sbrk(0)) - Top;
}

uintptr_t HeapLockKey(const void* ABlock) {
  // A heap of a thread's own lies in one stretch, which holds no other heap; blocks of the first
  // thread's heap share one lock whatever their key.
  return uintptr_t(ABlock) / cHeapStretch;
}

bool THeapAhead::MapInNext() {
  if (FFrom >= FTo) return false;
  const uintptr_t Base = AlignDown(FFrom);
  const size_t K = FNext.fetch_add(1, std::memory_order_relaxed);
  if (K >= (FTo - Base + LargePage - 1) / LargePage) return false;
  const uintptr_t From = std::max(FFrom, Base + K * LargePage),
                  To = std::min(FTo, Base + (K + 1) * LargePage);
  if (From == Base + K * LargePage && To - From == LargePage && To <= FLargeTo)
    MapInLarge(From);
  else
    MapIn(From, To);
  return true;
}

TThreadHeapReserve::TThreadHeapReserve(size_t AStep) : FStep(AStep) {
  if (!FStep) return;
  FRule = SystemLargePageRule();
  // Steps and probes must come from the heap, not from mappings of their own, and a probe given
  // back must not make the allocator trim the pages mapped in.
  RaiseHeapBlockSize(std::max<size_t>({FStep, cTopProbe, cOpenBlock}));
  void* P = std::malloc(cTopProbe);
  const uintptr_t Top = uintptr_t(P);
  std::free(P);
  if (!P) {
    FStep = 0;
    return;
  }
  Take(Top);
  FTop = FFrom;
}

TThreadHeapReserve::~TThreadHeapReserve() {
  // The pages mapped in past the top go back, and the rest of a large page the top is in: no
  // memory is held for objects never made. They lie inside the probe, which no other thread can
  // use meanwhile.
  if (FReady) {
    constexpr size_t Size = cTopProbe + 2 * LargePage;
    if (char* P = static_cast<char*>(std::malloc(Size))) {
      const uintptr_t Top = uintptr_t(P);
      const uintptr_t Large = Top >= FFrom && Top < FEnd ? AlignUp(Top) : 0;
      const uintptr_t To = std::min(std::max(FReady, Large), Top + Size);
      Advise(P, reinterpret_cast<const char*>(To), PageSize(), MADV_DONTNEED);
      std::free(P);
    }
  }
  while (FPins) {
    void* Next = *static_cast<void**>(FPins);
    std::free(FPins);
    FPins = Next;
  }
}

void TThreadHeapReserve::Open(uintptr_t ATop) {
  const uintptr_t Heap = ATop & ~(cHeapStretch - 1), End = Heap + cHeapStretch;
  if (Heap == FOpenedHeap) return;
  FOpenedHeap = Heap;
  // The first thread's heap is every thread's fallback: its top is not this thread's alone.
  if (ATop <= uintptr_t(::sbrk(0))) return;
  // The allocator grows the heap by opening the next stretch of it to writing, a change of the
  // address space each growth, which waits for every other thread's use of it. Grown at once to
  // near the heap's end and given back, the heap stays open: later growths change nothing. Blocks
  // from another heap or a mapping of their own end it.
  constexpr size_t cBlocks = cHeapStretch / cOpenBlock;
  void* Blocks[cBlocks];
  size_t N = 0;
  for (uintptr_t At = ATop; N < cBlocks && At + cOpenBlock + cOpenMargin <= End;) {
    void* P = std::malloc(cOpenBlock);
    if (!P) break;
    Blocks[N++] = P;
    if (uintptr_t(P) < At || uintptr_t(P) + cOpenBlock > End) break;
    At = uintptr_t(P) + cOpenBlock;
  }
  // In the order made: they join the top once, where the allocator gives their pages back (a
  // heap that was another thread's included).
  for (size_t K = 0; K < N; ++K)
    std::free(Blocks[K]);
}

uintptr_t TThreadHeapReserve::Take(uintptr_t ATop) {
  // A step taken from the top grows the heap once, by what the top lacked; shrunk in place to a
  // pin, the rest joins the top again and the heap keeps its size. With large pages it ends on a
  // large page's boundary, so that none is cut by the heap's end.
  const bool Large = FRule != TLargePageRule::Never;
  size_t Size = Large ? AlignUp(ATop + FStep) - ATop : FStep;
  // Near the end of a thread's heap, a step that no longer fits makes the allocator make a new
  // heap, drop it at once as the old one still has room, and serve the step from the first
  // thread's heap, on every try: the last step ends short of the heap's end, and past it the
  // allocator's own growth moves on to a new heap.
  if (ATop > uintptr_t(::sbrk(0))) {
    const uintptr_t Limit = AlignDown((ATop | (cHeapStretch - 1)) + 1 - cOpenMargin);
    if (ATop + LargePage > Limit) return 0;
    Size = std::min<size_t>(Size, Limit - ATop);
  }
  Open(ATop);
  void* P = std::malloc(Size);
  const uintptr_t From = uintptr_t(P);
  // The allocator wrote its top's header where the last step ended, and the heap may have been
  // another thread's before: a page already there keeps its stretch from becoming a large page.
  // The step's stretches not mapped in yet hold nothing, inside a block of this thread's own.
  if (P && Large) {
    const uintptr_t Clear = AlignUp(std::max(From, FReady <= From + Size ? FReady : From)),
                    ClearTo = AlignDown(From + Size);
    if (ClearTo > Clear) ::madvise(reinterpret_cast<void*>(Clear), ClearTo - Clear, MADV_DONTNEED);
  }
  void* Pin = P ? std::realloc(P, sizeof(void*)) : nullptr;
  if (!Pin) {
    std::free(P);
    FStep = 0;
    return 0;
  }
  *static_cast<void**>(Pin) = FPins;
  FPins = Pin;
  FFrom = uintptr_t(Pin);
  // Large pages only inside a step known to be this heap's: carved from the top where the probe
  // found it, not from a heap or mapping of its own.
  FEnd = Large && Pin == P && FFrom == ATop ? FFrom + Size : 0;
  if (FEnd && !LargePagesAtHand(4 * FStep)) FEnd = 0;
#ifdef MADV_HUGEPAGE
  // Advised once for the whole step: a change of advice waits for every other thread's use of
  // the address space. The heap's top fills the step from end to end, so a later fault there
  // (after the allocator gave pages back) takes a large page only where objects go next.
  if (FEnd && FRule == TLargePageRule::Advised)
    Advise(reinterpret_cast<const char*>(FFrom), reinterpret_cast<const char*>(FEnd), LargePage,
           MADV_HUGEPAGE);
#endif
  return Pin == P ? From + Size : 0;
}

void TThreadHeapReserve::TakeAhead(size_t ABytes, THeapAhead& AAhead) {
  AAhead.Set(0, 0, 0);
  if (!FStep || !ABytes) return;
  // Objects that large must come from the heap too, not from mappings of their own.
  RaiseHeapBlockSize(ABytes);
  void* P = std::malloc(cTopProbe);
  const uintptr_t Top = uintptr_t(P);
  std::free(P);
  if (!P) return;
  const size_t Step = FStep;
  FStep = ABytes;
  const uintptr_t End = Take(Top);
  FStep = FStep ? Step : 0;
  if (!End || FFrom != Top) return;
  AAhead.Set(FFrom, End, FEnd);
  // Mapped in by the callers before the objects come: a later refill leaves them as they are.
  FTop = FFrom;
  FReady = End;
}

void TThreadHeapReserve::Refill() {
  if (!FStep) return;
  char* P = static_cast<char*>(std::malloc(cTopProbe));
  if (!P) {
    FStep = 0;
    return;
  }
  const uintptr_t Top = uintptr_t(P);
  // As many pages as the last batch filled; pages mapped in before that the top has not reached
  // yet are not mapped in again. Small pages inside the probe, which is this thread's own; large
  // ones whole inside the step, each once the batch reaches into it.
  const uintptr_t Window = std::clamp(Top > FTop ? Top - FTop : 0, cMinWindow, cTopProbe);
  const uintptr_t Ahead = Top + Window;
  if (FReady < Top || FReady > Top + cTopProbe + 2 * LargePage) FReady = Top;
  const bool Large = Top >= FFrom && Top < FEnd;
  while (FReady < Ahead) {
    const uintptr_t Unit = AlignDown(FReady);
    if (Large && FReady == Unit && Unit + LargePage <= FEnd) {
      MapInLarge(Unit);
      FReady = Unit + LargePage;
    } else {
      const uintptr_t To = Large ? std::min(Ahead, Unit + LargePage) : Ahead;
      MapIn(FReady, To);
      FReady = To;
    }
  }
  FTop = Top;
  std::free(P);
  // Half the step used, or the top in another heap.
  if (Top - FFrom >= FStep / 2) Take(Top);
}

#else

class THeapReserve::THelper {};

TThreadHeapReserve::TThreadHeapReserve(size_t) {}
TThreadHeapReserve::~TThreadHeapReserve() = default;
uintptr_t TThreadHeapReserve::Take(uintptr_t) {
  return 0;
}
void TThreadHeapReserve::Open(uintptr_t) {}
void TThreadHeapReserve::TakeAhead(size_t, THeapAhead& AAhead) {
  AAhead.Set(0, 0, 0);
}
bool THeapAhead::MapInNext() {
  return false;
}
void TThreadHeapReserve::Refill() {}

THeapReserve::THeapReserve() = default;
THeapReserve::~THeapReserve() = default;

bool THeapReserve::Supported() {
  return false;
}
void THeapReserve::Start(size_t) {}
void THeapReserve::StartAhead(size_t) {}
void THeapReserve::StartLarge(size_t) {}
void THeapReserve::RefillLarge(uintptr_t) {}
bool THeapReserve::TakeLargeStep() {
  return false;
}
bool LargePagesAtHand(size_t) {
  return false;
}
void AdviseLargePages(const void*, size_t) {}
uintptr_t HeapLockKey(const void*) {
  return 0;
}
void GiveBackFreeHeap() {}
uintptr_t HeapTopStart() {
  return 0;
}
void THeapReserve::Refill() {}
void THeapReserve::Refill(const void*) {}
void THeapReserve::WaitMapped() {}
void THeapReserve::RefillAtTop() {}

#endif
