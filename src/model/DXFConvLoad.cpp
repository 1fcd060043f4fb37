// The load protocol: the per-entity load sequence, the status protocol of readers, the passes
// that run after reading, the completion of documents read without tables and the Z order.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/kvColors.h"
#include "foundation/kvListsCollection.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFEntityDictionary.h"
#include "model/DXFLayout.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/entities/Arc.h"
#include "model/entities/BasePolyline.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/entities/Polyline.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "model/entities/Text.h"
#include "model/kvEntitySupportObjects.h"
#include "platform/Cores.h"
#include "platform/Prefetch.h"
#include "platform/ScopeExit.h"

namespace {

// The walks over a block's children (and the workers of the geometry pass) wait on the entities'
// memory more than they compute: each entity was made long before, on another thread. How far
// ahead a walk fetches, and how much of each child.
constexpr size_t WalkAhead = 8, WalkBytes = 128;

void FetchChildAhead(const std::vector<TkvDXFEntity*>& AChildren, size_t I) {
  if (I + WalkAhead < AChildren.size()) PrefetchBytes(AChildren[I + WalkAhead], WalkBytes);
}

// Children are taken before a walk: loading an entity may add to the list being walked.
// A polyline whose vertices are still packed: they have no objects to walk, and the load does
// for them what it would do for vertex objects.
TkvDXFPolyline* PackedPolyline(TkvDXFEntity* E) {
  const TkvCADEntities Kind = E ? TkvCADEntities(E->GetEntType() & 0x7F) : ceEntity;
  if (Kind != ceLWPolyline && Kind != cePolyline) return nullptr;
  auto* P = EntityCast<TkvDXFPolyline>(E);
  return P && P->HasPackedVertices() ? P : nullptr;
}

// Whether ChildrenOf(E) answers any: most entities have none.
bool HasChildren(const TkvDXFEntity* E) {
  return E && E->GetCount() > 0 && !PackedPolyline(const_cast<TkvDXFEntity*>(E));
}

void CopyChildren(const TkvDXFEntity* E, std::vector<TkvDXFEntity*>& R) {
  R.clear();
  if (!E || PackedPolyline(const_cast<TkvDXFEntity*>(E))) return;
  const int32_t N = E->GetCount();
  R.reserve(size_t(N));
  for (int32_t I = 0; I < N; ++I)
    R.push_back(E->GetEntity(I));
}

std::vector<TkvDXFEntity*> ChildrenOf(const TkvDXFEntity* E) {
  std::vector<TkvDXFEntity*> R;
  CopyChildren(E, R);
  return R;
}

// Whether E's children are still AChildren, read in place: the list may be large.
bool SameChildren(const TkvDXFEntity* E, const std::vector<TkvDXFEntity*>& AChildren) {
  if (!HasChildren(E) || size_t(E->GetCount()) != AChildren.size()) return false;
  for (size_t I = 0; I < AChildren.size(); ++I)
    if (E->GetEntity(int32_t(I)) != AChildren[I]) return false;
  return true;
}

// The documents of the xref entities among the blocks' children, each once.
std::vector<TkvDXFConverter*> XRefDocuments(const TkvDXFEntity* ABlocks) {
  std::vector<TkvDXFConverter*> R;
  for (TkvDXFEntity* B : ChildrenOf(ABlocks))
    for (TkvDXFEntity* E : ChildrenOf(B))
      if (auto* X = dynamic_cast<TkvDXFXrefBase*>(E))
        if (TkvDXFConverter* Doc = X->GetXRefDocument())
          if (std::find(R.begin(), R.end(), Doc) == R.end()) R.push_back(Doc);
  return R;
}

void ResolvePostOrder(TkvDXFEntity* E, TkvDXFConverter* C, TkvWalkLists& ALists) {
  if (HasChildren(E)) {
    TkvWalkList List(ALists, size_t(E->GetCount()));
    std::vector<TkvDXFEntity*>& Children = List.Items();
    CopyChildren(E, Children);
    for (size_t I = 0; I < Children.size(); ++I) {
      FetchChildAhead(Children, I);
      ResolvePostOrder(Children[I], C, ALists);
    }
  }
  E->ResolveLinks(C);
}

// Every entry's children, then the entry; the table last.
void ResolveTwoLevels(TkvDXFEntity* T, TkvDXFConverter* C) {
  for (TkvDXFEntity* Entry : ChildrenOf(T)) {
    for (TkvDXFEntity* Child : ChildrenOf(Entry))
      Child->ResolveLinks(C);
    Entry->ResolveLinks(C);
  }
  T->ResolveLinks(C);
}

// An entity whose links, once resolved, a second resolve leaves as they are: it resolves no
// more than its layer, line type, text style and block record (each kept once found, or looked
// up the same way again) and has no children of its own to resolve.
bool ResolvedForGood(const TkvDXFEntity* E) {
  static const TkvEntityClassInfo* const Plain[] = {
      &TkvDXFLine::StaticClass(),     &TkvDXFCircle::StaticClass(),
      &TkvDXFArc::StaticClass(),      &TkvDXFLWPolyline::StaticClass(),
      &TkvDXFPolyline::StaticClass(), &TkvDXFPoint::StaticClass(),
      &TkvDXFSolid::StaticClass(),    &TkvDXFEllipse::StaticClass(),
      &TkvDXFSpline::StaticClass(),   &TkvDXFText::StaticClass(),
      &TkvDXFInsert::StaticClass()};
  const TkvEntityClassInfo* K = &E->GetClass();
  return std::find(std::begin(Plain), std::end(Plain), K) != std::end(Plain) && !HasChildren(E);
}

// The layouts' table as ResolveTwoLevels walks it. A layout's block whose children all resolved
// for good is kept in ADone with its children: the blocks' walk then need not resolve them again
// (a second pass over every entity of a large model space).
void ResolveLayouts(
    TkvDXFEntity* T, TkvDXFConverter* C, TkvWalkLists& ALists,
    std::vector<std::pair<const TkvDXFEntity*, std::vector<TkvDXFEntity*>>>& ADone) {
  for (TkvDXFEntity* Entry : ChildrenOf(T)) {
    std::vector<TkvDXFEntity*> Children = ALists.Take(size_t(std::max(Entry->GetCount(), 0)));
    CopyChildren(Entry, Children);
    bool ForGood = true;
    for (size_t I = 0; I < Children.size(); ++I) {
      FetchChildAhead(Children, I);
      Children[I]->ResolveLinks(C);
      ForGood = ForGood && ResolvedForGood(Children[I]);
    }
    const auto* L = dynamic_cast<const TkvDXFLayout*>(Entry);
    if (ForGood && L && L->PeekPaperSpaceBlock() && !Children.empty())
      ADone.emplace_back(L->PeekPaperSpaceBlock(), std::move(Children));
    else
      ALists.Give(std::move(Children));
    Entry->ResolveLinks(C);
  }
  T->ResolveLinks(C);
}

// A box's middle height off AZ.
bool OffLevel(const TkvDXFEntity* E, double AZ) {
  const TFRect B = E->GetBox();
  return std::fabs(AZ - (B.Z1 + B.Z2) / 2) > 1e-6;
}

// Whether a child after the first stands off AZ, as the one-thread scan answers it. A large list
// is read on AThreads threads up to the first child that stands off or whose box the scan may
// not read there (an insert without its block: reading its box looks the block up); the scan goes
// on alone from that one.
bool AnyOffLevel(const std::vector<TkvDXFEntity*>& AItems, double AZ, size_t AThreads) {
  constexpr size_t MinItems = 8192, Chunk = 4096, None = SIZE_MAX;
  size_t From = 1;
  if (AItems.size() >= MinItems && AThreads > 1) {
    const size_t Chunks = (AItems.size() - 1 + Chunk - 1) / Chunk;
    std::vector<size_t> Hit(Chunks, None);
    std::atomic<size_t> Next{0};
    RunOnThreads(std::min(AThreads, Chunks), [&] {
      for (size_t K; (K = Next.fetch_add(1, std::memory_order_relaxed)) < Chunks;)
        for (size_t I = 1 + K * Chunk, Last = std::min(I + Chunk, AItems.size()); I < Last; ++I) {
          if (I + WalkAhead < Last) PrefetchBytes(AItems[I + WalkAhead], WalkBytes);
          const TkvDXFEntity* E = AItems[I];
          if ((E->IsInsert() && !E->GetInsertBlock()) || OffLevel(E, AZ)) {
            Hit[K] = I;
            break;
          }
        }
    });
    const auto First = std::find_if(Hit.begin(), Hit.end(), [](size_t H) { return H != None; });
    if (First == Hit.end()) return false;
    From = *First;
    if (const TkvDXFEntity* E = AItems[From]; !E->IsInsert() || E->GetInsertBlock()) return true;
  }
  return std::any_of(AItems.begin() + std::ptrdiff_t(From), AItems.end(),
                     [AZ](const TkvDXFEntity* E) { return OffLevel(E, AZ); });
}

void DiscardPrepared(TkvDXFEntity* E) {
  if (auto* T = dynamic_cast<TkvDXFText*>(E))
    T->DiscardPreparedGeometry();
  else if (auto* P = dynamic_cast<TkvCADBasePolyline*>(E))
    P->DiscardPreparedGeometry();
  else if (auto* R = dynamic_cast<TkvDXFInsert*>(E))
    R->DiscardPreparedMatrix();
}

// The geometry a curve worker makes ahead of the serial load: a curve's points and box, a block
// reference's matrix.
// Only these four classes make their curve ahead (each answers CanPrepareGeometry for itself
// alone): told by one type comparison each, not by a dynamic_cast that walks the whole hierarchy
// for every line.
bool PrepareCurveOrReference(TkvDXFEntity* E, TkvDXFConverter* C) {
  if (E->GetEntType() == ceInsert) {
    auto* R = EntityCast<TkvDXFInsert>(E);
    return R && R->PrepareMatrix();
  }
  const std::type_info& T = typeid(*E);
  TkvCADBasePolyline* P = nullptr;
  if (T == typeid(TkvDXFLWPolyline) || T == typeid(TkvDXFPolyline))
    P = static_cast<TkvDXFPolyline*>(E);
  else if (T == typeid(TkvDXFCircle) || T == typeid(TkvDXFArc))
    P = static_cast<TkvDXFCircle*>(E);
  return P && P->PrepareGeometry(C);
}

} // namespace

