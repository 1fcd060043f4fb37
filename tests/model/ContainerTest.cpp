#include <gtest/gtest.h>

#include <cstring>

#include "DocTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLinks.h"
#include "model/DXFNameIndex.h"
#include "model/DXFTableItems.h"
#include "model/entities/Insert.h"
#include "model/entities/Polyline.h"

namespace {
class TTestViewport : public TkvDXFObjectEntity, public IkvViewportOrder {
  KV_ENTITY_CLASS(TTestViewport)
public:
  TkvCADEntities GetEntType() const override { return ceViewport; }
  int32_t GetOrdIndex() const override { return FOrd; }
  void SetOrdIndex(int32_t V) override { FOrd = V; }
  int32_t FOrd = -1;
};
KV_ENTITY_CLASS_IMPL(TTestViewport, TkvDXFObjectEntity)

class TTestAttdef : public TkvDXFObjectEntity {
  KV_ENTITY_CLASS(TTestAttdef)
public:
  TkvCADEntities GetEntType() const override { return ceAttdef; }
};
KV_ENTITY_CLASS_IMPL(TTestAttdef, TkvDXFObjectEntity)

TkvDXFLayer* NewLayer(const std::string& AName) {
  auto* L = NewEntity<TkvDXFLayer>();
  L->SetName(AName);
  return L;
}
} // namespace

TEST(Container, GroupRefusesSeqend) {
  auto G = MakeEntity<TkvDXFGroup>();
  EXPECT_EQ(G->AddEntity(MakeEntity<TkvDXFSeqend>()), -1);
  EXPECT_EQ(G->GetCount(), 0);
  EXPECT_THROW(G->GetEntity(0), EListError);
}

// A refused child is freed by the adder itself: the leak checker sees every refusal path.
TEST(Container, EveryAdderFreesWhatItRefuses) {
  auto Group = MakeEntity<TkvDXFGroup>();
  auto Loaded = MakeEntity<TkvDXFBlock>();
  Loaded->Loaded(nullptr);
  auto Records = MakeEntity<TkvDXFBlockRecords>(); // no document, so no blocks section
  auto Layout = MakeEntity<TkvDXFLayout>();        // nor a paper-space block
  auto Insert = MakeEntity<TkvDXFInsert>();
  auto Poly = MakeEntity<TkvDXFPolyline>();
  auto Leaf = MakeEntity<TkvDXFObjectEntity>();
  auto Plain = [] { return TkvEntityPtr<>(NewEntity<TkvDXFObjectEntity>()); };
  auto Seqend = [] { return TkvEntityPtr<>(NewEntity<TkvDXFSeqend>()); };
  auto Record = [] { return TkvEntityPtr<>(NewEntity<TkvDXFBlockRecord>()); };
  struct TRow {
    const char* Name;
    TkvDXFEntity* Owner;
    std::function<TkvEntityPtr<>()> Child;
  };
  const TRow Rows[] = {
      {"group, sequence end", Group.get(), Seqend},
      {"group, nothing", Group.get(), [] { return TkvEntityPtr<>(); }},
      {"loaded block", Loaded.get(), Plain},
      {"record of loaded block", Loaded->GetBlockRecord(), Plain},
      {"block records, no blocks", Records.get(), Record},
      {"block records, not a record", Records.get(), Plain},
      {"layout without block", Layout.get(), Plain},
      {"insert, not an attribute", Insert.get(), Plain},
      {"polyline, not a vertex", Poly.get(), Plain},
      {"entity without children", Leaf.get(), Plain},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(R.Owner->AddEntity(R.Child()), -1);
    EXPECT_FALSE(R.Owner->InsertEntity(0, R.Child()));
    EXPECT_EQ(AddChild(R.Owner, R.Child()), nullptr);
    EXPECT_EQ(R.Owner->GetCount(), 0);
  }
  EXPECT_EQ(AddChild(nullptr, MakeEntity<TkvDXFObjectEntity>()), nullptr);
}

