/*
 * Turns loose boundary edges into point lists. BuildPolylines generates the points of the edges,
 * lets ChainEdges order each accepted path, moves what does not connect into a following path, and
 * then reads the edges one after another, backwards where needed. It works on the stored paths
 * themselves, so their order, edge directions and number can change even when no output list is
 * given.
 */
#include "model/entities/BoundaryData.h"

#include <cstdint>

#include "foundation/kvGeometry.h"

KV_ENTITY_CLASS_IMPL(TkvCADBoundaryData, TkvDXFEntity)

namespace {

// Edges whose ends lie closer than 0.005 are joined.
constexpr double cJoinTolerance2 = 0.000025;

double Dist2(const TF2DPoint& A, const TF2DPoint& B) {
  const double DX = A.X - B.X, DY = A.Y - B.Y;
  return DX * DX + DY * DY;
}

// The edge after position AFrom nearest to AJoint with either end, below the join tolerance;
// -1 when none. AFarEnd is its other end.
int32_t FindNextEdge(const Tkv2DBoundaryList& APath, int32_t AFrom, TF2DPoint AJoint,
                     TF2DPoint& AFarEnd) {
  // The limit shrinks with each hit, so the nearest end wins, and on a tie the first one found.
  // AFarEnd is untouched when nothing is found.
  double Best = cJoinTolerance2;
  int32_t Found = -1;
  for (int32_t K = AFrom + 1; K < APath.GetCount(); ++K) {
    const Tkv2DCurve* E = APath.GetItem(K);
    const TF2DPoint S = E->GetStartPoint(), End = E->GetEndPoint();
    const double DS = Dist2(S, AJoint);
    if (DS < Best) {
      Best = DS;
      Found = K;
      AFarEnd = End;
    }
    const double DE = Dist2(End, AJoint);
    if (DE < Best) {
      Best = DE;
      Found = K;
      AFarEnd = S;
    }
  }
  return Found;
}

// The points an edge holds once generated.
int32_t GeneratedCount(const Tkv2DCurve& E) {
  if (auto* P = dynamic_cast<const Tkv2DPoints*>(&E))
    return P->GetPointList() ? P->GetPointList()->GetCount() : 0;
  return E.GetCount();
}

// Neighbouring edges usually share an end point, which is stored once. Ends joined across a gap
// wider than 1e-9 both stay.
void AddPoint(TF2DPointList& AList, const TF2DPoint& P) {
  if (AList.GetCount() == 0 || !IsEqualF2DPoints(AList.GetLast(), P, 1e-9)) AList.Add(P);
}

} // namespace

Tkv2DBoundaryList* TkvCADBoundaryData::AddBoundaryList(uint8_t AFlags) {
  auto L = std::make_unique<Tkv2DBoundaryList>();
  L->SetBoundaryType(AFlags);
  FBoundaries.push_back(std::move(L));
  // The list stays owned here; the pointer survives later additions but not ClearBoundaries.
  return FBoundaries.back().get();
}

void TkvCADBoundaryData::CopyBoundaries(const TkvCADBoundaryData& ABoundaryData) {
  // Appending to the list being walked would invalidate the loop.
  if (&ABoundaryData == this) return;
  for (const auto& Path : ABoundaryData.FBoundaries) {
    if (!Path || Path->GetCount() == 0) continue;
    auto L = std::make_unique<Tkv2DBoundaryList>();
    L->AssignBoundary(*Path);
    FBoundaries.push_back(std::move(L));
  }
}

void TkvCADBoundaryData::ClearBoundaries(bool AClearCapacity) {
  FBoundaries.clear();
  if (AClearCapacity) FBoundaries.shrink_to_fit();
}

// Edges 0 to J always form the chain found so far. The path must have an edge, since item 0 is
// read unchecked. With A (0,0)-(1,0), B (5,5)-(6,5) and C (1,1)-(1,0), the end of C meets A, C is
// exchanged with B, and the answer is 1, leaving B over.
int32_t TkvCADBoundaryData::ChainEdges(Tkv2DBoundaryList& APath) {
  const int32_t Last = APath.GetCount() - 1;
  int32_t J = 0;
  TF2DPoint Joint = APath.GetItem(0)->GetEndPoint();
  while (J < Last) {
    // Joint can be both input and output because the function takes the point to match by value.
    const int32_t K = FindNextEdge(APath, J, Joint, Joint);
    if (K < 0) break;
    APath.Exchange(K, J + 1);
    ++J;
  }
  // Nothing continues the chain forwards: extend it backwards from the first edge's start.
  Joint = APath.GetItem(0)->GetStartPoint();
  while (J < Last) {
    const int32_t K = FindNextEdge(APath, J, Joint, Joint);
    if (K < 0) break;
    // Insertion at the front shifts the chain up by one, so J still marks its last edge.
    APath.Insert(0, APath.Delete(K));
    ++J;
  }
  return J;
}

