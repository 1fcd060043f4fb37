#pragma once
// Named symbol-table entries and the counted references to them: the name holder that keeps an
// owner's name index in step, the holders that count references and free an entry when its last
// reference goes and no table owns it, the named-item bases, layers and line types.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/DXFEntity.h"
#include "platform/Exception.h"

KV_DECLARE_EXCEPTION(EkvIncorrectNameLayer, Exception);

// The owner of a named object and the number of references to it (the owner counts as one).
class TkvOwneredItem {
public:
  TkvOwneredItem() = default;
  virtual ~TkvOwneredItem() = default;
  TkvOwneredItem(const TkvOwneredItem&) = delete;
  TkvOwneredItem& operator=(const TkvOwneredItem&) = delete;

  virtual TkvDXFEntity* GetAncestor() const { return nullptr; }
  int32_t ObjAddRef() { return ++FRefCount; }
  int32_t ObjRelease() { return --FRefCount; }
  int32_t GetRefCount() const { return FRefCount; }
  TkvDXFEntity* GetOwner() const { return FOwner; }
  // Gaining a first owner counts one reference, losing it releases one; moving keeps the count.
  void SetOwner(TkvDXFEntity* Value);

private:
  TkvDXFEntity* FOwner = nullptr;
  int32_t FRefCount = 0;
};

// The name of an object; a rename moves the object in its owner's name index.
class TkvNamedItem : public TkvOwneredItem {
public:
  explicit TkvNamedItem(TkvDXFEntity* AAncestor) : FAncestor(AAncestor) {}
  TkvDXFEntity* GetAncestor() const override { return FAncestor; }
  const std::string& GetName() const { return FName; }
  void SetName(const std::string& Value);

private:
  TkvDXFEntity* FAncestor;
  std::string FName;
};

// A counted reference from one object to a named object. Placeholders and objects without a
// name holder are held without counting.
class TkvTableItem {
public:
  TkvTableItem() = default;
  virtual ~TkvTableItem();
  TkvTableItem(const TkvTableItem&) = delete;
  TkvTableItem& operator=(const TkvTableItem&) = delete;

  TkvDXFEntity* GetItem() const { return FItem; }
  // Releases the old item (freeing it when that was its last reference and it has no owner),
  // then holds Value.
  virtual void SetItem(TkvDXFEntity* Value);
  static TkvOwneredItem* GetOwneredItem(const TkvDXFEntity* AObject);

protected:
  void ReleaseItem();
  TkvDXFEntity* FItem = nullptr;
};

// The counting of TkvTableItem in one pointer, without notification or a virtual table: the
// layer and line type that every entity holds.
class TkvTableRef {
public:
  TkvTableRef() = default;
  ~TkvTableRef() { Set(nullptr); }
  TkvTableRef(const TkvTableRef&) = delete;
  TkvTableRef& operator=(const TkvTableRef&) = delete;

  TkvDXFEntity* Get() const { return FItem; }
  // Releases the old item (freeing it when that was its last reference and it has no owner),
  // then holds Value.
  void Set(TkvDXFEntity* Value);
  // The counting steps of a holder: one reference more on AItem, one less (freeing it as Set says).
  static void Hold(TkvDXFEntity* AItem);
  static void Release(TkvDXFEntity* AItem);

private:
  TkvDXFEntity* FItem = nullptr;
};

// A counted reference that announces every change of its target.
class TkvStyleItem : public TkvTableItem {
public:
  void SetItem(TkvDXFEntity* Value) override;
  std::function<void(TkvStyleItem* Sender)> FNotifyChange;
};

// Links an entity to its extension dictionary in the document's entity dictionary.
class TkvDictionaryItem : public TkvTableItem {
public:
  explicit TkvDictionaryItem(TkvDXFEntity* AEntity) : FEntity(AEntity) {}
  TkvDXFEntity* GetEntity() const { return FEntity; }

private:
  TkvDXFEntity* FEntity;
};

// Base of named entries: a handle and a name holder; the owner is the holder's.
class TkvDXFOwneredItem : public TkvDXFEntity {
  KV_ENTITY_CLASS(TkvDXFOwneredItem)
public:
  KV_ENTITY_XML_FORM
  TkvDXFOwneredItem();
  std::string GetName() const override;
  // The name GetName answers, without a copy (valid until the next rename).
  std::string_view NameView() const {
    return FNamedItem ? std::string_view(FNamedItem->GetName()) : std::string_view();
  }
  void SetName(const std::string& Value) override;
  std::string EntName() const override;
  TkvDXFEntity* GetOwner() const override;
  void SetOwner(TkvDXFEntity* AOwner) override;
  TkvNamedItem* GetNamedItem() const override { return FNamedItem.get(); }
  uint64_t GetHandle() const override { return FHandle; }
  void SetHandle(uint64_t Value) override { FHandle = Value; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  uint64_t FHandle = 0;
  std::unique_ptr<TkvNamedItem> FNamedItem;
};

class TkvDXFPenTableItem : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFPenTableItem)
public:
  int32_t GetFlags() const override { return FFlags; }
  void SetFlags(int32_t Value) override { FFlags = Value; }
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  int32_t FFlags = 0;
};

