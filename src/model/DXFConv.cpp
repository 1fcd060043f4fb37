/*
 * Builds, empties and frees a drawing document, and keeps direct pointers to its sections, tables
 * and dictionaries beside the tree that holds them. Adding or removing a child of the main
 * section, TABLES or OBJECTS raises a notification whose handler sets or clears the matching
 * pointer. Lookups by name go through these pointers and may create a missing container or entry.
 * Readers get a byte range with a limit, and entities get handles at once or, during a load with a
 * generated list, later. A status field shared by clearing, loading and destruction tells the
 * handlers what to skip.
 */
#include "model/DXFConv.h"
#include "model/DXFEntityDictionary.h"

#include <algorithm>

#include "fonts/SHXFontList.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvListsCollection.h"
#include "foundation/kvStringLists.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/kvLines.h"
#include "platform/Streams.h"

// Read once per document, in CreateEx, so a change here does not reach documents that already
// exist.
TkvCADFindFont GlobalFindFontHook = nullptr;
TkvSortEntsHooks SortEntsHooks;
bool (*GetXRecordItems)(TkvDXFEntity* AXRecord, std::vector<TkvXRecItem>& AItems) = nullptr;

namespace {

// A null entry means that no class was registered and DefaultItemClass decides.
TkvDXFEntityClass ItemClasses[ConvSectionCount] = {};

// A section without a case here has no default entry class. NewNamedEntity then makes nothing, so
// TableItemByName answers nullptr for a name that is missing there until a class is registered.
TkvDXFEntityClass DefaultItemClass(TConvSection AIndex) {
  switch (AIndex) {
  case csTables:
    return &TkvDXFTable::StaticClass();
  case csBlocks:
    return &TkvDXFBlock::StaticClass();
  case csLTypes:
    return &TkvDXFLineType::StaticClass();
  case csLayers:
    return &TkvDXFLayer::StaticClass();
  // A named entry with flags until the style classes register their own.
  case csStyles:
  case csDimStyles:
    return &TkvDXFPenTableItem::StaticClass();
  case csBlockRecords:
    return &TkvDXFBlockRecord::StaticClass();
  case csVPorts:
    return &TkvDXFVport::StaticClass();
  case csLayouts:
    return &TkvDXFLayout::StaticClass();
  case csObjects:
    return &TkvDXFDictionary::StaticClass();
  default:
    return nullptr;
  }
}

// Normalises the list so that a non-empty result has no empty parts inside and ends with one
// semicolon. For example ";a;;;b" becomes ";a;b", then "a;b", then "a;b;". An empty list, or one
// of semicolons only, gives an empty string.
std::string JoinSHXSearchPath() {
  // Support folders of an outside CAD program are not present here (UseACADSupportPaths).
  std::string S = SHXSearchPaths;
  for (size_t P; (P = S.find(";;")) != std::string::npos;)
    S.erase(P, 1);
  if (!S.empty() && S.front() == ';') S.erase(0, 1);
  if (!S.empty() && S.back() != ';') S += ';';
  return S;
}

} // namespace

// An index out of range is ignored, and a null class brings the default back.
void SetConvSectionItemClass(TConvSection AIndex, TkvDXFEntityClass AClass) {
  if (AIndex < ConvSectionCount) ItemClasses[AIndex] = AClass;
}

TkvDXFEntityClass GetConvSectionItemClass(TConvSection AIndex) {
  if (AIndex >= ConvSectionCount) return nullptr;
  return ItemClasses[AIndex] ? ItemClasses[AIndex] : DefaultItemClass(AIndex);
}

// ---- construction and destruction ----

KV_OBJECT_CLASS_IMPL_FACTORY(TkvDXFConverter, TkvListObject,
                             []() -> TkvObject* { return TkvDXFConverter::New(); })

TkvDXFConverter::TkvDXFConverter() = default;

TkvDXFConverter* TkvDXFConverter::New() {
  return NewEx({});
}

TkvDXFConverter* TkvDXFConverter::NewEx(const TkvConverterParams& AParams) {
  return NewOf<TkvDXFConverter>(AParams);
}

// The order matters. The handle map must exist before EnsureGeneratedList, which does nothing
// without it. The sections must exist before the dictionaries that go into OBJECTS, and the
// layouts dictionary before the first AddLayout.
void TkvDXFConverter::CreateEx(const TkvConverterParams& AParams) {
  FMapEntities = std::make_unique<TkvMapEntities>(this);
  FEntityDictionary = std::make_unique<TkvEntityDictionary>();
  FTotalACISLoading = 0;
  FFileName = AParams.FileName;
  if (AParams.CheckHandles) EnsureGeneratedList();
  FOnFindFont = GlobalFindFontHook;
  FAllArcsAsCurves = true;
  FImportMode = imView;
  FRefs = 1;

  FMain = dynamic_cast<TkvDXFSection*>(
      NewNamedEntity(nullptr, &TkvDXFSection::StaticClass(), "SECTIONS"));
  // Set before the sections are made, because MainSectionNotify is what fills FTablesSection,
  // FObjectsSection and FBlocksSection. The loop after the next one already uses FObjectsSection
  // as an owner.
  FMain->SetOnListNotify([this](TkvDXFEntity* E, TListNotification A) { MainSectionNotify(E, A); });
  for (TConvSection S : {csTables, csObjects, csBlocks})
    NewNamedEntity(FMain, GetSectionInfo(S).ContainerClass, std::string(GetSectionInfo(S).Name));
  for (TConvSection S : {csMLineStyles, csLayouts, csImageDefs})
    NewNamedEntity(FObjectsSection, &TkvDXFDictionary::StaticClass(),
                   std::string(GetSectionInfo(S).Name));

  FNumberOfPartsInSpline = GetDefaultNumberOfPartsInSpline();
  FNumberOfPartsInCircle = GetDefaultNumberOfPartsInCircle();
  FDefaultLayoutIndex = -1;
  FTransform3D = IdentityMatrix;

  // The unnamed layout goes in first because index 0 is the one GetModelSpaceBlock and
  // GetModelLayout read as model space.
  AddLayout(MakeEntity<TkvDXFLayout>());
  auto L1 = MakeEntity<TkvDXFLayout>();
  L1->SetName("Layout1");
  AddLayout(std::move(L1));

  GetBadRect(FViewPortRect);
  FViewTwistMatrix = IdentityMatrix;

  FSHXFonts = std::make_unique<TkvSHXFontList>(JoinSHXSearchPath(), SHXDefaultFont);
  FUseSHXFonts = DefaultUseSHXFonts;

  FIsCrossoverMatrix = true;
  FMeshQuality = 0.01;
  DoInitialize();
  // Runs after DoInitialize, so header variables that an override writes there are replaced by the
  // defaults.
  ResetHeadVarStruct();
}

