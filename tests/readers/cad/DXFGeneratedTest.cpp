// The generated drawing of the load benchmarks, small: it loads with every entity, layer and
// block as generated.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "../../../bench/DXFGenerator.h"
#include "RenderFrameSupport.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFBlockBoxes.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/TextTestFonts.h"
#include "model/entities/Insert.h"
#include "model/entities/Polyline.h"
#include "model/entities/Text.h"
#include "platform/DC.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

// The model space holds as many entities of each kind as the generator wrote.
void ExpectGeneratedKinds(TkvDXFBlock& AModel, const kvbench::TGeneratedCounts& AWant) {
  std::map<int, int64_t> Kinds;
  int64_t InsertsWithBlocks = 0;
  for (TkvDXFEntity* E : AModel) {
    ++Kinds[E->GetEntType() & 0x7F];
    if (auto* I = dynamic_cast<TkvDXFInsert*>(E); I && I->GetBlock()) ++InsertsWithBlocks;
  }
  EXPECT_EQ(Kinds[ceLine], AWant.Lines);
  EXPECT_EQ(Kinds[ceCircle], AWant.Circles);
  EXPECT_EQ(Kinds[ceArc], AWant.Arcs);
  EXPECT_EQ(Kinds[ceLWPolyline], AWant.Polylines);
  EXPECT_EQ(Kinds[ceText], AWant.Texts);
  EXPECT_EQ(Kinds[ceInsert], AWant.Inserts);
  EXPECT_EQ(InsertsWithBlocks, AWant.Inserts);
}

} // namespace

TEST(DXFGenerated, ThousandEntitiesLoadAsGenerated) {
  std::ostringstream Out;
  const kvbench::TGeneratedCounts Want = kvbench::WriteGeneratedDXF(Out, 1000);
  EXPECT_EQ(Want.Total(), 1000);
  auto P = NewCADImage<TkvCADdxfImage>();
  TStringStream S(Out.str());
  P->LoadFromStream(S);
  TkvDXFConverter* Doc = P->GetConverter();

  ExpectGeneratedKinds(*Doc->GetModelSpaceBlock(), Want);
  EXPECT_EQ(Doc->GetModelSpaceBlock()->GetCount(), 1000);

  const TkvDXFEntity* Layers = Doc->GetSection(csLayers);
  ASSERT_NE(Layers, nullptr);
  EXPECT_EQ(Layers->GetCount(), kvbench::GeneratedLayers);
  for (int I : {1, 25, 49})
    EXPECT_NE(Layers->FindEntByName("Layer" + std::string(I < 10 ? "0" : "") + std::to_string(I)),
              nullptr);
  // The extents cover the grid of cells.
  EXPECT_GT(P->AbsWidth(), 250);
  EXPECT_GT(P->AbsHeight(), 250);
}

// A file of some megabytes: the reader gives its copy back behind itself as it goes, and every
// entity is still read as written, the last ones too.
TEST(DXFGenerated, AFileOfMegabytesLoadsAsGenerated) {
  std::ostringstream Out;
  const kvbench::TGeneratedCounts Want = kvbench::WriteGeneratedDXF(Out, 20000);
  ASSERT_GT(Out.str().size(), size_t(3) << 20);
  auto P = NewCADImage<TkvCADdxfImage>();
  TStringStream S(Out.str());
  P->LoadFromStream(S);
  ExpectGeneratedKinds(*P->GetConverter()->GetModelSpaceBlock(), Want);
  EXPECT_EQ(P->GetConverter()->GetSection(csLayers)->GetCount(), kvbench::GeneratedLayers);
  EXPECT_GT(P->AbsWidth(), 1400);
}

TEST(DXFGenerated, TheSameSeedGivesTheSameBytes) {
  std::ostringstream A, B, C;
  kvbench::WriteGeneratedDXF(A, 300);
  kvbench::WriteGeneratedDXF(B, 300);
  kvbench::WriteGeneratedDXF(C, 300, 7);
  EXPECT_EQ(A.str(), B.str());
  EXPECT_NE(A.str(), C.str());
}

