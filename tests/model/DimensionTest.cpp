#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TextTestFonts.h"
#include "foundation/ExtData.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFTableItems.h"
#include "model/entities/Dimension.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"

namespace {

using texttest::TTextDoc;

// A document whose STANDARD dimension style writes its texts in the fixture font whose letters
// are boxes half as wide as high.
struct TDimDoc : TTextDoc {
  TkvDXFDimensionStyle* DimStyle;
  TDimDoc() {
    DimStyle = dynamic_cast<TkvDXFDimensionStyle*>(Doc->DimensionStyleByName("STANDARD"));
    DimStyle->SetTextStyle(Style("BOXES", "mtxtest.shx"));
  }
  // A dimension of the example: origins (0, 0) and (10, 0), dimension line through (10, 5).
  TkvDXFDimension* Add(int32_t AFlags = 0, TFPoint ALin2 = {10, 0, 0}, TFPoint ADef = {10, 5, 0},
                       TFPoint AMid = {5, 5, 0}, TFPoint ALin1 = {0, 0, 0}) {
    auto* D = NewEntity<TkvDXFDimension>();
    D->SetStyle(DimStyle); // a dimension without a style takes STANDARD, forgetting overrides
    D->SetFlags(AFlags);
    D->SetLinDefPoint1(ALin1);
    D->SetLinDefPoint2(ALin2);
    D->SetDefPoint(ADef);
    D->SetMiddlePoint(AMid);
    Doc->GetModelSpaceBlock()->AddEntity(TkvEntityPtr<>(D));
    return D;
  }
};

template <class T> std::vector<T*> OfClass(TkvDXFBlock* B) {
  std::vector<T*> R;
  for (int32_t I = 0; B && I < B->GetCount(); ++I)
    if (auto* E = dynamic_cast<T*>(B->GetEntity(I)); E && &E->GetClass() == &T::StaticClass())
      R.push_back(E);
  return R;
}

TkvDXFText* TextOf(TkvDXFBlock* B) {
  auto T = OfClass<TkvDXFText>(B);
  return T.size() == 1 ? T[0] : nullptr;
}

// Text metrics are single floats.
void ExpectPoint(const TFPoint& P, double X, double Y, const char* What) {
  EXPECT_NEAR(P.X, X, 1e-6) << What;
  EXPECT_NEAR(P.Y, Y, 1e-6) << What;
}

int BlocksNamed(TkvDXFConverter* C, const std::string& AName) {
  int N = 0;
  TkvDXFGroup* Blocks = C->GetSection(csBlocks);
  for (int32_t I = 0; I < Blocks->GetCount(); ++I)
    N += Blocks->GetEntity(I)->GetName() == AName;
  return N;
}

} // namespace

