// Draw procedures of the linear entities: points, lines, solids, 3D faces, circles, arcs,
// ellipses, polylines, splines and the flattened entities of plot files.
#include <algorithm>
#include <cmath>

#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "model/entities/Circle.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/Leader.h"
#include "model/entities/Point.h"
#include "model/entities/Polyline.h"
#include "model/entities/ScratchPoints.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "model/kvEntitySupportEntities.h"
#include "model/kvIterate.h"
#include "model/kvLines.h"
#include "platform/ScopeExit.h"
#include "render/BlockPoints.h"
#include "render/CADImage.h"
#include "render/DevicePoints.h"
#include "render/DrawAhead.h"
#include "render/kvSelection.h"

namespace {

// Puts the pattern's scale back however the dashing ends.
struct TScaleBack {
  // May be null, in which case the guard does nothing; DrawFace uses that for solid lines.
  TkvLines* Lines;
  double Scale;
  // The scale is read here, so the guard has to be created before the line type is prepared or
  // applied.
  explicit TScaleBack(TkvLines* L) : Lines(L), Scale(L ? L->GetScale() : 1) {}
  ~TScaleBack() {
    if (Lines) Lines->SetScale(Scale);
  }
};

// A thick point or line is raised along its extrusion.
TFPoint Raised(const TFPoint& P, double AThick, const TFPoint& AExtrusion) {
  TFPoint D{0, 0, AThick};
  // For the plain +Z extrusion the matrix is skipped: point (1, 2, 3) with thickness 5 becomes (1,
  // 2, 8). Any other direction turns the offset (0, 0, 5) first and then adds it.
  if (!(AExtrusion.X == 0 && AExtrusion.Y == 0 && AExtrusion.Z == 1))
    D = TransformVector(D, ExtrusionToMatrix(AExtrusion));
  return {P.X + D.X, P.Y + D.Y, P.Z + D.Z};
}

} // namespace

// A missing line type counts as solid. A false result therefore also tells the callers that
// FEntityLines is not null, and they use it without a check.
bool TkvCADImage::IsSolidLines() const {
  return !FEntityLines || FEntityLines->IsSolid();
}

void TkvCADImage::DrawPoint(TkvDXFEntity* AEntity) {
  auto* P = EntityCast<TkvDXFPoint>(AEntity);
  if (!P) return;
  SetPenWidth(FNullWidth);
  FIntPoints.Clear();
  const TkvPointSymbol* Symbol = P->GetPoints();
  // Without a symbol the point becomes a two-point polyline, from its pixel to the right neighbour
  // or, when thick, to its raised copy.
  if (!Symbol || Symbol->Groups.empty()) {
    const TPoint P1 = GetPoint(P->GetPoint());
    TPoint P2 = PixelRight(P1);
    if (std::fabs(P->GetZThick()) > 1e-6) {
      P2 = GetPoint(Raised(P->GetPoint(), P->GetZThick(), P->GetExtrusion()));
      // Seen along its extrusion, a thick point has both ends on one pixel; it then falls back to
      // the one-pixel step.
      if (P2 == P1) P2 = PixelRight(P1);
    }
    const TPoint Pts[2] = {P1, P2};
    return OutPolyline(AEntity, Pts, 2);
  }
  for (const std::vector<TFPoint>& G : Symbol->Groups) {
    FIntPoints.Clear();
    for (const TFPoint& Q : G)
      AddPoint(FIntPoints, GetPoint(Q));
    // A group of one point gets a second one a pixel to the right, since one point makes no
    // polyline. The list was cleared for this group, so items 0 and 1 are its only point.
    if (G.size() == 1) AddPoint(FIntPoints, {FIntPoints[0] + 1, FIntPoints[1]});
    if (FIntPoints.GetCount() >= 4)
      OutPolyline(AEntity, PointsOf(FIntPoints), FIntPoints.GetCount() / 2);
  }
  // A thick symbol: the second half of the groups is the first half raised; each point is
  // joined to its raised copy.
  const std::vector<std::vector<TFPoint>>& Gs = Symbol->Groups;
  // With 4 groups Half is 2: group 0 is joined to group 2 and group 1 to group 3. The inner loop
  // stops at the shorter of the two groups.
  const size_t Half = Gs.size() / 2;
  if (std::fabs(P->GetZThick()) <= 1e-6 || Half == 0) return;
  FIntPoints.Clear();
  FCounts.Clear();
  for (size_t G = 0; G < Half; ++G)
    for (size_t I = 0; I < Gs[G].size() && I < Gs[G + Half].size(); ++I) {
      AddPoint(FIntPoints, GetPoint(Gs[G][I]));
      AddPoint(FIntPoints, GetPoint(Gs[G + Half][I]));
      // Each joining line is a polyline of its own with two points, so neighbouring joins are not
      // connected.
      FCounts.Add(2);
    }
  if (FCounts.GetCount() > 0)
    OutPolyPolyline(AEntity, FIntPoints, true, FCounts.GetCount(), FCounts.List());
}

