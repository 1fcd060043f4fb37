// Entity lookups and list helpers.
#include "model/kvEntitySupportObjects.h"

#include <mutex>
#include <unordered_set>
#include <vector>

#include "foundation/kvListsNotify.h"
#include "foundation/kvNumberTextEdit.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFTableItems.h"
#include "model/entities/GradientPolygon.h"
#include "platform/Text.h"

namespace {

// Set when the registry is destroyed at exit; a plain flag, so that it can still be read after.
constinit bool LiveEntitiesGone = false;

struct TLiveEntities {
  std::mutex Lock;
  std::unordered_set<const void*> Items;
  ~TLiveEntities() { LiveEntitiesGone = true; }
};

TLiveEntities* LiveEntities() {
  static TLiveEntities Registry;
  return LiveEntitiesGone ? nullptr : &Registry;
}

bool IsOfClass(const TkvDXFEntity* E, std::string_view AClassName) {
  for (const TkvEntityClassInfo* C = &E->GetClass(); C; C = C->GetParent())
    if (C->GetClassName() == AClassName) return true;
  return false;
}

} // namespace

void RegisterLiveEntity(const TkvDXFEntity* AEntity) {
  TLiveEntities* R = AEntity ? LiveEntities() : nullptr;
  if (!R) return;
  std::lock_guard guard(R->Lock);
  R->Items.insert(AEntity);
}

void UnregisterLiveEntity(const TkvDXFEntity* AEntity) {
  TLiveEntities* R = AEntity ? LiveEntities() : nullptr;
  if (!R) return;
  std::lock_guard guard(R->Lock);
  R->Items.erase(AEntity);
}

bool IsDXFEntityObject(const void* P) {
  TLiveEntities* R = P ? LiveEntities() : nullptr;
  if (!R) return false;
  std::lock_guard guard(R->Lock);
  return R->Items.contains(P);
}

void LiveEntitiesInitialize() {
  LiveEntities();
}

TkvDXFEntity* FindXRefBlockRecord(const TkvDXFPenTableItem* AItem, TkvDXFConverter* AConverter) {
  if (!AItem || !AConverter) return nullptr;
  const std::string name = AItem->GetName();
  if (!IsXRefDependentName(name)) return nullptr;
  const std::string owner = name.substr(0, name.find('|'));
  if (owner.empty()) return nullptr;
  const TkvDXFGroup* records = kvDoc::GetSection(AConverter, csBlockRecords);
  if (!records) return nullptr;
  for (int32_t i = 0; i < records->GetCount(); ++i) {
    TkvDXFEntity* E = records->GetEntity(i);
    if (dynamic_cast<TkvDXFBlockRecord*>(E) && Utf8SameText(E->GetName(), owner)) return E;
  }
  return nullptr;
}

bool FindChildIndexByName(const TkvDXFEntity* AGroup, const std::string& AName, bool ACaseSensitive,
                          int32_t& AIndex) {
  AIndex = -1;
  if (!AGroup) return false;
  for (int32_t i = AGroup->GetCount() - 1; i >= 0; --i) {
    const TkvDXFEntity* E = AGroup->GetEntity(i);
    if (!E) continue;
    const std::string n = E->EntName();
    if (ACaseSensitive ? n == AName : Utf8SameText(n, AName)) {
      AIndex = i;
      return true;
    }
  }
  return false;
}

void ClearEntityHandles(TkvDXFEntity* AEntity, TkvDXFConverter* AConverter) {
  if (!AEntity) return;
  // An explicit stack: deep block trees must not exhaust the call stack.
  std::vector<TkvDXFEntity*> stack{AEntity};
  while (!stack.empty()) {
    TkvDXFEntity* E = stack.back();
    stack.pop_back();
    E->SetHandle(0);
    for (int32_t i = E->GetCount() - 1; i >= 0; --i)
      if (TkvDXFEntity* C = E->GetEntity(i)) stack.push_back(C);
  }
}

void ClearListNotify(TListNotify* AList, bool ADoFree) {
  if (!AList) return;
  std::vector<void*> items(AList->begin(), AList->end());
  AList->Clear();
  if (!ADoFree) return;
  std::unordered_set<void*> freed;
  for (void* P : items)
    if (P && freed.insert(P).second) static_cast<TkvDXFEntity*>(P)->Free();
}

void ClearGroupListNotify(TListNotify* AList, bool ADoFree) {
  ClearListNotify(AList, ADoFree);
}

bool IsCurveOfFamily(const TkvDXFEntity* AEntity, bool ACircles) {
  if (!AEntity) return false;
  return IsOfClass(AEntity, "TkvCADCurvePolygon") ||
         IsOfClass(AEntity, ACircles ? "TkvCADBasePolyline" : "TkvDXFSpline");
}

bool IsGradientFill(const TkvDXFEntity* AEntity) {
  auto G = dynamic_cast<const TkvCADGradientPolygon*>(AEntity);
  return G && G->GetGradientType() != gtNone;
}
