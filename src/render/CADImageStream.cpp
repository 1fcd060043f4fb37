// Lists of drawing points become device polylines: thinned to the pixel grid, dashed by the
// entity's line type (touching dashes merged), with a tail that paints the last pixel.
#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvPolygons.h"
#include "model/DXFConv.h"
#include "model/entities/Line.h"
#include "model/entities/Polyline.h"
#include "model/entities/ScratchPoints.h"
#include "model/kvLines.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"
#include "render/DevicePoints.h"
#include "render/DrawAhead.h"

namespace {

// Points are stored as X, Y pairs of integers; the list must hold at least one pair.
TPoint LastPoint(const TkvIntegerList& AList) {
  const int32_t N = AList.GetCount();
  return {AList[N - 2], AList[N - 1]};
}

// One axis beyond its tolerance is enough. Z has no tolerance of its own and uses that of X.
bool IsFar(const TFPoint& Q, const TFPoint& K, double TX, double TY) {
  return std::fabs(Q.X - K.X) > TX || std::fabs(Q.Y - K.Y) > TY || std::fabs(Q.Z - K.Z) > TX;
}

} // namespace

void AddThinnedDevicePoints(const TFPoint* APoints, int32_t N, double TX, double TY,
                            const TFMatrix& M, TkvIntegerList& AOut) {
  TFPoint K = APoints[0];
  AddPoint(AOut, TransformFPointToTPoint(K, M));
  bool Skipped = false;
  for (int32_t I = 1; I < N; ++I) {
    const TFPoint& Q = APoints[I];
    if (!IsFar(Q, K, TX, TY)) {
      Skipped = true;
      continue;
    }
    if (Skipped) {
      // The corner before a far point survives thinning.
      const TPoint Before = TransformFPointToTPoint(APoints[I - 1], M);
      if (Before != LastPoint(AOut)) AddPoint(AOut, Before);
      Skipped = false;
    }
    AddPoint(AOut, TransformFPointToTPoint(Q, M));
    K = Q;
  }
}

bool TkvCADImage::CanAddOnePixel() const {
  return FAddOnePixel && FPenWidth <= 1 && !FIsIterator;
}

void TkvCADImage::EndDevicePolyline(TkvIntegerList& APoints, bool AClosed) const {
  if (AClosed) {
    // The point is copied out first, because adding to the list may move its storage. The list
    // must not be empty.
    const TPoint First = PointsOf(APoints)[0];
    AddPoint(APoints, First);
  } else if (CanAddOnePixel()) {
    const TPoint L = LastPoint(APoints);
    AddPoint(APoints, PixelBelow(L));
  }
}

void TkvCADImage::AddOnePixelTail(TkvIntegerList& APoints, TkvIntegerList& ACounts) {
  // The list counts integers, so a length under 2 means there is no point to extend.
  if (APoints.GetCount() < 2 || ACounts.GetCount() == 0 || !CanAddOnePixel()) return;
  const TPoint P = LastPoint(APoints);
  AddPoint(APoints, PixelBelow(P));
  // The extra point belongs to the last polyline. Without this step the counts would no longer add
  // up to the number of points.
  ACounts.SetLast(ACounts.GetLast() + 1);
}

void TkvCADImage::AddF2DPointsToPoly(const TF2DPointList& AList) {
  for (int32_t I = 0; I < AList.GetCount(); ++I)
    AddPoint(FPoly, GetPoint({AList[I].X, AList[I].Y, 0}));
}