class TkvDXFCustomColor : public TkvDXFPenTableItem {
  KV_ENTITY_CLASS(TkvDXFCustomColor)
public:
  KV_ENTITY_XML_FORM
  TkvColorCAD GetColorCAD() const override { return FColor; }
  void SetColorCAD(const TkvColorCAD& Value) override { FColor = Value; }
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  TkvColorCAD FColor; // index 0 unless a descendant sets another
};

class TkvDXFLayer : public TkvDXFCustomColor {
  KV_ENTITY_CLASS(TkvDXFLayer)
public:
  KV_ENTITY_XML_FORM
  TkvDXFLayer();
  bool GetVisible() const override { return FVisible; }
  void SetVisible(bool Value) override { FVisible = Value; }
  TkvDXFLineType* GetLineType() const override;
  TkvDXFEntity* GetLineTypeRef() const;
  void SetLineType(TkvDXFEntity* Value) override;
  TkvLines* GetLines() const override;
  double GetLineWeight() const override { return FLineWeight; }
  void SetLineWeight(double Value) override { FLineWeight = Value; }
  // Raises EkvIncorrectNameLayer for an invalid name while IsCheckName is on.
  void SetName(const std::string& Value) override;
  // The unchecked rename of readers.
  void DoSetName(const std::string& Value);
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

  bool GetFrozen() const { return (GetFlags() & 0x01) != 0; }
  void SetFrozen(bool Value) { SetBit(0x01, Value); }
  bool GetIsFrozenByNewViewPort() const { return (GetFlags() & 0x02) != 0; }
  void SetIsFrozenByNewViewPort(bool Value) { SetBit(0x02, Value); }
  bool GetLocked() const { return (GetFlags() & 0x04) != 0; }
  void SetLocked(bool Value) { SetBit(0x04, Value); }
  bool GetXrefLink() const { return (GetFlags() & 0x10) != 0; }
  void SetXrefLink(bool Value);
  bool GetIsFrozenByViewPort() const { return FFrozenByViewPort; }
  void SetIsFrozenByViewPort(bool Value) { FFrozenByViewPort = Value; }
  bool GetIsPlotting() const;
  void SetIsPlotting(bool Value) { FIsPlotting = Value; }
  bool GetIsCheckName() const { return FIsCheckName; }
  void SetIsCheckName(bool Value) { FIsCheckName = Value; }
  bool GetUsed() const;
  // For a layer of a drawing attached as an external reference: the top document's layer
  // "block|name" ("0" stays "0"), named after the host block of the reference; else nullptr.
  TkvDXFLayer* GetHostLayer() const;

private:
  void SetBit(int32_t ABit, bool Value) {
    SetFlags(Value ? (GetFlags() | ABit) : (GetFlags() & ~ABit));
  }
  std::unique_ptr<TkvTableItem> FLineTypeItem;
  double FLineWeight = -3.0;
  bool FIsPlotting = true;
  bool FFrozenByViewPort = false;
  bool FIsCheckName = true;
  bool FVisible = true;
};

// The line type: a named entry that owns the dash pattern.
class TkvDXFLineType : public TkvDXFPenTableItem {
  KV_ENTITY_CLASS(TkvDXFLineType)
public:
  TkvDXFLineType();
  ~TkvDXFLineType() override;
  TkvLines* GetLines() const override { return FLines; }
  void AddDashElement(double ADash, double AScaleFactor);
  void AddComplexElement(uint8_t AComplexType, double ADash, double ARotation, double AScale,
                         double AXOffset, double AYOffset, TkvDXFEntity* AStyle,
                         uint8_t AShapeNumber, const std::string& AText, double AScaleFactor);
  void SetLineTypeScale(double Value) override;
  // The standard names in any letter case become their upper-case form.
  void SetName(const std::string& Value) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  TkvLines* FLines = nullptr; // owned, through the pattern engine's hooks
};

// The pattern engine (TkvLines) registers these at start-up; until then line types hold no
// pattern and every line draws solid.
struct TkvLinesHooks {
  TkvLines* (*Create)() = nullptr;
  void (*Free)(TkvLines*) = nullptr;
  void (*Assign)(TkvLines* Dest, const TkvLines* Source) = nullptr;
  void (*Clear)(TkvLines*) = nullptr;
  void (*Loaded)(TkvLines*, TkvDXFConverter*) = nullptr;
  void (*SetScale)(TkvLines*, double) = nullptr;
  bool (*IsSolid)(const TkvLines*) = nullptr;
  // Appends one element (Style may be a placeholder until links are resolved).
  void (*AddElement)(TkvLines*, uint8_t AComplexType, double ADash, double ARotation, double AScale,
                     double AXOffset, double AYOffset, TkvDXFEntity* AStyle, uint8_t AShapeNumber,
                     const std::string& AText) = nullptr;
  // Replaces every placeholder style of the elements through AResolve.
  void (*ResolveStyles)(
      TkvLines*, const std::function<TkvDXFEntity*(TkvDXFEntity* ALink)>& AResolve) = nullptr;
};
extern TkvLinesHooks LinesHooks;

// The three standard line-type names, in the module's table order.
inline constexpr std::string_view StdLineTypeNames[3] = {"BYLAYER", "CONTINUOUS", "BYBLOCK"};
// "BYLAYER", "CONTINUOUS", "BYBLOCK" in any letter case become upper case; True when one matched.
bool NormalizeStdLineTypeName(std::string& AName);
// The name of a placeholder, else the object's own name; empty for nullptr.
void GetLinkObjectName(const TkvDXFEntity* AObject, std::string& AName);
