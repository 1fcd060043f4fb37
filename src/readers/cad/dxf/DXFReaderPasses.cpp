// The passes after reading: default entries, arrow blocks and the active viewport; a layout for
// every model and paper-space block in dictionary order; the image dictionary; and the objects
// section rebuilt from the file's named dictionaries.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/Viewport.h"
#include "model/entities/DimStyle.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFReader.h"

namespace {

// The document's status is default for the passes' own creations (which then get handles at
// once) and loading again afterwards.
class TDefaultStatus {
public:
  explicit TDefaultStatus(TkvDXFConverter* C) : FConv(C), FOld(C->GetStatus()) {
    C->SetStatus(stDefault);
  }
  ~TDefaultStatus() { FConv->SetStatus(FOld); }
  TDefaultStatus(const TDefaultStatus&) = delete;
  TDefaultStatus& operator=(const TDefaultStatus&) = delete;

private:
  TkvDXFConverter* FConv;
  TConvStatus FOld;
};

// Moves the child at AFrom to ATo (ATo <= AFrom) by exchanges, which notify nobody.
void MoveChild(TkvDXFEntity* AGroup, int32_t AFrom, int32_t ATo) {
  for (int32_t I = AFrom; I > ATo; --I)
    AGroup->ExchangeEntity(I, I - 1);
}

void MoveToFront(TkvDXFEntity* AGroup, TkvDXFEntity* AEntity) {
  if (!AGroup || !AEntity) return;
  const int32_t I = AGroup->IndexOfEntity(AEntity);
  if (I > 0) MoveChild(AGroup, I, 0);
}

TkvDXFEntity* ByHandle(TkvDXFEntity* AGroup, uint64_t AHandle) {
  return AGroup && AHandle != 0 ? AGroup->FindEntByHandle(AHandle) : nullptr;
}

bool IsDictionary(const TkvDXFEntity* E) {
  return dynamic_cast<const TkvDXFTable*>(E) != nullptr;
}

TkvEntityPtr<> NewDictionary(TkvDXFConverter* AConv, const std::string& AName) {
  TkvEntityPtr<> D(NewEntity<TkvDXFDictionary>());
  AConv->DoCreate(D.get());
  D->SetName(AName);
  return D;
}

TkvEntityPtr<> NewEntry(TkvDXFConverter* AConv, const std::string& AName, uint64_t AHandle) {
  TkvEntityPtr<> E(NewEntity<TkvDXFOwneredItem>());
  AConv->DoCreate(E.get());
  E->SetName(AName);
  E->SetHandle(AHandle);
  return E;
}

// The root's entry of that name, made with a new handle when missing; nullptr when the root
// refuses it.
TkvDXFEntity* RootEntry(TkvDXFConverter* C, TkvDXFEntity* ARoot, const std::string& AName) {
  if (TkvDXFEntity* E = ARoot->FindEntByName(AName)) return E;
  TkvEntityPtr<> E = NewEntry(C, AName, 0);
  C->AssignHandle(E.get());
  return AddChild(ARoot, std::move(E));
}

// The handles given out from here on lie above every handle the root's entries name: an entry
// of a file cut short may name an object never read, above the highest handle read.
void RaiseAboveRootEntries(TkvDXFConverter* C, TkvDXFEntity* ARoot) {
  for (int32_t I = 0; I < ARoot->GetCount(); ++I)
    if (const TkvDXFEntity* E = ARoot->GetEntity(I); E && E->GetHandle() > C->GetMaxHandle())
      C->SetMaxHandle(E->GetHandle());
}

// Hands a detached object to a container; nullptr when it refused (and freed) it.
TkvDXFEntity* Place(TkvDXFEntity* AOwner, TkvDXFEntity* AEntity) {
  return AddChild(AOwner, TkvEntityPtr<>(AEntity));
}

// A layout that is freed must not take its paper-space block's entities with it.
void DetachLayoutBlocks(TkvDXFEntity* AEntity, int32_t ADepth = 0) {
  if (auto* L = dynamic_cast<TkvDXFLayout*>(AEntity)) {
    L->SetPaperSpaceBlock(nullptr);
    return;
  }
  if (!IsDictionary(AEntity) || ADepth > 8) return;
  for (int32_t I = 0; I < AEntity->GetCount(); ++I)
    DetachLayoutBlocks(AEntity->GetEntity(I), ADepth + 1);
}

void DeferFree(TkvDXFConverter* AConv, TkvDXFEntity* AEntity) {
  DetachLayoutBlocks(AEntity);
  // An object still held elsewhere (a layer's extension dictionary) goes with its last holder.
  if (TkvNamedItem* H = AEntity->GetNamedItem(); H && !H->GetOwner() && H->GetRefCount() > 0)
    return;
  AConv->DeferFree(AEntity);
}

// The block of a layout that FPapers holds, by the layout's handle or name.
int32_t FindPaperOf(const std::vector<TkvDXFBlock*>& APapers, uint64_t AHandle,
                    const std::string& AName) {
  for (int32_t J = int32_t(APapers.size()) - 1; J >= 0; --J)
    if (TkvDXFEntity* L = APapers[size_t(J)]->GetLayout();
        L && AHandle != 0 && L->GetHandle() == AHandle)
      return J;
  for (int32_t J = int32_t(APapers.size()) - 1; J >= 0; --J)
    if (TkvDXFEntity* L = APapers[size_t(J)]->GetLayout(); L && L->GetName() == AName) return J;
  return -1;
}

class TObjectsFixer {
public:
  TObjectsFixer(TkvDXFGroup* AObjects, TkvDXFConverter* AConv) : FObjects(AObjects), FConv(AConv) {}
  void Run();

private:
  TkvDXFEntity* Adopt(TkvDXFEntity* ARoot, const std::string& AName, TkvDXFEntity* ASection,
                      const std::string& ANewName);
  void Keep(TkvDXFEntity* E) {
    if (E) FKeep.push_back(E);
  }

