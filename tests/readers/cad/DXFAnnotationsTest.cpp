// Readers of the annotation entities that build on other entities: MText, tolerances, leaders.
#include <gtest/gtest.h>

#include "DXFTestSupport.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/entities/Attrib.h"
#include "model/entities/DimStyle.h"
#include "model/entities/MText.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Tolerance.h"

// Turns short lists of DXF group codes and values into a model and checks what the readers leave
// in the entities. TModel loads the entity groups together with the optional table or block
// sections that hold the styles and blocks they name. The tests then fetch entities by their
// position in the list, or through a block, so the order of the groups and of the entities
// matters. Plain values are checked through getters, while text direction and column flow show in
// the box of the laid-out text.
TEST(DXFAnnotations, MTextChunksAndProperties) {
  TGroups Tables{{0, "SECTION"}, {2, "TABLES"},  {0, "TABLE"},  {2, "STYLE"}, {0, "STYLE"},
                 {2, "Mono"},    {3, "txt.shx"}, {0, "ENDTAB"}, {0, "ENDSEC"}};
  // The 3 chunks and the closing 1 are joined in file order, with the \P left as written. The
  // blanks around the style name must not keep it from matching "Mono".
  TModel M({{0, "MTEXT"},
            {3, "chunk 1, "},
            {3, "chunk 2, "},
            {1, "last\\Pline"},
            {7, " Mono "},
            {10, "1"},
            {20, "2"},
            {40, "2.5"},
            {41, "30"},
            {71, "5"},
            {44, "1.5"},
            {73, "2"},
            {50, "45"},
            {0, "MTEXT"},
            {1, "turned"},
            {11, "0"},
            {21, "1"},
            {50, "45"},
            {0, "MTEXT"},
            {1, "plain"},
            // Newer files repeat the frame with other meanings behind group 101.
            {101, "Embedded Object"},
            {70, "1"},
            {10, "1"},
            {11, "9"},
            {40, "920"},
            {44, "920"}},
           Tables);
  auto* A = M.At<TkvDXFMText>(0);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->GetText(), "chunk 1, chunk 2, last\\Pline");
  ASSERT_NE(A->GetStyle(), nullptr);
  EXPECT_EQ(A->GetStyle()->GetName(), "Mono");
  EXPECT_EQ(A->GetPoint(), (TFPoint{1, 2, 0}));
  EXPECT_DOUBLE_EQ(A->GetHeight(), 2.5);
  EXPECT_FLOAT_EQ(A->GetRectWidth(), 30);
  EXPECT_EQ(A->GetAlign(), 5);
  EXPECT_FLOAT_EQ(A->GetLineSpacingFactor(), 1.5f);
  EXPECT_EQ(A->GetLineSpacingStyle(), 2);
  EXPECT_FLOAT_EQ(A->GetAngle(), 45);
  // The angle from 50 alone does not make a direction point.
  EXPECT_FALSE(A->HasPoint1());
  EXPECT_FALSE(A->GetHyphenation());
  // The direction read from the file stands beside the angle.
  auto* B = M.At<TkvDXFMText>(1);
  ASSERT_NE(B, nullptr);
  // Here 11 and 21 come before 50, and the later angle must not discard them.
  EXPECT_TRUE(B->HasPoint1());
  EXPECT_EQ(B->GetPoint1(), (TFPoint{0, 1, 0}));
  // Defaults without the groups.
  auto* C = M.At<TkvDXFMText>(2);
  // The groups behind 101 repeat 10, 40 and 44 with other values. If they were read as the
  // frame's, the height would be 920, the line spacing 920 and the point (1, 0, 0) instead of the
  // defaults below.
  ASSERT_NE(C, nullptr);
  ASSERT_NE(C->GetStyle(), nullptr);
  EXPECT_EQ(C->GetStyle()->GetName(), "STANDARD");
  EXPECT_FLOAT_EQ(C->GetLineSpacingFactor(), 1.0f);
  EXPECT_EQ(C->GetLineSpacingStyle(), 1);
  EXPECT_DOUBLE_EQ(C->GetHeight(), 0);
  EXPECT_EQ(C->GetPoint(), (TFPoint{0, 0, 0}));
}

