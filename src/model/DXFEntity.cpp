/*
 * Supplies the default behaviour of drawing entities: identity, links to a document, child lookup,
 * visibility, colour and copying. Children are reached through GetCount, GetEntity, InsertEntity
 * and DeleteEntity, so the searches here work on whatever storage a class has. BindAndLoad ties an
 * entity to a document by giving it a handle, setting the converter and then loading it; Free
 * undoes this before deletion. Dictionary links are kept in the document under the entity's
 * handle, so they need both a handle and a converter.
 */
#include "model/DXFEntity.h"
#include "model/DXFEntityDictionary.h"

#include "foundation/kvColors.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/kvEntitySupportObjects.h"
#include "platform/Text.h"

const TkvEntityClassInfo& TkvDXFEntity::StaticClass() {
  static const TkvEntityClassInfo Info("TkvDXFEntity", nullptr,
                                       []() -> TkvDXFEntity* { return NewEntity<TkvDXFEntity>(); });
  return Info;
}

const TkvClassInfo& TkvDXFEntity::StaticClassInfo() {
  static const TkvClassInfo Info("TkvDXFEntity", &TkvListObject::StaticClassInfo(),
                                 []() -> TkvObject* { return NewEntity<TkvDXFEntity>(); });
  return Info;
}

TkvDXFEntity::TkvDXFEntity() {
  // Paired with the destructor, so an object is registered for exactly as long as it exists.
  RegisterLiveEntity(this);
}

TkvDXFEntity::~TkvDXFEntity() {
  UnregisterLiveEntity(this);
}

void TkvDXFEntity::Init() {
  // Classes that store a line weight start it at ByLayer (-1.0) in their constructors; the
  // layer's own default (-3.0) must not be overwritten here.
}

void TkvDXFEntity::Free() {
  // The clean-up runs before delete because, once the base destructor runs, calls no longer reach
  // the overrides of derived classes. The object must come from the heap, and its pointer is dead
  // afterwards.
  Clear(true);
  ReleaseLinks();
  FreeOwnedData();
  delete this;
}

TkvLinkObject* TkvDXFEntity::AsLinkObject() {
  // The cast is unchecked, so a class may answer true to IsLinkObject only if it derives from
  // TkvLinkObject.
  return IsLinkObject() ? static_cast<TkvLinkObject*>(this) : nullptr;
}

TkvColorCAD TkvDXFEntity::GetColorCAD() const {
  TkvColorCAD C;
  C.Color = 256;
  return C;
}

TkvDXFConverter* TkvDXFEntity::GetConverter() const {
  // Asks up the chain of owners until a class answers with a document of its own; an entity
  // without an owner gives null.
  TkvDXFEntity* O = GetOwner();
  return O ? O->GetConverter() : nullptr;
}

TkvEntClass TkvDXFEntity::GetEntClass() const {
  TkvEntClass C;
  C.EG = gtCAD;
  C.ET.Val = GetEntType();
  return C;
}

TkvLines* TkvDXFEntity::GetLines() const {
  return GetDefaultLines();
}

bool TkvDXFEntity::GetVisible() const {
  if (TkvDXFLayer* L = GetLayer())
    if (L->GetFrozen() || !L->GetVisible()) return false;
  return GetVisibility();
}

TkvDXFEntity* TkvDXFEntity::GetDictionary() const {
  uint64_t H = GetHandle();
  TkvDXFConverter* Conv = GetConverter();
  if (H == 0 || !Conv) return nullptr;
  TkvEntityDictionary* Dict = kvDoc::GetEntityDictionary(Conv);
  TkvDictionaryItem* Item = Dict ? Dict->Find(H) : nullptr;
  return Item ? Item->GetItem() : nullptr;
}

void TkvDXFEntity::SetDictionary(TkvDXFEntity* Value) {
  uint64_t H = GetHandle();
  if (H == 0) return;
  TkvDXFConverter* Conv = GetConverter();
  // An entity not yet bound to a document borrows that of the new dictionary.
  if (!Conv && Value) Conv = Value->GetConverter();
  if (!Conv) return;
  TkvEntityDictionary* Dict = kvDoc::GetEntityDictionary(Conv);
  if (!Dict) return;
  if (TkvDictionaryItem* Item = Dict->Find(H)) {
    // The item is emptied before it is removed. Clearing a handle without an item does nothing, as
    // items are added only for a real value.
    Item->SetItem(Value);
    if (!Value) Dict->Remove(H);
  } else if (Value) {
    Dict->Add(H, std::make_unique<TkvDictionaryItem>(this))->SetItem(Value);
  }
}