bool TkvDXFConverter::Release() {
  if (FFreeAfterLoad) return false; // the load driver frees it
  if (FRefs > 0) --FRefs;
  if (FRefs > 0) return false;
  // During a load the readers still use the document, so it only stops them and leaves a mark.
  // With one reference, Release brings the count to 0, sets FFreeAfterLoad and answers False, and
  // FinishLoad does the freeing.
  if (FStatus == stLoading) {
    StopLoading();
    FStatus = stDefault;
    FFreeAfterLoad = true;
    return false;
  }
  // Ends in delete this, so no member may be touched after it.
  Destroy();
  return true;
}

// The mark is cleared first, so a document that was referenced again meanwhile stays alive and its
// later Release calls count in the normal way.
bool TkvDXFConverter::FinishLoad() {
  if (!FFreeAfterLoad) return false;
  FFreeAfterLoad = false;
  if (FRefs > 0) return false; // referenced again meanwhile
  Destroy();
  return true;
}

void TkvDXFConverter::Destroy() {
  BeforeClear();
  Clear();
  // Set only after Clear, which ends by putting stDefault or stLoading back. From here on
  // LayoutsNotify raises no layout events.
  FStatus = stDestroying;
  ReleaseSource();
  FreeFormatData();
  delete this;
}

// Also runs without Destroy when CreateEx throws inside NewOf. DestroyContents therefore has to
// cope with a half-built document, and tests its pointers before use.
TkvDXFConverter::~TkvDXFConverter() {
  DestroyContents();
}

void TkvDXFConverter::DestroyContents() {
  FreeDeferred();
  // Entity dictionary entries go first, while the dictionaries they point to still exist.
  if (FEntityDictionary) FEntityDictionary->Clear();
  // Kept in a local because removing the dictionary from OBJECTS makes ObjectsSectionNotify set
  // FLayouts to null. Once outside the tree it is not freed with FMain and can be freed below,
  // after the sections.
  TkvDXFTable* Layouts = FLayouts;
  if (Layouts) {
    for (int32_t I = Layouts->GetCount() - 1; I >= 0; --I)
      if (auto* L = dynamic_cast<TkvDXFLayout*>(Layouts->GetEntity(I)))
        L->SetPaperSpaceBlock(nullptr);
    if (TkvDXFEntity* O = Layouts->GetOwner()) O->RemoveEntity(Layouts);
  }
  // Sections detached by Clear are not in the tree any more and are freed on their own.
  std::vector<TkvDXFEntity*> Detached;
  for (TkvDXFEntity* S :
       {static_cast<TkvDXFEntity*>(FTablesSection), static_cast<TkvDXFEntity*>(FObjectsSection),
        static_cast<TkvDXFEntity*>(FBlocksSection)})
    if (S && S->GetOwner() != FMain) Detached.push_back(S);
  if (FMain) {
    FMain->Free();
    FMain = nullptr;
  }
  // The owners were compared above, while FMain still existed. Each field is cleared before its
  // section is freed, so nothing that runs during the free can reach the section through it.
  for (TkvDXFEntity* S : Detached) {
    if (S == FTablesSection) FTablesSection = nullptr;
    if (S == FObjectsSection) FObjectsSection = nullptr;
    if (S == FBlocksSection) FBlocksSection = nullptr;
    S->Free();
  }
  if (Layouts) {
    FLayouts = nullptr;
    Layouts->Free();
  }
  FActiveVPort = nullptr;
  ReleaseSource();
  FSHXFonts.reset();
  FXRefSearchPaths.reset();
  // The map and the entity dictionary go last, since EntityChildNotify may look at both while
  // entities leave their parents.
  FMapEntities.reset();
  FEntityDictionary.reset();
}

