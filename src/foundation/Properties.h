#pragma once
// The root of the engine's persistent objects: property and XML names derived from the class name,
// the XML write and read protocol, and the process-wide registries that find classes by name.
#include "foundation/kvConsts.h"
#include "foundation/kvListsBase.h" // TkvInterfacedObject
#include "platform/Exception.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TkvObject;
class TkvNode;
class TkvNodeSample;

KV_DECLARE_EXCEPTION(EAbstractError, Exception);

// What a class reference is here: the class's own name, its parent and a factory (the virtual
// constructor). One record per class, made by KV_OBJECT_CLASS_IMPL and never freed.
class TkvClassInfo {
public:
  using TFactory = TkvObject* (*)();
  // APropertyName overrides the name derived from AClassName (see GetPropertyName).
  TkvClassInfo(std::string_view AClassName, const TkvClassInfo* AParent, TFactory AFactory,
               std::string_view APropertyName = {});
  TkvClassInfo(const TkvClassInfo&) = delete;
  TkvClassInfo& operator=(const TkvClassInfo&) = delete;

  const std::string& GetClassName() const { return FClassName; }
  const TkvClassInfo* GetParent() const { return FParent; }
  // True for this class and every descendant of AClass.
  bool InheritsFrom(const TkvClassInfo& AClass) const;
  bool IsAbstract() const { return FFactory == nullptr; }
  // A new object of exactly this class; nullptr for an abstract class.
  std::unique_ptr<TkvObject> Create() const;

  // "TkvDXFLine" gives "Line", "TkvCADHatch" "Hatch", "Tkv2DArc" "hArc", "TkvBrepFace"
  // "BrepFace"; other names stay as they are.
  const std::string& GetPropertyName() const { return FPropertyName; }
  // "cst" + property name.
  std::string GetXMLName() const { return "cst" + FPropertyName; }
  // "Represents a(n) <property name> in a Drawing Database."
  std::string XMLDescription() const;

private:
  std::string FClassName;
  std::string FPropertyName;
  const TkvClassInfo* FParent;
  TFactory FFactory;
};

// The property name that a class name stands for (the rule of TkvClassInfo::GetPropertyName).
std::string PropertyNameOfClassName(std::string_view AClassName);

// Declares the class-info operations of a TkvObject descendant; leaves the access public.
#define KV_OBJECT_CLASS(TClass)                                                                    \
public:                                                                                            \
  static const TkvClassInfo& StaticClassInfo();                                                    \
  const TkvClassInfo& ClassInfo() const override {                                                 \
    return StaticClassInfo();                                                                      \
  }

// Defines them in a .cpp: the factory default-constructs the class.
#define KV_OBJECT_CLASS_IMPL(TClass, TParent)                                                      \
  const TkvClassInfo& TClass::StaticClassInfo() {                                                  \
    static const TkvClassInfo Info(#TClass, &TParent::StaticClassInfo(),                           \
                                   []() -> TkvObject* { return new TClass(); });                   \
    return Info;                                                                                   \
  }