void TkvCADImage::DrawLine(TkvDXFEntity* AEntity) {
  auto* L = EntityCast<TkvDXFLine>(AEntity);
  if (!L) return;
  const double Thick = L->GetZThick();
  if (Thick != 0) {
    if (CanUseSelectionMatrix()) AddToSelectionMatrix(AEntity);
    // A thick line is a closed quadrilateral: both ends, their raised copies in reverse order,
    // then the first end again. When the first three corners share a pixel, that pixel alone is
    // drawn.
    auto Outline = [&](const TFPoint& A, const TFPoint& B) {
      const TPoint Q[5] = {GetPoint(A), GetPoint(B), GetPoint(Raised(B, Thick, L->GetExtrusion())),
                           GetPoint(Raised(A, Thick, L->GetExtrusion())), GetPoint(A)};
      if (Q[0] == Q[1] && Q[1] == Q[2]) return OutPixel(AEntity, Q[0], FDraw.Color);
      OutPolyline(AEntity, Q, 5);
    };
    if (IsSolidLines()) return Outline(L->GetPoint(), L->GetPoint1());
    TScaleBack Back(FEntityLines);
    FDottedSingPts.Clear();
    ApplyLineType(AEntity, FEntityLines, FDottedSingPts, FDraw.ConvertMatrixCurrentIndertToWCS);
    // The dashes come as pairs of ends, and each pair gets its own raised outline. The bound I + 1
    // leaves out an unpaired last point.
    for (int32_t I = 0; I + 1 < FDottedSingPts.GetCount(); I += 2)
      Outline(FDottedSingPts[I], FDottedSingPts[I + 1]);
    return;
  }
  // The ends are already in device coordinates in FIPoints, so GetPoint is not called again. The
  // pixel below the end is a third point, passed on only when CanAddOnePixel allows it.
  if (FReady && IsSolidLines() && FIndex >= 2) {
    if (FIPoints[0] == FIPoints[1]) return OutPixel(AEntity, FIPoints[0], FDraw.Color);
    TPoint Q[3] = {FIPoints[0], FIPoints[1], PixelBelow(FIPoints[1])};
    return OutPolyline(AEntity, Q, CanAddOnePixel() ? 3 : 2);
  }
  if (IsSolidLines()) {
    const TPoint Q[2] = {GetPoint(L->GetPoint()), GetPoint(L->GetPoint1())};
    return OutPolyline(AEntity, Q, 2);
  }
  TScaleBack Back(FEntityLines);
  // When the line type cannot be prepared, the line is still drawn, undashed, between its two
  // ends.
  if (PrepareEntityLineType(AEntity)) {
    ApplyLineType(AEntity, FEntityLines, FDottedSingPts, FDraw.ConvertMatrixCurrentIndertToWCS);
    return OutPolyPoints(AEntity, FDottedSingPts, false);
  }
  TFPointList Ends;
  Ends.Add(L->GetPoint());
  Ends.Add(L->GetPoint1());
  OutPolylinePoints(AEntity, Ends, false);
}

