/*
 * Turns a cursor pixel into a drawing point by running Pass up to twice: over the picture's own
 * matrices, then over the tracking matrix with a reduced mask. Pass tries recorded snap points
 * first, then crossings, then tangents and projections on one entity, and falls back to the raw
 * cursor point. GetMouseCoordUCS chooses between the two results and only then moves the glyph.
 * That order matters, because TrackingUpdate, called inside the first pass, reads the glyph as the
 * previous snap and decides from it whether a tracking point is added or removed.
 */
#include "app/kvToolsSnap.h"

#include "app/kvToolsPoints.h"
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/kvDrawingNavigator.h"
#include "app/kvToolsCross.h"
#include "app/kvToolsTracking.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"
#include "platform/SettingScope.h"
#include "render/CADImage.h"
#include "render/kvSelection.h"

namespace {

// Puts the glyph's drawing point and kind back.
struct TMarkerScope {
  // M has to stay the first member: the initialisers of P and K read through it, and members are
  // initialised in the order of declaration.
  TSnapMarker& M;
  TFPoint P = M.GetRealPoint();
  TObjectSnapMode K = M.GetDestinationSnap();
  ~TMarkerScope() {
    M.SetRealPoint(P);
    M.SetDestinationSnap(K);
  }
};

} // namespace

// --- The square search ---

TSnapData TkvObjectSnap::GetSnapPointUCS(const TPoint& AVisiblePoint,
                                         TObjectSnapState& AObjectSnapState, TkvDXFEntity*& AEntity,
                                         TFPoint& ACoordsInUCS) const {
  const TSnapData* Best = nullptr;
  if (FCADImage) {
    // Squared pixel distances are compared in 64 bits, so a large snap distance can't overflow.
    // With the default distance of 10 the loops visit 21 x 21 = 441 pixels; a record at offset (3,
    // 4) scores 25 and beats one at (0, 6), which scores 36.
    int64_t BestD = 0;
    const int32_t D = FSnapDistance;
    for (int32_t DY = -D; DY <= D; ++DY)
      for (int32_t DX = -D; DX <= D; ++DX) {
        const int32_t CX = AVisiblePoint.X + DX, CY = AVisiblePoint.Y + DY;
        const TSnapData* S = FCADImage->GetSnapData({CX, CY});
        if (!S) continue;
        const int64_t Q = int64_t(DX) * DX + int64_t(DY) * DY;
        if (!Best || Q < BestD) {
          Best = S;
          BestD = Q;
        }
      }
  }
  // A miss still carries SnapType osInsert, so a caller has to recognise it by the empty state,
  // not by the kind.
  if (!Best) {
    TSnapData None;
    None.SnapType = osInsert;
    None.CADPoint = {0, 0, 0};
    None.CADPointInUCS = BadFPoint;
    AObjectSnapState = {};
    AEntity = nullptr;
    ACoordsInUCS = BadFPoint;
    return None;
  }
  AObjectSnapState = TObjectSnapState{TObjectSnapMode(Best->SnapMode)};
  AEntity = Best->Entity;
  ACoordsInUCS = Best->CADPointInUCS;
  return *Best;
}

TSnapData TkvObjectSnap::GetSnapPoint(const TPoint& AVisiblePoint,
                                      TObjectSnapState& AObjectSnapState,
                                      TkvDXFEntity*& AEntity) const {
  TFPoint P;
  return GetSnapPointUCS(AVisiblePoint, AObjectSnapState, AEntity, P);
}

// --- The controller ---

// What one pass works on.
struct TSnapControl::TPass {
  TSnapData Result;
  TObjectSnapState State;
  TObjectSnapState Computed;
  TkvDXFEntity* Entity = nullptr;
  TFPoint Point = BadFPoint;
  TFPoint Q{};
  // Starts as BadFRect and grows in Pass by the search corners; crossings and projections are
  // given it as their limit.
  TFRect Box = BadFRect;
  // The snap distance converted to drawing units, the farthest a tangent point may lie from Q.
  double W = 0;
};

TSnapControl::TSnapControl()
    : FObjectSnap(std::make_unique<TkvObjectSnap>()), FSnapMarker(std::make_unique<TSnapMarker>()),
      FTracers(std::make_unique<TkvTracers>(this)), FForBiddenSnapPoint(BadFPoint) {
  FSnapMarker->SetDestinationSnap(osDisabled);
}

TSnapControl::~TSnapControl() {
  // The tracers were built with a pointer to this controller, so they are detached from the
  // picture and freed here, while the other members still exist.
  FTracers->SetCADImage(nullptr);
  FTracers.reset();
  if (FClientOf) FClientOf->RemoveClient(this);
}