// The on-demand block loader of the load pass: a block whose load is in progress further up
// the call chain is not loaded again, which ends cycles of blocks that insert each other.
class TkvConverterLoader {
public:
  explicit TkvConverterLoader(TkvDXFConverter* AConv) : FConv(AConv) {}
  int32_t LoadBlock(TkvDXFEntity* ABlock) {
    if (!ABlock || !FBlocks.insert(ABlock).second) return 0;
    struct Leave {
      std::unordered_set<TkvDXFEntity*>& S;
      TkvDXFEntity* B;
      ~Leave() { S.erase(B); }
    } L{FBlocks, ABlock};
    FConv->LoadPostOrder(ABlock);
    return 0;
  }

private:
  TkvDXFConverter* FConv;
  std::unordered_set<TkvDXFEntity*> FBlocks;
};

void TkvDXFConverter::LoadPostOrder(TkvDXFEntity* E) {
  if (HasChildren(E)) LoadChildren(E);
  if (TkvDXFPolyline* P = PackedPolyline(E)) {
    // What loading vertex objects does: they take handles as AssignHandle gives them.
    const int32_t N = P->VertexCount();
    P->PackedVerticesLoaded(AssignPlainHandles(N));
    FCount += N;
  }
  Loads(E);
}

void TkvDXFConverter::LoadChildren(TkvDXFEntity* E) {
  TkvWalkList List(FWalkLists, size_t(E->GetCount()));
  std::vector<TkvDXFEntity*>& Children = List.Items();
  CopyChildren(E, Children);
  const std::vector<uint8_t> Made = PrepareGeometry(Children);
  // What a failure leaves unloaded must not keep geometry made for this pass.
  TScopeFail Discard([&Made, &Children] {
    for (size_t I = 0; I < Made.size(); ++I)
      if (Made[I]) DiscardPrepared(Children[I]);
  });
  for (size_t I = 0; I < Children.size(); ++I) {
    FetchChildAhead(Children, I);
    LoadPostOrder(Children[I]);
  }
}