  TkvDXFGroup* FObjects;
  TkvDXFConverter* FConv;
  std::vector<TkvDXFEntity*> FKeep;
  // A SORTENTS made here, owned until it joins the section.
  TkvEntityPtr<> FNewSortEnts;
  // The root and the dictionaries taken so far: never adopted as another dictionary's entry.
  std::unordered_set<TkvDXFEntity*> FDictionaries;
};

TkvDXFEntity* TObjectsFixer::Adopt(TkvDXFEntity* ARoot, const std::string& AName,
                                   TkvDXFEntity* ASection, const std::string& ANewName) {
  TkvDXFEntity* Entry = ARoot->FindEntByName(AName);
  if (!Entry) return nullptr;
  TkvDXFEntity* Dict = ByHandle(FObjects, Entry->GetHandle());
  // One dictionary serves one role.
  if (!IsDictionary(Dict) || FDictionaries.count(Dict)) return nullptr;
  FDictionaries.insert(Dict);
  // The document's own dictionary for the role goes, when it is still where it was made.
  if (ASection && ASection != Dict && !FDictionaries.count(ASection) &&
      FObjects->RemoveEntity(ASection))
    DeferFree(FConv, ASection);
  for (int32_t I = Dict->GetCount() - 1; I >= 0; --I) {
    TkvDXFEntity* Item = Dict->GetEntity(I);
    // A record placed in its dictionary while reading is no entry: it stays.
    if (Item && &Item->GetClass() != &TkvDXFOwneredItem::StaticClass()) continue;
    TkvDXFEntity* Obj = ByHandle(FObjects, Item->GetHandle());
    Dict->DeleteEntity(I);
    if (Obj && !FDictionaries.count(Obj) && Obj != Dict) {
      FObjects->RemoveEntity(Obj);
      Obj->SetName(Item->GetName());
      Dict->InsertEntity(I, TkvEntityPtr<>(Obj));
    }
    FConv->DeferFree(Item);
  }
  if (FObjects->IndexOfEntity(Dict) < 0 && FObjects != Dict && !Place(FObjects, Dict))
    return nullptr;
  Dict->SetName(ANewName);
  return Dict;
}

void TObjectsFixer::Run() {
  TkvDXFEntity* Root = FObjects->GetEntity(0);
  FDictionaries.insert(Root);
  Keep(Root);
  for (int32_t I = 0; I < Root->GetCount(); ++I)
    if (TkvDXFEntity* Item = Root->GetEntity(I))
      if (TkvDXFEntity* Obj = ByHandle(FObjects, Item->GetHandle()); Obj && Obj != Root)
        Obj->SetName(Item->GetName());

  Keep(Adopt(Root, "ACAD_LAYOUT", FConv->GetSection(csLayouts), "LAYOUTS"));
  TkvDXFEntity* ImageDict =
      Adopt(Root, "ACAD_IMAGE_DICT", FConv->GetSection(csImageDefs), "IMAGEDEFS");
  Keep(ImageDict);
  Keep(Adopt(Root, "ACAD_MLINESTYLE", FConv->GetSection(csMLineStyles), "MLINESTYLES"));
  Keep(Adopt(Root, "ACAD_TABLESTYLE", FConv->GetSection(csTableStyles), "TABLESTYLES"));
  Keep(Adopt(Root, "ACAD_FIELDLIST", nullptr, "FIELDLIST"));
  Keep(Adopt(Root, "ACAD_PLOTSETTINGS", nullptr, "PLOTSETTINGS"));
  Keep(Adopt(Root, "AcDbVariableDictionary", nullptr, "AcDbVariableDictionary"));

  TkvDXFEntity* SortEnts = FObjects->FindEntByName("SORTENTS");
  if (!IsDictionary(SortEnts) || FDictionaries.count(SortEnts)) {
    TDefaultStatus Status(FConv);
    FNewSortEnts = NewDictionary(FConv, "SORTENTS");
    SortEnts = FNewSortEnts.get();
    FConv->AssignHandle(SortEnts);
  }
  Keep(SortEnts);
  TkvDXFEntity* FieldList = FConv->GetFieldList();
  if (FieldList == Root) FieldList = nullptr;
  Keep(FieldList);

  // What the named dictionaries take from the objects left in the section.
  std::vector<TkvDXFEntity*> SortTables, Fields, ImageDefs;
  for (int32_t I = 0; I < FObjects->GetCount(); ++I) {
    TkvDXFEntity* E = FObjects->GetEntity(I);
    const std::string_view Cls = EntityClassName(E);
    if (Cls == "TkvDXFSortEntsTable")
      SortTables.push_back(E);
    else if (Cls == "TkvDXFField" && FieldList)
      Fields.push_back(E);
    else if (Cls == "TkvDXFImageDef" && ImageDict)
      ImageDefs.push_back(E);
  }
  std::vector<TkvDXFEntity*> Vars;
  for (const auto& [Old, New] :
       {std::pair<const char*, const char*>{"ACAD_IMAGE_VARS", "RASTERVARIABLES"},
        {"ACAD_WIPEOUT_VARS", "WIPEOUTVARIABLES"}})
    if (TkvDXFEntity* V = FObjects->FindEntByName(Old); V && !FDictionaries.count(V)) {
      V->SetName(New);
      Vars.push_back(V);
    }
  for (TkvDXFEntity* V : Vars)
    Keep(V);

  // Everything leaves the section; what nobody kept is freed once the load pass is over.
  std::unordered_set<TkvDXFEntity*> Kept(FKeep.begin(), FKeep.end());
  Kept.insert(SortTables.begin(), SortTables.end());
  Kept.insert(Fields.begin(), Fields.end());
  Kept.insert(ImageDefs.begin(), ImageDefs.end());
  while (FObjects->GetCount() > 0) {
    TkvDXFEntity* E = FObjects->DeleteEntity(FObjects->GetCount() - 1);
    if (E && !Kept.count(E)) DeferFree(FConv, E);
  }
  // (Never into itself: a hostile file may give a dictionary the class or name of its items.)
  for (TkvDXFEntity* E : SortTables)
    if (E != SortEnts) Place(SortEnts, E);
  for (TkvDXFEntity* E : Fields)
    if (E != FieldList) Place(FieldList, E);
  for (TkvDXFEntity* E : ImageDefs)
    if (E != ImageDict) Place(ImageDict, E);

  FNewSortEnts.release(); // placed with the kept objects below
  std::unordered_set<TkvDXFEntity*> Seen, Placed;
  for (TkvDXFEntity* E : FKeep)
    if (Seen.insert(E).second && Place(FObjects, E)) Placed.insert(E);
  for (TkvDXFEntity* E : {SortEnts, FieldList})
    if (E && Placed.count(E) && E->GetCount() == 0 && FObjects->RemoveEntity(E))
      FConv->DeferFree(E);
}

} // namespace