// A mirrored MText (extrusion -Z) whose file leaves the direction out runs along world X, as
// files leave it out exactly when it is world X; its own X axis would put it on the wrong side.
TEST(DXFAnnotations, MirroredMTextWithoutDirectionRunsAlongWorldX) {
  // Four texts start at x = 10: mirrored without a direction, mirrored with direction -X, mirrored
  // with only an angle, and not mirrored.
  TModel M({{0, "MTEXT"}, {1, "ABC"}, {10, "10"},  {40, "2.5"}, {230, "-1"}, {0, "MTEXT"},
            {1, "ABC"},   {10, "10"}, {40, "2.5"}, {11, "-1"},  {21, "0"},   {230, "-1"},
            {0, "MTEXT"}, {1, "ABC"}, {10, "10"},  {40, "2.5"}, {50, "30"},  {230, "-1"},
            {0, "MTEXT"}, {1, "ABC"}, {10, "10"},  {40, "2.5"}});
  struct TCase {
    bool HasDirection;
    bool RunsRight;
  };
  // One row for each text above, in the same order. The first has a direction although its groups
  // give none, since the reader fills in world X. The third has an angle, so nothing is filled in
  // and it runs along its own X axis, which for extrusion -Z is world -X.
  const TCase Cases[] = {{true, true}, {true, false}, {false, false}, {false, true}};
  for (int32_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    auto* T = M.At<TkvDXFMText>(I);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->HasPoint1(), Cases[I].HasDirection);
    const TFRect B = T->GetBox();
    ASSERT_FALSE(IsBadFRect(B));
    // A text running right lies wholly at or beyond x = 10, one running left wholly at or before
    // it. Taking the smaller or larger side makes the check independent of which one is stored as
    // Left.
    if (Cases[I].RunsRight)
      EXPECT_GE(std::min(B.Left, B.Right), 10 - 1e-6);
    else
      EXPECT_LE(std::max(B.Left, B.Right), 10 + 1e-6);
  }
}

