// The document's XML form: its sections, the arrangement of loose nodes, the section lookup, the
// references readers resolve through the document, and the round trip of a document holding an
// object of every registered class.
#include <gtest/gtest.h>

#include <fstream>

#include "XMLTestSupport.h"
#include "foundation/kvXMLParser.h"
#include "model/DXFConvXML.h"
#include "model/DXFLayout.h"
#include "model/DXFSectionsXML.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/PlotSettings.h"
#include "model/Viewport.h"
#include "model/entities/AcadTable.h"
#include "model/entities/Arc.h"
#include "model/entities/Attrib.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/CADVariables.h"
#include "model/entities/Circle.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/CurvePolygon.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Dimension.h"
#include "model/entities/DocumentObjects.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Field.h"
#include "model/entities/Fill.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/GradientPolygon.h"
#include "model/entities/Hatch.h"
#include "model/entities/Helix.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Insert.h"
#include "model/entities/InsertXRef.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Leader.h"
#include "model/entities/Line.h"
#include "model/entities/MInsert.h"
#include "model/entities/MLine.h"
#include "model/entities/MText.h"
#include "model/entities/Material.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/Point.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/PolyPolygonWipeout.h"
#include "model/entities/Polyline.h"
#include "model/entities/Proxy.h"
#include "model/entities/STLFace.h"
#include "model/entities/Shape.h"
#include "model/entities/Solid.h"
#include "model/entities/SortEntsTable.h"
#include "model/entities/Spline.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Tolerance.h"
#include "model/entities/Trace.h"
#include "model/entities/Vertex.h"
#include "model/kv2DCurve.h"
#include "model/kvXMLForm.h"
#include "platform/Numbers.h"

namespace {

// The names of the section nodes under the document node, in order.
std::vector<std::string> SectionNames(const std::string& AText) {
  // X owns the parsed tree and D only points into it, so the names are copied out as strings
  // before X goes away. A text without a document node gives an empty list. Each child must carry
  // a Name attribute, because the attribute is used without a null check.
  TParsedXML X(AText);
  std::vector<std::string> R;
  const TkvNodeSample* D = X.First();
  for (int32_t I = 0; D && I < D->GetChildNodesCount(); ++I)
    R.push_back(D->GetChildNode(I)->GetAttributeByName("Name")->GetValueAsStr());
  return R;
}

// The owner takes the line first, then the points are set, and loading comes last so that it sees
// the final coordinates. The returned pointer is borrowed; the line belongs to AOwner.
TkvDXFLine* AddLine(TkvDXFConverter* ADoc, TkvDXFEntity* AOwner, TFPoint A, TFPoint B) {
  auto* L = AddChild(AOwner, MakeEntity<TkvDXFLine>());
  L->SetPoint(A);
  L->SetPoint1(B);
  ADoc->Loads(L);
  return L;
}

// Ownership of E moves into AOwner and the caller gets a borrowed pointer, or null when AddChild
// takes nothing. The entity is loaded here, before the caller can set values through the returned
// pointer, so a caller whose values matter to loading must call Loads again, as the insert tests
// do after SetBlock.
template <class T> T* Put(TkvDXFConverter* ADoc, TkvDXFEntity* AOwner, TkvEntityPtr<T> E) {
  T* Raw = AddChild(AOwner, std::move(E));
  if (Raw) ADoc->Loads(Raw);
  return Raw;
}

} // namespace

// The line in model space makes sure there is an entity to write, so a missing ENTITIES section in
// the first text comes from the options and not from an empty drawing. With the full option set
// the section sits between BLOCKS and OBJECTS.
TEST(XMLDocument, SectionsInTheirOrderWithEntitiesOnlyWhenAsked) {
  TDocPtr D = NewDoc();
  AddLine(D.get(), D->GetModelSpaceBlock(), {0, 0, 0}, {1, 1, 0});
  EXPECT_EQ(SectionNames(DocumentXMLText(D.get(), {xmAddSubEntities})),
            (std::vector<std::string>{"HEADER", "TABLES", "BLOCKS", "OBJECTS"}));
  EXPECT_EQ(SectionNames(DocumentXMLText(D.get(), XMLFullDocument)),
            (std::vector<std::string>{"HEADER", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}));
}

// The wrapper element Loose is no section, so the reader has to sort its children: the table goes
// below TABLES and the two bare lines go to model space. The first line names the layer that the
// table node defines, which ties the two together.
TEST(XMLDocument, LooseNodesGoToTheirSectionsAndModelSpace) {
  TDocPtr D = NewDoc();
  TXMLResult R;
  const int32_t Result = ReadDocumentXML(D.get(), R"(<Drawing><Loose>
      <cstSectionTables Name="TABLES"><SubEntities>
        <cstTable Name="LAYER"><SubEntities><cstLayer Name="WALLS" Color="0;3;"/></SubEntities>
        </cstTable></SubEntities></cstSectionTables>
      <cstLine Layer="WALLS" Point="0,0" Point1="1,0"/>
      <cstLine Point="0,1" Point1="1,1"/>
    </Loose></Drawing>)",
                                         &R);
  EXPECT_EQ(Result, 0);
  const TkvDXFLayer* Walls =
      dynamic_cast<TkvDXFLayer*>(D->GetSection(csLayers)->FindEntByName("WALLS"));
  ASSERT_NE(Walls, nullptr);
  // The middle field of "0;3;" arrives as the color number 3.
  EXPECT_EQ(Walls->GetColorCAD().Color, 3u);
  TkvDXFBlock* Model = D->GetModelSpaceBlock();
  // Lines keep the order of their nodes, so entity 0 is the one on WALLS and entity 1 ends at
  // (1,1).
  ASSERT_EQ(Model->GetCount(), 2);
  EXPECT_EQ(Model->GetEntity(0)->GetLayer(), Walls);
  EXPECT_EQ(dynamic_cast<TkvDXFLine*>(Model->GetEntity(1))->GetPoint1(), (TFPoint{1, 1, 0}));
  EXPECT_EQ(R.Count("Created"), 4) << "the table, the layer and two lines";
  EXPECT_TRUE(R.Errors().empty());
}

