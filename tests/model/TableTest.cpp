/*
 * Checks tolerances, fields and tables by building them in an in-memory document, loading them and
 * reading back the result. Tolerances and tables draw themselves into a block when the document
 * loads them, so their tests walk that block's children and compare frames, lines, fills and
 * texts. Tables take their cell text from a field where one is set, which ties the field tests to
 * the generator tests. Settings have to be made before the load that is meant to show them, and
 * loading again refills the same block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/ExtData.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/TextTestFonts.h"
#include "model/entities/AcadTable.h"
#include "model/entities/AcadTableGenerator.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Field.h"
#include "model/entities/Line.h"
#include "model/entities/MText.h"
#include "model/entities/Polyline.h"
#include "model/entities/Solid.h"
#include "model/entities/Tolerance.h"
#include "model/entities/Vertex.h"
#include "platform/Exception.h"

using namespace texttest;

namespace {

TkvColorCAD IndexColor(uint32_t I) {
  TkvColorCAD C;
  C.Color = I;
  return C;
}

// Looks at direct children and also accepts types derived from T. A null owner gives an empty
// list, so a missing block fails the size check of the test instead of crashing it.
template <class T> std::vector<T*> Children(const TkvDXFEntity* AOwner) {
  std::vector<T*> R;
  for (int32_t I = 0; AOwner && I < AOwner->GetCount(); ++I)
    if (auto* E = dynamic_cast<T*>(AOwner->GetEntity(I))) R.push_back(E);
  return R;
}

// A table in a document with the box font as its text style.
struct TTableDoc : TTextDoc {
  TkvDXFStyle* Box = Style("BOX", "mtxtest");
  TkvEntityPtr<TkvDXFAcadTable> Table(int32_t ACols, int32_t ARows, double AWidth = 10,
                                      double AHeight = 4) {
    auto T = MakeEntity<TkvDXFAcadTable>();
    Doc->DoCreate(T.get());
    T->Resize(ACols, ARows);
    // The expected coordinates below rest on these sizes: a 2 x 2 table of 10 by 4 cells spans x
    // from 0 to 20 and y from 0 down to -8.
    for (int32_t I = 0; I < ACols; ++I)
      T->SetColWidth(I, AWidth);
    for (int32_t I = 0; I < ARows; ++I)
      T->SetRowHeight(I, AHeight);
    return T;
  }
  // Generates the table's block and answers its lines as (x1, y1, x2, y2).
  TkvDXFBlock* Generate(TkvDXFAcadTable* T) {
    // Hands back the block itself, for Segments or Children to read. A later load of the same
    // table replaces its contents, so pointers to its children should not be kept across calls.
    Doc->Loads(T);
    return T->GetBlock();
  }
};

struct TSeg {
  double X1, Y1, X2, Y2;
  friend bool operator<(const TSeg& A, const TSeg& B) {
    return std::tie(A.X1, A.Y1, A.X2, A.Y2) < std::tie(B.X1, B.Y1, B.X2, B.Y2);
  }
  // Compares exactly, which works because the borders lie on sums of whole-number widths and
  // heights.
  friend bool operator==(const TSeg&, const TSeg&) = default;
};

std::vector<TSeg> Segments(const TkvDXFBlock* B) {
  std::vector<TSeg> R;
  // A solid can pass as a line too, so without the type check below the cell fills would be
  // counted as borders.
  for (const TkvDXFLine* L : Children<TkvDXFLine>(B))
    if (!dynamic_cast<const TkvDXFSolid*>(L))
      R.push_back({L->GetPoint().X, L->GetPoint().Y, L->GetPoint1().X, L->GetPoint1().Y});
  // Sorting by x1, y1, x2, y2 makes the result independent of the order of generation. Expected
  // lists must be written in that order, so y -8 stands before -4.
  std::sort(R.begin(), R.end());
  return R;
}

} // namespace

// ---- tolerances ----

TEST(Tolerance, DimensionStyleDefaultsAndFrameCells) {
  TTableDoc D;
  auto* Std = dynamic_cast<TkvDXFDimensionStyle*>(D.Doc->DimensionStyleByName("STANDARD"));
  ASSERT_NE(Std, nullptr);
  Std->SetTextHeight(2.5);
  Std->SetTextOffset(0.625);
  auto T = MakeEntity<TkvDXFTolerance>();
  T->SetStyle(D.Box);
  T->SetText("AB%%vC");
  T->SetDimScaleOverall(2);
  T->SetPoint({10, 20, 0});
  // The tolerance has neither a dimension style nor a height of its own here, so loading has to
  // supply STANDARD and its 2.5.
  D.Doc->Loads(T.get());
  EXPECT_EQ(T->GetDimStyle(), Std);
  EXPECT_DOUBLE_EQ(T->GetHeight(), 2.5);
  EXPECT_DOUBLE_EQ(T->GetPoint().X, 10);
  EXPECT_DOUBLE_EQ(T->GetPoint().Y, 20);
  const TkvDXFBlock* B = T->GetTextBlock();
  const auto Runs = Children<TkvDXFText>(B);
  ASSERT_FALSE(Runs.empty());
  // The runs are 5 high: the style's 2.5 times the overall scale of 2. The entity's own height
  // stays unscaled.
  for (const TkvDXFText* R : Runs)
    EXPECT_DOUBLE_EQ(R->GetHeight(), 5);
  // One frame of a cell high and a separator line in the frame colour.
  const auto Frames = Children<TkvDXFPolyline>(B);
  ASSERT_EQ(Frames.size(), 1u);
  // The limits start far outside the drawing, so the first vertex replaces both.
  double Top = -1e9, Bottom = 1e9;
  for (int32_t I = 0; I < Frames[0]->GetCount(); ++I)
    if (auto* V = dynamic_cast<TkvDXFVertex*>(Frames[0]->GetEntity(I))) {
      Top = std::max(Top, V->GetPoint().Y);
      Bottom = std::min(Bottom, V->GetPoint().Y);
    }
  EXPECT_DOUBLE_EQ(Top - Bottom, 10);
  EXPECT_EQ(Children<TkvDXFLine>(B).size(), 1u);
  // An R14 document gets the later frames too, and stays R14.
  D.Doc->GetPHeadVarStruct()->Version = uint8_t(acR14);
  D.Doc->Loads(T.get());
  EXPECT_EQ(D.Doc->GetHeadVarStruct().Version, uint8_t(acR14));
  // Still one frame after the second load: the block was refilled, not added to, and B is still
  // valid.
  ASSERT_EQ(Children<TkvDXFPolyline>(B).size(), 1u);
  const TFRect FB = Children<TkvDXFPolyline>(B)[0]->GetBox();
  EXPECT_NEAR(FB.Top - FB.Bottom, 10, 1e-9);

  // The gap: the entity's own, or DIMGAP when set to (about) 0.
  T->SetGAP(1.5);
  EXPECT_DOUBLE_EQ(T->GetGAP(), 1.5);
  // Zero removes the entity's own gap, so the next reading is the 0.625 set as the style's text
  // offset above.
  T->SetGAP(0);
  EXPECT_FALSE(T->HasOwnGAP());
  EXPECT_DOUBLE_EQ(T->GetGAP(), 0.625);

  // A copy keeps the dimension settings.
  auto C = MakeEntity<TkvDXFTolerance>();
  // A gap that differs from the style's shows that the copy takes the entity's own value.
  T->SetGAP(3);
  C->AssignEntity(T.get());
  EXPECT_EQ(C->GetDimStyle(), Std);
  EXPECT_FLOAT_EQ(C->GetDimScaleOverall(), 2);
  EXPECT_DOUBLE_EQ(C->GetGAP(), 3);
}

TEST(Tolerance, FramesOfSeveralLinesWithSymbols) {
  // Two frame lines ("^J"), symbol fonts that are not installed, and separators: one frame per
  // line, one separator per "%%v", everything in the frame colour.
  TTableDoc D;
  auto T = MakeEntity<TkvDXFTolerance>();
  T->SetStyle(D.Box);
  T->SetHeight(1);
  T->SetDimlineColor(IndexColor(2));
  // The first line holds two "%%v" and the second holds one, which makes the three separators
  // counted below.
  T->SetText("{\\Fgdt;j}%%v{\\Fgdt;n}0.5{\\Fgdt;m}%%vA^J{\\Fgdt;u}%%v0.1");
  D.Doc->Loads(T.get());
  const TkvDXFBlock* B = T->GetTextBlock();
  const auto Frames = Children<TkvDXFPolyline>(B);
  const auto Lines = Children<TkvDXFLine>(B);
  EXPECT_EQ(Frames.size(), 2u);
  EXPECT_EQ(Lines.size(), 3u);
  for (const TkvDXFPolyline* F : Frames)
    EXPECT_EQ(F->GetColorCAD().Color, 2u);
  // Missing symbol fonts must still leave a usable box.
  EXPECT_FALSE(IsBadFRect(T->GetBox()));
}

TEST(Tolerance, ExtendedDataNamesTheOverrides) {
  TTableDoc D;
  auto T = MakeEntity<TkvDXFTolerance>();
  T->SetHeight(1.25);
  T->SetDimlineColor(IndexColor(3));
  TkvCADExtendedData X;
  ASSERT_TRUE(T->GetExtData(&X));
  // Stops the test here if the list is too short, since the checks below read by position.
  ASSERT_GE(X.GetDataCount(), 9);
  EXPECT_EQ(X.GetDataString(0), "ACAD");
  EXPECT_EQ(X.GetDataString(1), "DSTYLE");
  EXPECT_EQ(X.GetDataString(2), "{");
  // An override is stored as two items, a number and then its value: 176 is followed by colour 3.
  EXPECT_EQ(X.GetDataInt16(3), 176);
  EXPECT_EQ(X.GetDataInt16(4), 3);
  EXPECT_EQ(X.GetDataString(X.GetDataCount() - 1), "}");
  // The height is the last override, so its value stands right before the closing brace.
  EXPECT_DOUBLE_EQ(X.GetDataDouble(X.GetDataCount() - 2), 1.25);
}

// ---- fields ----

TEST(Field, FieldCodesAndTheirParts) {
  struct TCase {
    const char* Evaluator;
    const char* Expression;
    const char* Code; // read from a file; empty: built from the parts
    bool Format;
    const char* WantCode;
    const char* WantExpression;
    bool WantFormat;
  } Cases[] = {
      {"AcVar", "Date", "", false, "\\AcVar (Date)", "Date", false},
      {"AcExpr", "1+2", "", false, "\\AcExpr 1+2", "1+2", false},
      {"AcVar", "Date", "", true, "\\AcVar (Date) \\f", "Date", true},
      {"AcVar", "", "\\AcVar Date \\f", false, "\\AcVar Date \\f", "Date", true},
      {"AcVar", "", "  \\AcVar (Login)  ", false, "  \\AcVar (Login)  ", "Login", false},
  };
  // Without a stored code the parts make one: AcVar puts the expression in brackets, AcExpr leaves
  // it bare, and the format flag adds "\f". A stored code is kept as it is, outer blanks included,
  // and the parts are read from it, so "\AcVar Date \f" yields Date and switches the flag on.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.WantCode);
    auto F = MakeEntity<TkvDXFField>();
    F->SetEvaluatorID(C.Evaluator);
    F->SetExpression(C.Expression);
    F->SetFieldCode(C.Code);
    F->SetFormat2Digits(C.Format);
    F->Loaded(nullptr);
    EXPECT_EQ(F->GetFieldCode(), C.WantCode);
    EXPECT_EQ(F->GetExpression(), C.WantExpression);
    EXPECT_EQ(F->GetFormat2Digits(), C.WantFormat);
  }
  auto F = MakeEntity<TkvDXFField>();
  F->SetEvaluatorID("AcVar");
  F->SetExpression("Author");
  F->SetOverflowFieldCode("x");
  F->Loaded(nullptr);
  // The overflow text follows the built code in quotes.
  EXPECT_EQ(F->GetFieldCode(), "\\AcVar (Author) \"x\"");
}

TEST(Field, ListDropsRemovedChildrenAndCopiesStayApart) {
  TTableDoc D;
  auto List = MakeEntity<TkvDXFFieldList>();
  auto* Parent = AddChild(List.get(), MakeEntity<TkvDXFField>());
  auto* Child = AddChild(List.get(), MakeEntity<TkvDXFField>());
  Child->GetCache()->AddString(301, "12.5", 1000);
  Parent->ChildFields().push_back(Child);
  Parent->ChildFields().push_back(Parent); // a corrupt self reference
  auto* Copy = AddChild(List.get(), MakeEntity<TkvDXFField>());
  Copy->AssignEntity(Parent);
  // Two children were listed, but the self reference is not copied, which leaves one.
  ASSERT_EQ(Copy->ChildFields().size(), 1u);
  // The child is copied along with its parent. It is a separate object with the same cached text.
  EXPECT_NE(Copy->ChildFields()[0], Child);
  std::string S;
  EXPECT_TRUE(Copy->ChildFields()[0]->GetCachedText(S));
  EXPECT_EQ(S, "12.5");
  ASSERT_TRUE(List->RemoveEntity(Child));
  EXPECT_EQ(std::count(Parent->ChildFields().begin(), Parent->ChildFields().end(), Child), 0);
  // Removing the child took it from the list's ownership, so the test has to free it.
  Child->Free();
}

// ---- tables ----

TEST(AcadTable, CellsSizesMergesAndOverrides) {
  TTableDoc D;
  auto T = MakeEntity<TkvDXFAcadTable>();
  D.Doc->DoCreate(T.get());
  EXPECT_THROW(T->GetCell(0, 0), EListError);
  const double TS = D.Doc->GetHeadVarStruct().TextSize;
  // There are no columns yet, so this is the default size. With a text size of 2.5 it would be 10
  // * 2.62 = 26.2, and a row would be 2.62 high. A negative index gives 0 instead.
  EXPECT_DOUBLE_EQ(T->GetColWidth(3), 10 * (TS + 0.12));
  EXPECT_DOUBLE_EQ(T->GetRowHeight(0), TS + 0.12);
  EXPECT_DOUBLE_EQ(T->GetColWidth(-1), 0);

  T->Resize(4, 4);
  // Cells are addressed by column first, then row. Without a table style the row decides the type:
  // title, header, then data.
  EXPECT_EQ(T->GetCell(0, 0)->GetCellType(), cttTitle);
  EXPECT_EQ(T->GetCell(0, 1)->GetCellType(), cttHeader);
  EXPECT_EQ(T->GetCell(0, 3)->GetCellType(), cttData);
  EXPECT_EQ(T->GetCell(9, 9), T->GetCell(3, 3)); // clamped into the grid

  for (int32_t I = 0; I < 4; ++I)
    T->SetRowHeight(I, 1 + I);
  T->InsertRow(2);
  EXPECT_EQ(T->GetNumRows(), 5);
  // The rows were 1, 2, 3 and 4 high, and the inserted row has the 3 of the row whose place it
  // takes.
  EXPECT_DOUBLE_EQ(T->GetRowHeight(2), 3);
  // Cells below the insertion must learn their new row number.
  EXPECT_EQ(T->GetCell(0, 4)->GetRow(), 4);
  T->DeleteRow(2);

  // The last two arguments count further columns and rows: from (1, 1), 2 and 1 more cover columns
  // 1 to 3 and rows 1 to 2, so the merged size is 3 by 2.
  T->MergeCells(1, 1, 2, 1);
  TkvAcadTableCell* Base = T->GetCell(1, 1);
  EXPECT_TRUE(Base->GetIsBaseCell());
  EXPECT_EQ(Base->GetMergedWidth(), 3);
  EXPECT_EQ(Base->GetMergedHeight(), 2);
  EXPECT_EQ(Base->GetSpanX(), 2);
  EXPECT_EQ(Base->GetSpanY(), 1);
  EXPECT_FALSE(T->GetCell(2, 1)->GetIsBaseCell());
  // A span counts the merged cells still to the right or below, so it shrinks from 2 and 1 at the
  // base to 0 and 0 at the far corner.
  EXPECT_EQ(T->GetCell(2, 1)->GetSpanX(), 1);
  EXPECT_EQ(T->GetCell(2, 1)->GetSpanY(), 1);
  EXPECT_EQ(T->GetCell(3, 2)->GetSpanX(), 0);
  EXPECT_EQ(T->GetCell(3, 2)->GetSpanY(), 0);
  EXPECT_EQ(T->GetBaseCell(2, 1), Base);
  EXPECT_EQ(T->GetBaseCell(3, 2), Base);
  // Splitting works from a covered cell as well: naming the far corner frees the whole merge.
  T->SplitCells(3, 2);
  for (int32_t R = 1; R <= 2; ++R)
    for (int32_t C = 1; C <= 3; ++C) {
      EXPECT_TRUE(T->GetCell(C, R)->GetIsBaseCell());
      EXPECT_FALSE(T->GetCell(C, R)->GetMerged());
    }
  // A merge reaching past the grid is clipped to it.
  T->MergeCells(2, 2, 50, 50);
  // Starting at column and row 2 of a 4 x 4 grid, two cells are left each way.
  EXPECT_EQ(T->GetCell(2, 2)->GetMergedWidth(), 2);
  EXPECT_EQ(T->GetCell(2, 2)->GetMergedHeight(), 2);

  // With a table style the type follows the row, and overrides against it.
  auto* Style = dynamic_cast<TkvDXFAcadTableStyle*>(D.Doc->TableStyleByName("S"));
  ASSERT_NE(Style, nullptr);
  Style->GetCellStyle(cttData)->SetTextColor(IndexColor(5));
  Style->GetCellStyle(cttData)->SetBorderColor(5, IndexColor(2));
  T->SetStyle(Style);
  TkvAcadTableCell* C = T->GetCell(0, 3);
  C->SetCellType(cttTitle);
  // The type set by hand has no effect here, since row 3 is a data row in the style.
  EXPECT_EQ(C->GetCellType(), cttData);
  C->SetTextColor(IndexColor(5));
  // A value equal to the style's leaves no override behind. One that differs is recorded.
  EXPECT_FALSE(C->GetCellProps().HasInitProp(cpTextColor));
  C->SetTextColor(IndexColor(1));
  EXPECT_TRUE(C->GetCellProps().HasInitProp(cpTextColor));
  EXPECT_EQ(C->GetTextColor().Color, 1u);
  C->SetFillColor(IndexColor(3));
  EXPECT_TRUE(C->GetBkColorOn());
  C->SetFillColor(IndexColor(7));
  EXPECT_FALSE(C->GetBkColorOn());
  C->SetBorderColor(5, IndexColor(4));
  EXPECT_TRUE(C->GetOverrideFlag() & 0x40);
  EXPECT_TRUE(C->GetFlags() & 1);
  // Going back to the style's border colour clears both the override bit and the cell's flag
  // again.
  C->SetBorderColor(5, IndexColor(2));
  EXPECT_FALSE(C->GetOverrideFlag() & 0x40);
  EXPECT_FALSE(C->GetFlags() & 1);
  // Border indices end at 5.
  EXPECT_THROW(C->GetBorderColor(6), EListError);
  EXPECT_EQ(BorderOverrideBit(4, 2), 0x20000u);
  EXPECT_EQ(BorderOverrideBit(3, 0), 0u);

  // Block names skip the ones that exist.
  D.Doc->NewNamedEntity(D.Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "*TkvTbl1");
  EXPECT_EQ(TkvDXFAcadTable::NewTableBlockName(D.Doc.get()), "*TkvTbl2");

  // A copy has its own grid.
  auto Copy = MakeEntity<TkvDXFAcadTable>();
  Copy->AssignEntity(T.get());
  EXPECT_EQ(Copy->GetNumRows(), 4);
  EXPECT_EQ(Copy->GetCell(0, 3)->GetTextColor().Color, 1u);
  EXPECT_NE(Copy->GetCell(0, 3), T->GetCell(0, 3));
}

TEST(AcadTableGenerator, BorderLinesMergeAndSplit) {
  TTableDoc D;
  // 2 x 2, every border visible and equal: three lines each way spanning the table.
  auto T = D.Table(2, 2);
  TkvDXFBlock* B = D.Generate(T.get());
  ASSERT_NE(B, nullptr);
  // rfind with position 0 can match at the very start only, so this is a prefix test.
  EXPECT_EQ(B->GetName().rfind("*TkvTbl", 0), 0u);
  const std::vector<TSeg> All{{0, -8, 20, -8}, {0, -4, 20, -4}, {0, 0, 0, -8},
                              {0, 0, 20, 0},   {10, 0, 10, -8}, {20, 0, 20, -8}};
  EXPECT_EQ(Segments(B), All);

  // The merged first row has no middle line in it; the block object is reused.
  const std::string Name = B->GetName();
  // Joins both cells of the top row, so the middle line at x = 10 now runs from -4 to -8 and no
  // longer starts at 0.
  T->MergeCells(0, 0, 1, 0);
  TkvDXFBlock* B2 = D.Generate(T.get());
  EXPECT_EQ(B2, B);
  EXPECT_EQ(B2->GetName(), Name);
  const std::vector<TSeg> Merged{{0, -8, 20, -8}, {0, -4, 20, -4},  {0, 0, 0, -8},
                                 {0, 0, 20, 0},   {10, -4, 10, -8}, {20, 0, 20, -8}};
  EXPECT_EQ(Segments(B2), Merged);

  // Invisible inner borders go on DEFPOINTS in colour 8.
  auto I = D.Table(2, 2);
  // An inner edge belongs to two cells, so it is switched off on both sides: 5 is the top border,
  // 2 the bottom, 4 the left and 1 the right.
  for (int32_t R = 0; R < 2; ++R)
    for (int32_t C = 0; C < 2; ++C) {
      TkvAcadTableCell* Cell = I->GetCell(C, R);
      if (R == 1) Cell->SetBorderVisible(5, false);
      if (R == 0) Cell->SetBorderVisible(2, false);
      if (C == 1) Cell->SetBorderVisible(4, false);
      if (C == 0) Cell->SetBorderVisible(1, false);
    }
  int32_t Hidden = 0, Shown = 0;
  for (const TkvDXFLine* L : Children<TkvDXFLine>(D.Generate(I.get())))
    if (L->GetLayer() && L->GetLayer()->GetName() == "DEFPOINTS") {
      EXPECT_EQ(L->GetColorCAD().Color, 8u);
      ++Hidden;
    } else
      ++Shown;
  // One horizontal and one vertical inner line are hidden, while the four outer edges stay
  // visible.
  EXPECT_EQ(Hidden, 2);
  EXPECT_EQ(Shown, 4);

  // Three top borders of three colours split the top line in three.
  auto C3 = D.Table(3, 1);
  // Equal neighbours would be joined into one line, as in the first table. The colours 1, 2 and 3
  // prevent that.
  for (int32_t C = 0; C < 3; ++C)
    C3->GetCell(C, 0)->SetBorderColor(5, IndexColor(uint32_t(C + 1)));
  int32_t Top = 0;
  for (const TSeg& S : Segments(D.Generate(C3.get())))
    if (S.Y1 == 0 && S.Y2 == 0) ++Top;
  EXPECT_EQ(Top, 3);
}

TEST(AcadTableGenerator, FillsTextsAndFields) {
  TTableDoc D;
  auto T = D.Table(2, 2, 20, 6);
  TkvAcadTableCell* A = T->GetCell(0, 0);
  A->SetText("AB");
  A->SetTextStyle(D.Box);
  A->SetTextHeight(1);
  A->SetCellAlignment(1);
  A->SetFillColor(IndexColor(3));

  auto List = MakeEntity<TkvDXFFieldList>();
  auto* F = AddChild(List.get(), MakeEntity<TkvDXFField>());
  // Refers to the field's child number 0, so the cell text comes from the "12.5" cached in that
  // child.
  F->SetFieldCode("%<\\_FldIdx 0>%");
  auto* Child = AddChild(List.get(), MakeEntity<TkvDXFField>());
  Child->GetCache()->AddString(301, "12.5", 1000);
  F->ChildFields().push_back(Child);
  TkvAcadTableCell* V = T->GetCell(1, 1);
  V->SetField(F);
  V->SetTextStyle(D.Box);
  // A field index past the children: that cell stays empty, the others are generated.
  auto* Bad = AddChild(List.get(), MakeEntity<TkvDXFField>());
  Bad->SetFieldCode("%<\\_FldIdx 9>%");
  Bad->ChildFields().push_back(Child);
  T->GetCell(0, 1)->SetField(Bad);

  TkvDXFBlock* B = D.Generate(T.get());
  const auto Fills = Children<TkvDXFSolid>(B);
  ASSERT_EQ(Fills.size(), 1u);
  EXPECT_EQ(Fills[0]->GetColorCAD().Color, 3u);
  // This is the corner opposite the origin, so the fill covers the 20 by 6 cell exactly.
  EXPECT_DOUBLE_EQ(Fills[0]->GetPoint3().X, 20);
  EXPECT_DOUBLE_EQ(Fills[0]->GetPoint3().Y, -6);
  const auto Texts = Children<TkvDXFMText>(B);
  // One text for the plain cell and one for the field cell. The cell with the bad index adds none.
  ASSERT_EQ(Texts.size(), 2u);
  EXPECT_EQ(Texts[0]->GetText(), "AB");
  EXPECT_EQ(Texts[1]->GetText(), "12.5");
  // Generating also writes the field's result back into the cell.
  EXPECT_EQ(V->GetText(), "12.5");
  // The top-left text sits inside the margins at the cell's top-left corner.
  const TFRect R = Texts[0]->GetBox();
  EXPECT_NEAR(R.Left, 0.06, 1e-9);
  EXPECT_NEAR(R.Top, -0.06, 1e-9);
  // Fills and texts leave the border lines alone: three each way, as in any fully bordered 2 x 2
  // table.
  EXPECT_EQ(Segments(B).size(), 6u);
}
