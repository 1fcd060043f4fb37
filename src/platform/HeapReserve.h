#pragma once
// Grows the heap ahead of a load that makes many small objects. Fresh pages then come in many at
// a time (as large pages where the system allows) rather than by one fault per page, which is
// what such a load mostly waits for on virtual machines. Where the allocator is not the system's
// own (other C libraries, sanitizer builds) it does nothing.
#include <cstddef>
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
  // Maps in the next step once the heap has grown past the pages mapped in before. Cheap enough
  // to call every few hundred objects.
  void Refill();
  // After StartAhead: keeps between half a step and a step of heap mapped in ahead of AFresh, an
  // object the caller has just made, by handing the next stretch to the helper. Cheap enough to
  // call every few hundred objects; after Start it is Refill().
  void Refill(const void* AFresh);
  bool Active() const { return FStep != 0; }
  // The reserve works with this build's allocator.
  static bool Supported();

private:
  class THelper;
  size_t FStep = 0;
  // The heap's end after the last step.
  const char* FEnd = nullptr;
  std::unique_ptr<THelper> FHelper;
};

// The 2 MB pages the system can hand out at once, without moving other pages first, counted in
// a /proc/buddyinfo text: a free block of 2 MB and above counts for every 2 MB it holds (blocks of
// the DMA zone are not for programs). APageSize: the system's page size.
size_t FreeLargePages(std::string_view ABuddyInfo, size_t APageSize);
// Asking for ABytes as large pages finds them free: where the free memory is split into small
// blocks, the advice makes the system move pages around to build large ones, which costs more
// than faulting the small pages in.
bool LargePagesAtHand(size_t ABytes);