// The lookup runs twice on one document, first by a lower case name and then by handle. The second
// form leaves out Name, so the handle is the one thing that can lead to the section.
TEST(XMLDocument, SectionFoundByNameIgnoringCaseOrByHandle) {
  TDocPtr D = NewDoc();
  const std::string Blocks = R"(<cstConverter><cstSectionBlocks Name="blocks"><SubEntities>
      <cstBlock Name="B1"><SubEntities><cstCircle Radius="2"/></SubEntities></cstBlock>
    </SubEntities></cstSectionBlocks></cstConverter>)";
  TParsedXML X(Blocks);
  ASSERT_EQ(D->FromXML(X.Root(), nullptr), 0);
  ASSERT_NE(D->BlockByName("B1"), nullptr);
  EXPECT_EQ(D->BlockByName("B1")->GetCount(), 1);
  EXPECT_EQ(D->GetSection(csBlocks)->GetName(), "BLOCKS") << "a section keeps its name";

  // The handle is set by hand to have a known value to write in the form: the leading $ marks
  // hexadecimal, so "$77" is 0x77.
  D->GetSection(csBlocks)->SetHandle(0x77);
  TParsedXML Y(R"(<cstConverter><cstSectionBlocks Handle="$77"><SubEntities>
      <cstBlock Name="B2"/></SubEntities></cstSectionBlocks></cstConverter>)");
  ASSERT_EQ(D->FromXML(Y.Root(), nullptr), 0);
  EXPECT_NE(D->BlockByName("B2"), nullptr);
}

// The unknown name stands between two valid sections. What precedes it stays in the document,
// since the exception does not roll anything back, and the same document must accept a new form
// afterwards.
TEST(XMLDocument, UnknownSectionStopsTheReadAndKeepsWhatWasRead) {
  TDocPtr D = NewDoc();
  TParsedXML X(R"(<cstConverter>
      <cstSectionBlocks Name="BLOCKS"><SubEntities><cstBlock Name="KEPT"/></SubEntities>
      </cstSectionBlocks>
      <cstSectionTables Name="NOWHERE"/>
      <cstSectionBlocks Name="BLOCKS"><SubEntities><cstBlock Name="NEVER"/></SubEntities>
      </cstSectionBlocks></cstConverter>)");
  try {
    D->FromXML(X.Root(), nullptr);
    // Reached only when FromXML returns normally; FAIL then ends the test at once.
    FAIL() << "no exception";
  } catch (const EkvXMLSectionError& E) {
    EXPECT_STREQ(E.what(), "Error section!");
  }
  EXPECT_NE(D->BlockByName("KEPT"), nullptr);
  // The document reads again afterwards.
  TParsedXML Y(R"(<cstConverter><cstSectionBlocks Name="BLOCKS"><SubEntities>
      <cstBlock Name="LATER"/></SubEntities></cstSectionBlocks></cstConverter>)");
  EXPECT_EQ(D->FromXML(Y.Root(), nullptr), 0);
  EXPECT_NE(D->BlockByName("LATER"), nullptr);
}

// Layers and line types resolve a handle or a name, but they differ when nothing matches: an
// unknown handle gives no layer yet falls back to CONTINUOUS for a line type, while an unknown
// name creates a layer yet gives no line type.
TEST(XMLDocument, LayerAndLineTypeReferences) {
  TDocPtr D = NewDoc();
  TkvDXFLayer* Walls = D->LayerByName("WALLS");
  D->Loads(Walls);
  // CONTINUOUS has to exist here because it is the expected fallback for a line type handle that
  // matches nothing.
  D->AddLineType("CONTINUOUS", true, {});
  TkvDXFLineType* Dashed = D->AddLineType("DASHED", true, {1, -0.5});
  // Builds a lone attribute that belongs to no tree. The temporary returned here lives until the
  // end of the full expression, long enough for the call that receives its raw pointer. The
  // attribute is named "Layer" in the line type lookups too; its value decides the result.
  auto Node = [](std::string_view AValue) {
    auto N = std::make_unique<TkvNodeAttrib>();
    N->SetName("Layer");
    N->SetValue(std::string(AValue));
    return N;
  };
  // The handle is written as a form would hold it: $ and then hexadecimal digits without padding,
  // so a handle of 42 would read "$2A".
  EXPECT_EQ(D->LayerFromXMLValue(Node("$" + IntToHex(Walls->GetHandle(), 1)).get()), Walls);
  EXPECT_EQ(D->LayerFromXMLValue(Node("$FFFFF").get()), nullptr) << "a handle that names nothing";
  TkvDXFEntity* Made = D->LayerFromXMLValue(Node("NEW").get());
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->GetName(), "NEW");
  EXPECT_EQ(D->LayerFromXMLValue(Node("bad*name").get()), nullptr) << "no layer of that name";

  EXPECT_EQ(D->LineTypeFromXMLValue(Node("$" + IntToHex(Dashed->GetHandle(), 1)).get()), Dashed);
  EXPECT_EQ(D->LineTypeFromXMLValue(Node("$FFFFF").get()), D->LTypeByName("CONTINUOUS"));
  EXPECT_EQ(D->LineTypeFromXMLValue(Node("DASHDOT").get()), nullptr) << "not made";
}

