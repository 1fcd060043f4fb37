/*
 * Converts between screen pixels and drawing positions for the navigator's picture, and works out
 * the name and factor for displayed coordinates. UpdateImg binds the picture and subscribes to its
 * matrix changes; MatrixChanged then caches the picture's screen box and the inverse draw matrix,
 * from which the pixel conversions read. UpdateImg therefore has to run before positions are asked
 * for. With no drawing picture bound, the forwarding methods do nothing or return a neutral value.
 */
#include "app/kvTools.h"

#include <algorithm>
#include <cmath>

#include "app/kvDrawingNavigator.h"
#include "app/kvRectangle.h"
#include "app/kvToolsViewHelpers.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"
#include "render/CADImage.h"

// Model space takes name and factors from the converter's header dimension style, a paper layout
// from its plot settings. With no picture or layout both names stay as the caller passed them.
TkvDistanceUnits GetLayoutUnits(TkvCADImage* APicture, TkvDXFLayout* ALayout, std::string& AName,
                                double& AAltFactor, std::string& AAltName, double& AFactor) {
  AFactor = 1;
  AAltFactor = -1.0;
  if (!APicture || !ALayout) return duNone;
  if (ALayout->IsModel()) {
    const TkvDistanceUnits Units = APicture->Measurement().DistanceUnits;
    if (TkvDXFConverter* C = APicture->GetConverter()) {
      const TkvDimStyle& D = C->GetHeadVarStruct().DimProps;
      AName = D.Post;
      AFactor = D.LFac;
      if (D.Alt) {
        AAltName = D.APost;
        AAltFactor = D.AltF;
      } else {
        // With alternate units off, factor 1 and an empty name leave the main factor unchanged
        // under umAltUser.
        AAltName.clear();
        AAltFactor = 1;
      }
    }
    return Units;
  }
  const TkvDXFPlotSettings* P = ALayout->GetPlotSettings();
  const bool Inches = P && P->GetPlotPaperUnits() == ppuInches;
  AName = Inches ? "Inches" : "MM";
  const double Denominator = P ? P->GetDenominatorOfCustomPrintScale() : 0;
  // A custom print scale denominator of 50 gives 0.02. Missing settings count as 0, and the
  // threshold turns that into 1 instead of dividing by zero.
  AFactor = std::fabs(Denominator) < 1e-6 ? 1 : 1 / Denominator;
  return Inches ? duInch : duMM;
}

TkvControlTool::TkvControlTool(TkvDrawingNavigator* AControl) : FControl(AControl) {}

TkvControlTool::~TkvControlTool() {
  // The picture may outlive the tool: it must not call back into it.
  if (FImg) FImg->SetOnMatrixChanged(nullptr);
  FControl = nullptr;
}

bool TkvControlTool::IsNotCustomDraw() const {
  return FImg && !FImg->GetCustomDraw();
}

bool TkvControlTool::UpdateImg() {
  // The cast gives null for a missing graphic or one of another kind, and the other methods test
  // FImg for that.
  FImg = dynamic_cast<TkvCADImage*>(FControl ? FControl->GetGraphic() : nullptr);
  if (!FImg) return false;
  FImg->SetOnMatrixChanged([this](TkvCADImage*) { MatrixChanged(); });
  // The handler reports later changes, so the caches are filled here once for the newly bound
  // picture.
  MatrixChanged();
  return true;
}

TFMatrix TkvControlTool::GetDrawMatrix() const {
  return FImg ? FImg->GetDrawMatrix() : IdentityMatrix;
}

void TkvControlTool::SetDrawMatrix(const TFMatrix& AMatrix) {
  if (FImg) FImg->SetDrawMatrix(AMatrix);
}

TFMatrix TkvControlTool::GetRealImageMatrix() const {
  return FImg ? FImg->GetRotMatrix() : IdentityMatrix;
}

TF2DRect TkvControlTool::GetPictureRect2D() const {
  // Bottom and Top trade places because a TFRect keeps the larger Y in Top, while pixel Y grows
  // downward.
  return {FPictureRect.Left, FPictureRect.Bottom, FPictureRect.Right, FPictureRect.Top};
}

void TkvControlTool::MatrixChanged() {
  if (!FImg) return;
  // Holds the forward matrix until the last line inverts it in place; the box must be transformed
  // before that.
  FInvertDrawMatrix = FImg->GetDrawMatrix();
  // A layout without entities has no box: its place is the picture's (unit) extents.
  const TkvDXFLayout* Layout = FImg->GetCurrentLayout();
  TFRect Box = Layout ? Layout->GetBox() : BadFRect;
  if (IsBadFRect(Box)) Box = GetExtents();
  FPictureRect = TransformBoxCopy(Box, FInvertDrawMatrix);
  InvertOrthoMatrix(FInvertDrawMatrix);
}

TFPoint TkvControlTool::Point2DToPosition(const TF2DPoint& APoint) const {
  // A pixel has no depth, so half the screen box's Z extent stands in: Z1 0 and Z2 8 give 4.
  // MovePositionToPoint aims at the same Z.
  return TransformFPoint({APoint.X, APoint.Y, (FPictureRect.Z2 - FPictureRect.Z1) * 0.5},
                         FInvertDrawMatrix);
}

TFPoint TkvControlTool::PointToPosition(const TPoint& APoint) const {
  return Point2DToPosition({double(APoint.X), double(APoint.Y)});
}

