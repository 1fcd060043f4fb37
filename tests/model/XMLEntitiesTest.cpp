// The XML form of the entity classes: what they write in each mode, how their values are
// checked when read, and how child nodes update or create children.
#include <gtest/gtest.h>

#include "XMLTestSupport.h"
#include "foundation/kvGeometry.h"
#include "model/DXFTableItems.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Dimension.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Hatch.h"
#include "model/entities/HatchPatternData.h"
#include "model/entities/Line.h"
#include "model/entities/MInsert.h"
#include "model/entities/Spline.h"
#include "model/kv2DCurve.h"
#include "model/kvXMLForm.h"
#include "platform/Numbers.h"

namespace {

// The element of the one object written under the root.
struct TWritten {
  // Writes the object to text and parses that text again at once, so the checks see what a reader
  // of the form would see. A change made to the object afterwards needs a new TWritten.
  TWritten(TkvListObject* AObject, TkvXMLModes AMode = {}) : X(ObjectXMLText(AObject, AMode)) {}
  std::string Attr(std::string_view AName) const {
    const TkvNodeSample* A = X.First()->GetAttributeByName(AName);
    // The marker tells an attribute that is absent from one written with an empty value, which the
    // help form relies on.
    return A ? A->GetValueAsStr() : "<none>";
  }
  bool Has(std::string_view AName) const { return X.First()->HasAttribute(AName); }
  TParsedXML X;
};

// Reads one element, given as text, into AObject.
int32_t ReadInto(TkvListObject* AObject, std::string_view AElement, TXMLResult* AResult) {
  // The wrapper is needed because First() returns the first child of the root element, not the
  // root itself. The parsed nodes are gone when this returns, so only AObject and AResult can be
  // looked at afterwards.
  TParsedXML X("<Root>" + std::string(AElement) + "</Root>");
  return AObject->FromXML(X.First(), AResult);
}

// Puts a line into the model space and loads it. The points are set before Loads, so the entity is
// loaded with its final geometry.
TkvDXFLine* AddLine(TkvDXFConverter* ADoc, TFPoint A, TFPoint B) {
  auto* L = AddChild(ADoc->GetModelSpaceBlock(), MakeEntity<TkvDXFLine>());
  L->SetPoint(A);
  L->SetPoint1(B);
  ADoc->Loads(L);
  return L;
}

} // namespace

TEST(XMLEntities, LineWritesItsPointsAndMeasuresAndReadsOnlyThePoints) {
  TDocPtr D = NewDoc();
  // The points differ by 3 in X only, which gives the length 3 and the angle 0 checked below.
  TkvDXFLine* L = AddLine(D.get(), {1, 2, 0}, {4, 2, 0});
  const TWritten Default(L);
  EXPECT_EQ(Default.Attr("Point"), "1,2");
  EXPECT_EQ(Default.Attr("Point1"), "4,2");
  EXPECT_EQ(Default.Attr("Length"), "3");
  EXPECT_FALSE(Default.Has("Angle")) << "angle 0 is left out";
  EXPECT_FALSE(Default.Has("Layer")) << "layer 0 is left out";
  // This mode writes values that the plain form leaves out because they are defaults.
  EXPECT_EQ(TWritten(L, {xmlGetDefaultValue}).Attr("Angle"), "0");

  auto Back = MakeEntity<TkvDXFLine>();
  TXMLResult R;
  // Length is measured from the points, so giving it is reported but does not fail the read: the
  // result stays 0. Point has two coordinates and gets Z = 0, while Point1 brings its own Z = 5.
  EXPECT_EQ(ReadInto(Back.get(), R"(<cstLine Point="1,2" Point1="4,2,5" Length="9"/>)", &R), 0);
  EXPECT_EQ(Back->GetPoint(), (TFPoint{1, 2, 0}));
  EXPECT_EQ(Back->GetPoint1(), (TFPoint{4, 2, 5}));
  EXPECT_EQ(R.Errors(), std::vector<std::string>{"Unsupported Attribute Length"});
}

TEST(XMLEntities, HelpFormListsAttributesWithoutValues) {
  auto L = MakeEntity<TkvDXFLine>();
  const TWritten Help(L.get(), {xmCallHelp});
  for (std::string_view Name : {"Handle", "Flags", "LineType", "Layer", "Point", "Point1"})
    EXPECT_EQ(Help.Attr(Name), "") << Name;
}