namespace {

std::unique_ptr<TkvCADdxfImage> LoadWithThreads(const std::string& AText, int32_t AThreads) {
  auto P = NewCADImage<TkvCADdxfImage>();
  P->GetConverter()->SetLoadThreads(AThreads);
  auto& Path = P->GetConverter()->GetSHXFonts()->SearchPath();
  Path.insert(Path.begin(), texttest::Fonts().Folder + "/");
  TStringStream S(AText);
  P->LoadFromStream(S);
  return P;
}

bool SamePoints(const TFPointList* A, const TFPointList* B) {
  if (!A || !B) return A == B;
  return A->GetCount() == B->GetCount() &&
         std::memcmp(A->List(), B->List(), sizeof(TFPoint) * size_t(A->GetCount())) == 0;
}

std::string DrawnPixels(TkvCADImage& P) {
  return kvtest::DrawnBytes(P, 320, 240, {0, 0, 320, 240});
}

} // namespace

// The curves' geometry and the references' matrices may be made on several threads: the
// document and its picture are the same as with one. Besides the generated references, some
// face other ways, and one names a block that is not there.
TEST(DXFGenerated, ThreadsChangeNothingInTheDocumentOrThePicture) {
  std::ostringstream Out;
  kvbench::WriteGeneratedDXF(Out, 5000);
  std::string Dxf = Out.str();
  const size_t Insert = Dxf.find("\nINSERT\n");
  const size_t Name = Dxf.find("\n  2\n", Insert);
  const std::string Block = Dxf.substr(Name + 5, Dxf.find('\n', Name + 5) - Name - 5);
  std::string More;
  for (const char* Extrusion :
       {"0.2\n220\n-0.3\n230\n0.9", "0\n220\n0\n230\n-1", "0.001\n220\n0\n230\n1"})
    More += "  0\nINSERT\n  8\n0\n  2\n" + Block +
            "\n 10\n30\n 20\n40\n 30\n5\n 41\n2\n 50\n33\n210\n" + Extrusion + "\n";
  More += "  0\nINSERT\n  8\n0\n  2\nNOSUCH\n 10\n1\n 20\n1\n";
  Dxf.insert(Dxf.find("  0\nENDSEC\n", Dxf.find("\nENTITIES\n")), More);
  auto One = LoadWithThreads(Dxf, 1);
  auto Many = LoadWithThreads(Dxf, 4);
  const TkvDXFBlock* A = One->GetConverter()->GetModelSpaceBlock();
  const TkvDXFBlock* B = Many->GetConverter()->GetModelSpaceBlock();
  ASSERT_EQ(A->GetCount(), B->GetCount());
  int32_t Curves = 0, Bands = 0, Placed = 0;
  for (int32_t I = 0; I < A->GetCount(); ++I) {
    const TkvDXFEntity* EA = A->GetEntity(I);
    const TkvDXFEntity* EB = B->GetEntity(I);
    ASSERT_EQ(EA->GetEntType(), EB->GetEntType()) << I;
    const TFRect RA = EA->GetBox(), RB = EB->GetBox();
    ASSERT_EQ(std::memcmp(&RA, &RB, sizeof(TFRect)), 0) << I;
    EXPECT_EQ(EA->GetFlags(), EB->GetFlags()) << I;
    ASSERT_TRUE(EA->GetLayer() && EB->GetLayer()) << I;
    EXPECT_EQ(EA->GetLayer()->GetName(), EB->GetLayer()->GetName()) << I;
    if (auto* IA = dynamic_cast<const TkvDXFInsert*>(EA)) {
      const TFMatrix MA = IA->GetMatrix(), MB = static_cast<const TkvDXFInsert*>(EB)->GetMatrix();
      ASSERT_EQ(std::memcmp(&MA, &MB, sizeof(TFMatrix)), 0) << I;
      Placed += std::memcmp(&MA, &IdentityMatrix, sizeof(TFMatrix)) != 0;
    }
    auto* PA = dynamic_cast<const TkvCADBasePolyline*>(EA);
    auto* PB = dynamic_cast<const TkvCADBasePolyline*>(EB);
    ASSERT_EQ(PA == nullptr, PB == nullptr) << I;
    if (!PA) continue;
    ++Curves;
    ASSERT_TRUE(SamePoints(&PA->GetPolyPoints(), &PB->GetPolyPoints())) << I;
    auto* LA = dynamic_cast<const TkvDXFPolyline*>(EA);
    auto* LB = dynamic_cast<const TkvDXFPolyline*>(EB);
    if (!LA) continue;
    ASSERT_TRUE(SamePoints(LA->GetArrows(), LB->GetArrows())) << I;
    if (LA->GetArrows()) ++Bands;
  }
  EXPECT_GT(Curves, 1800);
  EXPECT_GT(Bands, 400);
  EXPECT_GT(Placed, 600);
  const TFRect XA = One->Extents(), XB = Many->Extents();
  EXPECT_EQ(std::memcmp(&XA, &XB, sizeof(TFRect)), 0);
  EXPECT_EQ(DrawnPixels(*One), DrawnPixels(*Many));
}

