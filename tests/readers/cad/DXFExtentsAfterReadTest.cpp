// The boxes a read builds are the picture's extents without a second walk: they equal what a
// fresh walk finds, and edits after the read still change them.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../../../bench/DXFGenerator.h"
#include "TestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/Line.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

// Each layout's box, bit for bit.
std::vector<std::string> LayoutBoxes(TkvDXFConverter& ADoc) {
  // The bytes of each rectangle are kept as a string, so the comparison finds a change in the last
  // bit and even one between 0 and -0.
  std::vector<std::string> R;
  for (int32_t I = 0; I < ADoc.GetLayoutsCount(); ++I) {
    const TFRect B = ADoc.GetLayout(I)->GetBox();
    R.emplace_back(reinterpret_cast<const char*>(&B), sizeof(B));
  }
  return R;
}

void ExpectSameAsAFreshWalk(TkvCADdxfImage& P) {
  TkvDXFConverter& Doc = *P.GetConverter();
  // The boxes and the extents are copied before GetExtents walks the drawing again; taken
  // afterwards, the new values would be compared with themselves.
  const std::vector<std::string> Kept = LayoutBoxes(Doc);
  const TFRect Extents = P.Extents();
  P.GetExtents();
  EXPECT_EQ(LayoutBoxes(Doc), Kept);
  EXPECT_EQ(std::memcmp(&Extents, &P.Extents(), sizeof(TFRect)), 0);
}

std::unique_ptr<TkvCADdxfImage> LoadText(const std::string& AText) {
  auto P = NewCADImage<TkvCADdxfImage>();
  TStringStream S(AText);
  P->LoadFromStream(S);
  return P;
}

// Lines on layer 0 and on the layer OFF, which is off, and a point.
std::string SmallDrawing() {
  std::string T;
  // Adds one group as DXF text, the code on one line and the value on the next.
  auto G = [&T](int C, const std::string& V) { T += std::to_string(C) + "\n" + V + "\n"; };
  G(0, "SECTION"), G(2, "TABLES"), G(0, "TABLE"), G(2, "LAYER"), G(70, "2");
  G(0, "LAYER"), G(2, "0"), G(70, "0"), G(62, "7"), G(6, "CONTINUOUS");
  // The negative colour number in group 62 is what switches the layer off.
  G(0, "LAYER"), G(2, "OFF"), G(70, "0"), G(62, "-1"), G(6, "CONTINUOUS");
  G(0, "ENDTAB"), G(0, "ENDSEC");
  G(0, "SECTION"), G(2, "ENTITIES");
  G(0, "LINE"), G(8, "0"), G(10, "0"), G(20, "0"), G(30, "0"), G(11, "10"), G(21, "5"), G(31, "0");
  G(0, "LINE"), G(8, "OFF"), G(10, "100"), G(20, "100"), G(30, "0"), G(11, "110"), G(21, "120");
  G(31, "0");
  G(0, "POINT"), G(8, "0"), G(10, "-3"), G(20, "-4"), G(30, "0");
  G(0, "ENDSEC"), G(0, "EOF");
  return T;
}

} // namespace

TEST(DXFExtentsAfterRead, KeptBoxesEqualAFreshWalk) {
  {
    SCOPED_TRACE("layer off");
    auto P = LoadText(SmallDrawing());
    // The point gives the left edge, and the line on layer 0 the right edge and the top. The line
    // on OFF would have moved these to 110 and 120.
    const TFRect B = P->GetConverter()->GetLayout(0)->GetBox();
    EXPECT_EQ(B.Left, -3);
    EXPECT_EQ(B.Right, 10);
    EXPECT_EQ(B.Top, 5);
    ExpectSameAsAFreshWalk(*P);
  }
  {
    SCOPED_TRACE("generated");
    std::ostringstream Out;
    kvbench::WriteGeneratedDXF(Out, 3000);
    auto P = LoadText(Out.str());
    ExpectSameAsAFreshWalk(*P);
  }
  for (const auto& F : kvtest::CorpusFiles("dxf", {".dxf"})) {
    SCOPED_TRACE(F.filename().string());
    auto P = NewCADImage<TkvCADdxfImage>();
    try {
      P->LoadFromFile(F.string());
    } catch (const std::exception&) {
      continue; // a file the reader refuses is its own tests' business
    }
    ExpectSameAsAFreshWalk(*P);
  }
}

TEST(DXFExtentsAfterRead, EditsAfterTheReadChangeTheExtents) {
  auto P = LoadText(SmallDrawing());
  TkvDXFConverter* Doc = P->GetConverter();
  TkvDXFBlock* Model = Doc->GetModelSpaceBlock();
  auto Box = [&] { return Doc->GetLayout(0)->GetBox(); };

  auto Far = MakeEntity<TkvDXFLine>();
  Far->SetPoint({50, 60, 0});
  Far->SetPoint1({70, 80, 0});
  // AddChild takes over the entity, and the pointer it returns serves for the later edits.
  TkvDXFLine* Added = AddChild(Model, std::move(Far));
  Doc->Loads(Added);
  P->GetExtents();
  EXPECT_EQ(Box().Right, 70);
  EXPECT_EQ(Box().Top, 80);

  Added->SetPoint1({90, 40, 0});
  Doc->Loads(Added);
  P->GetExtents();
  EXPECT_EQ(Box().Right, 90);
  // The line now runs from (50, 60) to (90, 40), so the top comes from its first point.
  EXPECT_EQ(Box().Top, 60);

  // The line is taken out of the block before it is freed, and Added must not be used after that.
  // The extents have to shrink here, back to those of the first drawing.
  Model->DeleteEntity(Model->IndexOfEntity(Added));
  Added->Free();
  P->GetExtents();
  EXPECT_EQ(Box().Right, 10);

  auto* Off = dynamic_cast<TkvDXFLayer*>(Doc->GetSection(csLayers)->FindEntByName("OFF"));
  ASSERT_NE(Off, nullptr);
  // Loads is not called this time: GetExtents alone has to pick up the change of the layer, and
  // the line on it now sets the right edge and the top.
  Off->SetVisible(true);
  P->GetExtents();
  EXPECT_EQ(Box().Right, 110);
  EXPECT_EQ(Box().Top, 120);
}