TEST(XMLEntities, DefpointsLayerNeverPlots) {
  TDocPtr D = NewDoc();
  TkvDXFLayer* Def = D->LayerByName("DEFPOINTS");
  TkvDXFLayer* Walls = D->LayerByName("WALLS");
  // Both layers get the same setting, so the difference in what is written can come only from the
  // layer's name.
  Def->SetIsPlotting(true);
  Walls->SetIsPlotting(true);
  EXPECT_EQ(TWritten(Def).Attr("IsPlotting"), "false");
  EXPECT_EQ(TWritten(Walls).Attr("IsPlotting"), "true");
}

TEST(XMLEntities, LineWeightIsCheckedAndMadeStandard) {
  struct TCase {
    const char* Text;
    int32_t Result;
    double Stored;
    const char* Error;
  };
  // An accepted width is stored as a standard one: 0.33 goes down to 0.30 although 0.35 is nearer,
  // and 7 ends at 2.11. The values -2 and -3 are kept as they are, but -0.5 is refused. Refused
  // rows expect the 0.25 that was set before the read.
  const TCase Cases[] = {
      {"-0.5", 1, 0.25, "The lineweight value is out of range."},
      {"0.33", 0, 0.30, nullptr},
      {"0.35", 0, 0.35, nullptr},
      {"-2", 0, -2, nullptr},
      {"-3", 0, -3, nullptr},
      {"7", 0, 2.11, nullptr},
      {"thin", 1, 0.25, "value error"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    auto L = MakeEntity<TkvDXFLine>();
    // A known starting width shows whether a refused value left the old one in place.
    L->SetLineWeight(0.25);
    TXMLResult R;
    // Point1 follows LineWeight on purpose: it can keep its zero value only if the read ends at
    // the refused attribute.
    const std::string Node =
        std::string(R"(<cstLine LineWeight=")") + C.Text + R"(" Point1="7,7"/>)";
    EXPECT_EQ(ReadInto(L.get(), Node, &R), C.Result);
    EXPECT_DOUBLE_EQ(L->GetLineWeight(), C.Stored);
    if (C.Error) {
      EXPECT_EQ(R.Errors(), std::vector<std::string>{C.Error});
      EXPECT_EQ(L->GetPoint1(), (TFPoint{0, 0, 0})) << "a refused value stops the read";
    } else {
      EXPECT_TRUE(R.Errors().empty());
    }
  }
}

TEST(XMLEntities, ChildNodesUpdateCreateOrAreReported) {
  TDocPtr D = NewDoc();
  TkvDXFLine* L = AddLine(D.get(), {0, 0, 0}, {1, 0, 0});
  TkvDXFBlock* Model = D->GetModelSpaceBlock();
  // The node names an existing object by its handle, in hexadecimal with a "$" in front. That
  // match makes the read update the line instead of adding a second one.
  const std::string H = IntToHex(L->GetHandle(), 1);
  TXMLResult R;
  ASSERT_EQ(ReadInto(Model,
                     "<cstBlock><SubEntities><cstLine Handle=\"$" + H +
                         "\" Point1=\"5,5\"/><cstCircle Radius=\"2\"/>"
                         "<cstNothing/></SubEntities></cstBlock>",
                     &R),
            0);
  EXPECT_EQ(L->GetPoint1(), (TFPoint{5, 5, 0}));
  // The existing line and the new circle; the unknown node adds nothing and does not turn the
  // result into a failure.
  EXPECT_EQ(Model->GetCount(), 2);
  EXPECT_EQ(R.Count("Updated"), 1);
  EXPECT_EQ(R.Count("Created"), 1);
  EXPECT_EQ(R.Errors(), std::vector<std::string>{"Unsupported Child cstNothing"});
  EXPECT_EQ(Model->GetEntity(1)->GetEntType(), ceCircle);
  EXPECT_EQ(Model->GetEntity(1)->GetLayer(), D->LayerByName("0")) << "the current layer";
}

TEST(XMLEntities, NodeThatCannotBeReadLeavesTheObjectAsItWas) {
  auto S = MakeEntity<TkvDXFSpline>();
  S->Controls().Add({1, 1, 0});
  S->Controls().Add({2, 2, 0});
  TXMLResult R;
  // A list of the wrong kind is refused whole.
  EXPECT_EQ(ReadInto(S.get(),
                     R"(<cstSpline><ControlPoints Type="Single" Values="1|2"/></cstSpline>)", &R),
            1);
  EXPECT_EQ(S->ControlCount(), 2);

  auto H = MakeEntity<TkvCADHatch>();
  // The one family that has to survive the failed read. Its angle of 45 differs from the 10 and 20
  // in the node, so a family taken from there would show.
  H->AddPatternData({0, 0, 0}, 1, 45)->Offset = {0, 1, 0};
  // The first family in the node is good and the fault sits in the second. A reader that replaced
  // the families one by one would already have lost the old one when it met "long".
  EXPECT_EQ(ReadInto(H.get(),
                     R"(<cstHatch><Pattrens Name="P"><Pattren LineAngle="10"/>
                        <Pattren LineAngle="20"><Lines><Dash Value="long"/></Lines></Pattren>
                        </Pattrens></cstHatch>)",
                     &R),
            1);
  ASSERT_EQ(H->GetHatchPatternData().size(), 1u);
  EXPECT_DOUBLE_EQ(H->GetHatchPatternData()[0]->LineAngle, 45);

  // An edge whose value is a node rather than an attribute.
  H->AddBoundaryList(1)->AddNew<Tkv2DLine>();
  // The existing boundary must neither be replaced nor joined by a half-read one, so the count
  // below stays at 1.
  EXPECT_EQ(ReadInto(H.get(), R"(<cstHatch><Boundaries><Boundary Flags="1">
                        <csthArc><Radius/></csthArc></Boundary></Boundaries></cstHatch>)",
                     &R),
            1);
  EXPECT_EQ(H->GetBoundaryDataCount(), 1);
  // R has gathered the errors of the three reads in this test, so only the last entry belongs to
  // this one.
  EXPECT_EQ(R.Errors().back(), "value error");
}

