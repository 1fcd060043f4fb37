/*
 * Resolves references between drawing objects and holds state shared by the whole model module. A
 * link object describes its target by name, handle, index or arrow type until GetObject finds it.
 * TkvMapEntities looks entities up by handle, first in its sorted register when that is active and
 * then section by section, and numbers queued objects in one pass. The class registry, default
 * lines, text replacements and external reference list are global, and the counted
 * DXFConvInitialization and DXFConvFinalization set them up and tear them down.
 */
#include "model/DXFLinks.h"

#include <algorithm>
#include <map>

#include "foundation/kvStringLists.h"
#include "model/DXFContainers.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFTableItems.h"
#include "model/kvLines.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "platform/Text.h"

// ---- TkvLinkObject ----

KV_ENTITY_CLASS_IMPL(TkvLinkObject, TkvDXFEntity)

TkvLinkObject::TkvLinkObject(uint64_t AValue, TkvLinkObjectDataType ALinkType) {
  FData.LinkType = ALinkType;
  FData.Handle = AValue;
}

TkvLinkObject::TkvLinkObject(uint8_t AArrowType) {
  FData.LinkType = lodtDimArrow;
  FData.ArrowType = AArrowType;
}

std::string TkvLinkObject::GetName() const {
  switch (FData.LinkType) {
  case lodtName:
    return FData.Name;
  case lodtDimArrow:
    // The byte 255 stands for -1, so the table is asked for entry -1; other values are used as
    // they are.
    return std::string(ArrowBlockNames[FData.ArrowType == 255 ? -1 : int(FData.ArrowType)]);
  default:
    return {};
  }
}

void TkvLinkObject::SetName(const std::string& Value) {
  FData.LinkType = lodtName;
  FData.Name = Value;
}

TkvDXFEntity* TkvLinkObject::GetObject(const TkvDXFEntity* AOwner) {
  // A found target is returned whatever owner is passed; a failed search leaves null and is
  // repeated on the next call.
  if (FObject || !AOwner) return FObject;
  switch (FData.LinkType) {
  case lodtHandle:
    FObject = AOwner->FindEntByHandle(FData.Handle, false, false);
    break;
  case lodtIndex: {
    int64_t I = int64_t(FData.Handle);
    // With three children, 0 to 2 pass and 3 raises. A stored value too large for a signed 64-bit
    // number turns negative and is refused too.
    if (I < 0 || I >= AOwner->GetCount()) throw EListError("List index out of bounds");
    FObject = AOwner->GetEntity(int32_t(I));
    break;
  }
  case lodtName:
  case lodtDimArrow:
    FObject = AOwner->FindEntByName(GetName());
    break;
  }
  return FObject;
}

// ---- TkvMapEntities ----

const TConvSection HandleSearchOrder[13] = {
    csLayouts, csBlocks,      csLTypes,      csLayers,    csStyles,  csDimStyles, csBlockRecords,
    csVPorts,  csMLineStyles, csTableStyles, csImageDefs, csObjects, csTables};

TkvMapEntities::TkvMapEntities(TkvDXFConverter* AConverter) : FConverter(AConverter) {}

TkvMapEntities::~TkvMapEntities() = default;

void TkvMapEntities::AddToRegister(TkvDXFEntity* AEntity,
                                   std::unordered_set<TkvDXFEntity*>& ASeen) {
  // Iterative, so that deep nesting cannot exhaust the stack. A block is reached from its layout,
  // its section and its record: each object is entered once.
  std::vector<TkvDXFEntity*> Stack{AEntity};
  while (!Stack.empty()) {
    TkvDXFEntity* E = Stack.back();
    Stack.pop_back();
    if (!ASeen.insert(E).second) continue;
    // An entity that is not recorded still has its children visited below.
    if (E->IsHandleRequired() && E->GetHandle() != 0) FEntities.push_back(E);
    // Pushed last to first, so that children are popped in list order; the register relies on this
    // order for equal handles.
    for (int32_t I = E->GetCount() - 1; I >= 0; --I)
      if (TkvDXFEntity* C = E->GetEntity(I)) Stack.push_back(C);
  }
}