unsigned TkvDXFConverter::LoadThreadCount() const {
  return FLoadThreads > 0 ? unsigned(FLoadThreads) : std::min(8u, UsableCores());
}

std::vector<uint8_t> TkvDXFConverter::PrepareGeometry(const std::vector<TkvDXFEntity*>& AItems) {
  // Below this many children the threads cost more than they save.
  constexpr size_t MinItems = 2048, Chunk = 64;
  if (AItems.size() < MinItems || FLoadThreads == 1) return {};
  const size_t Threads = std::min<size_t>(LoadThreadCount(), AItems.size() / Chunk);
  if (Threads <= 1) return {};
  // Made: made ahead. TextMade: a text whose own text is made, to be measured; the texts' first
  // step writes it, the second reads it, so that no step reads what the curves' workers write.
  std::vector<uint8_t> Made(AItems.size(), 0), TextMade(AItems.size(), 0);
  std::atomic<size_t> Next{0}, TextsDone{0};
  std::atomic_flag TextsTaken, MeasuresTaken;
  // Loaded makes again in its turn what failed here and meets the failure there.
  auto Prepare = [&](size_t I, auto&& AStep) {
    try {
      AStep();
    } catch (...) {
      Made[I] = 0;
      DiscardPrepared(AItems[I]);
    }
  };
  // The texts' two steps are two workers' at most, each in the order of the list: the document's
  // fonts serve one thread at a time; the measurements follow the texts made.
  // How far ahead the texts' workers fetch: the entities to be typed, the texts to be measured.
  constexpr size_t TypesAhead = 16, TextsAhead = 4;
  auto MakeTexts = [&] {
    for (size_t I = 0; I < AItems.size(); TextsDone.store(++I, std::memory_order_release)) {
      if (I + TypesAhead < AItems.size()) PrefetchBytes(AItems[I + TypesAhead], 64);
      if (AItems[I]->GetEntType() == ceText)
        Prepare(I, [&] {
          auto* T = dynamic_cast<TkvDXFText*>(AItems[I]);
          TextMade[I] = T && T->PrepareText(this);
        });
    }
  };
  auto MeasureTexts = [&] {
    // Texts before Ahead were fetched already; Fetched of them are not measured yet.
    size_t Ahead = 0, Fetched = 0;
    for (size_t I = 0; I < AItems.size(); ++I) {
      size_t Done;
      while ((Done = TextsDone.load(std::memory_order_acquire)) <= I)
        std::this_thread::yield();
      if (!TextMade[I]) continue;
      if (I < Ahead)
        --Fetched;
      else
        Ahead = I + 1;
      for (; Fetched < TextsAhead && Ahead < Done; ++Ahead)
        if (TextMade[Ahead]) {
          PrefetchBytes(AItems[Ahead], sizeof(TkvDXFText));
          ++Fetched;
        }
      Prepare(I, [&] {
        static_cast<TkvDXFText*>(AItems[I])->PrepareMeasure(this);
        Made[I] = 1;
      });
    }
  };
  auto Work = [&] {
    if (!TextsTaken.test_and_set()) MakeTexts();
    if (!MeasuresTaken.test_and_set()) MeasureTexts();
    for (size_t First; (First = Next.fetch_add(Chunk)) < AItems.size();)
      for (size_t I = First, Last = std::min(First + Chunk, AItems.size()); I < Last; ++I) {
        if (I + TypesAhead < Last) PrefetchBytes(AItems[I + TypesAhead], 128);
        if (AItems[I]->GetEntType() != ceText)
          Prepare(I, [&] { Made[I] = PrepareCurveOrReference(AItems[I], this); });
      }
  };
  RunOnThreads(Threads, Work);
  return Made;
}

