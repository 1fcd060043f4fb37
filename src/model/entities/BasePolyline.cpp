/*
 * Runs the common life of a generated point list: make the points, raise them, take their box, and
 * let them go if the class can make them again. Loaded does this under a temporarily changed
 * pattern scale, unless PrepareGeometry has already done it. Later readers either restore the
 * points into the entity or have them made in a scratch list. The order matters, since the box
 * must include the elevation and must be taken before the points are dropped.
 */
#include "model/entities/BasePolyline.h"

#include <utility>

#include "foundation/kvGeometryBox.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFTableItems.h"
#include "model/entities/ScratchPoints.h"
#include "model/kvLines.h"
#include "platform/SettingScope.h"

KV_ENTITY_CLASS_IMPL_ABSTRACT(TkvCADBasePolyline, TkvDXFPenLine)

namespace {

// Puts the pattern's scale back when the scope ends. The pattern is shared, so without this the
// factors of one load would multiply into the next: a scale of 2 set to 3 for one entity must be 2
// again afterwards.
class TRestoreScale {
public:
  explicit TRestoreScale(TkvLines* ALines)
      : FLines(ALines), FSaved(ALines ? ALines->GetScale() : 1) {}
  ~TRestoreScale() {
    if (FLines) FLines->SetScale(FSaved);
  }
  TRestoreScale(const TRestoreScale&) = delete;
  TRestoreScale& operator=(const TRestoreScale&) = delete;
  double Saved() const { return FSaved; }

private:
  TkvLines* FLines;
  double FSaved;
};

} // namespace

int32_t TkvCADBasePolyline::PartsInCircle() const {
  int32_t N = kvDoc::GetNumberOfPartsInCircle(FConverter);
  return N > 0 ? N : GetDefaultNumberOfPartsInCircle();
}

void TkvCADBasePolyline::AddElevationAndThickness(TFPointList& AList) const {
  TFPoint E{0, 0, GetElevation()}, T{0, 0, GetZThick()};
  // Both offsets lie along the object Z axis, so they are turned into world directions before
  // being added.
  if (HasExtrusion()) {
    E = DoExtrusion(E);
    T = DoExtrusion(T);
  }
  const int32_t Count = AList.GetCount();
  const bool Raise = GetElevation() != 0, Thick = GetZThick() != 0;
  if (Thick) AList.SetCapacity(Count * 2);
  for (int32_t I = 0; I < Count; ++I) {
    TFPoint P = AList.List()[I];
    if (Raise) {
      P = AddFPoint(P, E);
      AList.List()[I] = P;
    }
    if (Thick) AList.Add(AddFPoint(P, T));
  }
}

void TkvCADBasePolyline::ApplyElevation() {
  if ((GetZThick() != 0 || GetElevation() != 0) && !GetIsPolygonMesh())
    AddElevationAndThickness(Points());
}

void TkvCADBasePolyline::CalcPolyBox() {
  FBox = BadFRect;
  for (const TFPoint& P : Points())
    ExpandFRect(FBox, P);
}

bool TkvCADBasePolyline::GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const {
  if (AFull && FBox.Right >= FBox.Left && AProc) {
    int32_t Count = CountPointsToMake();
    // A class that cannot count its dropped points has them restored here, which changes the
    // entity.
    if (Count < 0) Count = PointCount();
    // Up to eight points are reported one by one; from nine on the base class answers, and
    // counting first avoids making points that would not be used.
    if (Count >= 9) return TkvDXFPenLine::GetBoxPoints(AProc, AFull);
    TkvScratchPoints Scratch;
    for (const TFPoint& P : PolyPointsIn(Scratch.List()))
      AProc(P);
    return true;
  }
  return TkvDXFPenLine::GetBoxPoints(AProc, AFull);
}

bool TkvCADBasePolyline::GetBoxPointsOfMade(const TFPointList& APoints, int32_t ACount,
                                            const TkvBoxPointProc& AProc, bool AFull) const {
  if (AFull && FBox.Right >= FBox.Left && AProc && ACount >= 0 && ACount < 9) {
    for (const TFPoint& P : APoints)
      AProc(P);
    return true;
  }
  return TkvDXFPenLine::GetBoxPoints(AProc, AFull);
}

void TkvCADBasePolyline::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFPenLine::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvCADBasePolyline*>(Source)) FFlags = S->FFlags;
}

