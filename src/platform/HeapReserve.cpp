#include "platform/HeapReserve.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

#if defined(__GLIBC__) && !defined(KV_HEAP_FOREIGN)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uintptr_t LargePage = uintptr_t(2) << 20;

void Advise(const char* AFrom, const char* ATo, uintptr_t AAlign, int AAdvice) {
  const uintptr_t From = (uintptr_t(AFrom) + AAlign - 1) & ~(AAlign - 1);
  const uintptr_t To = uintptr_t(ATo) & ~(AAlign - 1);
  if (To > From) ::madvise(reinterpret_cast<void*>(From), To - From, AAdvice);
}

void Populate(const char* AFrom, const char* ATo) {
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t Page = uintptr_t(::sysconf(_SC_PAGESIZE));
  Advise(AFrom, ATo, Page, MADV_POPULATE_WRITE);
#endif
}

} // namespace

bool LargePagesAtHand(size_t ABytes) {
  std::FILE* F = std::fopen("/proc/buddyinfo", "r");
  if (!F) return false;
  char Text[4096];
  const size_t N = std::fread(Text, 1, sizeof(Text), F);
  std::fclose(F);
  static const size_t Page = size_t(::sysconf(_SC_PAGESIZE));
  return FreeLargePages(std::string_view(Text, N), Page) * LargePage >= ABytes;
}

// Maps in the ranges handed to it, one after the other, on a thread of its own. Advice on pages
// the caller already uses, or gave back meanwhile, changes no byte: it only spares faults.
class THeapReserve::THelper {
public:
  THelper() : FThread([this] { Run(); }) {}
  ~THelper() {
    {
      std::lock_guard Lock(FMutex);
      FStop = true;
    }
    FWake.notify_one();
    FThread.join();
  }
  THelper(const THelper&) = delete;
  THelper& operator=(const THelper&) = delete;

  void Post(char* AFrom, char* ATo) {
    {
      std::lock_guard Lock(FMutex);
      FPending.emplace_back(AFrom, ATo);
    }
    FWake.notify_one();
  }

private:
  void Run() {
    std::unique_lock Lock(FMutex);
    for (;;) {
      FWake.wait(Lock, [this] { return FStop || !FPending.empty(); });
      if (FStop) return;
      const auto [From, To] = FPending.front();
      FPending.erase(FPending.begin());
      Lock.unlock();
      // A large page at a time: the caller's own growth of the heap waits for the piece under way.
      for (char* P = From; P < To;) {
        char* Next = std::min(To, reinterpret_cast<char*>((uintptr_t(P) | (LargePage - 1)) + 1));
        Populate(P, Next);
        P = Next;
      }
      Lock.lock();
    }
  }

  std::mutex FMutex;
  std::condition_variable FWake;
  std::vector<std::pair<char*, char*>> FPending;
  bool FStop = false;
  std::thread FThread;
};

bool THeapReserve::Supported() {
  return true;
}

THeapReserve::THeapReserve() = default;
THeapReserve::~THeapReserve() = default;

void THeapReserve::Start(size_t AStep, bool AInBackground) {
  FStep = AStep;
  FEnd = nullptr;
  FHelper.reset();
  Refill();
  if (FStep && AInBackground) FHelper = std::make_unique<THelper>();
}

void THeapReserve::MapIn(char* AFrom, char* ATo) {
#ifdef MADV_HUGEPAGE
  if (LargePagesAtHand(size_t(ATo - AFrom))) Advise(AFrom, ATo, LargePage, MADV_HUGEPAGE);
#endif
  if (FHelper)
    FHelper->Post(AFrom, ATo);
  else
    Populate(AFrom, ATo);
}

void THeapReserve::Refill() {
  if (!FStep) return;
  if (FHelper) {
    // The heap's free top grows back to a step while half a step of it is still ahead of the
    // caller: the helper then maps in the new pages before the caller reaches them.
    if (::mallinfo2().keepcost >= FStep / 2) return;
  } else if (FEnd && static_cast<const char*>(::sbrk(0)) <= FEnd)
    return;
  // A block freed from a mapping of its own raises the size that later blocks take from the heap:
  // the step then comes from the heap's top in one growth.
  if (!FEnd) {
    void* volatile Probe = std::malloc(FStep + LargePage);
    std::free(Probe);
  }
  char* P = static_cast<char*>(std::malloc(FStep));
  if (!P) {
    FStep = 0;
    return;
  }
  MapIn(P, P + FStep);
  const uintptr_t Half = uintptr_t(P) + FStep / 2;
  std::free(P);
  FEnd = static_cast<const char*>(::sbrk(0));
  // The step came from a mapping of its own, or the allocator gave it back at once: stop, as
  // every further step would be lost the same way.
  if (uintptr_t(FEnd) < Half) FStep = 0;
}

#else

class THeapReserve::THelper {};

bool THeapReserve::Supported() {
  return false;
}
THeapReserve::THeapReserve() = default;
THeapReserve::~THeapReserve() = default;
void THeapReserve::Start(size_t, bool) {}
bool LargePagesAtHand(size_t) {
  return false;
}
void THeapReserve::Refill() {}

#endif