// A slot text is an @ followed by an index from 0 to 199. Text without @ parses to -1 and is taken
// as a plain handle; an index out of range or not a number parses to 201, which names no slot.
TEST(XMLDocument, ExtendedHandleSlots) {
  EXPECT_THROW(TkvConverterExtented(nullptr), Exception);
  struct TCase {
    const char* Text;
    int32_t Index;
  };
  // "x@199" shows that the @ need not come first. 199 is the last valid slot, and 200, -1 and
  // "two" all end in the same value 201.
  for (const TCase& C : {TCase{"12", -1}, TCase{"@0", 0}, TCase{"x@199", 199}, TCase{"@200", 201},
                         TCase{"@-1", 201}, TCase{"@two", 201}})
    EXPECT_EQ(TkvConverterExtented::ParseHandleIndex(C.Text), C.Index) << C.Text;

  TDocPtr D = NewDoc();
  auto* L = AddChild(D->GetModelSpaceBlock(), MakeEntity<TkvDXFLine>());
  // The line must start without a handle, otherwise the check after saving could not show that
  // SaveExtendedHandle assigned one.
  ASSERT_EQ(L->GetHandle(), 0u);
  D->SaveExtendedHandle("@7", L);
  EXPECT_NE(L->GetHandle(), 0u) << "given a handle first";
  EXPECT_EQ(D->RestoreExtendedHandle("@7"), L->GetHandle());
  // Slot 8 was never filled and slot 500 does not exist; both give handle 0. The text without @ is
  // read as a decimal number.
  EXPECT_EQ(D->RestoreExtendedHandle("@8"), 0u);
  EXPECT_EQ(D->RestoreExtendedHandle("@500"), 0u);
  EXPECT_EQ(D->RestoreExtendedHandle("1234"), 1234u);

  // A node saves the object it makes in a slot; a later read names it by the slot.
  ReadDocumentXML(D.get(),
                  R"(<Drawing><Loose><cstLine HandleSave="@3" Point1="2,0"/></Loose></Drawing>)");
  // The slots live in the document and outlast a single read. The first form makes a line and
  // stores its handle in slot 3; here "@3" turns back into that handle, so the reader finds the
  // existing line and changes it instead of adding another.
  ReadDocumentXML(D.get(),
                  R"(<Drawing><Loose><cstLine Handle="@3" Point1="9,9"/></Loose></Drawing>)");
  TkvDXFBlock* Model = D->GetModelSpaceBlock();
  // The two entities are the line added directly above and the line made by the first form, which
  // is why the changed one is at index 1.
  ASSERT_EQ(Model->GetCount(), 2) << "the second read updated the line of the first";
  EXPECT_EQ(dynamic_cast<TkvDXFLine*>(Model->GetEntity(1))->GetPoint1(), (TFPoint{9, 9, 0}));
}

// A refused value makes FromXML return 1 and leaves an error in the result; an accepted one
// returns 0 with no error. Each case pairs an attribute with the expected outcome.
TEST(XMLDocument, HeaderValuesAreChecked) {
  struct TCase {
    const char* Attribute;
    bool Taken;
  };
  // The values sit at the edges of what is allowed. For PDMODE a base figure of 0 to 4 may be
  // combined with 32 and 64: 35 is 32+3 and 100 is 64+32+4, while 5 and 101, which is 96+5, have
  // no such base. A line weight must be one of the standard ones, so 35 passes and 34 does not.
  const TCase Cases[] = {
      {R"(InsUnits="20")", true},       {R"(InsUnits="21")", false},  {R"(PDMODE="35")", true},
      {R"(PDMODE="5")", false},         {R"(PDMODE="100")", true},    {R"(PDMODE="101")", false},
      {R"(CELWeight="35")", true},      {R"(CELWeight="34")", false}, {R"(CELTScale="0")", false},
      {R"(LTScale="2")", true},         {R"(CLayer="WALLS")", true},  {R"(CLayer="NONE")", false},
      {R"(DimStyle="STANDARD")", true}, {R"(Attmode="3")", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Attribute);
    // A new document for each case keeps an accepted value from carrying over to the next one.
    // WALLS and STANDARD are made first because layer and style names are accepted only when they
    // exist.
    TDocPtr D = NewDoc();
    D->LayerByName("WALLS");
    D->DimensionStyleByName("STANDARD");
    TkvDXFEntity* Header = D->GetHeaderSection();
    TXMLResult R;
    // The header node needs an element around it, since First gives the node inside the outer
    // element, whereas Root gives the outer element itself.
    TParsedXML X(std::string("<Root><cstSectionHeader ") + C.Attribute + "/></Root>");
    EXPECT_EQ(Header->FromXML(X.First(), &R), C.Taken ? 0 : 1);
    EXPECT_EQ(R.Errors().empty(), C.Taken);
  }
  TDocPtr D = NewDoc();
  TParsedXML X(R"(<Root><cstSectionHeader CELWeight="35" PDMODE="34" DimAsz="0.5"/></Root>)");
  ASSERT_EQ(D->GetHeaderSection()->FromXML(X.First(), nullptr), 0);
  // The form holds the weight as a whole number of hundredths and the header holds it as a
  // fraction: 35 becomes 0.35.
  EXPECT_DOUBLE_EQ(D->GetHeadVarStruct().CELWeight, 0.35);
  EXPECT_EQ(D->GetHeadVarStruct().PointDisplayMode, 34);
  EXPECT_DOUBLE_EQ(D->GetHeadVarStruct().DimProps.Asz, 0.5);
}

