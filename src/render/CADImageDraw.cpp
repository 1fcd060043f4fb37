// The draw walk of the drawing picture: the toolkit draw, the export walk, the draw of a part of
// the drawing, and the per-entity procedure that settles line type, culling, visibility, colour
// and weight before it dispatches on the entity kind.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLayout.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/Viewport.h"
#include "model/entities/BasePolyline.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/Insert.h"
#include "model/entities/Ole2Frame.h"
#include "model/kvEntitySupportResolve.h"
#include "model/kvLines.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "render/BlockPoints.h"
#include "render/CADImage.h"
#include "render/CADImageDrawKept.h"
#include "render/DrawAhead.h"
#include "render/kvSelection.h"

namespace {

constexpr TPoint NoPixel{INT32_MIN, INT32_MIN}; // no screen point maps there

// Points an entity let go after the load are made for one draw and let go again.
class TDropPointsAgain {
public:
  explicit TDropPointsAgain(TkvDXFEntity* AEntity) {
    auto* P = EntityCast<TkvCADBasePolyline>(AEntity);
    if (P && P->PointsDropped()) FPolyline = P;
  }
  ~TDropPointsAgain() {
    if (FPolyline) FPolyline->DropPoints();
  }
  TDropPointsAgain(const TDropPointsAgain&) = delete;
  TDropPointsAgain& operator=(const TDropPointsAgain&) = delete;

private:
  TkvCADBasePolyline* FPolyline = nullptr;
};

// Takes what the helpers made for the walk's next top-level entity while it is drawn.
class TAheadTake {
public:
  TAheadTake(TkvDrawAhead* AAhead, const TkvDXFEntity* AEntity, const TkvCADIterate& ADraw,
             const TkvAheadGeometry*& ANow)
      : FNow(ANow), FWas(ANow) {
    const TkvAheadGeometry* G = nullptr;
    if (AAhead && AAhead->Take(AEntity, G)) FAhead = AAhead;
    // Made with another transform (a viewport's, say): of no use.
    if (G && std::memcmp(&ADraw.Matrix, &AAhead->Params().Matrix, sizeof(TFMatrix)) != 0)
      G = nullptr;
    FNow = G;
  }
  ~TAheadTake() {
    FNow = FWas;
    if (FAhead) FAhead->Release();
  }
  TAheadTake(const TAheadTake&) = delete;
  TAheadTake& operator=(const TAheadTake&) = delete;

private:
  const TkvAheadGeometry*& FNow;
  const TkvAheadGeometry* FWas;
  TkvDrawAhead* FAhead = nullptr;
};

// Rectangles meet when they share a point, edges included.
bool Meets(const TRect& A, const TRect& B) {
  return A.Left <= B.Right && A.Right >= B.Left && A.Top <= B.Bottom && A.Bottom >= B.Top;
}

int64_t Span(int32_t A, int32_t B) {
  return int64_t(B) - int64_t(A);
}

// The pixels drawn as the walk record's target area (Bottom the least Y).
TFRect TargetAreaOf(const TRect& R) {
  return {double(R.Left), double(R.Bottom), 0, double(R.Right), double(R.Top), 0};
}

// Calls the selection-mode setter with the mode it had when the scope began.
struct TModeRestore {
  const TkvSelectionModeSetter& Set;
  TkvSelectionMode Mode;
  ~TModeRestore() {
    if (Set) Set(Mode);
  }
};

} // namespace

TkvSelectionMode TkvCADImage::CurrentSelectionMode() const {
  return FGetSelectionMatrixModeProc ? FGetSelectionMatrixModeProc() : FSelectionMatrixMode;
}

// ---- the toolkit draw ----

