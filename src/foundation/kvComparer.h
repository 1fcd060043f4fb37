/*
 * Offers each order in two forms, so that a list can compare either typed values or the raw
 * addresses of its items. The pointer class adds no rules of its own; it reads the items and calls
 * the method of the same name in the value class. The Cmp methods give an order, whereas the
 * Nearest methods give a non-negative distance. All methods are static and keep no state.
 */
#pragma once
// Comparison methods for the typed lists: on values (TkvTypeComparer) and on item addresses
// (TkvPointerTypeComparer). Results are -1, 0 or 1; tolerant ones treat differences within 1e-9 as
// 0.
#include "foundation/kvConsts.h"

#include <cstdint>
#include <string>

// Integer orders are exact and defined inline. Orders on floating-point coordinates are tolerant,
// except the ByX, ByY and ByYX forms for TF2DPoint.
class TkvTypeComparer {
public:
  // Subtracting two truth values cannot overflow or wrap, as A - B could: for 1 and 2 it is 0 - 1
  // = -1.
  static int32_t CmpCardinal(uint32_t A, uint32_t B) { return (A > B) - (A < B); }
  static int32_t CmpNativUInt(uintptr_t A, uintptr_t B) { return (A > B) - (A < B); }
  // Goes through integers because relational operators on pointers into different objects have no
  // specified order.
  static int32_t CmpPointer(const void* A, const void* B) {
    return CmpNativUInt(reinterpret_cast<uintptr_t>(A), reinterpret_cast<uintptr_t>(B));
  }
  static int32_t CmpInteger(int32_t A, int32_t B) { return (A > B) - (A < B); }
  static int32_t CmpNativInt(intptr_t A, intptr_t B) { return (A > B) - (A < B); }
  static int32_t CmpInt64(int64_t A, int64_t B) { return (A > B) - (A < B); }
  static int32_t CmpUInt64(uint64_t A, uint64_t B) { return (A > B) - (A < B); }
  static int32_t CmpDouble(double A, double B);
  static int32_t CmpFloat(double A, double B) { return CmpDouble(A, B); }
  // Both floats widen to double, so the 1e-9 band matters for small values only; neighbouring
  // floats near 1 already differ by more.
  static int32_t CmpSingle(float A, float B) { return CmpDouble(A, B); }
  static int32_t CmpF2DPoint(const TF2DPoint& A, const TF2DPoint& B);
  // Exact, unlike CmpFPointByX below: X values 1e-12 apart are different here.
  static int32_t CmpF2DPointByX(const TF2DPoint& A, const TF2DPoint& B);
  static int32_t CmpF2DPointByY(const TF2DPoint& A, const TF2DPoint& B);
  static int32_t CmpF2DPointByYX(const TF2DPoint& A, const TF2DPoint& B);
  static int32_t CmpFPoint2D(const TFPoint& A, const TFPoint& B);
  static int32_t CmpFPoint(const TFPoint& A, const TFPoint& B);
  static int32_t CmpFPointByX(const TFPoint& A, const TFPoint& B) { return CmpDouble(A.X, B.X); }
  static int32_t CmpFPointByY(const TFPoint& A, const TFPoint& B) { return CmpDouble(A.Y, B.Y); }
  static int32_t CmpFPoint2DXnegY(const TFPoint& A, const TFPoint& B);
  static int32_t CmpFPoint2DXYneg(const TFPoint& A, const TFPoint& B);
  static int32_t CmpFPoint2DXnegYneg(const TFPoint& A, const TFPoint& B);
  // Looks at the hash alone, so two items with equal hashes compare as 0 whatever else they hold.
  static int32_t CmpHashItem(const TkvHashItem& A, const TkvHashItem& B) {
    return CmpUInt64(A.HashCode, B.HashCode);
  }
  static int32_t CmpColorCAD(const TkvColorCAD& A, const TkvColorCAD& B);
  static double NearestDouble(double A, double B);
  static double NearestFPoint(const TFPoint& A, const TFPoint& B);
  // Has no twin in TkvPointerTypeComparer, as it needs the case flag besides the two values.
  static int32_t CmpStr(const std::string& S1, const std::string& S2, bool ACaseSensitivity);
};

// Each method reads the values stored at two item addresses and compares them as its namesake.
class TkvPointerTypeComparer {
public:
  static int32_t CmpCardinal(const void* A, const void* B);
  static int32_t CmpNativUInt(const void* A, const void* B);
  // A and B are addresses of slots that hold pointers; the stored pointers are compared, not the
  // slots.
  static int32_t CmpPointer(const void* A, const void* B);
  static int32_t CmpInteger(const void* A, const void* B);
  static int32_t CmpNativInt(const void* A, const void* B);
  static int32_t CmpInt64(const void* A, const void* B);
  static int32_t CmpUInt64(const void* A, const void* B);
  static int32_t CmpDouble(const void* A, const void* B);
  // Reads doubles, as CmpDouble does; items stored as float need CmpSingle, or eight bytes would
  // be read from a four-byte item.
  static int32_t CmpFloat(const void* A, const void* B);
  static int32_t CmpSingle(const void* A, const void* B);
  static int32_t CmpF2DPoint(const void* A, const void* B);
  static int32_t CmpF2DPointByX(const void* A, const void* B);
  static int32_t CmpF2DPointByY(const void* A, const void* B);
  static int32_t CmpF2DPointByYX(const void* A, const void* B);
  static int32_t CmpFPoint2D(const void* A, const void* B);
  static int32_t CmpFPoint(const void* A, const void* B);
  static int32_t CmpFPointByX(const void* A, const void* B);
  static int32_t CmpFPointByY(const void* A, const void* B);
  static int32_t CmpFPoint2DXnegY(const void* A, const void* B);
  static int32_t CmpFPoint2DXYneg(const void* A, const void* B);
  static int32_t CmpFPoint2DXnegYneg(const void* A, const void* B);
  static int32_t CmpHashItem(const void* A, const void* B);
  static int32_t CmpColorCAD(const void* A, const void* B);
  static double NearestDouble(const void* A, const void* B);
  static double NearestFPoint(const void* A, const void* B);
};