void FixObjectsSection(TkvDXFGroup* AObjects, TkvDXFConverter* AConverter) {
  if (!AObjects || !AConverter || AObjects->GetCount() == 0) return;
  TObjectsFixer(AObjects, AConverter).Run();
}

void TdxfReader::ResolveTables() {
  TkvDXFConverter* C = FConverter;
  C->TableItemByName("STANDARD", csStyles);
  for (const char* N : {"BYLAYER", "BYBLOCK", "CONTINUOUS"})
    C->TableItemByName(N, csLTypes);
  if (TkvDXFGroup* LT = C->GetSection(csLTypes)) {
    LT->SortByHandle();
    for (const char* N : {"CONTINUOUS", "BYLAYER", "BYBLOCK"})
      MoveToFront(LT, LT->FindEntByName(N));
  }
  C->LayerByName("0");
  if (TkvDXFGroup* L = C->GetSection(csLayers)) {
    L->SortByHandle();
    MoveToFront(L, L->FindEntByName("0"));
  }
  C->DimensionStyleByName("STANDARD");
  if (TkvDXFGroup* DS = C->GetSection(csDimStyles)) {
    // A style of the table generates the standard arrow blocks that dimension styles asked for.
    if (auto* Temp = AddChild(DS, MakeEntity<TkvDXFDimensionStyle>())) {
      TScopeExit Remove([DS, Temp] {
        DS->RemoveEntity(Temp);
        Temp->Free();
      });
      for (int32_t T = 0; T <= 18; ++T)
        if (IsDimStyleLinkName(ArrowBlockNames[T])) Temp->ApplyArrowType(uint8_t(T));
    }
  }
  if (!FActiveVPort)
    if (TkvDXFGroup* VP = C->GetSection(csVPorts))
      for (TkvDXFEntity* E : *VP)
        if (auto* V = dynamic_cast<TkvDXFVport*>(E); V && Utf8SameText(V->GetName(), "*ACTIVE")) {
          FActiveVPort = V;
          break;
        }
  if (FActiveVPort) C->SetActiveVPort(FActiveVPort);
}

