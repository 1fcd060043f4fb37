/*
 * Supports a walk over a drawing's entities: it derives scale and angle from the walk's matrix,
 * tests a box against a clip area, and visits an entity together with its children. The walk hands
 * its callbacks down to each child, whose own DoIterate carries on from there.
 */
#include "model/kvIterate.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFEntity.h"

void CalcIterateScaleAngle(PkvCADIterate AIterate) {
  if (!AIterate || AIterate->XScale != 0 || AIterate->YScale != 0) return;
  const TFPoint& EX = AIterate->Matrix.EX;
  const TFPoint& EY = AIterate->Matrix.EY;
  AIterate->XScale = float(std::sqrt(EX.X * EX.X + EX.Y * EX.Y + EX.Z * EX.Z));
  AIterate->YScale = float(std::sqrt(EY.X * EY.X + EY.Y * EY.Y + EY.Z * EY.Z));
  // Has to precede the mirror test, which then only negates. The angle is taken from EX alone, so
  // EX = (0, 2, 0) with EY = (2, 0, 0) gives XScale -2, YScale 2 and 90 degrees.
  if (std::fabs(AIterate->XScale) < 1e-10) AIterate->XScale = 0;
  // Mirrored axes in the XY plane.
  if (EX.Y * EY.X > EX.X * EY.Y) AIterate->XScale = -AIterate->XScale;
  AIterate->Angle = float(std::atan2(EX.Y, EX.X) * 180.0 / std::numbers::pi);
}

void NormalizeBox2D(TFRect& ABox) {
  if (ABox.Left > ABox.Right) std::swap(ABox.Left, ABox.Right);
  if (ABox.Bottom > ABox.Top) std::swap(ABox.Bottom, ABox.Top);
}

int32_t GetBoxClipRelation(const TFRect& ABox, const TFRect& AClip, const TFMatrix& AMatrix) {
  if (IsBadFRect(ABox) || IsBadFRect(AClip)) return -1;
  TFRect B;
  B.SetTopLeft(TransformFPoint(ABox.TopLeft(), AMatrix));
  B.SetBottomRight(TransformFPoint(ABox.BottomRight(), AMatrix));
  NormalizeBox2D(B);
  for (int i = 0; i < 6; ++i)
    if (std::isnan(B[i])) return -1; // the matrix brought a NaN in
  return GetBoxRelation2D(AClip, B);
}

int32_t IterateWithChildren(TkvDXFEntity* AEntity, TkvDXFConverter* AConverter,
                            const TkvCADEntityProc& Proc, const TkvCADEntityProc& FinishProc) {
  int32_t R = Proc ? Proc(AEntity) : 0;
  try {
    for (int32_t I = 0; I < AEntity->GetCount(); ++I)
      AEntity->GetEntity(I)->DoIterate(AConverter, Proc, FinishProc);
  } catch (...) {
    if (FinishProc) FinishProc(AEntity);
    throw;
  }
  // Stands outside the try so that a raise from FinishProc does not call it a second time. Its
  // result replaces that of Proc.
  if (FinishProc) R = FinishProc(AEntity);
  return R;
}
