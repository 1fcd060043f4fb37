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

} // namespace

// Cells less than a pixel apart draw the same pixels, moved by less than one: of such cells
// the walk visits a few a pixel, which bounds it by the pixels the grid covers.
void TkvCADMInsert::CellStrides(TkvDXFConverter* AConverter, int32_t& AColStride,
                                int32_t& ARowStride) const {
  AColStride = ARowStride = 1;
  const TkvCADIterate* P = kvDoc::GetParams(AConverter);
  if (!P || !P->PixelTarget) return;
  if (IsBadFRect(TkvDXFInsert::GetBox())) {
    // A cell with nothing to draw draws nothing anywhere.
    AColStride = FNumCols;
    ARowStride = FNumRows;
    return;
  }
  const TFPoint N = GetExtrusion();
  TFPoint Col = CellOffset(1, 0), Row = CellOffset(0, 1);
  OCSToWCS(Col, N); // directions: the object coordinate system has no origin of its own
  OCSToWCS(Row, N);
  AColStride = CellStride(PixelSpan(TransformVector(Col, P->Matrix)), FNumCols);
  ARowStride = CellStride(PixelSpan(TransformVector(Row, P->Matrix)), FNumRows);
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
  int32_t ColStride, RowStride;
  CellStrides(AConverter, ColStride, RowStride);
  const TFPoint N = GetExtrusion();
  const int32_t LastCol = FNumCols - 1, LastRow = FNumRows - 1;
  // The last cell of each axis is walked whatever the stride, so the grid keeps its extent.
  const auto Next = [](int32_t I, int32_t AStride, int32_t ALast) {
    return I == ALast ? ALast + 1 : std::min(I + AStride, ALast);
  };
  int32_t R = 0;
  for (int32_t Row = 0; Row <= LastRow; Row = Next(Row, RowStride, LastRow))
    for (int32_t Col = 0; Col <= LastCol; Col = Next(Col, ColStride, LastCol)) {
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