// The same with a factory of one's own (a class that must run a virtual Init after construction):
// AFactory is an expression convertible to TkvObject* (*)().
#define KV_OBJECT_CLASS_IMPL_FACTORY(TClass, TParent, AFactory)                                    \
  const TkvClassInfo& TClass::StaticClassInfo() {                                                  \
    static const TkvClassInfo Info(#TClass, &TParent::StaticClassInfo(), AFactory);                \
    return Info;                                                                                   \
  }
// A class that cannot be created by name.
#define KV_OBJECT_CLASS_IMPL_ABSTRACT(TClass, TParent)                                             \
  const TkvClassInfo& TClass::StaticClassInfo() {                                                  \
    static const TkvClassInfo Info(#TClass, &TParent::StaticClassInfo(), nullptr);                 \
    return Info;                                                                                   \
  }

enum TkvOperationMode : uint8_t { opAdd, opAddIfNotExist };

enum TkvObjectPropertyEnum : uint8_t {
  opObject,
  opSizeMode,
  opWidth,
  opHeight,
  opSaveRatio,
  opPixelFormat,
  opHorDPU,
  opVertDPU,
  opDPURatio,
  opSpecUnitInMM,
  opSpecUnitInInch,
  opImageIndex,
  opUsable,
  opTif1BitCompress,
  opTifColorCompress,
  opJpegQuality,
  opGifTransparent
};

struct TkvObjectInfo {
  const TkvClassInfo* ObjClass = nullptr;
  TkvObjectPropertyEnum ObjType = opObject;
};
using PkvObjectInfo = TkvObjectInfo*;

// What a name met in XML resolves to: 1..213 a property of XMLPropertyTable, 214 a registered
// class (IdClass set), 0 unknown.
struct TkvXMLIdRef {
  uint8_t Id = 0;
  const TkvClassInfo* IdClass = nullptr;
};
constexpr uint8_t cXMLIdSubEntities = 8;
constexpr uint8_t cXMLIdClass = 214;

// Where XML readers put their error reports.
class IkvResultNode {
public:
  virtual ~IkvResultNode() = default;
  // The element that receives the "Error" children.
  virtual TkvNode* GetResultNode() const = 0;
};

// The plain result: errors go under the given element.
class TkvResultNode : public IkvResultNode {
public:
  explicit TkvResultNode(TkvNode* ANode) : FNode(ANode) {}
  TkvNode* GetResultNode() const override { return FNode; }

private:
  TkvNode* FNode;
};

class TkvObject : public TkvInterfacedObject {
public:
  static const TkvClassInfo& StaticClassInfo();
  virtual const TkvClassInfo& ClassInfo() const { return StaticClassInfo(); }

  std::string GetPropertyName() const { return ClassInfo().GetPropertyName(); }
  std::string GetXMLName() const { return ClassInfo().GetXMLName(); }
  // Base: the property name.
  virtual std::string GetStrValue() const;
  // Base: does nothing, False.
  virtual bool SetStrValue(const std::string& S);
  virtual bool IsLikeGroup() const { return false; }
  // Abstract here: a bare TkvObject raises EAbstractError.
  virtual bool IsSameValue(const TkvObject* AObject) const;

  // Copies by string value.
  void Assign(const TkvObject& AObj) { SetStrValue(AObj.GetStrValue()); }
  // Removes (without freeing) every item of exactly the class AProperty, last to first.
  static void RemoveProperty(std::vector<TkvObject*>& AList, const TkvClassInfo& AProperty);
  // The kind registered for the object's exact class in the global kind registry.
  TkvObjectPropertyEnum GetEnumType() const;
  // The class registered under an XML name (case-insensitive) in the global registry, or nullptr.
  static const TkvClassInfo* FindClassByName(std::string_view AName);
};

class TkvListObject : public TkvObject {
public:
  KV_OBJECT_CLASS(TkvListObject)

  // True only for this very object.
  bool IsSameValue(const TkvObject* AObject) const override { return AObject == this; }
  virtual void GetXMLNodeName(std::string& AName) const { AName = GetXMLName(); }
  // Called once after a FromXML that ran to its end.
  virtual void AfterFromXML() {}
  // Writes the object's properties into ANode; the base binds ANode to the object. 0 = done.
  virtual int32_t ToXMLNode(TkvNode* ANode, TkvXMLModes AMode);
  // Reads one attribute (AKind 0) or child (AKind 1): 1 stops the read, 0 goes on, -1 is
  // "not handled" (reported as an error).
  virtual int32_t FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                IkvResultNode* AResult, uint8_t AKind) {
    return -1;
  }
  // Reads a "SubEntities" child.
  virtual int32_t FromXMLChildren(TkvNodeSample* ANode, IkvResultNode* AResult) { return 0; }
  virtual std::string XMLDescription() const { return ClassInfo().XMLDescription(); }
  // Adds this object's element under AParrentNode and writes it; answers the new element.
  virtual TkvNode* ToXML(TkvNode* AParrentNode, TkvXMLModes AMode);
  // Reads the attributes, then the children of ANode: 1 when a handler asked to stop, else 0.
  virtual int32_t FromXML(TkvNodeSample* ANode, IkvResultNode* AResult);

  // Appends AProperty; with opAddIfNotExist only when no item has exactly its class.
  static void AddProperty(std::vector<TkvObject*>& AList, TkvObject* AProperty,
                          TkvOperationMode AMode);
  // Appends a new object of AProperty's class assigned from it; the list's owner frees it.
  // Answers the new object (nullptr for an abstract class).
  static TkvObject* AddPropertyCopy(std::vector<TkvObject*>& AList, const TkvObject& AProperty);
  // Adds an "Error" element with a "Message" (and "Position" when known) to AResultNode.
  static void AddXMLError(TkvNode* AResultNode, uint8_t AKind, uint8_t ACode,
                          const TkvNodeSample* ASource);
  // The message text of an error code (AKind 0 attribute, 1 child).
  static std::string XMLErrorMessage(uint8_t AKind, uint8_t ACode, const TkvNodeSample* ASource);
  // Resolves a name met in XML: the property table first, then the registered XML class names.
  static TkvXMLIdRef ResolveXMLName(std::string_view AName);
};

// ---- the registries
// ------------------------------------------------------------------------------

// Classes by name. Entries keep the lower-cased property name; lookups ignore case. Sorting is
// stable, so of two classes with the same property name the first registered is found first.
class TkvGlobalkvTypes {
public:
  // Enters the class under its XML name (a name already there keeps its first class) and under
  // its lower-cased property name (duplicates kept).
  void AddClass(const TkvClassInfo& AClass);
  // The first class registered under the property name S (any case), or nullptr.
  const TkvClassInfo* GetClass(std::string_view S) const;
  // The class registered under the XML name (any case), or nullptr.
  const TkvClassInfo* GetClassByName(std::string_view AName) const;
  // Sorts the property-name entries (stable); later lookups search by halves.
  void Sort();
  int32_t GetCount() const { return static_cast<int32_t>(FEntries.size()); }
  const std::string& GetName(int32_t AIndex) const { return FEntries[AIndex].Name; }
  const TkvClassInfo* GetClassAt(int32_t AIndex) const { return FEntries[AIndex].Class; }

private:
  struct TEntry {
    std::string Name;
    const TkvClassInfo* Class;
  };
  std::vector<TEntry> FEntries;
  bool FSorted = false;
  std::vector<TEntry> FXMLNames; // sorted, case-insensitive, first class kept
};

// Objects owned for the life of the process.
class TkvGlobalkvObjects {
public:
  ~TkvGlobalkvObjects() { ClearFull(); }
  void Add(std::unique_ptr<TkvInterfacedObject> AObject) { FItems.push_back(std::move(AObject)); }
  int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
  // Frees every object, last to first, then empties the list.
  void ClearFull();

private:
  std::vector<std::unique_ptr<TkvInterfacedObject>> FItems;
};

// Object kinds by exact class.
class TkvGlobalkvObjectsInfo {
public:
  void AddInfo(const TkvClassInfo& AClass, TkvObjectPropertyEnum AType);
  // The first record of the class, or nullptr.
  const TkvObjectInfo* GetInfo(const TkvClassInfo& AClass) const;

private:
  std::vector<std::unique_ptr<TkvObjectInfo>> FListInfo; // sorted by class, stable for equals
};

// The process-wide instances, created on first use (kvInitialize creates them in order).
TkvGlobalkvTypes& GlobalkvTypes();
TkvGlobalkvObjects& GlobalkvObjects();
TkvGlobalkvObjectsInfo& GlobalkvObjectsInfo();

void kvPropertiesInitialize();
