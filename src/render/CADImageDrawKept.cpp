// The kept draw: what a draw's walk depends on, so that a draw of an unchanged document in an
// unchanged view onto the same pixels puts back what the last walk painted.
#include "render/CADImageDrawKept.h"

#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/PlotSettings.h"
#include "render/CADImage.h"
#include "render/kvSelection.h"

namespace {

// Appends the coordinates as raw bytes with no field tag, as the helpers below do. Keys compare
// byte by byte, so values must go in in one fixed order, and anything optional or of varying
// length needs a flag or count in front of it.
void AddPoint(TkvDrawKey& K, const TFPoint& P) {
  K.Add(P.X), K.Add(P.Y), K.Add(P.Z);
}

void AddMatrix(TkvDrawKey& K, const TFMatrix& M) {
  AddPoint(K, M.EX), AddPoint(K, M.EY), AddPoint(K, M.EZ), AddPoint(K, M.E0);
}

void AddBox(TkvDrawKey& K, const TFRect& R) {
  K.Add(R.Left), K.Add(R.Top), K.Add(R.Z1), K.Add(R.Right), K.Add(R.Bottom), K.Add(R.Z2);
}

void AddColor(TkvDrawKey& K, const TkvColorCAD& C) {
  K.Add(uint8_t(C.Active)), K.Add(C.Color), K.AddText(C.AlbumString);
}

void AddPlotSettings(TkvDrawKey& K, const TkvDXFPlotSettings* S) {
  // The presence flag keeps a layout without plot settings apart from one with them; a null
  // pointer adds this one byte and nothing more.
  K.Add(bool(S));
  if (!S) return;
  const TkvPlotSettingsData& D = S->GetData();
  // AddText puts the length before the characters, so neighbouring strings cannot run together: ab
  // and c give 2 ab 1 c, while a and bc give 1 a 2 bc.
  K.AddText(D.PageSetupName), K.AddText(D.PrintOrConfigName), K.Add(D.PlotLayoutFlags.Mask());
  K.Add(uint8_t(D.PlotPaperUnits)), K.Add(D.StandardScaleType);
  K.Add(D.NumeratorOfCustomPrintScale), K.Add(D.DenominatorOfCustomPrintScale);
  K.AddText(D.PaperSize), K.AddText(D.PlotViewName);
  const TF2DRect& M = D.UnprintableMargin;
  K.Add(M.Left), K.Add(M.Top), K.Add(M.Right), K.Add(M.Bottom);
  for (const TF2DPoint& P : {D.PlotPaperSize, D.PlotOrigin, D.PlotWindowAreaMin,
                             D.PlotWindowAreaMax, D.PaperImageOrigin})
    K.Add(P.X), K.Add(P.Y);
  K.Add(uint8_t(D.PlotRotation)), K.Add(uint8_t(D.PlotType)), K.AddText(D.CurrentStyleSheet);
  K.Add(D.ShadePlotMode), K.Add(D.ShadePlotResolutionLevel), K.Add(D.ShadePlotCustomDPI);
  K.Add(D.FloatingPointScaleFactor);
}

// Every layer's state that decides whether and how its entities draw.
void AddLayers(TkvDrawKey& K, TkvDXFGroup* ALayers) {
  // A null group is keyed like an empty one, with a count of 0.
  const int32_t N = ALayers ? ALayers->GetCount() : 0;
  K.Add(N);
  for (int32_t I = 0; I < N; ++I) {
    auto* Y = EntityCast<TkvDXFLayer>(ALayers->GetEntity(I));
    // The address shows that a layer was replaced or reordered, and the values below show that it
    // was changed in place. Addresses are only compared, never followed from the key.
    K.Add(reinterpret_cast<uintptr_t>(Y));
    if (!Y) continue;
    K.Add(Y->GetVisible()), K.Add(Y->GetFlags()), K.Add(Y->GetIsFrozenByViewPort());
    K.Add(Y->GetIsPlotting()), K.Add(Y->GetLineWeight());
    K.Add(reinterpret_cast<uintptr_t>(Y->GetLineTypeRef()));
    AddColor(K, Y->GetColorCAD());
  }
}

} // namespace

// Clears the device side only. The key stays as it was, so equal keys alone do not mean that there
// is something to replay.
void TkvCADImage::ForgetKeptDraw() {
  if (FKept) FKept->Device.Clear();
}

// A replay puts pixels back without walking the entities, so a draw whose walk has to produce
// anything else must not be replayed. One callback that is set is enough to refuse; a new export
// callback has to join this list.
bool TkvCADImage::CanKeepDraw() const {
  // The picking and snap buffers and the export sinks are filled by the walk itself.
  return !FSelectionMatrix && IsSnapDisabled() && !FIsIterator && !FConverting && !FkvExpPixel &&
         !FkvExpArc && !FkvExpPolyline && !FkvExpPolygon && !FkvExpPolyPolyline &&
         !FkvExpPolyPolygon && !FkvExpText && !FkvExpSetFont && !FkvExpSetStyle && !FkvExpFillRgn &&
         !FkvExpClipRgn && !FkvExpCloseFigure && !FkvExpImage && !FkvExpImageUV && !FkvExpSaveDC &&
         !FkvExpRestoreDC && !FkvExpProgress && !FkvExpSetColor && !FkvExpSetPenWidth &&
         !FkvExpSetPenMiterLimit && !FkvExpSetPenGeometric;
}