// Leaves an empty document that can be filled again: the three sections and the layouts dictionary
// survive, but outside the tree, held only by their fields. DestroyContents frees them from there
// if they are never put back.
void TkvDXFConverter::Clear() {
  const TConvStatus Old = FStatus;
  try {
    if (FEntityDictionary) FEntityDictionary->Clear();
    FStatus = stClearing;
    FreeDeferred();
    FCount = 0;
    Touch();
    FActiveVPort = nullptr;
    FDefaultLayoutIndex = -1;
    // Taken from the back, and popped before the entity is freed, so the list never holds a freed
    // pointer.
    while (!FXRefs.empty()) {
      TkvDXFEntity* X = FXRefs.back();
      FXRefs.pop_back();
      // The list also holds references of nested xref documents: each leaves its own block
      // first, nested ones (entered later) before the one whose document holds them.
      TkvDXFConverter* XDoc = X->GetConverter();
      TkvDXFSection* XBlocks = (XDoc ? XDoc : this)->FBlocksSection;
      if (XBlocks)
        for (int32_t I = 0; I < XBlocks->GetCount(); ++I) {
          auto* B = dynamic_cast<TkvDXFBlock*>(XBlocks->GetEntity(I));
          if (B && B->GetXref() == X) {
            // Taken out of its block before the Free below, otherwise clearing the block would
            // free it a second time.
            B->RemoveEntity(X);
            break;
          }
        }
      X->Free();
    }
    // The layouts dictionary leaves OBJECTS so that clearing OBJECTS does not free it.
    if (TkvDXFTable* Layouts = FLayouts) {
      if (TkvDXFEntity* O = Layouts->GetOwner()) O->RemoveEntity(Layouts);
      // The removal just above made ObjectsSectionNotify null this field, so it is set again.
      FLayouts = Layouts;
      // Goes from the last index down, so a deletion does not shift the layouts still to visit.
      // With four layouts, 3 and 2 are freed while 1 and 0 stay. All of them let go of their
      // blocks first, because BLOCKS is cleared next.
      for (int32_t I = Layouts->GetCount() - 1; I >= 0; --I) {
        auto* L = dynamic_cast<TkvDXFLayout*>(Layouts->GetEntity(I));
        if (L) L->SetPaperSpaceBlock(nullptr);
        if (I >= 2) {
          TkvDXFEntity* E = Layouts->DeleteEntity(I);
          if (E) E->Free();
        }
      }
    }
    // Copies are needed because RemoveEntity on FMain makes MainSectionNotify null the fields.
    // They are written back after the loop.
    TkvDXFSection* Blocks = FBlocksSection;
    TkvDXFSection* Objects = FObjectsSection;
    TkvDXFSection* Tables = FTablesSection;
    for (TkvDXFSection* S : {Blocks, Objects, Tables}) {
      if (!S) continue;
      S->Clear(true);
      if (FMain) FMain->RemoveEntity(S);
    }
    if (FMain) FMain->Clear(true);
    FBlocksSection = Blocks;
    FObjectsSection = Objects;
    FTablesSection = Tables;
    // MainSectionNotify dropped the OBJECTS handler when that section was removed, so the handlers
    // are attached again for the next fill.
    AttachSectionHandlers();
  } catch (...) {
    // Emptying goes as far as it can; the status is restored below in any case.
  }
  // Clear called by a load must leave the load running. Any other earlier status becomes
  // stDefault.
  FStatus = Old == stLoading ? stLoading : stDefault;
}

void TkvDXFConverter::ClearBlocksKeepLayouts() {
  const TConvStatus Old = FStatus;
  FStatus = stClearing;
  FCount = 0;
  // Puts the old status back on every way out, including the early return when there is no BLOCKS
  // section and an exception.
  struct Restore {
    TkvDXFConverter* C;
    TConvStatus S;
    ~Restore() { C->FStatus = S; }
  } R{this, Old};
  TkvDXFSection* Blocks = FBlocksSection;
  if (!Blocks) return;
  // Paper-space blocks of layouts stay (emptied); every other block goes.
  std::vector<TkvDXFEntity*> LayoutBlocks;
  for (int32_t I = 0; I < GetLayoutsCount(); ++I)
    if (TkvDXFLayout* L = GetLayout(I))
      if (TkvDXFBlock* B = L->PeekPaperSpaceBlock()) LayoutBlocks.push_back(B);
  // The blocks are sorted into two lists before any is removed, since removal shifts the indices
  // of the loop. With blocks M, A, B, P and layouts that hold M and P, Keep gets M and P, and Drop
  // gets A and B.
  std::vector<TkvDXFEntity*> Keep, Drop;
  for (int32_t I = 0; I < Blocks->GetCount(); ++I) {
    TkvDXFEntity* B = Blocks->GetEntity(I);
    auto It = std::find(LayoutBlocks.begin(), LayoutBlocks.end(), B);
    if (It != LayoutBlocks.end()) {
      LayoutBlocks.erase(It);
      Keep.push_back(B);
    } else
      Drop.push_back(B);
  }
  for (TkvDXFEntity* B : Drop) {
    Blocks->RemoveEntity(B);
    B->Free();
  }
  for (TkvDXFEntity* B : Keep)
    B->Clear(true);
}

// May be called any number of times: it sets the same handlers again on whatever the fields point
// to now. It has to run whenever one of these three fields gets a new object, or changes to that
// object's children go unseen.
void TkvDXFConverter::AttachSectionHandlers() {
  if (FTablesSection)
    FTablesSection->SetOnListNotify(
        [this](TkvDXFEntity* E, TListNotification A) { TablesSectionNotify(E, A); });
  if (FObjectsSection)
    FObjectsSection->SetOnListNotify(
        [this](TkvDXFEntity* E, TListNotification A) { ObjectsSectionNotify(E, A); });
  if (FLayouts)
    FLayouts->SetOnListNotify(
        [this](TkvDXFEntity* E, TListNotification A) { LayoutsNotify(E, A); });
}

