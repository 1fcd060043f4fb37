#pragma once
// Placeholders for references whose target is not read yet, the document's handle map with its
// queue of objects waiting for generated handles, the entity-class registry by group name and
// type code, and the module's start-up and shut-down.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/DXFEntity.h"

class TkvDXFXrefBase;
class TkvStringList;

enum TkvLinkObjectDataType : uint8_t { lodtName, lodtHandle, lodtIndex, lodtDimArrow };

struct TkvLinkObjectData {
  TkvLinkObjectDataType LinkType = lodtName;
  std::string Name;
  uint64_t Handle = 0; // also the index of lodtIndex
  uint8_t ArrowType = 0;
};

// Stands in a reference until the whole file is read; never owns its target. The reader that
// made it frees it.
class TkvLinkObject : public TkvDXFEntity {
  KV_ENTITY_CLASS(TkvLinkObject)
public:
  TkvLinkObject() = default;
  explicit TkvLinkObject(const TkvLinkObjectData& AData) : FData(AData) {}
  explicit TkvLinkObject(const std::string& AName) { FData.Name = AName; }
  // AValue is a handle for lodtHandle, an index for lodtIndex.
  TkvLinkObject(uint64_t AValue, TkvLinkObjectDataType ALinkType);
  explicit TkvLinkObject(uint8_t AArrowType);

  bool IsLinkObject() const override { return true; }
  TkvLinkObjectDataType GetLinkType() const { return FData.LinkType; }
  const TkvLinkObjectData& GetData() const { return FData; }
  // The name, or the arrow block name of an arrow link; empty for the other kinds.
  std::string GetName() const override;
  // Makes it a name link.
  void SetName(const std::string& Value) override;
  // The target among AOwner's children, cached once found; an index out of range raises
  // EListError.
  TkvDXFEntity* GetObject(const TkvDXFEntity* AOwner);

private:
  TkvDXFEntity* FObject = nullptr;
  TkvLinkObjectData FData;
};

// The document's handle map: a register sorted by handle, rebuilt lazily after any change of a
// child list, and the queue of objects that get handles above the file's highest after reading.
class TkvMapEntities {
public:
  explicit TkvMapEntities(TkvDXFConverter* AConverter);
  ~TkvMapEntities();
  TkvMapEntities(const TkvMapEntities&) = delete;
  TkvMapEntities& operator=(const TkvMapEntities&) = delete;

  void UnActivateRegister() { FActive = false; }
  bool IsActive() const { return FActive; }
  void ActivateRegister();
  TkvDXFEntity* GetEntityByHandle(uint64_t AHandle);
  int32_t GetRegisterCount() const { return int32_t(FEntities.size()); }

  void CreateGeneratedList();
  bool HasGeneratedList() const { return FGenerated != nullptr; }
  void AddEntityToGeneratedList(TkvDXFEntity* AEntity);
  bool RemoveEntityFromGeneratedList(TkvDXFEntity* AEntity);
  void AddEntitiesToGeneratedList(TkvDXFEntity* AEntities);
  // Numbers every queued object still without handle, in queue order, then frees the queue.
  void ApplyAndFreeGeneratedList();

private:
  void AddToRegister(TkvDXFEntity* AEntity, std::unordered_set<TkvDXFEntity*>& ASeen);
  // Queued objects in insertion order; a removal leaves a hole that numbering skips.
  struct TGenerated {
    std::vector<TkvDXFEntity*> Order;
    std::unordered_set<TkvDXFEntity*> Members;
  };
  TkvDXFConverter* FConverter;
  std::unique_ptr<TGenerated> FGenerated;
  std::vector<TkvDXFEntity*> FEntities;
  bool FActive = false;
};

// The order in which whole-document handle searches visit the containers.
extern const TConvSection HandleSearchOrder[13];

// Entity classes by group name (any letter case) and type code; the first registration stays.
void RegisterEntityClass(const std::string& AGroupName, int32_t ATypeCode,
                         TkvDXFEntityClass AClass);
// A new object of the registered class, bound to AConverter and given AExtData; nullptr when the
// group or the code is not registered.
TkvDXFEntity* CreateRegisteredEntity(const std::string& AGroupName, int32_t ATypeCode,
                                     TkvDXFConverter* AConverter, TkvCADExtendedData* AExtData);
// Takes back one registration (a scope that registered a class for a while).
void UnregisterEntityClass(const std::string& AGroupName, int32_t ATypeCode);
void FreeEntityClassRegistry();

// Module state.
// New layers check their names unless this is switched off.
extern bool IsCheckNameLayers;
// When set, the DXF writer leaves fills as they are (nothing sets it).
extern int32_t DXFWriterFillsAsIs;
// The pattern of objects without line type and layer: solid (nullptr until the pattern engine
// registers, which also means solid).
TkvLines* GetDefaultLines();
// name=value pairs that text applies before its "%%" codes.
TkvStringList* GetTextReplacementList();

// The external references whose file is being loaded, shared by every document. Lock it for
// every search and change; the lock is re-entrant for nested loads on the same thread.
class TkvXrefsLoading {
public:
  std::recursive_mutex& Lock() { return FLock; }
  std::vector<TkvDXFXrefBase*>& Items() { return FItems; }

private:
  std::recursive_mutex FLock;
  std::vector<TkvDXFXrefBase*> FItems;
};
TkvXrefsLoading& GetXrefsLoading();

// Xref file names compare case-insensitively on the bare file name, either separator accepted.
bool SameXrefFileName(const std::string& APath1, const std::string& APath2);

// Start-up and shut-down of the document-model module (once-only guarded).
void DXFConvInitialization();
void DXFConvFinalization();
// Starts the module for its lifetime (the start is counted, so an enclosing start stays).
class TkvDXFConvModuleScope {
public:
  TkvDXFConvModuleScope() { DXFConvInitialization(); }
  ~TkvDXFConvModuleScope() { DXFConvFinalization(); }
  TkvDXFConvModuleScope(const TkvDXFConvModuleScope&) = delete;
  TkvDXFConvModuleScope& operator=(const TkvDXFConvModuleScope&) = delete;
};
// Enters the model's classes in the global type registry by name, then sorts it (once only).
void RegisterDXFConvClassNames();
