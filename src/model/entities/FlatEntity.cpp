/*
 * Collects many polylines, lines or filled polygons of one colour into flat lists of points and
 * counts, and turns them back into ordinary entities when a group is filled. Accepts tells whether
 * an entity fits the batch; Add does not ask again, so the caller has to. FCounts says how the
 * points are divided: one count per segment for strokes, one block of counts per polygon for
 * hatches. FillGroup walks counts and points side by side, so code that appends points must record
 * their number too. Storage lies behind AddXY and GetXY, and the 2D classes keep float pairs.
 */
#include "model/entities/FlatEntity.h"

#include <cmath>

#include "foundation/kvColors.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainers.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFTableItems.h"
#include "model/entities/BasePolyline.h"
#include "model/entities/Hatch.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/Vertex.h"
#include "model/kv2DCurve.h"
#include "model/kvEntitySupportEntities.h"

KV_ENTITY_CLASS_IMPL_ABSTRACT(TkvFlatEntity, TkvDXFObjectEntityColor)
KV_ENTITY_CLASS_IMPL_ABSTRACT(TkvFlatEntity2D, TkvFlatEntity)
KV_ENTITY_CLASS_IMPL(TkvFlatPoly, TkvFlatEntity2D)
KV_ENTITY_CLASS_IMPL(TkvFlatPoly3D, TkvFlatPoly)
KV_ENTITY_CLASS_IMPL(TkvFlatHatch, TkvFlatEntity2D)

namespace {

// Compares axis by axis, with a difference of exactly Eps still counting as equal.
bool SameWithin(const TFPoint& A, const TFPoint& B, double Eps) {
  return std::fabs(A.X - B.X) <= Eps && std::fabs(A.Y - B.Y) <= Eps && std::fabs(A.Z - B.Z) <= Eps;
}

// Does not test B itself: AddPoints and AddPolyPolygon keep a bad box out before they call it.
void MergeBox(TFRect& R, const TFRect& B) {
  ExpandFRect(R, B.TopLeft());
  ExpandFRect(R, B.BottomRight());
}

} // namespace

// ---- TkvFlatEntity ----

bool TkvFlatEntity::Accepts(const TkvDXFEntity* AEntity) const {
  return AEntity && SameColorCAD(GetColorCAD(), AEntity->GetColorCAD());
}

// Gives BadFPoint for an empty batch, so callers test PCount first, as AddSegment does.
TFPoint TkvFlatEntity::GetXYLast() const {
  const int32_t N = PCount();
  return N > 0 ? GetXY(N - 1) : BadFPoint;
}

void TkvFlatEntity::TakeAttributes(const TkvDXFEntity* AEntity) {
  SetColorCAD(AEntity->GetColorCAD());
  SetLineWeight(AEntity->GetLineWeight());
  if (auto O = dynamic_cast<const TkvDXFObjectEntity*>(AEntity)) SetLayer(O->GetLayerRef());
}

// Picks the way of adding by the entity's type and answers false, with nothing added, for other
// types. Colour and capacity are not checked here.
bool TkvFlatEntity::Add(const TkvDXFEntity* AEntity) {
  if (auto P = dynamic_cast<const TkvCADBasePolyline*>(AEntity)) {
    // The last added entity decides the attributes.
    TakeAttributes(P);
    const TFPointList& L = P->GetPolyPoints();
    const TFRect B = P->GetBox();
    AddPoints(std::span<const TFPoint>(L.begin(), L.end()), &B, P->GetClosed());
    return true;
  }
  if (auto G = dynamic_cast<const TkvCADPolyPolygon*>(AEntity)) {
    AddPolyPolygon(G);
    return true;
  }
  if (auto L = dynamic_cast<const TkvDXFLine*>(AEntity)) {
    AddLine(L);
    return true;
  }
  return false;
}