void TkvCADImage::OutPolylinePoints(TkvDXFEntity* AEntity, const TFPointList& APoints,
                                    bool AClosed) {
  // Device points made ahead are taken without reading the list.
  const TkvAheadGeometry* Made =
      FAheadNow && &APoints == &FAheadNow->Points && FAheadNow->DeviceCount >= 0 ? FAheadNow
                                                                                 : nullptr;
  // Made->Count is the number of drawing points and Made->DeviceCount the number left for the
  // device, so the choice of branch below depends on the original geometry.
  const int32_t N = Made ? Made->Count : APoints.GetCount();
  if (N < 2) return;
  FIntPoints.Clear();
  FDotsPoints.Clear();
  if (N == 2) {
    // Read in place: the list's checked item access copies every point.
    const TFPoint* Pts = APoints.List();
    const TPoint P0 = GetPoint(Pts[0]), P1 = GetPoint(Pts[1]);
    // Both ends fall on one pixel, where a line would have no length, so the pixel is painted
    // directly.
    if (P0 == P1) return OutPixel(AEntity, P1, FDraw.Color);
    AddPoint(FIntPoints, P0);
    AddPoint(FIntPoints, P1);
    if (CanAddOnePixel()) AddPoint(FIntPoints, PixelBelow(P1));
  } else {
    if (Made) {
      const int32_t* D = reinterpret_cast<const int32_t*>(Made->DevicePoints());
      FIntPoints.AssignArray(std::span<const int32_t>(D, size_t(2) * size_t(Made->DeviceCount)));
    } else {
      double TX, TY;
      // Half a pixel is the tolerance for thinning: closer points would not change the drawn line
      // visibly.
      PixelsToUnits(TX, TY, true, 0.5);
      AddThinnedDevicePoints(APoints.List(), N, TX, TY, FDraw.Matrix, FIntPoints);
    }
    EndDevicePolyline(FIntPoints, AClosed);
  }
  const int32_t Count = FIntPoints.GetCount() / 2;
  // Thinning may reduce a tiny polyline to one point. It is still drawn if the closing point or
  // the pixel tail made it two.
  if (Count >= 2) OutPolyline(AEntity, PointsOf(FIntPoints), Count);
}

// Here APoints holds separate dashes as pairs of start and end, not a connected chain. Dashes that
// touch on the screen are joined, and the result goes out as one set of polylines with FCounts
// giving the length of each.
void TkvCADImage::OutPolyPoints(TkvDXFEntity* AEntity, const TFPointList& APoints, bool AClosed) {
  FIntPoints.Clear();
  FDotsPoints.Clear();
  if (auto* P = EntityCast<TkvCADBasePolyline>(AEntity)) {
    // Polylines whose every step is under 1.5 pixels skip dashing altogether.
    double DX, DY;
    PixelsToUnits(DX, DY, !IsCADDrawing(), 1.5);
    const double Largest =
        FEntityLines ? FEntityLines->MaxSizeOfPatterns() * FEntityLines->GetScale() : 0;
    // A pattern shorter than 1.5 pixels in both directions cannot be seen as dashes, so it may be
    // treated as solid.
    const bool Tiny = !FEntityLines || FEntityLines->IsSolid() || (Largest < DX && Largest < DY);
    if (Tiny) {
      double SX, SY;
      PixelsToUnits(SX, SY, true, 1.5);
      TkvScratchList<TFPointList, 2> Scratch;
      const TFPointList& Own = P->PolyPointsIn(Scratch.List());
      bool Short = true;
      for (int32_t I = 1; I < Own.GetCount() && Short; ++I)
        Short =
            std::fabs(Own[I].X - Own[I - 1].X) <= SX && std::fabs(Own[I].Y - Own[I - 1].Y) <= SY;
      // The entity's own points replace the dashes, and the connected chain is drawn by
      // OutPolylinePoints.
      if (Short) return OutPolylinePoints(AEntity, Own, AClosed);
    }
  }
  double TX, TY;
  PixelsToUnits(TX, TY, true, 0.5);
  // Clearing the lowest bit drops an unpaired last point, so reading I + 1 stays within the list:
  // 7 points give 6.
  const int32_t M = APoints.GetCount() & ~1;
  FCounts.Clear();
  FIntPoints.Clear();
  TFPoint K{1e20, 1e20, 1e20};
  bool Open = false;
  auto Append = [&](const TFPoint& B) {
    AddPoint(FIntPoints, GetPoint(B));
    FCounts.SetLast(FCounts.GetLast() + 1);
    K = B;
  };
  auto AddPolySegment = [&](const TFPoint& A, const TFPoint& B) {
    const TPoint PA = GetPoint(A), PB = GetPoint(B);
    if (Open) {
      const TPoint PK = GetPoint(K);
      // A start within one pixel of the last end in both axes carries on the open polyline. After
      // an end at X = 10 a start at 11 joins, and one at 12 begins a new polyline. The 64-bit
      // difference cannot overflow for extreme coordinates.
      if (std::abs(int64_t(PA.X) - PK.X) < 2 && std::abs(int64_t(PA.Y) - PK.Y) < 2)
        return Append(B);
    }
    // With a wide pen a dash of one pixel is painted at once and leaves the open polyline and K
    // untouched.
    if (PA == PB && FPenWidth > 1) return OutPixel(AEntity, PA, FDraw.Color);
    // The tail has to be added before the new points, since AddOnePixelTail works on the last
    // point and the last count.
    if (Open) AddOnePixelTail(FIntPoints, FCounts);
    AddPoint(FIntPoints, PA);
    AddPoint(FIntPoints, PB);
    FCounts.Add(2);
    Open = true;
    K = B;
  };
  for (int32_t I = 0; I < M; I += 2) {
    const TFPoint& A = APoints[I];
    const TFPoint& B = APoints[I + 1];
    // A dash starting within half a pixel of K needs no start point: its end is appended if it is
    // far enough, and otherwise the dash vanishes into what is already drawn.
    if (I == 0 || IsFar(A, K, TX, TY))
      AddPolySegment(A, B);
    else if (IsFar(B, K, TX, TY) && Open)
      Append(B);
  }
  // Reached with nothing collected when the list was empty or all its dashes were painted as
  // single pixels.
  if (!Open) return;
  AddOnePixelTail(FIntPoints, FCounts);
  OutPolyPolyline(AEntity, FIntPoints, true, FCounts.GetCount(), FCounts.List());
}

