// The generated drawing of the load benchmarks, small: it loads with every entity, layer and
// block as generated.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "../../../bench/DXFGenerator.h"
#include "RenderFrameSupport.h"
#include "foundation/kvGeometryBox.h"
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

std::string Pixels(TkvCADImage& P) {
  return kvtest::DrawnBytes(P, 320, 240, {0, 0, 320, 240});
}

} // namespace

// The curves' geometry may be made on several threads: the document and its picture are the
// same as with one.
TEST(DXFGenerated, ThreadsChangeNothingInTheDocumentOrThePicture) {
  std::ostringstream Out;
  kvbench::WriteGeneratedDXF(Out, 5000);
  auto One = LoadWithThreads(Out.str(), 1);
  auto Many = LoadWithThreads(Out.str(), 4);
  const TkvDXFBlock* A = One->GetConverter()->GetModelSpaceBlock();
  const TkvDXFBlock* B = Many->GetConverter()->GetModelSpaceBlock();
  ASSERT_EQ(A->GetCount(), B->GetCount());
  int32_t Curves = 0, Bands = 0;
  for (int32_t I = 0; I < A->GetCount(); ++I) {
    const TkvDXFEntity* EA = A->GetEntity(I);
    const TkvDXFEntity* EB = B->GetEntity(I);
    ASSERT_EQ(EA->GetEntType(), EB->GetEntType()) << I;
    const TFRect RA = EA->GetBox(), RB = EB->GetBox();
    ASSERT_EQ(std::memcmp(&RA, &RB, sizeof(TFRect)), 0) << I;
    EXPECT_EQ(EA->GetFlags(), EB->GetFlags()) << I;
    ASSERT_TRUE(EA->GetLayer() && EB->GetLayer()) << I;
    EXPECT_EQ(EA->GetLayer()->GetName(), EB->GetLayer()->GetName()) << I;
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
  const TFRect XA = One->Extents(), XB = Many->Extents();
  EXPECT_EQ(std::memcmp(&XA, &XB, sizeof(TFRect)), 0);
  EXPECT_EQ(Pixels(*One), Pixels(*Many));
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
    EXPECT_EQ(Pixels(*One), Pixels(*Many));
  }
}