void TkvCADImage::Draw(TDC& DC, const TRect& Rect) {
  if (!FCurrentLayout) return;
  TkvStoppableWalkScope Stoppable(*this);
  const double SavedLineWeightScale = FLineWeightScale;
  const TkvSelectionMode Mode = CurrentSelectionMode();
  if (FSelectionMatrix)
    FSelectionMatrix->SetSize(Mode != smDisabled ? TSize{FVisibleArea.X, FVisibleArea.Y}
                                                 : TSize{1, 1});
  TRect R;
  MapExtentsToRect(Rect, GetDrawingExtents(), GetClipRect(), R);
  FCanvas = &DC;
  // A tiny entity of the previous draw must not hide the first one of this draw.
  FPixel = NoPixel;
  FPixelColor = 0;
  if (FCustomDraw) {
    try {
      FitToRect(R);
    } catch (...) {
      FCanvas = nullptr;
      return;
    }
  }
  const int32_t HorzRes = DC.GetDeviceCaps(HORZRES);
  FmmToPixelX = HorzRes > 0 ? double(DC.GetDeviceCaps(HORZSIZE)) / HorzRes : 0;
  if (FDeviceDPI.X > 0) FLineWeightScale *= FDeviceDPI.X * FmmToPixelX / 25.4;
  FCanvasParams = {DC.GetPen(), DC.GetBrush(), DC.GetFont(), DC.GetTextColor()};
  const uint32_t SavedTextAlign = DC.GetTextAlign();
  if (FUsePlotSetting)
    if (std::optional<Region> Plot = GetPlotAreaRegion()) ApplyClipRegion(nullptr, *Plot, true);
  FClipRegion = DC.GetClipRgn();
  const bool SavedConverting = FConverting;

  // Whatever happens from here on, the caller's canvas and the picture's settings come back.
  TScopeExit Restore([this, &DC, SavedLineWeightScale, SavedConverting, SavedTextAlign] {
    FDraw.TargetArea = BadFRect;
    FLineWeightScale = SavedLineWeightScale;
    FConverting = SavedConverting;
    FOnComplexEntity = nullptr;
    SelectCanvasClipRegion(FClipRegion ? &*FClipRegion : nullptr);
    FClipRegion.reset();
    if (TkvDXFLayout* L = FCurrentLayout) L->SetRotZAngle(L->GetRotZAngle() + FZRotate);
    FZRotate = 0;
    DC.SetPen(FCanvasParams.Pen);
    DC.SetBrush(FCanvasParams.Brush);
    DC.SetFont(FCanvasParams.Font);
    DC.SetTextColor(FCanvasParams.FontColor);
    DC.SetTextAlign(SavedTextAlign);
    FCanvas = nullptr;
    try {
      if (FOnAfterDraw) FOnAfterDraw(this);
    } catch (...) {
      // a listener's failure must not escape a destructor
    }
    ResetWorkLists(false);
  });

  if (DC.IsRecording()) FConverting = true;
  FPixelsPerInch = DC.GetDeviceCaps(LOGPIXELSY);
  const TColor Default = GetEffectiveDefaultColor();
  FDraw.Color = FColorPen = FColorBrush = FColorFont = Default;
  {
    TPenSpec Pen = DC.GetPen();
    Pen.Color = Default;
    Pen.Style = (Pen.Style & ~PS_STYLE_MASK) | PS_SOLID;
    Pen.Width = 0;
    DC.SetPen(Pen);
    TBrushSpec Brush = DC.GetBrush();
    Brush.Color = Default;
    DC.SetBrush(Brush);
    DC.SetTextColor(Default);
  }
  FPenWidth = 0;
  DC.SetTextAlign(TA_BASELINE);

  if (!GetTransparent()) {
    SetOutputColor(IsCurLayoutShowPlot() ? TColor(0xC0C0C0) : FBackgroundColor, ctBrush);
    if (FIsShowBackground && Mode != smMatrixOnly) DC.FillRect(Rect, DC.GetBrush());
    if (FShowPlotSetting && !FIsIterator) DrawPlotSheet();
  }
  FConverter->SetAutoInsert(false);
  FConverter->SetParams(&FDraw);
  if (!IsBadFRect(FDrawingBox)) {
    TRect B;
    GetBoxScreenRect(FDrawingBox, B);
    DC.IntersectClipRect(B.Left - 1, B.Top - 1, B.Right + 1, B.Bottom + 1);
  }
  if (FClippingRect) DC.IntersectClipRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  if (FConverting)
    FDrawRect = R;
  else
    DC.GetClipBox(FDrawRect);
  // What lies off the pixels drawn is culled entity by entity; grids leave out such cells whole.
  if (!FConverting) FDraw.TargetArea = TargetAreaOf(FDrawRect);
  DC.SetStretchBltMode(HALFTONE);

  // Selection and snap matrices: cleared whole, or inside the drawn rectangle only.
  bool Full = FDrawRect.Left <= 0 && FDrawRect.Top <= 0 && FDrawRect.Right >= FVisibleArea.X - 1 &&
              FDrawRect.Bottom >= FVisibleArea.Y - 1;
  if (FSelectionMatrix) {
    if (Full || FSelectionMatrix->IsOverflow()) {
      FSelectionMatrix->ClearFull();
      Full = true;
    } else {
      FSelectionMatrix->ClearRect(FDrawRect);
    }
  }
  if (FSnapMatrix->GetColsCount() != FVisibleArea.X ||
      FSnapMatrix->GetRowsCount() != FVisibleArea.Y) {
    FSnapMatrix->Resize(FVisibleArea.X, FVisibleArea.Y);
    Full = false;
  }
  if (Full)
    FSnapMatrix->Clear();
  else
    FSnapMatrix->ClearRect(FDrawRect);
  FOnComplexEntity = nullptr;

  WalkOrReplay(DC, Rect, Mode);
}