double TkvCADImage::GetLTScale() const {
  return FConverter ? FConverter->GetLTScale() : 1;
}

bool TkvCADImage::PrepareEntityLineType(TkvDXFEntity* AEntity) {
  double DX, DY;
  PixelsToUnits(DX, DY, !IsCADDrawing(), 1.5);
  // The scale already in FEntityLines is multiplied, not replaced, so a second call without
  // resetting it would apply the factors twice. A global scale of 2, an own scale of 0.5 and an
  // entity scale of 3 give 3.
  FEntityLines->SetScale(GetLTScale() * FEntityLines->GetScale() * AEntity->GetLineTypeScale());
  FDottedSingPts.Clear();
  const double Largest = FEntityLines->MaxSizeOfPatterns() * FEntityLines->GetScale();
  // True when the longest pattern exceeds 1.5 pixels in at least one direction, so that dashing is
  // worth the work.
  return Largest > DX || Largest > DY;
}

bool TkvCADImage::InInsertOfCADDrawing() const {
  return FConverter && FConverter->GetParams() && FConverter->GetParams()->Insert && IsCADDrawing();
}

void TkvCADImage::ApplyPolylineWidths(TkvDXFEntity* APolyline, TkvLines* ALines,
                                      const TFMatrix* AMatrix) {
  auto* P = EntityCast<TkvDXFPolyline>(APolyline);
  if (!P || !P->HasWidth(false)) return;
  // Such a polyline stores its width segments itself, and they are rebuilt only if they were made
  // with other lines. Otherwise the outline goes into the image's shared FWidthOutline, and
  // FWidthOutlineOf records whose it is for PolylineOutline.
  if (P->KeepsArrows()) {
    if (ALines != P->GetArrowsLines()) P->CreateWidthSegments(ALines, AMatrix);
    return;
  }
  const TWidthSource& W = FWidthSource;
  // The prepared points and counts are used only when they belong to this very polyline.
  if (W.Of == P)
    P->BuildWidthOutline(ALines, AMatrix, FWidthOutline, W.Points, W.Counts);
  else
    P->BuildWidthOutline(ALines, AMatrix, FWidthOutline);
  FWidthOutlineOf = P;
}

const TFPointList* TkvCADImage::PolylineOutline(TkvDXFPolyline* APolyline) {
  // The mark is cleared whoever asks, so a finished outline serves one call and cannot be taken
  // for a later state of the polyline. The list returned is shared and holds until the next
  // outline is built.
  if (std::exchange(FWidthOutlineOf, nullptr) == APolyline) return &FWidthOutline;
  if (APolyline->KeepsArrows() || !APolyline->HasWidth(true)) return APolyline->GetArrows();
  const TWidthSource& W = FWidthSource;
  if (W.Of == APolyline)
    APolyline->BuildWidthOutline(nullptr, nullptr, FWidthOutline, W.Points, W.Counts);
  else
    APolyline->BuildWidthOutline(nullptr, nullptr, FWidthOutline);
  return &FWidthOutline;
}

