// The view control's conversion of client pixels into drawing positions.
#include "app/kvDrawingNavigator.h"

#include "app/kvTools.h"
#include "app/kvToolsSnap.h"
#include "render/CADImage.h"

// Turns client pixels into fractions of the picture rectangle and those into drawing positions.
// GetScaledCoords yields the fractions, GetRealPoint maps them through the current layout or the
// graphic's size, and GetDrawingPoint puts the snapped point in place of the plain one when the
// snap control works on the shown graphic. The remaining getters differ in which of the two
// resulting points they return and in whether they snap.
void TkvDrawingNavigator::GetScaledCoords(double X, double Y, double& AXScaled,
                                          double& AYScaled) const {
  AXScaled = 0;
  AYScaled = 0;
  const TF2DRect& R = FPictureRect2D;
  // Written as negated comparisons so that NaN edges also end here, with both fractions left at 0.
  if (!(R.Right > R.Left) || !(R.Bottom > R.Top)) return;
  AXScaled = (X - R.Left) / (R.Right - R.Left);
  // Client Y grows downwards, the fraction upwards: with Top 100 and Bottom 300, Y = 150 gives
  // 0.75.
  AYScaled = 1 - (Y - R.Top) / (R.Bottom - R.Top);
  TkvCADImage* Img = FTool->GetImg();
  if (!IsMatrixMode() || !Img || Img->GetIsWithoutBorder()) return;
  // The picture rectangle is the layout box; the picture's fractions include its border.
  const double B = Img->GetBorderSize();
  double BX = B, BY = B;
  if (Img->GetBorderType() == btGlobal) {
    const TFRect& E = Img->Extents();
    const double W = (E.Right - E.Left) - 2 * B, H = (E.Top - E.Bottom) - 2 * B;
    // A border as wide as the drawing leaves nothing to divide by.
    if (!(W > 0) || !(H > 0)) {
      AXScaled = 0;
      AYScaled = 0;
      return;
    }
    BX = B / W;
    BY = B / H;
  }
  // Rescales from the box without border to the one with it. With BX = 0.1 the left edge 0 becomes
  // 0.1 / 1.2 = 0.083, and the middle 0.5 stays 0.5.
  AXScaled = (AXScaled + BX) / (2 * BX + 1);
  AYScaled = (AYScaled + BY) / (2 * BY + 1);
}

// Only the layout path touches APointInUCS, so callers pass in a zeroed point.
TFPoint TkvDrawingNavigator::GetRealPoint(double ACoordX, double ACoordY, TFPoint& APointInUCS) {
  double FX, FY;
  GetScaledCoords(ACoordX, ACoordY, FX, FY);
  TkvCADImage* Img = FTool->GetImg();
  if (Img && Img->GetCurrentLayout()) return Img->GetCADCoords(FX, FY, APointInUCS);
  const TGraphic* G = GetGraphic();
  if (!G) return {0, 0, 0};
  return {G->GetWidth() * FX, G->GetHeight() * FY, 0};
}

void TkvDrawingNavigator::GetDrawingPoint(int32_t X, int32_t Y, TFPoint& APoint,
                                          TFPoint& AUCSPoint) {
  AUCSPoint = GetRealPoint(X, Y, APoint);
  // Over a drawing picture the point is the snapped one.
  if (FSnapControl && FSnapControl->GetImg() && FSnapControl->GetImg() == GetGraphic())
    AUCSPoint = FSnapControl->GetMouseCoordUCS(X, Y, APoint).CADPointInUCS;
}

TFPoint TkvDrawingNavigator::GetDrawingCoords(int32_t ACoordX, int32_t ACoordY, std::string&) {
  TFPoint P{}, UCS{};
  GetDrawingPoint(ACoordX, ACoordY, P, UCS);
  return UCS;
}

TFPoint TkvDrawingNavigator::GetDrawingInternalCoords(int32_t ACoordX, int32_t ACoordY) {
  TFPoint P{}, UCS{};
  GetDrawingPoint(ACoordX, ACoordY, P, UCS);
  return UCS;
}

TFPoint TkvDrawingNavigator::GetDrawingInternalCoordsWithoutSnap(int32_t ACoordX, int32_t ACoordY) {
  TFPoint UCS{};
  return GetRealPoint(ACoordX, ACoordY, UCS);
}

TFPoint TkvDrawingNavigator::GetDrawingUCSCoords(int32_t ACoordX, int32_t ACoordY, std::string&) {
  TFPoint P{}, UCS{};
  GetDrawingPoint(ACoordX, ACoordY, P, UCS);
  return P;
}