// Each reference in this test points to something that comes later in the text, so the reader
// can't settle it when it meets the node. It has to fill in such references after the targets
// exist, and to load an entity after what it shows.
TEST(XMLDocument, ReferencesToObjectsLaterInTheForm) {
  // A block inserting a block that comes after it, a header naming a layer of the tables, and an
  // image naming its definition among the objects.
  TDocPtr D = NewDoc();
  // OUTER is created before INNER and so stands before it in the form, although its insert needs
  // INNER.
  TkvDXFGroup* Blocks = D->GetSection(csBlocks);
  auto* Outer =
      dynamic_cast<TkvDXFBlock*>(D->NewNamedEntity(Blocks, &TkvDXFBlock::StaticClass(), "OUTER"));
  auto* Inner =
      dynamic_cast<TkvDXFBlock*>(D->NewNamedEntity(Blocks, &TkvDXFBlock::StaticClass(), "INNER"));
  AddLine(D.get(), Inner, {0, 0, 0}, {10, 0, 0});
  D->Loads(Inner);
  auto* Ins = Put(D.get(), Outer, MakeEntity<TkvDXFInsert>());
  Ins->SetBlock(Inner);
  // INNER is loaded before OUTER, and OUTER before the insert in model space, so each level finds
  // the contents below it ready.
  D->Loads(Outer);
  auto* Ref = Put(D.get(), D->GetModelSpaceBlock(), MakeEntity<TkvDXFInsert>());
  Ref->SetBlock(Outer);
  // Put already loaded this insert when it had no block yet; it is loaded again now that it shows
  // OUTER.
  D->Loads(Ref);
  D->LayerByName("WALLS");
  // The header keeps the current layer by name and not by pointer, so the name alone has to
  // survive the round trip.
  D->GetPHeadVarStruct()->CLayer = "WALLS";
  auto* Def = Put(D.get(), D->GetSection(csImageDefs), MakeEntity<TkvDXFImageDef>());
  Def->SetName("PICTURE");
  Def->SetFileName("picture.png");
  auto* Image = Put(D.get(), D->GetModelSpaceBlock(), MakeEntity<TkvDXFImageEnt>());
  Image->SetImageDef(Def);
  // The size is given explicitly because picture.png is just a name here; after the round trip the
  // image must still have these 40 by 20.
  Image->SetSize({40, 20, 0});
  D->Loads(Image);

  TDocPtr Again = NewDoc();
  TXMLResult R;
  ASSERT_EQ(ReadDocumentXML(Again.get(), DocumentXMLText(D.get()), &R), 0);
  TkvDXFBlock* AgainOuter = Again->BlockByName("OUTER");
  ASSERT_NE(AgainOuter, nullptr);
  auto* AgainIns = dynamic_cast<TkvDXFInsert*>(AgainOuter->GetEntity(0));
  ASSERT_NE(AgainIns, nullptr);
  EXPECT_EQ(AgainIns->GetBlock(), Again->BlockByName("INNER"));
  auto* AgainRef = dynamic_cast<TkvDXFInsert*>(Again->GetModelSpaceBlock()->GetEntity(0));
  ASSERT_NE(AgainRef, nullptr);
  // The right edge passes through two levels: the line in INNER ends at x = 10, and neither
  // OUTER's insert nor this one moves or scales it, so 10 must come out. Loading this insert
  // before its blocks would give it nothing to measure.
  EXPECT_DOUBLE_EQ(AgainRef->GetBox().Right, 10) << "loaded after the blocks it shows";
  EXPECT_EQ(Again->GetHeadVarStruct().CLayer, "WALLS");
  auto* AgainImage = dynamic_cast<TkvDXFImageEnt*>(Again->GetModelSpaceBlock()->GetEntity(1));
  ASSERT_NE(AgainImage, nullptr);
  ASSERT_NE(AgainImage->GetImageDef(), nullptr);
  EXPECT_EQ(AgainImage->GetImageDef()->GetFileName(), "picture.png");
  EXPECT_EQ(AgainImage->GetSize(), (TFPoint{40, 20, 0})) << "a definition without picture";
  EXPECT_EQ(Again->GetModelSpaceBlock()->GetLayout(), Again->GetModelLayout())
      << "linked both ways";
}

// Loading follows an insert into its block, which here leads back to the same block, so the read
// has to end without endless recursion. The insert keeps its reference to SELF, and the line after
// it is still read.
TEST(XMLDocument, BlockThatInsertsItselfReadsAndLoads) {
  TDocPtr D = NewDoc();
  TParsedXML X(R"(<cstConverter><cstSectionBlocks Name="BLOCKS"><SubEntities>
      <cstBlock Name="SELF"><SubEntities><cstInsert BlockName="SELF"/><cstLine Point1="1,1"/>
      </SubEntities></cstBlock></SubEntities></cstSectionBlocks></cstConverter>)");
  ASSERT_EQ(D->FromXML(X.Root(), nullptr), 0);
  TkvDXFBlock* B = D->BlockByName("SELF");
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->GetCount(), 2);
  EXPECT_EQ(dynamic_cast<TkvDXFInsert*>(B->GetEntity(0))->GetBlock(), B);
}

// The XML name is derived from the class name, as TkvDXFLine becomes cstLine, and then looked up
// in the global registry. A renamed or unregistered class would make existing forms unreadable.
TEST(XMLDocument, TheModelRegistersItsClassesByName) {
  const char* Names[] = {"Tkv2DCurve",
                         "Tkv2DLine",
                         "Tkv2DArc",
                         "Tkv2DPoints",
                         "Tkv2DPolyline",
                         "Tkv2DBoundaryList",
                         "TkvCADHatch",
                         "TkvCADPolyPolygon",
                         "TkvCADGradientPolygon",
                         "TkvCADHelix",
                         "TkvCADMPolygon",
                         "TkvCADFill",
                         "TkvCADWipeout",
                         "TkvDXFAcadTable",
                         "TkvDXFAcadTableStyle",
                         "TkvDXFArc",
                         "TkvDXFAttdef",
                         "TkvDXFAttrib",
                         "TkvDXFBlock",
                         "TkvDXFDimensionStyle",
                         "TkvDXFConverter",
                         "TkvDXFCircle",
                         "TkvDXFDictionary",
                         "TkvDXFDimension",
                         "TkvDXFEntity",
                         "TkvDXFEllipse",
                         "TkvDXFField",
                         "TkvDXFFieldList",
                         "TkvDXFGroup",
                         "TkvDXFInsert",
                         "TkvDXFImageDef",
                         "TkvDXFImageEnt",
                         "TkvDXFLayer",
                         "TkvDXFLayout",
                         "TkvDXFLeader",
                         "TkvDXFLine",
                         "TkvDXFLineType",
                         "TkvDXFLWPolyline",
                         "TkvDXFMText",
                         "TkvDXFObjectEntity",
                         "TkvDXFOle2Frame",
                         "TkvDXFOwneredItem",
                         "TkvDXFPoint",
                         "TkvDXFPolyline",
                         "TkvDXFProxy",
                         "TkvDXFSection",
                         "TkvDXFSolid",
                         "TkvDXFSortEntsTable",
                         "TkvDXFSpline",
                         "TkvDXFTable",
                         "TkvDXFText",
                         "TkvDXFStyle",
                         "TkvDXFVertex",
                         "TkvDXFViewport",
                         "TkvDXFVport",
                         "TkvDXFXref",
                         "TkvDXFInsertXRef",
                         "TkvDXFSectionHeader",
                         "TkvDXFSectionTables",
                         "TkvDXFBlockRecords",
                         "TkvDXFSectionBlocks",
                         "TkvDXFSectionObjects",
                         "TkvDXFSectionEntities",
                         "TkvDXFPenTableItem"};
  // Guards the list itself, so that a name dropped or added by mistake is noticed.
  ASSERT_EQ(std::size(Names), 64u);
  for (const char* N : Names) {
    const TkvClassInfo* C = GlobalkvTypes().GetClassByName("cst" + PropertyNameOfClassName(N));
    ASSERT_NE(C, nullptr) << N;
    // Compares the class found with the one asked for: if two classes shared an XML name, the
    // lookup would still succeed but could return the wrong one.
    EXPECT_EQ(C->GetClassName(), N);
  }
}