int32_t TkvDXFConverter::CheckFileVersion(const std::string& AVersionText,
                                          TkvDWGVersion& AVersion) {
  return DWGVersionByACADVER(AVersionText, AVersion);
}

void TkvDXFConverter::StopLoading() {
  if (FSource) FPos = FSource->GetMemory();
}

// ---- section bookkeeping ----

void TkvDXFConverter::MainSectionNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  if (!AEntity) return;
  if (AAction == lnAdded) {
    // The section is recognised by its name, so the name must be set before the section is added.
    // NewNamedEntity keeps that order.
    const std::string N = AEntity->GetName();
    auto* S = dynamic_cast<TkvDXFSection*>(AEntity);
    if (!S) return;
    if (N == "BLOCKS")
      FBlocksSection = S;
    else if (N == "TABLES")
      FTablesSection = S;
    else if (N == "OBJECTS")
      FObjectsSection = S;
    AttachSectionHandlers();
    return;
  }
  if (AEntity == FBlocksSection) FBlocksSection = nullptr;
  if (AEntity == FTablesSection) FTablesSection = nullptr;
  if (AEntity == FObjectsSection) {
    // A detached OBJECTS section no longer reports its children, so emptying it later does not
    // disturb the dictionary fields. AttachSectionHandlers can turn this on again.
    FObjectsSection->SetOnListNotify(nullptr);
    FObjectsSection = nullptr;
  }
}

void TkvDXFConverter::TablesSectionNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  if (!AEntity) return;
  // Runs parallel to Names below: both must keep the same order and length, as one index serves
  // both.
  TkvDXFTable** Fields[] = {&FBlockRecords, &FLTypes, &FLayers, &FStyles, &FDimStyles, &FVPorts};
  if (AAction == lnAdded) {
    static constexpr std::string_view Names[] = {"BLOCK_RECORD", "LTYPE",    "LAYER",
                                                 "STYLE",        "DIMSTYLE", "VPORT"};
    auto* T = dynamic_cast<TkvDXFTable*>(AEntity);
    if (!T) return;
    const std::string N = AEntity->GetName();
    for (size_t I = 0; I < 6; ++I)
      if (N == Names[I]) {
        *Fields[I] = T;
        // Indices 1 to 4 are LTYPE, LAYER, STYLE and DIMSTYLE. BLOCK_RECORD at 0 and VPORT at 5 do
        // not get the flag, and the other bits of the table are kept.
        if (I >= 1 && I <= 4) T->SetInternalFlags(uint8_t(T->GetInternalFlags() | 0x02));
      }
    return;
  }
  for (TkvDXFTable** F : Fields)
    if (*F == AEntity) *F = nullptr;
  // If the VPORT table was the one removed, the loop has already nulled FVPorts. The cached
  // viewport must not outlive its table.
  if (AEntity == FVPorts || !FVPorts) FActiveVPort = nullptr;
}

void TkvDXFConverter::ObjectsSectionNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  if (!AEntity) return;
  if (AAction == lnAdded) {
    const std::string N = AEntity->GetName();
    auto* T = dynamic_cast<TkvDXFTable*>(AEntity);
    // Bound before the table test below, because the field list may be an entity of any class.
    if (N == "FIELDLIST" || N == "ACAD_FIELDLIST") FFieldList = AEntity;
    if (!T) return;
    if (N == "LAYOUTS" || N == "ACAD_LAYOUT") {
      FLayouts = T;
      AttachSectionHandlers();
    } else if (N == "IMAGEDEFS" || N == "ACAD_IMAGE_DICT")
      FImageDefs = T;
    else if (N == "MLINESTYLES" || N == "ACAD_MLINESTYLE")
      FMStyles = T;
    else if (N == "TABLESTYLES" || N == "ACAD_TABLESTYLE")
      FTableStyles = T;
    else if (N == "SORTENTS")
      FSortEntsTables = T;
    return;
  }
  // Tells the fixed dictionaries from other objects. Only an unknown object can be the extension
  // dictionary of a layer, and then the layers that point to it must drop the link. During Clear
  // this search is skipped.
  bool Known = false;
  for (TkvDXFTable** F : {&FLayouts, &FImageDefs, &FMStyles, &FTableStyles, &FSortEntsTables})
    if (*F == AEntity) {
      *F = nullptr;
      Known = true;
    }
  if (FFieldList == AEntity) {
    FFieldList = nullptr;
    Known = true;
  }
  if (Known || !FLayers || FStatus == stClearing) return;
  for (int32_t I = 0; I < FLayers->GetCount(); ++I) {
    TkvDXFEntity* L = FLayers->GetEntity(I);
    if (L->GetDictionary() == AEntity) L->SetDictionary(nullptr);
  }
}

void TkvDXFConverter::LayoutsNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  if (FStatus == stDestroying) return; // listeners may be gone already
  if (AAction == lnAdded) {
    if (FOnLayoutAdd) FOnLayoutAdd(AEntity);
  } else if (FOnLayoutRemove)
    FOnLayoutRemove(AEntity);
}

void TkvDXFConverter::EntityChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  if (FMapEntities) FMapEntities->UnActivateRegister();
  // Clear empties the entity dictionary first, so the removals it causes later skip this step.
  if (AAction != lnAdded && AEntity && FEntityDictionary && FEntityDictionary->GetCount() > 0)
    AEntity->SetDictionary(nullptr);
}