void TkvFlatEntity::AddPoints(std::span<const TFPoint> APoints, const TFRect* ABox, bool AClose) {
  if (APoints.empty()) return;
  // A usable box from the caller replaces the point-by-point expansion; without one the box grows
  // with the points.
  const bool UseBox = ABox && !IsBadFRect(*ABox);
  if (UseBox) MergeBox(FBox, *ABox);
  for (const TFPoint& P : APoints) {
    if (!UseBox) ExpandFRect(FBox, P);
    AddXY(P.X, P.Y, P.Z);
  }
  // Closing is stored as a repeated first point, not as a flag: a closed triangle takes four
  // points and a count of 4.
  if (AClose) AddXY(APoints[0].X, APoints[0].Y, APoints[0].Z);
  FCounts.Add(int32_t(APoints.size()) + (AClose ? 1 : 0));
}

void TkvFlatEntity::AddLine(const TkvDXFLine* ALine) {
  // A line sets the attributes only when it opens the batch, unlike a polyline in Add, which sets
  // them each time.
  if (PCount() == 0) TakeAttributes(ALine);
  MergeBox(FBox, ALine->GetBox());
  const TFPoint A = ALine->GetPoint(), B = ALine->GetPoint1();
  AddXY(A.X, A.Y, A.Z);
  AddXY(B.X, B.Y, B.Z);
  FCounts.Add(2);
}

// Appends one block to FCounts: the number of paths, the point count of each, then their sum. A
// triangle and a square give 2, 3, 4, 7. FillGroup of TkvFlatHatch relies on this layout.
void TkvFlatEntity::AddPolyPolygon(const TkvCADPolyPolygon* APolygon) {
  if (FCounts.GetCount() == 0) SetColorCAD(APolygon->GetColorCAD());
  int32_t N = 0;
  for (const auto& B : APolygon->GetBoundaries())
    if (B && B->GetCount() > 0) ++N;
  // A count of 0 would end the list: the polygons added later would be lost.
  if (N == 0) return;
  FCounts.Add(N);
  const TFRect Box = APolygon->GetBox();
  if (!IsBadFRect(Box)) MergeBox(FBox, Box);
  int32_t Total = 0;
  for (const auto& B : APolygon->GetBoundaries()) {
    // Must skip the same paths as the counting loop above, or the block would hold fewer counts
    // than its first number promises.
    if (!B || B->GetCount() == 0) continue;
    FCounts.Add(B->GetCount());
    for (const TF2DPoint& P : *B)
      AddXY(P.X, P.Y, 0);
    Total += B->GetCount();
  }
  FCounts.Add(Total);
}

// Continues the last segment when APoints begins where the batch ends, and answers whether it did.
// The shared point is not stored twice: three points joined to a segment of 5 make it 7. Otherwise
// a new segment is started.
bool TkvFlatEntity::AddSegment(std::span<const TFPoint> APoints, bool AMerge) {
  if (AMerge && !APoints.empty() && PCount() > 0 && FCounts.GetCount() > 0 &&
      SameWithin(GetXYLast(), APoints[0], 1e-9)) {
    for (const TFPoint& P : APoints.subspan(1)) {
      ExpandFRect(FBox, P);
      AddXY(P.X, P.Y, P.Z);
    }
    FCounts.List()[FCounts.High()] += int32_t(APoints.size()) - 1;
    return true;
  }
  AddPoints(APoints, nullptr, false);
  return false;
}

// A new segment starts with the count 0, which is raised for the point just added. The result is
// the number of points now in that segment.
int32_t TkvFlatEntity::AddSegmentPoint(const TFPoint& APoint, bool ACreateNewSegment) {
  if (ACreateNewSegment || FCounts.GetCount() == 0) FCounts.Add(0);
  AddXY(APoint.X, APoint.Y, APoint.Z);
  ExpandFRect(FBox, APoint);
  return ++FCounts.List()[FCounts.High()];
}

// Counts and points are dropped together, since either one alone would describe nothing.
void TkvFlatEntity::ReleaseLinks() {
  TkvDXFObjectEntityColor::ReleaseLinks();
  FCounts.Clear();
  ClearPoints();
}