void TkvDXFEntity::RegisterInConverter(TkvDXFConverter* AConverter) {
  kvDoc::AssignHandle(AConverter, this);
}

int32_t TkvDXFEntity::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                                const TkvCADEntityProc& FinishProc) {
  // The base entity visits only itself and does not use FinishProc; an entity outside the cut area
  // gives 0.
  if (IsInClipArea(AConverter) && Proc) return Proc(this);
  return 0;
}

bool TkvDXFEntity::IsInClipArea(TkvDXFConverter* AConverter) const {
  TFRect R;
  TFMatrix M;
  // Without an active cut everything is inside, even an entity whose box is bad; with one, a bad
  // box is outside.
  if (!kvDoc::GetImportViewPortCut(AConverter, R, M)) return true;
  TFRect B = GetBox();
  if (IsBadFRect(B)) return false;
  TFPoint P1 = TransformFPoint(B.TopLeft(), M);
  TFPoint P2 = TransformFPoint(B.BottomRight(), M);
  B = MakeFRectByPoints(P1, P2);
  // A mirroring matrix can turn the corners round: Left 10 and Right 0 become 0 and 10. Top is the
  // larger Y here.
  if (B.Left > B.Right) std::swap(B.Left, B.Right);
  if (B.Bottom > B.Top) std::swap(B.Bottom, B.Top);
  if (B.Z1 > B.Z2) std::swap(B.Z1, B.Z2);
  if (IsBadFRect(B) || IsBadFRect(R)) return false;
  // Only -1 excludes the entity, and Z plays no part.
  return GetBoxRelation2D(B, R) != -1;
}

void TkvDXFEntity::ReleaseLinks() {
  ClearGroup();
  SetDictionary(nullptr);
  SetLineType(nullptr);
  SetLayer(nullptr);
  // Must stay last: SetDictionary above finds the entry to remove through the converter.
  SetConverter(nullptr);
}

void TkvDXFEntity::ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  if (TkvDXFConverter* Conv = GetConverter()) kvDoc::EntityChildNotify(Conv, AEntity, AAction);
}

void TkvDXFEntity::AssignEntity(const TkvDXFEntity* Source) {
  if (!Source || Source->IsLinkObject()) return;
  SetLineWeight(Source->GetLineWeight());
  SetLineTypeScale(Source->GetLineTypeScale());
}

int32_t TkvDXFEntity::AddEntity(TkvEntityPtr<> AEntity) {
  int32_t N = GetCount();
  // The count taken before inserting is the new child's index; a refused child gives -1.
  return InsertEntity(N, std::move(AEntity)) ? N : -1;
}

void TkvDXFEntity::ExchangeEntity(int32_t AIndex1, int32_t AIndex2) {
  TkvDXFEntity* E1 = GetEntity(AIndex1);
  TkvDXFEntity* E2 = GetEntity(AIndex2);
  SetEntity(AIndex1, E2);
  SetEntity(AIndex2, E1);
}

int32_t TkvDXFEntity::IndexOfEntity(const TkvDXFEntity* AEntity) const {
  // Searches from the end, so of several matches the last one wins; the searches by name and by
  // handle do the same.
  for (int32_t I = GetCount() - 1; I >= 0; --I)
    if (GetEntity(I) == AEntity) return I;
  return -1;
}

int32_t TkvDXFEntity::IndexOfName(const std::string& AName) const {
  for (int32_t I = GetCount() - 1; I >= 0; --I) {
    TkvDXFEntity* E = GetEntity(I);
    if (E && Utf8SameText(E->GetName(), AName)) return I;
  }
  return -1;
}

TkvDXFEntity* TkvDXFEntity::FindEntByName(const std::string& AName) const {
  int32_t I = IndexOfName(AName);
  return I < 0 ? nullptr : GetEntity(I);
}

