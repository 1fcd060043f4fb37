/*
 * Checks how documents refer to each other: adding a reference to a host, finding a layer's
 * counterpart in the host, undoing a failed addition, and loading files that refer to one another
 * in a cycle. The first group hooks in a simple insert class and lets a document stand for its
 * picture, so no file is read. The second group replaces the reference class with a stub that
 * builds small documents from a table of file names and counts the loads. The hooks, that table
 * and the counters are global, so each test has to set or restore what it uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "DocTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "platform/SettingScope.h"

namespace {

// A picture stands for its document here.
TkvDXFConverter* PictureDoc(void* P) {
  // A void pointer carries no type, so what the tests pass as a picture must be the converter
  // itself.
  return static_cast<TkvDXFConverter*>(P);
}

void Place(TkvDXFEntity* AInsert, TkvDXFBlock* ABlock, const TFPoint&, const TFPoint& AScale,
           float) {
  // Gives a test a way to make the placing fail after the block has been made: a scale of 0 in X
  // throws.
  if (AScale.X == 0) throw std::runtime_error("bad scale");
  // The cast holds because SetUp names TTestInsert as the class of the inserts.
  static_cast<TTestInsert*>(AInsert)->Block = ABlock;
}

class XRefTest : public ::testing::Test {
protected:
  void SetUp() override {
    XRefHooks.InsertClass = &TTestInsert::StaticClass();
    XRefHooks.PlaceInsert = Place;
    XRefHooks.PictureDocument = PictureDoc;
    Part->LayerByName("0");
    Part->LayerByName("WALLS");
  }
  // Built before SetUp changes the global hooks, so it keeps the old ones. Members are destroyed
  // in reverse order, so Part and Host go first and the hooks are put back last.
  TSettingScope<TkvXRefHooks> Hooks{XRefHooks};
  TDocPtr Host = NewDoc();
  TDocPtr Part = NewDoc();
};

} // namespace

TEST_F(XRefTest, AddXRefExNamesBlockAndCopiesLayers) {
  // The block's name comes from the file name without folder and extension, here "part". The
  // copied layers take it as their prefix, as in "part|WALLS".
  TkvDXFEntity* Ins = Host->AddXRefEx(Part.get(), "C:\\drawings\\part.dwg", {1, 2, 0}, {1, 1, 1}, 0,
                                      Host->GetLayout(0), true);
  ASSERT_NE(Ins, nullptr);
  TkvDXFBlock* B = Host->BlockByName("part");
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(static_cast<TTestInsert*>(Ins)->Block, B);
  EXPECT_EQ(B->GetFlags(), 4);
  EXPECT_EQ(B->GetXrefPath(), "C:\\drawings\\part.dwg");
  EXPECT_EQ(Host->GetModelSpaceBlock()->IndexOfEntity(Ins), 0);
  auto* L = dynamic_cast<TkvDXFLayer*>(Host->GetSection(csLayers)->FindEntByName("part|WALLS"));
  ASSERT_NE(L, nullptr);
  EXPECT_TRUE(L->GetXrefLink());
  // Layer "0" gets no prefixed copy, because the host's own "0" stands for it.
  EXPECT_EQ(Host->GetSection(csLayers)->FindEntByName("part|0"), nullptr);
  EXPECT_EQ(Part->GetOwnerConverter(), Host.get());
  EXPECT_EQ(Host->GetXRefs().size(), 1u);
  // Part is destroyed before Host, so the link between them is cut while both still exist.
  TkvDXFConverter::LinkXRefConverter(Part.get(), nullptr, nullptr);
}

TEST_F(XRefTest, HostLayerComesFromTheTopDocument) {
  TkvDXFLayer* Walls = Part->LayerByName("WALLS");
  EXPECT_EQ(Walls->GetHostLayer(), nullptr); // not attached yet
  TDocPtr Mid = NewDoc();
  ASSERT_NE(Mid->AddXRefEx(Part.get(), "part.dwg", {}, {1, 1, 1}, 0, Mid->GetLayout(0), true),
            nullptr);
  // One level: the host's copy of the layer; "0" is the host's own "0".
  EXPECT_EQ(Walls->GetHostLayer(), Mid->GetSection(csLayers)->FindEntByName("part|WALLS"));
  EXPECT_EQ(Part->LayerByName("0")->GetHostLayer(), Mid->LayerByName("0"));
  // "DOORS" is made by this very call, after the layers were copied, so Mid has no counterpart for
  // it.
  EXPECT_EQ(Part->LayerByName("DOORS")->GetHostLayer(), nullptr);
  // Two levels: the name still comes from the nearest host block, the layer from the top.
  ASSERT_NE(Host->AddXRefEx(Mid.get(), "mid.dwg", {}, {1, 1, 1}, 0, Host->GetLayout(0), true),
            nullptr);
  // The search now goes to Host, which has no "part|WALLS" yet. The copy in Mid no longer counts
  // once Mid has an owner itself.
  EXPECT_EQ(Walls->GetHostLayer(), nullptr);
  TkvDXFLayer* Top = Host->LayerByName("part|WALLS");
  EXPECT_EQ(Walls->GetHostLayer(), Top);
  // A document without an owner has no host to look in, even for layer "0".
  EXPECT_EQ(Host->LayerByName("0")->GetHostLayer(), nullptr);
  // Mid ends with this test while Part, a fixture member, lives on. Without these calls Part would
  // keep a pointer to an owner that is gone.
  TkvDXFConverter::LinkXRefConverter(Mid.get(), nullptr, nullptr);
  TkvDXFConverter::LinkXRefConverter(Part.get(), nullptr, nullptr);
}

TEST_F(XRefTest, AddXRefExThatFailsRemovesWhatItAdded) {
  const int32_t Blocks = Host->GetCount(csBlocks);
  const int32_t Layers = Host->GetCount(csLayers);
  // The zero scale makes Place throw. AddXRefEx must turn that into a null result and take back
  // the block, the layer copies and the link to Part.
  EXPECT_EQ(Host->AddXRefEx(Part.get(), "part.dwg", {}, {0, 0, 0}, 0, Host->GetLayout(0), true),
            nullptr);
  EXPECT_EQ(Host->BlockByName("part"), nullptr);
  EXPECT_EQ(Host->GetCount(csBlocks), Blocks);
  EXPECT_EQ(Host->GetCount(csLayers), Layers + 1); // only the insert's layer "0" was made
  EXPECT_EQ(Host->GetSection(csLayers)->FindEntByName("part|WALLS"), nullptr);
  EXPECT_TRUE(Host->GetXRefs().empty());
  EXPECT_EQ(Part->GetOwnerConverter(), nullptr);
  // Without a layout nothing is added at all.
  EXPECT_EQ(Host->AddXRefEx(Part.get(), "part.dwg", {}, {1, 1, 1}, 0, nullptr, true), nullptr);
}

TEST_F(XRefTest, AddXRefIntoPaperLayoutKeepsItsBox) {
  TkvDXFEntity* Ins =
      Host->AddXRef(nullptr, "/x/y/site.dxf", {0, 0, 0}, {1, 1, 1}, 0, Host->GetLayout(1));
  ASSERT_NE(Ins, nullptr);
  EXPECT_EQ(Host->GetLayout(1)->PeekPaperSpaceBlock()->IndexOfEntity(Ins), 0);
  EXPECT_NE(Host->BlockByName("site"), nullptr);
  // The document lists the reference (its block was bound before the reference was added).
  ASSERT_EQ(Host->GetXRefs().size(), 1u);
  // The list and the block must hold the same reference object, not two for one file.
  EXPECT_EQ(Host->GetXRefs()[0], Host->BlockByName("site")->GetXref());
  Host->Clear(); // frees the reference entities it recorded
  EXPECT_TRUE(Host->GetXRefs().empty());
}

namespace {

// Stands for the external-reference class: "loads" a drawing whose only block refers to the file
// that Next names, counting the loads per file.
std::map<std::string, std::string> Next;
std::map<std::string, int> LoadsPerFile;

// Builds a document in memory for each path and, where Next has an entry, loads a nested reference
// before LoadXRef returns. This runs the cycle handling of the real block code without files.
class TStubXref : public TkvDXFXrefBase {
  KV_ENTITY_CLASS(TStubXref)
public:
  std::string GetPath() const override { return FPath; }
  bool LoadXRef(TkvDXFConverter* AConverter, const std::string& APath,
                const TkvStringList*) override {
    FPath = APath;
    ++LoadsPerFile[APath];
    if (LoadsPerFile[APath] > 10) return false; // a runaway cycle fails the test, not the run
    TkvXrefsLoading& Loading = GetXrefsLoading();
    {
      // The lock covers only the change to the list. The nested load below takes it again on the
      // same thread, which would block on a plain mutex if it were still held.
      std::lock_guard Guard(Loading.Lock());
      Loading.Items().push_back(this);
    }
    FDoc.reset(TkvDXFConverter::NewEx({}));
    // The name, the owner link and FDoc itself are in place before the nested block is loaded. A
    // reference back to this file can then be recognised and can share a document that is still
    // being filled.
    FDoc->SetFileName(APath);
    TkvDXFConverter::LinkXRefConverter(FDoc.get(), AConverter, this);
    AddBoxAt(FDoc->NewNamedEntity(FDoc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "BODY"),
             0, 1);
    // Recursion happens here: loading the block creates another stub, which runs through this
    // method for the next file.
    if (auto It = Next.find(APath); It != Next.end()) XrefBlock(FDoc.get(), It->second);
    {
      std::lock_guard Guard(Loading.Lock());
      auto& Items = Loading.Items();
      // The entry is still there, since nested loads remove only their own. The early return above
      // comes before the entry is added and so needs no clean-up.
      Items.erase(std::find(Items.begin(), Items.end(), this));
    }
    return true;
  }
  void AdoptFrom(TkvDXFXrefBase* AFound) override {
    FPath = AFound->GetPath();
    // Only borrowed: the document stays with the reference that loaded it, so FreeOwnedData leaves
    // FShared alone.
    FShared = AFound->GetXRefDocument();
  }
  TkvDXFConverter* GetXRefDocument() const override { return FDoc ? FDoc.get() : FShared; }
  void FreeOwnedData() override {
    TkvDXFXrefBase::FreeOwnedData();
    FDoc.reset();
  }
  // Adds a block referring to APath to ADoc and loads it.
  static TkvDXFBlock* XrefBlock(TkvDXFConverter* ADoc, const std::string& APath) {
    // The path is part of the block's name, so blocks for different files in one document do not
    // clash.
    auto* B = static_cast<TkvDXFBlock*>(
        ADoc->NewNamedEntity(ADoc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "X" + APath));
    B->SetFlags(0x04);
    B->SetXrefPath(APath);
    ADoc->Loads(B);
    return B;
  }

private:
  std::string FPath;
  TDocPtr FDoc;
  TkvDXFConverter* FShared = nullptr;
};
KV_ENTITY_CLASS_IMPL(TStubXref, TkvDXFXrefBase)

} // namespace

TEST(XRefBlocks, CyclesOfReferencesLoadEachFileOnce) {
  struct Case {
    std::string Root;
    std::map<std::string, std::string> Next;
    std::map<std::string, int> Loads;
  } Cases[] = {
      // A -> B -> A: B refers back to the drawing being shown.
      {"A.dxf", {{"B.dxf", "A.dxf"}}, {{"B.dxf", 1}}},
      // Host -> A -> B -> A: the second A is the one being loaded and is shared, not loaded.
      {"Host.dxf", {{"A.dxf", "B.dxf"}, {"B.dxf", "a.DXF"}}, {{"A.dxf", 1}, {"B.dxf", 1}}},
  };
  TkvXrefClassScope XrefClass(&TStubXref::StaticClass());
  for (const Case& K : Cases) {
    // In the second case B names "a.DXF" while the file was loaded as "A.dxf". Loading it again
    // would add a key of its own to LoadsPerFile, so comparing the whole map also catches a match
    // missed over letter case.
    Next = K.Next;
    LoadsPerFile.clear();
    TDocPtr Root = NewDoc();
    Root->SetFileName(K.Root);
    // The root is never loaded through a stub, so the chain starts with the other file: "B.dxf"
    // when the root is "A.dxf", otherwise "A.dxf".
    const std::string First = K.Root == "A.dxf" ? "B.dxf" : "A.dxf";
    TkvDXFBlock* B = TStubXref::XrefBlock(Root.get(), First);
    EXPECT_EQ(LoadsPerFile, K.Loads) << K.Root;
    ASSERT_NE(B->GetXref(), nullptr);
    EXPECT_EQ(B->GetXref()->GetPath(), First);
  }
  Next.clear();
}

TEST(XRefBlocks, ReloadsReachXrefDocumentsAndEndInCycles) {
  // Host -> A -> B -> A: B shares the document of A, so the documents form a cycle.
  TkvXrefClassScope XrefClass(&TStubXref::StaticClass());
  Next = {{"A.dxf", "B.dxf"}, {"B.dxf", "A.dxf"}};
  LoadsPerFile.clear();
  TDocPtr Host = NewDoc();
  Host->SetFileName("Host.dxf");
  TkvDXFBlock* XA = TStubXref::XrefBlock(Host.get(), "A.dxf");
  ASSERT_NE(XA->GetXref(), nullptr);
  TkvDXFConverter* DocA = XA->GetXref()->GetXRefDocument();
  ASSERT_NE(DocA, nullptr);
  TkvDXFConverter* DocB = nullptr;
  TTestBoxEntity* BoxA = nullptr;
  TTestBoxEntity* BoxB = nullptr;
  // Finds the document behind a drawing's reference block and the box in its "BODY" block. An
  // output stays null when there is no such block, which the checks after each call rely on.
  auto Find = [](TkvDXFConverter* D, TkvDXFConverter*& AXDoc, TTestBoxEntity*& ABox) {
    TkvDXFGroup* Blocks = D->GetSection(csBlocks);
    for (int32_t I = 0; I < Blocks->GetCount(); ++I) {
      auto* B = static_cast<TkvDXFBlock*>(Blocks->GetEntity(I));
      if (B->GetXref()) AXDoc = B->GetXref()->GetXRefDocument();
      if (B->GetName() == "BODY") ABox = static_cast<TTestBoxEntity*>(B->GetEntity(0));
    }
  };
  TkvDXFConverter* Back = nullptr;
  Find(DocA, DocB, BoxA);
  ASSERT_NE(DocB, nullptr);
  Find(DocB, Back, BoxB);
  EXPECT_EQ(Back, DocA);
  ASSERT_NE(BoxA, nullptr);
  ASSERT_NE(BoxB, nullptr);
  // Loading has already counted on these boxes, so only the increase is compared.
  const int LoadsA = BoxA->Loads, LoadsB = BoxB->Loads;

  // The walk goes from Host to A, on to B, and from B back to A. An increase of exactly one shows
  // that both documents were reached and that neither was visited twice.
  Host->LoadsByClasses({&TTestBoxEntity::StaticClass()});
  EXPECT_EQ(BoxA->Loads, LoadsA + 1);
  EXPECT_EQ(BoxB->Loads, LoadsB + 1);

  // The settings have to pass down the same chain and also stop when it leads back to A.
  Host->SetNumberOfPartsInCircle(77);
  EXPECT_EQ(DocA->GetNumberOfPartsInCircle(), 77);
  EXPECT_EQ(DocB->GetNumberOfPartsInCircle(), 77);
  Host->SetNumberOfPartsInSpline(33);
  EXPECT_EQ(DocB->GetNumberOfPartsInSpline(), 33);

  // This frees the whole chain: Host's reference owns A's document, and a reference in that owns
  // B's. The way back from B is only borrowed, so nothing is freed twice. DocA, DocB and the boxes
  // must not be used from here on.
  Host.reset();
  Next.clear();
}