TEST(Dimension, RotatedExampleBlock) {
  TDimDoc D;
  TkvDXFDimension* Dim = D.Add();
  D.Doc->Loads(Dim);
  TkvDXFBlock* B = Dim->GetBlock();
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetName(), "*kvDim0");
  EXPECT_EQ(B->GetFlags(), 1);
  ExpectPoint(Dim->GetPoint(), 0, 0, "insertion point");
  // Points, four lines, the text, two arrows and two ticks, in this order.
  ASSERT_EQ(B->GetCount(), 11);
  auto Pts = OfClass<TkvDXFPoint>(B);
  ASSERT_EQ(Pts.size(), 2u);
  ExpectPoint(Pts[0]->GetPoint(), 10, 0, "first point at the second origin");
  EXPECT_EQ(Pts[0]->GetLayer()->GetName(), "DEFPOINTS");
  EXPECT_FALSE(Pts[0]->GetLayer()->GetIsPlotting());
  auto L = OfClass<TkvDXFLine>(B);
  ASSERT_EQ(L.size(), 4u);
  ExpectPoint(L[0]->GetPoint(), 10, 0.0625, "L0 start");
  ExpectPoint(L[0]->GetPoint1(), 10, 5, "L0 end");
  ExpectPoint(L[1]->GetPoint(), 0, 0.0625, "L1 start");
  ExpectPoint(L[1]->GetPoint1(), 0, 5, "L1 end");
  ExpectPoint(L[2]->GetPoint(), 10, 4.82, "L2 start");
  ExpectPoint(L[3]->GetPoint(), 0, 4.82, "L3 start");
  // The halves stop at the text box (0.63 wide, grown by the gap for a shape font).
  ExpectPoint(L[2]->GetPoint1(), 5 + 0.315 + 0.0625, 4.82, "L2 end");
  ExpectPoint(L[3]->GetPoint1(), 5 - 0.315 - 0.0625, 4.82, "L3 end");
  TkvDXFText* T = TextOf(B);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetText(), "10,0000");
  ExpectPoint(T->GetPoint(), 5 - 0.315, 4.82 - 0.09, "text");
  auto Ins = OfClass<TkvDXFInsert>(B);
  ASSERT_EQ(Ins.size(), 4u);
  EXPECT_EQ(Ins[0]->GetBlock()->GetName(), "_CLOSEDFILLED");
  ExpectPoint(Ins[0]->GetPoint(), 0, 4.82, "first arrow");
  EXPECT_NEAR(Ins[0]->GetAngle(), 180, 1e-4);
  ExpectPoint(Ins[1]->GetPoint(), 10, 4.82, "second arrow");
  EXPECT_NEAR(Ins[1]->GetAngle(), 0, 1e-4);
  EXPECT_NEAR(Ins[0]->GetScale().X, 0.18, 1e-12);
  EXPECT_EQ(Ins[2]->GetBlock()->GetName(), "kvCLOSEDFILEDLINE");
  EXPECT_NEAR(Ins[2]->GetScale().Y, 0.18, 1e-12);
  // The block draws in the dimension's own coordinates.
  EXPECT_FALSE(IsBadFRect(Dim->GetBox()));
  EXPECT_NEAR(Dim->GetBox().Top, 5, 0.2);
}

// The same definition points rendered by python3-ezdxf 1.x (its ISO-like conventions aside):
// extension lines from (0, 0.0625) and (10, 0.0625), arrows at X 0 (180 degrees) and X 10 (0),
// the text "10,0000" centred at X 5. The peer puts the dimension line on the definition point and
// runs the extension lines DIMEXE beyond it; this generator runs the dimension line DIMEXE short
// of the definition point instead, so every Y of the line and the arrows is 0.18 lower here.
TEST(Dimension, RotatedAgreesWithPeerRendering) {
  struct Case {
    TFPoint Lin1, Lin2, Def;
    double ArrowX1, ArrowY1, Angle1, ArrowX2, ArrowY2, Angle2;
  } Cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, 0, 5 - 0.18, 180, 10, 5 - 0.18, 0},
      // Origins at different heights: the peer measures 10 as well.
      {{0, 0, 0}, {10, 3, 0}, {10, 5, 0}, 0, 5 - 0.18, 180, 10, 5 - 0.18, 0},
      // Vertical: the peer has arrows at (5, 0) 270 degrees and (5, 10) 90 degrees.
      {{0, 0, 0}, {0, 10, 0}, {5, 10, 0}, 5 - 0.18, 0, 270, 5 - 0.18, 10, 90},
  };
  for (const Case& C : Cases) {
    TDimDoc D;
    TkvDXFDimension* Dim = D.Add(0, C.Lin2, C.Def, {5, 5, 0}, C.Lin1);
    D.Doc->Loads(Dim);
    TkvDXFText* T = TextOf(Dim->GetBlock());
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->GetText(), "10,0000");
    auto Ins = OfClass<TkvDXFInsert>(Dim->GetBlock());
    ASSERT_GE(Ins.size(), 2u);
    ExpectPoint(Ins[0]->GetPoint(), C.ArrowX1, C.ArrowY1, "first arrow");
    EXPECT_NEAR(Ins[0]->GetAngle(), C.Angle1, 1e-4);
    ExpectPoint(Ins[1]->GetPoint(), C.ArrowX2, C.ArrowY2, "second arrow");
    EXPECT_NEAR(Ins[1]->GetAngle(), C.Angle2, 1e-4);
    const TFRect Box = T->GetBox();
    EXPECT_NEAR((Box.Left + Box.Right) / 2, C.Lin2.X == 0 ? 5 - 0.18 : 5, 1e-6);
  }
}

