#pragma once
// Small vocabulary shared by the entity classes and the document: the section kinds, the walk's
// visitor type, static class records for creation by name, and ownership helpers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class TkvDXFEntity;
class TkvDXFConverter;

// The fourteen containers a document addresses. Values are fixed: sections test ranges of them.
enum TConvSection : uint8_t {
  csTables,
  csBlocks,
  csEntities,
  csLTypes,
  csLayers,
  csStyles,
  csDimStyles,
  csBlockRecords,
  csVPorts,
  csMLineStyles,
  csImageDefs,
  csLayouts,
  csTableStyles,
  csObjects
};
constexpr int ConvSectionCount = 14;

// What the document is doing.
enum TConvStatus : uint8_t { stDefault, stLoading, stEditing, stClearing, stDestroying, stReading };

// A visitor of one entity during a walk; the result is the visitor's own.
using TkvCADEntityProc = std::function<int32_t(TkvDXFEntity* AEntity)>;

// What a class reference is for entities: a static name, the parent's record and a factory that
// constructs the object and runs its Init. One record per class, never freed. The entity macros
// below also give each class its record as a persistent object (TkvClassInfo), whose factory
// makes an initialised entity too: free what it makes with Free, not delete.
class TkvEntityClassInfo {
public:
  using TFactory = TkvDXFEntity* (*)();
  constexpr TkvEntityClassInfo(std::string_view AClassName, const TkvEntityClassInfo* AParent,
                               TFactory AFactory)
      : FClassName(AClassName), FParent(AParent), FFactory(AFactory) {}
  TkvEntityClassInfo(const TkvEntityClassInfo&) = delete;
  TkvEntityClassInfo& operator=(const TkvEntityClassInfo&) = delete;

  std::string_view GetClassName() const { return FClassName; }
  const TkvEntityClassInfo* GetParent() const { return FParent; }
  bool InheritsFrom(const TkvEntityClassInfo& AClass) const {
    for (const TkvEntityClassInfo* C = this; C; C = C->FParent)
      if (C == &AClass) return true;
    return false;
  }
  bool IsAbstract() const { return FFactory == nullptr; }
  // A new, initialised object of exactly this class (nullptr for an abstract class); the caller
  // owns it until it is added to a container.
  TkvDXFEntity* Create() const { return FFactory ? FFactory() : nullptr; }

private:
  std::string_view FClassName;
  const TkvEntityClassInfo* FParent;
  TFactory FFactory;
};
using TkvDXFEntityClass = const TkvEntityClassInfo*;

// Declares the class record of the root class.
#define KV_ENTITY_CLASS_BASE                                                                       \
public:                                                                                            \
  static const TkvEntityClassInfo& StaticClass();                                                  \
  virtual const TkvEntityClassInfo& GetClass() const {                                             \
    return StaticClass();                                                                          \
  }                                                                                                \
  static const TkvClassInfo& StaticClassInfo();                                                    \
  const TkvClassInfo& ClassInfo() const override {                                                 \
    return StaticClassInfo();                                                                      \
  }

// Declares the class record of an entity class; leaves the access public.
#define KV_ENTITY_CLASS(TClass)                                                                    \
public:                                                                                            \
  static const TkvEntityClassInfo& StaticClass();                                                  \
  const TkvEntityClassInfo& GetClass() const override {                                            \
    return StaticClass();                                                                          \
  }                                                                                                \
  static const TkvClassInfo& StaticClassInfo();                                                    \
  const TkvClassInfo& ClassInfo() const override {                                                 \
    return StaticClassInfo();                                                                      \
  }

// Defines it in a .cpp: the factory default-constructs the class and runs Init.
#define KV_ENTITY_CLASS_IMPL(TClass, TParent)                                                      \
  const TkvEntityClassInfo& TClass::StaticClass() {                                                \
    static const TkvEntityClassInfo Info(#TClass, &TParent::StaticClass(),                         \
                                         []() -> TkvDXFEntity* { return ::NewEntity<TClass>(); }); \
    return Info;                                                                                   \
  }                                                                                                \
  const TkvClassInfo& TClass::StaticClassInfo() {                                                  \
    static const TkvClassInfo Info(#TClass, &TParent::StaticClassInfo(),                           \
                                   []() -> TkvObject* { return ::NewEntity<TClass>(); });          \
    return Info;                                                                                   \
  }
#define KV_ENTITY_CLASS_IMPL_ABSTRACT(TClass, TParent)                                             \
  const TkvEntityClassInfo& TClass::StaticClass() {                                                \
    static const TkvEntityClassInfo Info(#TClass, &TParent::StaticClass(), nullptr);               \
    return Info;                                                                                   \
  }                                                                                                \
  const TkvClassInfo& TClass::StaticClassInfo() {                                                  \
    static const TkvClassInfo Info(#TClass, &TParent::StaticClassInfo(), nullptr);                 \
    return Info;                                                                                   \
  }
