// ACIS bodies draw as the wireframe of their edges when no mesh builder is installed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "TestSupportACIS.h"
#include "model/DXFConv.h"
#include "model/entities/BrepEntity.h"

namespace {

// Returns the file's lines without their line ends. A file that cannot be opened gives an empty
// list, not an error at this point.
std::vector<std::string> SatLines(const std::string& AName) {
  std::ifstream F(std::string(KV_TEST_DATA_DIR) + "/acis/" + AName);
  std::vector<std::string> L;
  for (std::string S; std::getline(F, S);)
    L.push_back(S);
  return L;
}

TEST(DrawACIS, CylinderShowsItsCircles) {
  TPicturePtr P = NewPicture();
  auto S = MakeEntity<TkvDXF3dSolid>();
  S->SetProprietaryData(SatLines("cylinder.sat"));
  // The file holds plain text, so the data is marked as decoded; the corpus test below passes
  // stored data without this mark.
  S->SetProprietaryDataDecoded(true);
  S->SetSATDirect(true);
  TkvDXF3dSolid* Solid = AddChild(P->GetConverter()->GetModelSpaceBlock(), std::move(S));
  // Loading comes after the solid has joined the model space and before the extents are taken.
  P->GetConverter()->Loads(Solid);
  P->GetExtents();
  auto C = NewCanvas(120, 120);
  P->Draw(*C, {0, 0, 120, 120});
  SaveForLooking(*C, "acis_cylinder");
  EXPECT_GT(CountInked(*C), 150);
  EXPECT_EQ(C->GetPixel(60, 60) & 0xFFFFFF, 0xFFFFFFu); // a ring, nothing inside
  int Row = 0;                                          // the middle row crosses it twice
  // Counts steps from white to ink, so a stroke several pixels wide counts once: ink at 10..11 and
  // 108..109 gives 2. It starts at 1 because each pixel is compared with its left neighbour.
  for (int32_t X = 1; X < 120; ++X)
    if ((C->GetPixel(X, 60) & 0xFFFFFF) != 0xFFFFFF &&
        (C->GetPixel(X - 1, 60) & 0xFFFFFF) == 0xFFFFFF)
      ++Row;
  EXPECT_EQ(Row, 2);
}

TEST(DrawACIS, CorpusSolidsDrawTheirEdges) {
  const auto File = kvtest::CorpusFile("dwg/example_2000.dxf");
  ASSERT_FALSE(File.empty());
  std::ifstream F(File, std::ios::binary);
  std::stringstream Text;
  Text << F.rdbuf();
  TPicturePtr P = NewPicture();
  for (const auto& [Name, L] : kvtest::ACISOfDXF(Text.str())) {
    // Other kinds of ACIS entity in the drawing are passed over.
    if (Name != "3DSOLID") continue;
    auto S = MakeEntity<TkvDXF3dSolid>();
    S->SetProprietaryData(L); // as the drawing stores it
    TkvDXF3dSolid* Solid = AddChild(P->GetConverter()->GetModelSpaceBlock(), std::move(S));
    P->GetConverter()->Loads(Solid);
  }
  P->GetExtents();
  auto C = NewCanvas(300, 300);
  P->Draw(*C, {0, 0, 300, 300});
  SaveForLooking(*C, "acis_corpus_solids");
  // Only a floor: it shows that edges were drawn, not which ones.
  EXPECT_GT(CountInked(*C), 500);
}

} // namespace