// Lays the line type along the entity and puts the dashes in AList. Inside an insert the points
// are scaled first and the dashes scaled back afterwards, so the pattern keeps its length. With a
// scale of 2 a line of 10 is dashed as 20, and a dash of 1 comes back as 0.5, which the insert
// doubles again.
void TkvCADImage::ApplyLineType(TkvDXFEntity* AEntity, TkvLines* ALines, TFPointList& AList,
                                const TFMatrix& AMatrix) {
  const bool InIns = InInsertOfCADDrawing();
  TFPoint S{1, 1, 1};
  if (InIns) S = GetMatrixScale(AMatrix, 1e-100);
  const TFPoint Back = ReciprocalFPoint(S);
  const auto Kind = AEntity->GetEntType() & 0x7F;
  if (Kind == ceLine) {
    auto* L = static_cast<TkvDXFPenLine*>(AEntity);
    TFPoint P1 = L->GetPoint(), P2 = static_cast<TkvDXFLine*>(AEntity)->GetPoint1();
    if (InIns) {
      P1 = {P1.X * S.X, P1.Y * S.Y, P1.Z * S.Z};
      P2 = {P2.X * S.X, P2.Y * S.Y, P2.Z * S.Z};
    }
    ALines->Line(P1, P2, AList);
    if (InIns) ScaleFPointList(AList, Back);
    return;
  }
  auto* Poly = EntityCast<TkvCADBasePolyline>(AEntity);
  if (!Poly) return;
  const bool Uniform = ALines->GetIsUniform(), Method = ALines->GetIsAutocadMetod();
  // ALines outlives this call, so the two settings changed for a generated pattern are put back on
  // each exit.
  TScopeExit Restore([ALines, Uniform, Method] {
    ALines->SetIsUniform(Uniform);
    ALines->SetIsAutocadMetod(Method);
  });
  auto* Polyline = EntityCast<TkvDXFPolyline>(AEntity);
  const bool PLGen =
      Poly->GetIsPLinegen() && IsCADDrawing() && !(Polyline && Polyline->HasWidth(false));
  if (PLGen) {
    ALines->SetIsUniform(true);
    ALines->SetIsAutocadMetod(true);
    ALines->Loaded(FConverter);
  }
  // The entity is only read: its points are turned and scaled in a list of the draw's own (a
  // second one: the entity's draw holds the thread's first).
  TkvScratchList<TFPointList, 2> Scratch;
  TkvScratchList<TkvIntegerList, 2> MadeCounts;
  const TFPointList* Own = nullptr;
  const TkvIntegerList* Counts = nullptr;
  // A polyline that has dropped its points gets them made anew in the scratch list, along with the
  // counts, without storing them in the entity.
  if (Polyline && Polyline->PointsDropped() &&
      Polyline->MakePointsAndCounts(Scratch.List(), &MadeCounts.List())) {
    Own = &Scratch.List();
    Counts = &MadeCounts.List();
  } else {
    Own = &Poly->PolyPointsIn(Scratch.List());
    if (Polyline) Counts = &Polyline->GetPointsCounts();
  }
  const bool Rotate =
      PLGen && Poly->GetClosed() && Counts && Counts->GetCount() > 0 && Own->GetCount() > 0;
  // Turning and scaling change the list in place, so the entity's points are copied first unless
  // they are in the scratch list already.
  if ((Rotate || InIns) && Own != &Scratch.List()) {
    Scratch.List().Assign(*Own);
    Own = &Scratch.List();
  }
  const TFPointList& Points = *Own;
  if (Rotate) {
    // The pattern starts at the polyline's first vertex.
    TFPointList& Turned = Scratch.List();
    // The last Shift points move to the front. With points a to e and a first count of 2 the order
    // becomes d, e, a, b, c, and d is added again to close the loop. The remainder keeps the shift
    // below the list's length.
    const int32_t Shift = (*Counts)[0] % Turned.GetCount();
    std::rotate(Turned.begin(), Turned.end() - Shift, Turned.end());
    Turned.Add(Turned[0]);
  }
  if (InIns) ScaleFPointList(Scratch.List(), S);
  switch (Kind) {
  case cePolyline:
  case ceLWPolyline:
    if (Counts && Counts->GetCount() > 0)
      ALines->Vertexes(Points, *Counts, AList, Poly->GetClosed());
    else
      ALines->Curve(Points, &AList, Poly->GetClosed());
    break;
  case ceImageEnt:
  case ceWipeOut:
    ALines->Poly(Points, AList, Poly->GetClosed());
    break;
  default:
    ALines->Curve(Points, &AList, Kind == ceCircle);
    break;
  }
  // The dashes return to the insert's coordinates before the widths are applied, and the widths
  // get the matrix so that they can allow for its scale themselves.
  if (InIns) ScaleFPointList(AList, Back);
  if (Kind == cePolyline || Kind == ceLWPolyline)
    ApplyPolylineWidths(AEntity, ALines, InIns ? &AMatrix : nullptr);
}