void TkvCADImage::WalkOrReplay(TDC& DC, const TRect& Rect, TkvSelectionMode Mode) {
  TkvDrawKey Key;
  // A draw inside a walk is never kept, nor is the walk around it.
  const bool Nested = FInWalk;
  const bool Keep = !Nested && CanKeepDraw();
  if (Keep) {
    if (!FKept) FKept = std::make_unique<TkvKeptDraw>();
    MakeDrawKey(Rect, Key);
    if (FKept->Device.IsKept() && Key == FKept->Key && FKept->Device.Matches(DC)) {
      FKept->Device.Replay(DC);
      return;
    }
  }
  const bool Begun = Keep && FKept->Device.Begin(DC);
  bool Kept = false;
  TScopeExit Forget([this, &Kept] {
    if (FKept && !Kept) FKept->Device.Clear();
  });
  FWalkKeepable = !Nested;
  FInWalk = true;
  TScopeExit Leave([this, Nested] { FInWalk = Nested; });

  // The canvas paints on worker threads while the walk goes on.
  TBandedPaintScope Bands(DC);
  try {
    WalkCurrentLayout();

    if (FSelectionMatrix && FSelectionMatrix->IsOverflow()) {
      // Too many entities to number: draw again into the matrix only, without snap points.
      const TObjectSnapState Mask = FObjectSnapMask;
      TScopeExit Back([this, Mask, Mode] {
        FObjectSnapMask = Mask;
        if (FSetSelectionMatrixModeProc) FSetSelectionMatrixModeProc(Mode);
      });
      if (FSetSelectionMatrixModeProc) FSetSelectionMatrixModeProc(smMatrixOnly);
      FObjectSnapMask.Include(osDisabled);
      FSelectionMatrix->ClearFull();
      FDrawRect = {0, 0, FVisibleArea.X, FVisibleArea.Y};
      if (!FConverting) FDraw.TargetArea = TargetAreaOf(FDrawRect);
      WalkCurrentLayout();
    }
  } catch (const EkvDrawStopped&) {
    // The painters' queue may hold many thousand calls: what they paint in a tenth of a second
    // shows, and the user does not wait for the rest.
    Bands.Abandon(100);
    throw;
  }
  if (FIsDraw3DAxes) Draw3DAxes();
  Bands.Finish();
  if (Begun && FWalkKeepable && FKept->Device.End(DC)) {
    FKept->Key = std::move(Key);
    Kept = true;
  }
}

std::unique_ptr<TkvDrawAhead> TkvCADImage::StartDrawAhead() {
  // Only the plain draw on a canvas: sinks, pickers and snap points take the walk alone.
  if (FDrawAheadFrom < 1 || !FCanvas || FIsIterator || FConverting || FIsPlotting ||
      !IsSnapDisabled() || (FSelectionMatrix && CurrentSelectionMode() != smDisabled))
    return nullptr;
  // Paper space is left alone: its viewports draw with points of entities of the list.
  if (!FCurrentLayout->IsModel()) return nullptr;
  const TkvDXFEntity* List = FCurrentLayout->GetPaperSpaceBlock();
  if (!List || List->GetCount() < FDrawAheadFrom) return nullptr;
  TFRect CutRect;
  TFMatrix CutMatrix;
  if (kvDoc::GetImportViewPortCut(FConverter, CutRect, CutMatrix)) return nullptr;
  // The load's thread setting holds for the draw too. A few helpers beside the band painters,
  // and only where the painters leave cores idle: on fewer than six they slowed the draw.
  // Their share of the entities must be large too: each entity costs the walk a look.
  int32_t Helpers = FDrawAheadHelpers;
  if (Helpers < 1) {
    const int32_t Threads = int32_t(FConverter->LoadThreadCount());
    Helpers = Threads < 6 || ShareMadeAhead(*List) < 0.4 ? 0 : std::min((Threads - 2) / 2, 3);
  }
  if (Helpers < 1) return nullptr;
  TkvAheadParams A;
  A.Matrix = FDraw.Matrix;
  PixelsToUnits(A.TX, A.TY, true, 0.5);
  try {
    return std::make_unique<TkvDrawAhead>(*List, A, Helpers, TkvDrawAhead::DefaultWindow,
                                          FDrawAheadAwaited);
  } catch (const std::system_error&) {
    return nullptr; // no threads to be had: the walk makes everything
  }
}

