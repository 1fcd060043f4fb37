#include "platform/HeapReserve.h"

#include <cstdint>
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
  Advise(P, P + FStep, LargePage, MADV_HUGEPAGE);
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
void THeapReserve::Refill() {}

#endif
