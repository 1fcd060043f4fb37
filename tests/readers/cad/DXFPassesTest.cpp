/*
 * Tests the steps that complete a DXF document once its content has been read: filling in and
 * ordering the tables, tying layouts to their blocks, and tidying the OBJECTS section. The first
 * and last tests load DXF text from start to end. The others build a half-read document by hand in
 * TPassState, run the passes on it and look at the resulting names, order and pointers. In that
 * state, dictionary entries refer to objects by handle number alone, so a test can describe
 * missing, repeated or circular references. Anything a pass depends on must be set up before the
 * pass is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DXFTestSupport.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLayout.h"
#include "model/DXFObjectEntity.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/entities/Line.h"
#include "model/kvEntitySupportObjects.h"

namespace {

// A document in the state a read leaves before the passes, with a reader over it.
struct TPassState {
  // Declared before R, which is built on this document, so that the reader is destroyed first and
  // never outlives what it points to.
  TDxfDocPtr Doc = NewDxfDoc();
  std::unique_ptr<TdxfReader> R;
  TkvDXFGroup* Objects = nullptr;
  TPassState() {
    Doc->Clear();
    Doc->SetLoading(true);
    R = std::make_unique<TdxfReader>(Doc.get());
    Objects = Doc->GetSection(csObjects);
  }
  // Deferred objects are released while the document is still marked as loading. The body runs
  // before the members are destroyed, so Doc is still usable here.
  ~TPassState() {
    Doc->FreeDeferred();
    Doc->SetLoading(false);
  }
  // A null owner puts the dictionary directly in OBJECTS. The tree takes ownership, and the
  // returned pointer is only borrowed.
  TkvDXFEntity* Dictionary(uint64_t AHandle, TkvDXFEntity* AOwner = nullptr) {
    auto D = MakeEntity<TkvDXFDictionary>();
    D->SetName("DICTIONARY");
    D->SetHandle(AHandle);
    return AddChild(AOwner ? AOwner : Objects, std::move(D));
  }
  // AHandle is the handle of the object the entry refers to. The link is just a number, so the
  // target may be added later, as with 0x2 under ACAD_LAYOUT, or may not exist at all.
  void Entry(TkvDXFEntity* ADict, const std::string& AName, uint64_t AHandle) {
    auto E = MakeEntity<TkvDXFOwneredItem>();
    E->SetName(AName);
    E->SetHandle(AHandle);
    AddChild(ADict, std::move(E));
  }
  TkvDXFBlock* Block(const std::string& AName) {
    auto* B = dynamic_cast<TkvDXFBlock*>(
        Doc->NewNamedEntity(Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), AName));
    // Blocks are registered in the order the test creates them, the model space block included, so
    // a different order in Papers() afterwards is the work of the passes.
    R->RegisterPaperBlock(B);
    return B;
  }
  // A LAYOUT object of the file, in OBJECTS, on the block.
  TkvDXFLayout* Layout(const std::string& AName, uint64_t AHandle, TkvDXFBlock* ABlock) {
    auto New = MakeEntity<TkvDXFLayout>();
    New->SetConverter(Doc.get());
    New->SetName(AName);
    New->SetHandle(AHandle);
    // The move leaves New empty, so the block is set through the pointer AddChild returns.
    TkvDXFLayout* L = AddChild(Objects, std::move(New));
    L->SetPaperSpaceBlock(ABlock);
    return L;
  }
  std::vector<std::string> Papers() const {
    std::vector<std::string> N;
    for (TkvDXFBlock* B : R->Papers())
      N.push_back(B->GetName());
    return N;
  }
  // Stops short of FreeDeferred, so a test can still ask about objects the passes have dropped.
  void RunLayoutPasses() {
    Doc->SetMaxHandle(0x1000); // above the handles given here, as reading leaves it
    Doc->FillMainSection();
    R->ResolveTables();
    R->ResolveLayouts();
    R->EnsureImageDictionary();
    FixObjectsSection(Objects, Doc.get());
  }
};

} // namespace

TEST(DXFPasses, EntitiesOnlyFileGetsTheDefaultDocument) {
  TStandInRow<TkvDXFLine> Row("LINE");
  auto Doc = NewDxfDoc();
  std::vector<std::string> Layouts, ObjectNames, PaperBlocks;
  // The names are copied into strings while the callback runs, and compared after the load. If the
  // callback were not called, the vectors would stay empty and the comparisons would fail.
  Doc->AfterRead() = [&](void*) {
    Layouts = LayoutNames(Doc.get());
    ObjectNames = Names(Doc->GetSection(csObjects));
    for (int32_t I = 0; I < Doc->GetLayoutsCount(); ++I)
      PaperBlocks.push_back(Doc->GetLayout(I)->GetPaperSpaceBlock()->GetName());
  };
  // The input has one LINE and no tables, blocks or objects, so the layouts, dictionaries and
  // table sections expected below must all come from the load itself.
  TStringStream S(
      DxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}}));
  std::string Info;
  LoadDXFDocument(Doc.get(), S, Info);
  EXPECT_EQ(Layouts, (std::vector<std::string>{"Model", "Layout1"}));
  EXPECT_EQ(PaperBlocks, (std::vector<std::string>{"*MODEL_SPACE", "*PAPER_SPACE"}));
  EXPECT_EQ(ObjectNames, (std::vector<std::string>{"DICTIONARY", "LAYOUTS", "IMAGEDEFS"}));
  EXPECT_EQ(Names(Doc->GetSection(csObjects)->GetEntity(0)),
            (std::vector<std::string>{"ACAD_LAYOUT", "ACAD_IMAGE_DICT"}));
  // Compares pointers: the layouts section is the very object that stands second in OBJECTS, not a
  // copy of it.
  EXPECT_EQ(Doc->GetSection(csLayouts), Doc->GetSection(csObjects)->GetEntity(1));
  EXPECT_NE(Doc->GetSection(csImageDefs), nullptr);
  for (TConvSection S : {csLTypes, csLayers, csStyles, csDimStyles})
    EXPECT_NE(Doc->GetSection(S), nullptr);
  EXPECT_EQ(Doc->GetModelSpaceBlock()->GetCount(), 1);
  EXPECT_EQ(Doc->GetLayout(0)->GetName(), "Model");
}

TEST(DXFPasses, ResolveTablesCompletesAndOrdersTheTables) {
  TPassState P;
  TkvDXFConverter* C = P.Doc.get();
  // Handles and creation order both disagree with the expected order. Layers are created as B, 0,
  // A and by handle would run A (0x1), B (0x3), 0 (0x9), yet 0, A, B is expected. BYBLOCK is not
  // created here, so the pass has to add it.
  C->TableItemByName("DASHED", csLTypes)->SetHandle(0x10);
  C->TableItemByName("CONTINUOUS", csLTypes)->SetHandle(0x5);
  C->TableItemByName("BYLAYER", csLTypes)->SetHandle(0x20);
  C->LayerByName("B")->SetHandle(0x3);
  C->LayerByName("0")->SetHandle(0x9);
  C->LayerByName("A")->SetHandle(0x1);
  // The second run must give the same lists, so added rows such as BYBLOCK and STANDARD may not
  // appear twice.
  for (int Run = 0; Run < 2; ++Run) { // the proxy reader runs it again while reading
    SCOPED_TRACE(Run);
    P.R->ResolveTables();
    EXPECT_EQ(Names(C->GetSection(csLTypes)),
              (std::vector<std::string>{"BYBLOCK", "BYLAYER", "CONTINUOUS", "DASHED"}));
    EXPECT_EQ(Names(C->GetSection(csLayers)), (std::vector<std::string>{"0", "A", "B"}));
    EXPECT_EQ(Names(C->GetSection(csStyles)), std::vector<std::string>{"STANDARD"});
    EXPECT_EQ(Names(C->GetSection(csDimStyles)), std::vector<std::string>{"STANDARD"});
  }
}

TEST(DXFPasses, ArrowBlocksAskedForAreGenerated) {
  TPassState P;
  P.R->GetDimStyles("_CLOSEDFILLED");
  // Asked for in lower case and looked up below as _DOT.
  P.R->GetDimStyles("_dot");
  P.R->GetDimStyles("_NONE"); // not a generated arrow
  P.R->ResolveTables();
  EXPECT_NE(P.Doc->BlockByName("_CLOSEDFILLED"), nullptr);
  EXPECT_NE(P.Doc->BlockByName("_DOT"), nullptr);
  EXPECT_EQ(P.Doc->BlockByName("_NONE"), nullptr);
  EXPECT_GT(P.Doc->BlockByName("_CLOSEDFILLED")->GetCount(), 0);
  // Asking for arrow names must not leave rows of those names among the dimension styles.
  EXPECT_EQ(Names(P.Doc->GetSection(csDimStyles)), std::vector<std::string>{"STANDARD"});
}

TEST(DXFPasses, ActiveViewportByNameUnlessALayoutChoseOne) {
  TPassState P;
  TkvDXFEntity* Active = P.Doc->TableItemByName("*active", csVPorts);
  TkvDXFEntity* Other = P.Doc->TableItemByName("V2", csVPorts);
  P.R->ResolveTables();
  EXPECT_EQ(P.Doc->GetActiveVPort(), Active);
  TPassState Q;
  // This document also has a viewport with the active name, so the result shows that an explicit
  // choice wins over the name.
  Q.Doc->TableItemByName("*ACTIVE", csVPorts);
  auto* Chosen = dynamic_cast<TkvDXFVport*>(Q.Doc->TableItemByName("V2", csVPorts));
  Q.R->SetActiveVPort(Chosen);
  Q.R->ResolveTables();
  EXPECT_EQ(Q.Doc->GetActiveVPort(), Chosen);
  (void)Other;
}

// The model layout's handle is 0x10 in one case and 0x20 in the other, below and above the paper
// layouts' 0x11 to 0x13. Model must come first both times, so plain handle order is not enough.
// The paper layouts come out as 0x11, 0x12, 0x13, which turns the registered blocks *PAPER_SPACE,
// *PAPER_SPACE0, *PAPER_SPACE1 around.
TEST(DXFPasses, PaperBlocksFollowTheLayoutDictionary) {
  struct TCase {
    const char* Name;
    uint64_t ModelHandle;
  } Cases[] = {{"model first by handle", 0x10}, {"model last by handle", 0x20}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPassState P;
    TkvDXFEntity* Root = P.Dictionary(0x1);
    P.Entry(Root, "ACAD_LAYOUT", 0x2);
    TkvDXFEntity* Dict = P.Dictionary(0x2);
    // Entries in reverse handle order.
    P.Entry(Dict, "Layout3", 0x13);
    P.Entry(Dict, "Layout2", 0x12);
    P.Entry(Dict, "Layout1", 0x11);
    P.Entry(Dict, "Model", C.ModelHandle);
    P.Layout("Model", C.ModelHandle, P.Block("*MODEL_SPACE"));
    P.Layout("Layout3", 0x13, P.Block("*PAPER_SPACE"));
    P.Layout("Layout2", 0x12, P.Block("*PAPER_SPACE0"));
    P.Layout("Layout1", 0x11, P.Block("*PAPER_SPACE1"));
    P.RunLayoutPasses();
    EXPECT_EQ(P.Papers(), (std::vector<std::string>{"*MODEL_SPACE", "*PAPER_SPACE1",
                                                    "*PAPER_SPACE0", "*PAPER_SPACE"}));
    EXPECT_EQ(LayoutNames(P.Doc.get()),
              (std::vector<std::string>{"Model", "Layout1", "Layout2", "Layout3"}));
    EXPECT_EQ(P.Doc->GetLayout(1)->GetPaperSpaceBlock()->GetName(), "*PAPER_SPACE1");
  }
}

TEST(DXFPasses, PaperSpaceWithDollarIsTheDefaultLayoutInPaperMode) {
  TPassState P;
  // H is edited and then written back with SetHeadVarStruct, before the passes run.
  TkvHeadVarStruct H = P.Doc->GetHeadVarStruct();
  H.TileMode = 0;
  P.Doc->SetHeadVarStruct(H);
  TkvDXFEntity* Root = P.Dictionary(0x1);
  P.Entry(Root, "ACAD_LAYOUT", 0x2);
  TkvDXFEntity* Dict = P.Dictionary(0x2);
  P.Entry(Dict, "Model", 0x10);
  P.Entry(Dict, "A", 0x11);
  P.Entry(Dict, "B", 0x12);
  P.Layout("Model", 0x10, P.Block("*MODEL_SPACE"));
  P.Layout("B", 0x12, P.Block("$PAPER_SPACE"));
  P.Layout("A", 0x11, P.Block("*PAPER_SPACE7"));
  P.RunLayoutPasses();
  EXPECT_EQ(P.Papers(),
            (std::vector<std::string>{"*MODEL_SPACE", "*PAPER_SPACE7", "$PAPER_SPACE"}));
  // The index counts the model layout as 0, so A is 1 and B, on $PAPER_SPACE, is 2.
  EXPECT_EQ(P.Doc->GetDefaultLayoutIndex(), 2);
}

TEST(DXFPasses, ObjectsSectionKeepsOnlyWhatTheNamedDictionariesHold) {
  TPassState P;
  TkvDXFEntity* Root = P.Dictionary(0x1);
  // Being named by the root is not enough to stay: the group dictionary 0x5 is expected to go,
  // just like 0x8, which no entry names.
  P.Entry(Root, "ACAD_GROUP", 0x5);
  P.Entry(Root, "ACAD_LAYOUT", 0x6);
  P.Entry(Root, "ACAD_IMAGE_VARS", 0x7);
  TkvDXFEntity* Groups = P.Dictionary(0x5);
  P.Entry(Groups, "*A1", 0x50);
  P.Dictionary(0x6);
  P.Dictionary(0x7);
  P.Dictionary(0x8); // named by nobody
  // A layer whose extension dictionary goes with the groups.
  TkvDXFLayer* Layer = P.Doc->LayerByName("L");
  Layer->SetHandle(0x40);
  Layer->SetDictionary(Groups);
  // Proves that the link was in place, so the null found after the passes is their doing.
  ASSERT_EQ(Layer->GetDictionary(), Groups);
  // A layout of the file that no dictionary names, on a block with an entity.
  TkvDXFBlock* Orphan = P.Block("*PAPER_SPACE3");
  AddChild(Orphan, MakeEntity<TkvDXFLine>());
  P.Layout("Stray", 0x60, Orphan);
  P.RunLayoutPasses();
  const auto N = Names(P.Objects);
  EXPECT_EQ(N, (std::vector<std::string>{"DICTIONARY", "LAYOUTS", "IMAGEDEFS", "RASTERVARIABLES"}));
  // Freed after the load pass, not before; references to it are gone already.
  EXPECT_TRUE(IsDXFEntityObject(Groups));
  EXPECT_EQ(Layer->GetDictionary(), nullptr);
  P.Doc->FreeDeferred();
  EXPECT_FALSE(IsDXFEntityObject(Groups));
  // The block of the dropped layout keeps its entity.
  EXPECT_EQ(Orphan->GetCount(), 1);
}

TEST(DXFPasses, HostileDictionaryHandlesKeepTheTreeSound) {
  TPassState P;
  TkvDXFEntity* Root = P.Dictionary(0x1);
  P.Entry(Root, "ACAD_LAYOUT", 0x1);     // names the root itself
  P.Entry(Root, "ACAD_MLINESTYLE", 0x3); // a dictionary whose entries name the root and itself
  P.Entry(Root, "ACAD_TABLESTYLE", 0x0); // handle 0 names nothing
  TkvDXFEntity* Styles = P.Dictionary(0x3);
  // Together with the root's entry for 0x3 this closes a loop, root to Styles to root, and the
  // next entry makes Styles name itself. Moving objects under whatever names them could put a
  // dictionary inside itself.
  P.Entry(Styles, "R", 0x1);
  P.Entry(Styles, "S", 0x3);
  P.Block("*MODEL_SPACE");
  P.RunLayoutPasses();
  EXPECT_EQ(P.Objects->GetEntity(0), Root);
  // ACAD_LAYOUT names the root, which cannot serve as the layout dictionary as well, yet a layout
  // on the model space block must still result.
  EXPECT_GE(P.Doc->GetLayoutsCount(), 1);
  EXPECT_EQ(P.Doc->GetLayout(0)->GetPaperSpaceBlock()->GetName(), "*MODEL_SPACE");
  // Every object of the section is there once.
  std::vector<TkvDXFEntity*> Seen;
  for (TkvDXFEntity* E : *P.Objects) {
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), E), 0);
    Seen.push_back(E);
  }
}

// A root entry naming an object the file lost, above every handle read: the entries the passes
// add take other handles, so that one dictionary does not serve two roles.
TEST(DXFPasses, NewEntriesAvoidHandlesTheRootNames) {
  TPassState P;
  TkvDXFEntity* Root = P.Dictionary(0x1);
  P.Entry(Root, "ACAD_LAYOUT", 0x1001); // the next handle the document would give out
  P.Block("*MODEL_SPACE");
  P.RunLayoutPasses();
  EXPECT_EQ(Names(P.Objects), (std::vector<std::string>{"DICTIONARY", "LAYOUTS", "IMAGEDEFS"}));
  ASSERT_EQ(P.Doc->GetLayoutsCount(), 1);
  EXPECT_EQ(P.Doc->GetLayout(0)->GetPaperSpaceBlock()->GetName(), "*MODEL_SPACE");
  // Sharing 0x1001 would make ACAD_LAYOUT and ACAD_IMAGE_DICT name one and the same object.
  EXPECT_NE(Root->FindEntByName("ACAD_IMAGE_DICT")->GetHandle(), 0x1001u);
}

// Every entity of the model space and every attribute of an insert there ends the read with its
// layer resolved: with plain entities only (their blocks' walk may leave them alone) and with
// children that only the blocks' walk reaches.
TEST(DXFPasses, EveryEntityAndAttributeHasItsLayerAfterTheRead) {
  const TGroups Plain = {{0, "LINE"},   {8, "LA"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                         {0, "CIRCLE"}, {8, "LB"}, {10, "0"}, {20, "0"}, {40, "1"}, {0, "TEXT"},
                         {8, "LC"},     {10, "0"}, {20, "0"}, {40, "1"}, {1, "t"}};
  // The attribute is on LD while its insert is on LA, so a layer merely taken over from the parent
  // would show up. Group 66 announces the attributes, which run up to SEQEND.
  const TGroups Children = {{0, "INSERT"}, {8, "LA"}, {66, "1"},     {2, "BL"},
                            {10, "0"},     {20, "0"}, {0, "ATTRIB"}, {8, "LD"},
                            {10, "0"},     {20, "0"}, {40, "1"},     {1, "v"},
                            {2, "TAG"},    {70, "0"}, {0, "SEQEND"}, {8, "LA"}};
  const TGroups Blocks =
      BlockSection({{0, "BLOCK"},  {8, "0"},   {2, "BL"}, {70, "2"},    {10, "0"}, {20, "0"},
                    {0, "ATTDEF"}, {8, "0"},   {10, "0"}, {20, "0"},    {40, "1"}, {1, "d"},
                    {3, "p"},      {2, "TAG"}, {70, "0"}, {0, "LINE"},  {8, "0"},  {10, "0"},
                    {20, "0"},     {11, "1"},  {21, "1"}, {0, "ENDBLK"}});
  for (bool WithChildren : {false, true}) {
    SCOPED_TRACE(WithChildren ? "with an attribute" : "plain");
    TDxfLoad L = LoadDxf(DxfEntitiesFile(WithChildren ? Concat({Plain, Children}) : Plain,
                                         WithChildren ? Blocks : TGroups{}));
    ASSERT_FALSE(L.Failed) << L.Error;
    const TkvDXFBlock* M = L.Doc->GetModelSpaceBlock();
    // The insert is the fourth entity; its attribute is a child of the insert and is not counted
    // here.
    ASSERT_EQ(M->GetCount(), WithChildren ? 4 : 3);
    std::vector<std::string> Seen;
    // A failed ASSERT inside the lambda leaves only the lambda. The name is then missing from
    // Seen, so the final comparison fails too.
    auto Check = [&Seen](const TkvDXFEntity* E) {
      const auto* O = dynamic_cast<const TkvDXFObjectEntity*>(E);
      ASSERT_NE(O, nullptr);
      const TkvDXFEntity* Ref = O->GetLayerRef();
      ASSERT_NE(Ref, nullptr);
      EXPECT_FALSE(Ref->IsLinkObject());
      ASSERT_NE(E->GetLayer(), nullptr);
      Seen.push_back(E->GetLayer()->GetName());
    };
    for (const TkvDXFEntity* E : *M) {
      Check(E);
      for (int32_t I = 0; I < E->GetCount(); ++I)
        Check(E->GetEntity(I));
    }
    // Parents come before their children, so the insert's LA is followed by the attribute's LD.
    const std::vector<std::string> Want =
        WithChildren ? std::vector<std::string>{"LA", "LB", "LC", "LA", "LD"}
                     : std::vector<std::string>{"LA", "LB", "LC"};
    EXPECT_EQ(Seen, Want);
  }
}