void TdxfReader::EnsureRootDictionary() {
  TDefaultStatus Status(FConverter);
  TkvDXFGroup* Objects = FConverter->GetSection(csObjects);
  if (!Objects) return;
  if (Objects->GetCount() > 0 && IsDictionary(Objects->GetEntity(0))) return;
  // The root is the first object; anything else there gets a root in front of it.
  TkvEntityPtr<> Root = NewDictionary(FConverter, "DICTIONARY");
  FConverter->AssignHandle(Root.get());
  Objects->InsertEntity(0, std::move(Root));
}

void TdxfReader::ResolveLayouts() {
  TDefaultStatus Status(FConverter);
  TkvDXFConverter* C = FConverter;
  EnsureRootDictionary();
  TkvDXFGroup* Objects = C->GetSection(csObjects);
  TkvDXFGroup* Blocks = C->GetSection(csBlocks);
  if (!Objects || Objects->GetCount() == 0) return;
  TkvDXFEntity* Root = Objects->GetEntity(0);
  RaiseAboveRootEntries(C, Root);
  TkvDXFEntity* Entry = RootEntry(C, Root, "ACAD_LAYOUT");
  if (!Entry) return;
  TkvDXFEntity* Dict = ByHandle(Objects, Entry->GetHandle());
  if (!IsDictionary(Dict) || Dict == Root) {
    // The entry names no dictionary: it gets a new one.
    if (Dict) {
      Entry->SetHandle(0);
      C->AssignHandle(Entry);
    }
    TkvEntityPtr<> D = NewDictionary(C, "DICTIONARY");
    D->SetHandle(Entry->GetHandle());
    if (!(Dict = AddChild(Objects, std::move(D)))) return;
  }
  if (Dict->GetCount() == 0 && FPapers.empty() && Blocks)
    if (auto* B = dynamic_cast<TkvDXFBlock*>(
            C->NewNamedEntity(Blocks, &TkvDXFBlock::StaticClass(), "*MODEL_SPACE")))
      FPapers.push_back(B);
  for (size_t I = 0; I < FPapers.size(); ++I) {
    TkvDXFBlock* B = FPapers[I];
    if (B->GetLayout()) continue;
    TkvEntityPtr<> New(C->NewNamedEntity(nullptr, &TkvDXFLayout::StaticClass(),
                                         I > 0 ? "Layout" + std::to_string(I) : ""));
    C->AssignHandle(New.get());
    auto* L = dynamic_cast<TkvDXFLayout*>(AddChild(Objects, std::move(New)));
    if (!L) continue;
    L->SetPaperSpaceBlock(B);
    AddChild(Dict, NewEntry(C, L->GetName(), L->GetHandle()));
  }
  if (auto* G = dynamic_cast<TkvDXFGroup*>(Dict)) G->SortByHandle();
  if (!FPapers.empty())
    if (TkvDXFEntity* L0 = FPapers[0]->GetLayout()) {
      int32_t K = L0->GetHandle() != 0 ? Dict->IndexOfHandle(L0->GetHandle()) : -1;
      if (K < 0) K = Dict->IndexOfEntity(Dict->FindEntByName(L0->GetName()));
      if (K > 0) MoveChild(Dict, K, 0);
    }
  for (int32_t I = 0; I < Dict->GetCount(); ++I) {
    TkvDXFEntity* E = Dict->GetEntity(I);
    const int32_t J = FindPaperOf(FPapers, E->GetHandle(), E->GetName());
    if (J >= 0 && size_t(I) < FPapers.size() && size_t(J) < FPapers.size())
      std::swap(FPapers[size_t(I)], FPapers[size_t(J)]);
  }
  if (C->GetHeadVarStruct().TileMode == 0) {
    for (const char* N : {"*PAPER_SPACE", "$PAPER_SPACE"}) {
      auto It = std::find_if(FPapers.begin(), FPapers.end(),
                             [N](TkvDXFBlock* B) { return Utf8SameText(B->GetName(), N); });
      if (It != FPapers.end()) {
        C->SetDefaultLayoutIndex(int32_t(It - FPapers.begin()));
        break;
      }
    }
  }
}

