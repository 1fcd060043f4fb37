// The view control's rotation of 3D drawings and the view of the drawing's active viewport.
#include "app/kvDrawingNavigator.h"

#include <cmath>

#include "app/kvTools.h"
#include "app/kvToolsViewHelpers.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFVport.h"
#include "render/CADImage.h"

bool TkvDrawingNavigator::Rotate(TkvAxes Axis, double Angle) {
  TkvCADImage* Img = FTool->GetImg();
  if (!Img || Empty()) return false;
  try {
    // Declared inside the try block, so the lock is released on failure too, before the handler
    // runs. On success the flag is cleared first and the release comes after it.
    TkvUpdateScope Lock(*this);
    Img->Rotate(Axis, Angle);
    FTool->RefreshCurrentLayout();
    FState.Exclude(dnsAfterRotate);
    return true;
  } catch (...) {
    FState.Exclude(dnsAfterRotate);
    return false;
  }
}

void TkvDrawingNavigator::RotToView(TkvDXFViewDirection A3DView) {
  TkvCADImage* Img = FTool->GetImg();
  if (!Img) return;
  TkvUpdateScope Lock(*this);
  Img->RotToView(A3DView);
  FTool->RefreshCurrentLayout();
  FState.Exclude(dnsAfterRotate);
  // The extents of the new view are known only now: it is fitted to them.
  if (IsMatrixMode()) FitToSize();
}

// Runs before the drawing turns and leaves in FRotOffs what AfterImageRotate needs to restore the
// position. With FOrbitAutoTarget that is the screen position of the picture's centre, without it
// the drawing point under the middle of the view, so the setting must not change between the two
// calls.
void TkvDrawingNavigator::BeforeImageRotate() {
  FExtents = GetPictureExtents();
  TkvCADImage* Img = FTool->GetImg();
  if (!Img || !IsMatrixMode()) return;
  if (FOrbitAutoTarget) {
    // The drawing turns about its centre, which stays where it is on the screen.
    FRotOffs = TransformFPoint(FTool->GetPictureCenter(), FTool->GetDrawMatrix());
    FTool->TranslateDrawMatrix(-FRotOffs.X, -FRotOffs.Y, -FRotOffs.Z);
  } else
    FRotOffs = FTool->PointToPosition(Center());
}

void TkvDrawingNavigator::AfterImageRotate() {
  // CorrectPictureRectByExtents reads this flag to keep the picture's centre in place. Rotate and
  // RotToView clear it once the layout has been refreshed.
  FState.Include(dnsAfterRotate);
  TkvCADImage* Img = FTool->GetImg();
  if (!Img || !IsMatrixMode()) return;
  if (Img->GetRotToView()) {
    // A standard view ends fitted.
    FTool->SetPictureOffset(FTool->GetPictureCenter());
    FitToSize();
    return;
  }
  // The new matrix takes its axes from the rotated image and its scale from the old draw matrix.
  // Each axis is multiplied by component, so the scale acts along the screen's axes after the
  // rotation. Y is negated because screen rows grow downwards.
  TFPoint S = GetMatrixScale(FTool->GetDrawMatrix(), 1e-100);
  S.Y = -S.Y;
  TFMatrix M = FTool->GetRealImageMatrix();
  M.EX = {M.EX.X * S.X, M.EX.Y * S.Y, M.EX.Z * S.Z};
  M.EY = {M.EY.X * S.X, M.EY.Y * S.Y, M.EY.Z * S.Z};
  M.EZ = {M.EZ.X * S.X, M.EZ.Y * S.Y, M.EZ.Z * S.Z};
  if (FOrbitAutoTarget) {
    const TFPoint C = TransformVector(FTool->GetPictureCenter(), M);
    // C is where the centre lands without a translation. If C.X is 30 and FRotOffs.X is 200, E0.X
    // becomes 170 and the centre is back at 200.
    M.E0 = {FRotOffs.X - C.X, FRotOffs.Y - C.Y, FRotOffs.Z - C.Z};
  }
  FTool->SetDrawMatrix(M);
  if (!FOrbitAutoTarget) {
    // The drawing point that was under the view's centre goes back there.
    FTool->MovePositionToPoint(FRotOffs, Center());
    FTool->ResetRotCenter(Center());
  }
  ChangePictureRect(FTool->GetPictureRect2D());
}

bool TkvDrawingNavigator::ShowActiveVPort() {
  const TFRect B = GetActiveVPortViewBox(GetGraphic());
  // The comparisons are negated so that a NaN edge fails them as well as a reversed box.
  if (!(B.Right >= B.Left) || !(B.Top >= B.Bottom) || !std::isfinite(B.Left) ||
      !std::isfinite(B.Right) || !std::isfinite(B.Top) || !std::isfinite(B.Bottom))
    return false;
  TkvCADImage* Img = FTool->GetImg();
  TkvDXFConverter* Doc = Img ? Img->GetConverter() : nullptr;
  TkvDXFVport* V = Doc ? Doc->GetActiveVPort() : nullptr;
  const bool Model = Img && Img->GetCurrentLayout() && Img->GetCurrentLayout() == Img->GetLayout(0);
  if (IsMatrixMode() && V && Model && !(V->GetViewHeight() < 1e-9)) {
    const TFMatrix Twist = Doc->ViewTwistMatrix();
    TFMatrix M = Twist;
    const TFPoint& C = V->GetViewCenterPoint();
    M.E0 = {-C.X, -C.Y, -C.Z};
    // Pixels per drawing unit: a client height of 600 over a view height of 30 gives 20. The 1e-9
    // test above keeps the divisor away from zero.
    const double S = ClientHeight() / V->GetViewHeight();
    M = ScaleMatrix(M, {S, Doc->GetIsCrossoverMatrix() ? -S : S, S});
    const TFPoint D = TransformFPoint(V->GetViewDirection(), M);
    const TFPoint T = TransformFPoint(V->GetViewTarget(), M);
    M = TranslateMatrix(M, D.X - T.X + ClientHeight() * V->GetViewAspectRatio() / 2,
                        D.Y - T.Y + ClientHeight() / 2.0, D.Z - T.Z);
    TkvUpdateScope Lock(*this);
    Img->GetCurrentLayout()->SetRotMatrix(Twist);
    FTool->SetDrawMatrix(M);
    return ChangePictureRect(FTool->GetPictureRect2D());
  }
  return ShowRect(B);
}
