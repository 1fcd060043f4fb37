/*
 * Checks that AddArrowEntities turns a dimension arrow type into drawable entities inside a block.
 * TArrowBlock does the work on construction: it hooks the document's creation callback, fills a
 * fresh block and keeps both for inspection. The tests then read the block by index, since the
 * order of head parts and tail is part of the expected result, and cast each entity to its
 * concrete class to compare geometry. A last case runs without a document or block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DocTestSupport.h"
#include "model/entities/Arc.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Solid.h"
#include "model/entities/Vertex.h"
#include "model/kvEntitySupportArrows.h"

namespace {

// The creation callback captures this, so an instance has to stay where it was constructed; a
// copied or moved one would leave the document writing to the old address.
struct TArrowBlock {
  TDocPtr Doc = NewDoc();
  TkvEntityPtr<TkvDXFBlock> Block{NewEntity<TkvDXFBlock>()};
  std::vector<TkvDXFEntity*> Created; // loading may announce further objects (default layer)
  explicit TArrowBlock(uint8_t AType) {
    // The hook is set before the block is filled; entities made earlier would be missing from
    // Created and Announced would return false for them.
    Doc->SetOnCreate([this](TkvDXFEntity* E) { Created.push_back(E); });
    AddArrowEntities(Doc.get(), Block.get(), AType);
  }
  TkvDXFEntity* At(int I) const { return Block->GetEntity(I); }
  bool Announced(const TkvDXFEntity* E) const {
    return std::find(Created.begin(), Created.end(), E) != Created.end();
  }
};

// Colour index 0 and line weight -2 are the DXF by-block values, so the arrow takes both from
// whatever inserts the block.
void ExpectByBlock(const TkvDXFEntity* E) {
  EXPECT_EQ(E->GetColorCAD().Color, 0u);
  EXPECT_EQ(E->GetColorCAD().Active, acIndexColor);
  EXPECT_EQ(E->GetLineWeight(), -2);
}

} // namespace

TEST(EntitySupportArrowEntities, ClosedFilledIsSolidPlusTail) {
  for (int type : {0, 19, 25}) {
    TArrowBlock a{uint8_t(type)};
    // ASSERT rather than EXPECT, because the code below reads entities 0 and 1 and must not go on
    // with fewer.
    ASSERT_EQ(a.Block->GetCount(), 2) << type;
    auto* s = dynamic_cast<TkvDXFSolid*>(a.At(0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetEntType(), ceSolid);
    EXPECT_DOUBLE_EQ(s->GetPoint().X, -1);
    EXPECT_DOUBLE_EQ(s->GetPoint().Y, 1.0 / 6);
    EXPECT_DOUBLE_EQ(s->GetPoint3().Y, -1.0 / 6);
    auto* tail = dynamic_cast<TkvDXFLine*>(a.At(1));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->GetEntType(), ceLine);
    EXPECT_EQ(tail->GetPoint().X, -1);
    EXPECT_EQ(tail->GetPoint1().X, -2);
    for (int i = 0; i < 2; ++i) {
      ExpectByBlock(a.At(i));
      EXPECT_TRUE(a.Announced(a.At(i)));
    }
  }
}

TEST(EntitySupportArrowEntities, NoneIsEmptyAndClosedBlankHasNoTail) {
  // Type 20 is the arrow without a head: the block stays empty and no creation is announced
  // either.
  TArrowBlock none(20);
  EXPECT_EQ(none.Block->GetCount(), 0);
  EXPECT_TRUE(none.Created.empty());

  TArrowBlock blank(1);
  ASSERT_EQ(blank.Block->GetCount(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(blank.At(i)->GetEntType(), ceLine);
  // The third line closes the head at X -1; none runs along the axis.
  auto* back = dynamic_cast<TkvDXFLine*>(blank.At(2));
  EXPECT_EQ(back->GetPoint().X, -1);
  EXPECT_EQ(back->GetPoint1().X, -1);
}

TEST(EntitySupportArrowEntities, CurvedHeads) {
  // Type 3 draws a filled dot with a wide polyline instead of a circle: two vertices with bulge 1
  // are two half circles, closed into a ring whose stroke width is 0.5.
  TArrowBlock dot(3); // closed polyline of width 0.5, two bulged vertices, then the tail
  ASSERT_EQ(dot.Block->GetCount(), 2);
  auto* pl = dynamic_cast<TkvDXFLWPolyline*>(dot.At(0));
  ASSERT_NE(pl, nullptr);
  EXPECT_TRUE(pl->GetClosed());
  EXPECT_EQ(pl->GetGlobalWidth(), 0.5);
  ASSERT_EQ(pl->VertexCount(), 2);
  EXPECT_EQ(pl->GetVertex(0)->GetBulge(), 1);
  EXPECT_EQ(pl->GetVertex(1)->GetPoint().X, 0.25);
  EXPECT_GT(pl->PointCount(), 2); // loaded: the bulges became arc points

  TArrowBlock integral(18);
  ASSERT_EQ(integral.Block->GetCount(), 2);
  auto* arc = dynamic_cast<TkvDXFArc*>(integral.At(1));
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->GetEntType(), ceArc);
  EXPECT_DOUBLE_EQ(arc->GetPoint().X, -0.44488802);
  EXPECT_DOUBLE_EQ(arc->GetRadius(), 0.45416667);
  EXPECT_EQ(arc->GetStartAngle(), 282);
  EXPECT_EQ(arc->GetEndAngle(), 348);

  // Entity 0 is the other circle and entity 2 the tail, so the inner circle is expected at index
  // 1.
  TArrowBlock origin2(8);
  ASSERT_EQ(origin2.Block->GetCount(), 3);
  auto* inner = dynamic_cast<TkvDXFCircle*>(origin2.At(1));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetEntType(), ceCircle);
  EXPECT_EQ(inner->GetRadius(), 0.25);
}

TEST(EntitySupportArrowEntities, NullBlockOrDocument) {
  AddArrowEntities(nullptr, nullptr, 0); // nothing to fill
  TkvEntityPtr<TkvDXFBlock> b(NewEntity<TkvDXFBlock>());
  // The document is optional but the block is not: with a null document the solid and its tail are
  // still added.
  AddArrowEntities(nullptr, b.get(), 15);
  ASSERT_EQ(b->GetCount(), 2);
  EXPECT_EQ(b->GetEntity(0)->GetEntType(), ceSolid);
}