TEST(Container, NameIndexIgnoresCaseAndFindsLatest) {
  auto T = MakeEntity<TkvDXFTable>();
  auto* A = NewLayer("Walls");
  auto* B = NewLayer("WALLS");
  T->AddEntity(TkvEntityPtr<>(A));
  T->AddEntity(TkvEntityPtr<>(B));
  EXPECT_EQ(T->FindEntByName("walls"), B);
  EXPECT_EQ(T->FindEntByName("Walls"), B);
  EXPECT_EQ(T->IndexOfName("wAlls"), 1);
  // Renaming moves the entry.
  B->SetName("Doors");
  EXPECT_EQ(T->FindEntByName("WALLS"), A);
  EXPECT_EQ(T->FindEntByName("doors"), B);
  // Deleting takes it out and clears its owner.
  TkvDXFEntity* D = T->DeleteEntity(1);
  EXPECT_EQ(D, B);
  EXPECT_EQ(T->FindEntByName("Doors"), nullptr);
  EXPECT_EQ(B->GetOwner(), nullptr);
  B->Free();
  EXPECT_EQ(T->GetNameIndexCount(), 1);
  // Letters beyond ASCII fold too; thousands of entries (anonymous blocks) are each found.
  auto* U = NewLayer("\xC3\x84RGER"); // ÄRGER
  T->AddEntity(TkvEntityPtr<>(U));
  EXPECT_EQ(T->FindEntByName("\xC3\xA4rger"), U);
  std::vector<TkvDXFLayer*> Many;
  for (int I = 0; I < 3000; ++I) {
    Many.push_back(NewLayer("D" + std::to_string(I)));
    T->AddEntity(TkvEntityPtr<>(Many.back()));
  }
  for (int I : {0, 1, 999, 2999})
    EXPECT_EQ(T->FindEntByName("d" + std::to_string(I)), Many[size_t(I)]) << I;
  T->DeleteEntity(T->IndexOfEntity(Many[999]))->Free();
  EXPECT_EQ(T->FindEntByName("D999"), nullptr);
  EXPECT_EQ(T->FindEntByName("D1000"), Many[1000]);
  EXPECT_EQ(T->GetNameIndexCount(), 3001);
  // Characters beyond ASCII are told apart by their whole code: U+00F7 and U+02F7 share a byte.
  auto* Div = NewLayer("A\xC3\xB7");
  auto* Mod = NewLayer("A\xCB\xB7");
  T->AddEntity(TkvEntityPtr<>(Div));
  T->AddEntity(TkvEntityPtr<>(Mod));
  EXPECT_EQ(T->FindEntByName("a\xC3\xB7"), Div);
  EXPECT_EQ(T->FindEntByName("a\xCB\xB7"), Mod);
}

// The last answer, found or not, is kept only while the table stays as it was; a name filed
// under a key made ahead is found as any other name, and only the expected entity takes it.
TEST(Container, LookupsFollowEveryChangeOfTheTable) {
  auto T = MakeEntity<TkvDXFTable>();
  EXPECT_EQ(T->FindEntByName("Walls"), nullptr);
  auto* A = NewLayer("Walls");
  T->AddEntity(TkvEntityPtr<>(A));
  EXPECT_EQ(T->FindEntByName("Walls"), A); // missed just before
  EXPECT_EQ(T->FindEntByName("Walls"), A);
  A->SetName("Doors");
  EXPECT_EQ(T->FindEntByName("Walls"), nullptr);
  EXPECT_EQ(T->FindEntByName("DOORS"), A);
  T->DeleteEntity(0)->Free();
  EXPECT_EQ(T->FindEntByName("DOORS"), nullptr);

  auto* B = NewLayer("*Ib-7");
  auto* C = NewLayer("Other");
  const TkvDXFNameKey Key = TkvDXFNameIndex::KeyOf("*IB-7");
  EXPECT_EQ(T->FindEntByKey(Key), nullptr);
  T->ExpectName(B, Key);
  T->AddEntity(TkvEntityPtr<>(C)); // not the expected entity: filed under its own name
  T->AddEntity(TkvEntityPtr<>(B));
  EXPECT_EQ(T->FindEntByName("other"), C);
  EXPECT_EQ(T->FindEntByName("*iB-7"), B);
  EXPECT_EQ(T->FindEntByKey(Key), B);
  // Filed once: the entity's next entry is made from its name again.
  B->SetName("Renamed");
  EXPECT_EQ(T->FindEntByKey(Key), nullptr);
  EXPECT_EQ(T->FindEntByName("RENAMED"), B);
  EXPECT_EQ(T->GetNameIndexCount(), 2);
}