void TkvCADBasePolyline::ReleaseLinks() {
  TkvDXFPenLine::ReleaseLinks();
  // The dropped mark is cleared too, so that a later reader gets an empty list and does not
  // generate the points anew.
  if (FPolyPoints) FPolyPoints->Clear();
  FPointsDropped = false;
}

void TkvCADBasePolyline::FreeOwnedData() {
  TkvDXFPenLine::FreeOwnedData();
  FPolyPoints.reset();
  FPointsDropped = false;
}

void TkvCADBasePolyline::DropPoints() {
  if (FPointsDropped || !CanDropPoints()) return;
  FPolyPoints.reset();
  PointsLetGo();
  FPointsDropped = true;
}

void TkvCADBasePolyline::RestorePoints() const {
  // The points are a cache of the entity's data: making them again changes nothing else.
  auto* Self = const_cast<TkvCADBasePolyline*>(this);
  // Cleared first, because GeneratePoints may ask for PolyPoints, which would otherwise call this
  // method again without end. As the entity is changed, concurrent readers must use
  // MakeLetGoPoints instead.
  Self->FPointsDropped = false;
  Self->GeneratePoints();
  Self->ApplyElevation();
}

void TkvCADBasePolyline::Loaded(TkvDXFConverter* AConverter) {
  // The ready mark serves one load only; a further Loaded makes the geometry again.
  const bool Ready = std::exchange(FGeometryReady, false);
  if (!Ready) FBox = BadFRect;
  if (AConverter) {
    if (!GetLayerRef()) SetLayer(kvDoc::LayerByName(AConverter, "0"));
    if (!GetLineTypeRef()) SetLineType(kvDoc::LTypeByName(AConverter, "BYLAYER"));
  }
  if (Ready) return;
  TkvLines* Lines = GetLines();
  // Must be constructed before SetScale below, as it saves the scale it finds. With a saved scale
  // of 2, a drawing scale of 0.5 and an entity scale of 3, the points are made at 3.
  TRestoreScale Scale(Lines);
  if (Lines) Lines->SetScale(kvDoc::GetLTScale(AConverter) * Scale.Saved() * GetLineTypeScale());
  MakeGeometry();
}

void TkvCADBasePolyline::MakeGeometry() {
  FBox = BadFRect;
  // The new points are a plain chain until ApplyDashesToPoints turns them into pairs again.
  FFlags &= ~cFlagDashPairs;
  FPointsDropped = false;
  if (BoxWithoutPoints(FBox)) {
    FPolyPoints.reset();
    PointsLetGo();
    FPointsDropped = true;
    return;
  }
  GeneratePoints();
  ApplyElevation();
  CalcPolyBox();
  // Curves and polylines are most of a large drawing's memory; a draw makes them for itself.
  DropPoints();
}

bool TkvCADBasePolyline::PrepareGeometry(TkvDXFConverter* AConverter) {
  FGeometryReady = false;
  // Without a thickness no pattern is applied here, so the shared pattern is not touched.
  if (!AConverter || FConverter != AConverter || GetZThick() != 0 ||
      !CanPrepareGeometry(AConverter))
    return false;
  MakeGeometry();
  FGeometryReady = true;
  return true;
}

void TkvCADBasePolyline::ApplyDashesToPoints(const TkvIntegerList* ACounts) {
  if (GetZThick() == 0) return;
  TkvLines* Lines = GetLines();
  if (!Lines || Lines->IsSolid()) return;
  // Limits the pattern to an eighth of the usual repeats while the dashes are made.
  TSettingScope<int32_t> Repeats(MaxPatternRepeats, MaxPatternRepeats / 8);
  const bool Closed = GetClosed() || (FFlags & cFlagMeshNClosed) != 0;
  // The dashes go to a separate list because the pattern still reads the chain while it writes
  // them.
  TFPointList Dashes;
  if (ACounts)
    Lines->Vertexes(Points(), *ACounts, Dashes, Closed);
  else
    Lines->Curve(Points(), &Dashes, Closed);
  Points().Assign(Dashes);
  FFlags |= cFlagDashPairs;
}

void TkvCADBasePolyline::ApplyExtrusionToPoints() {
  ExtrudePoints(Points());
}

void TkvCADBasePolyline::ExtrudePoints(TFPointList& AList) const {
  if (!HasExtrusion()) return;
  for (TFPoint& P : AList)
    P = DoExtrusion(P);
}