void TkvCADImage::DrawFace(TkvDXFEntity* AEntity) {
  auto* F = EntityCast<TkvDXFSolid>(AEntity);
  if (!F) return;
  const TFPoint C[4] = {F->GetPoint(), F->GetPoint1(), F->GetPoint2(), F->GetPoint3()};
  const int32_t Flags = AEntity->GetFlags();
  TScaleBack Back(IsSolidLines() ? nullptr : FEntityLines);
  for (int I = 0; I < 4; ++I) {
    if (Flags & (1 << I)) continue;
    const TFPoint& A = C[I];
    const TFPoint& B = C[(I + 1) % 4];
    if (IsSolidLines()) {
      const TPoint Q[2] = {GetPoint(A), GetPoint(B)};
      OutPolyline(AEntity, Q, 2);
    } else {
      // Each edge is dashed and output by itself; without clearing, the dashes of earlier edges
      // would be output again.
      FDottedSingPts.Clear();
      FEntityLines->Line(A, B, FDottedSingPts);
      OutPolyPoints(AEntity, FDottedSingPts, false);
    }
  }
}

void TkvCADImage::DrawSolid(TkvDXFEntity* AEntity) {
  auto* S = EntityCast<TkvDXFSolid>(AEntity);
  if (!S) return;
  SetPenWidth(1);
  SetOutputColor(FDraw.Color, ctBrush);
  const double Thick = S->GetZThick();
  TkvPoints4 Base;
  const int32_t N = S->GetPoints(Base, false, false);
  if (N <= 0) return;
  bool Extruded = std::fabs(Thick) > 1e-6;
  if (!Extruded) {
    // A solid without thickness still counts when it lies off the zero plane and the matrix moves
    // its height sideways: at Z 10 with EZ.X 0.5 the shift is 5, far above the 1e-6 limit.
    const double T = std::max(std::fabs(Thick), std::fabs(Base[0].Z));
    const TFPoint Z = FDraw.Matrix.EZ;
    Extruded = T > 1e-9 && std::hypot(Z.X * T, Z.Y * T) > 1e-6;
  }
  bool Prism = false;
  if (Extruded && !FIsIterator && N >= 3) {
    const TFPoint U{Base[1].X - Base[0].X, Base[1].Y - Base[0].Y, Base[1].Z - Base[0].Z};
    const TFPoint V{Base[2].X - Base[0].X, Base[2].Y - Base[0].Y, Base[2].Z - Base[0].Z};
    // The cross product of two edges from the first corner gives the base's normal. Collinear or
    // coinciding corners give length 0, which the test below keeps out of the divisions.
    TFPoint Nrm{U.Y * V.Z - U.Z * V.Y, U.Z * V.X - U.X * V.Z, U.X * V.Y - U.Y * V.X};
    const double Len = std::sqrt(Nrm.X * Nrm.X + Nrm.Y * Nrm.Y + Nrm.Z * Nrm.Z);
    TFPoint Z = FDraw.Matrix.EZ;
    const double ZLen = std::sqrt(Z.X * Z.X + Z.Y * Z.Y + Z.Z * Z.Z);
    if (Len > 0 && ZLen > 0) {
      auto Same = [&](double Sign) {
        return std::fabs(Nrm.X / Len - Sign * Z.X / ZLen) <= 1e-9 &&
               std::fabs(Nrm.Y / Len - Sign * Z.Y / ZLen) <= 1e-9 &&
               std::fabs(Nrm.Z / Len - Sign * Z.Z / ZLen) <= 1e-9;
      };
      // A base whose normal runs along EZ, in either direction, is seen face on, so its sides do
      // not show and the flat outline is enough.
      Prism = !Same(1) && !Same(-1);
    }
  }
  // The corner order of solids and traces is 1, 2, 4, 3 around the outline.
  if (N == 4) std::swap(Base[2], Base[3]);
  TkvSolidOutline Out;
  // Writes the closed device outline and returns its count, closing point included. Neighbouring
  // corners on the same pixel are merged: four corners with two of them merged give 3 points plus
  // the closing one. N must be above 0, because Dest[0] is read at the end.
  auto Fill = [&](TPoint* Dest, bool Top) {
    int32_t Count = 0;
    for (int32_t I = 0; I < N; ++I) {
      const TFPoint P = Top ? TFPoint{Base[I].X, Base[I].Y, Base[I].Z + Thick} : Base[I];
      const TPoint Q = GetPoint(P);
      if (Count > 0 && Dest[Count - 1] == Q) continue;
      Dest[Count++] = Q;
    }
    Dest[Count++] = Dest[0];
    return Count;
  };
  Out.Count = Fill(Out.Points, false);
  Out.IsThick = Prism;
  if (Prism) Fill(Out.TopPoints, true);
  OutSolid(AEntity, Out);
}

