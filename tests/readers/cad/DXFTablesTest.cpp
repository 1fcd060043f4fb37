/*
 * Loads small DXF texts built in memory and checks what the entries of the TABLES section become
 * in the document. A test lists its groups, LoadDxf reads the resulting text and keeps any error,
 * and Entry finds the object made for a name in the section that should hold it. The load is
 * asserted first, since a failed one leaves nothing useful to look at. The TDxfLoad local owns the
 * document, so the pointers taken from it hold only within that test.
 */
#include <gtest/gtest.h>

#include "DXFTestSupport.h"
#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "model/kvLines.h"
#include "platform/Text.h"

namespace {

// A TABLES section with one table of the given entries (each a list of groups after its 0).
std::string TableFile(const std::string& ATable, const std::vector<TGroups>& AEntries,
                      const TGroups& AHeader = {}) {
  TGroups G;
  // The HEADER section is written only when groups are given, and before TABLES, so that its
  // variables are already read when the entries that depend on them arrive.
  if (!AHeader.empty()) {
    G.insert(G.end(), {{0, "SECTION"}, {2, "HEADER"}});
    G.insert(G.end(), AHeader.begin(), AHeader.end());
    G.push_back({0, "ENDSEC"});
  }
  // The table's own 70 stays 0 however many entries follow, so the expected results cannot depend
  // on a right count there.
  G.insert(G.end(), {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, ATable}, {70, "0"}});
  for (const TGroups& E : AEntries) {
    // In these tables the entry type repeats the table name, so one argument serves for both; the
    // caller's groups start after this 0.
    G.push_back({0, ATable});
    G.insert(G.end(), E.begin(), E.end());
  }
  G.insert(G.end(), {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "EOF"}});
  return DxfText(G);
}

// Gives null when the section is missing, when the name is not found and when the entry is of
// another class, so one ASSERT_NE on the result covers all three.
template <class T> T* Entry(TkvDXFConverter* C, TConvSection S, const std::string& AName) {
  TkvDXFGroup* G = C->GetSection(S);
  return G ? dynamic_cast<T*>(G->FindEntByName(AName)) : nullptr;
}

// Counts names without regard to letter case, which shows duplicates that a lookup by name would
// hide. A missing section counts as 0, because Names returns an empty list for it.
int CountNamed(TkvDXFConverter* C, TConvSection S, const std::string& AName) {
  int N = 0;
  for (const std::string& X : Names(C->GetSection(S)))
    N += Utf8SameText(X, AName);
  return N;
}

} // namespace

TEST(DXFTables, Layers) {
  TDxfLoad L = LoadDxf(TableFile("LAYER", {{{2, "Walls"}, {62, "-7"}, {6, "CONTINUOUS"}},
                                           {{2, "WALLS"}, {62, "3"}},
                                           {{2, "Doors"}, {62, "5"}, {370, "35"}, {290, "0"}}}));
  ASSERT_FALSE(L.Failed) << L.Error;
  auto* W = Entry<TkvDXFLayer>(L.Doc.get(), csLayers, "walls");
  ASSERT_NE(W, nullptr);
  // The first of a name wins; a later one in another letter case is dropped.
  EXPECT_EQ(W->GetName(), "Walls");
  EXPECT_EQ(CountNamed(L.Doc.get(), csLayers, "WALLS"), 1);
  // The sign and the size of group 62 are separate facts: -7 means a layer switched off whose
  // colour is still 7.
  EXPECT_FALSE(W->GetVisible());
  // Walls has no group 370, so -3 is the expected mark of a default weight and not a width.
  EXPECT_EQ(W->GetLineWeight(), -3.0);
  EXPECT_EQ(W->GetColorCAD().Color, 7u);
  auto* D = Entry<TkvDXFLayer>(L.Doc.get(), csLayers, "Doors");
  ASSERT_NE(D, nullptr);
  EXPECT_TRUE(D->GetVisible());
  // Group 370 counts hundredths of a millimetre: 35 gives 0.35.
  EXPECT_DOUBLE_EQ(D->GetLineWeight(), 0.35);
  EXPECT_FALSE(D->GetIsPlotting());
  // The file defines no layer "0", yet the section must hold it, and as its first entry.
  ASSERT_NE(L.Doc->GetSection(csLayers)->GetEntity(0), nullptr);
  EXPECT_EQ(L.Doc->GetSection(csLayers)->GetEntity(0)->GetName(), "0");
}