TEST(Dimension, MeasurementTextRules) {
  {
    TDimDoc D;
    TkvDXFDimension* Dim = D.Add();
    Dim->SetTextOverride("A");
    D.Doc->Loads(Dim);
    EXPECT_EQ(TextOf(Dim->GetBlock())->GetText(), "A");
  }
  {
    TDimDoc D;
    TkvDXFDimension* Dim = D.Add();
    Dim->GetProperties()->SetDIMDSEP('.');
    Dim->SetPrecision(2);
    Dim->SetMeasurementsScale(2.5);
    D.Doc->Loads(Dim);
    EXPECT_EQ(TextOf(Dim->GetBlock())->GetText(), "25.00");
  }
}

TEST(Dimension, NothingGeneratedForFileBlocksOtherKindsAndTextOnDefinitionPoint) {
  TDimDoc D;
  auto* FileBlock = static_cast<TkvDXFBlock*>(
      D.Doc->NewNamedEntity(D.Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "*D3"));
  TkvDXFDimension* OwnBlock = D.Add(32);
  OwnBlock->SetBlock(FileBlock);
  TkvDXFDimension* Angular = D.Add(2);
  TkvDXFDimension* Named = D.Add(0);
  Named->SetBlock(FileBlock);
  TkvDXFDimension* OnDef = D.Add(0, {10, 0, 0}, {10, 5, 0}, {10, 5, 0});
  for (TkvDXFDimension* Dim : {OwnBlock, Angular, Named, OnDef})
    D.Doc->Loads(Dim);
  EXPECT_EQ(OwnBlock->GetBlock(), FileBlock);
  EXPECT_EQ(Named->GetBlock(), FileBlock);
  EXPECT_EQ(FileBlock->GetCount(), 0);
  EXPECT_EQ(Angular->GetBlock(), nullptr);
  EXPECT_EQ(OnDef->GetBlock(), nullptr);
  // Each dimension without a block took a name, though nothing was generated.
  EXPECT_EQ(D.Doc->AddedDimensionsCount(), 2);
  EXPECT_EQ(D.Doc->BlockByName("kvCLOSEDFILEDLINE"), nullptr);
}

TEST(Dimension, NoGenerationWhileTheDocumentLoads) {
  TDimDoc D;
  TkvDXFDimension* Dim = D.Add();
  D.Doc->SetLoading(true);
  D.Doc->Loads(Dim);
  EXPECT_EQ(Dim->GetBlock(), nullptr);
  EXPECT_EQ(Dim->GetStyle(), D.DimStyle); // the style is set all the same
  D.Doc->SetLoading(false);
  D.Doc->Loads(Dim);
  EXPECT_NE(Dim->GetBlock(), nullptr);
}

TEST(Dimension, NamesAndTheSharedTickBlock) {
  TDimDoc D;
  TkvDXFDimension* First = D.Add();
  TkvDXFDimension* Second = D.Add(1);
  D.Doc->Loads(First);
  D.Doc->Loads(Second);
  EXPECT_EQ(First->GetBlock()->GetName(), "*kvDim0");
  EXPECT_EQ(Second->GetBlock()->GetName(), "*kvDim1");
  EXPECT_EQ(BlocksNamed(D.Doc.get(), "kvCLOSEDFILEDLINE"), 1);
  // A taken name is skipped.
  std::string Name;
  D.Doc->NewNamedEntity(D.Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "*kvDim2");
  TkvDXFDimension::GetNewBlockName(D.Doc.get(), Name);
  EXPECT_EQ(Name, "*kvDim3");
}

TEST(Dimension, GeneratedBlockIsRebuiltUnderItsName) {
  TDimDoc D;
  auto* Old = static_cast<TkvDXFBlock*>(
      D.Doc->NewNamedEntity(D.Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "*kvDim7"));
  Old->AddEntity(TkvEntityPtr<>(NewEntity<TkvDXFLine>()));
  TkvDXFDimension* Dim = D.Add();
  Dim->SetBlock(Old);
  ASSERT_TRUE(Dim->NeedsGeneratedBlock());
  D.Doc->Loads(Dim);
  EXPECT_EQ(Dim->GetBlock(), Old);
  EXPECT_EQ(Old->GetName(), "*kvDim7");
  EXPECT_EQ(Old->GetCount(), 11);
  D.Doc->Loads(Dim); // a second load builds the same block again
  EXPECT_EQ(Old->GetCount(), 11);
  // A reader never hands a dimension the block this system generated.
  TkvDXFDimension* Read = D.Add();
  Read->SetBlockRecordLink(Old->GetBlockRecord());
  EXPECT_EQ(Read->GetBlock(), nullptr);
}