TEST(XMLEntities, PatternFamiliesReadBackWhole) {
  auto H = MakeEntity<TkvCADHatch>();
  PkvHatchPatternData F = H->AddPatternData({1, 2, 0}, 1, 30);
  // X and Y differ here, as they do in the base point and in Lines, so swapped coordinates would
  // not pass.
  F->Offset = {0.5, 3, 0};
  F->Lines = {2, -1, 0};
  F->DashNum = 3;
  F->IsDash = true;
  const std::string Text = ObjectXMLText(H.get());
  auto Back = MakeEntity<TkvCADHatch>();
  TParsedXML X(Text);
  ASSERT_EQ(Back->FromXML(X.First(), nullptr), 0);
  ASSERT_EQ(Back->GetHatchPatternData().size(), 1u);
  const TkvHatchPatternData& G = *Back->GetHatchPatternData()[0];
  EXPECT_DOUBLE_EQ(G.LineAngle, F->LineAngle);
  EXPECT_EQ(G.BaseP, F->BaseP);
  EXPECT_EQ(G.Offset, F->Offset) << "a zero offset would be no pattern";
  EXPECT_EQ(G.Lines, F->Lines);
  EXPECT_EQ(G.DashNum, 3);
  EXPECT_TRUE(G.IsDash);
}

TEST(XMLEntities, ArrayOfMultipleInsertReadsBack) {
  // Every count the grid takes comes back.
  auto M = MakeEntity<TkvCADMInsert>();
  // 65535 is the largest value that fits in 16 unsigned bits. The columns and rows get different
  // counts and spacings, so a mix-up of the two directions would show.
  M->SetNumCols(65535);
  M->SetNumRows(2);
  M->SetColSpacing(1.5);
  M->SetRowSpacing(2.5);
  TParsedXML X(ObjectXMLText(M.get()));
  auto Back = MakeEntity<TkvCADMInsert>();
  ASSERT_EQ(Back->FromXML(X.First(), nullptr), 0);
  EXPECT_EQ(Back->GetNumCols(), 65535);
  EXPECT_EQ(Back->GetNumRows(), 2);
  EXPECT_DOUBLE_EQ(Back->GetColSpacing(), 1.5);
  EXPECT_DOUBLE_EQ(Back->GetRowSpacing(), 2.5);
  TXMLResult R;
  // 100000 is past what the grid takes. The read returns 1 and the earlier count stays, rather
  // than a cut-down value.
  EXPECT_EQ(ReadInto(Back.get(), R"(<cstMInsert ColumnCount="100000"/>)", &R), 1);
  EXPECT_EQ(Back->GetNumCols(), 65535);
}

