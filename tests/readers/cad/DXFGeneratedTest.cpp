// The generated drawing of the load benchmarks, small: it loads with every entity, layer and
// block as generated.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "../../../bench/DXFGenerator.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Insert.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"

TEST(DXFGenerated, ThousandEntitiesLoadAsGenerated) {
  std::ostringstream Out;
  const kvbench::TGeneratedCounts Want = kvbench::WriteGeneratedDXF(Out, 1000);
  EXPECT_EQ(Want.Total(), 1000);
  auto P = NewCADImage<TkvCADdxfImage>();
  TStringStream S(Out.str());
  P->LoadFromStream(S);
  TkvDXFConverter* Doc = P->GetConverter();

  std::map<int, int64_t> Kinds;
  int64_t InsertsWithBlocks = 0;
  for (TkvDXFEntity* E : *Doc->GetModelSpaceBlock()) {
    ++Kinds[E->GetEntType() & 0x7F];
    if (auto* I = dynamic_cast<TkvDXFInsert*>(E); I && I->GetBlock()) ++InsertsWithBlocks;
  }
  EXPECT_EQ(Kinds[ceLine], Want.Lines);
  EXPECT_EQ(Kinds[ceCircle], Want.Circles);
  EXPECT_EQ(Kinds[ceArc], Want.Arcs);
  EXPECT_EQ(Kinds[ceLWPolyline], Want.Polylines);
  EXPECT_EQ(Kinds[ceText], Want.Texts);
  EXPECT_EQ(Kinds[ceInsert], Want.Inserts);
  EXPECT_EQ(InsertsWithBlocks, Want.Inserts);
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

TEST(DXFGenerated, TheSameSeedGivesTheSameBytes) {
  std::ostringstream A, B, C;
  kvbench::WriteGeneratedDXF(A, 300);
  kvbench::WriteGeneratedDXF(B, 300);
  kvbench::WriteGeneratedDXF(C, 300, 7);
  EXPECT_EQ(A.str(), B.str());
  EXPECT_NE(A.str(), C.str());
}