void TkvCADBoundaryData::BuildPolylines(TkvDXFConverter* AConverter,
                                        TkvCADPolyPolygon::TBoundaries* APolylines, bool ASolidFill,
                                        std::vector<uint8_t>* ATypes) {
  if (APolylines) APolylines->clear();
  if (ATypes) ATypes->clear();
  // Empty edge slots go; every edge generates its points.
  for (const auto& Path : FBoundaries) {
    if (!Path) continue;
    // Runs from the back so that a deletion does not shift slots still to be checked.
    for (int32_t I = Path->GetCount() - 1; I >= 0; --I)
      if (!Path->GetItem(I)) Path->Delete(I);
    for (const auto& E : Path->Edges())
      E->GeneratePoints();
  }

  TF2DPoint LastPoint{};
  for (size_t P = 0; P < FBoundaries.size() && FBoundaries[P]; ++P) {
    Tkv2DBoundaryList& Path = *FBoundaries[P];
    const uint8_t Type = Path.GetBoundaryType();
    // For a solid fill, type 32 is skipped while 36 is accepted, because it contains flag 4.
    if (Path.GetCount() == 0 || (Type & cPathNotClosed) ||
        (ASolidFill && Type > 31 && !(Type & cPathDerived)))
      continue;
    TF2DPointList* Points = nullptr;
    if (APolylines) {
      APolylines->push_back(std::make_unique<TF2DPointList>());
      Points = APolylines->back().get();
      if (ATypes) ATypes->push_back(Type);
    }

    const int32_t J = ChainEdges(Path);
    if (J < Path.GetCount() - 1) {
      // The edges that do not chain make a path of their own, processed next.
      auto Rest = std::make_unique<Tkv2DBoundaryList>();
      Rest->SetBoundaryType(Type);
      Rest->CopyFrom(Path, J + 1, Path.GetCount() - J - 1);
      // Path refers to the list object and not to its slot, so it stays valid when the vector
      // grows. The rest has fewer edges than its source, so the splitting comes to an end.
      FBoundaries.insert(FBoundaries.begin() + std::ptrdiff_t(P) + 1, std::move(Rest));
    }

    if (Points) {
      // The path's points go in at one growth of the list, with room for the point that
      // closes it.
      int64_t Total = int64_t(Points->GetCount()) + 1;
      for (int32_t I = 0; I < Path.GetCount(); ++I)
        Total += GeneratedCount(*Path.GetItem(I));
      // The sum is 64 bits wide so that it cannot wrap; a total too large for the list's count is
      // not reserved.
      if (Total > Points->GetCapacity() && Total <= INT32_MAX) Points->SetCapacity(int32_t(Total));
    }
    for (int32_t I = 0; I < Path.GetCount(); ++I) {
      Tkv2DCurve* E = Path.GetItem(I);
      bool Forward = true;
      // An edge whose end is nearer to the last point is read from its end: with four points, 3,
      // 2, 1, 0.
      if (I > 0)
        Forward = Dist2(E->GetStartPoint(), LastPoint) < Dist2(E->GetEndPoint(), LastPoint);
      const int32_t Count = GeneratedCount(*E);
      for (int32_t K = 0; K < Count; ++K) {
        // Kept up to date without an output list too, since the direction of the next edge depends
        // on it.
        LastPoint = E->GetPoints(Forward ? K : Count - 1 - K);
        if (Points) AddPoint(*Points, LastPoint);
      }
      // Reversed only after reading, because the index above counts in the stored order.
      if (!Forward) E->ReverseEdge(false);
      E->FreePoints();
    }
  }
}

void TkvCADBoundaryData::ReleaseLinks() {
  TkvDXFEntity::ReleaseLinks();
  ClearBoundaries(false);
}

void TkvCADBoundaryData::FreeOwnedData() {
  TkvDXFEntity::FreeOwnedData();
  ClearBoundaries(true);
}

void TkvCADBoundaryData::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFEntity::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvCADBoundaryData*>(Source);
  // Without the self test, clearing would destroy the paths about to be copied.
  if (!S || S == this) return;
  ClearBoundaries(true);
  CopyBoundaries(*S);
}
