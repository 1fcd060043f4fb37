// The table's block: fills, cell texts and merged border lines in table coordinates (origin at
// the top-left corner, X to the right, Y downwards as minus the row heights).
#include "model/entities/AcadTableGenerator.h"

#include <algorithm>

#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/AcadTable.h"
#include "model/entities/Field.h"
#include "model/entities/Line.h"
#include "model/entities/MText.h"
#include "model/entities/Solid.h"
#include "model/entities/TextStyle.h"
#include "platform/ScopeExit.h"

namespace {

// The number at the start of S (no digits read as 0); False when it does not fit an index.
bool LeadingIndex(std::string_view S, size_t& AIndex) {
  // "12>" gives 12, while "", "abc" and a lone "-" give 0 with True. "-3" is refused because a
  // minus directly before a digit cannot be an index.
  AIndex = 0;
  size_t I = 0;
  if (I < S.size() && (S[I] == '-' || S[I] == '+')) {
    if (S[I] == '-' && I + 1 < S.size() && S[I + 1] >= '0' && S[I + 1] <= '9') return false;
    ++I;
  }
  for (; I < S.size() && S[I] >= '0' && S[I] <= '9'; ++I) {
    AIndex = AIndex * 10 + size_t(S[I] - '0');
    // Tested after each digit, so a long run of digits stops here before a 64-bit size_t could
    // wrap.
    if (AIndex > 1000000000) return false;
  }
  return true;
}

} // namespace

TkvAcadTableGenerator::TkvAcadTableGenerator(TkvDXFConverter* AConv, TkvDXFAcadTable* ATable)
    : FAcadTable(ATable), FConv(AConv) {
  // Finish is inclusive, hence the minus one. Without a table it becomes -1, and GenerateBlock
  // returns before using it.
  FRange.Finish = {ATable ? ATable->GetNumCols() - 1 : -1, ATable ? ATable->GetNumRows() - 1 : -1};
}

TkvAcadTableGenerator::TkvAcadTableGenerator(TkvDXFConverter* AConv, TkvDXFAcadTable* ATable,
                                             const TRange& ARange)
    : TkvAcadTableGenerator(AConv, ATable) {
  // Taken as given; GenerateBlock fits it to the grid.
  FRange = ARange;
}

// The caller owns the returned entity.
TkvDXFEntity* TkvAcadTableGenerator::MakeCellText(TkvAcadTableCell* ACell) {
  auto M = MakeEntity<TkvDXFMText>();
  M->SetHyphenation(true);
  const double H = ACell->GetTextHeight();
  M->SetHeight(H);
  M->SetText(ACell->GetText());
  // The same number serves as text alignment and as position in the box, so both need it within 1
  // to 9; an alignment of 0 becomes 1.
  const int32_t Align = std::clamp(ACell->GetCellAlignment(), 1, 9);
  M->SetAlign(uint8_t(Align));
  M->SetStyle(ACell->GetTextStyle());
  M->SetColorCAD(ACell->GetTextColor());
  M->SetAngle(ACell->GetRotation());
  TFRect R = ACell->GetMergedRect();
  const TkvDXFAcadTableStyle& P = FAcadTable->Properties();
  // Negative amounts shrink the cell rectangle by the margins before the wrapping width and the
  // anchor are taken from it.
  InflateFRect(R, -P.GetHorzCellMargin(), -P.GetVertCellMargin(), 0);
  M->SetRectWidth(R.Right - R.Left);
  const TFPoint Anchor = GetBoxPointByPosition(Align, R, H);
  M->SetPoint(Anchor);
  // The text must be loaded before GetBox can tell where it landed.
  kvDoc::Loads(FConv, M.get());
  const TFRect B = M->GetBox();
  if (!IsBadFRect(B)) {
    // The loaded box meets the anchor exactly.
    const TFPoint A = GetBoxPointByPosition(Align, B, H);
    // Shifts the point by the miss: with the anchor at X 10 and the loaded box at 10.5, the new X
    // is 9.5. GenerateBlock loads the entity again after this.
    M->SetPoint({Anchor.X + (Anchor.X - A.X), Anchor.Y + (Anchor.Y - A.Y), Anchor.Z});
  }
  return M.release();
}

