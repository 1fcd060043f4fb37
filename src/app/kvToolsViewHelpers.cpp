/*
 * Keeps the state and hit areas of the window icon strip, makes snapshots of a picture, and works
 * out the box of the active viewport. TkvSysMenuIcons is a client of its control from construction
 * to destruction, and its colour and size setters request a repaint through Changed. Drawing and
 * hover handling are virtual hooks that do nothing here, so a derived class has to supply them.
 * The two free functions share no state with the icons; both treat a TkvCADImage differently from
 * other graphics.
 */
#include "app/kvToolsViewHelpers.h"

#include <algorithm>
#include <cmath>

#include "app/kvDrawingNavigator.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFVport.h"
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"

// --- System icons ---

TkvSysMenuIcons::TkvSysMenuIcons(TkvDrawingNavigator* AControl) : FControl(AControl) {
  // The toolkit's own names of the three window commands.
  FHints[smiMinimize] = "Minimize";
  FHints[smiRestore] = "Restore Down";
  FHints[smiClose] = "Close";
  if (FControl) FControl->AddClient(this);
}

// The control is called here, so it must outlive the strip.
TkvSysMenuIcons::~TkvSysMenuIcons() {
  if (FControl) FControl->RemoveClient(this);
}

void TkvSysMenuIcons::Changed() {
  if (FControl) FControl->Invalidate();
}

