#pragma once
// The figures of a metafile-to-DXF converter drawn directly on a device context (thin pens,
// solid fills, texts left out): what a DXF written from them must look like.
#include <cmath>
#include <numbers>
#include <vector>

#include "export/MetafileToDXF.h"
#include "platform/DC.h"
#include "platform/Numbers.h"

namespace kvtest {

inline TPoint Pixel(const TFPoint& P) {
  return {RoundToInt(P.X), RoundToInt(-P.Y)};
}

// Points of an arc of the centre C: circular (angles in degrees, radius R) or elliptic (major
// axis M, ratio R, angles in radians).
inline std::vector<TPoint> ArcPoints(const TFPoint& C, const TFPoint& M, double R, double A0,
                                     double A1, bool AElliptic) {
  if (!AElliptic) {
    A0 *= std::numbers::pi / 180;
    A1 *= std::numbers::pi / 180;
  }
  while (A1 <= A0)
    A1 += 2 * std::numbers::pi;
  std::vector<TPoint> Out;
  for (int I = 0; I <= 96; ++I) {
    const double T = A0 + (A1 - A0) * I / 96;
    const TFPoint P = AElliptic ? TFPoint{C.X + M.X * std::cos(T) - R * M.Y * std::sin(T),
                                          C.Y + M.Y * std::cos(T) + R * M.X * std::sin(T), 0}
                                : TFPoint{C.X + R * std::cos(T), C.Y + R * std::sin(T), 0};
    Out.push_back(Pixel(P));
  }
  return Out;
}

// The figures drawn with thin pens, fills solid; texts are left out (the pictures draw their
// texts as outlines). With AEdgeFills a coloured fill also gets the thin edge of its colour that
// the metafile's pen of that colour drew and the player leaves to the fill alone (white fills,
// the wipeouts, are drawn without a pen).
inline void DrawFigures(const TkvDXFExport& X, TDC& DC, bool AEdgeFills = false) {
  for (const auto& F : X.Figures()) {
    const TdxfExportData& D = F->Data();
    TPenSpec Pen;
    Pen.Color = TColor(D.Color);
    DC.SetPen(Pen);
    DC.SetBrush(TBrushSpec::Clear());
    std::vector<TPoint> L;
    if (auto* H = dynamic_cast<const TkvExpDXFHatch*>(F.get())) {
      DC.SetBrush(TBrushSpec::Solid(TColor(D.Color)));
      if (!AEdgeFills || (D.Color & 0xFFFFFF) == 0xFFFFFF) {
        TPenSpec NoPen;
        NoPen.Style = PS_NULL;
        DC.SetPen(NoPen);
      }
      std::vector<TPoint> All;
      std::vector<int32_t> Counts;
      if (H->GetBoundaryType() == hbtCircle || H->GetBoundaryType() == hbtEllipse) {
        All = ArcPoints(D.Point, D.Point1, D.Radius, 0,
                        H->GetBoundaryType() == hbtCircle ? 360 : 2 * std::numbers::pi,
                        H->GetBoundaryType() == hbtEllipse);
        Counts.push_back(int32_t(All.size()));
      } else {
        for (int32_t B = 0; B < H->GetBndAmount(); ++B) {
          const int32_t N = H->GetPointsNumber(B);
          for (int32_t I = 0; I < N; ++I)
            All.push_back(Pixel(H->GetPoint(B, I)));
          if (N) Counts.push_back(N);
        }
      }
      if (!Counts.empty()) DC.PolyPolygon(All.data(), Counts.data(), Counts.size());
      continue;
    }
    if (dynamic_cast<const TkvExpDXFSolid*>(F.get())) {
      // Corners in the order 1, 2, 4, 3.
      const TPoint Q[4] = {Pixel(D.Point), Pixel(D.Point1), Pixel(D.Point3), Pixel(D.Point2)};
      DC.SetBrush(TBrushSpec::Solid(TColor(D.Color)));
      DC.Polygon(Q, 4);
      continue;
    }
    if (auto* P = dynamic_cast<const TkvExpDXFPolyline*>(F.get())) {
      for (const TFPoint& Q : P->Points())
        L.push_back(Pixel(Q));
      if ((D.Flags & 1) && !L.empty()) L.push_back(L.front());
      if (dynamic_cast<const TkvExpDXFPolyBezier*>(F.get()) && L.size() >= 4 &&
          (L.size() - 1) % 3 == 0)
        DC.PolyBezier(L.data(), L.size());
      else
        DC.Polyline(L.data(), L.size());
      continue;
    }
    if (dynamic_cast<const TkvExpDXFLine*>(F.get())) {
      L = {Pixel(D.Point), Pixel(D.Point1)};
    } else if (dynamic_cast<const TkvExpDXFRectangle*>(F.get())) {
      L = {Pixel(D.Point), Pixel({D.Point1.X, D.Point.Y, 0}), Pixel(D.Point1),
           Pixel({D.Point.X, D.Point1.Y, 0}), Pixel(D.Point)};
    } else if (auto* E = dynamic_cast<const TkvExpDXFEllipse*>(F.get())) {
      L = E->IsEllipse() ? ArcPoints(D.Point, D.Point1, D.Radius, 0, 2 * std::numbers::pi, true)
                         : ArcPoints(D.Point, {}, D.Radius, 0, 360, false);
    } else if (auto* A = dynamic_cast<const TkvExpDXFArc*>(F.get())) {
      L = ArcPoints(D.Point, D.Point1, D.Radius, D.StartAngle, D.EndAngle,
                    A->GetType() == atEllipse);
    } else if (dynamic_cast<const TkvExpDXFPixel*>(F.get())) {
      const TPoint Q = Pixel(D.Point);
      DC.SetPixel(Q.X, Q.Y, TColor(D.Color));
    }
    if (L.size() > 1) DC.Polyline(L.data(), L.size());
  }
}

} // namespace kvtest