std::string TkvDXFEntity::EntNameOfClass(std::string_view AClassName) {
  std::string S = Utf8UpperCase(AClassName);
  // Drops six characters, the prefix and the three letters behind it: "TkvDXFLine" becomes "LINE".
  // A shorter name such as "TkvAB" ends up empty.
  if (S.size() >= 3 && S.compare(0, 3, "TKV") == 0) S.erase(0, std::min<size_t>(6, S.size()));
  return S;
}

std::string TkvDXFEntity::EntName() const {
  return EntNameOfClass(GetClass().GetClassName());
}

bool TkvDXFEntity::GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const {
  TFRect B = GetBox();
  if (IsBadFRect(B) || !AProc) return false;
  // Two opposite corners are enough to span the box; AFull adds the other six. The result is false
  // even when points were passed on.
  AProc({B.Left, B.Top, B.Z1});
  AProc({B.Right, B.Bottom, B.Z2});
  if (AFull) {
    AProc({B.Right, B.Top, B.Z1});
    AProc({B.Left, B.Bottom, B.Z1});
    AProc({B.Right, B.Bottom, B.Z1});
    AProc({B.Left, B.Top, B.Z2});
    AProc({B.Right, B.Top, B.Z2});
    AProc({B.Left, B.Bottom, B.Z2});
  }
  return false;
}

void TkvDXFEntity::Clone(const TkvDXFEntity* Source) {
  AssignEntity(Source);
  // Unlike AssignEntity alone, a clone also takes over the handle.
  if (Source) SetHandle(Source->GetHandle());
}

void TkvDXFEntity::BindAndLoad(TkvDXFConverter* AConverter) {
  RegisterInConverter(AConverter);
  SetConverter(AConverter);
  Loaded(AConverter);
}

bool TkvDXFEntity::RemoveEntity(TkvDXFEntity* AEntity) {
  bool Removed = false;
  // Repeats until the entity is no longer found, so one listed twice is removed twice.
  for (int32_t I = IndexOfEntity(AEntity); I >= 0; I = IndexOfEntity(AEntity)) {
    // A class that lists children but cannot delete them would otherwise loop for ever.
    if (!DeleteEntity(I)) break;
    Removed = true;
  }
  return Removed;
}

int32_t TkvDXFEntity::IndexOfHandle(uint64_t AHandle) const {
  for (int32_t I = GetCount() - 1; I >= 0; --I) {
    TkvDXFEntity* E = GetEntity(I);
    // Searching for 0 finds the last child that has no handle.
    if (E && E->GetHandle() == AHandle) return I;
  }
  return -1;
}

TkvDXFEntity* TkvDXFEntity::FindEntByHandle(uint64_t AHandle, bool AIterateChildren,
                                            bool AIterateInsert) const {
  // Direct children are tried first, then their subtrees in order, and last the block shown by
  // this entity if it is an insert.
  int32_t I = IndexOfHandle(AHandle);
  if (I >= 0) return GetEntity(I);
  if (!AIterateChildren) return nullptr;
  for (int32_t J = 0, N = GetCount(); J < N; ++J) {
    TkvDXFEntity* E = GetEntity(J);
    if (!E) continue;
    if (TkvDXFEntity* R = E->FindEntByHandle(AHandle, true, AIterateInsert)) return R;
  }
  if (AIterateInsert && IsInsert())
    if (TkvDXFEntity* B = GetInsertBlock()) return B->FindEntByHandle(AHandle, true, true);
  return nullptr;
}

TColor TkvDXFEntity::GetColor() const {
  TkvColorCAD C = GetColorCAD();
  // Color holds either an RGB value or a palette index, and Active tells which.
  if (C.Active == acRGBColor) return C.Color;
  return TColor(ColorIndexToRGB(int32_t(C.Color)));
}

void TkvDXFEntity::SetColor(TColor Value) {
  TkvColorCAD C;
  ColorToColorCAD(Value, nullptr, C);
  SetColorCAD(C);
}

void TkvDXFEntity::SetLType(TkvDXFEntity* Value) {
  // An entity that is not a line type clears the line type, just as null does.
  SetLineType(dynamic_cast<TkvDXFLineType*>(Value));
}