bool TkvCADImage::CanUseWinEllipse(bool ACircle) {
  // The platform's ellipse bypasses the export sinks: exports keep the tessellated curve.
  if (!FUseWinEllipse || FIsIterator || FkvExpPolyline || FkvExpArc || !IsSolidLines())
    return false;
  // Only a view straight down the Z axis passes: (0, 0, 1) does, while (1, 0, 1) and (0, 0, -1) do
  // not. The platform's ellipse is given by an upright box, so a tilted or rotated view needs the
  // tessellated curve.
  const TFPoint D = FConverter->GetVPort();
  if (D.X != 0 || D.Y != 0 || !(D.Z > 0) || IsDrawingRotated()) return false;
  return !ACircle || !FConverter->Is3D();
}

void TkvCADImage::DrawCircle(TkvDXFEntity* AEntity) {
  auto* C = EntityCast<TkvDXFCircle>(AEntity);
  // The type is compared without its high bit. Everything that is not a plain circle goes to
  // DrawPolyline, which makes its own type check, so a failed cast needs no handling here.
  if (!C || (AEntity->GetEntType() & 0x7F) != ceCircle || !CanUseWinEllipse(true))
    return DrawPolyline(AEntity);
  // Zero scales would give a circle of radius 0, so they are worked out before the radii.
  if (FDraw.XScale == 0 || FDraw.YScale == 0) CalcIterateScaleAngle(&FDraw);
  const TPoint Ce = GetPoint(C->GetPoint());
  auto Half = [](double V) {
    // The absolute value keeps the radius positive under a mirroring scale. The cap is 2^30 - 1,
    // so that twice the radius, 2147483646, still fits in 32 bits.
    return int32_t(std::min(std::fabs(std::nearbyint(V)), 1073741823.0));
  };
  const int32_t RX = Half(C->GetRadius() * FDraw.XScale), RY = Half(C->GetRadius() * FDraw.YScale);
  const TRect B{Ce.X - RX, Ce.Y - RY, Ce.X + RX, Ce.Y + RY};
  if (TkvSelectionMatrix* Sel = UsableMatrix()) {
    AddToSelectionMatrix(AEntity);
    // The clear brush leaves the inside of the circle unmarked in the selection matrix; only the
    // outline is picked.
    Sel->GetBrush().SetStyle(bsClear);
    Sel->Changed();
    Sel->GetHandle().Ellipse(B.Left, B.Top, B.Right, B.Bottom);
  }
  if (TDC* Cv = DrawCanvas()) {
    SetOutputColor(FDraw.Color, ctBrushClear);
    Cv->Ellipse(B.Left, B.Top, B.Right, B.Bottom);
  }
}

void TkvCADImage::DrawArc(TkvDXFEntity* AEntity) {
  if (!CanUseWinEllipse(false)) return DrawPolyline(AEntity);
  TkvArcDrawParams A;
  GetArcDrawParams(AEntity, FDraw, A);
  if (!A.Valid) return DrawPolyline(AEntity);
  auto R = [](double V) {
    // Clamping comes before the conversion, because a double outside the range of int32_t has no
    // defined result: 3e9 becomes 2147483647.
    return int32_t(std::nearbyint(std::clamp(V, -2147483647.0, 2147483647.0)));
  };
  const TPoint S{R(A.StartPoint.X), R(A.StartPoint.Y)}, E{R(A.EndPoint.X), R(A.EndPoint.Y)};
  // Windows draws an arc whose start and end coincide as the whole ellipse, so a tiny arc has to
  // become a pixel instead.
  if (S == E) return OutPixel(AEntity, S, FDraw.Color);
  OutArc(AEntity, R(A.Box.Left), R(A.Box.Top), R(A.Box.Right), R(A.Box.Bottom), S.X, S.Y, E.X, E.Y);
}

