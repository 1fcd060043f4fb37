// External references loaded through the extension registry into drawing pictures, walked as
// part of the host drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "TestSupportGeometry.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFLayout.h"
#include "model/DXFXref.h"
#include "model/ExtensionRegistry.h"
#include "model/entities/Insert.h"
#include "model/entities/InsertXRef.h"
#include "platform/Paths.h"
#include "platform/Picture.h"

namespace {

namespace fs = std::filesystem;

// A drawing format of the tests' own, one command per line:
//   LINE x1 y1 x2 y2        a line in model space
//   XREF name path x y      an xref block and an insert of it
//   BASE x y                the insertion base of the drawing
//   FAIL                    a reader error
class TTestDrawing : public TkvCADImage {
  KV_CADIMAGE_CLASS(TTestDrawing)
public:
  static inline std::map<std::string, int> Loads;

  void LoadFromFile(const std::string& AFileName) override {
    ++Loads[ExtractFileName(AFileName)];
    TkvDXFConverter* C = GetConverter();
    C->SetFileName(AFileName);
    SetFileName(AFileName);
    std::ifstream In(AFileName);
    if (!In) throw EFOpenError("Cannot open " + AFileName);
    std::string Line;
    while (std::getline(In, Line)) {
      std::istringstream S(Line);
      std::string Kind;
      S >> Kind;
      if (Kind == "LINE") {
        double X1, Y1, X2, Y2;
        S >> X1 >> Y1 >> X2 >> Y2;
        auto L = MakeEntity<TkvDXFLine>();
        L->SetPoint({X1, Y1, 0});
        L->SetPoint1({X2, Y2, 0});
        C->Loads(AddChild(C->GetModelSpaceBlock(), std::move(L)));
      } else if (Kind == "XREF") {
        std::string Name, Path;
        double X, Y;
        S >> Name >> Path >> X >> Y;
        auto* B = static_cast<TkvDXFBlock*>(
            C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), Name));
        B->SetFlags(4);
        B->SetXrefPath(Path);
        C->Loads(B);
        auto I = MakeEntity<TkvDXFInsert>();
        I->SetBlock(B);
        I->SetPoint({X, Y, 0});
        C->Loads(AddChild(C->GetModelSpaceBlock(), std::move(I)));
      } else if (Kind == "FAIL") {
        throw EReadError("bad drawing");
      } else if (Kind == "BASE") {
        double X, Y;
        S >> X >> Y;
        C->GetPHeadVarStruct()->InsBase = {X, Y, 0};
      }
    }
    C->GetModelLayout()->UpdateBox();
  }
};
KV_CADIMAGE_CLASS_IMPL(TTestDrawing, TkvCADImage)

class XRefDrawing : public ::testing::Test {
protected:
  void SetUp() override {
    kvRenderInitialize();
    RegisterXRefFormat("kvx", &TTestDrawing::ImageClassInfo);
    TPicture::RegisterFileFormat("kvx", "test drawing", &TTestDrawing::ClassInfo);
    TTestDrawing::Loads.clear();
    Root = fs::path(GetTempFolder()) / ("kvxrefdrw" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(Root);
    fs::create_directories(Root);
  }
  void TearDown() override {
    UnregisterXRefFormat(&TTestDrawing::ImageClassInfo);
    TPicture::UnregisterGraphicClass(&TTestDrawing::ClassInfo);
    fs::remove_all(Root);
  }
  std::string Write(const std::string& AName, const std::string& AText) {
    const std::string P = (Root / AName).string();
    std::ofstream(P) << AText;
    return P;
  }
  std::unique_ptr<TTestDrawing> Open(const std::string& APath) {
    auto P = NewCADImage<TTestDrawing>();
    P->LoadFromFile(APath);
    return P;
  }
  fs::path Root;
};

// Every line the walk reaches, in world coordinates.
struct TWalk {
  std::vector<std::pair<TFPoint, TFPoint>> Lines;
  int XRefs = 0, Finished = 0;
  void Run(TkvDXFConverter* C) {
    TkvCADEntityProc Proc = [&](TkvDXFEntity* E) {
      if (auto* L = dynamic_cast<TkvDXFLine*>(E)) {
        const TFMatrix& M = C->GetParams()->Matrix;
        Lines.push_back({TransformFPoint(L->GetPoint(), M), TransformFPoint(L->GetPoint1(), M)});
      }
      if (E->GetEntType() == ceXRef) ++XRefs;
      return 1;
    };
    TkvCADEntityProc Finish = [&](TkvDXFEntity* E) {
      if (E->GetEntType() == ceXRef) ++Finished;
      return 1;
    };
    TkvCADIterate Record;
    C->Iterate(Proc, Finish, Record);
  }
};

} // namespace