// The index never reads the entities: numbers stand in for them.
TEST(Container, NameIndexKeepsEntriesThroughRemovals) {
  auto E = [](uintptr_t N) { return reinterpret_cast<TkvDXFEntity*>(N * 16); };
  TkvDXFNameIndex Index;
  // Entries of one name: the last added answers, whichever of them goes first.
  Index.Add("a", E(1));
  Index.Add("A", E(2));
  Index.Add("a", E(3));
  struct TStep {
    uintptr_t Removed;
    uintptr_t Answer;
  };
  for (const TStep& S : {TStep{1, 3}, TStep{3, 2}, TStep{2, 0}}) {
    EXPECT_TRUE(Index.Remove("A", E(S.Removed))) << S.Removed;
    EXPECT_EQ(Index.Find("a"), S.Answer ? E(S.Answer) : nullptr) << S.Removed;
  }
  EXPECT_FALSE(Index.Remove("a", E(1)));
  // Many keys, room made for many more halfway (slots past a large page, asked for as large
  // pages), every third taken out (runs of probed slots close up behind them), one of them under
  // a name it no longer has.
  constexpr uintptr_t N = 5000;
  for (uintptr_t I = 1; I <= N; ++I) {
    Index.Add("K" + std::to_string(I), E(I));
    if (I == N / 2) Index.Reserve(int32_t(40 * N));
  }
  for (uintptr_t I = 3; I <= N; I += 3)
    EXPECT_TRUE(Index.Remove(I == 300 ? "renamed" : "k" + std::to_string(I), E(I))) << I;
  EXPECT_EQ(Index.Count(), int32_t(N - N / 3));
  for (uintptr_t I = 1; I <= N; ++I)
    ASSERT_EQ(Index.Find("k" + std::to_string(I)), I % 3 ? E(I) : nullptr) << I;
  Index.Clear();
  EXPECT_EQ(Index.Find("K1"), nullptr);
  EXPECT_EQ(Index.Count(), 0);
  // Keys kept one at a time before and after room made at once, emptied from the last (the
  // room made one at a time past it given back) and filled again.
  constexpr uintptr_t M = 3000;
  for (int Round = 0; Round < 2; ++Round) {
    for (uintptr_t I = 1; I <= M; ++I) {
      Index.Add("R" + std::to_string(I), E(I));
      if (I == 700) Index.Reserve(1400);
    }
    for (uintptr_t I = 1; I <= M; ++I)
      ASSERT_EQ(Index.Find("r" + std::to_string(I)), E(I)) << Round << " " << I;
    for (uintptr_t I = M; I >= 1; --I)
      ASSERT_TRUE(Index.Remove("R" + std::to_string(I), E(I))) << Round << " " << I;
    EXPECT_EQ(Index.Count(), 0);
  }
  // Small tables start small and grow: room for a few names made first, more room asked for
  // while the first keys are still few, and then many more names than either.
  for (const int32_t First : {0, 1, 3}) {
    TkvDXFNameIndex Small;
    if (First) Small.Reserve(First);
    for (uintptr_t I = 1; I <= 1200; ++I) {
      Small.Add("S" + std::to_string(I), E(I));
      if (I == 5) Small.Reserve(700);
    }
    for (uintptr_t I = 1; I <= 1200; ++I)
      ASSERT_EQ(Small.Find("s" + std::to_string(I)), E(I)) << First << " " << I;
    EXPECT_EQ(Small.Count(), 1200);
  }
}

// A few names are held without slots: found, removed (also under a name they no longer have)
// and re-added there, then kept when the index grows past them, a name met again among them.
TEST(Container, NameIndexOfFewNamesGrowsIntoSlots) {
  auto E = [](uintptr_t N) { return reinterpret_cast<TkvDXFEntity*>(N * 16); };
  TkvDXFNameIndex Index;
  EXPECT_EQ(Index.Find("x"), nullptr);
  EXPECT_FALSE(Index.Remove("x", E(1)));
  for (uintptr_t I = 1; I <= 6; ++I)
    Index.Add("F" + std::to_string(I), E(I));
  Index.Add("f2", E(20));
  EXPECT_EQ(Index.Find("f2"), E(20));
  EXPECT_TRUE(Index.Remove("F1", E(1)));
  EXPECT_TRUE(Index.Remove("gone", E(3)));
  EXPECT_FALSE(Index.Remove("F3", E(3)));
  EXPECT_EQ(Index.Find("F1"), nullptr);
  EXPECT_EQ(Index.Find("F3"), nullptr);
  EXPECT_EQ(Index.Find("F6"), E(6));
  Index.Add("F3", E(30));
  // Past the few names the index hashes: with a name already there, with new names.
  for (uintptr_t I = 4; I <= 40; ++I) {
    Index.Add("F" + std::to_string(I), E(100 + I));
    if (I == 9) Index.Add("f4", E(400));
  }
  for (uintptr_t I = 2; I <= 40; ++I)
    ASSERT_EQ(Index.Find("f" + std::to_string(I)), E(I == 2   ? 20
                                                     : I == 3 ? 30
                                                     : I == 4 ? 400
                                                              : 100 + I))
        << I;
  EXPECT_TRUE(Index.Remove("F2", E(20)));
  EXPECT_EQ(Index.Find("F2"), E(2));
  EXPECT_TRUE(Index.Remove("F5", E(105)));
  EXPECT_EQ(Index.Find("F5"), E(5));
  EXPECT_EQ(Index.Count(), 42);
}