// The peer (python3-ezdxf) hides the extension line at the first origin (group 13) for DIMSE1
// and the dimension-line half on that side for DIMSD1.
TEST(Dimension, SuppressionFlagsFollowThePeer) {
  struct Case {
    bool SE1, SE2, SD1, SD2;
    bool L0, L1, L2, L3, Arrow1, Arrow2;
  } Cases[] = {
      {true, false, false, false, true, false, true, true, true, true},
      {false, true, false, false, false, true, true, true, true, true},
      {false, false, true, false, true, true, true, false, false, true},
      {false, false, false, true, true, true, false, true, true, false},
  };
  for (const Case& C : Cases) {
    TDimDoc D;
    TkvDXFDimension* Dim = D.Add();
    Dim->SetDIMSE1(C.SE1);
    Dim->SetDIMSE2(C.SE2);
    Dim->SetDIMSD1(C.SD1);
    Dim->SetDIMSD2(C.SD2);
    D.Doc->Loads(Dim);
    auto L = OfClass<TkvDXFLine>(Dim->GetBlock());
    auto Ins = OfClass<TkvDXFInsert>(Dim->GetBlock());
    ASSERT_EQ(L.size(), 4u);
    ASSERT_EQ(Ins.size(), 4u);
    EXPECT_EQ(L[0]->GetVisibility(), C.L0); // at the second origin (10, 0)
    EXPECT_EQ(L[1]->GetVisibility(), C.L1); // at the first origin (0, 0)
    EXPECT_EQ(L[2]->GetVisibility(), C.L2); // the half at X 10
    EXPECT_EQ(L[3]->GetVisibility(), C.L3); // the half at X 0
    EXPECT_EQ(Ins[0]->GetVisibility(), C.Arrow1);
    EXPECT_EQ(Ins[1]->GetVisibility(), C.Arrow2);
    EXPECT_EQ(Ins[2]->GetVisibility(), C.Arrow1);
  }
}

// Too short for text and arrows between the extension lines: the arrows point inwards from
// outside, also for a vertical dimension.
TEST(Dimension, ArrowsOutsideTurnRound) {
  struct Case {
    TFPoint Lin2, Def;
    double Angle1;
  } Cases[] = {{{1.2, 0, 0}, {1.2, 5, 0}, 0}, {{0, 1.2, 0}, {5, 1.2, 0}, 90}};
  for (const Case& C : Cases) {
    TDimDoc D;
    TkvDXFDimension* Dim = D.Add(0, C.Lin2, C.Def, {2.5, 2.5, 0});
    Dim->SetTextAlign(1); // the text along the line, so that it does not fit either way
    D.Doc->Loads(Dim);
    auto L = OfClass<TkvDXFLine>(Dim->GetBlock());
    auto Ins = OfClass<TkvDXFInsert>(Dim->GetBlock());
    ASSERT_EQ(Ins.size(), 4u);
    EXPECT_NEAR(Ins[0]->GetAngle(), C.Angle1, 1e-4);
    EXPECT_NEAR(Ins[1]->GetAngle(), std::fmod(C.Angle1 + 180, 360), 1e-4);
    // Both halves are reduced to points; the text stays between the extension lines.
    EXPECT_EQ(L[2]->GetLength(), 0);
    EXPECT_EQ(L[3]->GetLength(), 0);
    EXPECT_EQ(TextOf(Dim->GetBlock())->GetText(), "1,2000");
  }
}

TEST(Dimension, TextOutsideGetsALeader) {
  TDimDoc D;
  TkvDXFDimension* Dim = D.Add(0, {0.3, 0, 0}, {0.3, 1, 0}, {0.15, 1, 0});
  D.Doc->Loads(Dim);
  auto L = OfClass<TkvDXFLine>(Dim->GetBlock());
  // L4 from the end nearer the definition point, then the four lines.
  ASSERT_EQ(L.size(), 5u);
  ExpectPoint(L[0]->GetPoint(), 0.3, 0.82, "leader start");
  ExpectPoint(L[0]->GetPoint1(), 0.3 + 2 * 0.18, 0.82, "leader end");
  TkvDXFText* T = TextOf(Dim->GetBlock());
  EXPECT_NEAR(T->GetPoint().X, 0.3 + 0.36 + 0.0625, 1e-6);
  EXPECT_NEAR(T->GetPoint().Y, 0.82 - 0.09, 1e-6);
}

