#pragma once
// A point list of the calling thread to build a curve's geometry in. The result is copied into
// the entity's own list at its exact size: the kept list neither grows step by step nor is
// reserved for a guess and cut back, which on large drawings left the heap full of fragments
// and touched memory that was never used.
#include <optional>

#include "foundation/kvLists.h"

// ASlot: a user that builds while another one of the same kind holds the thread's list (a band
// made from points a draw made) takes a slot of its own, so that neither allocates per use.
template <class TList, int ASlot = 0> class TkvScratchList {
public:
  TkvScratchList() : FList(Take()) {
    FList.Clear();
    if (&FList == &Shared()) InUse() = true;
  }
  ~TkvScratchList() {
    if (&FList != &Shared()) return;
    // A list grown for one huge curve is not kept for the rest of the thread's life.
    FList.Clear(FList.GetCapacity() > KeptCapacity);
    InUse() = false;
  }
  TkvScratchList(const TkvScratchList&) = delete;
  TkvScratchList& operator=(const TkvScratchList&) = delete;

  TList& List() { return FList; }

  // ATarget holds the points built, with no spare room.
  void CopyTo(TList& ATarget) const {
    ATarget.Clear();
    ATarget.SetCapacity(FList.GetCount());
    ATarget.Assign(FList);
  }

private:
  static constexpr int32_t KeptCapacity = 1 << 16;
  static TList& Shared() {
    thread_local TList L;
    return L;
  }
  static bool& InUse() {
    thread_local bool B = false;
    return B;
  }
  // A nested user builds in a list of its own, made only then: a list costs its making.
  TList& Take() { return InUse() ? FOwn.emplace() : Shared(); }

  std::optional<TList> FOwn;
  TList& FList;
};

using TkvScratchPoints = TkvScratchList<TFPointList>;
