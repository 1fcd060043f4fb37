/*
 * Every operation is a bitwise step on a single 64-bit word, so sets are cheap to pass by value
 * and work in constant expressions. Include, Exclude and the assigning operators change the set in
 * place, while the plain operators return a new one.
 */
#pragma once
// A set over an enumeration with at most 64 values, held as a bit mask.
#include <cstdint>
#include <initializer_list>

template <class E> class TkvSet {
public:
  constexpr TkvSet() = default;
  constexpr TkvSet(std::initializer_list<E> Items) {
    for (E e : Items)
      FBits |= Bit(e);
  }
  static constexpr TkvSet FromMask(uint64_t Mask) {
    TkvSet s;
    s.FBits = Mask;
    return s;
  }
  constexpr uint64_t Mask() const { return FBits; }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TkvSet& Include(E e) {
    FBits |= Bit(e);
    return *this;
  }
  constexpr TkvSet& Exclude(E e) {
    FBits &= ~Bit(e);
    return *this;
  }
  constexpr TkvSet operator+(TkvSet o) const { return FromMask(FBits | o.FBits); }
  constexpr TkvSet operator-(TkvSet o) const { return FromMask(FBits & ~o.FBits); }
  constexpr TkvSet operator*(TkvSet o) const { return FromMask(FBits & o.FBits); }
  constexpr TkvSet& operator+=(TkvSet o) {
    FBits |= o.FBits;
    return *this;
  }
  constexpr TkvSet& operator-=(TkvSet o) {
    FBits &= ~o.FBits;
    return *this;
  }
  friend constexpr bool operator==(TkvSet, TkvSet) = default;

private:
  // The enumerator's value is the bit position, so value 3 gives mask 8. It must lie within 0 to
  // 63, or the shift is undefined.
  static constexpr uint64_t Bit(E e) { return uint64_t(1) << static_cast<unsigned>(e); }
  uint64_t FBits = 0;
};