void TkvCADImage::DrawSpline(TkvDXFEntity* AEntity) {
  auto* S = EntityCast<TkvDXFSpline>(AEntity);
  if (!S) return;
  // A spline with more fit points than control points is left to DrawPolyline; the rest of this
  // method draws from GetPolyPoints.
  if (S->FitCount() > S->ControlCount()) return DrawPolyline(AEntity);
  if (IsSolidLines()) return OutPolylinePoints(AEntity, S->GetPolyPoints(), S->GetClosed());
  TScaleBack Back(FEntityLines);
  if (PrepareEntityLineType(AEntity)) {
    FEntityLines->Curve(S->GetPolyPoints(), &FDottedSingPts, S->GetClosed());
    return OutPolyPoints(AEntity, FDottedSingPts, S->GetClosed());
  }
  OutPolylinePoints(AEntity, S->GetPolyPoints(), S->GetClosed());
}

void TkvCADImage::DrawLeader(TkvDXFEntity* AEntity) {
  auto* L = EntityCast<TkvDXFLeader>(AEntity);
  if (L && L->GetIsSpline()) return DrawSpline(AEntity);
  DrawPolyline(AEntity);
}

// Rows of M points and their columns, as polylines (closed as the mesh says).
void TkvCADImage::OutMeshGrid(TkvDXFEntity* AEntity, const TFPointList& APoints, int32_t M,
                              int32_t N, bool ACloseRows, bool ACloseColumns) {
  FIntPoints.Clear();
  FCounts.Clear();
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the check.
  // The lists are already cleared, so a refused mesh leaves them empty.
  if (M <= 0 || N <= 0 || int64_t(M) * N > APoints.GetCount()) return;
  // Row R starts at point R * N. For M 2 and N 3 the rows are 0-1-2 and 3-4-5, and the columns
  // below are 0-3, 1-4 and 2-5.
  for (int32_t R = 0; R < M; ++R) {
    for (int32_t C = 0; C < N; ++C)
      AddPoint(FIntPoints, GetPoint(APoints[R * N + C]));
    if (ACloseRows) AddPoint(FIntPoints, GetPoint(APoints[R * N]));
    FCounts.Add(N + (ACloseRows ? 1 : 0));
  }
  for (int32_t C = 0; C < N; ++C) {
    for (int32_t R = 0; R < M; ++R)
      AddPoint(FIntPoints, GetPoint(APoints[R * N + C]));
    if (ACloseColumns) AddPoint(FIntPoints, GetPoint(APoints[C]));
    FCounts.Add(M + (ACloseColumns ? 1 : 0));
  }
  // A polyline of one point draws nothing: such rows and columns are left out.
  TkvIntegerList Points, Counts;
  // Start of polyline K, counted in points; it moves on past skipped polylines too. An open mesh
  // with M 2 and N 1 has counts 1, 1, 2: only the last is kept, copied from item 4 on.
  int32_t At = 0;
  for (int32_t K = 0; K < FCounts.GetCount(); ++K) {
    const int32_t Cnt = FCounts[K];
    if (Cnt >= 2) {
      for (int32_t I = 0; I < Cnt * 2; ++I)
        Points.Add(FIntPoints[(At * 2) + I]);
      Counts.Add(Cnt);
    }
    At += Cnt;
  }
  if (Counts.GetCount() > 0)
    OutPolyPolyline(AEntity, Points, true, Counts.GetCount(), Counts.List());
}

