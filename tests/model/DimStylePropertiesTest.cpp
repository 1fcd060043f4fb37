/*
 * Checks the object that lays one dimension's overrides over a shared dimension style. A read
 * answers the owner's value until a setter writes that variable, and the set returned by
 * GetPropertiesInit records what was written. The tests take a style from a new document, bind an
 * override object to it and write through one of the two, then look at both, so that a write
 * leaking into the shared style would show. The same set decides what goes into extended data,
 * what a copy carries over and what survives when a placeholder owner is resolved.
 */
#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "foundation/ExtData.h"
#include "model/DXFLinks.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"

namespace {

// Names such as ISO and ARROWS need no setup, because the document makes a missing style when
// asked for it.
TkvDXFDimensionStyle* DocDimStyle(TkvDXFConverter* C, const std::string& AName) {
  return dynamic_cast<TkvDXFDimensionStyle*>(C->DimensionStyleByName(AName));
}

// Bind the owner before writing any override: SetOwnerStyle empties the set of overrides.
TkvEntityPtr<TkvDXFDimensionProperties> OverridesOf(TkvDXFDimensionStyle* AOwner) {
  auto P = MakeEntity<TkvDXFDimensionProperties>();
  P->SetOwnerStyle(AOwner);
  return P;
}

} // namespace

TEST(DimStyleProperties, OwnerShowsThroughUntilOverridden) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocDimStyle(Doc.get(), "STANDARD");
  S->SetArrowSize(0.3);
  auto P = OverridesOf(S);
  EXPECT_DOUBLE_EQ(P->GetArrowSize(), 0.3);
  EXPECT_TRUE(P->GetPropertiesInit().Empty()); // reading marks nothing
  P->SetArrowSize(5);
  EXPECT_DOUBLE_EQ(P->GetArrowSize(), 5);
  EXPECT_DOUBLE_EQ(S->GetArrowSize(), 0.3);
  EXPECT_EQ(P->GetPropertiesInit(), TkvDimNameVals{vnDIMASZ});
  // A later change of the owner shows through where nothing was written.
  S->SetExtLineExt(0.75);
  // Both values change in the owner, but only the extension shows through; the arrow size was
  // overridden and stays 5.
  S->SetArrowSize(0.4);
  EXPECT_DOUBLE_EQ(P->GetExtLineExt(), 0.75);
  EXPECT_DOUBLE_EQ(P->GetArrowSize(), 5);
  EXPECT_EQ(P->GetOwnerStyle(), S);
  EXPECT_EQ(P->GetConverter(), Doc.get()); // through the owner
  // A new owner is copied and every override forgotten.
  TkvDXFDimensionStyle* Iso = DocDimStyle(Doc.get(), "ISO");
  Iso->SetArrowSize(2.5);
  P->SetOwnerStyle(Iso);
  EXPECT_TRUE(P->GetPropertiesInit().Empty());
  EXPECT_DOUBLE_EQ(P->GetArrowSize(), 2.5);
  EXPECT_EQ(P->GetDimProps(), Iso->GetDimProps());
}

TEST(DimStyleProperties, TextStyleAndArrowSlotsGoThroughTheHolder) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocDimStyle(Doc.get(), "STANDARD");
  TkvDXFEntity* Standard = Doc->StyleByName("STANDARD");
  S->SetTextStyle(Standard);
  S->ApplyArrowType(3);
  // Emptied by hand because a filled slot would be answered directly and hide the fallback to the
  // common arrow.
  S->SetArrowBlock(vnDIMBLK2, nullptr);
  auto P = OverridesOf(S);
  EXPECT_EQ(static_cast<TkvDXFEntity*>(P->GetTextStyle()), Standard);
  // The second slot is empty in the owner: it answers the common arrow.
  EXPECT_EQ(P->GetDimBlk2(), Doc->BlockByName("_DOT"));
  P->ApplyArrowType2(6); // into the override object, through its owner's document
  EXPECT_EQ(P->GetDimBlk2(), Doc->BlockByName("_OPEN"));
  EXPECT_EQ(S->GetArrowBlock(vnDIMBLK2), nullptr);
  EXPECT_TRUE(P->GetPropertiesInit().Contains(vnDIMBLK2));
}

