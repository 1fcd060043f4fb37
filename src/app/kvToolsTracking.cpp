/*
 * Builds the tracking lines of acquired snap points and registers them in a selection matrix that
 * belongs to TkvTracers. Add picks the lines a point gets from the snap mask, AddLine derives
 * those that depend on a straight line, and both go through AddTraceLine to
 * AddPointsToTracerMatrix, which gives the line to its trace and draws it. The matrix refers to
 * lines that the traces own, so Clear, ClearHidden and Regen drop traces and reset the matrix
 * together. The view rectangle and the base point are read while lines are built, so a change of
 * either reaches existing traces only through Regen.
 */
#include "app/kvToolsTracking.h"

#include "app/kvToolsPoints.h"
#include <cmath>

#include "app/kvDrawingNavigator.h"
#include "app/kvToolsSnap.h"
#include "foundation/kvConsts.h"
#include "foundation/kvIntersections.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"
#include "render/CADImage.h"
#include "render/kvSelection.h"

KV_ENTITY_CLASS_IMPL(TkvDXFLineTrace, TkvDXFLine)

namespace {

// The length of the parallel and perpendicular lines before they are cut to the view.
constexpr double ConstructionLength = 1000;

} // namespace

TSnapMarkerTrace::~TSnapMarkerTrace() = default;

TkvTracers::TkvTracers(TSnapControl* ASnapControl)
    : FSnapControl(ASnapControl), FTracersMatrix(std::make_unique<TkvSelectionMatrix>()),
      FBasePoint(BadFPoint) {}

// Clear asks FCADImage for its selection matrix, so a picture that is still set here must still
// exist.
TkvTracers::~TkvTracers() {
  Clear();
}

TSnapMarkerTrace* TkvTracers::GetTrace(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? FTracers[size_t(AIndex)].get() : nullptr;
}

// Searches from the newest trace back, so of two traces at the same point the later one is found.
int32_t TkvTracers::IndexOf(const TFPoint& APoint) const {
  for (int32_t I = Count() - 1; I >= 0; --I)
    if (SnapSamePoint(FTracers[size_t(I)]->GetRealPoint(), APoint)) return I;
  return -1;
}

int32_t TkvTracers::IndexOfEntity(const TkvDXFEntity* AEntity) const {
  for (int32_t I = Count() - 1; I >= 0; --I)
    for (const auto& L : FTracers[size_t(I)]->GetLines())
      if (L.get() == AEntity) return I;
  return -1;
}

void TkvTracers::CopyPictureMatrix() {
  if (FCADImage && FCADImage->GetSelectionMatrix())
    FTracersMatrix->Assign(*FCADImage->GetSelectionMatrix());
  else
    // Lines of freed traces must not stay findable.
    FTracersMatrix->ClearFull();
}

// Setting the same picture again does nothing, even if its selection matrix has changed since;
// Regen or Clear takes a fresh copy. Existing traces are not redrawn over the new copy here.
void TkvTracers::SetCADImage(TkvCADImage* AValue) {
  if (AValue == FCADImage) return;
  FCADImage = AValue;
  CopyPictureMatrix();
}

// ASegment is to be used only when the answer is true.
bool TkvTracers::CutToView(const TkvLine& ALine, TkvLine& ASegment) const {
  int Code = 0;
  ClipLineByRect(FViewRect, ALine, Code, ASegment);
  return Code == 2;
}

void TkvTracers::AddTraceLine(TSnapMarkerTrace* ATrace, const TkvLine& ALine,
                              TObjectSnapMode AKind) {
  auto L = MakeEntity<TkvDXFLineTrace>();
  L->SetPoint(ALine.Point1);
  L->SetPoint1(ALine.Point2);
  L->SetSnapType(AKind);
  AddPointsToTracerMatrix(ATrace, std::move(L));
}