void TkvCADImage::WalkCurrentLayout() {
  FLastLineType = nullptr;
  const bool Nested = FWalking;
  TScopeExit Walked([this, Was = std::exchange(FWalking, true)] {
    FWalking = Was;
    FLastLineType = nullptr;
  });
  if (!Nested) FDrawnAhead = 0;
  if (!Nested && FBlockPointsRoom > 0)
    FBlockPoints = std::make_unique<TkvBlockPoints>(FBlockPointsRoom);
  // The points kept are let go with the walk: the document may change before the next one.
  TScopeExit LetGo([this, Nested] {
    if (!Nested) FBlockPoints.reset();
  });
  const std::unique_ptr<TkvDrawAhead> Ahead = Nested ? nullptr : StartDrawAhead();
  TScopeExit AheadBack([this, Was = std::exchange(FAhead, Ahead.get())] { FAhead = Was; });
  FCurrentLayout->Iterate(
      FConverter, [this](TkvDXFEntity* E) { return DrawEntity(E); },
      [this](TkvDXFEntity* E) { return DoFinish(E); });
}

// ---- the export walk ----

void TkvCADImage::DrawRectInt(const TRect& Rect, double APrecision) {
  if (!FCurrentLayout) return;
  TkvStoppableWalkScope Stoppable(*this);
  TRect R;
  MapExtentsToRect(Rect, GetDrawingExtents(), GetClipRect(), R);
  try {
    FitToRect(R);
  } catch (...) {
    return;
  }
  FDrawRect = Rect;
  if (APrecision != -1) {
    SetDrawMatrix(IdentityMatrix);
    FDrawRect = {-2147483647, -2147483647, 2147483647, 2147483647};
  }
  FPixel = NoPixel;
  FPixelColor = 0;
  FConverter->SetAutoInsert(false);
  FConverter->SetParams(&FDraw);
  FColorPen = FColorBrush = 0xFFFFFF;
  SetOutputColor(0, ctPen);
  SetOutputColor(0, ctBrush);
  FSaveDC.clear();
  TScopeExit Restore([this] {
    FZRotate = 0;
    FSaveDC.clear();
    FClipRgn.reset();
    FOnComplexEntity = nullptr;
  });
  std::optional<Region> Clip;
  if (FClippingRect)
    Clip = Region(Rect);
  else
    Clip = GetPlotAreaRegion();
  if (Clip) ClipByRegion(nullptr, *Clip);
  WalkCurrentLayout();
  if (FIsDraw3DAxes) Draw3DAxes();
}

// ---- a part of the drawing ----

void TkvCADImage::DrawRect(TDC& DC, const TFRect& SourceRect, const TRect& DestRect) {
  TFRect S = SourceRect;
  if (S.Left > S.Right) std::swap(S.Left, S.Right);
  if (S.Bottom > S.Top) std::swap(S.Bottom, S.Top);
  const TFRect Box = FDrawingBox;
  TScopeExit Restore([this, Box] {
    try {
      SetDrawingBox(Box);
      SetClippingRect(nullptr);
    } catch (...) {
      // nothing more can be put back
    }
  });
  const TFRect E = GetDrawingExtents();
  const TFRect Clip{S.Left - E.Left, E.Top - S.Top, 0, S.Right - E.Left, E.Top - S.Bottom, 0};
  SetClippingRect(&Clip);
  Draw(DC, DestRect);
}

// ---- one entity ----

bool TkvCADImage::IsKindShown(TkvDXFEntity* AEntity) const {
  switch (AEntity->GetEntType() & 0x7F) {
  case ceAttdef:
  case ceAttrib:
    return FConverter->GetHeadVarStruct().AttMode != attDisable;
  case ce3dFace:
    return (AEntity->GetFlags() & 15) != 15;
  default:
    return true;
  }
}

bool TkvCADImage::IsEntityVisible(TkvDXFEntity* AEntity, TkvDXFInsert* AInsert,
                                  bool AStrict) const {
  if (!AEntity->GetVisible() || IsBadFRect(AEntity->GetBox())) return false;
  return IsShownOnLayer(AEntity, AInsert, GetEntityRealLayer(AEntity, AInsert), AStrict);
}