TEST(DXFTables, LineTypePattern) {
  TDxfLoad L = LoadDxf(TableFile(
      "LTYPE", {{{2, "DASHED"}, {73, "2"}, {40, "0.75"}, {49, "0.5"}, {74, "0"}, {49, "-0.25"}},
                {{2, "EARLY"}, {74, "2"}, {9, "GAS"}, {49, "1.0"}, {46, "0.1"}},
                {{2, "dashed"}, {49, "7"}}}));
  ASSERT_FALSE(L.Failed) << L.Error;
  auto* D = Entry<TkvDXFLineType>(L.Doc.get(), csLTypes, "DASHED");
  ASSERT_NE(D, nullptr);
  ASSERT_NE(D->GetLines(), nullptr);
  // Two 49 groups make two elements; the 74 after the first belongs to that element and adds none.
  // The later "dashed" entry with its 7 must neither replace the pattern nor extend it.
  ASSERT_EQ(D->GetLines()->ElementsCount(), 2);
  EXPECT_DOUBLE_EQ(D->GetLines()->GetElement(0)->Dash, 0.5);
  EXPECT_DOUBLE_EQ(D->GetLines()->GetElement(1)->Dash, -0.25);
  // A 74 before the first 49 fills an element that the 49 leaves behind.
  auto* E = Entry<TkvDXFLineType>(L.Doc.get(), csLTypes, "EARLY");
  ASSERT_NE(E, nullptr);
  // The 74 opens element 0 and the 9 gives it its text; the 49 then starts element 1, which takes
  // the 46 as its scale. One 49 thus yields two elements.
  ASSERT_EQ(E->GetLines()->ElementsCount(), 2);
  EXPECT_EQ(E->GetLines()->GetElement(0)->ComplexType, 2);
  EXPECT_EQ(E->GetLines()->GetElement(0)->Text, "GAS");
  EXPECT_DOUBLE_EQ(E->GetLines()->GetElement(1)->Dash, 1.0);
  EXPECT_DOUBLE_EQ(E->GetLines()->GetElement(1)->Scale, 0.1);
  // The standard line types are still there, in front.
  const std::vector<std::string> N = Names(L.Doc->GetSection(csLTypes));
  // Must stop the test when names are missing, as the lines below index the vector directly.
  ASSERT_GE(N.size(), 3u);
  EXPECT_EQ(N[0], "BYBLOCK");
  EXPECT_EQ(N[1], "BYLAYER");
  EXPECT_EQ(N[2], "CONTINUOUS");
}

TEST(DXFTables, TextStyles) {
  TDxfLoad L = LoadDxf(TableFile("STYLE", {{{2, "NoFont"}, {40, "0"}, {41, "0.8"}, {71, "2"}},
                                           {{2, "Empty"}, {3, ""}, {4, "big.shx"}},
                                           {{2, "Ttf"},
                                            {3, "arial.ttf"},
                                            {50, "15"},
                                            {1001, "ACAD"},
                                            {1000, " Arial "},
                                            {1071, "50331682"}}}));
  ASSERT_FALSE(L.Failed) << L.Error;
  auto* N = Entry<TkvDXFStyle>(L.Doc.get(), csStyles, "NoFont");
  ASSERT_NE(N, nullptr);
  // NoFont has no group 3 at all, and the font then falls back to "txt".
  EXPECT_EQ(N->GetPrimaryFont(), "txt");
  EXPECT_FLOAT_EQ(N->GetWidthFactor(), 0.8f);
  EXPECT_TRUE(N->GetBackward());
  auto* E = Entry<TkvDXFStyle>(L.Doc.get(), csStyles, "Empty");
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->GetPrimaryFont(), SHXDefaultFont);
  EXPECT_EQ(E->GetBigFont(), "big.shx");
  auto* T = Entry<TkvDXFStyle>(L.Doc.get(), csStyles, "Ttf");
  ASSERT_NE(T, nullptr);
  // The name in the extended data wins over the file name of group 3, and the blanks around it are
  // trimmed.
  EXPECT_EQ(T->GetFontName(), "Arial");
  // Nothing but the 1071 of the extended data can supply italic and bold here.
  EXPECT_TRUE(T->GetFontStyle().Contains(fmItalic));
  EXPECT_TRUE(T->GetFontStyle().Contains(fmBold));
  EXPECT_FLOAT_EQ(T->GetObliqueAngle(), 15.0f);
  // STANDARD is not among the entries, so it has to come from the document itself.
  EXPECT_NE(Entry<TkvDXFStyle>(L.Doc.get(), csStyles, "STANDARD"), nullptr);
}