namespace {

// A document holding an object of every class the type registry can make, most of them with
// values of their own.
class TEveryClass {
public:
  // Shared targets come first: the dictionary, layer, line types, styles and the block PART. The
  // loop over the registry comes last because the entities it makes refer to them. The layer has
  // an RGB color while the entities get index colors, so both kinds are written.
  TEveryClass() : D(NewDoc()) {
    TkvDXFConverter* C = D.get();
    Model = C->GetModelSpaceBlock();
    Objects = C->NewNamedEntity(C->GetSection(csObjects), &TkvDXFDictionary::StaticClass(), "TEST");
    C->Loads(Objects);
    Layer = C->LayerByName("WALLS");
    Layer->SetColorCAD(TkvColorCAD{acRGBColor, 0x102030, ""});
    for (const char* N : {"BYLAYER", "BYBLOCK", "CONTINUOUS"})
      C->AddLineType(N, true, {});
    Dashed = C->AddLineType("DASHED", true, {1, -0.5});
    Style = dynamic_cast<TkvDXFStyle*>(C->StyleByName("NOTES"));
    Style->SetWidthFactor(0.8);
    DimStyle = dynamic_cast<TkvDXFDimensionStyle*>(C->DimensionStyleByName("DIMS"));
    DimStyle->SetArrowSize(0.3);
    Block = dynamic_cast<TkvDXFBlock*>(
        C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "PART"));
    Block->SetOffset({1, 1, 0});
    // The attribute definition with tag NUMBER and default 7 is what the attributes in Fill answer
    // to with the same tag and the value 42. It also provides the object for its class, which Make
    // therefore skips.
    auto* Def = Put(C, Block, MakeEntity<TkvDXFAttdef>());
    Def->SetTag("NUMBER");
    Def->SetValue("7");
    Line(Block, {0, 0, 0}, {2, 0, 0});
    // PART is loaded after its definition and line are in it, and before any insert shows it.
    C->Loads(Block);
    for (int32_t I = 0; I < GlobalkvTypes().GetCount(); ++I)
      Make(*GlobalkvTypes().GetClassAt(I));
  }

  // The XML names of the classes that have an object in the document.
  std::vector<std::string> Missing(const std::string& AText) const {
    // Collects the class names of the registered classes that have no element in AText; an empty
    // result means that each one outside Unplaced was written.
    std::vector<std::string> R;
    for (int32_t I = 0; I < GlobalkvTypes().GetCount(); ++I) {
      const TkvClassInfo& K = *GlobalkvTypes().GetClassAt(I);
      if (Unplaced(K)) continue;
      const std::string Tag = "<" + K.GetXMLName();
      // The character after the name is part of the search, so "<cstLine" is not taken as found in
      // "<cstLineType". A space, > and /> cover elements with attributes, with children only, and
      // empty ones.
      if (AText.find(Tag + " ") == std::string::npos &&
          AText.find(Tag + ">") == std::string::npos && AText.find(Tag + "/>") == std::string::npos)
        R.push_back(K.GetClassName());
    }
    return R;
  }

  TDocPtr D;

private:
  // Kept out: bases that are never made alone, and the section records of the document.
  static bool Unplaced(const TkvClassInfo& K) {
    // Multiline vertices have no XML form of their own.
    for (const char* N :
         {"TkvDXFSection", "Tkv2DCurve", "Tkv2DPoints", "Tkv2DBoundaryList", "TkvMVertex"})
      if (K.GetClassName() == N) return true;
    return false;
  }

  TkvDXFLine* Line(TkvDXFEntity* AOwner, TFPoint A, TFPoint B) {
    return AddLine(D.get(), AOwner, A, B);
  }