void TkvCADImage::DrawPolyline(TkvDXFEntity* AEntity) {
  auto* P = EntityCast<TkvCADBasePolyline>(AEntity);
  if (!P) return;
  auto* Poly = EntityCast<TkvDXFPolyline>(AEntity);
  // Reset for every polyline, so that nothing noted for the previous one is still in place when
  // the outline is asked for below.
  FWidthOutlineOf = nullptr;
  // The device points of a width outline, written in place: outlines run to many points.
  auto SetDevicePoints = [this](const TFPointList& AList) {
    FIntPoints.SetCount(2 * AList.GetCount());
    int32_t* D = FIntPoints.List();
    for (const TFPoint& Q : AList) {
      const TPoint T = GetPoint(Q);
      *D++ = T.X;
      *D++ = T.Y;
    }
  };
  // Points may refer into these lists, so they have to live until the method returns.
  TkvScratchPoints Scratch;
  TkvScratchList<TkvIntegerList> Counts;
  // Points a helper made for this entity are the ones made here.
  const TkvAheadGeometry* Made = FAheadNow && FAheadNow->Entity == AEntity ? FAheadNow : nullptr;
  if (Made) ++FDrawnAhead;
  // A band is made from the points drawn: they and their counts are made once.
  const bool Band = !Made && Poly && Poly->PointsDropped() && !Poly->KeepsArrows() &&
                    Poly->HasWidth(true) &&
                    Poly->MakePointsAndCounts(Scratch.List(), &Counts.List());
  // The kept points are used only when they were made for this very entity; otherwise the polyline
  // supplies its own.
  const TkvMadePoints* Kept = FKeptNow && FKeptFor == AEntity ? FKeptNow : nullptr;
  const TFPointList& Points = Made   ? Made->Points
                              : Band ? Scratch.List()
                              : Kept ? Kept->Points
                                     : P->PolyPointsIn(Scratch.List());
  // FWidthSource points at lists local to this call, so it must be put back on every return. The
  // guard is declared after those lists and so runs before they are destroyed.
  TScopeExit SourceBack([this, Old = FWidthSource] { FWidthSource = Old; });
  FWidthSource = Band ? TWidthSource{Poly, &Points, &Counts.List()} : TWidthSource{};
  if (Poly && Poly->GetIsPolygonMesh()) {
    // A row holds N points, so closure in the N direction closes the rows and closure in M closes
    // the columns.
    return OutMeshGrid(AEntity, Points, Poly->GetMeshM(), Poly->GetMeshN(),
                       Poly->GetIsMeshNClosed() || P->IsPolyZThickness(), Poly->GetIsMeshMClosed());
  }
  if (P->IsPolyZThickness()) {
    if (Poly && Poly->GetArrows() && Poly->GetArrows()->GetCount() > 3) {
      SetDevicePoints(*Poly->GetArrows());
      SetOutputColor(FDraw.Color, ctBrush);
      return OutFaces(AEntity, FIntPoints, false);
    }
    // The second half of the points is the first half raised. With 8 points Half is 4, and column
    // 1 joins point 1 to point 5.
    const int32_t Half = Points.GetCount() / 2;
    return OutMeshGrid(AEntity, Points, 2, Half, P->GetClosed(), false);
  }
  // A polyface mesh whose vertices carry no face records has no faces to draw.
  if (Poly && Poly->GetFlags() == TkvCADBasePolyline::cFlagPolyface && !Poly->GetIsPolyFaceMesh())
    return;
  if (Poly && Poly->GetIsPolyFaceMesh() && Poly->GetPolyFaceVertexIndexes()) {
    const TkvIntegerList& Ix = *Poly->GetPolyFaceVertexIndexes();
    const int32_t NV = Points.GetCount();
    FIntPoints.Clear();
    FCounts.Clear();
    // Each face takes four vertex numbers counted from 1, and a 0 ends a shorter face. For 1, 2,
    // -3, 0 the edges 1-2 and 2-3 are drawn, while 3-1 is hidden because it starts at -3.
    for (int32_t F = 0; F + 3 < Ix.GetCount(); F += 4) {
      int32_t V[4], K = 0;
      for (int32_t J = 0; J < 4 && Ix[F + J] != 0; ++J)
        V[K++] = Ix[F + J];
      for (int32_t J = 0; J < K && K > 1; ++J) {
        const int32_t A = V[J], B = V[(J + 1) % K];
        // A negative number hides the edge that starts there.
        if (A <= 0 || std::abs(A) > NV || std::abs(B) > NV || B == 0) continue;
        AddPoint(FIntPoints, GetPoint(Points[A - 1]));
        AddPoint(FIntPoints, GetPoint(Points[std::abs(B) - 1]));
        FCounts.Add(2);
      }
    }
    if (FCounts.GetCount() > 0)
      OutPolyPolyline(AEntity, FIntPoints, true, FCounts.GetCount(), FCounts.List());
    return;
  }
  // The count of points made ahead is read without the list, kept in another thread's cache.
  const int32_t PointCount = Made ? Made->Count : Points.GetCount();
  const bool ClosedPath = P->GetClosed() && PointCount > 2;
  // A closed path ends at its first point again; on the canvas a path bracket also joins the
  // corner there.
  auto Bracketed = [&](auto Draw) {
    // The bracket needs a canvas; when iterating or exporting polylines the points are output
    // without it.
    TDC* C = ClosedPath && !FIsIterator && !FkvExpPolyline ? DrawCanvas() : nullptr;
    if (!C) return Draw();
    // Between BeginPath and EndPath the canvas only records. StrokePath does the painting and
    // needs the path ended first.
    C->BeginPath();
    Draw();
    C->CloseFigure();
    C->EndPath();
    C->StrokePath();
  };
  // The ready device points are used only when they cover the whole polyline: with more than 8
  // points, or a count that differs from FIndex, the points are converted again below.
  if (FReady && IsSolidLines() && FIndex >= 2 && FIndex <= 8 && FIndex == PointCount) {
    FIntPoints.Clear();
    for (int32_t I = 0; I < FIndex; ++I)
      AddPoint(FIntPoints, FIPoints[I]);
    EndDevicePolyline(FIntPoints, ClosedPath);
    Bracketed([&] { OutPolyline(AEntity, PointsOf(FIntPoints), FIntPoints.GetCount() / 2); });
  } else if (IsSolidLines()) {
    Bracketed([&] { OutPolylinePoints(AEntity, Points, P->GetClosed()); });
    ApplyPolylineWidths(AEntity, FEntityLines, nullptr);
  } else {
    TScaleBack Back(FEntityLines);
    if (PrepareEntityLineType(AEntity)) {
      ApplyLineType(AEntity, FEntityLines, FDottedSingPts, FDraw.ConvertMatrixCurrentIndertToWCS);
      OutPolyPoints(AEntity, FDottedSingPts, P->GetClosed());
    } else {
      OutPolylinePoints(AEntity, Points, P->GetClosed());
      ApplyPolylineWidths(AEntity, FEntityLines, nullptr);
    }
  }
  // The outline comes after the lines, because SetDevicePoints overwrites FIntPoints, from which
  // the lines were output.
  const TFPointList* Outline = Poly ? PolylineOutline(Poly) : nullptr;
  if (Outline && Outline->GetCount() > 3) {
    SetDevicePoints(*Outline);
    SetOutputColor(FDraw.Color, ctBrush);
    OutFaces(AEntity, FIntPoints, false);
  }
}