TEST(DXFTables, DimensionStyles) {
  // The style named like $DIMSTYLE starts from the header's values; a missing arrow is the
  // closed-filled block, generated after reading.
  TDxfLoad L = LoadDxf(TableFile(
      "DIMSTYLE",
      {{{105, "1F"}, {2, "Mine"}, {140, "5.0"}, {176, "1"}, {371, "50"}, {77, "1"}},
       {{105, "20"}, {2, "Other"}, {41, "-3"}}},
      {{9, "$DIMSTYLE"}, {2, "Mine"}, {9, "$DIMASZ"}, {40, "7.5"}, {9, "$DIMEXO"}, {40, "1.25"}}));
  ASSERT_FALSE(L.Failed) << L.Error;
  auto* M = Entry<TkvDXFDimensionStyle>(L.Doc.get(), csDimStyles, "Mine");
  ASSERT_NE(M, nullptr);
  // A DIMSTYLE entry carries its handle in group 105, in hexadecimal like other handles.
  EXPECT_EQ(M->GetHandle(), 0x1Fu);
  // Mine has no 41 or 42 of its own, so 7.5 and 1.25 can only come from $DIMASZ and $DIMEXO.
  EXPECT_DOUBLE_EQ(M->GetArrowSize(), 7.5);
  EXPECT_DOUBLE_EQ(M->GetExtLineOffset(), 1.25);
  EXPECT_DOUBLE_EQ(M->GetTextHeight(), 5.0);
  EXPECT_EQ(M->GetDIMCLRD().Color, 1u);
  // Group 371 is in hundredths too: 50 gives 0.5.
  EXPECT_DOUBLE_EQ(M->GetDIMLWD(), 0.5);
  EXPECT_EQ(M->GetTextPosVert(), pvAbove);
  auto* O = Entry<TkvDXFDimensionStyle>(L.Doc.get(), csDimStyles, "Other");
  ASSERT_NE(O, nullptr);
  EXPECT_NE(O->GetArrowSize(), 7.5); // not the header's
  EXPECT_EQ(O->GetArrowType(), 0);
  const std::vector<std::string> B = Names(L.Doc->GetSection(csBlocks));
  EXPECT_NE(std::find(B.begin(), B.end(), "_CLOSEDFILLED"), B.end());
}

TEST(DXFTables, ViewportsAndBlockRecords) {
  // Written out by hand because TableFile makes one table only, and this file needs two.
  TDxfLoad L = LoadDxf(DxfText({{0, "SECTION"},
                                {2, "TABLES"},
                                {0, "TABLE"},
                                {2, "VPORT"},
                                {0, "VPORT"},
                                {2, "*Active"},
                                {12, "5"},
                                {22, "6"},
                                {40, "20"},
                                {41, "1.5"},
                                {51, "30"},
                                {0, "ENDTAB"},
                                {0, "TABLE"},
                                {2, "BLOCK_RECORD"},
                                {0, "BLOCK_RECORD"},
                                {5, "1A"},
                                {2, ""},
                                {0, "BLOCK_RECORD"},
                                {5, "1B"},
                                {2, "*D"},
                                {0, "BLOCK_RECORD"},
                                {5, "1C"},
                                {2, "*Model_Space"},
                                {0, "ENDTAB"},
                                {0, "ENDSEC"},
                                {0, "EOF"}}));
  ASSERT_FALSE(L.Failed) << L.Error;
  auto* V = Entry<TkvDXFVport>(L.Doc.get(), csVPorts, "*ACTIVE");
  ASSERT_NE(V, nullptr);
  // The entry gives no view direction, so the view looks along Z, straight down on the plan.
  EXPECT_EQ(V->GetViewDirection(), (TFPoint{0, 0, 1}));
  EXPECT_EQ(V->GetViewCenterPoint(), (TFPoint{5, 6, 0}));
  EXPECT_DOUBLE_EQ(V->GetViewHeight(), 20);
  EXPECT_DOUBLE_EQ(V->GetViewTwistAngle(), 30);
  // Compares pointers: the active viewport must be the very object in the section, not a second
  // one with equal values.
  EXPECT_EQ(L.Doc->GetActiveVPort(), V);
  const std::vector<std::string> Blocks = Names(L.Doc->GetSection(csBlocks));
  // The first record is named after its handle: 5 holds 1A, which gives *U$1A.
  EXPECT_NE(std::find(Blocks.begin(), Blocks.end(), "*U$1A"), Blocks.end());
  // "*D" gets the count of blocks the section held when it was read.
  EXPECT_NE(std::find(Blocks.begin(), Blocks.end(), "*D1"), Blocks.end());
  // The *Model_Space record is tied to the document's model space block, which therefore reports
  // the record's handle 1C.
  EXPECT_EQ(L.Doc->GetModelSpaceBlock()->GetBlockRecord()->GetHandle(), 0x1Cu);
}