  // Makes one object of class K and puts it where the document keeps such objects. Layers, line
  // types, styles, the block and the attribute definition already come from the constructor,
  // vertices and attributes come from Fill, and multiline entries from NewEntry, so those names
  // return early. The other special cases compare the exact name, so derived classes take the
  // general path at the end.
  void Make(const TkvClassInfo& K) {
    TkvDXFConverter* C = D.get();
    // Classes that are not entities, such as the 2D curves, are made inside boundary paths in
    // Fill. The document makes its own sections, so a second one is not added.
    if (!K.InheritsFrom(TkvDXFEntity::StaticClassInfo()) || Unplaced(K) ||
        K.InheritsFrom(TkvDXFSection::StaticClassInfo()))
      return;
    const std::string& Name = K.GetClassName();
    // Create returns an owning pointer to a general object. Releasing it and casting hands the
    // ownership to an entity pointer, which is null when no object was made; the general path
    // checks for that.
    auto New = [&] { return TkvEntityPtr<>(dynamic_cast<TkvDXFEntity*>(K.Create().release())); };
    // Entries with places of their own.
    if (Name == "TkvDXFLayer" || Name == "TkvDXFLineType" || Name == "TkvDXFStyle" ||
        Name == "TkvDXFDimensionStyle" || Name == "TkvDXFBlock" || Name == "TkvDXFAttdef" ||
        Name == "TkvDXFVertex" || Name == "TkvDXFAttrib" || Name == "TkvMVertex" ||
        Name == "TkvMLineEntry")
      return;
    if (Name == "TkvDXFVport") {
      auto* V = Put(C, C->NewDefaultTable(csVPorts), MakeEntity<TkvDXFVport>());
      V->SetName("*ACTIVE");
      V->SetViewHeight(12);
      V->SetViewCenterPoint({3, 4, 0});
      return;
    }
    // The table itself is the object of this class, so making the default table is enough.
    if (Name == "TkvDXFBlockRecords") {
      C->NewDefaultTable(csBlockRecords);
      return;
    }
    if (Name == "TkvDXFTable") {
      C->NewNamedTable("APPID");
      return;
    }
    if (Name == "TkvDXFLayout") {
      auto L = MakeEntity<TkvDXFLayout>();
      L->SetName("Sheet");
      L->SetUCSOrigin({5, 0, 0});
      // The raw pointer is taken before the move because AddLayout takes the ownership. The line
      // is added afterwards, when the layout has its paper space block.
      TkvDXFLayout* Raw = L.get();
      C->AddLayout(std::move(L));
      Line(Raw->GetPaperSpaceBlock(), {0, 0, 0}, {0, 9, 0});
      return;
    }
    if (Name == "TkvDXFImageDef") {
      // Kept in the member so that Fill can give it to the image entities made later in the loop.
      Def = Put(C, C->GetSection(csImageDefs), MakeEntity<TkvDXFImageDef>());
      Def->SetName("PICTURE");
      Def->SetFileName("missing.png");
      return;
    }
    if (Name == "TkvMLineStyle") {
      MLineStyle = Put(C, C->GetSection(csMLineStyles), MakeEntity<TkvMLineStyle>());
      MLineStyle->SetName("TWIN");
      // The two entries at offsets 0.5 and -0.5 are the objects for the entry class, and their
      // different colors show whether their order is kept.
      MLineStyle->NewEntry(0.5, TkvColorCAD{acIndexColor, 1, ""}, nullptr);
      MLineStyle->NewEntry(-0.5, TkvColorCAD{acIndexColor, 2, ""}, nullptr);
      return;
    }
    if (Name == "TkvDXFAcadTableStyle") {
      TkvEntityPtr<> S = New();
      S->SetName("TABLESTYLE1");
      Put(C, C->NewDefaultTable(csTableStyles), std::move(S));
      return;
    }
    TkvEntityPtr<> E = New();
    if (!E) return;
    // Non-graphic objects can't live in a block, so they part here. The running number gives each
    // its own name, N1, N2 and so on, and the name is set before the dictionary takes the object.
    if (!E->IsGraphicEntity()) {
      // Document objects go into a dictionary of their own, named when they have a name.
      E->SetName("N" + std::to_string(++Named));
      Put(C, Objects, std::move(E));
      return;
    }
    E->SetLayer(Layer);
    // Index colors run from 1 to 250 and then start again: the first entity gets 1, the 250th gets
    // 250 and the 251st gets 1. Thus 0 and 256, which mean by block and by layer, never occur.
    E->SetColorCAD(TkvColorCAD{acIndexColor, uint32_t(1 + Placed % 250), ""});
    // One entity in three gets an explicit line type, so the form holds entities with and without
    // that attribute.
    if (Placed % 3 == 0) E->SetLineType(Dashed);
    if (auto* V = dynamic_cast<TkvDXFCustomVertex*>(E.get())) V->SetPoint({double(Placed), 1, 0});
    ++Placed;
    TkvDXFEntity* Raw = E.get();
    Configure(Raw);
    // When the block refuses the entity, Raw must no longer be used. Otherwise children and
    // references follow, and loading comes last so that it works from the complete entity.
    if (!AddChild(Model, std::move(E))) return;
    Fill(Raw);
    C->Loads(Raw);
  }

  // Values set before the entity is added.
  void Configure(TkvDXFEntity* E) {
    // The separate if statements let one entity match several groups. Within a chain the first
    // match wins, so a class that derives from a later one in the chain has to be tested before
    // it.
    if (auto* S = dynamic_cast<TkvDXFSolid*>(E)) {
      S->SetPoint1({1, 0, 0});
      S->SetPoint2({1, 1, 0});
      S->SetPoint3({0, 1, 0});
    } else if (auto* L = dynamic_cast<TkvDXFLine*>(E)) {
      L->SetPoint1({7, 3, 1});
      L->SetZThick(2);
    }
    // A helix is described by radius, turns and height, so it is taken out before the spline
    // branch and gets no explicit control points. Leaders are left out there because Fill gives
    // them their points.
    if (auto* H = dynamic_cast<TkvCADHelix*>(E)) {
      H->SetRadius(2);
      H->SetTurns(3);
      H->SetTurnHeight(0.5);
      H->SetStart({2, 0, 0});
    } else if (auto* S = dynamic_cast<TkvDXFSpline*>(E); S && !dynamic_cast<TkvDXFLeader*>(E)) {
      for (TFPoint P : {TFPoint{0, 0, 0}, TFPoint{1, 2, 0}, TFPoint{3, 2, 0}, TFPoint{4, 0, 0}})
        S->Controls().Add(P);
      // Eight knots are what four control points need at degree 3 (4 + 3 + 1). Four equal knots at
      // each end make the curve start and end on its outer control points. The weights below are
      // one for each control point.
      for (float K : {0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f})
        S->AddKnot(K);
      for (float W : {1.f, 0.5f, 0.5f, 1.f})
        S->AddWeight(W);
    }
    // The ellipse is tested first, then the arc, then the circle, so that a more specific class is
    // not given just a radius. The ellipse has a half axis of 3 and a ratio of 0.5, hence 1.5 for
    // the other one.
    if (auto* A = dynamic_cast<TkvDXFEllipse*>(E)) {
      A->SetRadPt({3, 0, 0});
      A->SetRatio(0.5);
      A->SetStartAngle(10);
      A->SetEndAngle(300);
    } else if (auto* A = dynamic_cast<TkvDXFArc*>(E)) {
      A->SetRadius(2.5);
      A->SetStartAngle(30);
      A->SetEndAngle(120);
    } else if (auto* Ci = dynamic_cast<TkvDXFCircle*>(E)) {
      Ci->SetRadius(1.5);
    }
    // The strings hold formatting codes, \P for a new paragraph and %%d for the degree sign, which
    // have to pass through the form as written and not as the characters they stand for.
    if (auto* T = dynamic_cast<TkvDXFMText*>(E)) {
      T->SetText("\\A1;first\\Psecond");
      T->SetHeight(2);
      T->SetStyle(Style);
      T->SetRectWidth(30);
    } else if (auto* T = dynamic_cast<TkvDXFText*>(E)) {
      T->SetText("text 50%%d");
      T->SetHeight(1.25);
      T->SetRotation(30);
      T->SetStyle(Style);
    }
    // Each vector is one step of 0.1 along its side, so a size of 40 by 20 steps covers 4 by 2
    // drawing units.
    if (auto* W = dynamic_cast<TkvCADWipeout*>(E)) {
      W->SetUVector({0.1, 0, 0});
      W->SetVVector({0, 0.1, 0});
      W->SetSize({40, 20, 0});
    }
    if (auto* M = dynamic_cast<TkvCADMInsert*>(E)) {
      M->SetNumCols(2);
      M->SetNumRows(3);
      M->SetColSpacing(4);
      M->SetRowSpacing(5);
    }
    // The window is 8 high on paper and shows 20 of the model, a scale of 0.4. Paper and model
    // centers differ so that mixing them up would show.
    if (auto* V = dynamic_cast<TkvDXFViewport*>(E)) {
      V->SetPSpaceCenter({5, 5, 0});
      V->SetPSpaceWidth(10);
      V->SetPSpaceHeight(8);
      V->SetMSpaceCenter({1, 2, 0});
      V->SetMSpaceHeight(20);
    }
  }

