/*
 * Keeps a proxy's children in a notifying list and answers count, lookup, edit and walk requests
 * from it. Insertion takes over the entity, deletion hands it back unfreed, and Clear is built on
 * deletion. Loaded derives the box from the children, and FreeOwnedData drops the list, after
 * which the count is 0 and inserts are refused.
 */
#include "model/entities/Proxy.h"

#include "model/kvEntitySupportGeometry.h"
#include "model/kvIterate.h"

KV_ENTITY_CLASS_IMPL(TkvDXFProxy, TkvDXFPenLine)
KV_ENTITY_CLASS_IMPL(TkvDXFSurface, TkvDXFProxy)

namespace {
TkvDXFEntity* AsProxyChild(void* P) {
  return static_cast<TkvDXFEntity*>(P);
}
} // namespace

TkvDXFProxy::TkvDXFProxy()
    : FEntities(std::make_unique<TListNotify>(
          [this](void* P, TListNotification A) { ChildNotify(AsProxyChild(P), A); })) {}

TkvDXFProxy::~TkvDXFProxy() = default;

int32_t TkvDXFProxy::GetCount() const {
  return FEntities ? FEntities->GetCount() : 0;
}

TkvDXFEntity* TkvDXFProxy::GetEntity(int32_t AIndex) const {
  return AsProxyChild(FEntities->GetItem(AIndex));
}

void TkvDXFProxy::SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) {
  FEntities->SetItem(AIndex, AEntity);
}

bool TkvDXFProxy::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  if (!AEntity || !FEntities) return false;
  FEntities->Insert(AIndex, AEntity.get());
  // Ownership is given up only after Insert returns, so an exception there leaves the entity with
  // the smart pointer.
  AEntity.release();
  return true;
}

TkvDXFEntity* TkvDXFProxy::DeleteEntity(int32_t AIndex) {
  if (!FEntities || AIndex < 0 || AIndex >= FEntities->GetCount()) return nullptr;
  TkvDXFEntity* E = AsProxyChild(FEntities->GetItem(AIndex));
  FEntities->Delete(AIndex);
  return E;
}

int32_t TkvDXFProxy::IndexOfEntity(const TkvDXFEntity* AEntity) const {
  return FEntities ? FEntities->IndexOf(const_cast<TkvDXFEntity*>(AEntity)) : -1;
}

void TkvDXFProxy::Clear(bool ADoFree) {
  TkvDXFPenLine::Clear(ADoFree);
  if (!FEntities) return;
  while (FEntities->GetCount() > 0) {
    // Taking the last child spares shifting the others; without ADoFree the children are merely
    // detached.
    TkvDXFEntity* E = DeleteEntity(FEntities->GetCount() - 1);
    if (ADoFree && E) E->Free();
  }
}

void TkvDXFProxy::FreeOwnedData() {
  TkvDXFPenLine::FreeOwnedData();
  FEntities.reset();
}

void TkvDXFProxy::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFPenLine::Loaded(AConverter);
  // Starting over keeps a repeated load from adding to old extents; inserting or deleting children
  // later does not recompute the box.
  FBox = BadFRect;
  for (int32_t I = 0; I < GetCount(); ++I) {
    TkvDXFEntity* E = GetEntity(I);
    if (E->GetVisibility()) ExpandBoxByRect(FBox, E->GetBox());
  }
}

int32_t TkvDXFProxy::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                               const TkvCADEntityProc& FinishProc) {
  return IterateWithChildren(this, AConverter, Proc, FinishProc);
}