bool TkvCADImage::IsShownOnLayer(TkvDXFEntity* AEntity, TkvDXFInsert* AInsert,
                                 TkvDXFLayer* ARealLayer, bool AStrict) const {
  if (TkvDXFLayer* Y = ARealLayer) {
    if (!Y->GetVisible() && (AStrict || !AEntity->IsInsert())) return false;
    if (FIsPlotting && !Y->GetIsPlotting()) return false;
    if (Y->GetFrozen() || Y->GetIsFrozenByViewPort()) return false;
  }
  if ((AEntity->GetEntType() & 0x7F) == cePoint) {
    if (FConverter->GetPointDisplayMode() == 1) return false;
    if (AInsert && (AInsert->GetEntType() & 0x7F) == ceDimension &&
        !IsEntityVisible(AInsert, AInsert->GetOwnerInsert(), true))
      return false;
  }
  return true;
}

void TkvCADImage::AddBoxPoint(const TFPoint& P) {
  const TPoint Q = GetPoint(P);
  FIRect.Left = std::min(FIRect.Left, Q.X);
  FIRect.Top = std::min(FIRect.Top, Q.Y);
  FIRect.Right = std::max(FIRect.Right, Q.X);
  FIRect.Bottom = std::max(FIRect.Bottom, Q.Y);
  if (FIndex < 8) FIPoints[FIndex] = Q;
  ++FIndex;
}