TEST(Dimension, TextAboveTheLine) {
  TDimDoc D;
  TkvDXFDimension* Dim = D.Add();
  Dim->SetTextPosVert(pvAbove);
  D.Doc->Loads(Dim);
  auto L = OfClass<TkvDXFLine>(Dim->GetBlock());
  // The line is drawn whole by the first half; the text sits on it (its grown box touches it).
  ExpectPoint(L[2]->GetPoint(), 10, 4.82, "L2 start");
  ExpectPoint(L[2]->GetPoint1(), 0, 4.82, "L2 end");
  EXPECT_EQ(L[3]->GetLength(), 0);
  const TFRect Box = TextOf(Dim->GetBlock())->GetBox();
  EXPECT_NEAR(Box.Bottom, 4.82 + 0.0625, 1e-6);
}

TEST(Dimension, AlignedDimensionRunsAlongItsOrigins) {
  TDimDoc D;
  // Origins on a diagonal, the dimension line 2 units off it.
  TkvDXFDimension* Dim = D.Add(1, {6, 8, 0}, {6 - 2 * 0.8, 8 + 2 * 0.6, 0}, {3 - 1.6, 4 + 1.2, 0});
  D.Doc->Loads(Dim);
  EXPECT_EQ(TextOf(Dim->GetBlock())->GetText(), "10,0000");
  auto L = OfClass<TkvDXFLine>(Dim->GetBlock());
  // The dimension line is parallel to the origins, DIMEXE short of the definition point.
  const TFPoint A = L[2]->GetPoint(), B = L[3]->GetPoint();
  EXPECT_NEAR(A.X, 6 - 1.82 * 0.8, 1e-9);
  EXPECT_NEAR(A.Y, 8 + 1.82 * 0.6, 1e-9);
  EXPECT_NEAR(B.X, 0 - 1.82 * 0.8, 1e-9);
  EXPECT_NEAR(B.Y, 0 + 1.82 * 0.6, 1e-9);
}

TEST(Dimension, DegenerateDefinitionsStayFinite) {
  // Coinciding origins, a definition point on the second origin, user text on the line.
  const TFPoint Zero{};
  struct Case {
    int32_t Flags;
    TFPoint Lin1, Lin2, Def, Mid;
  } Cases[] = {
      {0, Zero, Zero, {0, 5, 0}, {1, 5, 0}},
      {0, Zero, {10, 0, 0}, {10, 0, 0}, {5, 5, 0}},
      {1, Zero, {10, 0, 0}, {10, 0, 0}, {5, 5, 0}},
      {128, Zero, {10, 0, 0}, {10, 0, 0}, {5, 5, 0}},
      {129, Zero, {10, 0, 0}, {10, 0, 0}, {20, 5, 0}},
      {129, Zero, {10, 10, 0}, {10, 10, 0}, {-3, 20, 0}},
      {128, Zero, {10, 0, 0}, {10, 5, 0}, {40, 8, 0}},
      {129, Zero, {3, 4, 0}, {-1, 7, 0}, {0.2, 7.1, 0}},
  };
  for (const Case& C : Cases) {
    TDimDoc D;
    TkvDXFDimension* Dim = D.Add(C.Flags, C.Lin2, C.Def, C.Mid, C.Lin1);
    D.Doc->Loads(Dim);
    ASSERT_NE(Dim->GetBlock(), nullptr) << C.Flags;
    for (TkvDXFLine* L : OfClass<TkvDXFLine>(Dim->GetBlock()))
      for (const TFPoint& P : {L->GetPoint(), L->GetPoint1()})
        EXPECT_TRUE(std::isfinite(P.X) && std::isfinite(P.Y)) << C.Flags;
    EXPECT_FALSE(IsBadFRect(Dim->GetBox())) << C.Flags;
  }
}

// ---- overrides ----