void TkvDXFConverter::Loads(TkvDXFEntity* E) {
  if (!E) return;
  E->BindAndLoad(this);
  ++FCount;
  Touch();
}

void TkvDXFConverter::LoadsGroup(TkvDXFEntity* E) {
  if (!E) return;
  Touch();
  AssignGroupHandles(E);
  const std::vector<TkvDXFEntity*> Children = ChildrenOf(E);
  for (TkvDXFEntity* Child : Children)
    Child->Loaded(this);
  FCount += int32_t(Children.size());
}

void TkvDXFConverter::LoadsByClasses(const std::vector<TkvDXFEntityClass>& AEntityClasses) {
  if (!FBlocksSection || FInLoadsByClasses) return;
  Touch();
  FInLoadsByClasses = true;
  TScopeExit Done([this] { FInLoadsByClasses = false; });
  for (TkvDXFEntityClass Cls : AEntityClasses) {
    if (!Cls) continue;
    for (TkvDXFEntity* B : ChildrenOf(FBlocksSection))
      for (TkvDXFEntity* E : ChildrenOf(B))
        if (E->GetClass().InheritsFrom(*Cls)) E->BindAndLoad(this);
  }
  // Each xref document gets the whole call once (not once per class).
  for (TkvDXFConverter* Doc : XRefDocuments(FBlocksSection))
    Doc->LoadsByClasses(AEntityClasses);
}

