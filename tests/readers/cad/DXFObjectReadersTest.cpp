/*
 * Checks how the objects of a DXF file's OBJECTS section are read and where they end up in the
 * document. Each test writes its groups in a short text form, ObjectsFile wraps them in a complete
 * small drawing, and LoadDxf reads it; the checks then find the results by name or handle. The
 * pieces are tied together by handles written as hexadecimal text, so a handle in a dictionary
 * entry, an owner group and an object must agree. Many cases reuse one group code in different
 * places to show that position decides its meaning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "foundation/ExtData.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/PlotSettings.h"
#include "model/entities/CADVariables.h"
#include "model/entities/Dimension.h"
#include "model/entities/DocumentObjects.h"
#include "model/entities/Field.h"
#include "model/entities/ImageDef.h"
#include "model/entities/MLine.h"
#include "model/entities/SortEntsTable.h"

namespace {

// Groups written as "code,value;code,value;..." (values without ';').
TGroups Groups(std::string_view AText) {
  // For "0,SECTION;2,HEADER" the first round cuts nine characters, splits them at the comma into
  // code 0 and value "SECTION", and drops ten characters with the separator. A code that is not a
  // number makes std::stoi throw.
  TGroups G;
  while (!AText.empty()) {
    // Without another ';' find returns npos, and the minimum turns that into the rest of the text.
    const size_t End = std::min(AText.find(';'), AText.size());
    const std::string_view Pair = AText.substr(0, End);
    // Only the first comma splits, so a value may hold commas itself, and "3," gives an empty
    // value.
    const size_t Comma = Pair.find(',');
    G.push_back(
        {std::stoi(std::string(Pair.substr(0, Comma))), std::string(Pair.substr(Comma + 1))});
    // The last pair has no ';' behind it. The cap keeps remove_prefix within the view, as going
    // past its end is undefined.
    AText.remove_prefix(std::min(End + 1, AText.size()));
  }
  return G;
}

// A drawing of R2000 with a model-space and a paper-space block (records 1F and 1E), two VPORT
// entries (*ACTIVE 20, "Other" 21), the given entities and tables and the given OBJECTS section,
// whose root dictionary (C) comes first and names the given entries.
std::string ObjectsFile(const TGroups& ARootEntries, const TGroups& AObjects,
                        const TGroups& AEntities = {}, const TGroups& AMoreTables = {}) {
  // This text stops after an ENDTAB with the TABLES section still open, so that further tables can
  // be added to it.
  TGroups G = Groups("0,SECTION;2,HEADER;9,$ACADVER;1,AC1015;9,$HANDSEED;5,FFFF;0,ENDSEC;"
                     "0,SECTION;2,TABLES;0,TABLE;2,VPORT;5,8;70,2;"
                     "0,VPORT;5,20;2,*ACTIVE;70,0;0,VPORT;5,21;2,Other;70,0;0,ENDTAB;"
                     "0,TABLE;2,BLOCK_RECORD;5,1;70,2;0,BLOCK_RECORD;5,1F;2,*Model_Space;"
                     "0,BLOCK_RECORD;5,1E;2,*Paper_Space;0,ENDTAB");
  G.insert(G.end(), AMoreTables.begin(), AMoreTables.end());
  // The leading ENDSEC closes TABLES after the added tables, and the text ends with ENTITIES open
  // for the caller's entities. Each block names its record in group 330: 1F for model space, 1E
  // for paper space.
  const TGroups Blocks = Groups("0,ENDSEC;0,SECTION;2,BLOCKS;"
                                "0,BLOCK;5,30;330,1F;2,*Model_Space;70,0;0,ENDBLK;5,31;"
                                "0,BLOCK;5,32;330,1E;2,*Paper_Space;70,0;0,ENDBLK;5,33;0,ENDSEC;"
                                "0,SECTION;2,ENTITIES");
  G.insert(G.end(), Blocks.begin(), Blocks.end());
  G.insert(G.end(), AEntities.begin(), AEntities.end());
  G.insert(G.end(), {{0, "ENDSEC"}, {0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, "C"}});
  // The entries have to follow the root's handle directly, since the next group 0 starts another
  // object and would end the dictionary.
  G.insert(G.end(), ARootEntries.begin(), ARootEntries.end());
  G.insert(G.end(), AObjects.begin(), AObjects.end());
  G.insert(G.end(), {{0, "ENDSEC"}, {0, "EOF"}});
  return DxfText(G);
}

// Relies on ObjectsFile writing the root dictionary before the other objects.
TkvDXFEntity* Root(TkvDXFConverter* C) {
  return C->GetSection(csObjects)->GetEntity(0);
}

// The layouts dictionary of a file with the given layouts (handles 50...), model layout first.
TGroups LayoutDictionary(const std::vector<std::pair<std::string, std::string>>& ALayouts) {
  // The dictionary has the fixed handle 1A, so a test must also enter 1A under ACAD_LAYOUT in the
  // root for the layouts to be found.
  TGroups G = {{0, "DICTIONARY"}, {5, "1A"}, {330, "C"}};
  for (const auto& [Name, Handle] : ALayouts)
    G.insert(G.end(), {{3, Name}, {350, Handle}});
  return G;
}

TGroups Layout(const std::string& AHandle, const std::string& AName, const std::string& ARecord,
               const TGroups& APlotSettings, const TGroups& AMore = {}) {
  TGroups G = {{0, "LAYOUT"}, {5, AHandle}, {330, "1A"}};
  // With no settings the marker goes too, which gives a layout that lacks the whole part and not
  // one with an empty part.
  if (!APlotSettings.empty()) {
    G.push_back({100, "AcDbPlotSettings"});
    G.insert(G.end(), APlotSettings.begin(), APlotSettings.end());
  }
  // Group 1 is the page setup name after the first marker and the layout name after this one, so
  // the marker has to come before the name.
  G.insert(G.end(), {{100, "AcDbLayout"}, {1, AName}, {70, "1"}, {71, "1"}});
  G.insert(G.end(), AMore.begin(), AMore.end());
  // The second 330 of the object: the one before the markers is the owner 1A, this one names the
  // block record.
  G.push_back({330, ARecord});
  return G;
}

// A line on the paper space: a layout without entities on paper is dropped after loading.
TGroups PaperLine() {
  // Group 67 with value 1 puts the line on paper.
  return Groups("0,LINE;5,99;67,1;8,0;10,0;20,0;11,1;21,1");
}

} // namespace

// All 350 entries precede all 360 entries, each with its own name.
TEST(DXFObjectReaders, DictionaryEntriesOf350PrecedeThoseOf360) {
  // The file holds no objects with the handles E1 to E3, yet the entries keep their names and
  // handles. In file order they are Owned, Linked, Last; reading the 350 entry first gives Linked,
  // Owned, Last.
  TDxfLoad L = LoadDxf(ObjectsFile(Groups("3,Owned;360,E1;3,Linked;350,E2;3,Last;360,E3"), {}));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFEntity* R = Root(L.Doc.get());
  ASSERT_GE(R->GetCount(), 3);
  EXPECT_EQ(R->GetEntity(0)->GetName(), "Linked");
  EXPECT_EQ(R->GetEntity(0)->GetHandle(), 0xE2u);
  EXPECT_EQ(R->GetEntity(1)->GetName(), "Owned");
  EXPECT_EQ(R->GetEntity(1)->GetHandle(), 0xE1u);
  EXPECT_EQ(R->GetEntity(2)->GetName(), "Last");
  EXPECT_EQ(R->GetName(), "DICTIONARY");
}

// The file's layouts, their names, UCS and plot settings; a layout without the plot-settings part
// keeps the settings it was made with.
TEST(DXFObjectReaders, LayoutsWithTheirPlotSettings) {
  // Margins, origins and window corners carry the numbers 1 to 12 in rising order, so two groups
  // swapped in the reader would show up as a wrong value.
  const TGroups Plot =
      Groups("1,Setup A;2,printer.pc3;4,ISO_A4;6,View1;7,mono.ctb;40,1;41,2;42,3;"
             "43,4;44,297;45,210;46,5;47,6;48,7;49,8;140,9;141,10;142,1;143,50;"
             "70,688;72,1;73,1;74,5;75,16;76,2;77,3;78,300;147,0.02;148,11;149,12");
  TDxfLoad L = LoadDxf(ObjectsFile(
      {{3, "ACAD_LAYOUT"}, {350, "1A"}},
      Concat({LayoutDictionary({{"Model", "50"}, {"Sheet", "51"}}), Layout("50", "Model", "1F", {}),
              Layout("51", "Sheet", "1E", Plot,
                     Groups("13,1;23,2;33,3;16,0;26,1;36,0;17,-1;27,0;37,0"))}),
      PaperLine()));
  ASSERT_FALSE(L.Failed) << L.Error;
  ASSERT_EQ(LayoutNames(L.Doc.get()), (std::vector<std::string>{"Model", "Sheet"}));
  TkvDXFLayout* Sheet = L.Doc->GetLayout(1);
  EXPECT_EQ(Sheet->GetHandle(), 0x51u);
  ASSERT_NE(Sheet->PeekPaperSpaceBlock(), nullptr);
  EXPECT_EQ(Sheet->PeekPaperSpaceBlock()->GetName(), "*Paper_Space");
  // The model layout has no block of its own; it points at the model-space block of the document.
  EXPECT_EQ(L.Doc->GetLayout(0)->PeekPaperSpaceBlock(), L.Doc->GetModelSpaceBlock());
  // Groups 13, 23 and 33 give the origin (1, 2, 3), groups 16, 26 and 36 the X direction (0, 1,
  // 0), and groups 17, 27 and 37 the Y direction (-1, 0, 0).
  EXPECT_EQ(Sheet->GetUCSOrigin().Z, 3.0);
  EXPECT_EQ(Sheet->GetUCSXDir().Y, 1.0);
  EXPECT_EQ(Sheet->GetUCSYDir().X, -1.0);

  const TkvPlotSettingsData& D = Sheet->GetPlotSettings()->GetData();
  EXPECT_EQ(D.PageSetupName, "Setup A");
  EXPECT_EQ(D.PrintOrConfigName, "printer.pc3");
  EXPECT_EQ(D.PaperSize, "ISO_A4");
  EXPECT_EQ(D.PlotViewName, "View1");
  EXPECT_EQ(D.CurrentStyleSheet, "mono.ctb");
  EXPECT_EQ(D.UnprintableMargin.Left, 1.0);
  EXPECT_EQ(D.UnprintableMargin.Bottom, 2.0);
  EXPECT_EQ(D.UnprintableMargin.Right, 3.0);
  EXPECT_EQ(D.UnprintableMargin.Top, 4.0);
  EXPECT_EQ(D.PlotPaperSize.X, 297.0);
  EXPECT_EQ(D.PlotPaperSize.Y, 210.0);
  EXPECT_EQ(D.PlotOrigin.Y, 6.0);
  EXPECT_EQ(D.PlotWindowAreaMin.Y, 8.0);
  EXPECT_EQ(D.PlotWindowAreaMax.X, 9.0);
  EXPECT_EQ(D.PlotWindowAreaMax.Y, 10.0);
  EXPECT_EQ(D.DenominatorOfCustomPrintScale, 50.0);
  // The flags are kept as the file's bit mask: 688 is 512 + 128 + 32 + 16.
  EXPECT_EQ(D.PlotLayoutFlags.Mask(), 688u);
  EXPECT_EQ(D.PlotPaperUnits, ppuMM);
  EXPECT_EQ(D.PlotRotation, TkvPlotRotation(1));
  EXPECT_EQ(D.PlotType, TkvPlotType(5));
  EXPECT_EQ(D.StandardScaleType, 16);
  EXPECT_EQ(D.ShadePlotCustomDPI, 300);
  EXPECT_EQ(D.FloatingPointScaleFactor, 0.02);
  EXPECT_EQ(D.PaperImageOrigin.Y, 12.0);
  // Group 6 of the plot settings is no line type.
  EXPECT_EQ(L.Doc->GetSection(csLTypes)->FindEntByName("View1"), nullptr);

  // A settings object that no file has touched supplies the expected values, so the test holds
  // even if the defaults change.
  auto Fresh = MakeEntity<TkvDXFPlotSettings>();
  const TkvPlotSettingsData& M = L.Doc->GetLayout(0)->GetPlotSettings()->GetData();
  EXPECT_EQ(M.PaperSize, Fresh->GetData().PaperSize);
  EXPECT_EQ(M.PlotPaperSize.X, Fresh->GetData().PlotPaperSize.X);
  EXPECT_EQ(M.PlotType, Fresh->GetData().PlotType);
}

// A layout on the model-space record names the active viewport, even when "*ACTIVE" exists.
TEST(DXFObjectReaders, ModelLayoutChoosesTheActiveViewport) {
  // Handle 21 is the VPORT entry "Other" that ObjectsFile writes next to "*ACTIVE".
  TDxfLoad L = LoadDxf(ObjectsFile({{3, "ACAD_LAYOUT"}, {350, "1A"}},
                                   Concat({LayoutDictionary({{"Model", "50"}}),
                                           Layout("50", "Model", "1F", {}, {{331, "21"}})})));
  ASSERT_FALSE(L.Failed) << L.Error;
  ASSERT_NE(L.Doc->GetActiveVPort(), nullptr);
  EXPECT_EQ(L.Doc->GetActiveVPort()->GetName(), "Other");

  // A paper-space layout's viewport is not the active one.
  TDxfLoad P = LoadDxf(ObjectsFile({{3, "ACAD_LAYOUT"}, {350, "1A"}},
                                   Concat({LayoutDictionary({{"Sheet", "51"}}),
                                           Layout("51", "Sheet", "1E", {}, {{331, "21"}})})));
  ASSERT_FALSE(P.Failed) << P.Error;
  ASSERT_NE(P.Doc->GetActiveVPort(), nullptr);
  EXPECT_EQ(P.Doc->GetActiveVPort()->GetName(), "*ACTIVE");
}

// Two layouts on one block record: the first keeps the block, the second gets its own from the
// layout pass instead of taking the first one's.
TEST(DXFObjectReaders, LayoutsSharingOneRecordKeepTheirOwnBlocks) {
  TDxfLoad L =
      LoadDxf(ObjectsFile({{3, "ACAD_LAYOUT"}, {350, "1A"}},
                          Concat({LayoutDictionary({{"Model", "50"}, {"A", "51"}, {"B", "52"}}),
                                  Layout("50", "Model", "1F", {}), Layout("51", "A", "1E", {}),
                                  Layout("52", "B", "1E", {})}),
                          PaperLine()));
  ASSERT_FALSE(L.Failed) << L.Error;
  // B, left without a block, is empty and goes; it did not take A's block.
  ASSERT_EQ(LayoutNames(L.Doc.get()), (std::vector<std::string>{"Model", "A"}));
  TkvDXFBlock* A = L.Doc->GetLayout(1)->PeekPaperSpaceBlock();
  ASSERT_NE(A, nullptr);
  // The link back from the block must still name A; reading B, which asks for the same record, may
  // not redirect it.
  EXPECT_EQ(A->GetLayout(), L.Doc->GetLayout(1));
  // The one entity is the line from PaperLine, which also keeps A from being dropped as empty.
  EXPECT_EQ(A->GetCount(), 1);
}

// A LAYOUT kept in another named dictionary than the layouts' holds the paper block: the
// document is freed without the layout reaching the freed block.
TEST(DXFObjectReaders, LayoutOutsideTheLayoutsDictionary) {
  // The odd layout 53 comes before layout 51 in the file, and both name record 1E, so 53 is the
  // first to ask for the paper block.
  TDxfLoad L = LoadDxf(ObjectsFile(
      {{3, "ACAD_PLOTSETTINGS"}, {350, "1B"}, {3, "ACAD_LAYOUT"}, {350, "1A"}},
      Concat({Groups("0,DICTIONARY;5,1B;330,C;3,Odd;350,53"), Layout("53", "Odd", "1E", {}),
              LayoutDictionary({{"Model", "50"}, {"A", "51"}}), Layout("50", "Model", "1F", {}),
              Layout("51", "A", "1E", {})}),
      PaperLine()));
  ASSERT_FALSE(L.Failed) << L.Error;
  // The fate of layout A is left open; the test asks only that the model layout comes first.
  ASSERT_GE(L.Doc->GetLayoutsCount(), 1);
  EXPECT_EQ(LayoutNames(L.Doc.get()).front(), "Model");
  // The dictionary is entered as ACAD_PLOTSETTINGS but is found without the ACAD_ prefix.
  TkvDXFEntity* Plot = L.Doc->GetSection(csObjects)->FindEntByName("PLOTSETTINGS");
  ASSERT_NE(Plot, nullptr);
  // The document is freed when L leaves scope after this line. No check covers that step, so a bad
  // access would appear as a crash or in a memory checker.
  EXPECT_NE(dynamic_cast<TkvDXFLayout*>(Plot->FindEntByName("Odd")), nullptr);
}

// Rotations 0 and 3 are taken as they stand, while 5 and -1, above and below the usable values,
// both become prNoRotation and do not fail the load.
TEST(DXFObjectReaders, StandalonePlotSettingsRotation) {
  struct TCase {
    const char* Value;
    TkvPlotRotation Expected;
  } Cases[] = {{"0", TkvPlotRotation(0)},
               {"3", TkvPlotRotation(3)},
               {"5", prNoRotation},
               {"-1", prNoRotation}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Value);
    TGroups Objects = Groups("0,DICTIONARY;5,1B;330,C;3,Setup;350,60;0,PLOTSETTINGS;5,60;"
                             "330,1B;100,AcDbPlotSettings;1,Setup;6,View");
    // PLOTSETTINGS is the last object in the text, so a group appended here still belongs to it.
    Objects.push_back({73, C.Value});
    TDxfLoad L = LoadDxf(ObjectsFile(Groups("3,ACAD_PLOTSETTINGS;350,1B"), Objects));
    ASSERT_FALSE(L.Failed) << L.Error;
    TkvDXFEntity* D = L.Doc->GetSection(csObjects)->FindEntByName("PLOTSETTINGS");
    ASSERT_NE(D, nullptr);
    auto* S = dynamic_cast<TkvDXFPlotSettings*>(D->FindEntByName("Setup"));
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->GetPlotRotation(), C.Expected);
    EXPECT_EQ(S->GetPlotViewName(), "View");
  }
}

// Three elements; each takes the colour and line type given after its own 49; the colour before
// the elements is the fill colour.
TEST(DXFObjectReaders, MultilineStyleElements) {
  TDxfLoad L = LoadDxf(
      ObjectsFile({{3, "ACAD_MLINESTYLE"}, {350, "17"}},
                  Groups("0,DICTIONARY;5,17;330,C;3,Triple;350,18;3,Single;350,19;"
                         "0,MLINESTYLE;5,18;330,17;"
                         "100,AcDbMlineStyle;2,  Triple ;70,1;3,;62,3;51,90;52,90;71,3;49,0.5;"
                         "62,1;6,BYLAYER;49,0;62,256;6,CONTINUOUS;49,-0.5;62,5;6,BYBLOCK;"
                         "0,MLINESTYLE;5,19;330,17;100,AcDbMlineStyle;2,Single;71,1;49,0"),
                  // The style a multiline names wins over the one of its handle.
                  Groups("0,MLINE;5,90;330,1F;8,0;2,Triple;340,19;10,0;20,0;11,0;21,0;12,1;"
                         "22,0;11,1;21,0;12,1;22,0")));
  ASSERT_FALSE(L.Failed) << L.Error;
  auto* M = dynamic_cast<TkvCADMLine*>(L.Doc->GetModelSpaceBlock()->FindEntByHandle(0x90));
  ASSERT_NE(M, nullptr);
  ASSERT_NE(M->GetStyle(), nullptr);
  // The file has the name with blanks around it, "  Triple ", and the reader trims them; otherwise
  // the multiline could not find its style by name.
  EXPECT_EQ(M->GetStyle()->GetName(), "Triple");
  // Styles are collected in a section of their own, apart from the dictionary that lists them.
  auto* S = dynamic_cast<TkvMLineStyle*>(L.Doc->GetSection(csMLineStyles)->FindEntByName("Triple"));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetFlags(), 1);
  // Group 62 occurs four times. The one before the first 49 is the fill colour 3; the later ones,
  // 1, 256 and 5, go to the elements and must not overwrite it.
  EXPECT_EQ(S->GetColorCAD().Color, 3u);
  ASSERT_EQ(S->GetCount(), 3);
  EXPECT_EQ(S->GetEntry(0)->GetOffset(), 0.5);
  EXPECT_EQ(S->GetEntry(0)->GetColorCAD().Color, 1u);
  EXPECT_EQ(S->GetEntry(2)->GetOffset(), -0.5);
  EXPECT_EQ(S->GetEntry(2)->GetColorCAD().Color, 5u);
  ASSERT_NE(S->GetEntry(2)->GetLineType(), nullptr);
  EXPECT_EQ(S->GetEntry(2)->GetLineType()->GetName(), "BYBLOCK");
  EXPECT_EQ(S->GetEntry(1)->GetLineType()->GetName(), "CONTINUOUS");
}

// Items typed by their group codes, in order; the cloning flag after the marker is skipped.
TEST(DXFObjectReaders, XRecordItemsAndTheirDictionaryName) {
  TDxfLoad L = LoadDxf(
      ObjectsFile({{3, "MY_RECORD"}, {350, "70"}},
                  Groups("0,XRECORD;5,70;102,{ACAD_REACTORS;330,C;102,};330,C;100,AcDbXrecord;"
                         "280,1;1,text;70,5;10,1.0;90,70000;290,1;5,AB;310,0102FF;1071,7;"
                         "2000,odd")));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFEntity* R = Root(L.Doc.get());
  // The record has no name among its own groups; it takes the one of its dictionary entry.
  auto* X = dynamic_cast<TkvDXFXRecord*>(R->FindEntByName("MY_RECORD"));
  ASSERT_NE(X, nullptr);
  EXPECT_EQ(X->GetHandle(), 0x70u);
  TkvCADExtendedData* D = X->GetData();
  // Eight of the groups become items. The reactors block, the owner 330, the flag 280 and the
  // group of code 2000 add none.
  ASSERT_EQ(D->GetDataCount(), 8);
  struct TItem {
    int Code;
    TkvExtDataType Type;
  } Expected[] = {{1, edtString}, {70, edtInt16}, {10, edtDouble},  {90, edtInt},
                  {290, edtByte}, {5, edtInt64},  {310, edtBinary}, {1071, edtInt}};
  for (int32_t I = 0; I < 8; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(D->GetDataCode(I), Expected[I].Code);
    EXPECT_EQ(D->GetDataType(I), Expected[I].Type);
  }
  EXPECT_EQ(D->GetDataString(0), "text");
  EXPECT_EQ(D->GetDataInt16(1), 5);
  EXPECT_EQ(D->GetDataDouble(2), 1.0);
  EXPECT_EQ(D->GetDataInt(3), 70000);
  // Group 5 holds a handle, so its text is read as hexadecimal: "AB" is 171.
  EXPECT_EQ(D->GetDataInt64(5), 0xAB);
  ASSERT_NE(D->GetDataBinary(6), nullptr);
  EXPECT_EQ(D->GetDataBinary(6)[0], 3); // the count, then the bytes
  EXPECT_EQ(D->GetDataBinary(6)[3], 0xFF);
}

// A layer's extension dictionary holding the round-trip record gives the layer its colour.
TEST(DXFObjectReaders, LayerColourFromItsExtensionRecord) {
  // The root has no entry for dictionary 41. The layer leads to it through its ACAD_XDICTIONARY
  // group, and the dictionary in turn leads to record 42.
  TDxfLoad L = LoadDxf(ObjectsFile(
      {},
      Groups("0,DICTIONARY;5,41;330,40;3,ACAD_XREC_ROUNDTRIP;360,42;0,XRECORD;5,42;330,41;"
             "100,AcDbXrecord;280,1;102,COLORACI;70,3"),
      {},
      Groups("0,TABLE;2,LAYER;70,1;0,LAYER;5,40;102,{ACAD_XDICTIONARY;360,41;102,};2,Walls;"
             "62,7;70,0;0,ENDTAB")));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFEntity* W = L.Doc->GetSection(csLayers)->FindEntByName("Walls");
  ASSERT_NE(W, nullptr);
  // The layer's own group 62 says 7; the 3 that follows COLORACI in the record replaces it.
  EXPECT_EQ(W->GetColorCAD().Color, 3u);
}

// Variables, image definitions and the raster and wipeout settings end where the document
// finds them.
TEST(DXFObjectReaders, VariablesImageDefinitionsAndSettings) {
  TDxfLoad L = LoadDxf(
      ObjectsFile(Groups("3,AcDbVariableDictionary;350,80;3,ACAD_IMAGE_DICT;350,90;"
                         "3,ACAD_IMAGE_VARS;350,A0;3,ACAD_WIPEOUT_VARS;350,A1"),
                  Groups("0,DICTIONARY;5,80;330,C;3,DIMASSOC;350,81;0,DICTIONARYVAR;5,81;330,80;"
                         "100,DictionaryVariables;280,0;1,caf\\U+00E9;0,DICTIONARY;5,90;330,C;"
                         "3,logo;350,91;0,IMAGEDEF;5,91;330,90;100,AcDbRasterImageDef;90,0;"
                         "1,C:\\pics\\logo.png;10,640;20,480;0,RASTERVARIABLES;5,A0;330,C;90,0;"
                         "70,0;71,1;72,5;0,WIPEOUTVARIABLES;5,A1;330,C;70,1;"
                         "0,XRECORD;5,82;330,80;100,AcDbXrecord;280,1;1,kept")));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFGroup* O = L.Doc->GetSection(csObjects);
  TkvDXFEntity* Vars = O->FindEntByName("AcDbVariableDictionary");
  ASSERT_NE(Vars, nullptr);
  auto* V = dynamic_cast<TkvDXFDictionaryVar*>(Vars->FindEntByName("DIMASSOC"));
  ASSERT_NE(V, nullptr);
  // The file writes the letter as the escape \U+00E9, which is stored as the two UTF-8 bytes C3
  // A9.
  EXPECT_EQ(V->GetValue(), "caf\xC3\xA9");
  // A record that a kept dictionary holds without an entry stays there.
  EXPECT_EQ(Vars->GetCount(), 2);
  // Record 82 reaches the dictionary only by its owner group 330, so it can be found by handle but
  // has no entry name.
  EXPECT_NE(dynamic_cast<TkvDXFXRecord*>(Vars->FindEntByHandle(0x82)), nullptr);
  // The definition is moved to the image section and is known there by its dictionary entry
  // "logo", not by its path.
  auto* I = dynamic_cast<TkvDXFImageDef*>(L.Doc->GetSection(csImageDefs)->FindEntByName("logo"));
  ASSERT_NE(I, nullptr);
  // The backslashes of the path stay as they are, since they do not begin a \U+ escape.
  EXPECT_EQ(I->GetFileName(), "C:\\pics\\logo.png");
  EXPECT_EQ(I->GetHandle(), 0x91u);
  // Found by its object type, not by the root entry ACAD_IMAGE_VARS. The wipeout settings below
  // work the same way.
  auto* R = dynamic_cast<TkvCADRasterVariables*>(O->FindEntByName("RASTERVARIABLES"));
  ASSERT_NE(R, nullptr);
  // Groups 70, 71 and 72 fill the frame, the quality and the units in turn. The frame is off here
  // and on in the wipeout settings, so mixing up the two objects would be noticed.
  EXPECT_FALSE(R->GetDisplayImageFrame());
  EXPECT_TRUE(R->GetImageDisplayQuality());
  EXPECT_EQ(R->GetUnitsForInsertingImages(), 5);
  auto* W = dynamic_cast<TkvCADWipeoutVariables*>(O->FindEntByName("WIPEOUTVARIABLES"));
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->GetDisplayImageFrame());
}

// The table reorders model space by its sort handles; its lists and block come from the file.
TEST(DXFObjectReaders, SortTableOrdersModelSpace) {
  TGroups Lines;
  for (const char* H : {"100", "101", "102"})
    Lines.insert(
        Lines.end(),
        {{0, "LINE"}, {5, H}, {330, "1F"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
  // After the marker each 331 names an entity and the 5 behind it the handle to sort by: 100 goes
  // with 300, 101 with 200 and 102 with 50.
  TDxfLoad L = LoadDxf(
      ObjectsFile({{3, "ACAD_SORTENTS_X"}, {350, "B0"}},
                  Groups("0,DICTIONARY;5,B0;330,C;3,ACAD_SORTENTS;360,B1;0,SORTENTSTABLE;5,B1;"
                         "330,B0;100,AcDbSortentsTable;330,1F;331,100;5,300;331,101;5,200;"
                         "331,102;5,50"),
                  Lines));
  ASSERT_FALSE(L.Failed) << L.Error;
  std::vector<uint64_t> Order;
  for (TkvDXFEntity* E : *L.Doc->GetModelSpaceBlock())
    Order.push_back(E->GetHandle());
  EXPECT_EQ(Order, (std::vector<uint64_t>{0x102, 0x101, 0x100}));
  // The root entry reads ACAD_SORTENTS_X, yet the dictionary is known as SORTENTS.
  TkvDXFEntity* S = L.Doc->GetSection(csObjects)->FindEntByName("SORTENTS");
  ASSERT_NE(S, nullptr);
  ASSERT_EQ(S->GetCount(), 1);
  auto* T = dynamic_cast<TkvDXFSortEntsTable*>(S->GetEntity(0));
  ASSERT_NE(T, nullptr);
  // The first group 5 is the table's own handle. The later ones, after the marker, are sort
  // handles and must not replace it.
  EXPECT_EQ(T->GetHandle(), 0xB1u);
  ASSERT_EQ(T->GetHandlesOld().GetCount(), 3);
  // The two lists run side by side: the same index in both gives an entity's handle and its sort
  // handle.
  EXPECT_EQ(T->GetHandlesOld()[2], 0x102);
  EXPECT_EQ(T->GetHandlesNew()[0], 0x300);
  // Group 330 names the block record 1F, and the load turns it into the block itself.
  EXPECT_EQ(T->GetSortObject(), L.Doc->GetModelSpaceBlock());
}

// A DIMASSOC links the dimension it belongs to (its owner) with the object it measures (its last
// 331); links that name no dimension, or no object, change nothing.
TEST(DXFObjectReaders, DimAssocLinksADimensionToWhatItMeasures) {
  const TGroups Entities =
      Groups("0,LINE;5,A1;330,1F;8,0;10,0;20,0;11,1;21,1;"
             "0,DIMENSION;5,A2;330,1F;8,0;70,1;0,DIMENSION;5,A3;330,1F;8,0;70,1;"
             "0,DIMENSION;5,A4;330,1F;8,0;70,1");
  // B1 is the one complete link: owner A2, and A1 as the last of its two 331 groups. B2 is owned
  // by a line, B3 points at handle 0, and B4 has its 331 inside a reactors block, where it does
  // not count.
  const TGroups Assocs =
      Groups("0,DIMASSOC;5,B1;102,{ACAD_REACTORS;330,A3;102,};330,A2;100,AcDbDimAssoc;"
             "90,1;1,AcDbOsnapPointRef;331,A4;331,A1;"
             "0,DIMASSOC;5,B2;330,A1;100,AcDbDimAssoc;331,A2;"
             "0,DIMASSOC;5,B3;330,A3;100,AcDbDimAssoc;331,0;"
             "0,DIMASSOC;5,B4;330,A4;100,AcDbDimAssoc;102,{ACAD_REACTORS;331,A1;102,}");
  TDxfLoad L = LoadDxf(ObjectsFile({}, Assocs, Entities));
  ASSERT_FALSE(L.Failed) << L.Error;
  auto Find = [&L](uint64_t H) { return L.Doc->GetModelSpaceBlock()->FindEntByHandle(H); };
  auto* D2 = dynamic_cast<TkvDXFDimension*>(Find(0xA2));
  auto* D3 = dynamic_cast<TkvDXFDimension*>(Find(0xA3));
  auto* D4 = dynamic_cast<TkvDXFDimension*>(Find(0xA4));
  ASSERT_TRUE(D2 && D3 && D4);
  EXPECT_EQ(D2->GetAssociated(), Find(0xA1));
  // Also shows that the 330,A3 in the reactors block of B1 is not taken for its owner.
  EXPECT_EQ(D3->GetAssociated(), nullptr);
  EXPECT_EQ(D4->GetAssociated(), nullptr);
  // A real file: both of its dimensions measure a line (one of them inside a block).
  std::ifstream F(kvtest::CorpusFile("dxf/dimension_in_block.dxf"), std::ios::binary);
  std::stringstream Text;
  Text << F.rdbuf();
  TDxfLoad C = LoadDxf(Text.str());
  ASSERT_FALSE(C.Failed) << C.Error;
  // Goes through the blocks in order and returns the first entity with the handle, or null if no
  // block holds it. Searching model space alone would miss the dimension that sits inside a block.
  auto InBlocks = [&C](uint64_t H) -> TkvDXFEntity* {
    const TkvDXFGroup* Blocks = C.Doc->GetSection(csBlocks);
    for (int32_t I = 0; I < Blocks->GetCount(); ++I)
      if (TkvDXFEntity* E = Blocks->GetEntity(I)->FindEntByHandle(H)) return E;
    return nullptr;
  };
  for (const auto& [Dimension, Measured] : {std::pair{0xB3, 0xB2}, std::pair{0x9D, 0x9C}}) {
    auto* D = dynamic_cast<TkvDXFDimension*>(InBlocks(Dimension));
    ASSERT_NE(D, nullptr);
    // Needed before the comparison: if the link and the looked-up line were both null, they would
    // compare equal and the test would pass without proving a link.
    ASSERT_NE(D->GetAssociated(), nullptr);
    EXPECT_EQ(D->GetAssociated(), InBlocks(Measured));
  }
}

// A field's evaluator, code, data set and cached value; the field list holds it.
TEST(DXFObjectReaders, FieldsAndTheirList) {
  TDxfLoad L = LoadDxf(ObjectsFile(
      Groups("3,ACAD_FIELDLIST;350,D0"),
      Groups("0,FIELDLIST;5,D0;102,{ACAD_REACTORS;330,C;102,};330,C;100,AcDbIdSet;90,1;330,D1;"
             "100,AcDbFieldList;"
             "0,FIELD;5,D1;102,{ACAD_REACTORS;330,D0;102,};330,D0;100,AcDbField;1,AcVar;"
             "2,\\AcVar Date \\f;90,0;97,1;331,1F;93,1;6,ACFD_KEY;90,2;91,7;330,1E;"
             "7,ACFD_FIELD_VALUE;93,0;90,4;1,value;92,3;310,ABCD;310,EF;140,1.5;301,fmt;98,3")));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFEntity* List = L.Doc->GetFieldList();
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->GetName(), "FIELDLIST");
  // The 330 before the AcDbIdSet marker is the owner; the one after it names field D1, the single
  // member of the list.
  ASSERT_EQ(List->GetCount(), 1);
  auto* F = dynamic_cast<TkvDXFField*>(List->GetEntity(0));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetHandle(), 0xD1u);
  // Group 1 appears again further down as "value", but by then the cached value has begun, so it
  // must not replace the evaluator.
  EXPECT_EQ(F->GetEvaluatorID(), "AcVar");
  EXPECT_EQ(F->GetFieldCode(), "\\AcVar Date \\f");
  // The load built the parts from the code.
  EXPECT_EQ(F->GetExpression(), "Date");
  EXPECT_TRUE(F->GetFormat2Digits());
  ASSERT_EQ(F->ObjectIDs().size(), 1u);
  // Group 97 announces one object and the 331 behind it names that object, 1F.
  EXPECT_EQ(F->ObjectIDs()[0], 0x1F);

  TkvCADExtendedData* S = F->GetDataSet();
  // The four items are the key and the groups 90, 91 and 330 after it. The count in group 93 is
  // not stored.
  ASSERT_EQ(S->GetDataCount(), 4);
  EXPECT_EQ(S->GetDataString(0), "ACFD_KEY");
  EXPECT_EQ(S->GetDataInt(2), 7);
  // Inside the data set a 330 is plain data kept with its code, not an owner.
  EXPECT_EQ(S->GetDataCode(3), 330);
  EXPECT_EQ(S->GetDataInt64(3), 0x1E);

  TkvCADExtendedData* C = F->GetCache();
  // The cache starts at ACFD_FIELD_VALUE. Groups 93 and 92 make no items and the two 310 chunks
  // make one, which leaves seven.
  ASSERT_EQ(C->GetDataCount(), 7);
  EXPECT_EQ(C->GetDataString(0), "ACFD_FIELD_VALUE");
  EXPECT_EQ(C->GetDataInt(1), 4);
  EXPECT_EQ(C->GetDataString(2), "value");
  // Both chunks make one item of the announced size.
  EXPECT_EQ(C->GetDataType(3), edtBinary);
  ASSERT_NE(C->GetDataBinary(3), nullptr);
  // Element 0 is the size: ABCD gives two bytes and EF one, matching the 3 announced by group 92.
  // Element 3 is therefore the last byte, EF.
  EXPECT_EQ(C->GetDataBinary(3)[0], 3);
  EXPECT_EQ(C->GetDataBinary(3)[3], 0xEF);
  EXPECT_EQ(C->GetDataDouble(4), 1.5);
  EXPECT_EQ(C->GetDataString(5), "fmt");
  EXPECT_EQ(C->GetDataCode(6), 98);
}
