#pragma once
// Block definitions and their records. A block and its record are made as a pair by whichever is
// created first and die with the block; the BLOCK_RECORD table is a view on the blocks section.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/DXFContainers.h"
#include "model/DXFTableItems.h"
#include "platform/Graphic.h"
#include "platform/SettingScope.h"

class TkvDXFBlockRecord;
class TkvDXFLayout;

// What a block asks of the external-reference object among its children: its path, loading a
// drawing, and sharing one that another reference loaded. The external-reference class derives
// from it and registers itself with SetXrefClass at start-up. Its owner is its block.
class TkvDXFXrefBase : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFXrefBase)
public:
  TkvCADEntities GetEntType() const override { return ceXRef; }
  virtual std::string GetPath() const { return {}; }
  // Loads the drawing at APath, searching ASearchPaths; True on success.
  virtual bool LoadXRef(TkvDXFConverter* AConverter, const std::string& APath,
                        const TkvStringList* ASearchPaths) {
    return false;
  }
  // Shares the drawing that AFound loaded (its picture, path, box and name).
  virtual void AdoptFrom(TkvDXFXrefBase* AFound) {}
  // The document of its drawing picture, when it holds one.
  virtual TkvDXFConverter* GetXRefDocument() const;
  // The drawing picture it holds (owned), or nullptr.
  TGraphic* GetCADImage() const { return FCADImage.get(); }
  void SetCADImage(std::unique_ptr<TGraphic> AImage) { FCADImage = std::move(AImage); }
  void FreeOwnedData() override;

private:
  std::unique_ptr<TGraphic> FCADImage;
};
// The class that blocks create for their external references (nullptr: none registered, and
// external references are not loaded).
void SetXrefClass(TkvDXFEntityClass AClass);
TkvDXFEntityClass GetXrefClass();
using TkvXrefClassScope = TGetSetScope<GetXrefClass, SetXrefClass>;

class TkvDXFBlock : public TkvDXFGroupName {
  KV_ENTITY_CLASS(TkvDXFBlock)
public:
  KV_ENTITY_XML_FORM
  TkvDXFBlock();
  ~TkvDXFBlock() override;
  // For a record that makes its own block: the block takes that record instead of a new one.
  explicit TkvDXFBlock(TkvDXFBlockRecord* ARecord);

