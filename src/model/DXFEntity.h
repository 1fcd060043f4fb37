#pragma once
// The root of every object of a drawing document. It holds no data: it fixes the operations
// through which the document, readers, renderer and writers treat every object alike, each with
// a neutral default that the descendants override for what they hold.
//
// Ownership: every entity has exactly one owner, the container whose child list frees it (or,
// while unowned, whoever created it). Entities are created with NewEntity<T>() or a class record's
// Create, and destroyed with Free() (or a TkvEntityPtr), never with a bare delete: Free runs the
// virtual tear-down steps that a C++ destructor cannot dispatch. Layers, line types and styles
// are referenced through counted holders (TkvTableItem); a reference field may also hold a
// TkvLinkObject placeholder until links are resolved (IsLinkObject tells which).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Properties.h"
#include "foundation/kvConsts.h"
#include "foundation/kvListsNotify.h"
#include "model/DXFEntityTypes.h"

class TkvDXFConverter;
class TkvDXFLayer;
class TkvDXFLineType;
class TkvDXFGroup;
class TkvNamedItem;
class TkvStyleItem;
class TkvLines;
class TkvCADExtendedData;
class TkvLinkObject;

// Frees an entity through Free.
struct TkvEntityDeleter {
  void operator()(TkvDXFEntity* E) const;
};
template <class T = TkvDXFEntity> using TkvEntityPtr = std::unique_ptr<T, TkvEntityDeleter>;

using TkvEntityNotifyEvent = std::function<void(TkvDXFEntity* Sender)>;
// Receives the box corners of GetBoxPoints.
using TkvBoxPointProc = std::function<void(const TFPoint& P)>;

// Declares the two operations of a class's XML form (written in the class's *XML.cpp file).
#define KV_ENTITY_XML_FORM                                                                         \
  int32_t ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) override;                                   \
  int32_t FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode, IkvResultNode* AResult,      \
                        uint8_t AKind) override;

class TkvDXFEntity : public TkvListObject {
  KV_ENTITY_CLASS_BASE
public:
  // Enters the object in the registry of live entities (whatever way it was made).
  TkvDXFEntity();
  TkvDXFEntity(const TkvDXFEntity&) = delete;
  TkvDXFEntity& operator=(const TkvDXFEntity&) = delete;

  // Runs after construction (NewEntity and the class records call it): the place for defaults
  // that need virtual dispatch. Overrides call the parent's first.
  virtual void Init();
  // Tears the object down in the order Clear(True), ReleaseLinks, FreeOwnedData, then frees it.
  // Safe on nullptr.
  void Free();

  // The placeholder test: True only for TkvLinkObject.
  virtual bool IsLinkObject() const { return false; }
  TkvLinkObject* AsLinkObject();

