/*
 * Keeps the edges of one boundary path in an ordered list of owning pointers. Edges enter and
 * leave by moving ownership, while the AssignBoundary methods make copies, so an edge never has
 * two owners. Positions are checked before the list is touched, and a bad one raises the list
 * index error with the path unchanged. Slots may be null, which copying and comparing allow for.
 */
#include "foundation/kvStringListsPointers.h"
#include "model/kv2DCurve.h"

KV_OBJECT_CLASS_IMPL(Tkv2DBoundaryList, TkvListObject)

void Tkv2DBoundaryList::CheckIndex(int32_t AIndex, int32_t ACount) const {
  if (AIndex < 0 || AIndex >= ACount) ListIndexError(AIndex);
}

Tkv2DCurve* Tkv2DBoundaryList::Add(std::unique_ptr<Tkv2DCurve> AValue) {
  FObjects.push_back(std::move(AValue));
  return FObjects.back().get();
}

void Tkv2DBoundaryList::Insert(int32_t AIndex, std::unique_ptr<Tkv2DCurve> AValue) {
  // The limit is one above the count, so that an index equal to the count appends.
  CheckIndex(AIndex, GetCount() + 1);
  FObjects.insert(FObjects.begin() + AIndex, std::move(AValue));
}

std::unique_ptr<Tkv2DCurve> Tkv2DBoundaryList::Delete(int32_t AIndex) {
  CheckIndex(AIndex, GetCount());
  std::unique_ptr<Tkv2DCurve> R = std::move(FObjects[size_t(AIndex)]);
  FObjects.erase(FObjects.begin() + AIndex);
  return R;
}

Tkv2DCurve* Tkv2DBoundaryList::GetItem(int32_t AIndex) const {
  CheckIndex(AIndex, GetCount());
  return FObjects[size_t(AIndex)].get();
}

std::unique_ptr<Tkv2DCurve> Tkv2DBoundaryList::SetItem(int32_t AIndex,
                                                       std::unique_ptr<Tkv2DCurve> AValue) {
  CheckIndex(AIndex, GetCount());
  std::swap(FObjects[size_t(AIndex)], AValue);
  // After the swap the parameter holds the slot's former edge, which may be null.
  return AValue;
}

void Tkv2DBoundaryList::SetCount(int32_t Value) {
  if (Value < 0) ListIndexError(Value);
  FObjects.resize(size_t(Value));
}

void Tkv2DBoundaryList::Exchange(int32_t AIndex1, int32_t AIndex2) {
  CheckIndex(AIndex1, GetCount());
  CheckIndex(AIndex2, GetCount());
  std::swap(FObjects[size_t(AIndex1)], FObjects[size_t(AIndex2)]);
}

void Tkv2DBoundaryList::CopyFrom(Tkv2DBoundaryList& AList, int32_t AIndex, int32_t ACount) {
  if (&AList == this) return;
  // Subtracting the count instead of adding it to the index avoids overflow. With 5 edges and
  // ACount 3, the last index allowed is 2.
  if (ACount < 0 || AIndex < 0 || AIndex > AList.GetCount() - ACount) ListIndexError(AIndex);
  FObjects.clear();
  const auto First = AList.FObjects.begin() + AIndex;
  FObjects.assign(std::make_move_iterator(First), std::make_move_iterator(First + ACount));
  // The moved slots are null by now; erasing them closes the gap in AList.
  AList.FObjects.erase(First, First + ACount);
}

void Tkv2DBoundaryList::AssignBoundary(const Tkv2DBoundaryList& AObject) {
  if (&AObject == this) return;
  FObjects.clear();
  FBoundaryType = AObject.FBoundaryType;
  for (const auto& E : AObject.FObjects)
    FObjects.push_back(E ? E->Clone() : nullptr);
}

void Tkv2DBoundaryList::AssignBoundary(const std::vector<const Tkv2DCurve*>& AObject) {
  // The old edges are freed before the copying starts, so AObject must not point to edges of this
  // path.
  FObjects.clear();
  FBoundaryType = 0;
  for (const Tkv2DCurve* E : AObject)
    FObjects.push_back(E ? E->Clone() : nullptr);
}

bool Tkv2DBoundaryList::IsBoundaryEqual(const Tkv2DBoundaryList& AList) const {
  if (FBoundaryType != AList.FBoundaryType) return false;
  std::vector<const Tkv2DCurve*> A, B;
  for (const auto& E : FObjects)
    A.push_back(E.get());
  for (const auto& E : AList.FObjects)
    B.push_back(E.get());
  return IsEqualLists(&A, &B, [](const void* X, const void* Y) {
    auto* CX = static_cast<const Tkv2DCurve*>(X);
    auto* CY = static_cast<const Tkv2DCurve*>(Y);
    // An empty slot matches only another empty slot. Polyline edges match only once both have
    // generated points.
    return CX && CY ? CX->IsEdgeEqual(CY) : CX == CY;
  });
}

void Register2DCurveClasses() {
  TkvGlobalkvTypes& Types = GlobalkvTypes();
  for (const TkvClassInfo* C :
       {&Tkv2DCurve::StaticClassInfo(), &Tkv2DLine::StaticClassInfo(), &Tkv2DArc::StaticClassInfo(),
        &Tkv2DPoints::StaticClassInfo(), &Tkv2DPolyline::StaticClassInfo(),
        &Tkv2DBoundaryList::StaticClassInfo()})
    Types.AddClass(*C);
}
