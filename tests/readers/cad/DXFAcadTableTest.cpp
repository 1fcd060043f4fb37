// The ACAD_TABLE and TABLESTYLE readers: the grid's sizes, the cell cursor, the table styles.
#include <gtest/gtest.h>

#include "DXFTestSupport.h"
#include "model/DXFContainers.h"
#include "model/entities/AcadTable.h"
#include "readers/cad/dxf/DXFAcadTable.h"

namespace {

TGroups TableGroups(const TGroups& ABody) {
  TGroups G{{0, "ACAD_TABLE"}, {5, "F1"}, {100, "AcDbEntity"}, {100, "AcDbBlockReference"},
            {10, "0"},         {20, "0"}, {100, "AcDbTable"}};
  G.insert(G.end(), ABody.begin(), ABody.end());
  return G;
}

TkvDXFAcadTable* TableOf(const TModel& M) {
  return dynamic_cast<TkvDXFAcadTable*>(M.L.Doc->GetModelSpaceBlock()->FindEntByHandle(0xF1));
}

std::string TextAt(TkvDXFAcadTable* T, int32_t ACol, int32_t ARow) {
  const TkvAcadTableCell* C = T->FindCell(ACol, ARow);
  return C ? C->GetText() : "<none>";
}

} // namespace

TEST(DXFAcadTable, SizesAndCellsInRowOrder) {
  TGroups Body{{90, "0"},
               {91, "2"},
               {92, "3"},
               {141, "4"},
               {141, "5"},
               {142, "10"},
               {142, "11"},
               {142, "12"},
               // After the widths, before the first 171: the first cell of the current row.
               {1, "pre "}};
  for (int I = 0; I < 6; ++I)
    Body.insert(Body.end(), {{171, "1"}, {1, "c" + std::to_string(I)}, {3, "+"}});
  TModel M(TableGroups(Body));
  TkvDXFAcadTable* T = TableOf(M);
  ASSERT_NE(T, nullptr);
  ASSERT_EQ(T->GetNumRows(), 2);
  ASSERT_EQ(T->GetNumCols(), 3);
  EXPECT_DOUBLE_EQ(T->GetRowHeight(1), 5);
  EXPECT_DOUBLE_EQ(T->GetColWidth(2), 12);
  EXPECT_EQ(TextAt(T, 0, 0), "pre c0+");
  EXPECT_EQ(TextAt(T, 1, 0), "c1+");
  EXPECT_EQ(TextAt(T, 2, 0), "c2+");
  EXPECT_EQ(TextAt(T, 0, 1), "c3+");
  EXPECT_EQ(TextAt(T, 2, 1), "c5+");
  EXPECT_TRUE(T->FindCell(2, 1)->GetIsTextType());
  // Without 342 there is no table style.
  EXPECT_EQ(T->GetStyleRef(), nullptr);
}

// A style or text style the file names and lacks leaves nothing behind: the placeholders go with
// the reader.
TEST(DXFAcadTable, UnresolvedStylesLeaveNoPlaceholder) {
  TModel M(TableGroups({{91, "1"},
                        {92, "1"},
                        {342, "7F"},
                        {141, "1"},
                        {142, "1"},
                        {171, "1"},
                        {7, "NoSuchStyle"},
                        {1, "x"}}));
  TkvDXFAcadTable* T = TableOf(M);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetStyleRef(), nullptr);
  ASSERT_NE(T->FindCell(0, 0), nullptr);
  const TkvDXFEntity* S = T->FindCell(0, 0)->GetCellProps().GetTextStyleRef();
  EXPECT_TRUE(S == nullptr || !S->IsLinkObject());
}

TEST(DXFAcadTable, GroupsWithoutTheirTarget) {
  // 92 before "AcDbTable" counts nothing; cell groups of a table without columns have no cell.
  TGroups G{{0, "ACAD_TABLE"},  {5, "F1"},   {91, "1"},          {92, "4"},
            {171, "1"},         {1, "lost"}, {63, "3"},          {141, "2"},
            {0, "ACAD_TABLE"},  {5, "F2"},   {100, "AcDbTable"}, {91, "2000000000"},
            {92, "2000000000"}, {141, "1"}};
  TModel M(G);
  TkvDXFAcadTable* T = TableOf(M);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetNumCols(), 0);
  auto* H = dynamic_cast<TkvDXFAcadTable*>(M.L.Doc->GetModelSpaceBlock()->FindEntByHandle(0xF2));
  ASSERT_NE(H, nullptr);
  // Counts beyond what the file can hold are cut to it.
  EXPECT_LT(int64_t(H->GetNumRows()) * std::max(H->GetNumCols(), 1), 1000);
}

TEST(DXFAcadTable, TableStyleCellStylesInOrder) {
  TDxfDocPtr Doc = NewDxfDoc();
  TdxfAcadTableStyle R;
  auto* S = NewEntity<TkvDXFAcadTableStyle>();
  R.SetEnt(S, true);
  DxfReadProperties(R,
                    {{40, "0.5"},
                     {62, "5"},
                     {7, "Standard"},
                     {140, "2"},
                     {7, "Standard"},
                     {140, "3"},
                     {63, "4"},
                     {7, "Standard"},
                     {140, "4"},
                     {7, "Standard"},
                     {140, "6"},
                     {280, "1"}},
                    Doc.get());
  EXPECT_DOUBLE_EQ(S->GetHorzCellMargin(), 0.5);
  EXPECT_TRUE(S->GetTitleSuppressed());
  EXPECT_DOUBLE_EQ(S->GetCellStyle(cttData)->GetTextHeight(), 2);
  EXPECT_DOUBLE_EQ(S->GetCellStyle(cttTitle)->GetTextHeight(), 3);
  // A fourth 7 stays with the header style.
  EXPECT_DOUBLE_EQ(S->GetCellStyle(cttHeader)->GetTextHeight(), 6);
  // A colour before the first 7 is the data style's.
  EXPECT_EQ(S->GetCellStyle(cttData)->GetTextColor().Color, 5u);
  EXPECT_EQ(S->GetCellStyle(cttTitle)->GetFillColor().Color, 4u);
  EXPECT_NE(S->GetCellStyle(cttHeader)->GetTextStyleRef(), nullptr);
}
