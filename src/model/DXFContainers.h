#pragma once
// Containers: the group with its notifying child list, box and walk; the named group; the table
// with its by-name index (also the class of dictionaries and sections); the sections; the
// sequence end that no container accepts. Blocks and block records: DXFContainersBlock.h.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/kvListsNotify.h"
#include "foundation/kvStringLists.h"
#include "model/DXFNameIndex.h"
#include "model/DXFObjectEntity.h"
#include "model/DXFTableItems.h"

// What a container asks of a viewport child: its number among the container's viewports. The
// viewport class implements it.
class IkvViewportOrder {
public:
  virtual int32_t GetOrdIndex() const = 0;
  virtual void SetOrdIndex(int32_t Value) = 0;

protected:
  ~IkvViewportOrder() = default;
};

class TkvDXFGroup : public TkvDXFObjectEntity {
  KV_ENTITY_CLASS(TkvDXFGroup)
public:
  TkvDXFGroup();
  ~TkvDXFGroup() override;

  int32_t GetCount() const override { return FEntities.GetCount(); }
  // Raises EListError outside 0..Count-1.
  TkvDXFEntity* GetEntity(int32_t AIndex) const override;
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  TkvDXFEntity* DeleteEntity(int32_t AIndex) override;
  // Lists AEntity without taking it, for a group that only refers to entities owned elsewhere
  // (its owner clears it without freeing). Answers the index, or -1 when refused.
  int32_t AddUnowned(TkvDXFEntity* AEntity);
  // Room for ACount more children: a group about to take many grows once.
  void ReserveMore(int32_t ACount);
  void ExchangeEntity(int32_t AIndex1, int32_t AIndex2) override;
  void SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) override;
  int32_t IndexOfEntity(const TkvDXFEntity* AEntity) const override;
  int32_t IndexOfName(const std::string& AName) const override;
  void Clear(bool ADoFree) override;
  TFRect GetBox() const override { return FBox; }
  // Until the next UpdateBox.
  void SetBox(const TFRect& ABox) { FBox = ABox; }
  void Loaded(TkvDXFConverter* AConverter) override;
  void FreeOwnedData() override;
  virtual void UpdateBox();
  virtual void Iterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                       const TkvCADEntityProc& FinishProc);
  std::string GetStrValue() const override { return EntName(); }

  // Children by ascending handle, without notification.
  void SortByHandle();
  // Child i becomes the child that stood at AFrom[i]; no notification. The list index error,
  // nothing changed, when AFrom is no permutation of the children's indexes.
  void SetEntityOrder(std::span<const uint32_t> AFrom);
  // Appends a copy of every child of ASource, loaded through the document when there is one.
  void AddCopiesOf(const TkvDXFEntity* ASource, TkvDXFConverter* AConverter);
  // Numbers a viewport child so that the one with the smallest handle holds the lowest number.
  void AddViewPortOrder(TkvDXFEntity* AViewport);
  TkvDXFEntity* GetViewPortWithMinIndex() const {
    return FViewports ? FViewports->WithMinIndex : nullptr;
  }
  void SetViewPortWithMinIndex(TkvDXFEntity* Value) {
    if (FViewports || Value) Viewports().WithMinIndex = Value;
  }
  int32_t GetViewPortOrdIndex() const { return FViewports ? FViewports->OrdIndex : -1; }
  void SetViewPortOrdIndex(int32_t Value) {
    if (FViewports || Value != -1) Viewports().OrdIndex = Value;
  }

  // Range-for over the children.
  class const_iterator {
  public:
    const_iterator(const TkvDXFGroup* G, int32_t I) : FGroup(G), FIndex(I) {}
    TkvDXFEntity* operator*() const { return FGroup->GetEntity(FIndex); }
    const_iterator& operator++() {
      ++FIndex;
      return *this;
    }
    bool operator!=(const const_iterator& O) const { return FIndex != O.FIndex; }

  private:
    const TkvDXFGroup* FGroup;
    int32_t FIndex;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, GetCount()}; }

protected:
  TFRect FBox = BadFRect;

private:
  // Reports every change of the children to the group itself, without a hook in between: a load
  // adds children by the million. Held in the group, not beside it: one allocation less a group.
  class TChildren final : public TkvNotificationList {
  public:
    explicit TChildren(TkvDXFGroup* AGroup) : FGroup(AGroup) {}

  protected:
    void Notify(void* Ptr, TListNotification Action) override;

  private:
    TkvDXFGroup* FGroup;
  };
  TChildren FEntities{this};
  // The numbering of viewport children, which only layout blocks hold: made on first use.
  struct TViewportOrder {
    int32_t OrdIndex = -1;
    TkvDXFEntity* WithMinIndex = nullptr;
  };
  TViewportOrder& Viewports() {
    if (!FViewports) FViewports = std::make_unique<TViewportOrder>();
    return *FViewports;
  }
  std::unique_ptr<TViewportOrder> FViewports;
};

using TkvObjProcEntityNotify = std::function<void(TkvDXFEntity* AEntity, TListNotification)>;