// Texts are measured on a worker too: shape fonts, a TrueType face and a shape font that is
// missing (drawn with the default face) give the same texts and picture as one thread. The file
// is large enough for the reader to load the fonts ahead on a helper of its own.
TEST(DXFGenerated, ThreadsMeasureTextsAsOneThreadDoes) {
  std::ostringstream Out;
  kvbench::WriteGeneratedDXF(Out, 6000);
  const std::string Generated = Out.str();
  ASSERT_GT(Generated.size(), size_t(1) << 20);
  const std::string Primary = "\n  3\ntxt\n";
  ASSERT_NE(Generated.find(Primary), std::string::npos);
  struct TCase {
    const char* Font;
    bool WinFont;
  } Cases[] = {{"txtest", false}, {"DejaVuSans.ttf", true}, {"txt", false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Font);
    std::string Dxf = Generated;
    Dxf.replace(Dxf.find(Primary), Primary.size(), "\n  3\n" + std::string(C.Font) + "\n");
    auto One = LoadWithThreads(Dxf, 1);
    auto Many = LoadWithThreads(Dxf, 4);
    const TkvDXFBlock* A = One->GetConverter()->GetModelSpaceBlock();
    const TkvDXFBlock* B = Many->GetConverter()->GetModelSpaceBlock();
    ASSERT_EQ(A->GetCount(), B->GetCount());
    int32_t Texts = 0;
    for (int32_t I = 0; I < A->GetCount(); ++I) {
      auto* TA = dynamic_cast<const TkvDXFText*>(A->GetEntity(I));
      auto* TB = dynamic_cast<const TkvDXFText*>(B->GetEntity(I));
      ASSERT_EQ(TA == nullptr, TB == nullptr) << I;
      if (!TA) continue;
      ++Texts;
      ASSERT_EQ(TA->GetWinFont(), C.WinFont) << I;
      ASSERT_EQ(TB->GetWinFont(), C.WinFont) << I;
      const TFRect RA = TA->GetBox(), RB = TB->GetBox();
      ASSERT_FALSE(IsBadFRect(RA)) << I;
      ASSERT_EQ(std::memcmp(&RA, &RB, sizeof(TFRect)), 0) << I;
      ASSERT_EQ(std::memcmp(&TA->GetMatrix(), &TB->GetMatrix(), sizeof(TFMatrix)), 0) << I;
      EXPECT_EQ(TA->GetFont().GetName(), TB->GetFont().GetName()) << I;
      EXPECT_EQ(TA->GetUnicodeText(), TB->GetUnicodeText()) << I;
      EXPECT_EQ(TA->GetSHXText(), TB->GetSHXText()) << I;
    }
    EXPECT_GT(Texts, 600);
    EXPECT_EQ(DrawnPixels(*One), DrawnPixels(*Many));
  }
}

