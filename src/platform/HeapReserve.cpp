#include "platform/HeapReserve.h"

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

#if defined(__GLIBC__) && !defined(KV_HEAP_FOREIGN)
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uintptr_t LargePage = uintptr_t(2) << 20;

void Advise(const char* AFrom, const char* ATo, uintptr_t AAlign, int AAdvice) {
  const uintptr_t From = (uintptr_t(AFrom) + AAlign - 1) & ~(AAlign - 1);
  const uintptr_t To = uintptr_t(ATo) & ~(AAlign - 1);
  if (To > From) ::madvise(reinterpret_cast<void*>(From), To - From, AAdvice);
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

bool THeapReserve::Supported() {
  return true;
}

void THeapReserve::Start(size_t AStep) {
  FStep = AStep;
  FEnd = nullptr;
  Refill();
}

void THeapReserve::Refill() {
  if (!FStep) return;
  const char* End = static_cast<const char*>(::sbrk(0));
  if (FEnd && End <= FEnd) return;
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
#ifdef MADV_HUGEPAGE
  if (LargePagesAtHand(FStep)) Advise(P, P + FStep, LargePage, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t Page = uintptr_t(::sysconf(_SC_PAGESIZE));
  Advise(P, P + FStep, Page, MADV_POPULATE_WRITE);
#endif
  const uintptr_t Half = uintptr_t(P) + FStep / 2;
  std::free(P);
  FEnd = static_cast<const char*>(::sbrk(0));
  // The step came from a mapping of its own, or the allocator gave it back at once: stop, as
  // every further step would be lost the same way.
  if (uintptr_t(FEnd) < Half) FStep = 0;
}

#else

bool THeapReserve::Supported() {
  return false;
}
void THeapReserve::Start(size_t) {}
bool LargePagesAtHand(size_t) {
  return false;
}
void THeapReserve::Refill() {}

#endif
