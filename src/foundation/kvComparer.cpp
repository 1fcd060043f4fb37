/*
 * Holds the longer comparison bodies and generates the address-based twins from the value-based
 * methods. Orders with several keys are chained: the first key's result stands unless it is 0, and
 * then the next key decides. The tolerant orders rest on CmpDouble, while the ByX, ByY and ByYX
 * orders of TF2DPoint compare exactly. The twins load two values and forward them, so a change to
 * a value method also changes its twin.
 */
#include "foundation/kvComparer.h"

#include "platform/Text.h"

#include <cmath>

namespace {

constexpr double cCompareEps = 1e-9;

// Returns a reference into the caller's storage without a check: P must be non-null, aligned and
// really hold a T.
template <class T> const T& At(const void* P) {
  return *static_cast<const T*>(P);
}

} // namespace

// The band is absolute, whatever the size of the values: 1.0 and 1.0000000005 give 0, 1.0 and
// 1.00000001 give -1. A NaN difference fails both tests and also gives 0.
int32_t TkvTypeComparer::CmpDouble(double A, double B) {
  const double d = A - B;
  if (d > cCompareEps) return 1;
  if (d < -cCompareEps) return -1;
  return 0;
}

int32_t TkvTypeComparer::CmpF2DPoint(const TF2DPoint& A, const TF2DPoint& B) {
  const int32_t r = CmpDouble(A.X, B.X);
  return r != 0 ? r : CmpDouble(A.Y, B.Y);
}

int32_t TkvTypeComparer::CmpF2DPointByX(const TF2DPoint& A, const TF2DPoint& B) {
  return (A.X > B.X) - (A.X < B.X);
}

int32_t TkvTypeComparer::CmpF2DPointByY(const TF2DPoint& A, const TF2DPoint& B) {
  return (A.Y > B.Y) - (A.Y < B.Y);
}

int32_t TkvTypeComparer::CmpF2DPointByYX(const TF2DPoint& A, const TF2DPoint& B) {
  const int32_t r = CmpF2DPointByY(A, B);
  return r != 0 ? r : CmpF2DPointByX(A, B);
}

int32_t TkvTypeComparer::CmpFPoint2D(const TFPoint& A, const TFPoint& B) {
  const int32_t r = CmpDouble(A.X, B.X);
  return r != 0 ? r : CmpDouble(A.Y, B.Y);
}

int32_t TkvTypeComparer::CmpFPoint(const TFPoint& A, const TFPoint& B) {
  const int32_t r = CmpFPoint2D(A, B);
  return r != 0 ? r : CmpDouble(A.Z, B.Z);
}

// Descending X, then ascending Y: for X values 5 and 2 CmpDouble gives 1, negated to -1, so 5
// comes first.
int32_t TkvTypeComparer::CmpFPoint2DXnegY(const TFPoint& A, const TFPoint& B) {
  const int32_t r = -CmpDouble(A.X, B.X);
  return r != 0 ? r : CmpDouble(A.Y, B.Y);
}

int32_t TkvTypeComparer::CmpFPoint2DXYneg(const TFPoint& A, const TFPoint& B) {
  const int32_t r = CmpDouble(A.X, B.X);
  return r != 0 ? r : -CmpDouble(A.Y, B.Y);
}

int32_t TkvTypeComparer::CmpFPoint2DXnegYneg(const TFPoint& A, const TFPoint& B) {
  const int32_t r = -CmpDouble(A.X, B.X);
  return r != 0 ? r : -CmpDouble(A.Y, B.Y);
}

// Of two different kinds the RGB colour sorts last. Within one kind the unsigned Color value
// decides; no other field takes part.
int32_t TkvTypeComparer::CmpColorCAD(const TkvColorCAD& A, const TkvColorCAD& B) {
  if (A.Active != B.Active) return A.Active == acRGBColor ? 1 : -1;
  return CmpCardinal(A.Color, B.Color);
}

double TkvTypeComparer::NearestDouble(double A, double B) {
  return std::fabs(A - B);
}

// The tolerance applies to the squared distance: points 3e-5 apart square to 9e-10 and count as 0,
// while 4e-5 apart squares to 1.6e-9 and is returned as it is.
double TkvTypeComparer::NearestFPoint(const TFPoint& A, const TFPoint& B) {
  return DistanceFPoint(A, B, 1e-9);
}

int32_t TkvTypeComparer::CmpStr(const std::string& S1, const std::string& S2,
                                bool ACaseSensitivity) {
  // Code-point order (UTF-8 byte order is the same), folded for the case-insensitive form.
  const int r = ACaseSensitivity ? S1.compare(S2) : Utf8CompareText(S1, S2);
  // Both comparisons promise just a sign, so the result is reduced to -1, 0 or 1.
  return (r > 0) - (r < 0);
}

// T must be the exact type stored in the list, since the address is reinterpreted without
// conversion.
#define KV_POINTER_CMP(Name, T)                                                                    \
  int32_t TkvPointerTypeComparer::Name(const void* A, const void* B) {                             \
    return TkvTypeComparer::Name(At<T>(A), At<T>(B));                                              \
  }

KV_POINTER_CMP(CmpCardinal, uint32_t)
KV_POINTER_CMP(CmpNativUInt, uintptr_t)
KV_POINTER_CMP(CmpPointer, void*)
KV_POINTER_CMP(CmpInteger, int32_t)
KV_POINTER_CMP(CmpNativInt, intptr_t)
KV_POINTER_CMP(CmpInt64, int64_t)
KV_POINTER_CMP(CmpUInt64, uint64_t)
KV_POINTER_CMP(CmpDouble, double)
KV_POINTER_CMP(CmpFloat, double)
KV_POINTER_CMP(CmpSingle, float)
KV_POINTER_CMP(CmpF2DPoint, TF2DPoint)
KV_POINTER_CMP(CmpF2DPointByX, TF2DPoint)
KV_POINTER_CMP(CmpF2DPointByY, TF2DPoint)
KV_POINTER_CMP(CmpF2DPointByYX, TF2DPoint)
KV_POINTER_CMP(CmpFPoint2D, TFPoint)
KV_POINTER_CMP(CmpFPoint, TFPoint)
KV_POINTER_CMP(CmpFPointByX, TFPoint)
KV_POINTER_CMP(CmpFPointByY, TFPoint)
KV_POINTER_CMP(CmpFPoint2DXnegY, TFPoint)
KV_POINTER_CMP(CmpFPoint2DXYneg, TFPoint)
KV_POINTER_CMP(CmpFPoint2DXnegYneg, TFPoint)
KV_POINTER_CMP(CmpHashItem, TkvHashItem)
KV_POINTER_CMP(CmpColorCAD, TkvColorCAD)

#undef KV_POINTER_CMP

double TkvPointerTypeComparer::NearestDouble(const void* A, const void* B) {
  return TkvTypeComparer::NearestDouble(At<double>(A), At<double>(B));
}

// Written out, like NearestDouble, because the macro's methods return int32_t and would cut off
// the fraction of a distance.
double TkvPointerTypeComparer::NearestFPoint(const void* A, const void* B) {
  return TkvTypeComparer::NearestFPoint(At<TFPoint>(A), At<TFPoint>(B));
}