void TkvFlatEntity::FreeOwnedData() {
  TkvDXFObjectEntityColor::FreeOwnedData();
  FCounts.Clear(true);
  ClearPoints();
}

void TkvFlatEntity::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFObjectEntityColor::Loaded(AConverter);
  if (!GetLayerRef() && AConverter) SetLayer(kvDoc::LayerByName(AConverter, "0"));
}

// Copies the box and the counts; the points are left to the subclasses, which know their storage.
void TkvFlatEntity::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFObjectEntityColor::AssignEntity(Source);
  auto S = dynamic_cast<const TkvFlatEntity*>(Source);
  if (!S || S == this) return;
  FBox = S->FBox;
  FCounts.Assign(S->FCounts);
}

// ---- TkvFlatEntity2D ----

void TkvFlatEntity2D::AddXY(double X, double Y, double Z) {
  // Coordinates are narrowed to float and Z is dropped, so GetXY gives back rounded values with Z
  // 0.
  FPoints.AppendArray({float(X), float(Y)});
}

TFPoint TkvFlatEntity2D::GetXY(int32_t AIndex) const {
  // Index checks of the list itself, on both halves of the pair.
  return {FPoints.GetItem(2 * AIndex), FPoints.GetItem(2 * AIndex + 1), 0};
}

void TkvFlatEntity2D::SetXY(int32_t AIndex, const TFPoint& P) {
  FPoints.SetItem(2 * AIndex, float(P.X));
  FPoints.SetItem(2 * AIndex + 1, float(P.Y));
}

void TkvFlatEntity2D::AssignEntity(const TkvDXFEntity* Source) {
  TkvFlatEntity::AssignEntity(Source);
  auto S = dynamic_cast<const TkvFlatEntity*>(Source);
  if (!S || S == this) return;
  // Points only between storages of the same kind.
  if (const TkvSingleList* L = S->GetPoints(); L && GetPoints()) FPoints.Assign(*L);
}

// ---- TkvFlatPoly ----

void TkvFlatPoly::AssignEntity(const TkvDXFEntity* Source) {
  TkvFlatEntity2D::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvFlatPoly*>(Source)) FLineWeight = S->FLineWeight;
}

bool TkvFlatPoly::Accepts(const TkvDXFEntity* AEntity) const {
  if (!TkvFlatEntity2D::Accepts(AEntity)) return false;
  auto P = dynamic_cast<const TkvCADBasePolyline*>(AEntity);
  // The limit is tested with the points the polyline would bring, before anything is added.
  if (!P || PCount() + P->PointCount() >= cMaxPoints) return false;
  // An empty batch takes any weight; after that the weight must match, because FillGroup gives all
  // rebuilt entities the same one.
  return PCount() == 0 || P->GetLineWeight() == FLineWeight;
}

bool TkvFlatPoly::FillGroup(TkvDXFConverter* AConverter) {
  TkvDXFGroup* Group = GetGroup();
  if (!Group) return false;
  int32_t S = 0;
  for (const int32_t C : FCounts) {
    if (C < 0 || S + C > PCount()) break; // counts that run past the points end the segments
    TkvEntityPtr<TkvDXFEntity> E;
    // More than two points make a polyline and exactly two a line. Shorter segments yield no
    // entity, but S still moves past their points.
    if (C > 2) {
      bool Is3D = false;
      for (int32_t I = S; I < S + C; ++I)
        Is3D = Is3D || GetXY(I).Z != 0;
      TkvEntityPtr<TkvDXFPolyline> P(Is3D ? NewEntity<TkvDXFPolyline>()
                                          : NewEntity<TkvDXFLWPolyline>());
      for (int32_t I = S; I < S + C; ++I)
        if (TkvDXFVertex* V = AddPolylineVertex(P.get(), GetXY(I), 0)) V->BindAndLoad(AConverter);
      E = std::move(P);
    } else if (C == 2) {
      auto L = MakeEntity<TkvDXFLine>();
      L->SetPoint(GetXY(S));
      L->SetPoint1(GetXY(S + 1));
      E = std::move(L);
    }
    if (E) {
      // The batch's common attributes are copied first, so the weight and the 3D flag set
      // afterwards stand. Loading comes last and sees the finished entity.
      E->AssignEntity(this);
      // The weight is what the strokes were collected by.
      E->SetLineWeight(FLineWeight);
      if (auto P = dynamic_cast<TkvDXFPolyline*>(E.get()); P && !dynamic_cast<TkvDXFLWPolyline*>(P))
        P->SetPolyline3D(true);
      E->BindAndLoad(AConverter);
      Group->AddEntity(std::move(E));
    }
    S += C;
  }
  return Group->GetCount() > 0;
}