void TdxfReader::EnsureImageDictionary() {
  TDefaultStatus Status(FConverter);
  TkvDXFConverter* C = FConverter;
  EnsureRootDictionary();
  TkvDXFGroup* Objects = C->GetSection(csObjects);
  if (!Objects || Objects->GetCount() == 0) return;
  TkvDXFEntity* Root = Objects->GetEntity(0);
  RaiseAboveRootEntries(C, Root);
  TkvDXFEntity* Entry = RootEntry(C, Root, "ACAD_IMAGE_DICT");
  if (Entry && !ByHandle(Objects, Entry->GetHandle())) {
    TkvEntityPtr<> D = NewDictionary(C, "DICTIONARY");
    D->SetHandle(Entry->GetHandle());
    AddChild(Objects, std::move(D));
  }
}

void TdxfReader::FreezeLater(TkvDXFViewport* AViewport, TkvDXFLayer* ALayer) {
  FFreezeLater.emplace_back(AViewport, ALayer);
}

void TdxfReader::ResolveFrozenLayers() {
  if (FFreezeLater.empty()) return;
  std::unordered_set<const TkvDXFEntity*> Layers;
  if (TkvDXFGroup* T = FConverter->GetSection(csLayers))
    for (TkvDXFEntity* E : *T)
      Layers.insert(E);
  std::unordered_map<const TkvDXFViewport*, std::vector<const TkvDXFLayer*>> Wanted;
  for (const auto& [V, L] : FFreezeLater)
    if (Layers.count(L)) Wanted[V].push_back(L);
  FFreezeLater.clear();
  if (TkvDXFGroup* Blocks = FConverter->GetSection(csBlocks))
    for (TkvDXFEntity* B : *Blocks)
      for (int32_t I = 0; I < B->GetCount(); ++I)
        if (auto* V = dynamic_cast<TkvDXFViewport*>(B->GetEntity(I)))
          if (auto It = Wanted.find(V); It != Wanted.end())
            for (const TkvDXFLayer* L : It->second)
              V->GetFrozenLayers().Add(int64_t(L->GetHandle()));
}