class TkvDXFGroupName : public TkvDXFGroup {
  KV_ENTITY_CLASS(TkvDXFGroupName)
public:
  KV_ENTITY_XML_FORM
  TkvDXFGroupName();
  ~TkvDXFGroupName() override;
  std::string GetName() const override;
  void SetName(const std::string& Value) override;
  std::string EntName() const override;
  TkvNamedItem* GetNamedItem() const override { return FNamedItemGone ? nullptr : &FNamedItem; }
  TkvDXFEntity* GetOwner() const override;
  void SetOwner(TkvDXFEntity* AOwner) override;
  void ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void SetOnListNotify(TkvObjProcEntityNotify ACallback);
  void DoListNotify(TkvDXFEntity* AEntity, TListNotification AAction);

private:
  // Only the document's own sections listen; a block or table entry holds no hook.
  std::unique_ptr<TkvObjProcEntityNotify> FOnListNotify;
  // In the object, not beside it (one allocation less); reference counts change it through
  // const paths, as they did through the pointer.
  mutable TkvNamedItem FNamedItem{this};
  // Set by FreeOwnedData: from then on the group has no name holder.
  bool FNamedItemGone = false;
};

class TkvDXFTable : public TkvDXFGroupName {
  KV_ENTITY_CLASS(TkvDXFTable)
public:
  KV_ENTITY_XML_FORM
  TkvDXFTable();
  ~TkvDXFTable() override;
  int32_t AddToNameIndex(TkvDXFEntity* AEntity) override;
  int32_t RemoveFromNameIndex(TkvDXFEntity* AEntity) override;
  // Ignores case; among equal names the one added last.
  TkvDXFEntity* FindEntByName(const std::string& AName) const override;
  // FindEntByName's answer, found or not, when AName is the name it was last asked and the table
  // has not changed since; false when it cannot tell.
  bool Recalls(const std::string& AName, TkvDXFEntity*& AFound) const {
    if (!FLookups || !FLookups->LastKnown || AName != FLookups->LastName) return false;
    AFound = FLookups->LastFound;
    return true;
  }
  // FindEntByName of the name whose TkvDXFNameIndex::KeyOf is AKey.
  TkvDXFEntity* FindEntByKey(const TkvDXFNameKey& AKey) const;
  // The next AddToNameIndex of AEntity files it under AKey, which must be the key of the name
  // it has then; until then, or until ExpectName(nullptr, {}).
  void ExpectName(const TkvDXFEntity* AEntity, TkvDXFNameKey AKey);
  void ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) override;
  void Clear(bool ADoFree) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  bool GetComplex() const override { return true; }
  void UpdateBox() override {}
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  int32_t GetNameIndexCount() const;
  // Room in the name index for ACount more names.
  void ReserveNames(int32_t ACount);
  // Starts loading what a lookup of a name of TkvDXFNameIndex::HashOfName AHash reads first.
  void PrefetchName(uint64_t AHash) const;

private:
  // Forgets the answers of FindEntByName: the name index changed.
  void ForgetFound() {
    if (!FLookups) return;
    FLookups->LastKnown = false;
    if (!FLookups->Found.empty()) FLookups->Found.clear();
  }
  // What lookups and a name expected ahead keep, made by the first of them: most dictionaries
  // of a drawing are never asked, and a drawing may hold a hundred thousand.
  struct TLookups {
    TkvDXFNameKey Expected;
    // FindEntByName's answers by the name as asked (readers ask for the same few names again
    // and again); emptied whenever the name index changes.
    std::unordered_map<std::string, TkvDXFEntity*> Found;
    // The last answer, found or not, asked for most often in a row (a load's layer "0", and
    // line type "BYLAYER" that a document may lack): no hashing for it.
    std::string LastName;
    TkvDXFEntity* LastFound = nullptr;
    bool LastKnown = false;
  };
  TLookups& Lookups() const;
  std::unique_ptr<TkvDXFNameIndex> FNames;
  const TkvDXFEntity* FExpectedOf = nullptr;
  mutable std::unique_ptr<TLookups> FLookups;
};

class TkvDXFDictionary : public TkvDXFTable {
  KV_ENTITY_CLASS(TkvDXFDictionary)
public:
  virtual std::string GetValue() const { return {}; }
  virtual void SetValue(const std::string& Value) {}
};

class TkvDXFSection : public TkvDXFTable {
  KV_ENTITY_CLASS(TkvDXFSection)
public:
  // A section keeps its name and has no layer, whatever its XML node says.
  int32_t FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode, IkvResultNode* AResult,
                        uint8_t AKind) override;
  void RegisterInConverter(TkvDXFConverter* AConverter) override {}
  void Loaded(TkvDXFConverter* AConverter) override;
  virtual bool HoldsSection(TConvSection AKind) const { return false; }
};

class TkvDXFSectionTables : public TkvDXFSection {
  KV_ENTITY_CLASS(TkvDXFSectionTables)
public:
  void Init() override;
  bool HoldsSection(TConvSection AKind) const override {
    return AKind >= csLTypes && AKind <= csVPorts;
  }
};

class TkvDXFSectionObjects : public TkvDXFSection {
  KV_ENTITY_CLASS(TkvDXFSectionObjects)
public:
  void Init() override;
  bool HoldsSection(TConvSection AKind) const override {
    return AKind >= csMLineStyles && AKind <= csTableStyles;
  }
};

class TkvDXFSectionBlocks : public TkvDXFSection {
  KV_ENTITY_CLASS(TkvDXFSectionBlocks)
public:
  void Init() override;
};

// Ends a sequence in a file; no container accepts it.
class TkvDXFSeqend : public TkvDXFObjectEntity {
  KV_ENTITY_CLASS(TkvDXFSeqend)
public:
  TkvCADEntities GetEntType() const override { return ceSeqEnd; }
};

// The fixed name and container class of each section kind.
struct TkvSectionInfo {
  std::string_view Name;
  TkvDXFEntityClass ContainerClass;
};
const TkvSectionInfo& GetSectionInfo(TConvSection AKind);
