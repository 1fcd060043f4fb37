/*
 * Checks the passes that turn freshly read data into a usable document: completing tables,
 * resolving links, loading blocks and entities, and sorting them. RunReaderProtocol runs these
 * passes in the order a reader uses, while other tests call a single pass on a small document. The
 * test entities count their loads and carry a tag, which lets a test see what was loaded, how
 * often and in what order.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "DocTestSupport.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvListsCollection.h"
#include "model/DXFEntityDictionary.h"
#include "model/DXFTableItems.h"
#include "model/entities/Circle.h"
#include "platform/SettingScope.h"

namespace {

TkvDXFBlock* AddBlock(TkvDXFConverter* C, const std::string& AName) {
  return dynamic_cast<TkvDXFBlock*>(
      C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), AName));
}

// The owner takes over the insert, and the returned pointer is only for looking at it. ABlock may
// be null, which gives an insert that refers to nothing.
TTestInsert* AddInsert(TkvDXFEntity* AOwner, TkvDXFBlock* ABlock) {
  auto* I = NewEntity<TTestInsert>();
  I->Block = ABlock;
  AOwner->AddEntity(TkvEntityPtr<>(I));
  return I;
}

// What a reader of a format with tables does around reading.
void RunReaderProtocol(TkvDXFConverter* C, const std::function<void()>& ARead) {
  // Clearing comes first, so a test has to make its blocks inside ARead and not before the call.
  C->Clear();
  // The loading state spans reading and the load pass. Leaving it is a step of its own, because
  // that is when a document gets the tables it lacks.
  C->SetLoading(true);
  ARead();
  C->FillMainSection();
  C->ApplyLayerXRecColors();
  // Links are resolved before the load pass, so that entities can reach what they refer to when
  // they load.
  C->ResolveLinksAfterRead();
  C->LoadAfterRead();
  C->SetLoading(false);
  C->SortEntities();
}

// The cast is unchecked, so every child of E must be a TTestBoxEntity; an owner that also holds
// inserts must not be passed.
std::vector<int> Tags(const TkvDXFEntity* E) {
  std::vector<int> R;
  for (int32_t I = 0; I < E->GetCount(); ++I)
    R.push_back(static_cast<const TTestBoxEntity*>(E->GetEntity(I))->Tag);
  return R;
}

} // namespace

TEST(LoadProtocol, BlocksThatInsertEachOtherTerminate) {
  TDocPtr C = NewDoc();
  TkvDXFBlock *A = nullptr, *B = nullptr;
  TTestBoxEntity* InA = nullptr;
  RunReaderProtocol(C.get(), [&] {
    A = AddBlock(C.get(), "A");
    B = AddBlock(C.get(), "B");
    InA = AddBoxAt(A, 0, 1);
    AddBoxAt(B, 0, 2);
    AddInsert(A, B);
    // This closes the circle: model space inserts A, A inserts B, and B inserts A again. Without a
    // stop for blocks already being loaded, the load pass would recurse forever.
    AddInsert(B, A);
    AddInsert(C->GetModelSpaceBlock(), A);
  });
  EXPECT_TRUE(A->GetIsLoaded());
  EXPECT_TRUE(B->GetIsLoaded());
  EXPECT_FALSE(C->GetOnLoad()); // the hook lives only during the load pass
  // The number of loads is left open, since a block may be loaded on demand and again in its turn.
  EXPECT_GE(InA->Loads, 1);
  EXPECT_FALSE(IsBadFRect(A->GetBox()));
}

TEST(LoadProtocol, BlockLoadedOnDemandIsLoadedAgainSafely) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* Outer = nullptr;
  TTestBoxEntity* Inner = nullptr;
  RunReaderProtocol(C.get(), [&] {
    // OUTER is made before INNER, so INNER is not yet loaded when the insert in OUTER needs it.
    Outer = AddBlock(C.get(), "OUTER");
    TkvDXFBlock* InnerBlock = AddBlock(C.get(), "INNER");
    AddInsert(Outer, InnerBlock);
    Inner = AddBoxAt(InnerBlock, 0, 1);
  });
  // INNER was asked for while OUTER loaded and is handed to the loader again after it.
  EXPECT_GE(Inner->Loads, 2);
  EXPECT_TRUE(Outer->GetIsLoaded());
}

TEST(LoadProtocol, TablelessDocumentIsCompletedWhenLoadingEnds) {
  TDocPtr C = NewDoc();
  // Only the loading state is switched on and off here, with none of the other reader steps, so
  // whatever is added comes from SetLoading(false).
  C->SetLoading(true);
  // Asking for a layer by a name that does not exist creates it, here without a line type of its
  // own.
  TkvDXFLayer* L = C->LayerByName("WALLS");
  AddBoxAt(C->GetModelSpaceBlock(), 0, 1);
  C->SetLoading(false);
  for (const char* N : {"BYLAYER", "BYBLOCK", "CONTINUOUS"})
    EXPECT_NE(C->LTypeByName(N), nullptr) << N;
  ASSERT_NE(C->GetSection(csStyles), nullptr);
  EXPECT_NE(C->GetSection(csStyles)->FindEntByName("STANDARD"), nullptr);
  ASSERT_NE(C->GetSection(csDimStyles), nullptr);
  EXPECT_NE(C->GetSection(csDimStyles)->FindEntByName("STANDARD"), nullptr);
  EXPECT_NE(C->GetSection(csBlockRecords), nullptr);
  EXPECT_NE(C->GetSection(csVPorts), nullptr);
  EXPECT_EQ(L->GetLineType(), C->LTypeByName("CONTINUOUS"));
  // The empty first paper layout goes; the model layout stays.
  ASSERT_EQ(C->GetLayoutsCount(), 1);
  EXPECT_TRUE(C->GetLayout(0)->IsModel());
  EXPECT_EQ(C->LayoutByName("Layout1"), nullptr);
}

TEST(LoadProtocol, InitializeSectionsBeginFindsExistingTables) {
  TDocPtr C = NewDoc();
  TkvDXFLayer* L = C->LayerByName("KEEP");
  C->InitializeSectionsBegin();
  // The second call must find the tables of the first one: the count stays at 6 and the layer
  // keeps its address.
  C->InitializeSectionsBegin();
  EXPECT_EQ(C->GetCount(csTables), 6);
  EXPECT_EQ(C->LayerByName("KEEP"), L);
}

TEST(LoadProtocol, CleaningLayoutsRemovesEmptyPaperLayouts) {
  TDocPtr C = NewDoc();
  // With the model layout and Layout1 already there, A, B and C get the indexes 2, 3 and 4.
  for (const char* N : {"A", "B", "C"}) {
    TkvDXFLayout* L = NewEntity<TkvDXFLayout>();
    L->SetName(N);
    C->AddLayout(TkvEntityPtr<TkvDXFLayout>(L));
  }
  AddBoxAt(C->GetLayout(3), 0, 1); // "B" keeps content
  // With false, one empty paper layout is kept in front of B, which therefore stands at index 2.
  // With true that one goes too, and B moves to index 1.
  C->CleaningLayouts(false);
  ASSERT_EQ(C->GetLayoutsCount(), 3);
  EXPECT_EQ(C->GetLayout(2)->GetName(), "B");
  C->CleaningLayouts(true);
  ASSERT_EQ(C->GetLayoutsCount(), 2);
  EXPECT_EQ(C->GetLayout(1)->GetName(), "B");
}

TEST(LoadProtocol, ZOrderIsStable) {
  struct Row {
    // Each entity is tagged with its place in Z, so Expected lists the old places in their new
    // order. For {0, 5, 0, 0} the entity at 5 moves to the end and the others keep their order:
    // {0, 2, 3, 1}.
    std::vector<double> Z;
    std::vector<int> Expected;
    bool Sorted;
  } Rows[] = {
      {{0, 0, 0, 0}, {0, 1, 2, 3}, false},
      {{0, 5, 0, 0}, {0, 2, 3, 1}, true},
      {{5, 0, 5, 0, 5, 0}, {1, 3, 5, 0, 2, 4}, true},
      {{3, 1, 2}, {1, 2, 0}, true},
      {{0, 1e-7, 0}, {0, 1, 2}, false}, // within the tolerance
  };
  for (const Row& R : Rows) {
    TDocPtr C = NewDoc();
    TkvDXFBlock* MS = C->GetModelSpaceBlock();
    for (size_t I = 0; I < R.Z.size(); ++I)
      AddBoxAt(MS, R.Z[I], int(I));
    // The result is false in the rows where the Z values are equal within the tolerance and
    // nothing has to move.
    EXPECT_EQ(C->SortEntitiesInZDepth(), R.Sorted);
    EXPECT_EQ(Tags(MS), R.Expected);
  }
}

TEST(LoadProtocol, SortEntitiesWithoutSortTablesSortsByZ) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* MS = C->GetModelSpaceBlock();
  AddBoxAt(MS, 5, 0);
  AddBoxAt(MS, 0, 1);
  C->SortEntities();
  EXPECT_EQ(Tags(MS), (std::vector<int>{1, 0}));
}

TEST(LoadProtocol, LoadsGroupCountsChildrenAndNumbersThem) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = AddBlock(C.get(), "G");
  TTestBoxEntity* E1 = AddBoxAt(B, 0, 1);
  TTestBoxEntity* E2 = AddBoxAt(B, 0, 2);
  // Only the two children are counted, not the block itself. Entities without a handle receive
  // consecutive ones in the process.
  C->LoadsGroup(B);
  EXPECT_EQ(E1->Loads, 1);
  EXPECT_EQ(E2->Loads, 1);
  EXPECT_NE(E1->GetHandle(), 0u);
  EXPECT_EQ(E2->GetHandle(), E1->GetHandle() + 1);
  EXPECT_EQ(C->Count(), 2);
}

TEST(LoadProtocol, LoadsByClassesLoadsOnlyThatClass) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = AddBlock(C.get(), "G");
  TTestBoxEntity* E = AddBoxAt(B, 0, 1);
  // The insert refers to no block, so loading it cannot reach the box and change its count.
  AddInsert(B, nullptr);
  C->LoadsByClasses({&TTestBoxEntity::StaticClass()});
  EXPECT_EQ(E->Loads, 1);
  C->LoadsByClasses({&TTestInsert::StaticClass()});
  EXPECT_EQ(E->Loads, 1);
}

TEST(LoadProtocol, LayerXRecColorEntryWithoutDictionaryGoes) {
  TDocPtr C = NewDoc();
  TkvDXFLayer* L = C->LayerByName("L");
  C->GetEntityDictionary()->Add(0x77, std::make_unique<TkvDictionaryItem>(L));
  C->ApplyLayerXRecColors(); // no object of handle 0x77: the entry is dropped and freed
  EXPECT_EQ(C->GetEntityDictionary()->GetCount(), 0);
}

namespace {
// Gives the same record for any entity. A string item names what follows, and the items after it
// hold the values, so the same code 70 means different things under the two names.
bool FakeXRecItems(TkvDXFEntity*, std::vector<TkvXRecItem>& AItems) {
  AItems = {{xkString, 102, "COLORACI", 0},
            {xkInt16, 70, "", 3},
            {xkString, 102, "COLORTRUE", 0},
            {xkInt16, 70, "", 5},
            {xkInt, 90, "", 0x112233}};
  return true;
}
} // namespace

TEST(LoadProtocol, LayerXRecColorsFromRoundTripRecord) {
  TDocPtr C = NewDoc();
  TkvDXFLayer* L = C->LayerByName("L");
  // The colour is found in steps: the key 0x77 leads to the object with that handle, its child
  // ACAD_XREC_ROUNDTRIP supplies the record items, and the dictionary item under the same key
  // names the layer to change.
  TkvDXFEntity* Dict =
      C->NewNamedEntity(C->GetSection(csObjects), &TkvDXFDictionary::StaticClass(), "D");
  Dict->SetHandle(0x77);
  C->NewNamedEntity(Dict, &TkvDXFDictionary::StaticClass(), "ACAD_XREC_ROUNDTRIP");
  C->GetEntityDictionary()->Add(0x77, std::make_unique<TkvDictionaryItem>(L));
  {
    TSettingScope XRecItems(GetXRecordItems, &FakeXRecItems);
    C->ApplyLayerXRecColors();
  }
  // "COLORACI" 3 first, then the true colour with red and blue exchanged; 70 under COLORTRUE
  // is not a match and is skipped.
  EXPECT_EQ(L->GetColorCAD().Active, acRGBColor);
  // Exchanging the outer bytes turns 0x112233 into 0x332211. The true colour is applied after the
  // index 3 and replaces it.
  EXPECT_EQ(L->GetColorCAD().Color, 0x332211u);
  // The entry stays because its dictionary exists, unlike in the test before.
  EXPECT_EQ(C->GetEntityDictionary()->GetCount(), 1);
}

namespace {
// Entities have no other way to reach the log of a test. While it is null nothing is recorded.
std::vector<int>* ResolveLog = nullptr;
class TRecordingEntity : public TTestBoxEntity {
  KV_ENTITY_CLASS(TRecordingEntity)
public:
  void ResolveLinks(TkvDXFConverter* AConverter) override {
    TTestBoxEntity::ResolveLinks(AConverter);
    if (ResolveLog) ResolveLog->push_back(Tag);
  }
};
KV_ENTITY_CLASS_IMPL(TRecordingEntity, TTestBoxEntity)
} // namespace

TEST(LoadProtocol, ResolvePassVisitsBlocksInOrderAndSortsLayersByHandle) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* A = AddBlock(C.get(), "A");
  TkvDXFBlock* B = AddBlock(C.get(), "B");
  for (auto [Owner, Tag] : {std::pair<TkvDXFBlock*, int>{A, 1}, {A, 2}, {B, 3}}) {
    auto* E = NewEntity<TRecordingEntity>();
    E->Tag = Tag;
    Owner->AddEntity(TkvEntityPtr<>(E));
  }
  TkvDXFLayer* L2 = C->LayerByName("L2");
  TkvDXFLayer* L1 = C->LayerByName("L1");
  // The layer made first gets the higher handle, so creation order and handle order differ and the
  // sort becomes visible.
  L2->SetHandle(0x90);
  L1->SetHandle(0x80);
  std::vector<int> Log;
  ResolveLog = &Log;
  C->ResolveLinksAfterRead();
  // Log is a local variable, so the global pointer must not outlive it.
  ResolveLog = nullptr;
  EXPECT_EQ(Log, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(C->GetLayer(0), L1);
  EXPECT_EQ(C->GetLayer(1), L2);
}

TEST(LoadProtocol, NumberOfPartsBelowTwoRestoresTheDefault) {
  TDocPtr C = NewDoc();
  C->SetNumberOfPartsInCircle(100);
  EXPECT_EQ(C->GetNumberOfPartsInCircle(), 100);
  C->SetNumberOfPartsInCircle(0);
  EXPECT_EQ(C->GetNumberOfPartsInCircle(), GetDefaultNumberOfPartsInCircle());
  C->SetNumberOfPartsInSpline(1);
  EXPECT_EQ(C->GetNumberOfPartsInSpline(), GetDefaultNumberOfPartsInSpline());
}

namespace {
// Fails its first load, as a load pass may fail in the middle of a large block.
class TFailingEntity : public TTestBoxEntity {
  KV_ENTITY_CLASS(TFailingEntity)
public:
  // The base class runs first, so a failed load is counted as well. Fail is cleared before the
  // throw, which lets the next load of the same entity succeed.
  void Loaded(TkvDXFConverter* AConverter) override {
    TTestBoxEntity::Loaded(AConverter);
    if (std::exchange(Fail, false)) throw Exception("load failed");
  }
  bool Fail = true;
};
KV_ENTITY_CLASS_IMPL(TFailingEntity, TTestBoxEntity)
} // namespace

// The circles of a large model space have their points made ahead on the load threads. Those
// the failed pass did not reach keep none of it: a radius changed before their next load is
// drawn, not the circle made ahead.
TEST(LoadProtocol, AFailedLoadPassKeepsNoGeometryMadeAheadForWhatItDidNotLoad) {
  TDocPtr C = NewDoc();
  C->SetLoadThreads(4);
  TkvDXFBlock* MS = C->GetModelSpaceBlock();
  std::vector<TkvDXFCircle*> Circles;
  for (int I = 0; I < 3000; ++I) {
    // The failing entity stands just before circle 1000, so the pass gets past circles 0 to 999
    // and never reaches 1000 to 2999.
    if (I == 1000) MS->AddEntity(TkvEntityPtr<>(NewEntity<TFailingEntity>()));
    auto* Circle = NewEntity<TkvDXFCircle>();
    Circle->SetPoint({double(I) * 10, 0, 0});
    Circle->SetRadius(1);
    MS->AddEntity(TkvEntityPtr<>(Circle));
    Circles.push_back(Circle);
  }
  EXPECT_THROW(C->LoadAfterRead(), Exception);
  // Takes the first and last circle on either side of the failure.
  for (size_t I : {size_t(0), size_t(999), size_t(1000), size_t(2999)}) {
    SCOPED_TRACE(I);
    TkvDXFCircle* Circle = Circles[I];
    // A radius of 5 gives a box 10 wide. Points left over from the failed pass would still show
    // the old width of 2.
    Circle->SetRadius(5);
    Circle->BindAndLoad(C.get());
    const TFRect B = Circle->GetBox();
    EXPECT_NEAR(B.Right - B.Left, 10, 1e-6);
  }
  // A load pass after the failure makes everything again.
  EXPECT_NO_THROW(C->LoadAfterRead());
  // Circle 1500 kept its radius of 1, and the failing entity no longer throws, so this pass
  // reaches it and its box is 2 wide.
  EXPECT_NEAR(Circles[1500]->GetBox().Right - Circles[1500]->GetBox().Left, 2, 1e-6);
}