TkvDrawingNavigator* TSnapControl::View() const {
  return dynamic_cast<TkvDrawingNavigator*>(FControl);
}

// Computed snaps and tracking look at the picking bitmap: a picture gets one while snapping is
// on (drawing into it costs a second pass over every primitive).
void TSnapControl::AttachSelectionMatrix() {
  if (!FImg || FImg->GetSelectionMatrix() || FSnapMask.Empty() || FSnapMask.Contains(osDisabled))
    return;
  FImg->SetSelectionMatrix(std::make_unique<TkvSelectionMatrix>());
  FImg->SetSelectionMatrixMode(smEnabled);
}

void TSnapControl::BindPicture(TkvCADImage* AImg) {
  FImg = AImg;
  // Runs before the picture is handed on, so the tracers already find the selection matrix in
  // place when the mask calls for one.
  AttachSelectionMatrix();
  FObjectSnap->SetkvDXFImage(AImg);
  FSnapMarker->SetImg(AImg);
  FTracers->SetCADImage(AImg);
}

void TSnapControl::SetControl(TkvCustomControl* AControl) {
  FControl = AControl;
  TkvDrawingNavigator* V = View();
  // Inside Update a control of another type isn't an error: V is null and the null picture is
  // bound below.
  if (AControl && !V && !FUpdating) throw EInvalidCast("Invalid image type");
  BindPicture(V ? dynamic_cast<TkvCADImage*>(V->GetGraphic()) : nullptr);
  // These point to entities met in the picture bound before and must not outlive the change.
  FSnappedEntity = FSnappedEntityForTrace = FSnappedEntityForTraceTwo = nullptr;
  if (V && FClientOf != V) {
    if (FClientOf) FClientOf->RemoveClient(this);
    V->AddClient(this);
    FClientOf = V;
  }
  // Moving the glyph repaints its old and new boxes from the frame, not the drawing.
  FSnapMarker->SetOnInvalidate([this](const TRect& R) {
    // The view is looked up at each call, so the callback follows the control bound at that
    // moment.
    if (TkvDrawingNavigator* View = this->View()) View->InvalidateRect(R);
  });
  // Old and new mask are equal in this call, so the picture receives the mask through
  // StoreObjectSnapMask.
  if (!FSnapMask.Contains(osDisabled)) SetSnapMask(FSnapMask);
}

void TSnapControl::Update() {
  TSettingScope<bool> Keep(FUpdating, true);
  SetControl(FControl);
}

void TSnapControl::SetSnapMask(TObjectSnapState AValue) {
  const TObjectSnapState Old = FSnapMask;
  // Stored before AttachSelectionMatrix is called, since that method reads FSnapMask to decide
  // whether a matrix is due.
  FSnapMask = AValue;
  if (FImg && !FImg->GetSelectionMatrix()) {
    AttachSelectionMatrix();
    FTracers->Regen();
  }
  if (FImg) {
    // A change in view-only modes keeps the recorded snap points.
    const TObjectSnapState Changed = (Old - AValue) + (AValue - Old);
    // Changed holds the modes present in just one of the two masks. Going from {osEndPt, osGrid}
    // to {osEndPt, osOrtho} leaves {osGrid, osOrtho}, all view-only, so the mask is merely stored;
    // adding osCenter would take the other branch.
    if ((Changed - SnapViewOnlyModes).Empty())
      FImg->StoreObjectSnapMask(AValue);
    else
      FImg->SetObjectSnapMask(AValue);
  }
  // osTrace is both a view-only and a tracking mode: switching it keeps the recorded points but
  // still regenerates the tracers.
  if (!(((Old - AValue) + (AValue - Old)) * SnapTrackingModes).Empty()) FTracers->Regen();
}

TkvSelectionMatrix* TSnapControl::GetActiveMatrix() const {
  if (FSelectionMatrix) return FSelectionMatrix;
  return FImg ? FImg->GetSelectionMatrix() : nullptr;
}

TFPoint TSnapControl::RealPoint(double X, double Y) const {
  TkvDrawingNavigator* V = View();
  if (!V) return {0, 0, 0};
  TFPoint UCS{};
  return V->GetRealPoint(X, Y, UCS);
}

