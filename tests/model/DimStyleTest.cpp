/*
 * Checks a dimension style's own values and its four arrow slots: common, first, second and
 * leader. Each slot pairs a type number with a pointer to a block, and the tests follow how the
 * two move together when a type is applied, a block is set or deleted, a placeholder is resolved
 * or the style is copied. Applying a type needs a document, which finds or makes the arrow's
 * block. A block in turn lists the styles that use it, so clearing slots and freeing styles must
 * keep that list right.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "DocTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLinks.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"

namespace {

// Gives null if the entity found is of another class, which is why one test asserts on the result
// before using it.
TkvDXFDimensionStyle* DocStyle(TkvDXFConverter* C, const std::string& AName) {
  return dynamic_cast<TkvDXFDimensionStyle*>(C->DimensionStyleByName(AName));
}

} // namespace

// Made without a document, so the text style and the arrow block stay null although the name is
// already STANDARD.
TEST(DimStyle, FreshStyleTakesDefaultHeaderValues) {
  auto S = MakeEntity<TkvDXFDimensionStyle>();
  EXPECT_EQ(S->GetName(), "STANDARD");
  EXPECT_EQ(S->GetDimProps(), DefaultHeadVarStruct.DimProps);
  EXPECT_DOUBLE_EQ(S->GetArrowSize(), 0.18);
  EXPECT_EQ(S->GetDIMDEC(), 4);
  EXPECT_EQ(S->GetTextAlign(), 0);
  EXPECT_EQ(S->GetTextStyle(), nullptr);
  EXPECT_EQ(S->GetDIMBLK(), nullptr);
}

TEST(DimStyle, DocumentCreatesDimensionStylesForMissingNames) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocStyle(Doc.get(), "ISO");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetName(), "ISO");
  EXPECT_NE(DocStyle(Doc.get(), "STANDARD"), nullptr);
}

TEST(DimStyle, NegativeArrowSizeIgnored) {
  auto S = MakeEntity<TkvDXFDimensionStyle>();
  S->SetArrowSize(2.5);
  S->SetArrowSize(-1);
  EXPECT_DOUBLE_EQ(S->GetArrowSize(), 2.5);
}

// Mode 0 sets both flags, 1 clears both and 2 sets only DIMTOH. The out-of-range 7 is treated as
// 0, so it reads back as 0.
TEST(DimStyle, TextAlignTable) {
  struct {
    int In;
    bool Tih, Toh;
    int Out;
  } rows[] = {{0, true, true, 0}, {1, false, false, 1}, {2, false, true, 2}, {7, true, true, 0}};
  auto S = MakeEntity<TkvDXFDimensionStyle>();
  for (auto& R : rows) {
    S->SetTextAlign(R.In);
    EXPECT_EQ(S->GetDIMTIH(), R.Tih) << R.In;
    EXPECT_EQ(S->GetDIMTOH(), R.Toh) << R.In;
    EXPECT_EQ(S->GetTextAlign(), R.Out) << R.In;
  }
}

TEST(DimStyle, ActualTextHeightPrefersFixedHeightOfTextStyle) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocStyle(Doc.get(), "STANDARD");
  S->SetTextHeight(0.3);
  // Starts at a value neither branch can give, so a call that leaves H unwritten would fail.
  double H = -1;
  S->SetTextStyle(nullptr);
  EXPECT_TRUE(S->GetActualTextHeight(H));
  EXPECT_DOUBLE_EQ(H, 0.3);
  auto* TS = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("FIXED"));
  ASSERT_NE(TS, nullptr);
  TS->SetFixedHeight(2.5);
  S->SetTextStyle(TS);
  // The result tells where the height came from: true for the style's own 0.3, false when the text
  // style's fixed 2.5 replaces it.
  EXPECT_FALSE(S->GetActualTextHeight(H));
  EXPECT_DOUBLE_EQ(H, 2.5);
}

TEST(DimStyle, ArrowTypeNotSetReadsAsCommon) {
  auto S = MakeEntity<TkvDXFDimensionStyle>();
  TkvDimStyle P = S->GetDimProps();
  P.Arrows = {255, 255, 7, 255};
  S->SetDimProps(P);
  // 255 means not set. An unset common arrow reads as 0; once it is 3, the unset first and leader
  // arrows read as 3, while the second keeps its own 7.
  EXPECT_EQ(S->GetArrowType(), 0);
  P.Arrows.Blk = 3;
  S->SetDimProps(P);
  EXPECT_EQ(S->GetArrowType1(), 3);
  EXPECT_EQ(S->GetArrowType2(), 7);
  EXPECT_EQ(S->GetArrowTypeL(), 3);
}

TEST(DimStyle, ApplyArrowTypeCreatesOrReusesBlock) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocStyle(Doc.get(), "STANDARD");
  S->ApplyArrowType(6);
  TkvDXFBlock* Open = Doc->BlockByName("_OPEN");
  ASSERT_NE(Open, nullptr);
  EXPECT_GT(Open->GetCount(), 0);
  EXPECT_EQ(S->GetDIMBLK(), Open);
  EXPECT_EQ(S->GetDimProps().Arrows.Blk, 6);
  TkvDXFDimensionStyle* Other = DocStyle(Doc.get(), "OTHER");
  Other->ApplyArrowType1(6);
  // The second style must get the block made for the first one, not a copy under the same name.
  EXPECT_EQ(Other->GetArrowBlock(vnDIMBLK1), Open);
  EXPECT_EQ(Doc->BlockByName("_OPEN"), Open);
  // A user arrow only records its type.
  S->ApplyArrowType(19);
  EXPECT_EQ(S->GetDimProps().Arrows.Blk, 19);
  // Type and block can differ after this: the slot still points to the open arrow while the type
  // says 19.
  EXPECT_EQ(S->GetDIMBLK(), Open);
}

// No document means no place to find or make the block, so the type stays 0 as well and does not
// claim an arrow the slot lacks.
TEST(DimStyle, WithoutDocumentApplyingArrowChangesNoSlot) {
  auto S = MakeEntity<TkvDXFDimensionStyle>();
  S->ApplyArrowType(6);
  EXPECT_EQ(S->GetDIMBLK(), nullptr);
  EXPECT_EQ(S->GetDimProps().Arrows.Blk, 0);
}

TEST(DimStyle, BlockKeepsStyleReferenceWhileAnySlotHoldsIt) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocStyle(Doc.get(), "STANDARD");
  S->SetArrowBlock(vnDIMBLK2, nullptr); // filled when the style was loaded
  S->ApplyArrowType(3);
  TkvDXFBlock* Dot = Doc->BlockByName("_DOT");
  ASSERT_NE(Dot, nullptr);
  S->SetArrowBlock(vnDIMBLK1, Dot);
  // Counts how often the style appears among the block's references, to catch both a lost entry
  // and a double one.
  auto Holds = [&] {
    auto& R = Dot->GetReferences();
    return std::count(R.begin(), R.end(), S);
  };
  // Two slots hold the block, the common and the first, yet the style is listed once. The entry
  // may go only when the last of these slots is cleared.
  EXPECT_EQ(Holds(), 1);
  S->SetArrowBlock(vnDIMBLK, nullptr);
  EXPECT_EQ(Holds(), 1);
  // Clearing a slot also sets its type back to 0, here from 3.
  EXPECT_EQ(S->GetDimProps().Arrows.Blk, 0);
  EXPECT_EQ(S->GetDimBlk2(), nullptr); // empty slot answers the (now empty) common arrow
  S->SetArrowBlock(vnDIMBLK1, nullptr);
  EXPECT_EQ(Holds(), 0);
}

TEST(DimStyle, EmptySlotAnswersCommonArrow) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocStyle(Doc.get(), "STANDARD");
  S->SetArrowBlock(vnDIMBLK2, nullptr); // filled when the style was loaded
  S->ApplyArrowType(5);
  // GetArrowBlock answers the slot as it is, while GetDimBlk2 falls back to the common arrow when
  // the slot is empty.
  EXPECT_EQ(S->GetArrowBlock(vnDIMBLK2), nullptr);
  EXPECT_EQ(S->GetDimBlk2(), Doc->BlockByName("_OBLIQUE"));
}

TEST(DimStyle, DeletedBlockLeavesSlots) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocStyle(Doc.get(), "STANDARD");
  S->ApplyArrowTypeL(3);
  TkvDXFBlock* Dot = Doc->BlockByName("_DOT");
  ASSERT_EQ(S->GetArrowBlock(vnDIMLRBLK), Dot);
  ASSERT_TRUE(Doc->DeleteBlock(Dot, true));
  // Deleting the block must empty the slot, or the style would keep a pointer to a block that is
  // gone; the type drops from 3 to 0 with it.
  EXPECT_EQ(S->GetArrowBlock(vnDIMLRBLK), nullptr);
  EXPECT_EQ(S->GetDimProps().Arrows.LrBlk, 0);
}

TEST(DimStyle, SeparateArrowsFollowFirstAndSecond) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocStyle(Doc.get(), "STANDARD");
  // Giving only the second arrow a type splits the pair: DIMSAH goes on and the first arrow takes
  // over the former common type 0, hence the closed filled block in its slot.
  S->ApplySecondArrowType(3);
  EXPECT_TRUE(S->GetDIMSAH());
  EXPECT_EQ(S->GetFirstArrowType(), 0);
  EXPECT_EQ(S->GetSecondArrowType(), 3);
  EXPECT_EQ(S->GetArrowBlock(vnDIMBLK2), Doc->BlockByName("_DOT"));
  EXPECT_EQ(S->GetArrowBlock(vnDIMBLK1), Doc->BlockByName("_CLOSEDFILLED"));
  S->ApplyFirstArrowType(3); // equal arrows: one common arrow again
  EXPECT_FALSE(S->GetDIMSAH());
  EXPECT_EQ(S->GetFirstArrowType(), 3);
  EXPECT_EQ(S->GetDIMBLK(), Doc->BlockByName("_DOT"));
}

TEST(DimStyle, AssignCopiesValuesSlotsAndTextStyle) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocStyle(Doc.get(), "STANDARD");
  S->ApplyArrowType(3);
  S->SetExtLineExt(0.7);
  S->SetTextStyle(Doc->StyleByName("STANDARD"));
  {
    // The inner scope ends the copy's life before the last check.
    auto Copy = MakeEntity<TkvDXFDimensionStyle>();
    Copy->AssignEntity(S);
    EXPECT_EQ(Copy->GetDimProps(), S->GetDimProps());
    EXPECT_EQ(Copy->GetDIMBLK(), S->GetDIMBLK());
    EXPECT_EQ(Copy->GetTextStyle(), S->GetTextStyle());
    // The original and the copy are each listed once, so copying a slot must register the new
    // style with the block too.
    EXPECT_EQ(Doc->BlockByName("_DOT")->GetReferences().size(), 2u);
  }
  // The freed copy left the block.
  EXPECT_EQ(Doc->BlockByName("_DOT")->GetReferences().size(), 1u);
}

TEST(DimStyle, PlaceholdersGiveArrowTypesAndResolveToBlocks) {
  TDocPtr Doc = NewDoc();
  Doc->InitializeSectionsBegin(); // BLOCK_RECORD, where placeholders of arrows are resolved
  Doc->InitializeSectionsEnd();
  TkvDXFDimensionStyle* S = DocStyle(Doc.get(), "STANDARD");
  S->ApplyArrowType(3); // makes the block "_DOT"
  // Emptied so that the common type is 0 below and the block is reached only through the
  // placeholder.
  S->SetArrowBlock(vnDIMBLK, nullptr);
  TkvEntityPtr<TkvLinkObject> ByName(new TkvLinkObject(std::string("dot")));
  TkvEntityPtr<TkvLinkObject> Arrow(new TkvLinkObject(uint8_t(6)));
  TkvEntityPtr<TkvLinkObject> ByHandle(new TkvLinkObject(uint64_t(0x7FFF), lodtHandle));
  S->SetArrowBlock(vnDIMBLK1, ByName.get());
  S->SetArrowBlock(vnDIMBLK2, Arrow.get());
  S->SetArrowBlock(vnDIMLRBLK, ByHandle.get());
  // Types are known before any block is resolved: the name "dot" gives 3, the arrow number 6 is
  // taken as it is, and a bare handle, which names no standard arrow, counts as the user arrow 19.
  const TkvArrows Want{0, 3, 6, 19};
  EXPECT_EQ(S->GetDimProps().Arrows, Want);
  ByName->SetName("_DOT");
  S->ResolveLinks(Doc.get());
  TkvDXFBlock* Dot = Doc->BlockByName("_DOT");
  EXPECT_EQ(S->GetArrowBlock(vnDIMBLK1), Dot);
  EXPECT_EQ(S->GetArrowBlock(vnDIMLRBLK), nullptr); // no such handle
  EXPECT_EQ(S->GetDimProps().Arrows.Blk1, 3);
  // The failed lookup also takes the type back from 19 to 0, in step with the emptied slot.
  EXPECT_EQ(S->GetDimProps().Arrows.LrBlk, 0);
}
