#pragma once
// Grows the heap ahead of a load that makes many small objects. Fresh pages then come in many at
// a time (as large pages where the system allows) rather than by one fault per page, which is
// what such a load mostly waits for on virtual machines. Where the allocator is not the system's
// own (other C libraries, sanitizer builds) it does nothing.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class THeapReserve {
public:
  THeapReserve();
  ~THeapReserve();
  THeapReserve(const THeapReserve&) = delete;
  THeapReserve& operator=(const THeapReserve&) = delete;

  // Maps in the first step; AStep: the bytes mapped in at a time (0 stops the reserve).
  void Start(size_t AStep);
  // As Start, but a helper thread maps the steps in while the caller goes on making objects; the
  // caller then calls Refill(AFresh). Falls back to Start where no thread can be made.
  void StartAhead(size_t AStep);
  // For a caller that hands Refill(AFresh) the objects it makes: the heap is given large pages
  // only. Each step of address space is taken while the objects are still half a step below the
  // heap's end (the allocator would grow it by itself a page at a time, in small pages), and a
  // helper thread maps in a few large pages ahead of the objects, remaking as one large page
  // any stretch that already holds small ones. Falls back to StartAhead where the system has no
  // large pages at hand (or no second thread can be made), and so to Start where none can.
  void StartLarge(size_t AStep);
  // Maps in the next step once the heap has grown past the pages mapped in before. Cheap enough
  // to call every few hundred objects.
  void Refill();
  // After StartAhead: keeps between half a step and a step of heap mapped in ahead of AFresh, an
  // object the caller has just made, by handing the next stretch to the helper. Cheap enough to
  // call every few hundred objects (after StartLarge, every few dozen); after Start it is
  // Refill().
  void Refill(const void* AFresh);
  // As Refill(AFresh) with an object at the heap's top, for a caller that also takes in objects
  // made on other threads: those tell nothing of this thread's heap.
  void RefillAtTop();
  bool Active() const { return FStep != 0; }
  // Returns once the helper has mapped in every stretch handed to it (at once without one): for
  // a caller, such as a test, that must find those pages in whatever the machine's schedule.
  void WaitMapped();
  // The reserve works with this build's allocator.
  static bool Supported();

private:
  class THelper;
  void RefillLarge(uintptr_t AFresh);
  bool TakeLargeStep();
  size_t FStep = 0;
  // The heap's end after the last step.
  const char* FEnd = nullptr;
  // After StartLarge: the end of the stretch handed to the helper.
  uintptr_t FReady = 0;
  bool FLarge = false;
  // The last step was given large pages.
  bool FLargeStep = false;
  std::unique_ptr<THelper> FHelper;
};

// When the system gives large pages to a process's memory, read from the bracketed word of its
// setting ("always [madvise] never"): to any range wholly inside a mapping, to advised ranges
// only, or never.
enum class TLargePageRule : uint8_t { Never, Advised, Always };
TLargePageRule ParseLargePageRule(std::string_view AEnabled);
// This system's rule; never where it cannot be read.
TLargePageRule SystemLargePageRule();

// A stretch of a thread's heap that several threads map in at once, a piece each, before that
// thread makes the objects that fill it.
class THeapAhead {
public:
  THeapAhead() = default;
  THeapAhead(const THeapAhead&) = delete;
  THeapAhead& operator=(const THeapAhead&) = delete;
  // [AFrom, ATo); whole large pages below ALargeTo come in as large pages.
  void Set(uintptr_t AFrom, uintptr_t ATo, uintptr_t ALargeTo);
  // Maps in the next piece that no thread has taken (any thread); false when none is left.
  bool MapInNext();
  bool Empty() const { return FFrom >= FTo; }

private:
  uintptr_t FFrom = 0;
  uintptr_t FTo = 0;
  uintptr_t FLargeTo = 0;
  std::atomic<size_t> FNext{0};
};

// Keeps the calling thread's own heap ahead of the objects it makes, for a helper thread that makes
// many small objects. The allocator grows such a heap a page at a time otherwise, each growth a
// system call that waits for every other thread's change of the address space, and then faults
// each fresh page in on its own. The reserve grows the heap in large steps of address space and
// maps in, by one call, only the pages that the next batch of objects is likely to fill: whole
// large pages where the system gives them, else small pages; pages mapped in but not filled are
// given back at the end, so the memory in use stays what the objects use. Used on the thread that
// made it.
class TThreadHeapReserve {
public:
  // AStep: the address space taken at a time; 0 makes the reserve do nothing.
  explicit TThreadHeapReserve(size_t AStep);
  ~TThreadHeapReserve();
  TThreadHeapReserve(const TThreadHeapReserve&) = delete;
  TThreadHeapReserve& operator=(const TThreadHeapReserve&) = delete;
  // Call between batches of objects: maps in as many pages past the heap's top as the last batch
  // filled (within bounds; the whole large page it reaches into), and takes the next step once
  // half the last one is used.
  void Refill();
  // For a few large objects to be made next on this thread: takes the next ABytes of its heap as
  // a step and sets AAhead to the stretch (empty where it cannot), which other threads may then
  // map in while this one does too. Those objects then come from pages already in.
  void TakeAhead(size_t ABytes, THeapAhead& AAhead);
  bool Active() const { return FStep != 0; }

private:
  // The end of the step taken, or 0.
  uintptr_t Take(uintptr_t ATop);
  // Once for each heap the top is in: grows it to near its end and gives that back.
  void Open(uintptr_t ATop);
  size_t FStep = 0;
  TLargePageRule FRule = TLargePageRule::Never;
  // Where the last step began and, where large pages may be mapped in there, its end (else 0);
  // the heap's top at the last refill; the end of the pages mapped in.
  uintptr_t FFrom = 0;
  uintptr_t FEnd = 0;
  uintptr_t FTop = 0;
  uintptr_t FReady = 0;
  // The heap opened last.
  uintptr_t FOpenedHeap = 0;
  // A small block left at the start of each step, each holding the one before: a heap that the
  // allocator added for a step is kept, not given back as soon as the step is.
  void* FPins = nullptr;
};

// The 2 MB pages the system can hand out at once, without moving other pages first, counted in
// a /proc/buddyinfo text: a free block of 2 MB and above counts for every 2 MB it holds (blocks of
// the DMA zone are not for programs). APageSize: the system's page size.
size_t FreeLargePages(std::string_view ABuddyInfo, size_t APageSize);
// Asking for ABytes as large pages finds them free: where the free memory is split into small
// blocks, the advice makes the system move pages around to build large ones, which costs more
// than faulting the small pages in.
bool LargePagesAtHand(size_t ABytes);
// Asks for two-megabyte pages for the whole large pages inside [AData, AData + ABytes), where
// the system has them at hand: for a large table read at random, before its first touch, so
// that its reads find their pages without a walk of the page tables each.
void AdviseLargePages(const void* AData, size_t ABytes);

// For tests, which start a reserve where a fresh process would, whatever ran before: gives the
// free space of the first thread's heap back to the system, and tells where the free space at that
// heap's end begins (0 where it cannot be told).
void GiveBackFreeHeap();
uintptr_t HeapTopStart();

// Blocks with different keys go back to the allocator under different locks, where it is the
// system's: freed on one thread a key, many blocks go back without the threads waiting for one
// another. Every block has the same key where the allocator is another.
uintptr_t HeapLockKey(const void* ABlock);
