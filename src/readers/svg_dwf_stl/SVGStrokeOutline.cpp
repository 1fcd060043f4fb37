// How an element's stroked outline goes into its block: as it is, cut into the dashes of its dash
// array (lengths and offset in the element's own units), or as the dot that a round or square cap
// makes of a stroke of no length.
#include <cmath>
#include <span>
#include <vector>

#include "foundation/kvLists.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/BasePolyline.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/PolyPolygon.h"
#include "model/kvEntitySupportEntities.h"
#include "model/kvLines.h"
#include "readers/svg_dwf_stl/SVGContainer.h"
#include "readers/svg_dwf_stl/SVGDashes.h"

namespace {

// More dashes than this on one outline are drawn by the line type as before.
constexpr size_t cMaxOwnDashes = 20000;

// The dash lengths of a dash array's line type: dash, gap, dash, gap ...
std::vector<double> DashLengths(const TkvDXFLineType* AType) {
  std::vector<double> R;
  const TkvLines* L = AType ? AType->GetLines() : nullptr;
  if (!L) return R;
  for (const auto& E : L->Elements())
    R.push_back(std::fabs(E->Dash));
  return R;
}

// A polyline that has points and none away from the first, drawn as a point of the stroke:
// repeats of one point, or one point closed on itself. A lone point that is not closed is a move
// without a line and draws nothing of its own.
bool HasNoLength(const TkvCADBasePolyline& APoly, const TFPointList& APoints) {
  const int32_t N = APoints.GetCount();
  if (N == 0) return false;
  for (int32_t I = 1; I < N; ++I)
    if (APoints[I].X != APoints[0].X || APoints[I].Y != APoints[0].Y) return false;
  if (N > 1 || APoly.GetClosed()) return true;
  auto* P = EntityCast<TkvDXFPolyline>(&APoly);
  return P && P->VertexCount() > 1;
}

bool ZeroBox(const TFRect& B) {
  return B.Left == B.Right && B.Top == B.Bottom;
}

} // namespace

bool TkvSVGContainer::StrokesOwnWay(const TkvDXFEntity* AEntity) const {
  auto* P = EntityCast<TkvCADBasePolyline>(AEntity);
  return P && (GetStrokeDashArray() || ZeroBox(P->GetBox()));
}

void TkvSVGContainer::AddStrokeOutline(TkvEntityPtr<> AEntity, bool ALoaded) {
  TkvDXFConverter* C = GetConverter();
  if (!ALoaded && C) C->Loads(AEntity.get());
  TkvDXFBlock* Block = EnsureBlock();
  auto* Poly = EntityCast<TkvCADBasePolyline>(AEntity.get());
  if (!Poly || !StrokesOwnWay(AEntity.get())) {
    Block->AddEntity(std::move(AEntity));
    return;
  }
  TFPointList Scratch;
  const TFPointList& Points = Poly->PolyPointsIn(Scratch);
  const TkvDXFEntity& Stroke = *AEntity;
  // The dot of a cap: the stroke's colour, filled.
  auto AddDot = [&](const TFPoint& APoint, const TFPoint& ADirection) {
    const std::vector<TFPoint> O =
        SVGDotOutline(APoint, ADirection, GetStrokeWidth(), GetStrokeLineCap());
    if (O.empty()) return;
    auto P = MakeEntity<TkvCADPolyPolygon>();
    TF2DPointList& L = P->AddBoundary(int32_t(O.size()) + 1);
    for (const TFPoint& Q : O)
      L.Add({Q.X, Q.Y});
    L.Add({O[0].X, O[0].Y});
    P->SetLayer(Stroke.GetLayer());
    P->SetColorCAD(Stroke.GetColorCAD());
    P->SetVisibility(Stroke.GetVisibility());
    AddGenerated(TkvEntityPtr<>(P.release()));
  };
  if (HasNoLength(*Poly, Points)) {
    AddDot(Points[0], {1, 0, 0});
    return;
  }
  const std::vector<double> Pattern = DashLengths(GetStrokeDashArray());
  std::vector<TSVGDash> Dashes;
  if (Pattern.empty() ||
      !CutSVGDashes(std::span<const TFPoint>(Points.begin(), Points.end()), Poly->GetClosed(),
                    Pattern, GetStrokeDashOffset(), cMaxOwnDashes, Dashes)) {
    Block->AddEntity(std::move(AEntity));
    return;
  }
  for (const TSVGDash& D : Dashes) {
    if (D.Points.size() == 1) {
      AddDot(D.Points[0], D.Direction);
      continue;
    }
    auto P = MakeEntity<TkvDXFLWPolyline>();
    for (const TFPoint& Q : D.Points)
      AddPolylineVertex(P.get(), Q, 0);
    ApplyStroke(P.get());
    P->SetLineType(nullptr);
    AddGenerated(TkvEntityPtr<>(P.release()));
  }
}