void TkvTracers::AddPointsToTracerMatrix(TSnapMarkerTrace* ATrace,
                                         TkvEntityPtr<TkvDXFLineTrace> ALine) {
  // The raw pointer is taken first because ALine is empty once it has moved into FLines.
  TkvDXFLineTrace* L = ALine.get();
  FTracersMatrix->AddElement(L, teEntity);
  ATrace->FLines.push_back(std::move(ALine));
  FTracersMatrix->Changed();
  // Pixel positions come from the picture, so without one the line is owned and registered but not
  // drawn.
  if (!FCADImage) return;
  const TPoint P1 = FCADImage->GetPoint(L->GetPoint()), P2 = FCADImage->GetPoint(L->GetPoint1());
  if (const auto* View = dynamic_cast<TkvDrawingNavigator*>(FSnapControl->GetControl()))
    FTracersMatrix->SetSize({View->ClientWidth(), View->ClientHeight()});
  FTracerPointsInt[0] = P1;
  FTracerPointsInt[1] = P2;
  // The extra point paints the last pixel.
  FTracerPointsInt[2] = {P2.X, P2.Y + 1};
  FTracersMatrix->GetBitmap().Polyline(FTracerPointsInt, 3);
}

// The view rectangle must be set before this call: it starts as all zeros and supplies the ends of
// the horizontal and vertical lines.
TSnapMarkerTrace* TkvTracers::Add(const TFPoint& APoint, TSnapControl* ASnapControl,
                                  TkvDXFEntity* ASnappedEntity, TkvDXFEntity* ASnappedEntityTwo) {
  FTracers.push_back(std::make_unique<TSnapMarkerTrace>());
  TSnapMarkerTrace* T = FTracers.back().get();
  T->SetImg(FCADImage);
  T->SetRealPoint(APoint);
  T->FSnappedEntity = ASnappedEntity;
  T->FSnappedEntityTwo = ASnappedEntityTwo;
  const TObjectSnapState Mask = ASnapControl->GetSnapMask();
  // Lines are made per snapped entity, so a point acquired with two null entities becomes a trace
  // without lines.
  for (TkvDXFEntity* E : {ASnappedEntity, ASnappedEntityTwo}) {
    if (!E) continue;
    if (Mask.Contains(osTrace)) {
      const TFPoint& A = APoint;
      AddTraceLine(T, {{FViewRect.Left, A.Y, A.Z}, {FViewRect.Right, A.Y, A.Z}}, osDisabled);
      AddTraceLine(T, {{A.X, FViewRect.Top, A.Z}, {A.X, FViewRect.Bottom, A.Z}}, osDisabled);
      TkvLine Cut;
      // BadFPoint stands for no base point; otherwise a further line joins the acquired point and
      // the base point.
      if (!SnapSamePoint(FBasePoint, BadFPoint) && CutToView({A, FBasePoint}, Cut))
        AddTraceLine(T, Cut, osDisabled);
    }
    // In insert mode an entity gives only the osTrace lines above, with no extension, parallel or
    // perpendicular.
    if (ASnapControl->GetInsert()) continue;
    if (auto* L = dynamic_cast<TkvDXFLine*>(E)) {
      AddLine(T, APoint, L);
    } else if (const auto* P = dynamic_cast<const TkvDXFPolyline*>(E)) {
      const int32_t N = P->VertexCount();
      int32_t At = -1;
      for (int32_t I = 0; I < N; ++I)
        if (const TkvDXFVertex* V = P->GetVertex(I); V && SnapSamePoint(V->GetPoint(), APoint))
          At = I;
      // The point is not on a vertex, for example in the middle of a segment, so no segment is
      // followed.
      if (At < 0) continue;
      const auto Vertex = [P](int32_t I) { return P->GetVertex(I)->GetPoint(); };
      std::vector<TkvLine> Segments;
      // Collects the segments that meet at the vertex. With 4 vertices, At = 2 gives 1-2 and 3-2;
      // At = 0 gives 1-0, and on a closed polyline also the closing segment 0-3.
      if (At > 0)
        Segments.push_back({Vertex(At - 1), Vertex(At)});
      else if (P->GetClosed() && N > 1)
        Segments.push_back({Vertex(0), Vertex(N - 1)});
      if (At < N - 1)
        Segments.push_back({Vertex(At + 1), Vertex(At)});
      else if (P->GetClosed() && N > 1)
        Segments.push_back({Vertex(0), Vertex(N - 1)});
      for (const TkvLine& S : Segments) {
        TkvLine Cut;
        if (!CutToView(S, Cut)) continue;
        // A carrier line for the moment only.
        auto Carrier = MakeEntity<TkvDXFLineTrace>();
        // AddLine reads just the two ends and makes trace lines of its own, so the carrier can be
        // freed at the end of this pass.
        Carrier->SetPoint(Cut.Point1);
        Carrier->SetPoint1(Cut.Point2);
        AddLine(T, APoint, Carrier.get());
      }
    }
  }
  return T;
}