// ---- sections and entries ----

TkvDXFGroup* TkvDXFConverter::GetSection(TConvSection AIndex) const {
  switch (AIndex) {
  case csTables:
    return FTablesSection;
  case csBlocks:
    return FBlocksSection;
  // Has no field of its own: the answer is the block of layout 0, looked up on each call.
  case csEntities:
    return GetModelSpaceBlock();
  case csLTypes:
    return FLTypes;
  case csLayers:
    return FLayers;
  case csStyles:
    return FStyles;
  case csDimStyles:
    return FDimStyles;
  case csBlockRecords:
    return FBlockRecords;
  case csVPorts:
    return FVPorts;
  case csMLineStyles:
    return FMStyles;
  case csImageDefs:
    return FImageDefs;
  case csLayouts:
    return FLayouts;
  case csTableStyles:
    return FTableStyles;
  case csObjects:
    return FObjectsSection;
  }
  return nullptr;
}

// Changes only the pointer: the tree is not touched and the former object is not freed. Null
// clears the pointer. An object of the wrong kind throws before anything is changed, and
// csEntities and csMLineStyles are ignored without an error.
void TkvDXFConverter::SetSection(TConvSection AIndex, TkvDXFGroup* AValue) {
  if (AIndex == csEntities || AIndex == csMLineStyles || AIndex >= ConvSectionCount) return;
  const bool IsSection = AIndex == csTables || AIndex == csBlocks || AIndex == csObjects;
  if (AValue && (IsSection ? dynamic_cast<TkvDXFSection*>(AValue) == nullptr
                           : dynamic_cast<TkvDXFTable*>(AValue) == nullptr))
    throw EInvalidCast("Invalid class typecast");
  auto* T = IsSection ? nullptr : static_cast<TkvDXFTable*>(AValue);
  auto* S = IsSection ? static_cast<TkvDXFSection*>(AValue) : nullptr;
  switch (AIndex) {
  case csTables:
    FTablesSection = S;
    break;
  case csBlocks:
    FBlocksSection = S;
    break;
  case csObjects:
    FObjectsSection = S;
    break;
  case csLTypes:
    FLTypes = T;
    break;
  case csLayers:
    FLayers = T;
    break;
  case csStyles:
    FStyles = T;
    break;
  case csDimStyles:
    FDimStyles = T;
    break;
  case csBlockRecords:
    FBlockRecords = T;
    break;
  case csVPorts:
    FVPorts = T;
    // The cached active viewport belongs to the former table.
    FActiveVPort = nullptr;
    break;
  case csImageDefs:
    FImageDefs = T;
    break;
  case csLayouts:
    FLayouts = T;
    break;
  case csTableStyles:
    FTableStyles = T;
    break;
  default:
    break;
  }
  if (IsSection || AIndex == csLayouts) AttachSectionHandlers();
}

int32_t TkvDXFConverter::GetCount(TConvSection AIndex) const {
  TkvDXFGroup* S = GetSection(AIndex);
  return S ? S->GetCount() : 0;
}

TkvDXFEntity* TkvDXFConverter::ChildOf(TConvSection ASection, int32_t I) const {
  TkvDXFGroup* S = GetSection(ASection);
  if (!S || I < 0 || I >= S->GetCount()) return nullptr;
  return S->GetEntity(I);
}

TkvDXFEntity* TkvDXFConverter::NewEntity(TkvDXFEntity* AOwner, TkvDXFEntityClass AClass) {
  return NewNamedEntity(AOwner, AClass, {});
}

// An entry found by name is returned whatever its class, so callers that need a certain type must
// cast and check. Without an owner the caller receives a new object that it must free.
TkvDXFEntity* TkvDXFConverter::NewNamedEntity(TkvDXFEntity* AOwner, TkvDXFEntityClass AClass,
                                              const std::string& AName) {
  // Unnamed objects are never shared: an empty name always makes a new one.
  if (AOwner && !AName.empty())
    if (TkvDXFEntity* E = AOwner->FindEntByName(AName)) return E;
  if (!AClass) return nullptr;
  TkvEntityPtr<> E(AClass->Create());
  if (!E) return nullptr;
  // OnCreate is raised while the entity still has no document, name or owner. The smart pointer
  // frees it if the handler throws.
  DoCreate(E.get());
  E->SetConverter(this);
  // Must come before AddChild, since the section handlers choose their field by name.
  if (!AName.empty()) E->SetName(AName);
  return AOwner ? AddChild(AOwner, std::move(E)) : E.release();
}

TkvDXFTable* TkvDXFConverter::NewNamedTable(const std::string& AName, TkvDXFEntityClass AClass) {
  TkvDXFEntity* E =
      NewNamedEntity(FTablesSection, AClass ? AClass : &TkvDXFTable::StaticClass(), AName);
  if (E) Loads(E);
  return dynamic_cast<TkvDXFTable*>(E);
}

TkvDXFTable* TkvDXFConverter::NewDefaultTable(TConvSection AIndex) {
  const TkvSectionInfo& Info = GetSectionInfo(AIndex);
  return NewNamedTable(std::string(Info.Name), Info.ContainerClass);
}