void TkvMapEntities::ActivateRegister() {
  if (FActive) return;
  FEntities.clear();
  // Shared by all sections, so an object reachable from several of them is registered at its first
  // visit only.
  std::unordered_set<TkvDXFEntity*> Seen;
  if (FConverter)
    for (TConvSection S : HandleSearchOrder)
      if (TkvDXFGroup* G = kvDoc::GetSection(FConverter, S))
        for (TkvDXFEntity* E : *G)
          AddToRegister(E, Seen);
  // The sort must be stable: if two entities share handle 5, the one visited first stays in front
  // and is the one lower_bound finds.
  std::stable_sort(FEntities.begin(), FEntities.end(), [](TkvDXFEntity* A, TkvDXFEntity* B) {
    return A->GetHandle() < B->GetHandle();
  });
  FActive = true;
}

TkvDXFEntity* TkvMapEntities::GetEntityByHandle(uint64_t AHandle) {
  // Zero means that an entity has no handle, so it never matches.
  if (AHandle == 0) return nullptr;
  if (FActive) {
    auto It = std::lower_bound(FEntities.begin(), FEntities.end(), AHandle,
                               [](TkvDXFEntity* E, uint64_t H) { return E->GetHandle() < H; });
    // A miss is not final: the sections are still searched, as the register holds only entities
    // that require a handle.
    if (It != FEntities.end() && (*It)->GetHandle() == AHandle) return *It;
  }
  if (!FConverter) return nullptr;
  for (TConvSection S : HandleSearchOrder)
    if (TkvDXFGroup* G = kvDoc::GetSection(FConverter, S))
      if (TkvDXFEntity* E = G->FindEntByHandle(AHandle, S != csLayouts, false)) return E;
  return nullptr;
}

void TkvMapEntities::CreateGeneratedList() {
  if (!FGenerated) FGenerated = std::make_unique<TGenerated>();
}

void TkvMapEntities::AddEntityToGeneratedList(TkvDXFEntity* AEntity) {
  // Without a prior CreateGeneratedList nothing is queued. The set keeps an object from being
  // queued twice.
  if (!FGenerated || !AEntity) return;
  if (FGenerated->Members.insert(AEntity).second) FGenerated->Order.push_back(AEntity);
}

bool TkvMapEntities::RemoveEntityFromGeneratedList(TkvDXFEntity* AEntity) {
  if (!FGenerated || FGenerated->Members.erase(AEntity) == 0) return false;
  auto& O = FGenerated->Order;
  // The entry is blanked, not erased, so the others keep their places. An object removed and
  // queued again has its live entry nearer the end, hence the search from the back.
  auto It = std::find(O.rbegin(), O.rend(), AEntity);
  if (It != O.rend()) *It = nullptr;
  return true;
}

void TkvMapEntities::AddEntitiesToGeneratedList(TkvDXFEntity* AEntities) {
  if (!AEntities) return;
  // Only direct children are queued; their own children are not visited.
  for (int32_t I = 0, N = AEntities->GetCount(); I < N; ++I) {
    TkvDXFEntity* E = AEntities->GetEntity(I);
    if (!E || !E->IsHandleRequired()) continue;
    E->SetConverter(FConverter);
    AddEntityToGeneratedList(E);
  }
}

void TkvMapEntities::ApplyAndFreeGeneratedList() {
  if (!FGenerated) return;
  // Taking the queue out first means it is freed on every return, and HasGeneratedList is already
  // false while handles are given out.
  std::unique_ptr<TGenerated> G = std::move(FGenerated);
  if (!FConverter) return;
  for (TkvDXFEntity* E : G->Order)
    if (E && E->GetHandle() == 0) {
      // The maximum is raised with each object: from 80, the first gets 81 and the next 82.
      // Objects that gained a handle while queued use up no number.
      uint64_t H = kvDoc::GetMaxHandle(FConverter) + 1;
      kvDoc::SetMaxHandle(FConverter, H);
      E->SetHandle(H);
    }
}

// ---- entity-class registry ----