TkvDXFLine* TkvTracers::AddLine(TSnapMarkerTrace* ATrace, const TFPoint& APoint,
                                TkvDXFLine* ALine) {
  const TObjectSnapState Mask = FSnapControl->GetSnapMask();
  const TFPoint P0 = ALine->GetPoint(), P1 = ALine->GetPoint1();
  // A line of no length has no direction to extend, follow or stand on.
  if (SnapSamePoint(P0, P1)) return ALine;
  TkvLine Cut;
  if (CutToView({P0, P1}, Cut) && Mask.Contains(osExtension))
    AddTraceLine(ATrace, Cut, osExtension);
  // The parallel runs through the base point, not through APoint, so it needs a base point to be
  // set.
  if (Mask.Contains(osParallel) && !SnapSamePoint(FBasePoint, BadFPoint)) {
    TkvLine Parallel;
    MakeParallelLine(FBasePoint, P0, P1, ConstructionLength, Parallel);
    if (CutToView(Parallel, Cut)) AddTraceLine(ATrace, Cut, osParallel);
  }
  TFPoint Off;
  OffsetPointPerpendicular(P0, P1, APoint, ConstructionLength, Off);
  // The perpendicular starts at APoint and needs both osNormal and osTrace in the mask; its lines
  // are marked osOrtho.
  if (CutToView({APoint, Off}, Cut) && Mask.Contains(osNormal) && Mask.Contains(osTrace))
    AddTraceLine(ATrace, Cut, osOrtho);
  return ALine;
}

void TkvTracers::Clear() {
  FBasePoint = BadFPoint;
  FTracers.clear();
  CopyPictureMatrix();
}

// Unlike Clear, keeps the base point and leaves the matrix empty instead of copying the picture's,
// so the picture's own entities are not findable in it either until it is copied again.
void TkvTracers::ClearHidden() {
  FTracers.clear();
  FTracersMatrix->ClearFull();
}

void TkvTracers::Regen() {
  if (!FCADImage) return;
  // Taken keeps the old traces alive to the end: the matrix is replaced before their lines are
  // freed, and Add still reads their points and entities. If the picture has no selection matrix,
  // they are dropped without being rebuilt.
  std::vector<std::unique_ptr<TSnapMarkerTrace>> Taken = std::move(FTracers);
  FTracers.clear();
  CopyPictureMatrix();
  if (!FCADImage->GetSelectionMatrix()) return;
  for (const auto& T : Taken)
    Add(T->GetRealPoint(), FSnapControl, T->GetSnappedEntity(), T->GetSnappedEntityTwo());
}

// All traces draw into one bitmap, where lines may cross, so the pixels of one trace cannot be
// taken out alone and the rest are drawn anew.
int32_t TkvTracers::Remove(const TFPoint& APoint) {
  const int32_t I = IndexOf(APoint);
  if (I >= 0) {
    FTracers.erase(FTracers.begin() + I);
    Regen();
  }
  return I;
}

void TkvTracers::SetDisable() {
  for (const auto& T : FTracers)
    T->GetLineByShowPolar().State = 0;
}