// ---- TkvFlatHatch ----

bool TkvFlatHatch::Accepts(const TkvDXFEntity* AEntity) const {
  if (!TkvFlatEntity2D::Accepts(AEntity)) return false;
  auto P = dynamic_cast<const TkvCADPolyPolygon*>(AEntity);
  return P && FCounts.GetCount() + int64_t(P->GetBoundaries().size()) < cMaxCounts;
}

bool TkvFlatHatch::FillGroup(TkvDXFConverter* AConverter) {
  TkvDXFGroup* Group = GetGroup();
  if (!Group) return false;
  const int32_t NCounts = FCounts.GetCount(), NPoints = PCount();
  int32_t C = 0, S = 0;
  while (C < NCounts) {
    const int32_t N = FCounts[C];
    // A count of 0 ends the list; counts that run past the list or the points end it too.
    if (N <= 0 || N > NCounts - C - 2) break;
    bool Fits = true;
    int64_t Sum = 0;
    // Checks the whole block before building anything, so a polygon is made complete or not at
    // all. The sum is 64-bit, so large counts cannot wrap past the test.
    for (int32_t K = 1; K <= N; ++K) {
      Fits = Fits && FCounts[C + K] > 0;
      Sum += FCounts[C + K];
    }
    if (!Fits || S + Sum > NPoints) break;
    auto M = MakeEntity<TkvCADMPolygon>();
    for (int32_t K = 1; K <= N; ++K) {
      const int32_t Count = FCounts[C + K];
      Tkv2DBoundaryList* Path = M->AddBoundaryList(0);
      for (int32_t P = 1; P <= Count; ++P) {
        // Point k - 1 to point k, then the closing line back to the first.
        auto* L = Path->AddNew<Tkv2DLine>();
        // The remainder closes the path: with Count 3, the last line (P = 3) runs from point 2 to
        // point 3 % 3 = 0.
        const TFPoint A = GetXY(S + P - 1), B = GetXY(S + P % Count);
        L->SetStartPoint({A.X, A.Y});
        L->SetEndPoint({B.X, B.Y});
      }
      S += Count;
    }
    // Copying comes before the fill settings, so the solid style, the flat plane at Z 0 and the
    // fill colour hold whatever the copy brings.
    M->AssignEntity(this);
    M->SetExtrusion({0, 0, 1});
    M->SetElevation({0, 0, 0});
    M->SetHatchName("SOLID");
    M->SetFillColor(GetColorCAD());
    M->SetSolidFill(true);
    M->SetHatchStyle(hsSolid);
    M->SetFillStyle(fsSolid);
    M->BindAndLoad(AConverter);
    Group->AddEntity(std::move(M));
    // Steps over the path number, the N counts and the closing total: the block 2, 3, 4, 7 takes
    // four entries.
    C += N + 2;
  }
  return Group->GetCount() > 0;
}

// ---- TkvFlatPoly3D ----

void TkvFlatPoly3D::AssignEntity(const TkvDXFEntity* Source) {
  // The base copies counts and attributes, and the 3D points follow only from a source of this
  // class.
  TkvFlatPoly::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvFlatPoly3D*>(Source); S && S != this)
    F3DPoints.Assign(S->F3DPoints);
}