namespace {

struct TkvGroupNameLess {
  bool operator()(const std::string& A, const std::string& B) const {
    // Names that differ only in letter case compare as equal, so they share one group in the map.
    return Utf8CompareText(A, B) < 0;
  }
};
using TkvEntityClassRegistry =
    std::map<std::string, std::map<int32_t, TkvDXFEntityClass>, TkvGroupNameLess>;
std::unique_ptr<TkvEntityClassRegistry> EntityClassRegistry;

} // namespace

void RegisterEntityClass(const std::string& AGroupName, int32_t ATypeCode,
                         TkvDXFEntityClass AClass) {
  if (!EntityClassRegistry) EntityClassRegistry = std::make_unique<TkvEntityClassRegistry>();
  (*EntityClassRegistry)[AGroupName].emplace(ATypeCode, AClass);
}

TkvDXFEntity* CreateRegisteredEntity(const std::string& AGroupName, int32_t ATypeCode,
                                     TkvDXFConverter* AConverter, TkvCADExtendedData* AExtData) {
  if (!EntityClassRegistry) return nullptr;
  auto G = EntityClassRegistry->find(AGroupName);
  if (G == EntityClassRegistry->end()) return nullptr;
  auto C = G->second.find(ATypeCode);
  // A code registered with a null class is treated like one that is not registered.
  if (C == G->second.end() || !C->second) return nullptr;
  TkvDXFEntity* E = C->second->Create();
  if (!E) return nullptr;
  E->SetConverter(AConverter);
  E->SetExtData(AExtData);
  return E;
}

void UnregisterEntityClass(const std::string& AGroupName, int32_t ATypeCode) {
  if (!EntityClassRegistry) return;
  auto G = EntityClassRegistry->find(AGroupName);
  if (G == EntityClassRegistry->end()) return;
  // Registration never overwrites an entry, so erasing it is what lets another class take the
  // code.
  G->second.erase(ATypeCode);
  if (G->second.empty()) EntityClassRegistry->erase(G);
}

void FreeEntityClassRegistry() {
  EntityClassRegistry.reset();
}

// ---- module state ----

bool IsCheckNameLayers = true;
int32_t DXFWriterFillsAsIs = 0;

namespace {
int ModuleInitCount = 0;
TkvLines* DefaultLines = nullptr;
std::unique_ptr<TkvStringList> TextReplacementList;
std::unique_ptr<TkvXrefsLoading> XrefsLoading;
} // namespace

TkvLines* GetDefaultLines() {
  return DefaultLines;
}

TkvStringList* GetTextReplacementList() {
  return TextReplacementList.get();
}

TkvXrefsLoading& GetXrefsLoading() {
  // Created on demand, so it also works outside a started module. The last DXFConvFinalization
  // destroys the object, so the reference must not be kept beyond that.
  if (!XrefsLoading) XrefsLoading = std::make_unique<TkvXrefsLoading>();
  return *XrefsLoading;
}

bool SameXrefFileName(const std::string& APath1, const std::string& APath2) {
  // Folders are ignored: "a/Plan.dxf" and "b/plan.DXF" count as the same file.
  return Utf8SameText(ExtractFileName(APath1), ExtractFileName(APath2));
}

void DXFConvInitialization() {
  // Only the first start does the work; nested starts just raise the count.
  if (ModuleInitCount++ != 0) return;
  IsCheckNameLayers = true;
  DXFWriterFillsAsIs = 0;
  // Drops classes registered before the first start, so registration has to follow it.
  FreeEntityClassRegistry();
  kvLinesInitialize();
  // Without a Create hook the default lines stay null, which users of GetDefaultLines must accept.
  if (LinesHooks.Create) DefaultLines = LinesHooks.Create();
  TextReplacementList = std::make_unique<TkvStringList>();
  GetXrefsLoading();
}

void DXFConvFinalization() {
  // After two starts, the first end only lowers the count to 1 and the second one cleans up. An
  // end without a start is ignored, so the count never goes negative.
  if (ModuleInitCount == 0 || --ModuleInitCount != 0) return;
  XrefsLoading.reset();
  if (DefaultLines && LinesHooks.Free) LinesHooks.Free(DefaultLines);
  // Cleared after the free, so that GetDefaultLines does not return a dead object.
  DefaultLines = nullptr;
  TextReplacementList.reset();
  FreeEntityClassRegistry();
}