TEST(XMLEntities, ExtrudedEllipseKeepsItsObjectCoordinates) {
  TDocPtr D = NewDoc();
  auto* E = AddChild(D->GetModelSpaceBlock(), MakeEntity<TkvDXFEllipse>());
  E->SetPoint({1, 2, 3});
  E->SetRadPt({2, 0, 0});
  E->SetRatio(0.5);
  // With an extrusion other than the Z axis, object and world coordinates differ, so a conversion
  // too many or too few changes the points.
  E->SetExtrusion({0, 1, 0});
  D->Loads(E); // world to object coordinates, once
  // Taken after Loads, since these converted values are what the form holds. Back is never passed
  // to Loads, so its points must match straight from the read.
  const TFPoint Center = E->GetPoint(), Axis = E->GetRadPt();
  TParsedXML X(ObjectXMLText(E));
  auto* Back = AddChild(D->GetModelSpaceBlock(), MakeEntity<TkvDXFEllipse>());
  Back->SetConverter(D.get());
  ASSERT_EQ(Back->FromXML(X.First(), nullptr), 0);
  EXPECT_TRUE(IsEqualFPoints(Back->GetPoint(), Center, 1e-12));
  EXPECT_TRUE(IsEqualFPoints(Back->GetRadPt(), Axis, 1e-12));
}

TEST(XMLEntities, LayerZeroIsWrittenWhenItIsNotTheCurrentLayer) {
  TDocPtr D = NewDoc();
  TkvDXFLine* L = AddLine(D.get(), {0, 0, 0}, {1, 1, 0});
  EXPECT_FALSE(TWritten(L).Has("Layer"));
  // Asking for a layer by name makes it when the document has none. CLayer below then refers to it
  // by name.
  D->LayerByName("WALLS");
  D->GetPHeadVarStruct()->CLayer = "WALLS";
  // Without it the line would be read back onto "WALLS".
  EXPECT_EQ(TWritten(L).Attr("Layer"), "0");
}

TEST(XMLEntities, DimensionReadsNoOverrideItAlreadyHas) {
  TDocPtr D = NewDoc();
  auto* Style = dynamic_cast<TkvDXFDimensionStyle*>(D->DimensionStyleByName("STANDARD"));
  ASSERT_NE(Style, nullptr);
  Style->SetArrowSize(0.25);
  auto* Dim = AddChild(D->GetModelSpaceBlock(), MakeEntity<TkvDXFDimension>());
  Dim->SetStyle(Style);
  D->Loads(Dim);
  TParsedXML X(ObjectXMLText(Dim));
  // The size of 0.25 belongs to the style, so the dimension has nothing of its own to write under
  // this node.
  EXPECT_EQ(XMLChildById(X.First(), xiProperties), nullptr) << "no overrides";

  auto* Back = AddChild(D->GetModelSpaceBlock(), MakeEntity<TkvDXFDimension>());
  Back->SetConverter(D.get());
  ASSERT_EQ(Back->FromXML(X.First(), nullptr), 0);
  EXPECT_EQ(Back->GetStyle(), Style);
  // Properties may not exist at all after the read. No object and an object with an empty set both
  // mean that nothing is overridden.
  TkvDXFDimensionProperties* P = Back->GetPropertiesIfAny();
  EXPECT_TRUE(!P || P->GetPropertiesInit().Empty()) << "the style's own size is no override";

  // A size of its own is one.
  ASSERT_EQ(ReadInto(Back, R"(<cstDimension ArrowSize="0.5"/>)", nullptr), 0);
  EXPECT_DOUBLE_EQ(Back->GetArrowSize(), 0.5);
  EXPECT_TRUE(Back->GetPropertiesIfAny()->GetPropertiesInit().Contains(vnDIMASZ));
  // The override of 0.5 stays with the dimension; other users of the style still get 0.25.
  EXPECT_DOUBLE_EQ(Style->GetArrowSize(), 0.25);
}