int32_t TkvCADImage::DrawEntity(TkvDXFEntity* AEntity) {
  if (!AEntity) return 0;
  // Before anything of the entity is set up: a stop leaves nothing of it behind.
  StepWalk();
  TAheadTake Ahead(FDraw.Insert ? nullptr : FAhead, AEntity, FDraw, FAheadNow);
  TDropPointsAgain Drop(AEntity);
  FEntityHandle = AEntity->GetHandle();
  // The entity's own lines are looked up only when its line type does not name others.
  bool LinesKnown = false;
  TkvLines* LayerLines = nullptr;
  // The layer the entity draws on, once looked up.
  TkvDXFLayer* RealLayer = nullptr;
  bool LayerKnown = false;
  if (TkvDXFLineType* T = AEntity->GetLineType()) {
    if (!FWalking || T != FLastLineType) {
      const std::string_view Name = T->NameView();
      FLastLineTypeKind = Utf8SameText(Name, "BYBLOCK") ? 1 : Utf8SameText(Name, "BYLAYER") ? 2 : 0;
      FLastLineType = FWalking ? T : nullptr;
    }
    if (FLastLineTypeKind == 1) {
      FEntityLines = FDraw.LType;
      LinesKnown = true;
    } else if (FLastLineTypeKind == 2) {
      RealLayer = GetEntityRealLayer(AEntity, FDraw.Insert);
      LayerKnown = true;
      if (TkvDXFLayer* Y = RealLayer) {
        LayerLines = Y->GetLines();
        FEntityLines = LayerLines;
        LinesKnown = true;
      }
    }
  }
  if (!LinesKnown) FEntityLines = AEntity->GetLines();
  if (!FEntityLines) FEntityLines = GetDefaultLines();
  if (FIsIterator && FkvExpProgress) FkvExpProgress();
  const TkvSelectionMode Mode = CurrentSelectionMode();
  TModeRestore Back{FSetSelectionMatrixModeProc, Mode};

  const TkvCADEntities Kind = TkvCADEntities(AEntity->GetEntType() & 0x7F);
  if (Kind == ceViewport) {
    // Viewports are drawn whatever their box and visibility: their procedure decides.
    if (auto* V = dynamic_cast<TkvDXFViewport*>(AEntity))
      V->SetVisibleBoundary(IsEntityVisible(AEntity, FDraw.Insert, false));
    FDraw.Color = GetEntityColor(AEntity, FDraw.Insert);
    SetOutputColor(FDraw.Color, ctPen);
    SetPenWidth(1);
    AddSnapPoints(AEntity);
    return DoDraw(AEntity);
  }
  if (!IsKindShown(AEntity)) return 0;

  FReady = false;
  const int32_t Far = FIsIterator ? 134217727 : 32767;
  FIRect = {Far, Far, -Far, -Far};
  FIndex = 0;
  // A curve of a block is drawn for every insert of it: its points are made once a walk.
  const TkvMadePoints* Kept = nullptr;
  if (FDraw.Insert && FBlockPoints && IsAheadKind(*AEntity) &&
      static_cast<TkvCADBasePolyline*>(AEntity)->PointsDropped())
    Kept = FBlockPoints->Find(*static_cast<TkvCADBasePolyline*>(AEntity));
  TScopeExit KeptBack(
      [this, Was = std::exchange(FKeptNow, Kept), WasFor = std::exchange(FKeptFor, AEntity)] {
        FKeptNow = Was;
        FKeptFor = WasFor;
      });
  const auto Corner = [this](const TFPoint& P) { AddBoxPoint(P); };
  FReady = Kept ? static_cast<TkvCADBasePolyline*>(AEntity)->GetBoxPointsOfMade(
                      Kept->Points, Kept->ToMake, Corner, FDraw.Additional != 0)
                : AEntity->GetBoxPoints(Corner, FDraw.Additional != 0);
  if (LayerLines && !LayerLines->IsSolid()) FReady = false;

  TRect T = FIRect;
  T.Right = int32_t(std::min<int64_t>(int64_t(T.Right) + 1, INT32_MAX));
  T.Bottom = int32_t(std::min<int64_t>(int64_t(T.Bottom) + 1, INT32_MAX));
  bool InView;
  if (Mode == smMatrixOnly) {
    InView = FSelectionMatrix && Meets(T, FDrawRect);
  } else {
    InView = Meets(T, FDrawRect);
    if (InView && FIsIterator && FClipRgn && !FSaveDC.empty()) InView = FClipRgn->RectInRegion(T);
  }
  if (!InView && !FConverting) return 0;
  if (!AEntity->GetVisible() || IsBadFRect(AEntity->GetBox())) return 0;
  if (!LayerKnown) RealLayer = GetEntityRealLayer(AEntity, FDraw.Insert);
  // The colour is resolved through the same layer: it is not looked up again.
  TScopeExit LayerBack(
      [this, Was = std::exchange(FRealLayerOf, {AEntity, FDraw.Insert, RealLayer})] {
        FRealLayerOf = Was;
      });
  if (!IsShownOnLayer(AEntity, FDraw.Insert, RealLayer, false)) return 0;

  const bool PixelAllowed = FkvExpPixel || !FCanvas ||
                            (FCanvas->GetROP2() != R2_XORPEN && FCanvas->GetROP2() != R2_NOTXORPEN);
  if (Span(FIRect.Left, FIRect.Right) < 1.5 && Span(FIRect.Top, FIRect.Bottom) < 1.5 &&
      AEntity->IsOnePixelOptimisationValid() && PixelAllowed) {
    FDraw.Color = GetEntityColor(AEntity, FDraw.Insert);
    if (FDraw.Color == ColorSentinelDefault || FDrawMode == dmBlack)
      FDraw.Color = GetEffectiveDefaultColor();
    const TPoint P{FIRect.Left, FIRect.Top};
    if (P != FPixel || FDraw.Color != FPixelColor) {
      OutPixel(AEntity, P, FDraw.Color);
      FPixel = P;
      FPixelColor = FDraw.Color;
      if (Kind == cePoint) AddSnapPoints(AEntity);
    }
    return 0;
  }
  AddSnapPoints(AEntity);
  FDraw.Color = GetEntityColor(AEntity, FDraw.Insert);
  SetOutputColor(FDraw.Color, ctPen);
  ApplyLineWeight(AEntity);
  return DoDraw(AEntity);
}

// ---- dispatch ----