  // Values and children set once the entity has its owner.
  void Fill(TkvDXFEntity* E) {
    TkvDXFConverter* C = D.get();
    if (auto* P = dynamic_cast<TkvDXFPolyline*>(E)) {
      // The points are (0,0), (1,1) and (2,4). The bulge belongs to the middle vertex alone and so
      // bends the segment from the second to the third; the start width is on the first alone. A
      // value that slips to another vertex thus changes the text. Inserting at VertexCount appends
      // after the vertices already there.
      for (int I = 0; I < 3; ++I) {
        auto V = MakeEntity<TkvDXFVertex>();
        V->SetPoint({double(I), double(I * I), 0});
        V->SetBulge(I == 1 ? 0.5 : 0);
        V->SetStartWidth(I == 0 ? 0.2 : 0);
        P->InsertEntity(P->VertexCount(), std::move(V));
      }
      P->SetGlobalWidth(0.1);
    }
    // Several classes that draw through a block of their own count as inserts, so they are sorted
    // out before PART is assigned. A dimension gets its measuring points instead. The external
    // reference is compared by exact class and not by cast, so just that class is left out.
    if (auto* I = dynamic_cast<TkvDXFInsert*>(E)) {
      if (auto* Dim = dynamic_cast<TkvDXFDimension*>(E)) {
        Dim->SetStyle(DimStyle);
        Dim->SetDefPoint({0, 0, 0});
        Dim->SetLinDefPoint1({0, 5, 0});
        Dim->SetLinDefPoint2({10, 5, 0});
        Dim->SetMiddlePoint({5, 6, 0});
        // Differs from the 0.3 of the style DIMS, so the form has to keep the dimension's own
        // value and not fall back to the style.
        Dim->SetArrowSize(0.45);
      } else if (!dynamic_cast<TkvDXFMText*>(E) && !dynamic_cast<TkvCADMLine*>(E) &&
                 !dynamic_cast<TkvDXFAcadTable*>(E) &&
                 &E->GetClass() != &TkvDXFInsertXRef::StaticClass()) {
        I->SetBlock(Block);
        I->SetAngle(15);
        I->SetScale({2, 2, 1});
        auto A = MakeEntity<TkvDXFAttrib>();
        A->SetTag("NUMBER");
        A->SetValue("42");
        A->SetPoint({1, 0, 0});
        // Taken before the move, and used only when InsertEntity accepted the attribute.
        TkvDXFEntity* Attrib = A.get();
        if (I->InsertEntity(I->GetCount(), std::move(A))) C->Loads(Attrib);
      }
    }
    if (auto* M = dynamic_cast<TkvCADMLine*>(E)) M->SetStyle(MLineStyle);
    if (auto* L = dynamic_cast<TkvDXFLeader*>(E)) {
      L->Controls().Add({0, 0, 0});
      L->Controls().Add({5, 5, 0});
      L->SetDimStyle(DimStyle);
      L->SetArrowhead(true);
    }
    // Def is null until the registry loop has passed the image definition class, so an image made
    // before that goes without a definition.
    if (auto* Img = dynamic_cast<TkvDXFImageEnt*>(E); Img && Def) Img->SetImageDef(Def);
    if (auto* H = dynamic_cast<TkvCADHatch*>(E)) {
      // One family of dashed lines at 45 degrees: a dash of 1 and then, by the negative sign, a
      // gap of 0.25. DashNum has to equal the number of entries in Lines, here 2.
      PkvHatchPatternData F = H->AddPatternData({0, 0, 0}, 1, 45);
      F->Offset = {0, 0.5, 0};
      F->Lines = {1, -0.25};
      F->DashNum = 2;
      F->IsDash = true;
      H->SetHatchName("DASH45");
    }
    if (auto* P = dynamic_cast<TkvCADCurvePolygon*>(E)) {
      // The three paths together hold the 2D line, arc, ellipse, polyline and spline, which Make
      // can't place since they are not entities. In the first path the pieces join: the line ends
      // at (4,0), the arc about (4,2) with radius 2 runs from there to (4,4), and the half ellipse
      // about (2,4) goes on from (4,4) to (0,4).
      Tkv2DBoundaryList* Path = P->AddBoundaryList(1);
      auto* L1 = Path->AddNew<Tkv2DLine>();
      L1->SetStartPoint({0, 0});
      L1->SetEndPoint({4, 0});
      auto* Arc = Path->AddNew<Tkv2DArc>();
      Arc->SetCenterPoint({4, 2});
      Arc->SetRadius(2);
      Arc->SetStartParam(270);
      Arc->SetEndParam(90);
      auto* Ell = Path->AddNew<Tkv2DEllipse>();
      Ell->SetCenterPoint({2, 4});
      Ell->SetMajorPoint({2, 0});
      Ell->SetRadius(0.5);
      Ell->SetStartParam(0);
      Ell->SetEndParam(180);
      Tkv2DBoundaryList* Second = P->AddBoundaryList(2);
      auto* Poly = Second->AddNew<Tkv2DPolyline>();
      for (TF2DPoint Q : {TF2DPoint{1, 1}, TF2DPoint{2, 1}, TF2DPoint{2, 2}})
        Poly->AddVertex(Q);
      // Closing adds the edge from (2,2) back to (1,1) without repeating the first vertex.
      Poly->SetClosed(true);
      Tkv2DBoundaryList* Third = P->AddBoundaryList(16);
      auto* Sp = Third->AddNew<Tkv2DSpline>();
      Sp->SetDegree(3);
      for (TF2DPoint Q : {TF2DPoint{0, 0}, TF2DPoint{1, 1}, TF2DPoint{2, 0}, TF2DPoint{3, 1}})
        Sp->AddControl(Q);
      // As with the 3D spline, four control points at degree 3 take 4 + 3 + 1 = 8 knots.
      for (float K : {0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f})
        Sp->AddKnot(K);
    }
    (void)C;
  }