// Finds or creates: a missing container is made first, then a missing entry, and each new object
// goes through Loads. Callers that only want to look must use another lookup, such as LTypeByName.
TkvDXFEntity* TkvDXFConverter::TableItemByName(const std::string& AName, TConvSection AIndex) {
  if (AIndex >= ConvSectionCount) return nullptr;
  TkvDXFGroup* C = GetSection(AIndex);
  if (!C) {
    const TkvSectionInfo& Info = GetSectionInfo(AIndex);
    TkvDXFEntity* NewC;
    // Picks the parent: the three sections go under FMain, dictionaries under OBJECTS, everything
    // else under TABLES. The range test below relies on csMLineStyles to csTableStyles being
    // neighbours in the enum.
    if (AIndex == csTables || AIndex == csBlocks || AIndex == csObjects)
      NewC = NewNamedEntity(FMain, Info.ContainerClass, std::string(Info.Name));
    else if (AIndex == csBlockRecords)
      NewC = NewNamedEntity(FTablesSection, Info.ContainerClass, std::string(Info.Name));
    else if (AIndex >= csMLineStyles && AIndex <= csTableStyles)
      NewC = NewNamedEntity(FObjectsSection, Info.ContainerClass, std::string(Info.Name));
    else
      NewC = NewNamedTable(AIndex == csEntities ? std::string() : std::string(Info.Name),
                           Info.ContainerClass);
    if (!NewC) return nullptr;
    Loads(NewC);
    auto* G = dynamic_cast<TkvDXFGroup*>(NewC);
    if (G && AIndex != csMLineStyles) SetSection(AIndex, G);
    // Asked again instead of using the new object directly, because the field may have been set by
    // SetSection or, for csMLineStyles, only by ObjectsSectionNotify.
    C = GetSection(AIndex);
    if (!C) return nullptr;
  }
  TkvDXFEntity* E = C->FindEntByName(AName);
  if (!E) {
    E = NewNamedEntity(C, GetConvSectionItemClass(AIndex), AName);
    if (E) Loads(E);
  }
  return E;
}

TkvDXFLayer* TkvDXFConverter::LayerByName(const std::string& AName) {
  // Every entity's load asks for the same layer: found, it needs no other step.
  if (TkvDXFEntity* E = nullptr; FLayers && FLayers->Recalls(AName, E) && E)
    return EntityCast<TkvDXFLayer>(E);
  return EntityCast<TkvDXFLayer>(TableItemByName(AName, csLayers));
}

TkvDXFEntity* TkvDXFConverter::DimensionStyleByName(const std::string& AName) {
  return TableItemByName(AName, csDimStyles);
}

TkvDXFEntity* TkvDXFConverter::TableStyleByName(const std::string& AName) {
  return TableItemByName(AName, csTableStyles);
}

// An empty name means STANDARD. Only the letters a to z are raised, so "Arial" is looked up and
// created as "ARIAL", while bytes outside ASCII stay as they are.
TkvDXFEntity* TkvDXFConverter::StyleByName(const std::string& AName) {
  std::string N = AName.empty() ? std::string("STANDARD") : AName;
  for (char& Ch : N)
    if (Ch >= 'a' && Ch <= 'z') Ch = char(Ch - 'a' + 'A');
  return TableItemByName(N, csStyles);
}

// An existing line type is returned unchanged, and AParts and AIsUniform are then ignored.
TkvDXFLineType* TkvDXFConverter::AddLineType(const std::string& AName, bool AIsUniform,
                                             const std::vector<double>& AParts) {
  if (TkvDXFLineType* LT = LTypeByName(AName)) return LT;
  auto* LT = dynamic_cast<TkvDXFLineType*>(TableItemByName(AName, csLTypes));
  if (!LT) return nullptr;
  for (double D : AParts)
    LT->AddDashElement(D, 1.0);
  if (TkvLines* Lines = LT->GetLines()) Lines->SetIsUniform(AIsUniform);
  // TableItemByName already loaded the entry, but before it had any dashes, so it is loaded once
  // more.
  Loads(LT);
  return LT;
}

// ---- source and progress ----

void TkvDXFConverter::SetSourceStream(TStream& S) {
  // Readers scan up to the limit and may look at the terminator behind it.
  static constexpr uint8_t Terminator[] = {'\r', '\n', 0, 0};
  // Only the bytes from the current position on are taken. At position 100 of 1100 bytes, Len
  // becomes 1000, FLimit is FPos + 1000, and the terminator starts exactly at FLimit.
  const int64_t Pos = S.GetPosition(), Size = S.GetSize();
  std::unique_ptr<TCustomMemoryStream> M;
  size_t Len = 0;
  // A file's pages are read where the system caches them: a large drawing is not copied, and
  // fresh memory for a copy costs more than the read.
  if (auto* F = dynamic_cast<TFileStream*>(&S);
      F && F->GetMemoryView() && TMappedFileStream::CanMap(Pos, Size))
    try {
      auto Mapped = std::make_unique<TMappedFileStream>(*F, Pos, Terminator);
      // A load that may use the cores lets one of them take the first access to every page.
      if (FLoadThreads != 1) Mapped->ReadAhead();
      M = std::move(Mapped);
      Len = size_t(M->GetSize());
      // A mapping does not move the stream, so the position is set to the end as if the data had
      // been read.
      S.SetPosition(Size);
    } catch (const EFOpenError&) {
      // Copied below.
    }
  if (!M) {
    std::vector<uint8_t> Bytes;
    if (Size > Pos) {
      // Leaves room for the terminator, so appending it later does not move the whole buffer.
      Bytes.reserve(size_t(Size - Pos) + sizeof(Terminator));
      PrefaultPages(Bytes.data(), Bytes.capacity());
    }
    if (const uint8_t* View = S.GetMemoryView(); View && Size > Pos) {
      Bytes.insert(Bytes.end(), View + Pos, View + Size);
      S.SetPosition(Size);
    } else if (Size > Pos) {
      Bytes.resize(size_t(Size - Pos) + sizeof(Terminator));
      // Shrinks to what was really read, so a short read gives a shorter source and no bytes that
      // never came from the stream.
      Bytes.resize(size_t(S.Read(Bytes.data(), Size - Pos)));
    }
    // Taken before the terminator is appended, which keeps those four bytes behind the limit.
    Len = Bytes.size();
    Bytes.insert(Bytes.end(), std::begin(Terminator), std::end(Terminator));
    M = std::make_unique<TMemoryStream>(std::move(Bytes));
  }
  // The old source goes only now, so if building the new one throws, the document keeps what it
  // had.
  ReleaseSource();
  FSource = M.release();
  FOwnSource = true;
  FPos = FSource->GetMemory();
  FLimit = FPos + Len;
}

