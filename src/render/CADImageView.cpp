// The draw matrix from drawing units to device pixels, and the point conversions through it.
#include <cmath>

#include "foundation/kvGeometryMatrix.h"
#include "model/DXFLayout.h"
#include "render/CADImage.h"

// Keeps the transform from drawing to output coordinates and changes it along one path: scaling,
// moving and fitting each compute a new matrix and hand it to SetDrawMatrix. That stores it,
// refreshes the complex-matrix flag and, unless FCustomDraw is set, calls the matrix handler
// before Changed. GetPointF reads the stored result.
void TkvCADImage::SetDrawMatrix(const TFMatrix& AMatrix) {
  FDraw.Matrix = AMatrix;
  FDraw.DrawMatrix = AMatrix;
  FDraw.Additional = IsComplexMatrix(AMatrix, false) ? 1 : 0;
  if (!FCustomDraw) {
    MatrixChanged();
    Changed();
  }
}

void TkvCADImage::MatrixChanged() {
  if (FOnMatrixChanged) FOnMatrixChanged(this);
}

void TkvCADImage::ScaleDrawMatrix(double ASx, double ASy, double ASz) {
  SetDrawMatrix(ScaleMatrix(FDraw.Matrix, {ASx, ASy, ASz}));
}

void TkvCADImage::TranslateDrawMatrix(double ADx, double ADy, double ADz) {
  SetDrawMatrix(TranslateMatrix(FDraw.Matrix, ADx, ADy, ADz));
}

void TkvCADImage::FitToRect(double ALeft, double ATop, double ARight, double ABottom) {
  const TFMatrix M = GetRotMatrix();
  const TFRect E = GetDrawingExtents();
  const bool FlipY = !(FIsIterator && FConverter && FConverter->GetIsCrossoverMatrix());
  double W = ARight - ALeft, H = ABottom - ATop;
  if (!(W > 0)) W = 1;
  if (!(H > 0)) H = 1;
  double EW = E.Right - E.Left, EH = E.Top - E.Bottom;
  // An extent of zero takes the target's size, which gives scale 1 instead of a division by zero.
  if (EW == 0) EW = W;
  if (EH == 0) EH = H;
  double SX = W / EW, SY = H / EH;
  // The smaller scale wins so both axes fit: 400 by 200 units in 800 by 600 give 2 and 3, so 2 is
  // used.
  if (!FStretch) SX = SY = std::fabs(SX) <= std::fabs(SY) ? SX : SY;
  const double SZ = std::fabs(SX) <= std::fabs(SY) ? SX : SY;
  TFMatrix N = ScaleMatrix(M, {SX, FlipY ? -SY : SY, SZ});
  const TFPoint O = TransformFPoint(FOffset, N);
  N.E0 = {(ALeft + ARight) / 2 - O.X, (ATop + ABottom) / 2 - O.Y, -O.Z};
  SetDrawMatrix(N);
}

TFPoint TkvCADImage::GetPointF(const TFPoint& P) const {
  return TransformFPoint(P, FDraw.Matrix);
}