void TkvSysMenuIcons::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TkvSysMenuIcons::SetHeight(int32_t Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

void TkvSysMenuIcons::SetWidth(int32_t Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}

void TkvSysMenuIcons::SetInvertColor(bool Value) {
  if (Value == FInvertColor) return;
  FInvertColor = Value;
  Changed();
}

std::string TkvSysMenuIcons::GetHints(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < 3 ? FHints[size_t(AIndex)] : std::string();
}

void TkvSysMenuIcons::SetHints(int32_t AIndex, const std::string& AValue) {
  if (AIndex >= 0 && AIndex < 3) FHints[size_t(AIndex)] = AValue;
}

TGraphic* TkvSysMenuIcons::GetImage(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < 3 ? FImages[size_t(AIndex)].get() : nullptr;
}

// Requests no repaint, unlike the colour and size setters. The copy is complete before it replaces
// the old picture, so a failing Assign leaves the slot as it was, and a slot's own picture may be
// passed in.
void TkvSysMenuIcons::SetImage(int32_t AIndex, const TGraphic* AValue) {
  if (AIndex < 0 || AIndex >= 3) return;
  std::unique_ptr<TGraphic> Copy;
  if (AValue) {
    Copy = AValue->GetClass()->Create();
    Copy->Assign(*AValue);
  }
  FImages[size_t(AIndex)] = std::move(Copy);
}

// The icons stand side by side, 2 pixels from the top and right edges. In a client area 800 wide
// with the default size, close spans X 782 to 798, restore 766 to 782 and minimize 750 to 766, all
// with Y from 2 to 14.
TRect TkvSysMenuIcons::GetSysMenuIconRect(TkvSysMenuIcon AIcon) const {
  const TRect Client = FControl ? FControl->GetClientRect() : TRect{};
  TRect R = Client;
  R.Left = R.Right - FWidth;
  R.Bottom = R.Top + FHeight;
  int32_t DX = -2;
  if (AIcon == smiMinimize) DX -= 2 * FWidth;
  if (AIcon == smiRestore) DX -= FWidth;
  return {R.Left + DX, R.Top + 2, R.Right + DX, R.Bottom + 2};
}

bool TkvSysMenuIcons::PointInIcons(const TPoint& APoint) const {
  for (TkvSysMenuIcon I : {smiClose, smiRestore, smiMinimize}) {
    const TRect R = GetSysMenuIconRect(I);
    if (APoint.X >= R.Left && APoint.X < R.Right && APoint.Y >= R.Top && APoint.Y < R.Bottom)
      return true;
  }
  return false;
}

bool TkvSysMenuIcons::Paint(TDC& DC) {
  PaintIcons(DC);
  return false;
}

// Every action but a move answers false. FDown is set only when IconsMouseMove accepts the press,
// which the base version never does, and any left release clears it, wherever the pointer is.
bool TkvSysMenuIcons::Mouse(TkvMouseAction Action, const TkvMouseInput& Input) {
  switch (Action) {
  case TkvMouseAction::Move:
    return IconsMouseMove(Input);
  case TkvMouseAction::Down:
    if (Input.Button == mbLeft && IconsMouseMove(Input)) FDown = true;
    return false;
  case TkvMouseAction::Up:
    if (Input.Button == mbLeft) FDown = false;
    return false;
  default:
    return false;
  }
}

// --- View snapshot ---

std::unique_ptr<TGraphic> GetViewSnapshot(const TGraphic& AGraphic, const TRect& APictureRect,
                                          const TPoint& AP1, const TPoint& AP2, const TFRect* ABox,
                                          bool ACut) {
  if (const auto* Source = dynamic_cast<const TkvCADImage*>(&AGraphic)) {
    std::unique_ptr<TGraphic> G = AGraphic.GetClass()->Create();
    G->Assign(AGraphic);
    if (!ACut) return G;
    // The cast holds because G was created by the class of AGraphic, which the dynamic_cast has
    // shown to be a TkvCADImage.
    auto* Copy = static_cast<TkvCADImage*>(G.get());
    const TFRect E0 = Source->Extents();
    // The border goes off before E1 is measured, so that E0 and E1 differ by the border on both
    // sides.
    Copy->SetIsWithoutBorder(true);
    const TFRect E1 = Copy->Extents();
    if (!Source->GetCustomDraw()) {
      // The box (else the current layout's) in the copy's own drawing units.
      const TkvDXFLayout* Layout = Copy->GetCurrentLayout();
      Copy->SetClippingRectExt(ABox ? *ABox : (Layout ? Layout->GetBox() : E1));
      return G;
    }
    const TRect& R = APictureRect;
    const double RW = R.Right - R.Left, RH = R.Bottom - R.Top;
    // Drawing units per pixel; an empty picture rectangle gives 0 instead of a division by zero.
    const double MX = RW != 0 ? (E0.Right - E0.Left) / RW : 0;
    const double MY = RH != 0 ? (E0.Top - E0.Bottom) / RH : 0;
    // Half the difference is the border on one side: widths of 110 and 100 give 5.
    const double HX = ((E0.Right - E0.Left) - (E1.Right - E1.Left)) / 2;
    const double HY = ((E0.Top - E0.Bottom) - (E1.Top - E1.Bottom)) / 2;
    TFRect Clip{};
    // Pixels become distances from the top left of the borderless extents, growing downwards. With
    // MX 0.5 and HX 5, an AP1.X 20 pixels into the picture gives Left 5, and an AP2.X 100 pixels
    // further gives Right 55.
    Clip.Left = (AP1.X - R.Left) * MX - HX;
    Clip.Top = (AP1.Y - R.Top) * MY - HY;
    Clip.Right = Clip.Left + MX * (AP2.X - AP1.X);
    Clip.Bottom = Clip.Top + MY * (AP2.Y - AP1.Y);
    Copy->SetClippingRect(&Clip);
    return G;
  }
  TRect R = APictureRect;
  int32_t W, H;
  if (ACut) {
    // Shifts the picture so that AP1 falls on the metafile's origin: a Left of -50 with AP1.X 100
    // becomes -150.
    R = {R.Left - AP1.X, R.Top - AP1.Y, R.Right - AP1.X, R.Bottom - AP1.Y};
    W = AP2.X - AP1.X;
    H = AP2.Y - AP1.Y;
  } else {
    R = {0, 0, R.Right - R.Left, R.Bottom - R.Top};
    W = R.Right;
    H = R.Bottom;
  }
  // An empty or reversed cut still yields a metafile of at least one pixel each way.
  W = std::max(W, 1);
  H = std::max(H, 1);
  auto M = std::make_unique<TMetafile>();
  const TDeviceMetrics Screen = GetScreenMetrics();
  // The frame is in hundredths of a millimetre: 200 pixels at 0.25 mm give 5000.
  M->SetMMWidth(std::max(1, int32_t(std::lround(W * Screen.MmPerPixelX() * 100))));
  M->SetMMHeight(std::max(1, int32_t(std::lround(H * Screen.MmPerPixelY() * 100))));
  {
    // Finish is declared after Canvas and therefore runs before Canvas is destroyed; the block
    // closes both before M is returned.
    TDC Canvas(*M, W, H, Screen);
    // The recording is finished also when the graphic fails to draw.
    TScopeExit Finish([&Canvas] { Canvas.FinishRecording(); });
    if (ACut) Canvas.IntersectClipRect(0, 0, W, H);
    const_cast<TGraphic&>(AGraphic).Draw(Canvas, R);
  }
  return M;
}

// --- Active viewport ---

TFRect GetActiveVPortViewBox(const TGraphic* AGraphic) {
  // This value is the answer when the graphic is no drawing or has no converter or active
  // viewport.
  TFRect Box = BadFRect;
  const auto* Img = dynamic_cast<const TkvCADImage*>(AGraphic);
  TkvDXFConverter* Doc = Img ? Img->GetConverter() : nullptr;
  TkvDXFVport* V = Doc ? Doc->GetActiveVPort() : nullptr;
  if (!V) return Box;
  TFMatrix M = Doc->ViewTwistMatrix();
  // Inverted, the matrix leads from the twisted view back to the drawing, which the last step
  // needs.
  InvertOrthoMatrix(M);
  const TFPoint C{V->GetViewCenterPoint().X + V->GetViewTarget().X,
                  V->GetViewCenterPoint().Y + V->GetViewTarget().Y,
                  V->GetViewCenterPoint().Z + V->GetViewTarget().Z};
  Box = {C.X, C.Y, C.Z, C.X, C.Y, C.Z};
  // Grows the point by half the view size on each side: height 100 and aspect ratio 1.5 give 75 in
  // X and 50 in Y. This comes before the transform because width and height are measured along the
  // view's axes.
  InflateFRect(Box, V->GetViewHeight() / 2 * V->GetViewAspectRatio(), V->GetViewHeight() / 2, 0);
  TransformBox(Box, M);
  return Box;
}
