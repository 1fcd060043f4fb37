#include "model/entities/MInsert.h"

#include <algorithm>
#include <cmath>

#include "foundation/kvFunction.h"
#include "platform/ScopeExit.h"

KV_ENTITY_CLASS_IMPL(TkvCADMInsert, TkvDXFInsert)

// Every cell is drawn: a grid of more cells than any drawing needs keeps its first columns or
// rows, so that a hostile count cannot hold the view for hours.
void TkvCADMInsert::SetNumCols(int32_t Value) {
  if (Value >= 1 && Value <= 65535)
    FNumCols = uint16_t(std::min<int64_t>(Value, std::max<int64_t>(1, MaxCells / FNumRows)));
}

void TkvCADMInsert::SetNumRows(int32_t Value) {
  if (Value >= 1 && Value <= 65535)
    FNumRows = uint16_t(std::min<int64_t>(Value, std::max<int64_t>(1, MaxCells / FNumCols)));
}

TFPoint TkvCADMInsert::CellOffset(int32_t ACol, int32_t ARow) const {
  const double X = ACol * FColSpacing, Y = ARow * FRowSpacing;
  const double A = GetAngle() * DegToRadFactor;
  const double S = std::sin(A), C = std::cos(A);
  return {C * X - S * Y, S * X + C * Y, 0};
}

TFRect TkvCADMInsert::GetBox() const {
  TFRect R = TkvDXFInsert::GetBox();
  if (IsBadFRect(R)) return R;
  const TFRect One = R;
  const TFPoint N = GetExtrusion();
  const int32_t LastCol = FNumCols - 1, LastRow = FNumRows - 1;
  const TFPoint Far[3] = {CellOffset(LastCol, 0), CellOffset(0, LastRow),
                          CellOffset(LastCol, LastRow)};
  for (TFPoint D : Far) {
    OCSToWCS(D, N); // a direction: the object coordinate system has no origin of its own
    ExpandFRect(R, {One.Left + D.X, One.Top + D.Y, One.Z1 + D.Z});
    ExpandFRect(R, {One.Right + D.X, One.Bottom + D.Y, One.Z2 + D.Z});
  }
  return R;
}

int32_t TkvCADMInsert::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                                 const TkvCADEntityProc& FinishProc) {
  // The point moves from cell to cell; the attributes stay and are drawn moved instead, since
  // their geometry was made where they stand.
  const TFPoint P0 = GetPoint();
  TScopeExit Restore([&] {
    TkvDXFCustomVertex::SetPoint(P0);
    BuildMatrix();
  });
  const TFPoint N = GetExtrusion();
  int32_t R = 0;
  for (int32_t Row = 0; Row < FNumRows; ++Row)
    for (int32_t Col = 0; Col < FNumCols; ++Col) {
      const TFPoint D = CellOffset(Col, Row);
      TkvDXFCustomVertex::SetPoint({P0.X + D.X, P0.Y + D.Y, P0.Z});
      BuildMatrix();
      TFPoint Shift = D;
      OCSToWCS(Shift, N); // a direction: the object coordinate system has no origin of its own
      R = IterateOnce(AConverter, Proc, FinishProc, &Shift);
    }
  return R;
}

void TkvCADMInsert::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFInsert::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvCADMInsert*>(Source)) {
    FNumCols = S->FNumCols;
    FNumRows = S->FNumRows;
    FColSpacing = S->FColSpacing;
    FRowSpacing = S->FRowSpacing;
  }
}