bool TSnapControl::CanSnapEntities() const {
  if (!GetActiveMatrix() || !FImg || !FImg->GetCurrentLayout()) return false;
  // Computed snaps need a layout box that is flat, within 1e-6, along at least one axis. A plan
  // with Z1 = Z2 = 0 qualifies; a solid model with extent on all three axes doesn't.
  const TFRect B = FImg->GetCurrentLayout()->GetBox();
  return std::fabs(B.Right - B.Left) <= 1e-6 || std::fabs(B.Top - B.Bottom) <= 1e-6 ||
         std::fabs(B.Z2 - B.Z1) <= 1e-6;
}

void TSnapControl::IntersectionSearch(TPass& P, int32_t X, int32_t Y) {
  TkvSelectionMatrix* M = GetActiveMatrix();
  std::vector<void*> List;
  M->GetElements(X, Y, List, true);
  // Sorting by address makes the order of the pairs independent of the order in which the matrix
  // lists the entities. The first pair that crosses wins, not the crossing nearest to the cursor.
  std::sort(List.begin(), List.end());
  for (size_t I = 0; I < List.size() && !P.Entity; ++I) {
    auto* A = static_cast<TkvDXFEntity*>(List[I]);
    if (!A) continue;
    // J starts at I, not I + 1, so an entity is also tested against itself. Setting P.Entity ends
    // both loops.
    for (size_t J = I; J < List.size() && !P.Entity; ++J) {
      auto* B = static_cast<TkvDXFEntity*>(List[J]);
      if (!B) continue;
      TFPoint Cross;
      if (SnapCross(A, B, P.Box, Cross).Empty()) continue;
      P.Point = Cross;
      P.State = {osIntersection};
      P.Entity = A;
      if (!P.Result.EntityIntersected) P.Result.EntityIntersected = B;
    }
  }
}

void TSnapControl::ElementSnap(TPass& P, int32_t X, int32_t Y) {
  TkvSelectionMatrix* M = GetActiveMatrix();
  const TkvSearchMode OldMode = M->GetSearchMode();
  M->SetSearchMode(smSnail);
  TScopeExit Back([M, OldMode] { M->SetSearchMode(OldMode); });
  auto* E = static_cast<TkvDXFEntity*>(M->GetElementInMatrix(X, Y));
  if (!E) return;
  // Has to follow GetElementInMatrix: it gives the pixel where that search met the entity, which
  // can differ from the cursor pixel.
  const TPoint At = M->GetPointByEntity();
  P.Q = RealPoint(At.X, At.Y);
  bool Tangent = false;
  // A tangent point goes before the projections, but only within W of Q. If the snap distance
  // spans 2 units, a tangent point 1.5 away is taken (2.25 <= 4), while one 3 away leaves the
  // choice to ProjectOnEntity.
  if (P.Computed.Contains(osTangent) && FBasePoint) {
    TFPoint T;
    if (TangentOnEntity(E, *FBasePoint, P.Q, T) && (T.X - P.Q.X) * (T.X - P.Q.X) +
                                                           (T.Y - P.Q.Y) * (T.Y - P.Q.Y) +
                                                           (T.Z - P.Q.Z) * (T.Z - P.Q.Z) <=
                                                       P.W * P.W) {
      P.Point = T;
      P.State = {osTangent};
      Tangent = true;
    }
  }
  if (!Tangent && !(P.Computed * SnapProjectionModes).Empty()) {
    TFPoint Pt;
    const TObjectSnapState S = ProjectOnEntity(E, P.Q, FBasePoint, P.Box, P.Computed, Pt);
    if (!S.Empty()) {
      P.State = S;
      P.Point = Pt;
    }
  }
  if (!P.State.Empty()) P.Entity = E;
}

