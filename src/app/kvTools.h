#pragma once
// The view control's companion for drawing pictures: binds the drawing picture the control shows,
// keeps the screen box of the current layout and the inverse draw matrix in step with the draw
// matrix, and converts between client pixels and drawing positions. No toolkit header here.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/kvRecords.h"
#include "platform/Types.h"

class TGraphic;
class TkvCADImage;
class TkvDrawingNavigator;
class TkvDXFLayout;
class TkvView;
enum TkvDistanceUnits : uint8_t;

// The units of a layout: for model space the drawing's measurement units, with the dimension
// suffix and length factor of the header (and the alternate ones when they are on); for a paper
// layout inches or millimetres by its plot paper units, with 1 / the custom print scale's
// denominator as factor. duNone without picture or layout.
TkvDistanceUnits GetLayoutUnits(TkvCADImage* APicture, TkvDXFLayout* ALayout, std::string& AName,
                                double& AAltFactor, std::string& AAltName, double& AFactor);

class TkvControlTool {
public:
  explicit TkvControlTool(TkvDrawingNavigator* AControl);
  ~TkvControlTool();
  TkvControlTool(const TkvControlTool&) = delete;
  TkvControlTool& operator=(const TkvControlTool&) = delete;

  TkvCADImage* GetImg() const { return FImg; }
  // A drawing picture is bound and the control owns its draw matrix.
  bool IsNotCustomDraw() const;
  // Binds the drawing picture the control shows, or none; answers whether one is bound.
  bool UpdateImg();
  void Update(bool AExpandExtents = false) { UpdateImg(); }

  TFMatrix GetDrawMatrix() const;
  void SetDrawMatrix(const TFMatrix& AMatrix);
  // The current layout's rotation, without zoom or pan.
  TFMatrix GetRealImageMatrix() const;
  const TFMatrix& GetInvertDrawMatrix() const { return FInvertDrawMatrix; }
  // The layout box on the screen; Top is the larger Y (the lower edge).
  const TFRect& GetFPictureRect() const { return FPictureRect; }
  // The same with its upper edge as Top.
  TF2DRect GetPictureRect2D() const;

  TFPoint PointToPosition(const TPoint& APoint) const;
  TFPoint Point2DToPosition(const TF2DPoint& APoint) const;
  // Pans so that a drawing position lands on a client point.
  void MovePositionToPoint(const TFPoint& APosition, const TPoint& APoint);
  void ResetRotCenter(const TPoint& ACenter);
  // Fits the drawing picture into a client rectangle.
  void ApplyScale(const TRect& ARect);
  void ApplyScale(const TF2DRect& ARect);
  TFPoint ConvertUnits(const TFPoint& Pt) const;
  void CoordinateParameters(std::string& AName, double& AFactor) const;

  // A new graphic of what the control shows: cut to the active clip rectangle, or with the
  // control's ViewRectMode to its available client area; otherwise the whole picture. nullptr
  // without a picture.
  std::unique_ptr<TGraphic> GetActualGraphic() const;

  // Runs whenever the draw matrix is set.
  void MatrixChanged();

  // What the control needs of the bound drawing picture, with neutral answers without one.
  void ScaleDrawMatrix(double ASX, double ASY, double ASZ);
  void TranslateDrawMatrix(double ADX, double ADY, double ADZ);
  // The centre of the drawing's extents.
  TFPoint GetPictureCenter() const;
  // The centre of rotation and fitting.
  void SetPictureOffset(const TFPoint& AOffset);
  // The client pixel of a drawing point.
  TPoint GetScreenPoint(const TFPoint& APoint) const;
  void RefreshCurrentLayout();
  void SetVisibleArea(const TPoint& ASize);
  TkvDXFLayout* GetCurrentLayout() const;
  // The drawing's extents; the empty box without a picture.
  TFRect GetExtents() const;
  // The previous-view store of the current layout, or of layout AIndex when it is 0 or more.
  TkvView* GetLayoutView(int32_t AIndex) const;

private:
  TkvDrawingNavigator* FControl;
  TkvCADImage* FImg = nullptr;
  TFRect FPictureRect{};
  TFMatrix FInvertDrawMatrix{};
};