// Columns come behind group 101 in newer files and as "ACAD" extended data in older ones.
TEST(DXFAnnotations, MTextColumns) {
  // The first text has its columns behind 101, where codes change meaning: 41 is the defined
  // height, 44 the column width, 45 the gutter, and each 46 one column height. In the second, a
  // 1070 item names a field and the next item holds its value, so 75 then 1 is the type and 76
  // then 3 the count.
  TModel M({{0, "MTEXT"},
            {1, "a\\Nb"},
            {41, "300"},
            {46, "0"},
            {101, "Embedded Object"},
            {70, "1"},
            {41, "7.5"},
            {71, "2"},
            {72, "2"},
            {44, "140"},
            {45, "20"},
            {73, "0"},
            {74, "0"},
            {46, "40"},
            {46, "0"},
            {0, "MTEXT"},
            {1, "c"},
            {46, "12"},
            {1001, "ACAD"},
            {1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN"},
            {1070, "75"},
            {1070, "1"},
            {1070, "79"},
            {1070, "0"},
            {1070, "76"},
            {1070, "3"},
            {1070, "78"},
            {1070, "0"},
            {1070, "48"},
            {1040, "10"},
            {1070, "49"},
            {1040, "2.5"},
            {1070, "50"},
            {1070, "1"},
            {1040, "5"},
            {1000, "ACAD_MTEXT_COLUMN_INFO_END"},
            {0, "MTEXT"},
            {1, "none"}});
  auto* A = M.At<TkvDXFMText>(0);
  ASSERT_NE(A, nullptr);
  ASSERT_NE(A->GetColumns(), nullptr);
  const TkvMTextColumns& CA = *A->GetColumns();
  EXPECT_EQ(CA.Type, 2);
  EXPECT_EQ(CA.Count, 2);
  EXPECT_DOUBLE_EQ(CA.Width, 140);
  EXPECT_DOUBLE_EQ(CA.Gutter, 20);
  EXPECT_DOUBLE_EQ(CA.DefinedHeight, 7.5);
  // The closing height of 0 is kept as an entry of its own.
  EXPECT_EQ(CA.Heights, (std::vector<double>{40, 0}));
  // The 41 before 101 is still the frame width; the 7.5 behind it went to the defined height.
  EXPECT_FLOAT_EQ(A->GetRectWidth(), 300);
  auto* B = M.At<TkvDXFMText>(1);
  ASSERT_NE(B, nullptr);
  ASSERT_NE(B->GetColumns(), nullptr);
  const TkvMTextColumns& CB = *B->GetColumns();
  EXPECT_EQ(CB.Type, 1);
  EXPECT_EQ(CB.Count, 3);
  EXPECT_DOUBLE_EQ(CB.Width, 10);
  EXPECT_DOUBLE_EQ(CB.Gutter, 2.5);
  // The extended data gives no defined height here; the 12 is the entity's own group 46.
  EXPECT_DOUBLE_EQ(CB.DefinedHeight, 12);
  EXPECT_EQ(CB.Heights, (std::vector<double>{5}));
  auto* C = M.At<TkvDXFMText>(2);
  ASSERT_NE(C, nullptr);
  // A text without column data has no columns object, so callers must test the pointer.
  EXPECT_EQ(C->GetColumns(), nullptr);
}

// Dynamic columns of the defined height without a count flow into as many columns as the
// height needs; older files give the further columns as MTexts of their own, named in the
// first one's extended data, which wrap at the column width and not at their own width (that
// of all columns).
TEST(DXFAnnotations, MTextColumnsFlowAndLinkedColumnsWrapAtTheColumnWidth) {
  const std::string Words = "Lorem ipsum dolor sit amet consetetur sadipscing elitr sed diam "
                            "nonumy eirmod tempor invidunt ut labore et dolore magna aliquyam";
  // The first text has a column count of 0, a column width of 20, a gutter of 1 and a height of
  // 10. B1 names B2 as a further column; both carry the width of all columns, 3 * 20 + 2 * 1 = 62.
  TModel M({{0, "MTEXT"},
            {5, "A1"},
            {1, Words},
            {40, "2.5"},
            {41, "20"},
            {46, "10"},
            {101, "Embedded Object"},
            {70, "1"},
            {41, "10"},
            {71, "2"},
            {72, "0"},
            {44, "20.0"},
            {45, "1.0"},
            {73, "1"},
            {0, "MTEXT"},
            {5, "B1"},
            {1, "first"},
            {10, "0"},
            {20, "-50"},
            {40, "2.5"},
            {41, "62"},
            {1001, "ACAD"},
            {1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN"},
            {1070, "75"},
            {1070, "1"},
            {1070, "76"},
            {1070, "3"},
            {1070, "48"},
            {1040, "20"},
            {1070, "49"},
            {1040, "1"},
            {1000, "ACAD_MTEXT_COLUMN_INFO_END"},
            {1000, "ACAD_MTEXT_COLUMNS_BEGIN"},
            {1070, "47"},
            {1070, "3"},
            {1005, "B2"},
            {1005, "B3"},
            {1000, "ACAD_MTEXT_COLUMNS_END"},
            {0, "MTEXT"},
            {5, "B2"},
            {1, Words},
            {10, "21"},
            {20, "-50"},
            {40, "2.5"},
            {41, "62"}});
  auto* Flowing = M.At<TkvDXFMText>(0);
  ASSERT_NE(Flowing, nullptr);
  // Columns start 20 + 1 = 21 apart and three of them span 62, so a box wider than 63 needs at
  // least a fourth.
  const TFRect F = Flowing->GetBox();
  // Lines of 2.5 stand more than 4 apart: at most two fit a column 10 high.
  EXPECT_GT(F.Right - F.Left, 3 * 21);
  EXPECT_GT(F.Bottom, -10 - 2.5);
  auto* Linked = M.At<TkvDXFMText>(2);
  ASSERT_NE(Linked, nullptr);
  const TFRect L = Linked->GetBox();
  // B2 starts at x = 21 and must wrap at 20, ending by 41. Its own width of 62 would let it reach
  // 83.
  EXPECT_LE(L.Right, 21 + 20 + 1e-6);
  // Wrapped that narrowly, the words run more than 10 below the insertion point at y = -50.
  EXPECT_LT(L.Bottom, -50 - 10);
}

// The two blocks hold the same MText and differ only in name, so hyphenation follows from the
// block name "*T1" and not from a group of the entity.
TEST(DXFAnnotations, MTextInATableBlockHyphenates) {
  auto Block = [](const char* AName) {
    return TGroups{{0, "BLOCK"}, {2, AName}, {70, "1"}, {0, "MTEXT"}, {1, "cell"}, {0, "ENDBLK"}};
  };
  TGroups Blocks = Block("*T1");
  for (const auto& G : Block("*U2"))
    Blocks.push_back(G);
  TModel M({}, BlockSection(Blocks));
  for (const auto& [Name, Hyphen] : {std::pair{"*T1", true}, std::pair{"*U2", false}}) {
    SCOPED_TRACE(Name);
    auto* B = M.L.Doc->BlockByName(Name);
    ASSERT_NE(B, nullptr);
    ASSERT_EQ(B->GetCount(), 1);
    auto* T = dynamic_cast<TkvDXFMText*>(B->GetEntity(0));
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->GetHyphenation(), Hyphen);
  }
}

// Attributes are texts: the text groups reach them, the vertical alignment from 74.
TEST(DXFAnnotations, AttributeDefinitionsTakeTheTextGroups) {
  TGroups Tables{{0, "SECTION"}, {2, "TABLES"},  {0, "TABLE"},  {2, "STYLE"}, {0, "STYLE"},
                 {2, "Mono"},    {3, "txt.shx"}, {0, "ENDTAB"}, {0, "ENDSEC"}};
  // Both 73 and 74 are given, with different values, so that a reader taking the vertical
  // alignment from 73, as a plain TEXT does, would yield 5 instead of 2.
  TModel M({{0, "ATTDEF"},
            {2, "TAG"},
            {1, "default"},
            {7, "Mono"},
            {10, "1"},
            {11, "4"},
            {21, "0"},
            {40, "2"},
            {51, "15"},
            {71, "2"},
            {72, "1"},
            {73, "5"},
            {74, "2"}},
           Tables);
  auto* A = M.At<TkvDXFAttdef>(0);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->GetVAlign(), 2);
  EXPECT_EQ(A->GetHAlign(), 1);
  // The 2 in group 71 is the bit for backward text.
  EXPECT_TRUE(A->GetBackward());
  EXPECT_FLOAT_EQ(A->GetObliqueAngle(), 15);
  ASSERT_NE(A->GetStyle(), nullptr);
  EXPECT_EQ(A->GetStyle()->GetName(), "Mono");
  EXPECT_EQ(A->GetPoint1(), (TFPoint{4, 0, 0}));
}