void TkvCADImage::DrawFlatPoly(TkvDXFEntity* AEntity) {
  auto* F = dynamic_cast<TkvFlatEntity*>(AEntity);
  if (!F) return;
  FCounts.Clear();
  FPoly.Clear();
  double DX, DY;
  PixelsToUnits(DX, DY, true, 1.5);
  const TkvIntegerList& Parts = F->GetCounts();
  const int32_t Total = F->PCount();
  if ((AEntity->GetEntType() & 0x7F) == ceFlatPoly3D) {
    int32_t At = 0;
    for (int32_t K = 0; K < Parts.GetCount() && At < Total; ++K) {
      // A count that reaches past the end of the points is cut to what is left. A negative one
      // adds no points, and At does not move back for it.
      const int32_t Cnt = std::min(Parts[K], Total - At);
      if (Cnt >= 2) {
        for (int32_t I = 0; I < Cnt; ++I)
          AddPoint(FPoly, GetPoint(F->GetXY(At + I)));
        FCounts.Add(Cnt);
      }
      At += std::max(Cnt, 0);
    }
  } else {
    const bool Snap = !IsSnapDisabled();
    int32_t Open = 0; // device points of the output polyline being built
    TFPoint Last{}, Pending{};
    bool HasPending = false;
    // Ends the polyline being built. A lone point is removed again for a thin pen; for a wider one
    // it is doubled, so that it becomes a polyline of two points.
    auto Close = [&] {
      if (Open == 0) return;
      if (Open == 1) {
        if (FPenWidth <= 1) {
          FPoly.SetCount(FPoly.GetCount() - 2);
          Open = 0;
          return;
        }
        AddPoint(FPoly, {FPoly[FPoly.GetCount() - 2], FPoly[FPoly.GetCount() - 1]});
        ++Open;
      }
      // The count goes in before AddOnePixelTail, which works on both lists and needs this
      // polyline's entry in place.
      FCounts.Add(Open);
      AddOnePixelTail(FPoly, FCounts);
      Open = 0;
    };
    auto Emit = [&](const TFPoint& Q) {
      AddPoint(FPoly, GetPoint(Q));
      ++Open;
      Last = Q;
      if (Snap) AddSnapPointWorld(Q, osEndPt);
    };
    int32_t At = 0;
    for (int32_t K = 0; K < Parts.GetCount() && At < Total; ++K) {
      const int32_t Cnt = std::min(Parts[K], Total - At);
      for (int32_t I = 0; I < Cnt; ++I) {
        const TFPoint Q = F->GetXY(At + I);
        const bool First = At == 0 && I == 0;
        // Distance is taken from the last point emitted, not the last one read, so small steps add
        // up. With limits of 1 and X at 0, 0.4, 0.8 and 5, point 0 is emitted, 0.8 replaces 0.4 as
        // pending, and 5 brings out 0.8 and then itself.
        const bool Far = First || std::fabs(Q.X - Last.X) > DX || std::fabs(Q.Y - Last.Y) > DY;
        if (!Far) {
          Pending = Q;
          HasPending = true;
          continue;
        }
        // A part that starts near the last emitted point continues the same polyline. Close sets
        // Open to 0, so a point still pending from the old polyline is not carried into the new
        // one.
        if (I == 0) Close(); // a far first point starts a new output polyline
        if (HasPending && Open > 0 && GetPoint(Pending) != GetPoint(Last)) Emit(Pending);
        HasPending = false;
        Emit(Q);
      }
      At += std::max(Cnt, 0);
    }
    // The last point may have been too near to be emitted; it is added here if it falls on another
    // pixel, so that the polyline reaches its end.
    if (HasPending && Open > 0 && GetPoint(Pending) != GetPoint(Last)) Emit(Pending);
    Close();
  }
  if (FCounts.GetCount() > 0)
    OutPolyPolyline(AEntity, FPoly, true, FCounts.GetCount(), FCounts.List());
}

