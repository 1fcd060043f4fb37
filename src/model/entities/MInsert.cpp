#include "model/entities/MInsert.h"

#include <algorithm>
#include <cmath>

#include "foundation/kvFunction.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFEntityDocument.h"
#include "model/kvIterate.h"
#include "platform/ScopeExit.h"

KV_ENTITY_CLASS_IMPL(TkvCADMInsert, TkvDXFInsert)

void TkvCADMInsert::SetNumCols(int32_t Value) {
  if (Value >= 1 && Value <= 65535) FNumCols = uint16_t(Value);
}

void TkvCADMInsert::SetNumRows(int32_t Value) {
  if (Value >= 1 && Value <= 65535) FNumRows = uint16_t(Value);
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

namespace {

// How many cells a walk steps along one axis of a grid whose neighbouring cells lie APixels
// apart on the target: the most that keeps the cells walked within half a pixel of each other,
// so that every pixel the grid covers holds a cell walked, whichever way the grid is turned.
// ACount when the whole axis is that close, or when its cells lie nowhere finite; 1 when
// neighbours are further apart.
int32_t CellStride(double APixels, int32_t ACount) {
  if (!std::isfinite(APixels) || APixels * ACount <= 0.5) return ACount;
  if (APixels >= 0.5) return 1;
  return int32_t(0.5 / APixels);
}

// The larger of the X and Y extents of a step on the target: pixels touch at corners too.
double PixelSpan(const TFPoint& AStep) {
  return std::max(std::fabs(AStep.X), std::fabs(AStep.Y));
}

// A whole number of cells within [-1, ACount], from a cell coordinate that may be anything.
int32_t CellIndex(double AValue, int32_t ACount) {
  return int32_t(std::clamp(AValue, -1.0, double(ACount)));
}

// Narrows the columns and rows of a grid to those whose cell can meet AArea. Cell (c, r) covers
// ABox moved by c U + r V on the target, so it meets the area when c U + r V lies in the area
// shrunk by the box; the columns and rows of that rectangle's corners bound those cells. An axis
// of one cell may have no step of its own: any other direction serves it.
void CullCells(int32_t& AFirstCol, int32_t& ALastCol, int32_t& AFirstRow, int32_t& ALastRow,
               const TFRect& ABox, TFPoint U, TFPoint V, const TFRect& AArea) {
  if (ALastCol == 0 && ALastRow > 0) U = {V.Y, -V.X, 0};
  if (ALastRow == 0) V = {-U.Y, U.X, 0};
  const double Det = U.X * V.Y - U.Y * V.X;
  // A grid folded onto a line, or one whose cells lie nowhere finite, is walked whole.
  if (!std::isfinite(Det) || !(std::fabs(Det) > 1e-9 * std::hypot(U.X, U.Y) * std::hypot(V.X, V.Y)))
    return;
  constexpr double Margin = 2; // pixels: a line's width reaches past its box
  const double X[2] = {AArea.Left - ABox.Right - Margin, AArea.Right - ABox.Left + Margin};
  const double Y[2] = {AArea.Bottom - ABox.Top - Margin, AArea.Top - ABox.Bottom + Margin};
  double C0 = INFINITY, C1 = -INFINITY, R0 = INFINITY, R1 = -INFINITY;
  for (double PX : X)
    for (double PY : Y) {
      const double C = (PX * V.Y - PY * V.X) / Det, R = (U.X * PY - U.Y * PX) / Det;
      C0 = std::min(C0, C);
      C1 = std::max(C1, C);
      R0 = std::min(R0, R);
      R1 = std::max(R1, R);
    }
  if (!std::isfinite(C0 + C1 + R0 + R1)) return;
  AFirstCol = std::max(AFirstCol, CellIndex(std::floor(C0), ALastCol + 1));
  ALastCol = std::min(ALastCol, CellIndex(std::ceil(C1), ALastCol + 1));
  AFirstRow = std::max(AFirstRow, CellIndex(std::floor(R0), ALastRow + 1));
  ALastRow = std::min(ALastRow, CellIndex(std::ceil(R1), ALastRow + 1));
}

} // namespace

// Cells less than a pixel apart draw the same pixels, moved by less than one: of such cells
// the walk visits a few a pixel, which bounds it by the pixels the grid covers. Cells wholly
// off the part of the target being drawn draw nothing there, as the walk would cull their
// entities one by one.
TkvCADMInsert::TCellPlan TkvCADMInsert::PlanCells(TkvDXFConverter* AConverter) const {
  TCellPlan W;
  W.LastCol = FNumCols - 1;
  W.LastRow = FNumRows - 1;
  const TkvCADIterate* P = kvDoc::GetParams(AConverter);
  if (!P || !P->PixelTarget) return W;
  const TFRect One = TkvDXFInsert::GetBox();
  if (IsBadFRect(One)) {
    // A cell with nothing to draw draws nothing anywhere.
    W.ColStride = FNumCols;
    W.RowStride = FNumRows;
    return W;
  }
  const TFPoint N = GetExtrusion();
  TFPoint Col = CellOffset(1, 0), Row = CellOffset(0, 1);
  OCSToWCS(Col, N); // directions: the object coordinate system has no origin of its own
  OCSToWCS(Row, N);
  const TFPoint U = TransformVector(Col, P->Matrix), V = TransformVector(Row, P->Matrix);
  W.ColStride = CellStride(PixelSpan(U), FNumCols);
  W.RowStride = CellStride(PixelSpan(V), FNumRows);
  if (!IsBadFRect(P->TargetArea))
    CullCells(W.FirstCol, W.LastCol, W.FirstRow, W.LastRow, TransformBoxCopy(One, P->Matrix), U, V,
              P->TargetArea);
  return W;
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
  const TCellPlan W = PlanCells(AConverter);
  const TFPoint N = GetExtrusion();
  // The last cell of each axis is walked whatever the stride, so the grid keeps its extent; the
  // first keeps to the stride's cells, so that a part of the grid draws what the whole would.
  const auto First = [](int32_t AFirst, int32_t AStride) { return AFirst - AFirst % AStride; };
  const auto Next = [](int32_t I, int32_t AStride, int32_t ALast) {
    return I == ALast ? ALast + 1 : std::min(I + AStride, ALast);
  };
  int32_t R = 0;
  for (int32_t Row = First(W.FirstRow, W.RowStride); Row <= W.LastRow;
       Row = Next(Row, W.RowStride, W.LastRow))
    for (int32_t Col = First(W.FirstCol, W.ColStride); Col <= W.LastCol;
         Col = Next(Col, W.ColStride, W.LastCol)) {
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
