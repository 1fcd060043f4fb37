/*
 * Loads small drawings with a HEADER section and checks what the variables leave in the document's
 * header record, and how they affect whatever is read after that section. LoadHeader wraps a list
 * of variables in a complete file whose single entity carries a comment, so one load shows both
 * the stored values and how later text is decoded. The handle seed test writes its own file
 * because it needs two entities, one with a handle and one without.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DXFTestSupport.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainersBlock.h"
#include "model/entities/Line.h"
#include "readers/cad/dxf/DXFHeader.h"

namespace {

// A HEADER with the variables, then an entity with a comment (entity readers keep comments).
TDxfLoad LoadHeader(const TGroups& AVariables, const std::string& AComment = "x") {
  TStandInRow<TkvDXFLine> Row("LINE");
  TGroups G{{0, "SECTION"}, {2, "HEADER"}};
  G.insert(G.end(), AVariables.begin(), AVariables.end());
  // The 999 comment sits inside the LINE, after the header's ENDSEC, so it is decoded with the
  // version and code page the header has settled by then.
  G.insert(G.end(), {{0, "ENDSEC"},
                     {0, "SECTION"},
                     {2, "ENTITIES"},
                     {0, "LINE"},
                     {999, AComment},
                     {0, "ENDSEC"},
                     {0, "EOF"}});
  TDxfLoad L = LoadDxf(DxfText(G));
  // EXPECT and not ASSERT: a fatal assertion needs a function returning void, and this one returns
  // the load. Callers therefore carry on after a failed load.
  EXPECT_FALSE(L.Failed) << L.Error;
  return L;
}

} // namespace

TEST(DXFHeader, VariableNamesIgnoreCase) {
  // The result is an index and 0 is a valid one, so a miss has to be tested against -1.
  EXPECT_EQ(FindHeaderVariable("$ACADVER"), 24);
  EXPECT_EQ(FindHeaderVariable("$acadver"), 24);
  EXPECT_EQ(FindHeaderVariable("$HANDSEED"), 0);
  EXPECT_EQ(FindHeaderVariable("$DIMSAH"), 55);
  EXPECT_EQ(FindHeaderVariable("$NOSUCH"), -1);
}

TEST(DXFHeader, VersionDecidesTheTextsAfterTheSection) {
  // The section's own texts decode with the code page from before it (the system page, 1252).
  TDxfLoad L =
      LoadHeader({{9, "$ACADVER"}, {1, "AC1021"}, {9, "$CLAYER"}, {8, "\xC4\xE5"}}, "\xC3\xA9");
  EXPECT_EQ(L.Doc->GetHeadVarStruct().Version, acR2007);
  // C4 and E5 are one letter each in 1252 but no valid UTF-8 sequence, so this fails if AC1021
  // switches the decoding while the section is still being read.
  EXPECT_EQ(L.Doc->GetHeadVarStruct().CLayer, "Äå");
  EXPECT_EQ(L.FileInfo, "É"); // the comment after it: UTF-8
  // A version newer than any known reads as the newest.
  TDxfLoad N = LoadHeader({{9, "$acadver"}, {1, "AC1032"}}, "\xC3\xA9");
  EXPECT_EQ(N.Doc->GetHeadVarStruct().Version, acR2013);
  EXPECT_EQ(N.FileInfo, "É");
  // An older unknown or a malformed version text leaves the version.
  TDxfLoad O = LoadHeader({{9, "$ACADVER"}, {1, "AC1000"}, {9, "$ACADVER"}, {1, "nonsense"}});
  EXPECT_EQ(O.Doc->GetHeadVarStruct().Version, DefaultHeadVarStruct.Version);
}

// Each case loads a file of its own, so nothing passes from one case to the next. Positive line
// weights are hundredths (35 gives 0.35), while -1 stays as it is; a line-type scale of 0 becomes
// 1, but -2 is kept.
TEST(DXFHeader, Variables) {
  struct TCase {
    const char* Name;
    TGroups Groups;
    std::function<void(const TkvHeadVarStruct&)> Check;
  } Cases[] = {
      {"code page",
       {{9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}},
       [](const TkvHeadVarStruct& H) { EXPECT_EQ(H.CodePage, 1252); }},
      {"empty code page keeps it",
       {{9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}, {9, "$DWGCODEPAGE"}, {3, ""}},
       [](const TkvHeadVarStruct& H) { EXPECT_EQ(H.CodePage, 1251); }},
      {"line-type scale 0",
       {{9, "$LTSCALE"}, {40, "0"}},
       [](const TkvHeadVarStruct& H) { EXPECT_EQ(H.LTScale, 1.0); }},
      {"line-type scale -2",
       {{9, "$LTSCALE"}, {40, "-2"}},
       [](const TkvHeadVarStruct& H) { EXPECT_EQ(H.LTScale, -2.0); }},
      {"empty arrow block",
       {{9, "$DIMBLK"}, {1, ""}},
       [](const TkvHeadVarStruct& H) { EXPECT_EQ(H.DimProps.Arrows.Blk, 0); }},
      {"unknown arrow block",
       {{9, "$DIMBLK1"}, {1, "MYARROW"}},
       [](const TkvHeadVarStruct& H) { EXPECT_EQ(H.DimProps.Arrows.Blk1, 19); }},
      {"standard arrow block",
       {{9, "$DIMLDRBLK"}, {1, "_DOT"}},
       [](const TkvHeadVarStruct& H) { EXPECT_EQ(H.DimProps.Arrows.LrBlk, 3); }},
      {"line weight 35",
       {{9, "$CELWEIGHT"}, {370, "35"}},
       [](const TkvHeadVarStruct& H) { EXPECT_DOUBLE_EQ(H.CELWeight, 0.35); }},
      {"line weight -1",
       {{9, "$CELWEIGHT"}, {370, "-1"}},
       [](const TkvHeadVarStruct& H) { EXPECT_DOUBLE_EQ(H.CELWeight, -1); }},
      {"slots carry over",
       {{9, "$INSBASE"}, {10, "1"}, {20, "2"}, {30, "5"}, {9, "$EXTMIN"}, {10, "3"}, {20, "4"}},
       [](const TkvHeadVarStruct& H) {
         EXPECT_EQ(H.InsBase.Z, 5.0);
         EXPECT_EQ(H.ExtMim.X, 3.0);
         EXPECT_EQ(H.ExtMim.Y, 4.0);
         // $EXTMIN has no group 30 here: its Z is the 5 left in the slot by $INSBASE, as reading a
         // new variable does not clear the slots.
         EXPECT_EQ(H.ExtMim.Z, 5.0);
       }},
      {"dimension variables",
       {{9, "$DIMSTYLE"},
        {2, " ISO "},
        {9, "$DIMTIH"},
        {70, "1"},
        {9, "$DIMTOH"},
        {70, "2"},
        {9, "$DIMCLRD"},
        {70, "3"},
        {9, "$DIMLWD"},
        {70, "50"},
        {9, "$DIMTXSTY"},
        {7, "ROMANS"}},
       [](const TkvHeadVarStruct& H) {
         EXPECT_EQ(H.DimStyle, "ISO");
         EXPECT_TRUE(H.DimProps.Tih);
         // The value 2 ends as false where 1 gives true, so these flags are not a plain test for
         // nonzero.
         EXPECT_FALSE(H.DimProps.Toh);
         EXPECT_EQ(H.DimProps.ClrD.Color, 3u);
         EXPECT_DOUBLE_EQ(H.DimProps.LwD, 0.5);
         EXPECT_EQ(H.DimTextStyle, "ROMANS");
       }},
      {"modes",
       {{9, "$ATTMODE"},
        {70, "2"},
        {9, "$TILEMODE"},
        {70, "0"},
        {9, "$MEASUREMENT"},
        {70, "1"},
        {9, "$CECOLOR"},
        {62, "5"},
        {9, "$UNKNOWN"},
        {70, "7"}},
       [](const TkvHeadVarStruct& H) {
         EXPECT_EQ(H.AttMode, attEnable);
         EXPECT_EQ(H.TileMode, 0);
         EXPECT_TRUE(H.Measurement);
         // $UNKNOWN follows with a 70 of 7, which must not disturb the variables read before it.
         EXPECT_EQ(H.CEColor.Color, 5u);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDxfLoad L = LoadHeader(C.Groups);
    C.Check(L.Doc->GetHeadVarStruct());
  }
}

// Handles are hexadecimal, so the seed is 0x20000. It must be in force before the first entity is
// numbered.
TEST(DXFHeader, HandleSeedAppliesAtOnce) {
  TStandInRow<TkvDXFLine> Row("LINE");
  TDxfLoad L = LoadDxf(DxfText({{0, "SECTION"},
                                {2, "HEADER"},
                                {9, "$HANDSEED"},
                                {5, "20000"},
                                {0, "ENDSEC"},
                                {0, "SECTION"},
                                {2, "ENTITIES"},
                                {0, "LINE"},
                                {0, "LINE"},
                                {5, "30000"},
                                {0, "ENDSEC"},
                                {0, "EOF"}}));
  // Fatal here, since the lines below dereference the entities of the loaded document.
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFEntity* Generated = L.Doc->GetModelSpaceBlock()->GetEntity(0);
  // The line without a handle is numbered above the seed, the other keeps its own.
  EXPECT_GT(Generated->GetHandle(), 0x20000u);
  EXPECT_EQ(L.Doc->GetModelSpaceBlock()->GetEntity(1)->GetHandle(), 0x30000u);
  // A handle read from the file also raises the maximum when it lies above the seed; otherwise a
  // handle generated later could repeat 0x30000.
  EXPECT_GT(L.Doc->GetMaxHandle(), 0x30000u);
}
