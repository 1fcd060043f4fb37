/*
 * Describes classes by records that hold a name, a parent and a factory, and finds those records
 * again by name or address. Each object reaches its record through ClassInfo, which serves naming,
 * exact class tests and copying: AddPropertyCopy creates an object from the record and fills it by
 * string value. The registries are shared by the whole process and created on first use. AddClass
 * fills the name lists, and kvPropertiesInitialize then sorts the property names for quick lookup.
 */
#include "foundation/Properties.h"

#include "platform/Text.h"

#include <algorithm>

// ---- class records
// ----------------------------------------------------------------------------

std::string PropertyNameOfClassName(std::string_view AClassName) {
  auto starts = [&](std::string_view P) { return AClassName.substr(0, P.size()) == P; };
  // The longer prefixes must be tested before "Tkv", which they all begin with; otherwise
  // "TkvDXFLine" would give "DXFLine". A name shorter than a prefix simply fails to match it.
  if (starts("TkvDXF") || starts("TkvCAD")) return std::string(AClassName.substr(6));
  if (starts("Tkv2D")) return "h" + std::string(AClassName.substr(5));
  if (starts("Tkv")) return std::string(AClassName.substr(3));
  return std::string(AClassName);
}

TkvClassInfo::TkvClassInfo(std::string_view AClassName, const TkvClassInfo* AParent,
                           TFactory AFactory, std::string_view APropertyName)
    : FClassName(AClassName),
      FPropertyName(APropertyName.empty() ? PropertyNameOfClassName(AClassName)
                                          : std::string(APropertyName)),
      FParent(AParent), FFactory(AFactory) {}

bool TkvClassInfo::InheritsFrom(const TkvClassInfo& AClass) const {
  // Walks up the parents and compares addresses, not names. This works because each class has a
  // single record that cannot be copied.
  for (const TkvClassInfo* c = this; c; c = c->FParent)
    if (c == &AClass) return true;
  return false;
}

std::unique_ptr<TkvObject> TkvClassInfo::Create() const {
  return std::unique_ptr<TkvObject>(FFactory ? FFactory() : nullptr);
}

std::string TkvClassInfo::XMLDescription() const {
  // Only the ten ASCII vowels count; a first character beyond ASCII is no
  // vowel.
  bool vowel = !FPropertyName.empty() &&
               std::string_view("AEIOUaeiou").find(FPropertyName[0]) != std::string_view::npos;
  return (vowel ? "Represents an " : "Represents a ") + FPropertyName + " in a Drawing Database.";
}

// ---- TkvObject
// ----------------------------------------------------------------------------------

const TkvClassInfo& TkvObject::StaticClassInfo() {
  // A function-local static is built on the first call, so a descendant's record can take its
  // parent's address whatever the order in which source files are initialized.
  static const TkvClassInfo Info("TkvObject", nullptr,
                                 []() -> TkvObject* { return new TkvObject(); });
  return Info;
}

std::string TkvObject::GetStrValue() const {
  return GetPropertyName();
}

bool TkvObject::SetStrValue(const std::string&) {
  return false;
}

bool TkvObject::IsSameValue(const TkvObject*) const {
  throw EAbstractError("Abstract Error");
}

void TkvObject::RemoveProperty(std::vector<TkvObject*>& AList, const TkvClassInfo& AProperty) {
  // Going backwards, an erase shifts only items already checked, so neighbours of the same class
  // are not skipped. Null entries and objects of descendant classes stay.
  for (size_t i = AList.size(); i-- > 0;)
    if (AList[i] && &AList[i]->ClassInfo() == &AProperty)
      AList.erase(AList.begin() + static_cast<std::ptrdiff_t>(i));
}

TkvObjectPropertyEnum TkvObject::GetEnumType() const {
  const TkvObjectInfo* info = GlobalkvObjectsInfo().GetInfo(ClassInfo());
  // A class without a record gives opObject, the same answer as one registered with that kind.
  return info ? info->ObjType : opObject;
}

const TkvClassInfo* TkvObject::FindClassByName(std::string_view AName) {
  return GlobalkvTypes().GetClassByName(AName);
}

// ---- TkvListObject (the XML protocol lives in PropertiesXML.cpp)
// -------------------------------

KV_OBJECT_CLASS_IMPL(TkvListObject, TkvObject)

void TkvListObject::AddProperty(std::vector<TkvObject*>& AList, TkvObject* AProperty,
                                TkvOperationMode AMode) {
  // When an item of the class is found, AProperty is neither added nor freed and stays with the
  // caller. A null AProperty is appended in both modes.
  if (AMode == opAddIfNotExist && AProperty) {
    const TkvClassInfo* cls = &AProperty->ClassInfo();
    for (TkvObject* o : AList)
      if (o && &o->ClassInfo() == cls) return;
  }
  AList.push_back(AProperty);
}

TkvObject* TkvListObject::AddPropertyCopy(std::vector<TkvObject*>& AList,
                                          const TkvObject& AProperty) {
  std::unique_ptr<TkvObject> copy = AProperty.ClassInfo().Create();
  if (!copy) return nullptr;
  // Assign goes through GetStrValue and SetStrValue, so a class that keeps the base SetStrValue
  // yields a default-constructed object.
  copy->Assign(AProperty);
  // The copy is released only after the list holds it; if push_back throws, the object is still
  // freed.
  AList.push_back(copy.get());
  return copy.release();
}