void TkvDXFConverter::ReloadCurves(bool ACircles) {
  if (FStatus == stEditing || !FBlocksSection) return;
  std::vector<TkvDXFEntity*> Blocks;
  for (int32_t I = 0; I < FBlocksSection->GetCount(); ++I)
    Blocks.push_back(FBlocksSection->GetEntity(I));
  for (TkvDXFEntity* B : Blocks) {
    std::vector<TkvDXFEntity*> Children;
    for (int32_t I = 0; I < B->GetCount(); ++I)
      Children.push_back(B->GetEntity(I));
    for (TkvDXFEntity* E : Children)
      if (IsCurveOfFamily(E, ACircles)) E->BindAndLoad(this);
  }
  // An xref document reloads in turn; one whose count already matches stops a cycle.
  for (TkvDXFConverter* Doc : XRefDocuments(FBlocksSection))
    if (ACircles)
      Doc->SetNumberOfPartsInCircle(FNumberOfPartsInCircle);
    else
      Doc->SetNumberOfPartsInSpline(FNumberOfPartsInSpline);
}

void TkvDXFConverter::DoExtents() {
  Touch();
  FBoxesFromLoad.clear();
  for (int32_t I = 0; I < GetLayoutsCount(); ++I)
    if (TkvDXFLayout* L = GetLayout(I)) L->BindAndLoad(this);
}

void TkvDXFConverter::DoExtentsAfterRead() {
  // A layout made or given another block after the load pass has no box of it yet.
  bool Current = !FBoxesFromLoad.empty();
  for (int32_t I = 0; Current && I < GetLayoutsCount(); ++I) {
    const TkvDXFLayout* L = GetLayout(I);
    Current =
        !L || std::find(FBoxesFromLoad.begin(), FBoxesFromLoad.end(),
                        std::pair{L, static_cast<const TkvDXFBlock*>(L->PeekPaperSpaceBlock())}) !=
                  FBoxesFromLoad.end();
  }
  FBoxesFromLoad.clear();
  if (!Current) DoExtents();
}

void TkvDXFConverter::SetLoading(bool ALoading, const uint8_t* APos) {
  if (ALoading) {
    FBoxesFromLoad.clear();
    if (FStatus != stLoading && FMapEntities && FMapEntities->HasGeneratedList()) ClearHandles();
    FStatus = stLoading;
  } else {
    FStatus = stDefault;
    InitializeSectionsEnd();
  }
  FPos = APos ? APos + 1 : nullptr;
}

void TkvDXFConverter::InitializeSectionsBegin() {
  for (int S = csLTypes; S <= csVPorts; ++S)
    if (TkvDXFTable* T = NewDefaultTable(TConvSection(S))) SetSection(TConvSection(S), T);
  FillMainSection();
}