int32_t TkvCADImage::DoDraw(TkvDXFEntity* AEntity) {
  switch (AEntity->GetEntType() & 0x7F) {
  case cePoint:
    DrawPoint(AEntity);
    return 0;
  case ceLine:
    DrawLine(AEntity);
    return 0;
  case ceSolid:
  case ceTrace:
    DrawSolid(AEntity);
    return 0;
  case ceCircle:
    DrawCircle(AEntity);
    return 0;
  case ceArc:
  case ceEllipse:
    DrawArc(AEntity);
    return 0;
  case cePolyline:
  case ceLWPolyline:
  case cePath:
    DrawPolyline(AEntity);
    return 0;
  case ceSpline:
  case ceHelix:
    DrawSpline(AEntity);
    return 0;
  case ceLeader:
    DrawLeader(AEntity);
    return 0;
  case ceInsert:
  case ceTolerance:
  case ceMText:
  case ceACADTable:
  case ceMLine:
    return BeginInsert(AEntity) ? 1 : 0;
  case ce3dFace:
    DrawFace(AEntity);
    return 0;
  case ceRegion:
  case ceBody:
  case ce3DSolid:
  case ceIges:
  case ceStep:
  case ceBrep:
    DrawBrepEntity(AEntity);
    return 0;
  case ceOle2Frame:
    FWalkKeepable = false; // its object draws from outside the document
    DrawOle2Frame(AEntity);
    return 0;
  case ceFlatPoly:
  case ceFlatPoly3D:
    DrawFlatPoly(AEntity);
    return 0;
  case ceFlatHatch:
    DrawFlatHatch(AEntity);
    return 0;
  case ceXRef:
    FWalkKeepable = false; // another document, changed on its own
    return BeginXRef(AEntity);
  case ceProxy:
    BeginComplexEntity(AEntity);
    return 0;
  case ceDimension:
    return BeginDimension(AEntity) ? 1 : 0;
  case ceImageEnt:
    FWalkKeepable = false; // its picture may be loaded or changed later
    DrawImageEnt(AEntity);
    return 0;
  case ceViewport:
    return DrawViewport(AEntity) ? 1 : 0;
  case ceGradient:
  case cePolyPolygon:
  case ceGradientPolygon:
  case ceCurvePolygon:
  case ceHatch:
    DrawPolyPolygon(AEntity);
    return 0;
  case ceWipeOut:
    DrawWipeout(AEntity);
    return 0;
  case ceMPolygon:
    DrawMPolygon(AEntity);
    return 0;
  case ceText:
  case ceAttdef:
  case ceAttrib:
    DrawText(AEntity); // attributes draw once they are texts
    return 0;
  case ceShape:
    DrawShape(AEntity);
    return 0;
  default: // ceEntity, cePattern, ceSurface, ceSeqEnd, ceSolidObject
    return 0;
  }
}

int32_t TkvCADImage::DoFinish(TkvDXFEntity* AEntity) {
  switch (AEntity->GetEntType() & 0x7F) {
  case ceInsert:
  case ceDimension:
  case ceMText:
    EndInsert(AEntity);
    break;
  case ceViewport:
    EndViewport(AEntity);
    break;
  case ceRegion:
  case ceBody:
  case ce3DSolid:
  case ceProxy:
  case ceStep:
  case ceIges:
  case ceBrep:
    // Every kind that begins a complex entity ends it, or later bodies would never begin.
    EndComplexEntity(AEntity);
    break;
  case ceXRef:
    EndXRef(AEntity);
    break;
  default:
    break;
  }
  return 0;
}

// ---- composite entities ----

// The parts of a body count as one entity.
int32_t TkvCADImage::DrawBrepEntity(TkvDXFEntity* AEntity) {
  return BeginComplexEntity(AEntity);
}

int32_t TkvCADImage::BeginComplexEntity(TkvDXFEntity* AEntity) {
  if (FOnComplexEntity) return 0;
  if (FSelectionMatrix && !FIsIterator) {
    FSelectionMatrix->AddElement(AEntity, teEntity);
    FSelectionMatrix->Changed();
  }
  FOnComplexEntity = AEntity;
  return 1;
}

int32_t TkvCADImage::EndComplexEntity(TkvDXFEntity* AEntity) {
  if (FOnComplexEntity == AEntity) FOnComplexEntity = nullptr;
  return 0;
}

void TkvCADImage::BindSelectionModes(TkvCADImage* APicture) {
  FSHXFontsProc = [APicture] { return APicture->GetConverter()->GetSHXFonts(); };
  FGetSelectionMatrixModeProc = [APicture] { return APicture->GetSelectionMatrixMode(); };
  FSetSelectionMatrixModeProc = [APicture](TkvSelectionMode M) {
    APicture->SetSelectionMatrixMode(M);
  };
}

int32_t TkvCADImage::BeginXRef(TkvDXFEntity* AXRef) {
  if (FSelectionMatrix) {
    FSelectionMatrix->AddElement(AXRef, teEntity);
    FSelectionMatrix->Changed();
  }
  auto* X = dynamic_cast<TkvDXFXrefBase*>(AXRef);
  auto* Picture = X ? dynamic_cast<TkvCADImage*>(X->GetCADImage()) : nullptr;
  BindSelectionModes(Picture ? Picture : this);
  return 0;
}

int32_t TkvCADImage::EndXRef(TkvDXFEntity* AXRef) {
  BindSelectionModes(this);
  return 0;
}

void TkvCADImage::DrawOle2Frame(TkvDXFEntity* AOle2Frame) {
  auto* F = dynamic_cast<TkvDXFOle2Frame*>(AOle2Frame);
  if (!F || !F->GetOleObject()) return;
  const TFPoint A = GetPointF(F->GetPoint()), B = GetPointF(F->GetPoint1());
  const TF2DRect Box{std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X),
                     std::max(A.Y, B.Y)};
  SetOutputColor(FDraw.Color, ctBrush);
  OutOleObject(AOle2Frame, Box);
}