// ---- registries
// ---------------------------------------------------------------------------------

namespace {
bool LessText(std::string_view A, std::string_view B) {
  return Utf8CompareText(A, B) < 0;
}
} // namespace

void TkvGlobalkvTypes::AddClass(const TkvClassInfo& AClass) {
  std::string xml = AClass.GetXMLName();
  auto it =
      std::lower_bound(FXMLNames.begin(), FXMLNames.end(), xml,
                       [](const TEntry& E, const std::string& K) { return LessText(E.Name, K); });
  // The insertion keeps FXMLNames sorted at all times, so GetClassByName can search by halves
  // without waiting for Sort.
  if (it == FXMLNames.end() || Utf8CompareText(it->Name, xml) != 0)
    FXMLNames.insert(it, TEntry{std::move(xml), &AClass});
  std::string name = Utf8LowerCase(AClass.GetPropertyName());
  // A name not below the last one keeps the order. After Sort with "line" at the end, adding
  // "text" keeps the flag, while adding "arc" clears it and GetClass walks the list until the next
  // Sort.
  if (FSorted && !FEntries.empty() && LessText(name, FEntries.back().Name)) FSorted = false;
  FEntries.push_back(TEntry{std::move(name), &AClass});
}

const TkvClassInfo* TkvGlobalkvTypes::GetClass(std::string_view S) const {
  std::string key = Utf8LowerCase(S);
  if (FSorted) {
    auto it =
        std::lower_bound(FEntries.begin(), FEntries.end(), key,
                         [](const TEntry& E, const std::string& K) { return LessText(E.Name, K); });
    return (it != FEntries.end() && Utf8CompareText(it->Name, key) == 0) ? it->Class : nullptr;
  }
  // Takes the first match in list order, which is also the class the stable sort puts first among
  // equal names.
  for (const TEntry& e : FEntries)
    if (Utf8CompareText(e.Name, key) == 0) return e.Class;
  return nullptr;
}

const TkvClassInfo* TkvGlobalkvTypes::GetClassByName(std::string_view AName) const {
  auto it =
      std::lower_bound(FXMLNames.begin(), FXMLNames.end(), AName,
                       [](const TEntry& E, std::string_view K) { return LessText(E.Name, K); });
  return (it != FXMLNames.end() && Utf8CompareText(it->Name, AName) == 0) ? it->Class : nullptr;
}

void TkvGlobalkvTypes::Sort() {
  std::stable_sort(FEntries.begin(), FEntries.end(),
                   [](const TEntry& A, const TEntry& B) { return LessText(A.Name, B.Name); });
  FSorted = true;
}

void TkvGlobalkvObjects::ClearFull() {
  // Popping one by one fixes the order of destruction, which clear() leaves open, so later objects
  // go before those added earlier.
  while (!FItems.empty())
    FItems.pop_back();
}

void TkvGlobalkvObjectsInfo::AddInfo(const TkvClassInfo& AClass, TkvObjectPropertyEnum AType) {
  // Each record has its own allocation, so pointers answered by GetInfo stay valid when the vector
  // grows or shifts.
  auto info = std::make_unique<TkvObjectInfo>(TkvObjectInfo{&AClass, AType});
  // A second record of a class goes behind the first, and the lower bound in GetInfo therefore
  // finds the first one registered.
  auto it = std::upper_bound(FListInfo.begin(), FListInfo.end(), &AClass,
                             [](const TkvClassInfo* K, const std::unique_ptr<TkvObjectInfo>& E) {
                               // std::less gives a total order for pointers to unrelated objects,
                               // which a plain < does not guarantee. GetInfo must search with the
                               // same order.
                               return std::less<const TkvClassInfo*>()(K, E->ObjClass);
                             });
  FListInfo.insert(it, std::move(info));
}

const TkvObjectInfo* TkvGlobalkvObjectsInfo::GetInfo(const TkvClassInfo& AClass) const {
  auto it = std::lower_bound(FListInfo.begin(), FListInfo.end(), &AClass,
                             [](const std::unique_ptr<TkvObjectInfo>& E, const TkvClassInfo* K) {
                               return std::less<const TkvClassInfo*>()(E->ObjClass, K);
                             });
  return (it != FListInfo.end() && (*it)->ObjClass == &AClass) ? it->get() : nullptr;
}

// Created in the order of start-up, so that exit frees them in the reverse
// order.
TkvGlobalkvObjectsInfo& GlobalkvObjectsInfo() {
  static TkvGlobalkvObjectsInfo Instance;
  return Instance;
}

TkvGlobalkvObjects& GlobalkvObjects() {
  static TkvGlobalkvObjects Instance;
  return Instance;
}

TkvGlobalkvTypes& GlobalkvTypes() {
  static TkvGlobalkvTypes Instance;
  return Instance;
}

void kvPropertiesInitialize() {
  GlobalkvObjectsInfo();
  GlobalkvObjects();
  // Sorts what has been registered so far. Classes added later are still found, if need be by the
  // linear walk in GetClass.
  GlobalkvTypes().Sort();
}