// FOwnSource keeps its value, so it also applies to the next stream given to SetSource. The three
// reading pointers are cleared because they point into the released memory.
void TkvDXFConverter::ReleaseSource() {
  if (FOwnSource) delete FSource;
  FSource = nullptr;
  FPos = FLimit = FHeadEnd = nullptr;
}

void TkvDXFConverter::SetSource(TCustomMemoryStream* AValue) {
  if (AValue == FSource) return;
  ReleaseSource();
  FSource = AValue;
  if (FSource) {
    FPos = FSource->GetMemory();
    FLimit = FPos + FSource->GetSize();
  }
}

// A change of the flag drops the current source, treated by the old flag. Call this before
// SetSource, otherwise the stream just set is lost to the document.
void TkvDXFConverter::SetOwnSource(bool AValue) {
  if (AValue == FOwnSource) return;
  ReleaseSource();
  FOwnSource = AValue;
}

int32_t TkvDXFConverter::Pos() const {
  if (!FSource || !FPos) return 0;
  return int32_t(FPos - FSource->GetMemory());
}

// During a load this is the number of bytes up to the limit, at other times FCount. The answer
// lies between 1 and INT32_MAX, so progress code can divide by it.
int32_t TkvDXFConverter::Count() const {
  int64_t N = FCount;
  if (FStatus == stLoading) N = FSource && FLimit ? FLimit - FSource->GetMemory() : 0;
  return N > 0 ? int32_t(std::min<int64_t>(N, INT32_MAX)) : 1;
}

// ---- handles ----

bool TkvDXFConverter::CheckHandle(uint64_t& AHandle) {
  // With FMaxHandle at 0x2F, a zero handle becomes 0x30 and the answer is True. A handle of 0x50
  // is kept, raises the maximum to 0x50, and the next new one is 0x51.
  if (AHandle == 0) {
    AHandle = ++FMaxHandle;
    return true;
  }
  if (AHandle > FMaxHandle) FMaxHandle = AHandle;
  return false;
}

void TkvDXFConverter::AssignHandle(TkvDXFEntity* AEntity) {
  if (!AEntity) return;
  uint64_t H = AEntity->GetHandle();
  // While a file is being read, a fresh number could clash with a handle that a later object
  // brings along. Known handles therefore only raise the maximum, and entities that need one wait
  // on the list.
  if (FStatus == stLoading && FMapEntities && FMapEntities->HasGeneratedList()) {
    if (H != 0) {
      if (H > FMaxHandle) FMaxHandle = H;
    } else if (AEntity->IsHandleRequired()) {
      AEntity->SetConverter(this);
      AddToGeneratedList(AEntity);
    }
    return;
  }
  if (CheckHandle(H)) AEntity->SetHandle(H);
}

uint64_t TkvDXFConverter::AssignPlainHandles(int32_t ACount) {
  if (ACount <= 0) return 0;
  if (FStatus == stLoading && FMapEntities && FMapEntities->HasGeneratedList()) return 0;
  // With FMaxHandle at 10 and ACount 3, the answer is 11 and the maximum becomes 13, which
  // reserves 11, 12 and 13.
  const uint64_t First = FMaxHandle + 1;
  FMaxHandle += uint64_t(ACount);
  return First;
}

void TkvDXFConverter::AssignGroupHandles(TkvDXFEntity* AGroup) {
  if (!AGroup) return;
  const int32_t N = AGroup->GetCount();
  if (FStatus == stLoading && FMapEntities && FMapEntities->HasGeneratedList()) {
    if (N == 0) return;
    // The first child decides for the whole group: either all handles raise the maximum, or the
    // group goes to the generated list at once.
    if (AGroup->GetEntity(0)->GetHandle() != 0) {
      for (int32_t I = 0; I < N; ++I)
        FMaxHandle = std::max(FMaxHandle, AGroup->GetEntity(I)->GetHandle());
    } else
      FMapEntities->AddEntitiesToGeneratedList(AGroup);
    return;
  }
  for (int32_t I = 0; I < N; ++I) {
    TkvDXFEntity* E = AGroup->GetEntity(I);
    uint64_t H = E->GetHandle();
    if (CheckHandle(H)) E->SetHandle(H);
  }
}

namespace {
void ZeroHandles(TkvDXFEntity* E) {
  E->SetHandle(0);
  for (int32_t I = 0; I < E->GetCount(); ++I)
    ZeroHandles(E->GetEntity(I));
}
} // namespace