namespace {

// The generated drawing with what a block's box walk and the height check treat apart: attribute
// definitions (not constant and hidden, constant and shown), a layer that is off and one that is
// frozen, a hidden line, an insert on the layer that is off, a circle above the others' height
// (the model space is then ordered by height) and, with AMissing, an insert of a block that is
// not there, before the circle.
std::string WalkedDrawing(int32_t AEntities, bool AMissing) {
  std::ostringstream Out;
  kvbench::WriteGeneratedDXF(Out, AEntities);
  std::string Dxf = Out.str();
  auto Replace = [&Dxf](const std::string& AFrom, const std::string& ATo) {
    const size_t At = Dxf.find(AFrom);
    ASSERT_NE(At, std::string::npos) << AFrom;
    Dxf.replace(At, AFrom.size(), ATo);
  };
  Replace("\n  2\nLayer01\n 70\n0\n 62\n2\n", "\n  2\nLayer01\n 70\n0\n 62\n-2\n");
  Replace("\n  2\nLayer02\n 70\n0\n", "\n  2\nLayer02\n 70\n1\n");
  const std::string Attdef = "  0\nATTDEF\n  8\n0\n 10\n%X\n 20\n%Y\n 30\n0\n 40\n2\n  1\nV\n  3\n"
                             "P\n  2\nTAG\n 70\n%F\n";
  auto Fill = [](std::string AText, const char* AX, const char* AY, const char* AF) {
    for (auto [Key, Value] : {std::pair{"%X", AX}, {"%Y", AY}, {"%F", AF}})
      AText.replace(AText.find(Key), 2, Value);
    return AText;
  };
  std::string More = Fill(Attdef, "5000", "5000", "0") + Fill(Attdef, "-3000", "-3000", "2") +
                     "  0\nLINE\n  8\nLayer01\n 10\n20000\n 20\n7000\n 11\n20001\n 21\n7001\n"
                     "  0\nLINE\n  8\nLayer02\n 10\n-7000\n 20\n6000\n 11\n-7001\n 21\n6001\n"
                     "  0\nLINE\n  8\n0\n 60\n1\n 10\n-9000\n 20\n-9000\n 11\n-9001\n 21\n-9001\n";
  const size_t Insert = Dxf.find("\nINSERT\n");
  const size_t Name = Dxf.find("\n  2\n", Insert);
  const std::string Block = Dxf.substr(Name + 5, Dxf.find('\n', Name + 5) - Name - 5);
  More += "  0\nINSERT\n  8\nLayer01\n  2\n" + Block + "\n 10\n8000\n 20\n-8000\n";
  if (AMissing) More += "  0\nINSERT\n  8\n0\n  2\nNOSUCH\n 10\n1\n 20\n1\n";
  More += "  0\nCIRCLE\n  8\n0\n 10\n10\n 20\n10\n 30\n50\n 40\n1\n";
  const size_t Entities = Dxf.find("\nENTITIES\n");
  const size_t End = Dxf.find("  0\nENDSEC\n", Entities);
  Dxf.insert(End, More);
  return Dxf;
}

} // namespace

// A large model space has its box walk (with the layout's box and the attribute flag) and its
// height check read on the load threads: the same children in the same order, the same boxes
// and flags as with one thread; an insert of a missing block leaves both walks to one thread.
TEST(DXFGenerated, ThreadsWalkALargeModelSpaceAsOneThreadDoes) {
  for (bool Missing : {false, true}) {
    SCOPED_TRACE(Missing ? "an insert of a missing block" : "every block there");
    const std::string Dxf = WalkedDrawing(9000, Missing);
    auto One = LoadWithThreads(Dxf, 1);
    auto Many = LoadWithThreads(Dxf, 4);
    const TkvDXFBlock* A = One->GetConverter()->GetModelSpaceBlock();
    const TkvDXFBlock* B = Many->GetConverter()->GetModelSpaceBlock();
    ASSERT_EQ(A->GetCount(), B->GetCount());
    ASSERT_GT(A->GetCount(), 9000);
    // Ordered by height: the circle above the others comes last.
    EXPECT_EQ(A->GetEntity(A->GetCount() - 1)->GetEntType(), ceCircle);
    for (int32_t I = 0; I < A->GetCount(); ++I) {
      const TkvDXFEntity* EA = A->GetEntity(I);
      const TkvDXFEntity* EB = B->GetEntity(I);
      ASSERT_EQ(EA->GetEntType(), EB->GetEntType()) << I;
      ASSERT_EQ(EA->GetHandle(), EB->GetHandle()) << I;
      const TFRect RA = EA->GetBox(), RB = EB->GetBox();
      ASSERT_EQ(std::memcmp(&RA, &RB, sizeof(TFRect)), 0) << I;
    }
    const TFRect BA = A->GetBox(), BB = B->GetBox();
    EXPECT_EQ(std::memcmp(&BA, &BB, sizeof(TFRect)), 0);
    // The attribute that is not constant is seen, the hidden line is not counted.
    EXPECT_EQ(A->GetFlags() & 0x02, 0x02);
    EXPECT_EQ(B->GetFlags(), A->GetFlags());
    EXPECT_GT(BA.Left, -8000);
    const TFRect LA = One->GetConverter()->GetModelLayout()->GetBox();
    const TFRect LB = Many->GetConverter()->GetModelLayout()->GetBox();
    EXPECT_EQ(std::memcmp(&LA, &LB, sizeof(TFRect)), 0);
    // The layout leaves out the layers that are off or frozen, the block does not.
    EXPECT_LT(LA.Right, BA.Right);
    const TFRect XA = One->Extents(), XB = Many->Extents();
    EXPECT_EQ(std::memcmp(&XA, &XB, sizeof(TFRect)), 0);
    TkvChildBoxes Walked;
    EXPECT_EQ(WalkChildBoxesOnThreads(*B, Many->GetConverter()->GetModelLayout(), Walked),
              !Missing);
  }
}