// Fills and texts go to separate lists so that all fills can enter the block ahead of the texts.
void TkvAcadTableGenerator::AddCellEntities(TkvAcadTableCell* ACell,
                                            std::vector<TkvDXFEntity*>& AFills,
                                            std::vector<TkvDXFEntity*>& ATexts) {
  if (ACell->GetBkColorOn()) {
    const TFRect R = ACell->GetMergedRect();
    auto* S = NewEntity<TkvDXFSolid>();
    S->SetColorCAD(ACell->GetFillColor());
    // A solid takes its corners crosswise: top left, top right, bottom left, bottom right. Going
    // round the rectangle instead would give a bow tie.
    S->SetPoint({R.Left, R.Top, R.Z1});
    S->SetPoint1({R.Right, R.Top, 0});
    S->SetPoint2({R.Left, R.Bottom, 0});
    S->SetPoint3({R.Right, R.Bottom, R.Z2});
    AFills.push_back(S);
  }
  // A field takes precedence over plain text: if its code has no "_FldIdx", the cell gets no text
  // entity at all.
  if (const TkvDXFField* F = ACell->GetField()) {
    const std::string& Code = F->GetFieldCode();
    const size_t A = Code.find("_FldIdx");
    if (A == std::string::npos) return;
    // The marker has 7 characters and one more is skipped, so "_FldIdx 2" is read from offset 8
    // and gives child 2. With nothing after the marker the index is 0, the first child.
    size_t I = 0;
    // A child index past the field's children leaves this cell empty; the rest is generated.
    if (!LeadingIndex(A + 8 <= Code.size() ? std::string_view(Code).substr(A + 8) : "", I) ||
        I >= F->ChildFields().size())
      return;
    std::string Text;
    // The cached text is written back into the cell. If there is none, the cell's present text is
    // used.
    if (const TkvDXFField* C = F->ChildFields()[I]; C && C->GetCachedText(Text))
      ACell->SetText(Text);
    ATexts.push_back(MakeCellText(ACell));
  } else if (ACell->GetIsTextType() && !ACell->GetText().empty())
    ATexts.push_back(MakeCellText(ACell));
}

void TkvAcadTableGenerator::EdgePass(int32_t P, std::vector<TkvDXFEntity*>& ALines) {
  // P 1: horizontal lines between rows; P 0: vertical lines between columns.
  const bool Rows = P == 1;
  // Border numbers as seen from a line: 5 and 4 are the top and left of the cell after it, 2 and 1
  // the bottom and right of the cell before it.
  const int32_t First = Rows ? 5 : 4, Last = Rows ? 2 : 1;
  const int32_t P0 = Rows ? FRange.Start.Y : FRange.Start.X;
  const int32_t P1 = Rows ? FRange.Finish.Y : FRange.Finish.X;
  const int32_t Q0 = Rows ? FRange.Start.X : FRange.Start.Y;
  const int32_t Q1 = Rows ? FRange.Finish.X : FRange.Finish.Y;
  auto CellAt = [&](int32_t AP, int32_t AQ) {
    return Rows ? FAcadTable->GetCell(AQ, AP) : FAcadTable->GetCell(AP, AQ);
  };
  const size_t QCount = size_t(Q1 - Q0 + 1);
  // One more line than there are cells across: three rows have four horizontal lines.
  FData.assign(size_t(P1 - P0 + 2), std::vector<TEdge>(QCount));
  for (size_t L = 0; L < FData.size(); ++L) {
    const int32_t Line = P0 + int32_t(L);
    for (size_t K = 0; K < QCount; ++K) {
      const int32_t Q = Q0 + int32_t(K);
      TEdge& E = FData[L][K];
      if (Line == P0) {
        E = {0, CellAt(P0, Q), First, 0};
      } else if (Line == P1 + 1) {
        E = {0, CellAt(P1, Q), Last, 0};
      } else {
        TkvAcadTableCell* B = CellAt(Line - 1, Q);
        TkvAcadTableCell* A = CellAt(Line, Q);
        // On a shared line the cell after it decides, unless its border is hidden and the cell
        // before shows one.
        if (!A->GetBorderVisible(First) && B->GetBorderVisible(Last))
          E = {0, B, Last, 0};
        else
          E = {0, A, First, 0};
        // A span above 0 on the cell before the line marks the stretch as lying inside a merge,
        // where nothing is drawn.
        E.Span = Rows ? B->GetSpanY() : B->GetSpanX();
      }
    }
  }
  auto Drawable = [](const TEdge& E) { return E.Cell->GetBorderVisible(E.Border) && E.Span < 1; };
  for (std::vector<TEdge>& L : FData) {
    // Ids steer the drawing below: positive for a real border, -1 for a hidden one, 0 for nothing.
    // Edges red, red, blue, hidden, blue get 1, 1, 2, -1, 3, and neighbours with equal ids become
    // one line.
    int32_t Counter = 1;
    TEdge* Ref = &L[0];
    Ref->Id = Drawable(*Ref) ? Counter : Ref->Span > 0 ? 0 : -1;
    for (size_t K = 1; K < L.size(); ++K) {
      TEdge& D = L[K];
      const bool DD = Drawable(D);
      if (DD && Drawable(*Ref)) {
        if (Ref->Cell->BordersMatch(Ref->Border, *D.Cell, D.Border))
          D.Id = Ref->Id;
        else
          D.Id = Counter = Ref->Id + 1;
        Ref = &D;
      } else if (DD) {
        D.Id = ++Counter;
        Ref = &D;
      } else if (D.Span > 0)
        D.Id = 0;
      else {
        D.Id = -1;
        Ref = &D;
      }
    }
  }
  const std::vector<double>& Cross = Rows ? FRowY : FColX;
  const std::vector<double>& Along = Rows ? FColX : FRowY;
  for (size_t L = 0; L < FData.size(); ++L) {
    const std::vector<TEdge>& Edges = FData[L];
    // The sums cover the whole table, not just the range, so the range's start is added to the
    // index.
    const double C = Cross[size_t(P0) + L];
    size_t K = 0;
    while (K < Edges.size()) {
      if (Edges[K].Id == 0) {
        ++K;
        continue;
      }
      size_t End = K + 1;
      while (End < Edges.size() && Edges[End].Id == Edges[K].Id)
        ++End;
      // With columns 10, 20 and 30 wide FColX is 0, 10, 30, 60; a run from K 1 up to End 3 reaches
      // from 10 to 60.
      const double From = Along[size_t(Q0) + K], To = Along[size_t(Q0) + End];
      const TEdge& E = Edges[K];
      auto* Ln = NewEntity<TkvDXFLine>();
      // Hidden borders still get a line, on the DEFPOINTS layer, which AutoCAD does not plot.
      if (E.Id < 0) {
        Ln->SetLayer(kvDoc::LayerByName(FConv, "DEFPOINTS"));
        TkvColorCAD Grey;
        Grey.Color = 8;
        Ln->SetColorCAD(Grey);
      } else {
        // The first edge speaks for the run, since the others matched in colour and line weight.
        Ln->SetColorCAD(E.Cell->GetBorderColor(E.Border));
        Ln->SetLineWeight(E.Cell->GetBorderLineWeight(E.Border));
      }
      if (Rows) {
        Ln->SetPoint({From, -C, 0});
        Ln->SetPoint1({To, -C, 0});
      } else {
        Ln->SetPoint({C, -From, 0});
        Ln->SetPoint1({C, -To, 0});
      }
      ALines.push_back(Ln);
      K = End;
    }
  }
}