// FMaxHandle is left alone, so handles given afterwards continue above the old ones. Tables are
// reached both through TABLES and on their own, which does no harm.
void TkvDXFConverter::ClearHandles() {
  for (int S = 0; S < ConvSectionCount; ++S) {
    if (S == csEntities) continue;
    if (TkvDXFGroup* G = GetSection(TConvSection(S))) ZeroHandles(G);
  }
}

void TkvDXFConverter::EnsureGeneratedList() {
  if (FMapEntities && !FMapEntities->HasGeneratedList()) FMapEntities->CreateGeneratedList();
}

void TkvDXFConverter::AddToGeneratedList(TkvDXFEntity* AEntity) {
  if (FMapEntities && FMapEntities->HasGeneratedList())
    FMapEntities->AddEntityToGeneratedList(AEntity);
}

bool TkvDXFConverter::RemoveFromGeneratedList(TkvDXFEntity* AEntity) {
  return FMapEntities && FMapEntities->HasGeneratedList() &&
         FMapEntities->RemoveEntityFromGeneratedList(AEntity);
}

// Once the list is gone, AssignHandle numbers entities directly again, even during a load.
void TkvDXFConverter::ApplyGeneratedList() {
  if (FMapEntities && FMapEntities->HasGeneratedList()) FMapEntities->ApplyAndFreeGeneratedList();
}

// ---- header variables and settings ----

void TkvDXFConverter::ResetHeadVarStruct() {
  FHeadVarStruct = DefaultHeadVarStruct;
  // The extras belong to the file whose header was just replaced, so they must not be written back
  // with the defaults.
  FDWGHeaderExtras.reset();
}

int32_t TkvDXFConverter::GetPointDisplayMode() const {
  return FHeadVarStruct.PointDisplayMode;
}

void TkvDXFConverter::SetPointDisplayMode(int32_t AValue) {
  FHeadVarStruct.PointDisplayMode = AValue;
}

void TkvDXFConverter::SetNumberOfPartsInCircle(int32_t AValue) {
  if (AValue == FNumberOfPartsInCircle) return;
  // A circle needs at least two parts: 0, 1 and negative values select the default, while 2 is
  // taken as given.
  FNumberOfPartsInCircle = AValue <= 1 ? GetDefaultNumberOfPartsInCircle() : AValue;
  ReloadCurves(true);
}

void TkvDXFConverter::SetNumberOfPartsInSpline(int32_t AValue) {
  if (AValue == FNumberOfPartsInSpline) return;
  FNumberOfPartsInSpline = AValue <= 1 ? GetDefaultNumberOfPartsInSpline() : AValue;
  ReloadCurves(false);
}

TFRect TkvDXFConverter::GetExtents() {
  FExtents.SetTopLeft(FHeadVarStruct.ExtMim);
  FExtents.SetBottomRight(FHeadVarStruct.ExtMax);
  return FExtents;
}

TkvDXFConverter* TkvDXFConverter::GetRootConverter() {
  TkvDXFConverter* C = this;
  // A hostile chain of owners cannot loop forever.
  for (int I = 0; C->FOwnerConverter && C->FOwnerConverter != this && I < 1000; ++I)
    C = C->FOwnerConverter;
  return C;
}

TkvDXFConverter* TkvDXFConverter::GetRootTransform3d(TFMatrix& AMatrix) {
  AMatrix = FTransform3D;
  TkvDXFConverter* C = this;
  // Ends at the root, when the chain comes back to this document, or after 1000 steps.
  for (int I = 0; C->FOwnerConverter && C->FOwnerConverter != this && I < 1000; ++I) {
    C = C->FOwnerConverter;
    // The outer matrix is the left operand. For a document D inside H inside R the result is built
    // as H with D, then R with that product.
    AMatrix = MultiplyMatrices(C->FTransform3D, AMatrix);
  }
  return C;
}

// Records plain pointers only: no reference is counted and nothing is owned, so the host must
// outlive the link or clear it by passing null.
void TkvDXFConverter::LinkXRefConverter(TkvDXFConverter* AXRefConverter, TkvDXFConverter* AHost,
                                        TkvDXFEntity* AXRef) {
  if (!AXRefConverter) return;
  AXRefConverter->FOwnerConverter = AHost;
  AXRefConverter->FContainerXref = AXRef;
}

TkvDXFBlock* TkvDXFConverter::GetModelSpaceBlock() const {
  TkvDXFLayout* L = GetLayout(0);
  return L ? const_cast<TkvDXFLayout*>(L)->GetPaperSpaceBlock() : nullptr;
}

TFMatrix TkvDXFConverter::GetModelRotMatrix() const {
  TkvDXFLayout* L = GetLayout(0);
  return L ? L->RotMatrix() : IdentityMatrix;
}

// The replacement name is filled in before the hook runs, so a hook that leaves it alone accepts
// Arial, or Arial Unicode MS for a big font.
void TkvDXFConverter::DoFindFont(TkvDXFEntity* AText, bool ABigFont, std::string& AFontNameNew,
                                 const std::string& AFontName) {
  AFontNameNew = ABigFont ? "Arial Unicode MS" : "Arial";
  if (FOnFindFont) FOnFindFont(AText, this, ABigFont, AFontNameNew, AFontName);
}

void TkvDXFConverter::SetLayerNameUnchecked(TkvDXFLayer* ALayer, const std::string& AName) {
  if (ALayer) ALayer->DoSetName(AName);
}