TEST(Dimension, OverridesThroughTheDimension) {
  TDimDoc D;
  TkvDXFDimension* Dim = D.Add();
  EXPECT_EQ(Dim->GetPropertiesIfAny(), nullptr);
  EXPECT_DOUBLE_EQ(Dim->GetArrowSize(), 0.18); // a read makes the override object
  ASSERT_NE(Dim->GetPropertiesIfAny(), nullptr);
  TkvCADExtendedData E;
  EXPECT_FALSE(Dim->GetExtData(&E));
  ASSERT_EQ(E.GetDataCount(), 4);
  EXPECT_EQ(E.GetDataString(0), "ACAD");
  EXPECT_EQ(E.GetDataString(1), "DSTYLE");
  EXPECT_EQ(E.GetDataString(2), "{");
  EXPECT_EQ(E.GetDataString(3), "}");
  Dim->SetTextHeight(0.25);
  TkvCADExtendedData F;
  ASSERT_TRUE(Dim->GetExtData(&F));
  ASSERT_EQ(F.GetDataCount(), 6);
  EXPECT_EQ(F.GetDataInt16(3), 140);
  EXPECT_DOUBLE_EQ(F.GetDataDouble(4), 0.25);
  // A new style discards the override.
  Dim->SetTextHeight(2);
  auto* Iso = dynamic_cast<TkvDXFDimensionStyle*>(D.Doc->DimensionStyleByName("ISO"));
  Iso->SetTextHeight(3.5);
  Dim->SetStyle(Iso);
  EXPECT_DOUBLE_EQ(Dim->GetTextHeight(), 3.5);
  EXPECT_TRUE(Dim->GetProperties()->GetPropertiesInit().Empty());
  // A dimension without an override object writes nothing.
  TkvDXFDimension* Plain = D.Add();
  TkvCADExtendedData G;
  EXPECT_FALSE(Plain->GetExtData(&G));
  EXPECT_EQ(G.GetDataCount(), 0);
}

TEST(Dimension, FirstArrowTypeMakesArrowsSeparate) {
  TDimDoc D;
  D.DimStyle->ApplyArrowType(5);
  TkvDXFDimension* Dim = D.Add();
  Dim->SetArrowType1(3);
  EXPECT_TRUE(Dim->GetDIMSAH());
  EXPECT_FALSE(D.DimStyle->GetDIMSAH());
  EXPECT_EQ(Dim->GetArrowType1(), 3);
  EXPECT_EQ(Dim->GetArrowType2(), 5);
  EXPECT_EQ(Dim->GetDimBlk1(), D.Doc->BlockByName("_DOT"));
  EXPECT_EQ(Dim->GetDimBlk2(), D.Doc->BlockByName("_OBLIQUE"));
  Dim->SetArrowType2(44); // out of range: the closed filled arrow
  EXPECT_EQ(Dim->GetArrowType2(), 0);
  D.Doc->Loads(Dim);
  auto Ins = OfClass<TkvDXFInsert>(Dim->GetBlock());
  EXPECT_EQ(Ins[0]->GetBlock()->GetName(), "_DOT");
  EXPECT_EQ(Ins[1]->GetBlock()->GetName(), "_CLOSEDFILLED");
}

TEST(Dimension, TypeFromFlagsAndCopies) {
  TDimDoc D;
  TkvDXFDimension* Dim = D.Add(161);
  EXPECT_EQ(Dim->GetDimType(), dmtAligned);
  Dim->SetStyle(D.DimStyle);
  Dim->SetExtLineExt(0.5);
  Dim->SetTextOverride("<>");
  Dim->SetRadDefPoint({1, 2, 3});
  auto Copy = MakeEntity<TkvDXFDimension>();
  Copy->AssignEntity(Dim);
  EXPECT_EQ(Copy->GetFlags(), 161);
  EXPECT_EQ(Copy->GetStyle(), D.DimStyle);
  EXPECT_EQ(Copy->GetTextOverride(), "<>");
  EXPECT_EQ(Copy->GetRadDefPoint().Z, 3);
  ASSERT_NE(Copy->GetPropertiesIfAny(), Dim->GetPropertiesIfAny());
  EXPECT_DOUBLE_EQ(Copy->GetExtLineExt(), 0.5);
  EXPECT_TRUE(Copy->GetPropertiesIfAny()->GetPropertiesInit().Contains(vnDIMEXE));
  // From a dimension without overrides the copy drops its own.
  TkvDXFDimension* Plain = D.Add();
  Copy->AssignEntity(Plain);
  EXPECT_EQ(Copy->GetPropertiesIfAny(), nullptr);
}
