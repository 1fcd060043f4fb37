#include "foundation/kvLists.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double cEps = 1e-9;

// Restores a list's comparison when a temporary one is no longer needed.
class TRestoreCompare {
public:
  explicit TRestoreCompare(TkvBaseList& AList) : FList(AList), FSaved(AList.GetProcCompare()) {}
  ~TRestoreCompare() { FList.SetProcCompare(FSaved); }
  TRestoreCompare(const TRestoreCompare&) = delete;
  TRestoreCompare& operator=(const TRestoreCompare&) = delete;

private:
  TkvBaseList& FList;
  TkvObjProcCompare FSaved;
};

// Degrees in [0, 360) of P around ACenter.
double AngleAround(const TFPoint& ACenter, const TFPoint& P) {
  const double dx = P.X - ACenter.X, dy = P.Y - ACenter.Y;
  if (std::fabs(dx) <= cEps) return dy >= 0 ? 90 : 270;
  const double a = std::atan(std::fabs(dy) / std::fabs(dx)) * 180 / std::numbers::pi;
  if (dx >= 0) {
    if (dy >= 0) return a;
    const double r = 360 - a;
    return r > 360 || IsEqualRelative(r, 360, cEps) ? 0 : r;
  }
  return dy >= 0 ? 180 - a : 180 + a;
}

} // namespace

int32_t TkvDoubleList::GetNearestIndex(double AValue) const {
  const int32_t n = GetCount();
  if (n == 0) return -1;
  const double* items = List();
  if (!GetSorted()) {
    int32_t result = 0;
    double best = std::fabs(items[0] - AValue);
    for (int32_t i = 1; i < n && best != 0; ++i) {
      const double d = std::fabs(items[i] - AValue);
      if (d < best) {
        best = d;
        result = i;
      }
    }
    return result;
  }
  // The nearest item of a sorted list is at the lower bound of the value or just before it.
  int32_t l = 0, h = n - 1;
  while (l <= h) {
    const int32_t m = l + (h - l) / 2;
    if (CompareItems(&items[m], &AValue) < 0)
      l = m + 1;
    else
      h = m - 1;
  }
  if (l >= n) return n - 1;
  if (l == 0) return 0;
  return std::fabs(items[l - 1] - AValue) <= std::fabs(items[l] - AValue) ? l - 1 : l;
}

void TkvIntegerList::SetAll(int32_t Item) {
  if (GetSorted()) return;
  for (int32_t& v : *this)
    v = Item;
}

void TFPointList::AppendArray(const IkvArrayFPoint& NewItems) {
  const int32_t n = NewItems.GetCount();
  for (int32_t i = 0; i < n; ++i)
    Add(NewItems.GetFPoint(i));
}

int32_t TFPointList::GetNearestIndex(const TFPoint& AValue) const {
  // The list order (by X, then Y, then Z) says nothing about distances, so even a sorted list is
  // scanned to give the truly nearest point.
  const int32_t n = TkvBaseList::GetCount();
  if (n == 0) return -1;
  const TFPoint* items = List();
  int32_t result = 0;
  double best = DistanceFPoint(items[0], AValue, cEps);
  for (int32_t i = 1; i < n && best != 0; ++i) {
    const double d = DistanceFPoint(items[i], AValue, cEps);
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}

void TFPointList::SortOnAngle(const TFPoint& ACenter, double AAngle) {
  const int32_t n = TkvBaseList::GetCount();
  if (n == 0) return;
  // The points leave the comparison order (and a sorted Add would drop equal points below).
  FSorted = false;
  TFPoint* points = List();
  std::vector<double> angles(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    angles[size_t(i)] = AngleAround(ACenter, points[i]);
  for (int32_t i = 0; i + 1 < n; ++i)
    for (int32_t j = i + 1; j < n; ++j)
      if (angles[size_t(i)] > angles[size_t(j)]) {
        std::swap(angles[size_t(i)], angles[size_t(j)]);
        std::swap(points[i], points[j]);
      }
  if (AAngle == 0) return;
  int32_t s = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (!(angles[size_t(i)] < AAngle) || IsEqualRelative(angles[size_t(i)], AAngle, cEps)) break;
    s = i;
  }
  // Moving the first s + 1 points to the end one by one keeps their order: a rotation.
  if (s >= 0) std::rotate(points, points + s + 1, points + n);
}

void TFPointList::SortOnVector(const TFPoint& AVector) {
  const bool xPos = AVector.X > cEps, yPos = AVector.Y > cEps;
  TRestoreCompare restore(*this);
  if (xPos && yPos)
    SetProcCompare(TkvPointerTypeComparer::CmpFPoint);
  else if (xPos)
    SetProcCompare(TkvPointerTypeComparer::CmpFPoint2DXYneg);
  else if (yPos)
    SetProcCompare(TkvPointerTypeComparer::CmpFPoint2DXnegY);
  else
    SetProcCompare(TkvPointerTypeComparer::CmpFPoint2DXnegYneg);
  Sort(13);
}

int32_t GetListKind(const TkvAnyList& AObject, std::vector<void*>*& AList, TkvList*& AKvList) {
  AList = nullptr;
  AKvList = nullptr;
  if (auto* const* L = std::get_if<std::vector<void*>*>(&AObject); L && *L) {
    AList = *L;
    return 1;
  }
  if (auto* const* L = std::get_if<TkvList*>(&AObject); L && *L) {
    AKvList = *L;
    return 2;
  }
  return 0;
}

std::unique_ptr<TF2DPointList> TF2DPointList::MakeWithRoom(int32_t ACapacity) {
  void* Room = nullptr;
  void* M = NewWithRoom(sizeof(TF2DPointList), sizeof(TF2DPoint), ACapacity, Room);
  TF2DPointList* L = nullptr;
  try {
    L = ::new (M) TF2DPointList();
  } catch (...) {
    ::operator delete(M);
    throw;
  }
  L->UseRoomInObject(Room, ACapacity);
  return std::unique_ptr<TF2DPointList>(L);
}

std::unique_ptr<TF2DPointList> TF2DPointList::MakeSharing(TkvSharedItems& APoints) {
  auto L = std::make_unique<TF2DPointList>();
  L->ShareItems(APoints, APoints.GetCount());
  return L;
}
