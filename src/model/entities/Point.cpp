/*
 * Prepares the figure that stands for a point entity. Loaded reads the display mode, size and
 * circle parts from the converter and builds polylines with their box in FPoints; a null FPoints
 * means a plain point. The box methods use that symbol when it exists and otherwise the point with
 * its thickness. Since the symbol has the position built in, assignment drops it and Loaded must
 * run again.
 */
#include "model/entities/Point.h"

#include <cmath>

#include "foundation/kvGeometryBox.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFTableItems.h"
#include "model/entities/Insert.h"
#include "model/kvIterate.h"
#include "platform/ScopeExit.h"

KV_ENTITY_CLASS_IMPL(TkvDXFPoint, TkvDXFPenLine)

namespace {

bool IsInsideDimension(TkvDXFConverter* AConverter) {
  PkvCADIterate P = kvDoc::GetParams(AConverter);
  const TkvDXFInsert* Insert = P ? P->Insert : nullptr;
  return Insert && Insert->GetEntType() == ceDimension;
}

} // namespace

TFRect TkvDXFPoint::GetBox() const {
  if (FPoints) return FPoints->Box;
  TFPoint P = GetPoint();
  TFRect R{P.X, P.Y, P.Z, P.X, P.Y, P.Z};
  ExpandFRect(R, {P.X, P.Y, P.Z + GetZThick()});
  return R;
}

// With a symbol, two opposite corners of its box stand for the whole figure. Otherwise the point
// and its end along the thickness are reported, the latter turned by the extrusion.
bool TkvDXFPoint::GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const {
  if (FPoints) {
    const TFRect& B = FPoints->Box;
    AProc({B.Left, B.Top, B.Z1});
    AProc({B.Right, B.Bottom, B.Z2});
    return true;
  }
  TFPoint T{0, 0, GetZThick()};
  if (IsNonDefaultExtrusion(GetExtrusion())) T = DoExtrusion(T);
  AProc(GetPoint());
  AProc(AddFPoint(GetPoint(), T));
  return true;
}

int32_t TkvDXFPoint::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                               const TkvCADEntityProc& FinishProc) {
  if (IsInsideDimension(AConverter)) {
    const int32_t Saved = kvDoc::GetPointDisplayMode(AConverter);
    // Mode 1 makes Loaded drop the symbol, so points inside a dimension iterate as plain ones. The
    // mode belongs to the converter and is shared, so the scope guard puts it back even if Loaded
    // throws.
    kvDoc::SetPointDisplayMode(AConverter, 1);
    TScopeExit Restore([&] { kvDoc::SetPointDisplayMode(AConverter, Saved); });
    Loaded(AConverter);
  }
  return TkvDXFPenLine::DoIterate(AConverter, Proc, FinishProc);
}

void TkvDXFPoint::ReleaseLinks() {
  TkvDXFPenLine::ReleaseLinks();
  FPoints.reset();
}

void TkvDXFPoint::FreeOwnedData() {
  TkvDXFPenLine::FreeOwnedData();
  FPoints.reset();
}

void TkvDXFPoint::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFPenLine::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvDXFPoint*>(Source)) {
    SetPoint(S->GetPoint());
    FPoints.reset();
  }
}

void TkvDXFPoint::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFPenLine::Loaded(AConverter);
  uint8_t M = 0;
  double S = 0;
  int32_t Parts = 0;
  if (AConverter) {
    M = uint8_t(kvDoc::GetPointDisplayMode(AConverter) & 0xFF);
    S = kvDoc::GetHeadVarStruct(AConverter)->PointDisplaySize;
    Parts = kvDoc::GetNumberOfPartsInCircle(AConverter);
  }
  // Points on this layer stay plain whatever the display mode says.
  if (const TkvDXFLayer* L = GetLayer(); L && L->GetName() == "DEFPOINTS") M = 0;
  if (std::fabs(S) < 1e-6) S = 1;
  // Modes 0 and 1 have no symbol; a load without a converter ends here too, as M is still 0.
  if (M <= 1) {
    FPoints.reset();
    return;
  }
  if (Parts <= 0) Parts = GetDefaultNumberOfPartsInCircle();
  auto Sym = std::make_unique<TkvPointSymbol>();
  const TFPoint Pos = GetPoint();
  const bool Extruded = HasExtrusion();
  // Turns the offset from the centre by the extrusion, then moves it to the point, whose own
  // position is not turned. Every placed vertex also widens the box, so vertices must be made
  // through here.
  auto Place = [&](double X, double Y) {
    TFPoint P{X, Y, 0};
    if (Extruded) P = DoExtrusion(P);
    P = AddFPoint(P, Pos);
    ExpandFRect(Sym->Box, P);
    return P;
  };
  auto& G = Sym->Groups;
  // The low three bits choose the inner figure, while 32 adds a circle and 64 a square. Mode 34 is
  // 32 + 2: a cross inside a circle. With size 1 the arms reach 1 from the centre and the circle
  // has radius 0.5.
  switch (M & 7) {
  case 0:
    G.push_back({Place(0, 0)});
    break;
  case 2:
    G.push_back({Place(0, S), Place(0, -S)});
    G.push_back({Place(S, 0), Place(-S, 0)});
    break;
  case 3: {
    // The factor is the cosine of 45 degrees, so the diagonal arms are as long as the upright
    // ones: size 10 gives offsets of about 7.07 and tips 10 away.
    const double A = S * 0.7071067811865476;
    G.push_back({Place(A, A), Place(-A, -A)});
    G.push_back({Place(A, -A), Place(-A, A)});
    break;
  }
  case 4:
    G.push_back({Place(0, 0), Place(0, S / 2)});
    break;
  default:
    break;
  }
  if (M & 32) {
    const double R = S / 2;
    std::vector<TFPoint> C;
    C.reserve(size_t(Parts) + 1);
    // The end is included to close the polyline: 4 parts give 5 vertices, the last back at the
    // first.
    for (int32_t K = 0; K <= Parts; ++K) {
      const double T = K * 2 * M_PI / Parts;
      C.push_back(Place(R * std::cos(T), R * std::sin(T)));
    }
    G.push_back(std::move(C));
  }
  if (M & 64) {
    const double H = S / 2;
    G.push_back({Place(-H, H), Place(H, H), Place(H, -H), Place(-H, -H), Place(-H, H)});
  }
  if (std::fabs(GetZThick()) > 1e-6) {
    TFPoint T{0, 0, GetZThick()};
    if (Extruded) T = DoExtrusion(T);
    // The count is fixed before the loop appends, otherwise the raised copies would be raised
    // again. Two groups become four.
    const size_t Count = G.size();
    for (size_t I = 0; I < Count; ++I) {
      // A copy is needed: the original stays as the lower outline, and push_back may move the
      // groups in memory.
      std::vector<TFPoint> Raised = G[I];
      for (TFPoint& P : Raised) {
        P = AddFPoint(P, T);
        ExpandFRect(Sym->Box, P);
      }
      G.push_back(std::move(Raised));
    }
  }
  // Stored only when complete, so an exception while building leaves the former symbol in place.
  FPoints = std::move(Sym);
}