TEST_F(XRefDrawing, TwoDrawingsReferringToEachOther) {
  const std::string A = (Root / "a.kvx").string(), B = (Root / "b.kvx").string();
  Write("a.kvx", "LINE 0 0 1 0\nXREF b " + B + " 10 0\n");
  Write("b.kvx", "BASE 1 0\nLINE 1 0 1 1\nXREF a " + A + " 100 0\n");
  auto Host = Open(A);
  EXPECT_EQ(TTestDrawing::Loads["a.kvx"], 1);
  EXPECT_EQ(TTestDrawing::Loads["b.kvx"], 1);
  TkvDXFConverter* C = Host->GetConverter();
  ASSERT_EQ(C->GetXRefs().size(), 1u);
  auto* X = dynamic_cast<TkvDXFXref*>(C->GetXRefs()[0]);
  ASSERT_NE(X, nullptr);
  EXPECT_EQ(X->GetName(), "b");
  EXPECT_EQ(X->GetPath(), B);
  TkvDXFConverter* D = X->GetXRefDocument();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->GetOwnerConverter(), C);
  EXPECT_EQ(D->GetContainerXref(), X);
  EXPECT_EQ(X->GetBox().Left, 1); // the referenced drawing's model extents
  EXPECT_EQ(X->GetBox().Top, 1);
  EXPECT_EQ(GetXrefOwnerBlock(X), C->BlockByName("b"));
  // The drawing that refers back to the host does not load the host again.
  TkvDXFBlock* Back = D->BlockByName("a");
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(Back->GetXref(), nullptr);

  TWalk W;
  W.Run(C);
  ASSERT_EQ(W.Lines.size(), 2u);
  ExpectNear(W.Lines[0].first, {0, 0, 0});
  // B's line at the insert (10, 0) less B's insertion base (1, 0).
  ExpectNear(W.Lines[1].first, {10, 0, 0});
  ExpectNear(W.Lines[1].second, {10, 1, 0});
  EXPECT_EQ(W.XRefs, 1);
  EXPECT_EQ(W.Finished, 1);

  // Reached again while its drawing is being walked through it, the reference only reports
  // itself.
  std::vector<std::string> Inner;
  TkvCADEntityProc Note = [&](TkvDXFEntity* E) {
    Inner.push_back(E == X ? "xref" : "other");
    return 1;
  };
  TkvCADEntityProc Outer = [&](TkvDXFEntity* E) {
    if (E->GetEntType() == ceLine && E->GetConverter() == D) X->DoIterate(C, Note, Note);
    return 1;
  };
  TkvCADIterate Record;
  C->Iterate(Outer, nullptr, Record);
  EXPECT_EQ(Inner, (std::vector<std::string>{"xref", "xref"}));
}

TEST_F(XRefDrawing, CycleBelowTheHostLoadsEachFileOnceAndTheWalkEnds) {
  const std::string A = (Root / "a.kvx").string(), B = (Root / "b.kvx").string();
  const std::string R = Write("r.kvx", "XREF a " + A + " 0 0\n");
  Write("a.kvx", "LINE 0 0 1 0\nXREF b " + B + " 10 0\n");
  Write("b.kvx", "LINE 0 0 0 1\nXREF a " + A + " 100 0\n");
  auto Host = Open(R);
  EXPECT_EQ(TTestDrawing::Loads["a.kvx"], 1);
  EXPECT_EQ(TTestDrawing::Loads["b.kvx"], 1);
  TkvDXFConverter* C = Host->GetConverter();
  // The host lists its reference, the nested one and the shared one of the cycle.
  ASSERT_EQ(C->GetXRefs().size(), 3u);
  auto* First = static_cast<TkvDXFXrefBase*>(C->GetXRefs()[0]);
  auto* Shared = static_cast<TkvDXFXrefBase*>(C->GetXRefs()[2]);
  EXPECT_EQ(Shared->GetPath(), First->GetPath());
  EXPECT_EQ(Shared->GetXRefDocument(), First->GetXRefDocument());
  // A shared drawing keeps its owner: no chain of owners closes on itself.
  EXPECT_EQ(First->GetXRefDocument()->GetOwnerConverter(), C);
  EXPECT_EQ(First->GetXRefDocument()->GetRootConverter(), C);

  TWalk W;
  W.Run(C);
  // a's line, b's line at (10, 0), a's line again through the shared reference at (110, 0);
  // there the insert of b, whose block is being walked already, stops.
  ASSERT_EQ(W.Lines.size(), 3u);
  ExpectNear(W.Lines[0].first, {0, 0, 0});
  ExpectNear(W.Lines[1].first, {10, 0, 0});
  ExpectNear(W.Lines[1].second, {10, 1, 0});
  ExpectNear(W.Lines[2].first, {110, 0, 0});
  EXPECT_EQ(W.XRefs, 3);
  EXPECT_EQ(W.Finished, 3);
}

