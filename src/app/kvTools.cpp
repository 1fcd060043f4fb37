#include "app/kvTools.h"

#include "app/kvDrawingNavigator.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"

TkvControlTool::TkvControlTool(TkvDrawingNavigator* AControl) : FControl(AControl) {}

TkvControlTool::~TkvControlTool() {
  FControl = nullptr;
}

bool TkvControlTool::IsNotCustomDraw() const {
  return false;
}

bool TkvControlTool::UpdateImg() {
  FImg = nullptr;
  return false;
}

TFMatrix TkvControlTool::GetDrawMatrix() const {
  return IdentityMatrix;
}

void TkvControlTool::SetDrawMatrix(const TFMatrix& AMatrix) {}

TFMatrix TkvControlTool::GetRealImageMatrix() const {
  return IdentityMatrix;
}

TF2DRect TkvControlTool::GetPictureRect2D() const {
  return {FPictureRect.Left, FPictureRect.Bottom, FPictureRect.Right, FPictureRect.Top};
}

TFPoint TkvControlTool::Point2DToPosition(const TF2DPoint& APoint) const {
  return TransformFPoint({APoint.X, APoint.Y, (FPictureRect.Z2 - FPictureRect.Z1) * 0.5},
                         FInvertDrawMatrix);
}

TFPoint TkvControlTool::PointToPosition(const TPoint& APoint) const {
  return Point2DToPosition({double(APoint.X), double(APoint.Y)});
}

void TkvControlTool::MovePositionToPoint(const TFPoint& APosition, const TPoint& APoint) {}

void TkvControlTool::ResetRotCenter(const TPoint& ACenter) {}

void TkvControlTool::ApplyScale(const TRect& ARect) {}

void TkvControlTool::ApplyScale(const TF2DRect& ARect) {
  UpdateImg();
}

TFPoint TkvControlTool::ConvertUnits(const TFPoint& Pt) const {
  return Pt;
}

void TkvControlTool::CoordinateParameters(std::string& AName, double& AFactor) const {
  AName.clear();
  AFactor = 1;
  if (FControl->GetLinearDimensionsScale() != 1) AFactor *= FControl->GetLinearDimensionsScale();
}

void TkvControlTool::MatrixChanged() {}

void TkvControlTool::ScaleDrawMatrix(double ASX, double ASY, double ASZ) {}

void TkvControlTool::TranslateDrawMatrix(double ADX, double ADY, double ADZ) {}

TFPoint TkvControlTool::GetPictureCenter() const {
  return {};
}

void TkvControlTool::SetPictureOffset(const TFPoint& AOffset) {}

TPoint TkvControlTool::GetScreenPoint(const TFPoint& APoint) const {
  return {};
}

void TkvControlTool::RefreshCurrentLayout() {}

void TkvControlTool::SetVisibleArea(const TPoint& ASize) {}

TkvView* TkvControlTool::GetLayoutView(int32_t AIndex) const {
  return nullptr;
}
