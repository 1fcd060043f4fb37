#pragma once
// A thread-local slot: one value of type T per thread for each Tag type, default-constructed in a
// thread on first use. The engine keeps the picture being loaded in one:
//   using TLoadingPictureSlot = TThreadSlot<TkvCADImage*, struct TLoadingPictureSlotTag>;
//   TLoadingPictureSlot::TScope scope(this);  // set for a load, the previous value restored after
#include <utility>

template <typename T, typename Tag> class TThreadSlot {
public:
  static T Get() { return Ref(); }
  static void Set(T Value) { Ref() = std::move(Value); }
  // Sets the slot and answers the value it held.
  static T Exchange(T Value) { return std::exchange(Ref(), std::move(Value)); }
  static void Clear() { Ref() = T{}; }

  // Sets the slot for its lifetime and restores the previous value afterwards (nested loads).
  class TScope {
  public:
    explicit TScope(T Value) : FSaved(Exchange(std::move(Value))) {}
    ~TScope() { Set(std::move(FSaved)); }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

  private:
    T FSaved;
  };

private:
  static T& Ref() {
    thread_local T value{};
    return value;
  }
};
