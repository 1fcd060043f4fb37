/*
 * Exercises the document object itself: its section tree, lookups by name and handle, clearing,
 * source buffer and lifetime. Lookups by name create what is missing, so tables appear on first
 * use. Loading is a state that changes other calls: generated handles wait for its end, Clear
 * preserves it, and Release puts off freeing the document until FinishLoad. Most tests hold the
 * document in TDocPtr, which gives up one reference at the end; those about reference counts use a
 * raw pointer and must bring the count to zero themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "DocTestSupport.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/entities/TextStyle.h"
#include "model/kvLines.h"
#include "platform/Streams.h"

namespace {
// Lists the names in child order, so comparing the result checks the order of the sections as well
// as their presence.
std::vector<std::string> ChildNames(const TkvDXFEntity* E) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < E->GetCount(); ++I)
    R.push_back(E->GetEntity(I)->GetName());
  return R;
}
} // namespace

TEST(Document, FreshTree) {
  TDocPtr C = NewDoc();
  ASSERT_NE(C->GetMain(), nullptr);
  EXPECT_EQ(C->GetMain()->GetName(), "SECTIONS");
  EXPECT_EQ(ChildNames(C->GetMain()), (std::vector<std::string>{"TABLES", "OBJECTS", "BLOCKS"}));
  EXPECT_EQ(ChildNames(C->GetSection(csObjects)),
            (std::vector<std::string>{"MLINESTYLES", "LAYOUTS", "IMAGEDEFS"}));
  EXPECT_EQ(C->GetSection(csTables)->GetName(), "TABLES");
  EXPECT_EQ(C->GetSection(csBlocks)->GetName(), "BLOCKS");
  ASSERT_EQ(C->GetLayoutsCount(), 2);
  EXPECT_EQ(C->GetLayout(0)->GetName(), "Model");
  EXPECT_EQ(C->GetLayout(1)->GetName(), "Layout1");
  EXPECT_TRUE(C->GetLayout(0)->IsModel());
  EXPECT_FALSE(C->GetLayout(1)->IsModel());
  // An index past either end answers null and does not raise, so callers can probe for a layout.
  EXPECT_EQ(C->GetLayout(2), nullptr);
  EXPECT_EQ(C->GetLayout(-1), nullptr);
  EXPECT_DOUBLE_EQ(C->GetMeshQuality(), 0.01);
  EXPECT_TRUE(C->GetIsCrossoverMatrix());
  EXPECT_TRUE(C->GetAllArcsAsCurves());
  EXPECT_EQ(C->GetImportMode(), imView);
  // A table that does not exist yet counts as 0, although its section pointer is null. Counting
  // therefore needs no null check first.
  EXPECT_EQ(C->GetCount(csLayers), 0);
  EXPECT_EQ(C->GetSection(csLayers), nullptr);
  EXPECT_EQ(C->Count(), 1); // an empty, idle document
  EXPECT_EQ(C->GetRefs(), 1);
  // Model space is the first layout's block, made on first use.
  TkvDXFBlock* MS = C->GetModelSpaceBlock();
  ASSERT_NE(MS, nullptr);
  EXPECT_EQ(MS->GetName(), "*MODEL_SPACE");
  // The entities section is no separate group: it resolves to the model space block.
  EXPECT_EQ(C->GetSection(csEntities), MS);
  EXPECT_EQ(C->BlockByName("*model_space"), MS);
}

TEST(Document, LayerByNameCreatesTableAndLayerOnce) {
  TDocPtr C = NewDoc();
  TkvDXFLayer* L = C->LayerByName("X");
  ASSERT_NE(L, nullptr);
  TkvDXFGroup* T = C->GetSection(csLayers);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetName(), "LAYER");
  EXPECT_EQ(T->GetOwner(), C->GetSection(csTables));
  EXPECT_NE(T->GetInternalFlags() & 0x02, 0);
  EXPECT_EQ(C->LayerByName("X"), L);
  EXPECT_EQ(C->GetCount(csLayers), 1);
  // Two requests for "X" left one table and one layer, so the second call found what the first had
  // made.
  EXPECT_EQ(C->GetCount(csTables), 1);
  EXPECT_NE(L->GetHandle(), 0u);
  EXPECT_NE(T->GetHandle(), 0u);
  // GetReference picks the table from the class it is given and also creates a missing entry,
  // which takes the layer count from 1 to 2.
  EXPECT_EQ(C->GetReference(&TkvDXFLayer::StaticClass(), "Y")->GetName(), "Y");
  EXPECT_EQ(C->GetCount(csLayers), 2);
}

TEST(Document, StyleByNameUpperCasesAndDefaultsToStandard) {
  TDocPtr C = NewDoc();
  TkvDXFEntity* S = C->StyleByName("");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetName(), "STANDARD");
  // Names are folded to upper case before the search, so "standard" finds the style that the empty
  // name created. With "Notes" that makes two styles from three calls.
  EXPECT_EQ(C->StyleByName("standard"), S);
  EXPECT_EQ(C->StyleByName("Notes")->GetName(), "NOTES");
  EXPECT_EQ(C->GetCount(csStyles), 2);
}

TEST(Document, StyleByPrimaryFontComparesExactly) {
  TDocPtr C = NewDoc();
  auto* A = dynamic_cast<TkvDXFStyle*>(C->StyleByName("A"));
  auto* B = dynamic_cast<TkvDXFStyle*>(C->StyleByName("B"));
  ASSERT_NE(A, nullptr);
  ASSERT_NE(B, nullptr);
  A->SetPrimaryFont("kvShapes.shx");
  B->SetPrimaryFont("KVSHAPES.SHX");
  // Font names are compared with their case and extension, unlike style names. The two spellings
  // select different styles, and a third spelling or a missing ".shx" finds none.
  struct TRow {
    const char* Name;
    TkvDXFStyle* Want;
  } Rows[] = {{"kvShapes.shx", A},
              {"KVSHAPES.SHX", B},
              {"kvshapes.shx", nullptr},
              {"kvShapes", nullptr},
              {"", nullptr}};
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(C->StyleByPrimaryFont(R.Name), R.Want);
  }
  // The first of two equal ones.
  dynamic_cast<TkvDXFStyle*>(C->StyleByName("C"))->SetPrimaryFont("kvShapes.shx");
  EXPECT_EQ(C->StyleByPrimaryFont("kvShapes.shx"), A);
}

TEST(Document, CreateFromFileNamesTheNewDocument) {
  TDocPtr C(TkvDXFConverter::CreateFromFile("/tmp/a drawing.plt"));
  EXPECT_EQ(C->GetFileName(), "/tmp/a drawing.plt");
  // The new document starts with one reference, which is the one TDocPtr releases.
  EXPECT_EQ(C->GetRefs(), 1);
  // Made as every new document: the model layout and the first paper layout.
  EXPECT_EQ(C->GetLayoutsCount(), 2);
}

TEST(Document, ClearOfFiveLayoutsLeavesTwoWithoutBlocks) {
  TDocPtr C = NewDoc();
  for (const char* N : {"A", "B", "C"}) {
    TkvDXFLayout* L = NewEntity<TkvDXFLayout>();
    L->SetName(N);
    C->AddLayout(TkvEntityPtr<TkvDXFLayout>(L));
  }
  ASSERT_EQ(C->GetLayoutsCount(), 5);
  // Putting a box into each layout gives Clear real content to remove, in the added layouts as
  // well as in the two that remain.
  for (int32_t I = 0; I < 5; ++I)
    AddBoxAt(C->GetLayout(I), 0, I);
  C->LayerByName("0");
  C->Clear();
  ASSERT_EQ(C->GetLayoutsCount(), 2);
  EXPECT_EQ(C->GetLayout(0)->GetName(), "Model");
  EXPECT_EQ(C->GetLayout(1)->GetName(), "Layout1");
  // The peeking getter is used because it does not create the block. Model space is made on first
  // use, so asking for it the usual way would hide whether Clear had removed it.
  EXPECT_EQ(C->GetLayout(0)->PeekPaperSpaceBlock(), nullptr);
  EXPECT_EQ(C->GetLayout(1)->PeekPaperSpaceBlock(), nullptr);
  EXPECT_EQ(C->GetMain()->GetCount(), 0);
  EXPECT_EQ(C->GetSection(csLayers), nullptr);
  EXPECT_EQ(C->GetStatus(), stDefault);
  // The document is usable again: a reader fills it and puts the sections back.
  EXPECT_NE(C->LayerByName("L"), nullptr);
  AddBoxAt(C->GetModelSpaceBlock(), 0, 9);
  // Clear left the main node without children. This call hangs the sections under it again, with
  // OBJECTS last, where a fresh document has it second.
  C->FillMainSection();
  EXPECT_EQ(ChildNames(C->GetMain()), (std::vector<std::string>{"TABLES", "BLOCKS", "OBJECTS"}));
  // The layouts group now comes first among the objects; in a fresh document MLINESTYLES stands
  // before it.
  EXPECT_EQ(C->GetSection(csObjects)->IndexOfEntity(C->GetSection(csLayouts)), 0);
}

TEST(Document, ClearKeepsLoadingStatus) {
  TDocPtr C = NewDoc();
  C->SetLoading(true);
  C->Clear();
  // A reader can clear the document in the middle of its load without ending that load. Other
  // states, such as stEditing below, fall back to stDefault.
  EXPECT_EQ(C->GetStatus(), stLoading);
  C->SetStatus(stEditing);
  C->Clear();
  EXPECT_EQ(C->GetStatus(), stDefault);
}

TEST(Document, ClearBlocksKeepLayoutsEmptiesLayoutBlocksOnly) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* MS = C->GetModelSpaceBlock();
  AddBoxAt(MS, 0, 1);
  TkvDXFEntity* Other =
      C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "OTHER");
  AddBoxAt(Other, 0, 2);
  C->ClearBlocksKeepLayouts();
  // The block is looked up by name because the pointer in Other must not be used after the clear.
  // The model space block keeps its address and loses just its content.
  EXPECT_EQ(C->BlockByName("OTHER"), nullptr);
  EXPECT_EQ(C->BlockByName("*MODEL_SPACE"), MS);
  EXPECT_EQ(MS->GetCount(), 0);
  EXPECT_EQ(C->GetStatus(), stDefault);
}

TEST(Document, CheckHandleTable) {
  TDocPtr C = NewDoc();
  // CheckHandle answers true when it had to make a handle: 0 with maximum 0x1F becomes 0x20. A
  // given handle is kept and raises the maximum if it is larger. The last two rows need an
  // unsigned compare: as signed numbers, 0xFFFFFFFFFFFFFFF0 would be -16 and lose to 0x10, and
  // 0x8000000000000000 would not raise the maximum.
  struct Row {
    uint64_t Max, In, Out, MaxAfter;
    bool Result;
  } Rows[] = {
      {0x1F, 0, 0x20, 0x20, true},
      {0x1F, 0x50, 0x50, 0x50, false},
      {0x1F, 0x10, 0x10, 0x1F, false},
      {0xFFFFFFFFFFFFFFF0ull, 0x10, 0x10, 0xFFFFFFFFFFFFFFF0ull, false}, // unsigned compare
      {0x10, 0x8000000000000000ull, 0x8000000000000000ull, 0x8000000000000000ull, false},
  };
  for (const Row& R : Rows) {
    C->SetMaxHandle(R.Max);
    // The handle is passed by reference and may be replaced, so each row works on a copy.
    uint64_t H = R.In;
    EXPECT_EQ(C->CheckHandle(H), R.Result);
    EXPECT_EQ(H, R.Out);
    EXPECT_EQ(C->GetMaxHandle(), R.MaxAfter);
  }
}

TEST(Document, GeneratedHandlesWaitUntilLoadingEnds) {
  TkvConverterParams P;
  P.CheckHandles = true;
  TDocPtr C = NewDoc(P);
  C->SetLoading(true);
  TkvDXFBlock* MS = C->GetModelSpaceBlock();
  TTestBoxEntity* A = AddBoxAt(MS, 0, 1);
  TTestBoxEntity* B = AddBoxAt(MS, 0, 2);
  B->SetHandle(0x400);
  C->AssignHandle(A);
  C->AssignHandle(B);
  // During loading an object without a handle stays at 0, because a number given now could turn up
  // later in the file. A handle that was read, 0x400 here, raises the maximum at once.
  EXPECT_EQ(A->GetHandle(), 0u);
  EXPECT_EQ(C->GetMaxHandle(), 0x400u);
  // Ending the load numbers the waiting objects, by now above the largest handle seen.
  C->SetLoading(false);
  EXPECT_GT(A->GetHandle(), 0x400u);
  EXPECT_EQ(B->GetHandle(), 0x400u);
}

TEST(Document, SourceCopyEndsWithTerminatorBehindTheLimit) {
  TDocPtr C = NewDoc();
  TMemoryStream S(std::vector<uint8_t>{'x', 'y', 'A', 'B', 'C'});
  S.SetPosition(2);
  C->SetSourceStream(S);
  ASSERT_NE(C->GetSource(), nullptr);
  EXPECT_TRUE(C->GetOwnSource());
  const uint8_t* Start = C->GetSource()->GetMemory();
  // Copying starts at the stream's position: 5 bytes less the 2 skipped leaves "ABC". The limit
  // points just behind the data, and the four terminator bytes that follow do not count as data.
  ASSERT_EQ(C->GetLimit() - Start, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Start), 3), "ABC");
  EXPECT_EQ(C->GetLimit()[0], '\r');
  EXPECT_EQ(C->GetLimit()[1], '\n');
  EXPECT_EQ(C->GetLimit()[2], 0);
  EXPECT_EQ(C->GetLimit()[3], 0);
  C->SetLoading(true, Start + 1);
  // Pos counts from one, so offset 1 gives 2. That leaves 0 to mean that nothing is being read.
  EXPECT_EQ(C->Pos(), 2);
  EXPECT_EQ(C->Count(), 3); // the data while loading
  C->StopLoading();
  EXPECT_EQ(C->Pos(), 0);
  C->SetOwnSource(false); // releases (and frees) the owned source
  EXPECT_EQ(C->GetSource(), nullptr);
  EXPECT_EQ(C->Pos(), 0);
  // Release does not free a document that is loading, so the state is ended before TDocPtr lets
  // go.
  C->SetLoading(false);
}

TEST(Document, FileSourceEndsWithTerminatorBehindTheLimitMappedOrCopied) {
  // The process id in the name keeps test runs at the same time from sharing the file.
  const std::string Name =
      (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_kv_source.dxf"))
          .string();
  {
    TFileStream W(Name, TFileMode::fmCreate);
    W.WriteString("xyABC");
  }
  // From the start the file's pages are read in place; from inside a page they are copied.
  for (int64_t From : {0, 2}) {
    SCOPED_TRACE(From);
    TDocPtr C = NewDoc();
    {
      // The stream is closed at the end of this block, before the bytes are compared. The source
      // must stay readable without it, whether mapped or copied.
      TFileStream F(Name, TFileMode::fmOpenRead);
      F.SetPosition(From);
      C->SetSourceStream(F);
      // Both ways leave the stream at its end, so a caller cannot tell from the position which one
      // was used.
      EXPECT_EQ(F.GetPosition(), 5);
    }
    ASSERT_NE(C->GetSource(), nullptr);
    EXPECT_EQ(dynamic_cast<TMappedFileStream*>(C->GetSource()) != nullptr, From == 0);
    const uint8_t* Start = C->GetSource()->GetMemory();
    ASSERT_EQ(C->GetLimit() - Start, 5 - From);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Start), size_t(5 - From)),
              std::string("xyABC").substr(size_t(From)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(C->GetLimit()), 4),
              std::string("\r\n\0\0", 4));
  }
  std::remove(Name.c_str());
}

TEST(Document, ReleaseDuringLoadStopsAndTheDriverFrees) {
  TkvDXFConverter* C = TkvDXFConverter::New();
  // The count goes from 1 to 2 and back, and Release answers false because the document still has
  // a holder.
  C->Reference();
  EXPECT_FALSE(C->Release());
  EXPECT_EQ(C->GetRefs(), 1);
  TMemoryStream S(std::vector<uint8_t>{'0', '\n'});
  C->SetSourceStream(S);
  C->SetLoading(true, C->GetSource()->GetMemory());
  // This drops the last reference, but the reader is still working on the document. Release
  // therefore just stops the reading and leaves the freeing to FinishLoad.
  EXPECT_FALSE(C->Release()); // not freed while loading
  EXPECT_EQ(C->Pos(), 0);     // the reader loop ends at once
  EXPECT_EQ(C->GetStatus(), stDefault);
  EXPECT_FALSE(C->Release()); // a second release does not free it either
  C->SetLoading(false, nullptr);
  EXPECT_TRUE(C->FinishLoad()); // the driver frees it; ASan reports a leak or a double free
}

TEST(Document, FinishLoadKeepsADocumentReferencedAgain) {
  TkvDXFConverter* C = TkvDXFConverter::New();
  C->SetLoading(true);
  C->Release();
  // The count went from 1 to 0 during the load and is now 1 again, which cancels the pending free.
  // Both FinishLoad calls answer false, and the last Release frees the document in the normal way.
  C->Reference();
  EXPECT_FALSE(C->FinishLoad());
  EXPECT_FALSE(C->FinishLoad());
  EXPECT_TRUE(C->Release());
}

TEST(Document, SetSectionChecksTheClass) {
  TDocPtr C = NewDoc();
  TkvDXFGroup* Blocks = C->GetSection(csBlocks);
  TkvDXFGroup* Layouts = C->GetSection(csLayouts);
  // A layouts group is not a tables group, and a block is not a layer table. The cast is checked
  // before the section is replaced.
  EXPECT_THROW(C->SetSection(csTables, Layouts), EInvalidCast);
  EXPECT_THROW(C->SetSection(csLayers, C->GetModelSpaceBlock()), EInvalidCast);
  C->SetSection(csEntities, Blocks); // ignored
  EXPECT_EQ(C->GetSection(csBlocks), Blocks);
  // A number that names no section answers null.
  EXPECT_EQ(C->GetSection(TConvSection(40)), nullptr);
}

TEST(Document, NewNamedEntityFindsBeforeCreating) {
  TDocPtr C = NewDoc();
  int Created = 0;
  C->SetOnCreate([&](TkvDXFEntity*) { ++Created; });
  TkvDXFGroup* Blocks = C->GetSection(csBlocks);
  TkvDXFEntity* B = C->NewNamedEntity(Blocks, &TkvDXFBlock::StaticClass(), "B1");
  // The name is matched without regard to case, so "b1" returns the existing block and the create
  // callback does not run again.
  EXPECT_EQ(C->NewNamedEntity(Blocks, &TkvDXFBlock::StaticClass(), "b1"), B);
  EXPECT_EQ(Created, 1);
  // An owner that refuses the child: the new object is freed and nothing is answered.
  EXPECT_EQ(C->NewEntity(Blocks, &TkvDXFSeqend::StaticClass()), nullptr);
  // The callback ran before the owner refused the object. A handler must not keep the pointer,
  // since the object may be freed right after.
  EXPECT_EQ(Created, 2);
}

TEST(Document, HandleMapFollowsChangesAndKeepsDuplicates) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* MS = C->GetModelSpaceBlock();
  TTestBoxEntity* A = AddBoxAt(MS, 0, 1);
  A->SetHandle(0x100);
  // The first lookup builds the map, which is why it is active below. Base is taken after that, so
  // it includes A.
  ASSERT_EQ(C->FindObjByHandle(0x100), A);
  TkvMapEntities* Map = C->GetMapEntities();
  ASSERT_TRUE(Map->IsActive());
  const int32_t Base = Map->GetRegisterCount();

  // Two objects share a handle: both are registered, the first in file order is found.
  TTestBoxEntity* B = AddBoxAt(MS, 0, 2);
  B->SetHandle(0x200);
  TTestBoxEntity* B2 = AddBoxAt(MS, 0, 3);
  B2->SetHandle(0x200);
  // Adding objects and setting handles marks the map as out of date. The next lookup rebuilds it.
  EXPECT_FALSE(Map->IsActive());
  EXPECT_EQ(C->FindObjByHandle(0x200), B);
  EXPECT_EQ(Map->GetRegisterCount(), Base + 2);

  // A removed and freed object is gone from the rebuilt map (ASan catches a stale pointer).
  EXPECT_TRUE(MS->RemoveEntity(A));
  A->Free();
  EXPECT_FALSE(Map->IsActive());
  EXPECT_EQ(C->FindObjByHandle(0x100), nullptr);
  // A has left and both objects with handle 0x200 remain: Base - 1 + 2 = Base + 1.
  EXPECT_EQ(Map->GetRegisterCount(), Base + 1);
  MS->RemoveEntity(B);
  B->Free();
  // With B gone, its duplicate is the first object with that handle and is found in its place.
  EXPECT_EQ(C->FindObjByHandle(0x200), B2);
}

TEST(Document, GeneratedHandlesAreConsecutiveAboveTheFilesMaximum) {
  TkvConverterParams P;
  P.CheckHandles = true;
  TDocPtr C = NewDoc(P);
  C->SetLoading(true);
  TkvDXFBlock* MS = C->GetModelSpaceBlock();
  std::vector<TTestBoxEntity*> New;
  for (int I = 0; I < 3; ++I) {
    New.push_back(AddBoxAt(MS, 0, I));
    C->AssignHandle(New.back());
  }
  // Read after them, with handles of the file: the highest decides where numbering starts.
  TTestBoxEntity* Read = AddBoxAt(MS, 0, 9);
  Read->SetHandle(0x7FF);
  C->AssignHandle(Read);
  TTestBoxEntity* Low = AddBoxAt(MS, 0, 10);
  Low->SetHandle(0x20);
  C->AssignHandle(Low);
  C->SetLoading(false);
  // The exact first number is left open; what counts is that it lies above 0x7FF. The others
  // follow in the order of the AssignHandle calls, and the later, smaller 0x20 does not lower the
  // start.
  EXPECT_GT(New[0]->GetHandle(), 0x7FFu);
  EXPECT_EQ(New[1]->GetHandle(), New[0]->GetHandle() + 1);
  EXPECT_EQ(New[2]->GetHandle(), New[1]->GetHandle() + 1);
  EXPECT_EQ(Read->GetHandle(), 0x7FFu);
  EXPECT_EQ(Low->GetHandle(), 0x20u);
  EXPECT_GE(C->GetMaxHandle(), New[2]->GetHandle());
}

TEST(Document, AddLineTypeSetsTheUniformFlagOnce) {
  TDocPtr C = NewDoc();
  TkvDXFLineType* U = C->AddLineType("DASHU", true, {0.5, -0.25, 0});
  TkvDXFLineType* N = C->AddLineType("DASHN", false, {0.5, -0.25});
  ASSERT_NE(U, nullptr);
  ASSERT_NE(N, nullptr);
  ASSERT_NE(U->GetLines(), nullptr);
  EXPECT_TRUE(U->GetLines()->GetIsUniform());
  EXPECT_FALSE(N->GetLines()->GetIsUniform());
  // An existing line type comes back unchanged.
  EXPECT_EQ(C->AddLineType("dashu", false, {1}), U);
  // The second call passed false and another pattern, yet the flag stays set: the name matched
  // without regard to case, and the new arguments were ignored.
  EXPECT_TRUE(U->GetLines()->GetIsUniform());
}