TkvDXFBlock* TkvAcadTableGenerator::GenerateBlock() {
  if (!FAcadTable || !FConv || FAcadTable->GetNumCols() == 0 || FAcadTable->GetNumRows() == 0)
    return nullptr;
  // The range is kept inside the grid.
  FRange.Start.X = std::clamp(FRange.Start.X, 0, FAcadTable->GetNumCols() - 1);
  FRange.Start.Y = std::clamp(FRange.Start.Y, 0, FAcadTable->GetNumRows() - 1);
  // The lower bound is the already clamped Start, so the range holds at least one cell; EdgePass
  // relies on that when it takes the first edge of each line.
  FRange.Finish.X = std::clamp(FRange.Finish.X, FRange.Start.X, FAcadTable->GetNumCols() - 1);
  FRange.Finish.Y = std::clamp(FRange.Finish.Y, FRange.Start.Y, FAcadTable->GetNumRows() - 1);
  TkvDXFBlock* Block = FAcadTable->GetBlock();
  // An existing block is emptied and reused. The table lets go of it, and it is returned without
  // being attached again here.
  if (Block) {
    Block->Clear(true);
    FAcadTable->SetBlock(nullptr);
  } else if (!(Block = FAcadTable->CreateBlock(FConv)))
    return nullptr;
  // Running sums with a leading 0, which EdgePass needs before it is called.
  FColX.assign(size_t(FAcadTable->GetNumCols()) + 1, 0);
  for (int32_t I = 0; I < FAcadTable->GetNumCols(); ++I)
    FColX[size_t(I) + 1] = FColX[size_t(I)] + FAcadTable->GetColWidth(I);
  FRowY.assign(size_t(FAcadTable->GetNumRows()) + 1, 0);
  for (int32_t I = 0; I < FAcadTable->GetNumRows(); ++I)
    FRowY[size_t(I) + 1] = FRowY[size_t(I)] + FAcadTable->GetRowHeight(I);

  std::vector<TkvDXFEntity*> Fills, Texts, Lines;
  std::vector<TkvDXFEntity*>* const Lists[] = {&Fills, &Texts, &Lines};
  // What is not in the block yet is freed however the generation ends.
  TScopeExit Owned([&Lists] {
    for (auto* L : Lists)
      for (TkvDXFEntity* E : *L)
        E->Free();
  });
  for (int32_t R = FRange.Start.Y; R <= FRange.Finish.Y; ++R)
    for (int32_t C = FRange.Start.X; C <= FRange.Finish.X;) {
      TkvAcadTableCell* Cell = FAcadTable->GetCell(C, R);
      if (!Cell->GetIsBaseCell()) {
        ++C;
        continue;
      }
      AddCellEntities(Cell, Fills, Texts);
      // Steps over the columns the merge covers; the minimum of 1 keeps the loop moving when the
      // merged width is 0.
      C += std::max(Cell->GetMergedWidth(), 1);
    }
  EdgePass(1, Lines);
  EdgePass(0, Lines);
  // The order of the lists is the order in the block: fills, then texts, then lines.
  for (auto* L : Lists) {
    for (TkvDXFEntity*& E : *L) {
      kvDoc::DoCreate(FConv, E);
      kvDoc::Loads(FConv, E);
      TkvDXFEntity* Taken = E;
      // The slot is emptied before the block takes the entity, so that Owned cannot free what the
      // block now owns.
      E = nullptr;
      Block->AddEntity(TkvEntityPtr<>(Taken));
    }
    L->clear();
  }
  kvDoc::Loads(FConv, Block);

  return Block;
}