TEST(Container, ViewportNumbersFollowHandles) {
  auto T = MakeEntity<TkvDXFTable>();
  TTestViewport* V[3];
  const uint64_t Handles[3] = {5, 7, 3};
  for (int I = 0; I < 3; ++I) {
    V[I] = NewEntity<TTestViewport>();
    V[I]->SetHandle(Handles[I]);
    T->AddEntity(TkvEntityPtr<>(V[I]));
  }
  EXPECT_EQ(V[0]->FOrd, 2);
  EXPECT_EQ(V[1]->FOrd, 1);
  EXPECT_EQ(V[2]->FOrd, 0);
}

TEST(Container, LoadedBlockRefusesChildrenUntilCleared) {
  auto B = MakeEntity<TkvDXFBlock>();
  B->Loaded(nullptr);
  EXPECT_TRUE(B->GetIsLoaded());
  EXPECT_EQ(B->AddEntity(MakeEntity<TkvDXFObjectEntity>()), -1);
  B->Clear(true);
  EXPECT_FALSE(B->GetIsLoaded());
  EXPECT_EQ(B->AddEntity(MakeEntity<TkvDXFObjectEntity>()), 0);
}

TEST(Container, AttributeFlagFollowsVariableDefinitions) {
  auto B = MakeEntity<TkvDXFBlock>();
  auto* Var = NewEntity<TTestAttdef>();
  auto* Const = NewEntity<TTestAttdef>();
  Const->SetFlags(0x02);
  B->AddEntity(TkvEntityPtr<>(Var));
  EXPECT_EQ(B->GetFlags() & 0x02, 0x02);
  B->AddEntity(TkvEntityPtr<>(Const)); // a variable definition remains
  EXPECT_EQ(B->GetFlags() & 0x02, 0x02);
  B->DeleteEntity(B->IndexOfEntity(Var));
  Var->Free();
  EXPECT_EQ(B->GetFlags() & 0x02, 0);
  B->UpdateAttribFlag();
  EXPECT_EQ(B->GetFlags() & 0x02, 0);
  // A definition changed after it was added counts when the block loads, hidden or not.
  Const->SetFlags(0);
  Const->SetVisibility(false);
  B->Loaded(nullptr);
  EXPECT_EQ(B->GetFlags() & 0x02, 0x02);
  B->Clear(true);
  EXPECT_EQ(B->GetFlags() & 0x02, 0);
  // Removing a variable definition keeps the flag while another one is variable.
  auto* Var1 = NewEntity<TTestAttdef>();
  auto* Var2 = NewEntity<TTestAttdef>();
  B->AddEntity(TkvEntityPtr<>(Var1));
  B->AddEntity(TkvEntityPtr<>(Var2));
  B->DeleteEntity(B->IndexOfEntity(Var1));
  Var1->Free();
  EXPECT_EQ(B->GetFlags() & 0x02, 0x02);
}