TSnapData TSnapControl::Pass(int32_t X, int32_t Y) {
  TPass P;
  P.Result.SnapType = osDisabled;
  // True when no override matrix is set; a pass over the tracers' matrix must not change the
  // tracking state itself.
  const bool Normal = FSelectionMatrix == nullptr;
  const bool Entities = CanSnapEntities();
  if (!FSnapMask.Empty() && !FSnapMask.Contains(osDisabled)) {
    const int32_t D = FObjectSnap ? FObjectSnap->GetSnapDistance() : 10;
    P.W = SnapDistance(RealPoint(D, 0), RealPoint(0, 0));
    // Four corners are converted, not two, so the box covers the whole pixel square even when the
    // view is turned against the drawing axes.
    for (const auto& [DX, DY] : {std::pair{20, 20}, {20, -20}, {-20, -20}, {-20, 20}})
      ExpandFRect(P.Box, RealPoint(X + DX, Y + DY));
    if (!(FSnapMask * SnapPointModes).Empty()) {
      TFPoint Cand;
      const TSnapData Found = FObjectSnap->GetSnapPointUCS({X, Y}, P.State, P.Entity, Cand);
      if (Found.Entity || !P.State.Empty()) {
        P.Result = Found;
        P.Point = Cand;
        const TPoint S = FImg ? FImg->GetPoint(Cand) : TPoint{X, Y};
        // The record's pixel and the point it names can lie apart, so the point is projected back
        // to the screen. Seen from (100, 100), a point at (112, 116) is exactly 20 pixels off and
        // stays; farther ones are dropped, which lets the computed snaps have their turn.
        if (std::hypot(double(S.X) - X, double(S.Y) - Y) > 20) {
          P.State = {};
          P.Entity = nullptr;
        }
      }
    }
    P.State = P.State * FSnapMask;
    P.Computed = (TObjectSnapState{osTangent, osIntersection} + SnapProjectionModes) * FSnapMask;
    if (P.State.Empty() && !P.Computed.Empty() && Entities) {
      TkvSelectionMatrix* M = GetActiveMatrix();
      const int32_t OldPrecision = M->GetPrecision();
      TScopeExit Back([M, OldPrecision] { M->SetPrecision(OldPrecision); });
      M->SetPrecision(D);
      if (FSnapMask.Contains(osIntersection)) IntersectionSearch(P, X, Y);
      if (!P.State.Contains(osIntersection)) ElementSnap(P, X, Y);
    }
    // Masked again because ProjectOnEntity can answer modes nobody asked for, such as osEndPt for
    // a point entity or osNearest as its fallback.
    P.State = P.State * FSnapMask;
  }
  if (P.State.Empty()) {
    P.Point = RealPoint(X, Y);
    P.Entity = nullptr;
  }
  P.Result.CADPointInUCS = P.Point;
  P.Result.Entity = P.Entity;
  FSnappedEntity = P.Entity;
  P.Result.SnapType = SnapKindOf(P.State);
  if (Normal && Entities) {
    // Called before the trace entities are replaced, so it still sees those of the snap being
    // left. FSnappedEntityForTrace also survives passes that find nothing, for the same reason.
    TrackingUpdate(P.Result.SnapType);
    if (P.Entity) {
      FSnappedEntityForTrace = P.Entity;
      FSnappedEntityForTraceTwo = P.Result.EntityIntersected;
      FInsert = P.Result.Insert;
    } else
      FSnappedEntityForTraceTwo = nullptr;
  }
  return P.Result;
}

void TSnapControl::TrackingUpdate(TObjectSnapMode ACurrentKind) {
  if ((FSnapMask * SnapTrackingModes).Empty()) return;
  // The glyph hasn't moved yet, so this is the point of the previous snap, and Base below is the
  // kind of that snap.
  const TFPoint P = FSnapMarker->GetRealPoint();
  const int32_t I = FTracers->IndexOf(P);
  const auto NoPoint = [](TObjectSnapMode K) { return K == osNearest || K == osDisabled; };
  const TObjectSnapMode Base = FSnapMarker->GetBaseMatrixSnapType();
  if (NoPoint(Base)) FTracers->SetIsShiftClicked(false);
  // Leaving means going from a real snap to none or to osNearest; moving straight from one end
  // point to another doesn't count.
  bool Leaving = !NoPoint(Base) && NoPoint(ACurrentKind);
  if (Leaving) {
    Leaving = !SnapSamePoint(P, FForBiddenSnapPoint) && !SnapSamePoint(P, BadFPoint);
    // The forbidden point blocks tracking for one departure only.
    FForBiddenSnapPoint = BadFPoint;
    FTracers->SetIsShiftClicked(false);
  }
  const uint32_t Now = GetTickCount();
  // FTime stops advancing once a point is snapped, so the difference is the time spent on it.
  // Snapped at 1000 and left at 1400 gives 400 ms and passes; left at 1200 it doesn't. Unsigned
  // subtraction stays right when the tick counter wraps.
  if (Leaving) FIsTimeForTrace = Now - FTime > 300;
  if (NoPoint(Base)) FTime = Now;
  // Leaving a point that is already tracked removes it, however short the stay. Otherwise a
  // pending FIsNewPointAdded is used up first, and only then can a new point be added.
  if (Leaving && I != -1)
    FTracers->Remove(P);
  else if (FIsNewPointAdded)
    FIsNewPointAdded = false;
  else if (Leaving && FIsTimeForTrace && I == -1 && FSnappedEntityForTrace &&
           !dynamic_cast<TkvDXFLineTrace*>(FSnappedEntityForTrace))
    FTracers->Add(P, this, FSnappedEntityForTrace, FSnappedEntityForTraceTwo);
}