void TkvDXFConverter::InitializeSectionsEnd() {
  if (!FLTypes) NewNamedTable("LTYPE");
  for (const char* N : {"BYLAYER", "BYBLOCK", "CONTINUOUS"})
    TableItemByName(N, csLTypes);
  if (!FHeadVarStruct.TextStyle.empty()) TableItemByName(FHeadVarStruct.TextStyle, csStyles);
  if (!FHeadVarStruct.DimStyle.empty())
    if (TkvDXFEntity* D = TableItemByName(FHeadVarStruct.DimStyle, csDimStyles))
      if (TkvStyleItem* TS = D->GetTextStyleItem(); TS && !TS->GetItem()) {
        const std::string& N = FHeadVarStruct.DimTextStyle;
        if (TkvDXFEntity* S = TableItemByName(N.empty() ? "STANDARD" : N, csStyles)) TS->SetItem(S);
      }
  TableItemByName("STANDARD", csStyles);
  TableItemByName("STANDARD", csDimStyles);
  for (int S = csTables; S <= csVPorts; ++S) {
    if (S == csEntities) continue;
    TkvDXFGroup* G = GetSection(TConvSection(S));
    if (!G) {
      if (S == csTables || S == csBlocks) {
        const TkvSectionInfo& Info = GetSectionInfo(TConvSection(S));
        G = dynamic_cast<TkvDXFGroup*>(
            NewNamedEntity(FMain, Info.ContainerClass, std::string(Info.Name)));
      } else
        G = NewDefaultTable(TConvSection(S));
    }
    if (G) G->BindAndLoad(this);
  }
  if (FLayers) {
    TkvDXFLineType* Continuous = LTypeByName("CONTINUOUS");
    for (TkvDXFEntity* E : ChildrenOf(FLayers))
      if (auto* L = dynamic_cast<TkvDXFLayer*>(E); L && !L->GetLineTypeRef())
        L->SetLineType(Continuous);
  }
  if (GetLayoutsCount() > 1)
    if (TkvDXFLayout* L1 = GetLayout(1)) CleaningLayouts(L1->IsEmpty());
  ApplyGeneratedList();
}

void TkvDXFConverter::FillMainSection() {
  if (!FMain) return;
  // The document's own sections and dictionaries, detached and handed back; a table refuses
  // only the sequence end, so the document's fields stay valid.
  auto AddTo = [](TkvDXFEntity* AOwner, TkvDXFEntity* E) {
    if (AOwner && E && E->GetOwner() != AOwner && AOwner->IndexOfEntity(E) < 0)
      AOwner->AddEntity(TkvEntityPtr<>(E));
  };
  AddTo(FMain, FTablesSection);
  AddTo(FMain, FBlocksSection);
  AddTo(FMain, FObjectsSection);
  AddTo(FTablesSection, FBlockRecords);
  for (TkvDXFEntity* D :
       {static_cast<TkvDXFEntity*>(FImageDefs), static_cast<TkvDXFEntity*>(FMStyles),
        static_cast<TkvDXFEntity*>(FLayouts), static_cast<TkvDXFEntity*>(FTableStyles), FFieldList})
    AddTo(FObjectsSection, D);
}

void TkvDXFConverter::ResolveLinksAfterRead() {
  if (!FMain) return;
  // The lists are kept for the load pass that follows; a failure ends that.
  TScopeFail Release([this] { FWalkLists.Release(); });
  FMain->ResolveLinks(this);
  if (TkvDXFEntity* H = FMain->FindEntByName("HEADER")) H->ResolveLinks(this);
  for (TkvDXFTable* T : {FStyles, FLTypes, FLayers, FDimStyles, FBlockRecords}) {
    if (!T) continue;
    const bool Sort = T == FLTypes || T == FLayers;
    ResolveTwoLevels(T, this);
    if (Sort) T->SortByHandle();
  }
  std::vector<std::pair<const TkvDXFEntity*, std::vector<TkvDXFEntity*>>> Done;
  if (FObjectsSection)
    for (TkvDXFEntity* E : ChildrenOf(FObjectsSection)) {
      if (E == FLayouts)
        ResolveLayouts(E, this, FWalkLists, Done);
      else
        ResolvePostOrder(E, this, FWalkLists);
    }
  TScopeExit GiveBack([this, &Done] {
    for (auto& D : Done)
      FWalkLists.Give(std::move(D.second));
  });
  if (!FBlocksSection) return;
  // A layout's block resolved for good is resolved itself only, if it still holds those children.
  for (TkvDXFEntity* B : ChildrenOf(FBlocksSection)) {
    const auto It =
        std::find_if(Done.begin(), Done.end(), [B](const auto& D) { return D.first == B; });
    if (It != Done.end() && SameChildren(B, It->second))
      B->ResolveLinks(this);
    else
      ResolvePostOrder(B, this, FWalkLists);
  }
  FBlocksSection->ResolveLinks(this);
}

