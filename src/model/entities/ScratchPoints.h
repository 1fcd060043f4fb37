#pragma once
// A point list of the calling thread to build a curve's geometry in. The result is copied into
// the entity's own list at its exact size: the kept list neither grows step by step nor is
// reserved for a guess and cut back, which on large drawings left the heap full of fragments
// and touched memory that was never used.
#include "foundation/kvLists.h"

class TkvScratchPoints {
public:
  TkvScratchPoints() : FList(Take()) {
    FList.Clear();
    if (&FList == &Shared()) InUse() = true;
  }
  ~TkvScratchPoints() {
    if (&FList != &Shared()) return;
    // A list grown for one huge curve is not kept for the rest of the thread's life.
    FList.Clear(FList.GetCapacity() > KeptCapacity);
    InUse() = false;
  }
  TkvScratchPoints(const TkvScratchPoints&) = delete;
  TkvScratchPoints& operator=(const TkvScratchPoints&) = delete;

  TFPointList& List() { return FList; }

  // ATarget holds the points built, with no spare room.
  void CopyTo(TFPointList& ATarget) const {
    ATarget.Clear();
    ATarget.SetCapacity(FList.GetCount());
    ATarget.Assign(FList);
  }

private:
  static constexpr int32_t KeptCapacity = 1 << 16;
  static TFPointList& Shared() {
    thread_local TFPointList L;
    return L;
  }
  static bool& InUse() {
    thread_local bool B = false;
    return B;
  }
  // A nested user builds in a list of its own.
  TFPointList& Take() { return InUse() ? FOwn : Shared(); }

  TFPointList FOwn;
  TFPointList& FList;
};