TSnapData TSnapControl::GetMouseCoordUCS(int32_t X, int32_t Y, TFPoint& APointInUCS) {
  // Counted before the pass, so a tracking point added or removed by it shows up below and keeps
  // the tracking result from being used in that call.
  const int32_t N = FTracers->Count();
  const TSnapData R1 = Pass(X, Y);
  if (!GetActiveMatrix()) {
    FSnappedEntityForTrace = FSnappedEntityForTraceTwo = FInsert = nullptr;
    FTracers->Clear();
    FTracers->ClearHidden();
  }
  TSnapData R2;
  {
    TSettingScope<TkvSelectionMatrix*> KeepMatrix(FSelectionMatrix);
    TSettingScope<TObjectSnapState> KeepMask(FSnapMask);
    TSettingScope<TkvDXFEntity*> KeepEntity(FSnappedEntity);
    TMarkerScope KeepMarker{*FSnapMarker};
    FSelectionMatrix = FTracers->GetTracersMatrix();
    // osDisabled is carried over so that snapping switched off stays off in the second pass;
    // osNearest is added so that any spot on a tracking line can be found.
    FSnapMask = (FSnapMask * TObjectSnapState{osNormal, osIntersection, osDisabled}) +
                TObjectSnapState{osNearest};
    R2 = Pass(X, Y);
  }
  // Tracking counts only when the picture gave no snap. A nearest point must also lie on a trace
  // line.
  const bool TakeTracking = R1.SnapType == osDisabled && FTracers->Count() == N &&
                            (R2.SnapType != osNearest || dynamic_cast<TkvDXFLineTrace*>(R2.Entity));
  TSnapData Result = R1;
  if (TakeTracking) {
    // Landing on a tracking point itself reports no kind and no second entity.
    if (FTracers->IndexOf(R2.CADPointInUCS) >= 0) {
      R2.EntityIntersected = nullptr;
      R2.SnapType = osDisabled;
    }
    Result = R2;
    // The point stays where tracking put it; only its kind is withheld from the glyph and the
    // caller.
    if (Result.SnapType == osMiddle || Result.SnapType == osNearest) Result.SnapType = osDisabled;
    FSnappedEntity = R2.Entity;
  }
  FSnapMarker->Snap(Result.CADPointInUCS, Result.SnapType);
  // TrackingUpdate compares against this kind in the next call, so a result from tracking must not
  // replace it.
  if (!TakeTracking) FSnapMarker->SetBaseMatrixSnapType(Result.SnapType);
  FSnapData = Result;
  APointInUCS = Result.CADPointInUCS;
  FSnappedEntity = Result.Entity;
  return Result;
}

TFPoint TSnapControl::GetMouseCoord(int32_t X, int32_t Y) {
  TFPoint P;
  return GetMouseCoordUCS(X, Y, P).CADPointInUCS;
}

TSnapData TSnapControl::GetMouseCoordUCSTracers(TkvSelectionMatrix* AMatrix, int32_t X, int32_t Y,
                                                TFPoint& APointInUCS) {
  TSettingScope<TkvSelectionMatrix*> KeepMatrix(FSelectionMatrix);
  TSettingScope<TObjectSnapState> KeepMask(FSnapMask);
  TMarkerScope KeepMarker{*FSnapMarker};
  FSelectionMatrix = AMatrix;
  // Unlike the second pass of GetMouseCoordUCS, osDisabled is cut from the mask, so this search
  // works even while snapping is switched off.
  FSnapMask =
      (FSnapMask * TObjectSnapState{osNormal, osIntersection}) + TObjectSnapState{osNearest};
  TSnapData R = Pass(X, Y);
  APointInUCS = R.CADPointInUCS;
  return R;
}

// --- As a client of the view ---

bool TSnapControl::Paint(TDC& DC) {
  FSnapMarker->Redraw(DC);
  return false;
}

void TSnapControl::Resnap() {
  TkvDrawingNavigator* V = View();
  TPoint At;
  // Without a picture, a view or a cursor position the last snap stays as it is.
  if (!FImg || !V || !V->GetCursorClientPos(At)) return;
  GetMouseCoord(At.X, At.Y);
}

bool TSnapControl::ScaleChanged() {
  Resnap();
  return false;
}

bool TSnapControl::PictureMoved() {
  Resnap();
  return false;
}