// Writes into K everything the walk reads. A setting that changes the picture but is not added
// here would let an outdated picture be replayed. FConverter and FCurrentLayout are used unchecked
// and must be set.
void TkvCADImage::MakeDrawKey(const TRect& Rect, TkvDrawKey& K) const {
  // Lets the caller reuse one key object; without it the new values would follow those of the
  // previous draw.
  K.Bytes.clear();
  K.Add(reinterpret_cast<uintptr_t>(FConverter));
  K.Add(FConverter->GetChangeStamp());
  K.Add(FDrawStamp);
  // The header variables stay a struct beside the bytes, and the key's defaulted equality compares
  // them as a member.
  K.Head = FConverter->GetHeadVarStruct();
  K.Add(FConverter->GetPointDisplayMode());
  AddLayers(K, FConverter->GetSection(csLayers));
  // The view.
  TkvDXFLayout* L = FCurrentLayout;
  K.Add(reinterpret_cast<uintptr_t>(L));
  AddMatrix(K, L->RotMatrix());
  K.Add(L->GetRotZAngle());
  AddPoint(K, L->GetUCSOrigin()), AddPoint(K, L->GetUCSXDir()), AddPoint(K, L->GetUCSYDir());
  K.Add(uint8_t(L->GetCADSpace()));
  K.Add(reinterpret_cast<uintptr_t>(L->PeekPaperSpaceBlock()));
  AddPlotSettings(K, L->GetPlotSettings());
  K.Add(Rect);
  // The layout's walk sets the insert, colour, scales and line type of the parameters itself.
  AddMatrix(K, FDraw.Matrix), AddMatrix(K, FDraw.DrawMatrix);
  K.Add(FDraw.Angle), K.Add(FDraw.Additional);
  AddBox(K, FExtents), AddBox(K, FPureExtents), AddPoint(K, FCenter);
  for (double V : {FXMin, FXMax, FYMin, FYMax, FZMin, FZMax, FZoom, FXDisproportionateShift,
                   FYDisproportionateShift, FBorderSize, FZRotate})
    K.Add(V);
  K.Add(uint8_t(FBorderType)), K.Add(FIsWithoutBorder), K.Add(FResizeDisproportionateDrawing);
  AddBox(K, FDrawingBox), AddBox(K, FViewRectangle);
  K.Add(bool(FClippingRect));
  if (FClippingRect) AddBox(K, *FClippingRect);
  AddPoint(K, FOffset), K.Add(FVisibleArea);
  K.Add(FBadRotation), K.Add(FRotCount), K.Add(FRotToView);
  K.Add(FDrawRect);
  // Colours, modes and settings.
  K.Add(FBackgroundColor), K.Add(FChangeBackgroundColor), K.Add(FDefaultColor);
  K.Add(FPlotWindowAreaColor), K.Add(uint8_t(FDrawMode)), K.Add(uint8_t(FPrinting));
  K.Add(FColorPen), K.Add(FColorBrush), K.Add(FColorFont), K.Add(FPenWidth);
  K.Add(FPixelsPerInch), K.Add(FmmToPixelX), K.Add(FDeviceDPI), K.Add(FLineWeightScale);
  K.Add(FNullWidth), K.Add(FIsShowLineWeight);
  // The count goes first so that a shorter list cannot match a longer one whose extra texts look
  // like the values that follow.
  K.Add(FColorToLineWeight->Count());
  for (int32_t I = 0; I < FColorToLineWeight->Count(); ++I)
    K.AddText((*FColorToLineWeight)[I]);
  K.Add(FExportToDXFMode), K.Add(FIsPlotting), K.Add(FAddOnePixel), K.Add(FCustomDraw);
  K.Add(FStretch), K.Add(FIsShowBackground), K.Add(FShowImages), K.Add(FDimensionsVisible);
  K.Add(FTextVisible), K.Add(FUseWinEllipse), K.Add(FIsDraw3DAxes), K.Add(uint8_t(FTTFMode));
  K.Add(FUsePlotSetting), K.Add(FShowPlotSetting), K.Add(FShowPlotMargins);
  K.Add(FShowPlotFrame), K.Add(FShowPlotForModel), K.Add(FMillimetres);
  K.Add(uint8_t(FCachingRasterMode)), K.Add(FLibraryGDIPlusExists);
  K.Add(uint8_t(FSelectionMatrixMode)), K.Add(FSnapOnlyIterate);
  // Read anew for each key, so a change of the screen's size in pixels or millimetres makes the
  // key differ.
  const TDeviceMetrics Screen = GetScreenMetrics();
  K.Add(Screen.Pixels), K.Add(Screen.Millimetres);
}