TEST_F(XRefDrawing, ReaderFailureLeavesTheBlockEmpty) {
  Write("bad.kvx", "LINE 0 0 1 1\nFAIL\n");
  const std::string A =
      Write("a.kvx", "LINE 0 0 1 0\nXREF bad " + (Root / "bad.kvx").string() + " 0 0\n");
  auto Host = Open(A);
  EXPECT_EQ(TTestDrawing::Loads["bad.kvx"], 1);
  TkvDXFBlock* Bad = Host->GetConverter()->BlockByName("bad");
  ASSERT_NE(Bad, nullptr);
  EXPECT_TRUE(Bad->GetIsLoaded());
  EXPECT_EQ(Bad->GetCount(), 0);
  EXPECT_TRUE(Host->GetConverter()->GetXRefs().empty());
  // Called directly: False, no picture, the name set all the same.
  auto X = MakeEntity<TkvDXFXref>();
  EXPECT_FALSE(X->LoadXRef(Host->GetConverter(), (Root / "bad.kvx").string(), nullptr));
  EXPECT_EQ(X->GetCADImage(), nullptr);
  EXPECT_EQ(X->GetName(), "bad");
  EXPECT_FALSE(X->LoadXRef(nullptr, (Root / "missing.kvx").string(), nullptr));
  EXPECT_EQ(X->GetName(), "missing");
}

TEST_F(XRefDrawing, XRefInsertAttachesItsFile) {
  const std::string B = Write("b.kvx", "LINE 0 0 0 1\n");
  auto Host = NewCADImage<TTestDrawing>();
  TkvDXFConverter* C = Host->GetConverter();
  auto Plain = MakeEntity<TkvDXFInsertXRef>();
  Plain->SetNameFile(B);
  C->Loads(Plain.get()); // without a layout: a plain insert
  EXPECT_EQ(Plain->GetRealInsert(), nullptr);
  EXPECT_EQ(C->BlockByName("b"), nullptr);

  auto Ins = MakeEntity<TkvDXFInsertXRef>();
  Ins->SetNameFile(B);
  Ins->SetOwnerLayout(C->GetModelLayout());
  Ins->SetPoint({5, 0, 0});
  C->Loads(Ins.get());
  ASSERT_NE(Ins->GetRealInsert(), nullptr);
  EXPECT_EQ(C->GetModelSpaceBlock()->IndexOfEntity(Ins->GetRealInsert()), 0);
  TkvDXFBlock* Block = C->BlockByName("b");
  ASSERT_NE(Block, nullptr);
  ASSERT_NE(Block->GetXref(), nullptr);
  EXPECT_TRUE(XRefHoldsPicture(C, Block->GetXref()->GetCADImage()));
  EXPECT_EQ(C->GetXRefs().size(), 1u);
  TWalk W;
  W.Run(C);
  ASSERT_EQ(W.Lines.size(), 1u);
  ExpectNear(W.Lines[0].first, {5, 0, 0});
  // Loading again attaches nothing more.
  C->Loads(Ins.get());
  EXPECT_EQ(C->GetXRefs().size(), 1u);
  // A file that opens no picture leaves a plain insert.
  auto Missing = MakeEntity<TkvDXFInsertXRef>();
  Missing->SetNameFile((Root / "missing.kvx").string());
  Missing->SetOwnerLayout(C->GetModelLayout());
  C->Loads(Missing.get());
  EXPECT_EQ(Missing->GetRealInsert(), nullptr);
}
