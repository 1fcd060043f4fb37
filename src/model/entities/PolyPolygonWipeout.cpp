/*
 * Turns clip points given in raster pixels into the world points of a frame. GeneratePoints reads
 * the clip list, the size and the boundary type, and PixelToPoint places each result by the
 * insertion point and the two pixel vectors. Scaling changes only the vectors, so the frame
 * follows at the next GeneratePoints.
 */
#include "model/entities/PolyPolygonWipeout.h"

#include <cmath>

#include "foundation/kvGeometry.h"

KV_ENTITY_CLASS_IMPL(TkvCADWipeout, TkvCADBasePolyline)

void TkvCADWipeout::Init() {
  TkvCADBasePolyline::Init();
  SetFlags(cShowImage | cShowUnaligned | cUseClipBoundary);
}

TFPoint TkvCADWipeout::PixelToPoint(double u, double v) const {
  return AddFPoint(FPoint, AddFPoint(ScaleFPoint(FUVector, u), ScaleFPoint(FVVector, v)));
}

double TkvCADWipeout::GetWidth() const {
  return std::hypot(FUVector.X, FUVector.Y) * FSize.X;
}

double TkvCADWipeout::GetHeight() const {
  return std::hypot(FVVector.X, FVVector.Y) * FSize.Y;
}

void TkvCADWipeout::SetWidth(double Value) {
  const double W = GetWidth();
  // With a U vector of (0.5, 0) and 200 pixels the width is 100; SetWidth(50) scales both vectors
  // by 0.5, so the height halves too. A zero width gives no ratio and changes nothing.
  if (W != 0) ScaleVectors(Value / W);
}

void TkvCADWipeout::SetHeight(double Value) {
  const double H = GetHeight();
  if (H != 0) ScaleVectors(Value / H);
}

void TkvCADWipeout::ScaleVectors(double AFactor) {
  if (AFactor == 0 || !std::isfinite(AFactor)) return;
  const double F = std::fabs(AFactor);
  FUVector.X *= F;
  FUVector.Y *= F;
  FVVector.X *= F;
  FVVector.Y *= F;
}

void TkvCADWipeout::ReleaseLinks() {
  TkvCADBasePolyline::ReleaseLinks();
  FClipPoints.Clear();
}

void TkvCADWipeout::FreeOwnedData() {
  TkvCADBasePolyline::FreeOwnedData();
  FClipPoints.Clear(true);
}

void TkvCADWipeout::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADBasePolyline::AssignEntity(Source);
  auto S = dynamic_cast<const TkvCADWipeout*>(Source);
  if (!S || S == this) return;
  FClippingBoundaryType = S->FClippingBoundaryType;
  FUseClipping = S->FUseClipping;
  FUVector = S->FUVector;
  FVVector = S->FVVector;
  FSize = S->FSize;
  FClipPoints.Assign(S->FClipPoints);
}

void TkvCADWipeout::GeneratePoints() {
  TFPointList& Points = PolyPoints();
  Points.Clear();
  // In a raster 10 pixels high, clip point (2, 3) becomes u 2.5 and v 6.5.
  const auto add = [&](double x, double y) {
    // Through the pixel centres, rows counted from the top.
    Points.Add(PixelToPoint(x + 0.5, FSize.Y - 0.5 - y));
  };
  const int32_t N = FClipPoints.GetCount();
  if (FClippingBoundaryType == 1) {
    // A rectangle needs both corners; with fewer the cleared list stays empty.
    if (N < 2) return;
    const TF2DPoint c0 = FClipPoints[0], c1 = FClipPoints[1];
    add(c0.X, c0.Y);
    add(c1.X, c0.Y);
    add(c1.X, c1.Y);
    add(c0.X, c1.Y);
    return;
  }
  for (const TF2DPoint& P : FClipPoints)
    add(P.X, P.Y);
}