  bool GetComplex() const override { return true; }
  int32_t AddEntity(TkvEntityPtr<> AEntity) override;
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  void Clear(bool ADoFree) override;
  void ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) override;
  void Loaded(TkvDXFConverter* AConverter) override;
  // Also settles the attribute flag (UpdateAttribFlag).
  void UpdateBox() override;
  // The next UpdateBox keeps the box and the attribute flag as they are: for a caller that knows
  // its last walk saw the children as they are now (AKeep false takes it back).
  void KeepBoxOnce(bool AKeep) { FKeepBox = AKeep; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

  TkvDXFBlockRecord* GetBlockRecord() const { return FBlockRecord; }
  bool GetIsLoaded() const { return (GetInternalFlags() & 0x01) != 0; }
  bool GetIsLoading() const { return FLoading; }
  void SetIsLoaded(bool Value) {
    SetInternalFlags(uint8_t(Value ? (GetInternalFlags() | 1) : (GetInternalFlags() & ~1)));
  }
  const TFPoint& GetOffset() const;
  void SetOffset(const TFPoint& Value);
  // The inserts that use the block (by identity, no duplicates).
  std::span<TkvDXFEntity* const> References() const;
  size_t ReferenceCount() const {
    return HasReferenceList() ? FRare->References.size() : FOneReference ? 1 : 0;
  }
  // The same list handed out for changes, which the block follows.
  std::vector<TkvDXFEntity*>& GetReferences();
  void AddReference(TkvDXFEntity* AInsert);
  void RemoveReferenceOf(TkvDXFEntity* AInsert);
  TkvDXFEntity* GetLayout() const { return FRare ? FRare->Layout : nullptr; }
  void SetLayout(TkvDXFEntity* Value);
  TkvDXFXrefBase* GetXref() const { return FRare ? FRare->Xref : nullptr; }
  std::string GetXrefPath() const;
  void SetXrefPath(const std::string& Value);

  void UpdateAttribFlag();
  bool IsBlockIntetnal() const;
  bool IsBlockByXRef() const { return (GetFlags() & 0x24) != 0; }
  bool IsBlockXrefOverlay() const { return (GetFlags() & 0x08) != 0; }
  bool IsModalSpaceBlock() const;
  bool IsAcadTableBlock() const;
  // Walks every child but the attribute definitions, which it returns in order.
  std::vector<TkvDXFEntity*> IterateNonAttdefs(TkvDXFConverter* AConverter,
                                               const TkvCADEntityProc& Proc,
                                               const TkvCADEntityProc& FinishProc);

  friend class TkvDXFBlockRecord;

private:
  void LoadXrefBlock(TkvDXFConverter* AConverter);
  void LoadXref(TkvDXFConverter* AConverter);
  // UpdateAttribFlag without AGoing, a definition about to leave.
  void SettleAttribFlag(const TkvDXFEntity* AGoing);
  // The attribute flag (0x02): some definition is not constant.
  void SetVariableAttribs(bool AValue);
  const std::string& OwnXrefPath() const;

  // The flags first: they fit in the padding at the end of the named group.
  // Set while Loaded runs: a block that inserts itself must not load itself again.
  bool FLoading = false;
  // Set while Clear runs: it settles the attribute flag once at its end.
  bool FClearing = false;
  // The next UpdateBox keeps the box and flags (KeepBoxOnce).
  bool FKeepBox = false;
  TkvDXFBlockRecord* FBlockRecord = nullptr; // owned
  // Most blocks have one reference (a private block its element): it is held without a list,
  // which a second one makes. Once made, the list stays.
  TkvDXFEntity* FOneReference = nullptr;
  class TReferenceIndex;
  bool HasReferenceList() const { return FRare && FRare->ReferenceList; }
  std::vector<TkvDXFEntity*>& MakeReferenceList();
  // What the many private and anonymous blocks leave unset, made on the first value set.
  struct TRare {
    TFPoint Offset;
    TkvDXFXrefBase* Xref = nullptr;
    TkvDXFEntity* Layout = nullptr;
    // Only external-reference blocks have a path.
    std::string XrefPath;
    // The references, once a second one came.
    bool ReferenceList = false;
    std::vector<TkvDXFEntity*> References;
    // Where each reference stands, once there are many (a block inserted thousands of times).
    std::unique_ptr<TReferenceIndex> ReferenceAt;
  };
  TRare& Rare();
  std::unique_ptr<TRare> FRare;
};

class TkvDXFBlockRecord : public TkvDXFObjectEntity {
  KV_ENTITY_CLASS(TkvDXFBlockRecord)
public:
  KV_ENTITY_XML_FORM
  TkvDXFBlockRecord();
  explicit TkvDXFBlockRecord(TkvDXFBlock* ABlock) : FBlock(ABlock) {}

  TkvDXFBlock* GetBlock() const { return FBlock; }
  int32_t AddEntity(TkvEntityPtr<> AEntity) override;
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  TkvDXFEntity* DeleteEntity(int32_t AIndex) override;
  void ExchangeEntity(int32_t AIndex1, int32_t AIndex2) override;
  int32_t IndexOfEntity(const TkvDXFEntity* AEntity) const override;
  int32_t IndexOfName(const std::string& AName) const override;
  std::string GetName() const override;
  void SetName(const std::string& Value) override;
  std::string EntName() const override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;

  friend class TkvDXFBlock;

private:
  TkvDXFBlock* FBlock = nullptr;
};

class TkvDXFBlockRecords : public TkvDXFTable {
  KV_ENTITY_CLASS(TkvDXFBlockRecords)
public:
  void Init() override;
  TkvDXFGroup* GetBlocks() const;
  std::string GetName() const override { return "BLOCK_RECORD"; }
  int32_t GetCount() const override;
  TkvDXFEntity* GetEntity(int32_t AIndex) const override;
  int32_t IndexOfName(const std::string& AName) const override;
  TkvDXFEntity* FindEntByName(const std::string& AName) const override;
  int32_t AddEntity(TkvEntityPtr<> AEntity) override;
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  void SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) override;
  int32_t IndexOfEntity(const TkvDXFEntity* AEntity) const override;
  TkvDXFEntity* DeleteEntity(int32_t AIndex) override;
  void ExchangeEntity(int32_t AIndex1, int32_t AIndex2) override;
  void Clear(bool ADoFree) override {}
  void ResolveLinks(TkvDXFConverter* AConverter) override;

private:
  mutable TkvDXFGroup* FBlocks = nullptr;
};