void TkvCADImage::DrawFlatHatch(TkvDXFEntity* AEntity) {
  auto* F = dynamic_cast<TkvFlatEntity*>(AEntity);
  if (!F) return;
  SetOutputColor(FDraw.Color, ctBrush);
  // All points are converted once, and the groups then address them by offset.
  FPoly.Clear();
  for (int32_t I = 0; I < F->PCount(); ++I)
    AddPoint(FPoly, GetPoint(F->GetXY(I)));
  // Groups: a polygon count k, k point counts, then the group's total point count.
  const TkvIntegerList& C = F->GetCounts();
  int32_t Base = 0;
  for (int32_t K = 0; K < C.GetCount();) {
    const int32_t Polys = C[K];
    // The list must still hold the k counts and the total; a group cut short ends the hatch, with
    // the earlier groups already drawn.
    if (Polys <= 0 || K + Polys + 1 >= C.GetCount()) break;
    const int32_t GroupTotal = C[K + Polys + 1];
    int64_t Sum = 0;
    for (int32_t J = 1; J <= Polys; ++J)
      Sum += C[K + J];
    // The sum is kept in 64 bits so that large counts cannot wrap past this check. The total may
    // exceed the sum; the points in between are skipped.
    if (GroupTotal < 0 || Sum > GroupTotal || Base + Sum > F->PCount()) break;
    OutPolyPolygon(AEntity, PointsOf(FPoly) + Base, Polys, C.List() + K + 1);
    // For the counts 2, 4, 3, 7 the group has polygons of 4 and 3 points; Base moves on by 7
    // points and K by 4 items.
    Base += GroupTotal;
    K += Polys + 2;
  }
}