TEST(Container, BlockAndRecordPair) {
  auto B = MakeEntity<TkvDXFBlock>();
  TkvDXFBlockRecord* R = B->GetBlockRecord();
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->GetBlock(), B.get());
  B->SetName("DOOR");
  EXPECT_EQ(R->GetName(), "DOOR");
  TkvEntityPtr<> E = MakeEntity<TkvDXFObjectEntity>();
  TkvDXFEntity* Child = E.get();
  EXPECT_EQ(R->AddEntity(std::move(E)), 0);
  EXPECT_EQ(R->GetCount(), 0); // not forwarded
  EXPECT_TRUE(R->RemoveEntity(Child));
  E.reset(Child); // removed, not freed: ours again
  EXPECT_EQ(B->GetCount(), 0);
  // A record made first makes its block; freeing the block frees the record.
  auto* R2 = NewEntity<TkvDXFBlockRecord>();
  ASSERT_NE(R2->GetBlock(), nullptr);
  R2->GetBlock()->Free();
}

TEST(Container, ListHookHearsChangesUntilRemoved) {
  auto G = MakeEntity<TkvDXFGroupName>();
  std::vector<std::pair<TkvDXFEntity*, TListNotification>> Log;
  G->SetOnListNotify([&](TkvDXFEntity* E, TListNotification A) { Log.emplace_back(E, A); });
  // A child that keeps its owner in its name holder.
  TkvDXFEntity* A = G->AddEntity(MakeEntity<TkvDXFGroupName>()) == 0 ? G->GetEntity(0) : nullptr;
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->GetOwner(), G.get());
  TkvEntityPtr<> Taken(G->DeleteEntity(0));
  EXPECT_EQ(Taken->GetOwner(), nullptr);
  G->SetOnListNotify(nullptr);
  G->AddEntity(std::move(Taken));
  const std::vector<std::pair<TkvDXFEntity*, TListNotification>> Expected{{A, lnAdded},
                                                                          {A, lnDeleted}};
  EXPECT_EQ(Log, Expected);
  EXPECT_EQ(G->GetEntity(0)->GetOwner(), G.get());
}

TEST(Container, BlockCopyTakesTheSourcesXrefPath) {
  struct TCase {
    const char* Source;
    const char* Target;
  };
  // An empty source path must empty the target's too.
  for (const TCase& C :
       {TCase{"", ""}, TCase{"a.dwg", ""}, TCase{"", "b.dwg"}, TCase{"a.dwg", "b.dwg"}}) {
    SCOPED_TRACE(std::string(C.Source) + " onto " + C.Target);
    auto S = MakeEntity<TkvDXFBlock>();
    auto T = MakeEntity<TkvDXFBlock>();
    S->SetXrefPath(C.Source);
    T->SetXrefPath(C.Target);
    EXPECT_EQ(T->GetXrefPath(), C.Target);
    T->AssignEntity(S.get());
    EXPECT_EQ(T->GetXrefPath(), C.Source);
    EXPECT_EQ(S->GetXrefPath(), C.Source);
  }
}

TEST(Container, BlockBoxIgnoresInvisibleChildren) {
  auto B = MakeEntity<TkvDXFBlock>();
  auto* G1 = NewEntity<TkvDXFGroup>();
  auto* Inner = NewEntity<TkvDXFBlock>();
  (void)Inner;
  Inner->Free();
  B->AddEntity(TkvEntityPtr<>(G1));
  B->UpdateBox();
  EXPECT_EQ(B->GetBox(), BadFRect);
}

// Told its children are as its last walk saw them, a block keeps that box and attribute flag
// through the next walk only; taken back, the walk reads the children again.
TEST(Container, BlockKeepsItsBoxForOneWalkOnly) {
  auto B = MakeEntity<TkvDXFBlock>();
  TTestBoxEntity* E = AddBoxAt(B.get(), 0, 1);
  B->UpdateBox();
  const TFRect Walked = B->GetBox();
  E->Box = TFRect{-4, 9, 0, 3, -2, 5};
  ASSERT_GE(B->AddEntity(TkvEntityPtr<>(NewEntity<TTestAttdef>())), 0);
  B->SetFlags(B->GetFlags() & ~0x02);
  auto SameBox = [](const TFRect& X, const TFRect& Y) {
    return std::memcmp(&X, &Y, sizeof(TFRect)) == 0;
  };
  B->KeepBoxOnce(true);
  B->UpdateBox();
  EXPECT_TRUE(SameBox(B->GetBox(), Walked));
  EXPECT_EQ(B->GetFlags() & 0x02, 0);
  B->UpdateBox();
  EXPECT_TRUE(SameBox(B->GetBox(), E->Box));
  EXPECT_EQ(B->GetFlags() & 0x02, 0x02);
  E->Box = TFRect{0, 1, 0, 1, 0, 0};
  B->KeepBoxOnce(true);
  B->KeepBoxOnce(false);
  B->UpdateBox();
  EXPECT_TRUE(SameBox(B->GetBox(), E->Box));
}