  // These pointers are borrowed from the document in D and end with it. The image definition and
  // the multiline style are set during the registry loop, the others before it.
  TkvDXFBlock* Model = nullptr;
  TkvDXFEntity* Objects = nullptr;
  TkvDXFLayer* Layer = nullptr;
  TkvDXFLineType* Dashed = nullptr;
  TkvDXFStyle* Style = nullptr;
  TkvDXFDimensionStyle* DimStyle = nullptr;
  TkvDXFBlock* Block = nullptr;
  TkvDXFImageDef* Def = nullptr;
  TkvMLineStyle* MLineStyle = nullptr;
  int Named = 0;
  // Counts the graphic entities made, also one the block then refuses. It drives the color, the
  // line type and the vertex position, so these depend on the order of the registry.
  int Placed = 0;
};

} // namespace

// Writes the document, reads the text into a new one and writes that again; equal texts mean that
// nothing written was lost or changed, handles and order included. The check for missing classes
// comes first, because a class absent from both texts would not make them differ.
TEST(XMLDocument, EveryRegisteredClassRoundTrips) {
  TEveryClass Every;
  const std::string First = DocumentXMLText(Every.D.get());
  EXPECT_EQ(Every.Missing(First), std::vector<std::string>{});
  TDocPtr Again = NewDoc();
  TXMLResult R;
  ASSERT_EQ(ReadDocumentXML(Again.get(), First, &R), 0);
  const std::string Second = DocumentXMLText(Again.get());
  EXPECT_EQ(First, Second);
  // Saves both texts when they differ, so that they can be compared with a diff tool.
  if (First != Second) {
    std::ofstream(KV_TEST_OUTPUT_DIR "/xml_every_1.xml") << First;
    std::ofstream(KV_TEST_OUTPUT_DIR "/xml_every_2.xml") << Second;
  }
  // Attributes that are written but can't be set leave an error node although the read returns 0.
  // They are allowed, any other message is not. Searching backwards from position 0 tests whether
  // the message starts with the given words. Position may be absent and is checked for null.
  for (int32_t I = 0; I < R.Node.GetChildNodesCount(); ++I) {
    const TkvNodeSample* E = R.Node.GetChildNode(I);
    if (E->GetName() != "Error") continue;
    const std::string M = E->GetAttributeByName("Message")->GetValueAsStr();
    const TkvNodeSample* P = E->GetAttributeByName("Position");
    EXPECT_EQ(M.rfind("Unsupported Attribute ", 0), 0u) // computed measures only
        << M << " at " << (P ? P->GetValueAsStr() : std::string());
  }
}

TEST(XMLDocument, HandWrittenFormReads) {
  TkvParser P;
  ASSERT_TRUE(P.LoadFromFile(KV_TEST_DATA_DIR "/xml_form/document.xml"));
  TDocPtr D = NewDoc();
  TXMLResult R;
  // The path leads from the parser's root to the outer element and then to its first child, the
  // document node, which is what FromXML takes.
  ASSERT_EQ(D->FromXML(dynamic_cast<TkvNode*>(P.GetROOT()->GetNode(0))->GetChildNode(0), &R), 0);
  EXPECT_EQ(R.Errors(), std::vector<std::string>{});
  EXPECT_EQ(D->GetHeadVarStruct().CLayer, "WALLS");
  EXPECT_EQ(D->GetHeadVarStruct().PointDisplayMode, 34);
  TkvDXFBlock* Model = D->GetModelSpaceBlock();
  // The indexes used below are positions in the file's model space, so inserting an entity before
  // them in the file shifts them all.
  ASSERT_EQ(Model->GetCount(), 9);
  EXPECT_EQ(dynamic_cast<TkvDXFInsert*>(Model->GetEntity(2))->GetBlock(), D->BlockByName("PART"));
  EXPECT_EQ(Model->GetEntity(3)->GetCount(), 3) << "vertices";
  auto* H = dynamic_cast<TkvCADHatch*>(Model->GetEntity(4));
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->GetElevation(), (TFPoint{0, 0, 1}));
  ASSERT_EQ(H->GetHatchPatternData().size(), 1u);
  EXPECT_EQ(H->GetHatchPatternData()[0]->Lines, (std::vector<double>{1, -0.5}));
  auto* Dim = dynamic_cast<TkvDXFDimension*>(Model->GetEntity(5));
  ASSERT_NE(Dim, nullptr);
  EXPECT_DOUBLE_EQ(Dim->GetArrowSize(), 0.4);
  // The form names a block it does not hold: the dimension makes its own.
  ASSERT_NE(Dim->GetBlock(), nullptr);
  EXPECT_EQ(D->BlockByName("*D1"), nullptr);
  auto* Image = dynamic_cast<TkvDXFImageEnt*>(Model->GetEntity(8));
  ASSERT_NE(Image, nullptr);
  ASSERT_NE(Image->GetImageDef(), nullptr);
  EXPECT_EQ(Image->GetImageDef()->GetName(), "PIC");
  EXPECT_NE(D->LayoutByName("Sheet"), nullptr);
}
