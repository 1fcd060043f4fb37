#pragma once
// The SORTENTSTABLE object: the draw order of one block's entities, as pairs of an entity handle
// and the sort handle that orders it in place of its own. Applied once after reading, it reorders
// the block's entity list.
#include <cstdint>

#include "foundation/kvLists.h"
#include "model/DXFTableItems.h"

class TkvDXFSortEntsTable : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFSortEntsTable)
public:
  // The block ordered: a placeholder or a block record while reading, the block once links are
  // resolved. Not owned.
  TkvDXFEntity* GetSortObject() const { return FObject; }
  void SetSortObject(TkvDXFEntity* Value) { FObject = Value; }
  // Entry i: the entity of handle HandlesOld[i] is ordered as if its handle were HandlesNew[i].
  // Handles compare unsigned; an old handle of 0 marks an empty entry.
  TkvInt64List& GetHandlesNew() { return FHandlesNew; }
  TkvInt64List& GetHandlesOld() { return FHandlesOld; }
  const TkvInt64List& GetHandlesNew() const { return FHandlesNew; }
  const TkvInt64List& GetHandlesOld() const { return FHandlesOld; }
  void AddEntry(uint64_t AOldHandle, uint64_t ANewHandle);

  // Orders AGroup's children by their sort handles: the new handle of the table's last entry
  // naming the entity, else its own. On equal sort handles the entity whose own handle it is
  // comes first, then the entities moved there in table order, then list order. No handle
  // changes and every child stays exactly once. False, nothing done, when AGroup is no group.
  bool SortEntities(TkvDXFEntity* AGroup) const;
  // Gives AEntity the sort handle of its entry; False when the table does not name it.
  bool ReplaceHandle(TkvDXFEntity* AEntity) const;

  void ReleaseLinks() override;
  void FreeOwnedData() override;
  // The block record placeholder is resolved, and a record gives way to its block.
  void ResolveLinks(TkvDXFConverter* AConverter) override;

private:
  TkvDXFEntity* FObject = nullptr;
  TkvInt64List FHandlesNew;
  TkvInt64List FHandlesOld;
};

// Lets the document apply sort tables; part of the model's start-up.
void RegisterSortEntsHooks();
