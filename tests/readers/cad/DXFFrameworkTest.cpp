/*
 * Checks how a DXF document is assembled from pairs of group code and value, above all when the
 * input is malformed, misplaced or cut short. Tests describe a file as a list of groups, turn it
 * into text, pass it to LoadDxf and then inspect the sections, tables, blocks and layouts of the
 * document that comes back. A failed load still yields a document, and several tests examine it to
 * show that nothing half-read stayed in it. Two tests work below that level: one queries the
 * object name table directly, the other feeds a bare TdxfEntity from a token reader.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "DXFTestSupport.h"
#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFTableItems.h"
#include "model/entities/Line.h"
#include "model/entities/MText.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "platform/Text.h"

namespace {

// Gathers the line entities held directly by the blocks of the document; without a blocks section
// the list is empty. The pointers are the document's own entities, so they may be used only while
// the document is loaded.
std::vector<TkvDXFEntity*> Lines(TkvDXFConverter* C) {
  std::vector<TkvDXFEntity*> R;
  // The name test sits in the inner loop's condition, so a block whose name starts with an
  // underscore fails it at I = 0 and none of its entities is looked at.
  if (TkvDXFGroup* Blocks = C->GetSection(csBlocks))
    for (TkvDXFEntity* B : *Blocks)
      // Arrow blocks ("_CLOSEDFILLED" ...) are the dimension styles' own.
      for (int32_t I = 0; B->GetName().rfind('_', 0) != 0 && I < B->GetCount(); ++I)
        if (dynamic_cast<TkvDXFLine*>(B->GetEntity(I))) R.push_back(B->GetEntity(I));
  return R;
}

} // namespace

// Object names such as "line" match in any letter case, but "section" and "endsec" do not open or
// close a section. In the second file the LINE therefore stands outside any section, although the
// group 2 before it says ENTITIES.
TEST(DXFFramework, ObjectNamesIgnoreCaseSectionKeywordsDoNot) {
  // The object needs a name: an unnamed temporary would be destroyed at the end of this statement,
  // before any file is loaded.
  TStandInRow<TkvDXFLine> Row("LINE");
  struct TCase {
    const char* Name;
    std::string Bytes;
    // Expected number of entities in model space. A negative value selects the other check, that
    // no block holds a line, and does not require a model space block to exist.
    int ModelLines;
  } Cases[] = {
      {"lower-case object", DxfEntitiesFile({{0, "line"}, {8, "A"}}), 1},
      {"lower-case section keyword",
       DxfText({{0, "section"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "endsec"}, {0, "EOF"}}), -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDxfLoad L = LoadDxf(C.Bytes);
    // Lower-case keywords are no error: both files must load, and only the resulting content
    // differs.
    ASSERT_FALSE(L.Failed) << L.Error;
    if (C.ModelLines >= 0) {
      ASSERT_NE(L.Doc->GetModelSpaceBlock(), nullptr);
      EXPECT_EQ(L.Doc->GetModelSpaceBlock()->GetCount(), C.ModelLines);
    } else
      EXPECT_TRUE(Lines(L.Doc.get()).empty()); // the LINE was no entity of ENTITIES
  }
}

// Every name of the table finds its own row, in any letter case; names next to them find none.
TEST(DXFFramework, EveryObjectNameFindsItsRow) {
  // The empty name is looked up too and must have a row of its own, so an empty string is not the
  // same as an unknown name. It is put in here because reading the list below by whitespace can
  // never produce it.
  std::vector<std::string> Names = {""};
  std::istringstream Listed(
      "SEQEND VERTEX LINE SOLID CIRCLE ARC ELLIPSE DIMENSION LEADER LTYPE LAYER "
      "BLOCK_RECORD POLYLINE LWPOLYLINE SPLINE HATCH INSERT TEXT MTEXT ATTDEF VIEWPORT "
      "TABLE BLOCK VPORT 3DFACE POINT ATTRIB SECTION LAYOUT ENDSEC ENDTAB ENDBLK EOF "
      "IMAGE IMAGEDEF STYLE DIMSTYLE REGION 3DSOLID BODY SORTENTSTABLE ACAD_TABLE "
      "OLEFRAME OLE2FRAME DIMASSOC 3DLINE ACAD_PROXY_ENTITY TOLERANCE TRACE SHAPE "
      "WIPEOUT WIPEOUTVARIABLES HELIX MLINE MLINESTYLE MPOLYGON TABLESTYLE DICTIONARY "
      "MESH PLANESURFACE FIELD FIELDLIST RASTERVARIABLES PLOTSETTINGS DICTIONARYVAR "
      "SURFACE TABLES BLOCKS ENTITIES OBJECTS CLASSES HEADER THUMBNAILIMAGE XRECORD");
  for (std::string N; Listed >> N;)
    Names.push_back(N);
  // Each name is looked up twice, as listed and in lower case.
  for (const std::string& N : Names) {
    SCOPED_TRACE(N);
    const TdxfObjectName* Row = FindDXFObjectName(N);
    ASSERT_NE(Row, nullptr);
    // A non-null row is not enough: a lookup that landed on a neighbouring row would pass the
    // check above and fail here.
    EXPECT_EQ(Row->Name, N);
    std::string Lower(N);
    // The cast keeps the argument of tolower non-negative; a negative char other than EOF would be
    // undefined behaviour.
    for (char& C : Lower)
      C = char(std::tolower(uint8_t(C)));
    // Compares addresses, so both spellings must lead to the very same row and not just to one
    // with an equal name.
    EXPECT_EQ(FindDXFObjectName(Lower), Row);
  }
  // Near misses: one letter too many, a prefix, a suffix, a blank after or before, a different
  // last letter, and a name that sorts after all those listed. They catch a lookup that compares
  // only part of the name or returns the nearest row.
  for (const char* N : {"LINEX", "LIN", "INE", "LINE ", " LINE", "CIRCLF", "TEXTS", "ZZZ"})
    EXPECT_EQ(FindDXFObjectName(N), nullptr) << N;
}

// Group 67 chooses the block: the line without it goes to model space, and the values 1 and 2 both
// go to the same paper space block.
TEST(DXFFramework, PaperSpaceGroupPlacesInTheFirstPaperBlock) {
  TStandInRow<TkvDXFLine> Row("LINE");
  TDxfLoad L = LoadDxf(DxfEntitiesFile({{0, "LINE"},
                                        {5, "A1"},
                                        {0, "LINE"},
                                        {5, "A2"},
                                        {67, "1"},
                                        {0, "LINE"},
                                        {5, "A3"},
                                        {67, "2"}}));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFBlock* Model = L.Doc->BlockByName("*MODEL_SPACE");
  TkvDXFBlock* Paper = L.Doc->BlockByName("*PAPER_SPACE");
  ASSERT_NE(Model, nullptr);
  ASSERT_NE(Paper, nullptr);
  // The counts are asserted before entities are fetched by index, so a wrong placement ends the
  // test instead of reading past the end.
  ASSERT_EQ(Model->GetCount(), 1);
  // Handles are hexadecimal text in the file: "A1" becomes 0xA1. They also identify which line
  // landed where.
  EXPECT_EQ(Model->GetEntity(0)->GetHandle(), 0xA1u);
  ASSERT_EQ(Paper->GetCount(), 2);
  // Entities keep the order of the file within their block, A2 before A3.
  EXPECT_EQ(Paper->GetEntity(0)->GetHandle(), 0xA2u);
  EXPECT_EQ(Paper->GetEntity(1)->GetHandle(), 0xA3u);
  // No BLOCKS or BLOCK_RECORD table: the section made both blocks and the record table.
  EXPECT_NE(L.Doc->GetSection(csBlockRecords), nullptr);
}

// The two lines complement each other. The first has a named layer, an empty line type and an
// indexed colour; the second has an empty layer, both colour groups and a negative line weight,
// and lacks group 60.
TEST(DXFFramework, CommonEntityGroupsReachTheModelObject) {
  TStandInRow<TkvDXFLine> Row("LINE");
  TDxfLoad L = LoadDxf(DxfEntitiesFile({{0, "LINE"},
                                        {5, "2F"},
                                        {8, "WALLS"},
                                        {6, ""},
                                        {62, "3"},
                                        {370, "35"},
                                        {48, "2.5"},
                                        {60, "1"},
                                        {0, "LINE"},
                                        {8, ""},
                                        {6, "DASHED"},
                                        {62, "3"},
                                        {420, "16711680"},
                                        {370, "-2"}}));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFBlock* Model = L.Doc->GetModelSpaceBlock();
  ASSERT_EQ(Model->GetCount(), 2);
  TkvDXFEntity* A = Model->GetEntity(0);
  TkvDXFEntity* B = Model->GetEntity(1);
  EXPECT_EQ(A->GetHandle(), 0x2Fu);
  // Reading a handle must raise the document's highest handle at least to it. Only a lower bound
  // is checked, so the document may hold higher ones.
  EXPECT_GE(L.Doc->GetMaxHandle(), 0x2Fu);
  // A layer named before any table defines it: the link pass gives the real layer.
  ASSERT_NE(A->GetLayer(), nullptr);
  EXPECT_EQ(A->GetLayer()->GetName(), "WALLS");
  // The same pointer, not just the same name: the entity refers to the layer that a lookup in the
  // document finds.
  EXPECT_EQ(L.Doc->LayerByName("WALLS"), A->GetLayer());
  ASSERT_NE(A->GetLineType(), nullptr);
  EXPECT_EQ(A->GetLineType()->GetName(), "BYLAYER"); // empty name
  EXPECT_EQ(A->GetColorCAD().Active, acIndexColor);
  EXPECT_EQ(A->GetColorCAD().Color, 3u);
  // Group 370 counts in hundredths, so 35 becomes 0.35. Negative values are not scaled: the second
  // line's -2 stays -2 and does not become -0.02.
  EXPECT_DOUBLE_EQ(A->GetLineWeight(), 0.35);
  EXPECT_DOUBLE_EQ(A->GetLineTypeScale(), 2.5);
  // Group 60 with the value 1 hides the entity; the second line has no such group and stays
  // visible.
  EXPECT_FALSE(A->GetVisibility());
  ASSERT_NE(B->GetLayer(), nullptr);
  EXPECT_EQ(B->GetLayer()->GetName(), "0"); // empty name
  EXPECT_EQ(B->GetColorCAD().Active, acRGBColor);
  // 16711680 in the file is 0xFF0000. The stored colour has another byte order, so the expected
  // value goes through SwapRedBlue and is not the file's number.
  EXPECT_EQ(B->GetColorCAD().Color, SwapRedBlue(0xFF0000)); // 420 overrides 62
  EXPECT_DOUBLE_EQ(B->GetLineWeight(), -2);
  EXPECT_TRUE(B->GetVisibility());
}

// Shows which list each handle group ends up in. Outside a bracket 330 goes to the soft owners,
// 331 to the pointers, 350 to the soft links and 360 to the hard owners; inside one, 330 and 331
// both go to the soft reactor list and 360 to the hard one.
TEST(DXFFramework, HandleListsAndReactorBrackets) {
  TDxfTokens T(DxfText({{330, "1"},
                        {102, "{ACAD_REACTORS"},
                        {330, "2"},
                        {102, "{NESTED"}, // a second "{" ends the bracket
                        {330, "3"},
                        {331, "4"},
                        {350, "5"},
                        {360, "6"},
                        {102, "}"},
                        {360, "7"},
                        {331, "8"},
                        {0, "NEXT"},
                        {0, "EOF"}}));
  // No document is involved: the entity reads straight from the token reader and keeps the handles
  // as plain numbers in file order.
  TdxfEntity E;
  E.ReadProperties(*T.R);
  EXPECT_EQ(E.SoftOwnerIDs(), (std::vector<uint64_t>{1, 3}));
  // Every 102 group switches the bracket state, whatever its text. The first opens it, so 2 is a
  // reactor; "{NESTED" closes it, so 3 to 6 go to the ordinary lists; "}" opens it again, which is
  // why 8 is here and 7 is among the hard reactors.
  EXPECT_EQ(E.RctrsSoftIDs(), (std::vector<uint64_t>{2, 8}));
  EXPECT_EQ(E.PointerIDs(), (std::vector<uint64_t>{4}));
  EXPECT_EQ(E.LinkSoftIDs(), (std::vector<uint64_t>{5}));
  EXPECT_EQ(E.HardOwnerIDs(), (std::vector<uint64_t>{6}));
  EXPECT_EQ(E.RctrsHardIDs(), (std::vector<uint64_t>{7}));
  // After the properties the next object's group 0 is current.
  EXPECT_EQ(T.R->Code(), 0);
  EXPECT_EQ(T.R->StrValue(), "NEXT");
}

// The file holds two ENTITIES sections with a line each, but the first stands inside the unknown
// ACDSDATA section and is skipped with it up to the ENDSEC. A count of 2 would mean that the
// skipped content was read, 0 that skipping ran too far.
TEST(DXFFramework, UnknownObjectsAndSectionsAreSkipped) {
  TStandInRow<TkvDXFLine> Row("LINE");
  const std::string Bytes = DxfText(
      {{0, "SECTION"},      {2, "ACDSDATA"}, {0, "ACDSRECORD"}, {90, "1"},      {0, "SECTION"},
       {2, "ENTITIES"},     {0, "LINE"},     {0, "ENDSEC"},     {0, "SECTION"}, {2, "OBJECTS"},
       {0, "CUSTOMOBJECT"}, {1, "text"},     {10, "1.0"},       {330, "1F"},    {0, "ENDSEC"},
       {0, "SECTION"},      {2, "ENTITIES"}, {0, "LINE"},       {0, "ENDSEC"},  {0, "EOF"}});
  TDxfLoad L = LoadDxf(Bytes);
  ASSERT_FALSE(L.Failed) << L.Error;
  // The unknown section ended at its ENDSEC: the ENTITIES after it are a section again, and only
  // the line of the last ENTITIES was read as an entity.
  EXPECT_EQ(L.Doc->GetModelSpaceBlock()->GetCount(), 1);
  for (TkvDXFEntity* E : *L.Doc->GetSection(csObjects))
    EXPECT_NE(E->GetName(), "CUSTOMOBJECT");
}

// Groups outside any section (here a fragment of header variables with its own ENDSEC) are
// skipped to their ENDSEC; what follows is read.
TEST(DXFFramework, StrayFragmentsBetweenSectionsAreSkipped) {
  TStandInRow<TkvDXFLine> Row("LINE");
  // Used before and after each fragment, so every file holds two proper lines.
  const TGroups Section{{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}};
  // The empty fragment is the plain case to compare with: two ENTITIES sections in a row add their
  // lines together.
  const TGroups Fragments[] = {
      {},
      {{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "0"}, {0, "ENDSEC"}},
      {{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {9, "$EXTMAX"}, {10, "1"}, {0, "ENDSEC"}},
      {{999, "note"}, {0, "ENDSEC"}},
      // Without its ENDSEC, the fragment ends where the next section starts.
      {{9, "$EXTMIN"}, {10, "0"}, {0, "LINE"}},
  };
  for (const TGroups& Fragment : Fragments) {
    SCOPED_TRACE(DxfText(Fragment));
    TDxfLoad L = LoadDxf(DxfText(Concat({Section, Fragment, Section, {{0, "EOF"}}})));
    ASSERT_FALSE(L.Failed) << L.Error;
    // One line from each proper section. The last fragment has a LINE of its own, which must not
    // raise the count to 3.
    EXPECT_EQ(L.Doc->GetModelSpaceBlock()->GetCount(), 2);
  }
}

// The table and the ENDSEC after it have no SECTION before them. That unmatched ENDSEC must not
// throw the reader out of step, or the line in the following ENTITIES section would be lost.
TEST(DXFFramework, TablesWithoutSectionHeaderAreReadAsTables) {
  TStandInRow<TkvDXFLine> Row("LINE");
  // A TABLE at the top; then ENTITIES.
  TDxfLoad L = LoadDxf(DxfText({{0, "TABLE"},
                                {2, "LAYER"},
                                {0, "LAYER"},
                                {2, "X"},
                                {0, "ENDTAB"},
                                {0, "ENDSEC"},
                                {0, "SECTION"},
                                {2, "ENTITIES"},
                                {0, "LINE"},
                                {0, "ENDSEC"},
                                {0, "EOF"}}));
  ASSERT_FALSE(L.Failed) << L.Error;
  EXPECT_EQ(L.Doc->GetModelSpaceBlock()->GetCount(), 1);
}

// The characters <, > and | must pass through unchanged: the name is neither rejected nor
// replaced, and the entity still gets a real layer.
TEST(DXFFramework, LayerNamesAreTakenAsTheFileGivesThem) {
  TStandInRow<TkvDXFLine> Row("LINE");
  // Characters that a layer typed in by a user may not hold still name a layer of a file.
  TDxfLoad L = LoadDxf(DxfText(
      {{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "A<B>|C"}, {0, "ENDSEC"}, {0, "EOF"}}));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFEntity* E = L.Doc->GetModelSpaceBlock()->GetEntity(0);
  ASSERT_NE(E->GetLayer(), nullptr);
  EXPECT_EQ(E->GetLayer()->GetName(), "A<B>|C");
}

// Five places are tried: before any section, and inside HEADER, CLASSES, TABLES and
// THUMBNAILIMAGE. Each line names a different layer, so each carries a reference that would need
// resolving.
TEST(DXFFramework, EntitiesOutsideTheirSectionsAreDropped) {
  TStandInRow<TkvDXFLine> Row("LINE");
  // Where the link pass cannot reach them, entities must not stay (their references would
  // outlive the reader's placeholders).
  const std::string Bytes = DxfText({{0, "LINE"},    {8, "A"},       {0, "SECTION"},
                                     {2, "HEADER"},  {9, "$CLAYER"}, {8, "0"},
                                     {0, "LINE"},    {8, "B"},       {0, "ENDSEC"},
                                     {0, "SECTION"}, {2, "CLASSES"}, {0, "LINE"},
                                     {8, "C"},       {0, "ENDSEC"},  {0, "SECTION"},
                                     {2, "TABLES"},  {0, "LINE"},    {8, "D"},
                                     {0, "ENDSEC"},  {0, "SECTION"}, {2, "THUMBNAILIMAGE"},
                                     {0, "LINE"},    {8, "E"},       {0, "ENDSEC"},
                                     {0, "EOF"}});
  TDxfLoad L = LoadDxf(Bytes);
  ASSERT_FALSE(L.Failed) << L.Error;
  // Two checks are needed because Lines looks only into blocks. The loop below covers the groups
  // directly under the document's main object, where a stray line could have been attached to its
  // section.
  EXPECT_TRUE(Lines(L.Doc.get()).empty());
  for (TkvDXFEntity* S : *L.Doc->GetMain())
    for (int32_t I = 0; I < S->GetCount(); ++I)
      EXPECT_EQ(dynamic_cast<TkvDXFLine*>(S->GetEntity(I)), nullptr) << S->GetName();
}

// A TABLE outside the TABLES section is no table of the document: its entries are dropped (with
// the link to a layer's extension dictionary) and no section holds it.
TEST(DXFFramework, TablesOutsideTheTablesSectionAreDropped) {
  // Each of these sections takes a turn as host of the misplaced table. A regular ENTITIES section
  // follows, so the load also has to recover after the table.
  for (const char* Section : {"HEADER", "BLOCKS", "ENTITIES", "OBJECTS"}) {
    SCOPED_TRACE(Section);
    TDxfLoad L = LoadDxf(DxfText({{0, "SECTION"},
                                  {2, Section},
                                  {0, "TABLE"},
                                  {2, "LAYER"},
                                  {70, "1"},
                                  {0, "LAYER"},
                                  {2, "Stray"},
                                  {102, "{ACAD_XDICTIONARY"},
                                  {360, "9A"},
                                  {102, "}"},
                                  {62, "3"},
                                  {0, "ENDTAB"},
                                  {0, "ENDSEC"},
                                  {0, "SECTION"},
                                  {2, "ENTITIES"},
                                  {0, "LINE"},
                                  {8, "0"},
                                  {0, "ENDSEC"},
                                  {0, "EOF"}}));
    ASSERT_FALSE(L.Failed) << L.Error;
    TkvDXFGroup* Layers = L.Doc->GetSection(csLayers);
    ASSERT_NE(Layers, nullptr);
    EXPECT_EQ(Layers->FindEntByName("Stray"), nullptr);
    // Layer "0" must exist although the file defines no layer table in its proper place: dropping
    // the stray table must not take the document's own layers with it.
    EXPECT_NE(Layers->FindEntByName("0"), nullptr);
    // The layer table must still belong to the tables section and not to the section in which the
    // stray table was met.
    EXPECT_EQ(Layers->GetOwner(), L.Doc->GetSection(csTables));
  }
  // An extension dictionary of handle 0 is none: a stray layer naming it, also in a copy cut
  // inside it, leaves no link behind; a layer of the table keeps no dictionary.
  const TGroups Xdict0{{102, "{ACAD_XDICTIONARY"}, {360, ""}, {102, "}"}};
  for (const bool Cut : {false, true}) {
    SCOPED_TRACE(Cut ? "cut" : "whole");
    const std::string Head = DxfText(Concat({{{0, "LAYER"}, {2, "Stray"}}, Xdict0}));
    // The tail "  a" is not a group code, so the cut file ends in an error right after the
    // dictionary bracket, while the whole file ends with a regular EOF.
    TDxfLoad L = LoadDxf(Cut ? Head + "  a" : Head + DxfText({{0, "EOF"}}));
    // The flag doubles as the expected result: the whole file must load and the cut one must fail.
    // The stray layer must be absent in both cases.
    EXPECT_EQ(L.Failed, Cut) << L.Error;
    EXPECT_EQ(L.Doc->GetSection(csLayers)->FindEntByName("Stray"), nullptr);
  }
  // The counterpart in the proper place: the layer itself is kept, and only its dictionary link
  // comes to nothing.
  TDxfLoad L = LoadDxf(DxfText(Concat(
      {{{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "Kept"}},
       Xdict0,
       {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "EOF"}}})));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFEntity* Kept = L.Doc->GetSection(csLayers)->FindEntByName("Kept");
  ASSERT_NE(Kept, nullptr);
  EXPECT_EQ(Kept->GetDictionary(), nullptr);
}

// A section named inside another section or object is read and dropped with all it holds (its
// tables and paper-space blocks were freed with it while the document still pointed at them),
// also when the copy is cut short inside it.
TEST(DXFFramework, SectionsInsideOtherObjectsAreDropped) {
  // Name becomes the group 0 value of the nested object. Body leaves that object open, and Close
  // holds the groups that finish it, which the cut variant leaves out.
  struct TKind {
    const char* Name;
    TGroups Body, Close;
  } Kinds[] = {
      {"TABLES", {{0, "TABLE"}, {2, "LTYPE"}, {0, "LTYPE"}, {2, "Stray"}}, {{0, "ENDTAB"}}},
      {"BLOCKS", {{0, "BLOCK"}, {2, "$MODEL_SPACE"}, {0, "LINE"}, {8, "0"}}, {{0, "ENDBLK"}}},
      {"OBJECTS", {{0, "LAYOUT"}, {5, "50"}, {100, "AcDbLayout"}, {1, "Stray"}}, {}},
  };
  // Three kinds, three enclosing section names and two endings give 18 loads, each with its own
  // trace text.
  for (const TKind& K : Kinds)
    for (const char* Section : {"", "ENTITIES", "UNKNOWN"})
      for (const bool Cut : {false, true}) {
        SCOPED_TRACE(std::string(K.Name) + " in \"" + Section + (Cut ? "\", cut" : "\""));
        std::string Bytes = DxfText(Concat({{{0, "SECTION"}, {2, Section}, {0, K.Name}}, K.Body}));
        // Either the text breaks off in the middle of Body, or Close and a single ENDSEC follow.
        // That one ENDSEC serves both the nested object and the section around it.
        Bytes += Cut ? "  C" : DxfText(Concat({K.Close, {{0, "ENDSEC"}, {0, "EOF"}}}));
        TDxfLoad L = LoadDxf(Bytes);
        EXPECT_EQ(L.Failed, Cut) << L.Error;
        TkvDXFGroup* LTypes = L.Doc->GetSection(csLTypes);
        ASSERT_NE(LTypes, nullptr);
        EXPECT_EQ(LTypes->FindEntByName("Stray"), nullptr);
        // The standard entries must survive in failed loads too; losing them would mean that the
        // dropped section had replaced or freed the document's own tables.
        EXPECT_NE(LTypes->FindEntByName("CONTINUOUS"), nullptr);
        EXPECT_EQ(LTypes->GetOwner(), L.Doc->GetSection(csTables));
        EXPECT_NE(L.Doc->GetSection(csStyles)->FindEntByName("STANDARD"), nullptr);
        // The BLOCKS kind holds a $MODEL_SPACE block with a line in it, which must not be taken
        // for the model space of the document.
        EXPECT_EQ(L.Doc->GetModelSpaceBlock()->GetCount(), 0);
        const std::vector<std::string> Layouts = LayoutNames(L.Doc.get());
        // Has to come before front(), which is undefined on an empty vector.
        ASSERT_FALSE(Layouts.empty());
        EXPECT_EQ(Layouts.front(), "Model");
        EXPECT_EQ(std::count(Layouts.begin(), Layouts.end(), "Stray"), 0);
      }
}

// Objects met where they do not belong are read and dropped, also when the copy is cut short
// inside them: a block inside a block, a block, a layout or a dictionary among the entities, an
// entry of another kind inside a table; a HEADER section has no layer of its own.
TEST(DXFFramework, ObjectsWhereTheyDoNotBelongAreDropped) {
  struct TCase {
    const char* What;
    std::string Bytes;
    // True only for the file that ends with group code 10 and no value after it, inside the outer
    // block.
    bool Fails;
    // Expected number of entities in model space. For the block among the entities it is 1: the
    // line before ENDBLK goes away with the block, and the one after it belongs to the section
    // again.
    int Entities;
  } Cases[] = {
      {"a paper block inside a block, cut",
       DxfText({{0, "SECTION"},
                {2, "BLOCKS"},
                {0, "BLOCK"},
                {2, "A"},
                {0, "BLOCK"},
                {2, "*Paper_Space7"},
                {0, "LINE"},
                {0, "ENDBLK"},
                {0, "LINE"},
                {8, "0"}}) +
           " 10",
       true, 0},
      {"a block among the entities",
       DxfText({{0, "SECTION"},
                {2, "ENTITIES"},
                {0, "BLOCK"},
                {2, "*Paper_Space7"},
                {0, "LINE"},
                {0, "ENDBLK"},
                {0, "LINE"},
                {0, "ENDSEC"},
                {0, "EOF"}}),
       false, 1},
      {"a layout and a dictionary among the entities",
       DxfText({{0, "SECTION"},      {2, "TABLES"},
                {0, "TABLE"},        {2, "BLOCK_RECORD"},
                {0, "BLOCK_RECORD"}, {5, "1E"},
                {2, "*Paper_Space"}, {0, "BLOCK_RECORD"},
                {5, "1F"},           {2, "*Model_Space"},
                {0, "ENDTAB"},       {0, "ENDSEC"},
                {0, "SECTION"},      {2, "ENTITIES"},
                {0, "LAYOUT"},       {5, "50"},
                {100, "AcDbLayout"}, {1, "Stray"},
                {330, "1E"},         {0, "DICTIONARY"},
                {5, "51"},           {3, "X"},
                {350, "50"},         {0, "ENDSEC"},
                {0, "EOF"}}),
       false, 0},
      {"a block record among the objects",
       DxfText({{0, "SECTION"},
                {2, "OBJECTS"},
                {0, "BLOCK_RECORD"},
                {2, "*Paper_Space7"},
                {0, "ENDSEC"},
                {0, "EOF"}}),
       false, 0},
      {"a second header naming a layer",
       DxfText({{0, "SECTION"},
                {2, "HEADER"},
                {9, "$CLAYER"},
                {8, "Named"},
                {0, "ENDSEC"},
                {0, "SECTION"},
                {2, "HEADER"},
                {9, "$CLAYER"},
                {8, "Other"},
                {0, "ENDSEC"},
                {0, "EOF"}}),
       false, 0},
      {"a dimension style in the viewport table",
       DxfText({{0, "SECTION"},
                {2, "TABLES"},
                {0, "TABLE"},
                {2, "VPORT"},
                {0, "DIMSTYLE"},
                {2, "Stray"},
                {342, "1F"},
                {0, "ENDTAB"},
                {0, "ENDSEC"},
                {0, "EOF"}}),
       false, 0},
  };
  // All checks run for every case, also for those that do not use the names. A new case may
  // therefore use "*Paper_Space7" and "Stray" only for things that must be dropped.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TDxfLoad L = LoadDxf(C.Bytes);
    EXPECT_EQ(L.Failed, C.Fails) << L.Error;
    // Must hold after the failed load as well: a paper block that was begun but never finished may
    // not be found by name.
    EXPECT_EQ(L.Doc->BlockByName("*Paper_Space7"), nullptr);
    EXPECT_EQ(L.Doc->GetSection(csDimStyles)->FindEntByName("Stray"), nullptr);
    ASSERT_GE(L.Doc->GetLayoutsCount(), 1);
    EXPECT_EQ(LayoutNames(L.Doc.get()).front(), "Model");
    EXPECT_EQ(L.Doc->GetModelSpaceBlock()->GetCount(), C.Entities);
    for (const std::string& N : LayoutNames(L.Doc.get()))
      EXPECT_NE(N, "Stray");
  }
}

// References to objects the file does not hold leave nothing of the reader behind (a placeholder
// kept past the reader is freed memory): each file loads, and is freed, under the sanitizers. A
// text style that texts name is made with the default settings.
TEST(DXFFramework, MissingTargetsLeaveNoPlaceholders) {
  // Each entry pairs a trace label with entities whose references lead nowhere: no file here
  // defines an object of the name "Nope" or the handle DEAD.
  const std::vector<std::pair<const char*, TGroups>> Cases = {
      {"text style", {{0, "TEXT"}, {7, "Nope"}, {1, "a"}, {0, "ATTDEF"}, {7, "Nope"}, {2, "T"}}},
      {"mtext style", {{0, "MTEXT"}, {7, "Nope"}, {1, "a"}}},
      {"tolerance style", {{0, "TOLERANCE"}, {1001, "ACAD"}, {1070, "340"}, {1005, "DEAD"}}},
      {"multiline style", {{0, "MLINE"}, {2, "Nope"}, {340, "DEAD"}, {11, "0"}, {11, "1"}}},
      {"insert block", {{0, "INSERT"}, {2, "Nope"}}},
      {"leader arrow",
       {{0, "LEADER"}, {10, "0"}, {10, "5"}, {1001, "ACAD"}, {1070, "341"}, {1005, "DEAD"}}},
      {"table styles and blocks",
       {{0, "ACAD_TABLE"},
        {100, "AcDbTable"},
        {91, "1"},
        {92, "1"},
        {342, "DEAD"},
        {343, "DEAD"},
        {171, "1"},
        {7, "Nope"}}},
      {"image definition", {{0, "IMAGE"}, {340, "DEAD"}}},
      {"dimension style and block", {{0, "DIMENSION"}, {2, "Nope"}, {3, "Nope"}}},
      {"viewport clip", {{0, "VIEWPORT"}, {340, "DEAD"}}},
  };
  for (const auto& [What, Groups] : Cases) {
    SCOPED_TRACE(What);
    // The same TABLES section goes into every file. Its dimension style S1 and line type L1 also
    // refer to the handle DEAD, so unresolved references in table entries are covered along with
    // those of the entities.
    TDxfLoad L = LoadDxf(DxfEntitiesFile(Groups, {{0, "SECTION"},
                                                  {2, "TABLES"},
                                                  {0, "TABLE"},
                                                  {2, "DIMSTYLE"},
                                                  {0, "DIMSTYLE"},
                                                  {2, "S1"},
                                                  {342, "DEAD"},
                                                  {0, "ENDTAB"},
                                                  {0, "TABLE"},
                                                  {2, "LTYPE"},
                                                  {0, "LTYPE"},
                                                  {2, "L1"},
                                                  {49, "1"},
                                                  {74, "2"},
                                                  {340, "DEAD"},
                                                  {0, "ENDTAB"},
                                                  {0, "ENDSEC"}}));
    ASSERT_FALSE(L.Failed) << L.Error;
    // A missing target does not remove the entity that names it; at least one must remain in model
    // space.
    EXPECT_GE(L.Doc->GetModelSpaceBlock()->GetCount(), 1);
  }
  // Both entities name the same missing style, which shows what is made in its place and whether
  // it is shared.
  TDxfLoad L = LoadDxf(
      DxfEntitiesFile({{0, "TEXT"}, {7, "Nope"}, {1, "a"}, {0, "MTEXT"}, {7, "Nope"}, {1, "b"}}));
  ASSERT_FALSE(L.Failed) << L.Error;
  auto* T = dynamic_cast<TkvDXFText*>(L.Doc->GetModelSpaceBlock()->GetEntity(0));
  auto* M = dynamic_cast<TkvDXFMText*>(L.Doc->GetModelSpaceBlock()->GetEntity(1));
  // One assertion covers both casts, since each pointer is dereferenced below.
  ASSERT_TRUE(T && M);
  ASSERT_NE(T->GetStyle(), nullptr);
  EXPECT_TRUE(Utf8SameText(T->GetStyle()->GetName(), "Nope")) << T->GetStyle()->GetName();
  // Pointer equality: the style is made once, and the second entity gets that same object instead
  // of another one of the same name.
  EXPECT_EQ(M->GetStyle(), T->GetStyle());
}