TEST(DimStyleProperties, ExtendedDataHoldsOnlyTheOverrides) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocDimStyle(Doc.get(), "STANDARD");
  auto P = OverridesOf(S);
  TkvCADExtendedData D;
  // With nothing overridden the result is false and no item is added; a null target also gives
  // false.
  EXPECT_FALSE(P->GetExtData(&D));
  EXPECT_EQ(D.GetDataCount(), 0);
  EXPECT_FALSE(P->GetExtData(nullptr));
  P->SetTextHeight(0.25);
  ASSERT_TRUE(P->GetExtData(&D));
  ASSERT_EQ(D.GetDataCount(), 2);
  EXPECT_EQ(D.GetDataCode(0), 1070);
  // Each override takes two items: a 1070 item naming the variable by its group code, then the
  // value under a code that fits its type, here 1040 for a real.
  EXPECT_EQ(D.GetDataInt16(0), 140);
  EXPECT_EQ(D.GetDataCode(1), 1040);
  EXPECT_DOUBLE_EQ(D.GetDataDouble(1), 0.25);
  // The table's order, whatever the order of writing; colours as indexes, weights as codes.
  TkvCADExtendedData E;
  // Written as 371, 176, 75, 278, 40 after the earlier 140, so insertion order cannot pass for the
  // expected rising order. Six overrides give twelve items.
  P->SetDIMLWD(0.35);
  P->SetDIMCLRD(TkvColorCAD{acIndexColor, 3, {}});
  P->SetDIMSE1(true);
  P->SetDIMDSEP('.');
  P->SetScale(2);
  ASSERT_TRUE(P->GetExtData(&E));
  const int Codes[] = {40, 75, 140, 176, 278, 371};
  ASSERT_EQ(E.GetDataCount(), 12);
  for (int I = 0; I < 6; ++I)
    EXPECT_EQ(E.GetDataInt16(2 * I), Codes[I]) << I;
  // Values sit at the odd positions: item 3 belongs to code 75 in item 2, and item 11 to code 371
  // in item 10, where the weight 0.35 becomes 35.
  EXPECT_EQ(E.GetDataInt16(3), 1);
  EXPECT_EQ(E.GetDataInt16(7), 3);
  EXPECT_EQ(E.GetDataInt16(9), '.');
  EXPECT_EQ(E.GetDataInt16(11), 35);
}

TEST(DimStyleProperties, AssignCopiesOwnerAndOverrides) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocDimStyle(Doc.get(), "STANDARD");
  auto P = OverridesOf(S);
  P->SetDIMDEC(2);
  auto Q = MakeEntity<TkvDXFDimensionProperties>();
  Q->AssignEntity(P.get());
  EXPECT_EQ(Q->GetOwnerStyle(), S);
  EXPECT_EQ(Q->GetPropertiesInit(), TkvDimNameVals{vnDIMDEC});
  EXPECT_EQ(Q->GetDIMDEC(), 2);
  // From a plain style: its values, no owner, no overrides.
  Q->AssignEntity(S);
  EXPECT_EQ(Q->GetOwnerStyle(), nullptr);
  EXPECT_TRUE(Q->GetPropertiesInit().Empty());
  EXPECT_EQ(Q->GetDIMDEC(), S->GetDIMDEC());
}

TEST(DimStyleProperties, PlaceholderOwnerResolvesKeepingOverrides) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* Iso = DocDimStyle(Doc.get(), "ISO");
  Iso->SetExtLineOffset(0.5);
  TkvEntityPtr<TkvLinkObject> Link(new TkvLinkObject(std::string("ISO")));
  auto P = MakeEntity<TkvDXFDimensionProperties>();
  P->SetOwnerStyleRef(Link.get());
  P->SetTextOffset(0.09); // read from the file before the style was known
  EXPECT_EQ(P->GetOwnerStyle(), nullptr);
  P->ResolveLinks(Doc.get());
  EXPECT_EQ(P->GetOwnerStyle(), Iso);
  // Unlike SetOwnerStyle, resolving keeps what was written: 0.09 stays, while the untouched offset
  // now comes from ISO as 0.5.
  EXPECT_DOUBLE_EQ(P->GetTextOffset(), 0.09);
  EXPECT_DOUBLE_EQ(P->GetExtLineOffset(), 0.5);
}

TEST(DimStyleProperties, LoadedStyleGetsBlocksForEmptySlots) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocDimStyle(Doc.get(), "ARROWS");
  for (TkvDimNameVal V : {vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK})
    S->SetArrowBlock(V, nullptr);
  TkvDimStyle D = S->GetDimProps();
  // In slot order: common, first, second, leader; 255 means not set. The types go in after the
  // slots are emptied, since emptying a slot resets its type to 0.
  D.Arrows = {5, 255, 3, 0};
  S->SetDimProps(D);
  S->Loaded(Doc.get());
  EXPECT_EQ(S->GetDIMBLK(), Doc->BlockByName("_OBLIQUE"));
  EXPECT_EQ(S->GetArrowBlock(vnDIMBLK1), nullptr); // not set: only the type is kept
  EXPECT_EQ(S->GetDimProps().Arrows.Blk1, 255);
  EXPECT_EQ(S->GetArrowBlock(vnDIMBLK2), Doc->BlockByName("_DOT"));
  EXPECT_EQ(S->GetArrowBlock(vnDIMLRBLK), Doc->BlockByName("_CLOSEDFILLED"));
  // A style without a document is left alone.
  auto Free = MakeEntity<TkvDXFDimensionStyle>();
  Free->Loaded(nullptr);
  EXPECT_EQ(Free->GetDIMBLK(), nullptr);
}

TEST(DimStyleProperties, DecimalSeparatorDefaultsToComma) {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* S = DocDimStyle(Doc.get(), "STANDARD");
  EXPECT_EQ(S->GetDIMDSEP(), ',');
  auto P = OverridesOf(S);
  P->SetDIMDSEP('.');
  EXPECT_EQ(P->GetDIMDSEP(), '.');
  EXPECT_EQ(S->GetDIMDSEP(), ',');
}