int32_t TkvCADImage::BeginInsert(TkvDXFEntity* AEntity) {
  auto* Ins = EntityCast<TkvDXFInsert>(AEntity);
  const bool HasBlock = Ins && Ins->GetBlock();
  if (HasBlock && FSelectionMatrix && !FIsIterator) {
    AddToSelectionMatrix(AEntity);
    FSelectionMatrix->Changed();
  }
  if (auto* Clip = EntityCast<TkvCADClipInsert>(AEntity)) ApplyInsertClip(Clip);
  return HasBlock ? 1 : 0;
}

int32_t TkvCADImage::EndInsert(TkvDXFEntity* AEntity) {
  if (!EntityCast<TkvCADClipInsert>(AEntity)) return 0;
  if (FIsIterator) {
    RestoreOutputState(AEntity, 0);
    return 0;
  }
  if (TkvSelectionMatrix* Sel = UsableMatrix()) {
    Sel->GetHandle().SelectClipRgn(FClipRegion ? &*FClipRegion : nullptr);
    Sel->GetHandle().GetClipBox(FDrawRect);
  }
  if (DrawCanvas() && !FSnapOnlyIterate)
    SelectCanvasClipRegion(FClipRegion ? &*FClipRegion : nullptr);
  return 0;
}

void TkvCADImage::ApplyInsertClip(TkvCADClipInsert* AInsert) {
  CalcIterateScaleAngle(&FDraw);
  SaveOutputState(nullptr);
  if (FDraw.XScale == 0 || FDraw.YScale == 0) return;
  if (!CanUseSelectionMatrix() && !(FCanvas && CanDrawOnCanvas()) && !FIsIterator) return;
  const TFRect B = AInsert->GetBox();
  if (IsBadFRect(B)) return;
  const TFPoint Corners[4] = {
      {B.Left, B.Top, 0}, {B.Right, B.Top, 0}, {B.Right, B.Bottom, 0}, {B.Left, B.Bottom, 0}};
  const double Out[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  TPoint Poly[4];
  for (int I = 0; I < 4; ++I) {
    const TPoint C = GetPoint(Corners[I]);
    // Doubles the probe step until it leaves the corner's pixel in both directions.
    TPoint Probe = C;
    for (double Step = 1; Step < 1e300; Step *= 2) {
      Probe = GetPoint({Corners[I].X + Out[I][0] * Step, Corners[I].Y + Out[I][1] * Step, 0});
      if (Probe.X != C.X && Probe.Y != C.Y) break;
    }
    Poly[I] = {C.X + (Probe.X > C.X   ? 1
                      : Probe.X < C.X ? -1
                                      : 0),
               C.Y + (Probe.Y > C.Y   ? 1
                      : Probe.Y < C.Y ? -1
                                      : 0)};
  }
  const int32_t Four = 4;
  ClipByRegion(AInsert, DeviceRegion(Poly, &Four, 1, WINDING));
}

// ---- 3D axes ----

void TkvCADImage::Draw3DAxes() {
  if (FIsIterator || !FCanvas) return;
  double L = std::max(AbsWidth(), AbsHeight()) / 4;
  if (!(L > 0)) L = 1;
  const TPoint C = GetPoint(FCenter);
  TPenSpec Pen = FCanvas->GetPen();
  Pen.Width = 2;
  FCanvas->SetPen(Pen);
  const struct {
    TFPoint D;
    TColor Color;
    const char* Label;
  } Axes[3] = {{{L, 0, 0}, 0x0000FF, "X"}, {{0, L, 0}, 0x8CEB44, "Y"}, {{0, 0, L}, 0xFF0000, "Z"}};
  for (const auto& A : Axes) {
    SetOutputColor(A.Color, ctPen);
    SetOutputColor(A.Color, ctFont);
    const TPoint E = GetPoint({FCenter.X + A.D.X, FCenter.Y + A.D.Y, FCenter.Z + A.D.Z});
    FCanvas->MoveToEx(C.X, C.Y);
    FCanvas->LineTo(E.X, E.Y);
    FCanvas->TextOut(E.X, E.Y, A.Label);
  }
  SetOutputColor(0xFFFF00, ctPen); // aqua
  FCanvas->SetBrush(TBrushSpec::Clear());
  FCanvas->Ellipse(C.X - 1, C.Y - 1, C.X + 2, C.Y + 2);
}