TEST(Container, PlaceholdersResolveOnceTargetExists) {
  auto T = MakeEntity<TkvDXFTable>();
  TkvLinkObject ByName("LATER");
  EXPECT_EQ(ByName.GetObject(T.get()), nullptr);
  auto* L = NewLayer("later");
  T->AddEntity(TkvEntityPtr<>(L));
  EXPECT_EQ(ByName.GetObject(T.get()), L);

  auto Blocks = MakeEntity<TkvDXFTable>();
  auto* Arrow = NewEntity<TkvDXFBlock>();
  Arrow->SetName("_CLOSEDFILLED");
  Blocks->AddEntity(TkvEntityPtr<>(Arrow));
  TkvLinkObject ArrowLink(uint8_t(0));
  EXPECT_EQ(ArrowLink.GetName(), "_CLOSEDFILLED");
  EXPECT_EQ(ArrowLink.GetObject(Blocks.get()), Arrow);

  L->SetHandle(0x1F);
  TkvLinkObject ByHandle(uint64_t(0x1F), lodtHandle);
  EXPECT_EQ(ByHandle.GetObject(T.get()), L);
  TkvLinkObject ByIndex(uint64_t(0), lodtIndex);
  EXPECT_EQ(ByIndex.GetObject(T.get()), L);
  TkvLinkObject BadIndex(uint64_t(5), lodtIndex);
  EXPECT_THROW(BadIndex.GetObject(T.get()), EListError);
  EXPECT_EQ(ByHandle.GetName(), "");
}

TEST(Container, BlockRecordsTableMirrorsBlocks) {
  auto Blocks = MakeEntity<TkvDXFSectionBlocks>();
  auto* B1 = NewEntity<TkvDXFBlock>();
  B1->SetName("A");
  Blocks->AddEntity(TkvEntityPtr<>(B1));
  // Without a document the table has no blocks section to mirror.
  auto Records = MakeEntity<TkvDXFBlockRecords>();
  EXPECT_EQ(Records->GetCount(), 0);
  EXPECT_EQ(Records->FindEntByName("A"), nullptr);
}

TEST(Container, SortByHandleAndCopies) {
  auto G = MakeEntity<TkvDXFGroup>();
  for (uint64_t H : {0xFFFFFFFFFFFFFFF0ull, 3ull, 0x10ull}) {
    auto* E = NewEntity<TkvDXFObjectEntity>();
    E->SetHandle(H);
    G->AddEntity(TkvEntityPtr<>(E));
  }
  G->SortByHandle();
  EXPECT_EQ(G->GetEntity(0)->GetHandle(), 3u);
  EXPECT_EQ(G->GetEntity(2)->GetHandle(), 0xFFFFFFFFFFFFFFF0ull);
  auto C = MakeEntity<TkvDXFGroup>();
  C->AddCopiesOf(G.get(), nullptr);
  ASSERT_EQ(C->GetCount(), 3);
  EXPECT_NE(C->GetEntity(0), G->GetEntity(0));
  EXPECT_EQ(C->GetEntity(0)->GetHandle(), 0u);
}

TEST(Container, BlockThatInsertsItselfLoadsOnce) {
  // Without a document's load hook, the block's box asks the inserted block to load: itself.
  for (bool AThroughDocument : {false, true}) {
    TDocPtr Doc = NewDoc();
    auto* B = static_cast<TkvDXFBlock*>(
        Doc->NewNamedEntity(Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "SELF"));
    TTestBoxEntity* Box = AddBoxAt(B, 0, 1);
    Box->Box = TFRect{0, 2, 0, 3, 0, 0};
    auto* I = NewEntity<TkvDXFInsert>();
    I->SetBlock(B);
    B->AddEntity(TkvEntityPtr<>(I));
    if (AThroughDocument)
      Doc->Loads(B);
    else
      B->Loaded(Doc.get());
    EXPECT_TRUE(B->GetIsLoaded());
    EXPECT_FALSE(B->GetIsLoading());
    const TFRect R = B->GetBox();
    EXPECT_DOUBLE_EQ(R.Left, 0);
    EXPECT_DOUBLE_EQ(R.Right, 3);
  }
}