void TkvDXFConverter::ApplyLayerXRecColors() {
  if (!FEntityDictionary) return;
  FEntityDictionary->Filter([this](uint64_t H, TkvDictionaryItem& Item) {
    auto* Layer = dynamic_cast<TkvDXFLayer*>(Item.GetEntity());
    if (!Layer) return true;
    TkvDXFEntity* Dict = FObjectsSection ? FObjectsSection->FindEntByHandle(H) : nullptr;
    Item.SetItem(Dict);
    if (!Dict) return false;
    std::vector<TkvXRecItem> Items;
    if (TkvDXFEntity* X = Dict->FindEntByName("ACAD_XREC_ROUNDTRIP");
        X && GetXRecordItems && GetXRecordItems(X, Items)) {
      std::string Key;
      for (const TkvXRecItem& It : Items) {
        if (It.Kind == xkString && It.Code == 102)
          Key = It.Text;
        else if (It.Kind == xkInt16 && It.Code == 70 && Key == "COLORACI") {
          TkvColorCAD C;
          MakeColorCAD(acIndexColor, uint32_t(It.Value & 0xFF), C);
          Layer->SetColorCAD(C);
          Key.clear();
        } else if (It.Kind == xkInt && It.Code == 90 && Key == "COLORTRUE") {
          TkvColorCAD C;
          MakeColorCAD(acRGBColor, SwapRedBlue(TColor(uint32_t(It.Value))), C);
          Layer->SetColorCAD(C);
          Key.clear();
        }
      }
    }
    return true;
  });
}

void TkvDXFConverter::LoadAfterRead() {
  FStatus = stDefault;
  FBoxesFromLoad.clear();
  TScopeExit Release([this] { FWalkLists.Release(); });
  for (TkvDXFTable* T : {FStyles, FLTypes, FLayers, FDimStyles})
    if (T)
      for (TkvDXFEntity* E : ChildrenOf(T))
        Loads(E);
  if (FObjectsSection)
    for (TkvDXFEntity* E : ChildrenOf(FObjectsSection))
      if (E != FLayouts) LoadPostOrder(E);
  TkvConverterLoader Loader(this);
  FOnLoad = [&Loader](TkvDXFEntity* B) { return Loader.LoadBlock(B); };
  struct Unhook {
    TkvCADEntityProc& P;
    ~Unhook() { P = nullptr; }
  } U{FOnLoad};
  if (FBlocksSection)
    for (TkvDXFEntity* E : ChildrenOf(FBlocksSection))
      if (auto* B = dynamic_cast<TkvDXFBlock*>(E); B && !B->GetLayout()) Loader.LoadBlock(B);
  // A layout takes the box its block's load walk found, unless a block with entities loaded
  // after that walk (its loads could change what the walk saw).
  auto Share = [this](int32_t AUpTo, bool AValue) {
    for (int32_t I = 0; I < AUpTo && I < GetLayoutsCount(); ++I)
      if (TkvDXFLayout* L = GetLayout(I)) L->ShareBlockWalk(AValue && L->GetConverter() == this);
  };
  TScopeExit Unshare([&Share] { Share(INT32_MAX, false); });
  Share(INT32_MAX, true);
  for (int32_t I = 0; I < GetLayoutsCount(); ++I)
    if (TkvDXFLayout* L = GetLayout(I))
      if (TkvDXFBlock* B = L->GetPaperSpaceBlock()) {
        LoadPostOrder(B);
        if (B->GetCount() > 0) Share(I, false);
      }
  for (int32_t I = 0; I < GetLayoutsCount(); ++I)
    Loads(GetLayout(I));
  for (int32_t I = 0; I < GetLayoutsCount(); ++I)
    if (const TkvDXFLayout* L = GetLayout(I))
      FBoxesFromLoad.emplace_back(L, L->PeekPaperSpaceBlock());
}