TEST(XMLEntities, FillKeepsItsPlaneAndArrowBlocksTheirBlock) {
  TDocPtr D = NewDoc();
  auto* H = AddChild(D->GetModelSpaceBlock(), MakeEntity<TkvCADHatch>());
  // Neither the elevation nor the downward normal is a default, so both must travel through the
  // text to come back.
  H->SetElevation({0, 0, 5});
  H->SetExtrusion({0, 0, -1});
  TParsedXML X(ObjectXMLText(H));
  auto Back = MakeEntity<TkvCADHatch>();
  ASSERT_EQ(Back->FromXML(X.First(), nullptr), 0);
  EXPECT_EQ(Back->GetElevation(), (TFPoint{0, 0, 5}));
  EXPECT_EQ(Back->GetExtrusion(), (TFPoint{0, 0, -1}));

  // An arrow of one's own is a block of that name, not only the user-arrow kind.
  auto* Arrow = dynamic_cast<TkvDXFBlock*>(
      D->NewNamedEntity(D->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "MYARROW"));
  auto* Style = dynamic_cast<TkvDXFDimensionStyle*>(D->DimensionStyleByName("STANDARD"));
  ASSERT_EQ(ReadInto(Style, R"(<cstDimensionStyle DimBlk="MyArrow" DimBlk1="_DOT"/>)", nullptr), 0);
  // The form says "MyArrow" and the block is "MYARROW", so the name is matched without regard to
  // letter case.
  EXPECT_EQ(Style->GetArrowBlock(vnDIMBLK), Arrow);
  EXPECT_EQ(Style->GetArrowType(), 19);
  // This test makes no block named "_DOT", yet after the read the style must have one for its
  // first arrow.
  ASSERT_NE(Style->GetArrowBlock(vnDIMBLK1), nullptr);
  EXPECT_EQ(Style->GetArrowBlock(vnDIMBLK1)->GetName(), "_DOT");
}

TEST(XMLEntities, HostileChildNodesAreReportedNotFollowed) {
  TDocPtr D = NewDoc();
  TkvDXFBlock* Model = D->GetModelSpaceBlock();
  TXMLResult R;
  // A line takes no children; a section is no child of a block; a converter is no entity.
  ASSERT_EQ(ReadInto(Model, R"(<cstBlock><SubEntities>
      <cstLine><SubEntities><cstCircle Radius="1"/></SubEntities></cstLine>
      <cstSectionTables Name="TABLES"/><cstConverter/>
      <cstCircle Radius="1e999"/><cstArc StartAngle="nan"/>
      <cstLWPolyline GlobalWidth="-1"/>
      <cstLayout Name="L"/><cstBlock Name="INNER"/>
    </SubEntities></cstBlock>)",
                     &R),
            0);
  // The circle, the arc and the polyline are known kinds, but their values are refused: 1e999 is
  // too large for a double, "nan" is no usable angle and a width of -1 is out of range. An entity
  // refused this way must not stay in the block.
  EXPECT_EQ(Model->GetCount(), 1) << "only the line";

  // A table of layers holds layers: it would not free anything else.
  D->LayerByName("0");
  TkvDXFGroup* Layers = D->GetSection(csLayers);
  // Counted after layer "0" exists, so the one extra entry below can only be layer "B".
  const int32_t Count = Layers->GetCount();
  // A separate collector keeps these errors out of R, whose complete list is compared at the end
  // of the test.
  TXMLResult L;
  ASSERT_EQ(ReadInto(Layers, R"(<cstTable><SubEntities><cstCircle/><cstLayer Name="B"/>
      </SubEntities></cstTable>)",
                     &L),
            0);
  EXPECT_EQ(Layers->GetCount(), Count + 1);
  EXPECT_EQ(L.Errors(), std::vector<std::string>{"Unsupported Child cstCircle"});

  // A boundary keeps its edges only; a block or a layer in it is made neither nor leaked.
  auto H = MakeEntity<TkvCADHatch>();
  ASSERT_EQ(ReadInto(H.get(), R"(<cstHatch><Boundaries><Boundary Flags="1"><cstBlock Name="B"/>
      <cstLayer Name="C"/><csthLine StartPoint="0,0" EndPoint="4,0"/></Boundary></Boundaries>
      </cstHatch>)",
                     nullptr),
            0);
  ASSERT_EQ(H->GetBoundaryDataCount(), 1);
  // Of the three children only csthLine is an edge. The other two are passed over without failing
  // the read, and with no collector given nothing is reported.
  ASSERT_EQ(H->GetBoundaryData(0)->Edges().size(), 1u);
  EXPECT_NE(dynamic_cast<Tkv2DLine*>(H->GetBoundaryData(0)->Edges()[0].get()), nullptr);
  // Layouts and blocks go only where the document keeps them.
  EXPECT_EQ(R.Errors(), (std::vector<std::string>{
                            "Unsupported Child cstCircle", "Unsupported Child cstSectionTables",
                            "Unsupported Child cstConverter", "value error", "value error",
                            "The globalwidth value is out of range.", "Unsupported Child cstLayout",
                            "Unsupported Child cstBlock"}));
}