// Overrides of the dimension style stand in the extended data between the braces, as pairs: a 1070
// with the group code of the overridden variable, then an item with its value.
TEST(DXFAnnotations, ToleranceTextStyleAndOverrides) {
  TGroups Tables{{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"},   {2, "STYLE"},  {0, "STYLE"},
                 {5, "11"},      {2, "Mono"},   {3, "txt.shx"}, {0, "ENDTAB"}, {0, "ENDSEC"}};
  TModel M({{0, "TOLERANCE"},
            {3, "Frames"},
            {10, "1"},
            {20, "2"},
            {11, "0"},
            {21, "1"},
            {1, "\\U+00E9%%v0.1"},
            {1001, "ACAD"},
            {1000, "DSTYLE"},
            {1002, "{"},
            {1070, "40"},
            {1040, "-2"},
            {1070, "140"},
            {1040, "-3"},
            {1070, "176"},
            {1070, "1"},
            {1070, "340"},
            {1005, "11"},
            {1002, "}"}},
           Tables);
  auto* T = M.At<TkvDXFTolerance>(0);
  ASSERT_NE(T, nullptr);
  // The \U+00E9 escape becomes the UTF-8 character, while %%v stays as written.
  EXPECT_EQ(T->GetText(), "\xC3\xA9%%v0.1");
  EXPECT_EQ(T->GetPoint(), (TFPoint{1, 2, 0}));
  EXPECT_EQ(T->GetPoint1(), (TFPoint{0, 1, 0}));
  // The overrides hold -2 and -3; scale and height come out without the sign.
  EXPECT_FLOAT_EQ(T->GetDimScaleOverall(), 2);
  EXPECT_DOUBLE_EQ(T->GetHeight(), 3);
  EXPECT_EQ(T->GetDimlineColor().Color, 1u);
  // Override 340 names the text style by handle, which is why the STYLE entry above carries handle
  // 11.
  ASSERT_NE(T->GetStyle(), nullptr);
  EXPECT_EQ(T->GetStyle()->GetName(), "Mono");
  // The missing dimension style is made.
  ASSERT_NE(T->GetDimStyle(), nullptr);
  EXPECT_EQ(T->GetDimStyle()->GetName(), "Frames");
}