  // ---- the operations, in their fixed order ----
  virtual int32_t AddToNameIndex(TkvDXFEntity* AEntity) { return -1; }
  virtual int32_t AddToIndexEx(void* Value) { return -1; }
  virtual bool BeginExtData(TkvCADExtendedData* AData) { return false; }
  virtual bool IsGraphicEntity() const { return false; }
  virtual bool IsHandleRequired() const { return false; }
  virtual int32_t RemoveFromNameIndex(TkvDXFEntity* AEntity) { return -1; }
  virtual int32_t RemoveFromIndexEx(void* Value) { return -1; }
  virtual void EndExtData(TkvCADExtendedData* AData) {}
  virtual TFRect GetBox() const { return BadFRect; }
  virtual TkvColorCAD GetColorCAD() const;
  virtual bool GetComplex() const { return false; }
  virtual TkvDXFConverter* GetConverter() const;
  virtual int32_t GetCount() const { return 0; }
  virtual TkvDXFEntity* GetEntity(int32_t AIndex) const { return nullptr; }
  virtual TkvCADEntities GetEntType() const { return ceEntity; }
  virtual int32_t GetTypeIndex() const { return -1; }
  virtual TkvEntClass GetEntClass() const;
  virtual TFPoint GetExtrusion() const { return DefaultExtrusion; }
  virtual TkvDXFEntity* GetDictionary() const;
  virtual TkvStyleItem* GetDimStyleItem() const { return nullptr; }
  virtual TkvStyleItem* GetTextStyleItem() const { return nullptr; }
  virtual void ClearGroup() {}
  virtual TkvNamedItem* GetNamedItem() const { return nullptr; }
  virtual bool CreateGroup(TkvDXFConverter* AConverter) { return false; }
  virtual bool IsGroupNeeded() const { return false; }
  virtual bool IsGroupOwner() const { return false; }
  virtual TkvDXFGroup* GetGroup() const { return nullptr; }
  virtual uint8_t GetInternalFlags() const { return 0; }
  virtual uint64_t GetHandle() const { return 0; }
  virtual TkvLines* GetLines() const;
  // The layer, or nullptr (also while a placeholder is held; GetLayerRef answers either).
  virtual TkvDXFLayer* GetLayer() const { return nullptr; }
  virtual uint16_t GetPenEndCap() const { return 0; }
  virtual uint16_t GetPenJoin() const { return 0; }
  // The line type, or nullptr (also while a placeholder is held; GetLineTypeRef answers either).
  virtual TkvDXFLineType* GetLineType() const { return nullptr; }
  virtual double GetLineTypeScale() const { return 1.0; }
  virtual double GetLineWeight() const { return -1.0; }
  virtual bool GetAuxFlag() const { return false; }
  virtual std::string GetName() const { return EntName(); }
  virtual TkvEntityNotifyEvent GetOnDraw() const { return {}; }
  virtual TkvDXFEntity* GetOwner() const { return nullptr; }
  virtual int32_t GetPaperSpace() const { return 0; }
  virtual int32_t GetFlags() const { return 0; }
  virtual bool GetVisible() const;
  virtual bool GetVisibility() const { return true; }
  virtual void RegisterInConverter(TkvDXFConverter* AConverter);
  virtual int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                            const TkvCADEntityProc& FinishProc);
  virtual bool IsInClipArea(TkvDXFConverter* AConverter) const;
  virtual bool UsesLineWeight() const { return true; }
  virtual void ReleaseLinks();
  virtual void FreeOwnedData() {}
  virtual void Loaded(TkvDXFConverter* AConverter) {}
  virtual void ResolveLinks(TkvDXFConverter* AConverter) {}
  virtual void ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction);
  virtual void RemoveReference(TkvDXFEntity* AEntity) {}
  virtual void SetColorCAD(const TkvColorCAD& Value) {}
  virtual void SetConverter(TkvDXFConverter* AConverter) {}
  virtual void SetDictionary(TkvDXFEntity* Value);
  virtual void SetExtrusion(const TFPoint& Value) {}
  virtual void SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) {}
  virtual void SetInternalFlags(uint8_t Value) {}
  virtual void SetHandle(uint64_t Value) {}
  // Takes a layer or a placeholder; anything else is ignored by the classes that hold a layer.
  virtual void SetLayer(TkvDXFEntity* Value) {}
  virtual void SetPenEndCap(uint16_t Value) {}
  virtual void SetPenJoin(uint16_t Value) {}
  // Takes a line type or a placeholder; anything else is ignored.
  virtual void SetLineType(TkvDXFEntity* Value) {}
  virtual void SetLineTypeScale(double Value) {}
  virtual void SetLineWeight(double Value) {}
  virtual void SetAuxFlag(bool Value) {}
  virtual void SetName(const std::string& Value) {}
  virtual void SetOnDraw(TkvEntityNotifyEvent Value) {}
  virtual void SetOwner(TkvDXFEntity* AOwner) {}
  virtual void SetPaperSpace(int32_t Value) {}
  virtual void SetFlags(int32_t Value) {}
  virtual void SetVisible(bool Value) {}
  virtual void SetVisibility(bool Value) {}
  // With xmAddSubEntities: every child under a "SubEntities" node (DXFEntityXML.cpp).
  virtual void SubEntitiesToXML(TkvNode* ANode, TkvXMLModes AMode);
  virtual void AssignEntity(const TkvDXFEntity* Source);
  virtual void Clear(bool ADoFree) {}
  // The adders take the child: it belongs to this container from then on, and a refused child
  // is freed here. AddEntity answers the new index or -1 (refused), InsertEntity True or False.
  virtual int32_t AddEntity(TkvEntityPtr<> AEntity);
  // Removes the child at AIndex without freeing it; nullptr when the class holds no children.
  virtual TkvDXFEntity* DeleteEntity(int32_t AIndex) { return nullptr; }
  virtual void ExchangeEntity(int32_t AIndex1, int32_t AIndex2);
  virtual int32_t IndexOfEntity(const TkvDXFEntity* AEntity) const;
  virtual int32_t IndexOfName(const std::string& AName) const;
  virtual bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) { return false; }
  virtual TkvDXFEntity* FindEntByName(const std::string& AName) const;
  virtual void Draw() {}
  virtual std::string EntName() const;
  virtual bool GetExtData(TkvCADExtendedData* AData) { return false; }
  virtual bool GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const;
  virtual double GetThickness() const { return 0; }
  virtual bool IsInsert() const { return false; }
  virtual bool IsOnePixelOptimisationValid() const { return true; }
  virtual void SetExtData(TkvCADExtendedData* AData) {}
  virtual void SetLWeight(int32_t Value) {}
  // The block of an insert, asked by FindEntByHandle with AIterateInsert; nullptr elsewhere.
  virtual TkvDXFEntity* GetInsertBlock() const { return nullptr; }

  // ---- XML form (DXFEntityXML.cpp) ----
  TkvNode* ToXML(TkvNode* AParrentNode, TkvXMLModes AMode) override;
  KV_ENTITY_XML_FORM
  int32_t FromXMLChildren(TkvNodeSample* ANode, IkvResultNode* AResult) override;
  void AfterFromXML() override;

  // ---- non-virtual operations ----
  // AssignEntity, then the handle.
  void Clone(const TkvDXFEntity* Source);
  // RegisterInConverter, SetConverter, Loaded: the per-object load sequence.
  void BindAndLoad(TkvDXFConverter* AConverter);
  // Removes every occurrence of AEntity from the children (not freed); True when one went.
  bool RemoveEntity(TkvDXFEntity* AEntity);
  int32_t IndexOfHandle(uint64_t AHandle) const;
  TkvDXFEntity* FindEntByHandle(uint64_t AHandle, bool AIterateChildren = false,
                                bool AIterateInsert = false) const;
  TColor GetColor() const;
  void SetColor(TColor Value);
  // Sets the line type when Value is one, otherwise clears it.
  void SetLType(TkvDXFEntity* Value);
  void* GetSrcStart() const { return nullptr; }
  void* GetSrcEnd() const { return nullptr; }
  void SetSrcStart(void*) {}
  void SetSrcEnd(void*) {}
  // The class name upper-cased without its six-letter prefix ("TkvDXFLine" gives "LINE").
  static std::string EntNameOfClass(std::string_view AClassName);