void TkvControlTool::MovePositionToPoint(const TFPoint& APosition, const TPoint& APoint) {
  if (!FImg) return;
  const TFPoint S = TransformFPoint(APosition, FImg->GetDrawMatrix());
  // The shift is the target minus the present image: a position seen at (100, 40) and wanted at
  // (130, 50) moves by (30, 10).
  FImg->TranslateDrawMatrix(APoint.X - S.X, APoint.Y - S.Y,
                            (FPictureRect.Z2 - FPictureRect.Z1) * 0.5 - S.Z);
}

void TkvControlTool::ResetRotCenter(const TPoint& ACenter) {
  // This test also rules out a null FImg, which the next line dereferences.
  if (!IsNotCustomDraw()) return;
  FImg->SetOffset(FControl->GetOrbitAutoTarget() ? FImg->GetCenter() : PointToPosition(ACenter));
}

void TkvControlTool::ApplyScale(const TRect& ARect) {
  if (FImg) FImg->FitToRect(ARect);
}

void TkvControlTool::ApplyScale(const TF2DRect& ARect) {
  // Unlike the TRect overload, this one rebinds first, so it fits the graphic the navigator holds
  // now.
  UpdateImg();
  if (FImg) FImg->FitToRect(ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
}

TFPoint TkvControlTool::ConvertUnits(const TFPoint& Pt) const {
  return FImg ? FImg->InternalToCommonUnits(Pt) : Pt;
}

void TkvControlTool::CoordinateParameters(std::string& AName, double& AFactor) const {
  AName.clear();
  AFactor = 1;
  if (FImg) {
    std::string AltName;
    double AltFactor = 1;
    TkvDXFLayout* Layout = FImg->GetCurrentLayout();
    const TkvDistanceUnits Units = GetLayoutUnits(FImg, Layout, AName, AltFactor, AltName, AFactor);
    switch (FControl->GetLinearDimensionsMode()) {
    case umDrawing:
      AName = Units == duInch ? "Inches" : Units == duMM ? "MM" : "";
      // On a scaled paper layout the unit name no longer applies, so it is dropped. The test needs
      // the layout's factor, hence its place before the reset to 1.
      if (Layout && !Layout->IsModel() && std::fabs(AFactor - 1) > 1e-6) AName.clear();
      AFactor = 1;
      break;
    case umAltUser:
      AName = AltName;
      // The alternate factor multiplies the main one: 2 and 25.4 give 50.8.
      AFactor *= AltFactor;
      break;
    case umUser:
      break;
    }
  }
  // The user's scale comes last, on top of each mode, and applies even without a picture.
  if (FControl->GetLinearDimensionsScale() != 1) AFactor *= FControl->GetLinearDimensionsScale();
}

void TkvControlTool::ScaleDrawMatrix(double ASX, double ASY, double ASZ) {
  if (FImg) FImg->ScaleDrawMatrix(ASX, ASY, ASZ);
}

void TkvControlTool::TranslateDrawMatrix(double ADX, double ADY, double ADZ) {
  if (FImg) FImg->TranslateDrawMatrix(ADX, ADY, ADZ);
}

TFPoint TkvControlTool::GetPictureCenter() const {
  return FImg ? FImg->GetCenter() : TFPoint{};
}

void TkvControlTool::SetPictureOffset(const TFPoint& AOffset) {
  if (FImg) FImg->SetOffset(AOffset);
}

TPoint TkvControlTool::GetScreenPoint(const TFPoint& APoint) const {
  return FImg ? FImg->GetPoint(APoint) : TPoint{};
}

void TkvControlTool::RefreshCurrentLayout() {
  if (FImg) FImg->RefreshCurrentLayout();
}

void TkvControlTool::SetVisibleArea(const TPoint& ASize) {
  if (FImg) FImg->SetVisibleArea(ASize);
}

TkvDXFLayout* TkvControlTool::GetCurrentLayout() const {
  return FImg ? FImg->GetCurrentLayout() : nullptr;
}

TFRect TkvControlTool::GetExtents() const {
  return FImg ? FImg->Extents() : BadFRect;
}

TkvView* TkvControlTool::GetLayoutView(int32_t AIndex) const {
  if (!FImg) return nullptr;
  // A negative index means the current layout.
  TkvDXFLayout* Layout = AIndex >= 0 ? FImg->GetLayout(AIndex) : FImg->GetCurrentLayout();
  return Layout ? Layout->GetView() : nullptr;
}

std::unique_ptr<TGraphic> TkvControlTool::GetActualGraphic() const {
  const TGraphic* G = FControl ? FControl->GetGraphic() : nullptr;
  if (!G) return nullptr;
  TPoint P1, P2;
  TFRect Box;
  bool Cut;
  if (FControl->GetViewRectMode()) {
    const TRect A = FControl->GetAvailableClientRect();
    P1 = A.TopLeft();
    P2 = A.BottomRight();
    const TFPoint D1 = PointToPosition(P1), D2 = PointToPosition(P2);
    // The inverse matrix can flip or turn the axes, so the two corners are sorted again, with the
    // larger Y in Top.
    Box = {std::min(D1.X, D2.X), std::max(D1.Y, D2.Y), std::min(D1.Z, D2.Z),
           std::max(D1.X, D2.X), std::min(D1.Y, D2.Y), std::max(D1.Z, D2.Z)};
    Cut = true;
  } else {
    const TkvRectangle* Clip = FControl->GetRectangle();
    const TRect R = Clip->GetRect();
    P1 = R.TopLeft();
    P2 = R.BottomRight();
    Box = Clip->GetBox();
    // An inactive or empty rectangle still supplies corners, possibly MaxInt ones, so Cut tells
    // the snapshot whether they count.
    Cut = Clip->GetActive() && !Clip->IsEmpty();
  }
  return GetViewSnapshot(*G, FControl->GetPictureRect(), P1, P2, &Box, Cut);
}