void TkvDXFConverter::CleaningLayouts(bool ADeletePSpace) {
  if (!FLayouts) return;
  for (int32_t I = 2; I < GetLayoutsCount();) {
    TkvDXFLayout* L = GetLayout(I);
    if (L && L->IsEmpty()) {
      FLayouts->DeleteEntity(I);
      L->Free();
    } else
      ++I;
  }
  if (ADeletePSpace && GetLayoutsCount() > 1) {
    TkvDXFEntity* L = FLayouts->DeleteEntity(1);
    if (L) L->Free();
  }
}

void TkvDXFConverter::DeferFree(TkvDXFEntity* AEntity) {
  if (AEntity) FDeferredFree.push_back(AEntity);
}

void TkvDXFConverter::FreeDeferred() {
  std::vector<TkvDXFEntity*> L = std::move(FDeferredFree);
  FDeferredFree.clear();
  for (TkvDXFEntity* E : L)
    E->Free();
}

void TkvDXFConverter::SortEntities() {
  if (!FSortEntsTables || FSortEntsTables->GetCount() == 0) {
    SortEntitiesInZDepth();
    return;
  }
  for (TkvDXFEntity* T : ChildrenOf(FSortEntsTables)) {
    TkvDXFEntity* Obj = SortEntsHooks.GetSortObject ? SortEntsHooks.GetSortObject(T) : nullptr;
    if (auto* R = dynamic_cast<TkvDXFBlockRecord*>(Obj)) Obj = R->GetBlock();
    if (Obj) SortEntitiesByHandle(T, Obj);
  }
}

bool TkvDXFConverter::SortEntitiesByHandle(TkvDXFEntity* ATable, TkvDXFEntity* ABlock) {
  if (!ATable || !ABlock || !SortEntsHooks.SortEntities) return false;
  return SortEntsHooks.SortEntities(ATable, ABlock);
}

int32_t TkvDXFConverter::CompareEntitiesByZ(const TkvDXFEntity* A, const TkvDXFEntity* B) {
  const TFRect BA = A->GetBox(), BB = B->GetBox();
  const double D = (BA.Z1 + BA.Z2) - (BB.Z1 + BB.Z2);
  if (D > 1e-6) return 1;
  if (D < -1e-6) return -1;
  return 0;
}

bool TkvDXFConverter::SortEntitiesInZDepth() {
  TkvDXFBlock* Block = GetModelSpaceBlock();
  if (!Block || Block->GetCount() < 2) return false;
  std::vector<TkvDXFEntity*> Items = ChildrenOf(Block);
  const TFRect B0 = Items[0]->GetBox();
  const double Z0 = (B0.Z1 + B0.Z2) / 2;
  const bool Differs = AnyOffLevel(Items, Z0, FLoadThreads == 1 ? 1 : LoadThreadCount());
  if (!Differs) return false;
  // Stable: entities of equal height keep their file order.
  std::stable_sort(Items.begin(), Items.end(),
                   [](TkvDXFEntity* A, TkvDXFEntity* B) { return CompareEntitiesByZ(A, B) < 0; });
  // Applied by exchanges, which leave ownership and notifications alone.
  std::unordered_map<TkvDXFEntity*, int32_t> At;
  At.reserve(size_t(Block->GetCount()));
  for (int32_t I = 0; I < Block->GetCount(); ++I)
    At[Block->GetEntity(I)] = I;
  for (int32_t I = 0; I < int32_t(Items.size()); ++I) {
    TkvDXFEntity* Want = Items[size_t(I)];
    TkvDXFEntity* Here = Block->GetEntity(I);
    if (Here == Want) continue;
    const int32_t J = At[Want];
    Block->ExchangeEntity(I, J);
    At[Want] = I;
    At[Here] = J;
  }
  return true;
}