protected:
  ~TkvDXFEntity() override;
};

inline void TkvEntityDeleter::operator()(TkvDXFEntity* E) const {
  E->Free();
}

// Constructs T and runs its Init: the way to make any entity.
template <class T> T* NewEntity() {
  T* E = new T();
  E->Init();
  return E;
}
template <class T> TkvEntityPtr<T> MakeEntity() {
  return TkvEntityPtr<T>(NewEntity<T>());
}

// Hands AEntity to AOwner's AddEntity; answers it, or nullptr when AOwner (or its absence)
// refused it, in which case it is already freed.
template <class T> T* AddChild(TkvDXFEntity* AOwner, TkvEntityPtr<T> AEntity) {
  T* E = AEntity.get();
  return AOwner && AOwner->AddEntity(std::move(AEntity)) >= 0 ? E : nullptr;
}

// E as a T, or nullptr: the test of dynamic_cast answered from the class records, far cheaper
// for the type tests of hot paths. T is an entity class with its own class record.
template <class T> T* EntityCast(TkvDXFEntity* E) {
  return E && E->GetClass().InheritsFrom(T::StaticClass()) ? static_cast<T*>(E) : nullptr;
}
template <class T> const T* EntityCast(const TkvDXFEntity* E) {
  return E && E->GetClass().InheritsFrom(T::StaticClass()) ? static_cast<const T*>(E) : nullptr;
}

// The entity's class name ("TkvDXFLine").
inline std::string_view EntityClassName(const TkvDXFEntity* E) {
  return E ? E->GetClass().GetClassName() : std::string_view();
}
