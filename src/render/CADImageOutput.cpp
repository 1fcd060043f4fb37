// The output layer: every primitive of a draw goes to its export sink when one is set, otherwise
// into the picking bitmap (when one is attached and usable) and onto the canvas (unless the
// selection mode draws into the matrix only).
#include <algorithm>
#include <cmath>

#include "fonts/MVFont.h"
#include "fonts/TTFGlyph.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvStringListsRegions.h"
#include "model/entities/Ole2Frame.h"
#include "platform/Bitmap.h"
#include "platform/OleObject.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"
#include "render/DevicePoints.h"
#include "render/kvSelection.h"

namespace {

static_assert(sizeof(TPoint) == 2 * sizeof(int32_t), "X, Y pairs are read as points");

// Ceiling of a width, clamped into the integer range (NaN gives 0).
int32_t CeilWidth(double AWidth) {
  // NaN passes through clamp and can't be cast, so it is caught first. Rounding up keeps a thin
  // line from vanishing: 0.2 gives 1.
  if (std::isnan(AWidth)) return 0;
  return int32_t(std::clamp(std::ceil(AWidth), -2147483647.0, 2147483647.0));
}

// An infinite coordinate ends at the edge of the integer range, unlike NaN, which becomes 0.
int32_t RoundCoord(double V) {
  if (std::isnan(V)) return 0;
  return int32_t(std::nearbyint(std::clamp(V, -2147483647.0, 2147483647.0)));
}

// Twice the signed area of the triangle ABC (0 when the points lie on one line).
int64_t TwiceTriangleArea(const TPoint& A, const TPoint& B, const TPoint& C) {
  // Widened before subtracting, as the distance between two far coordinates may not fit 32 bits.
  // The sign tells the turn: (0,0), (4,0), (0,3) gives 12, and swapping the last two points gives
  // -12.
  return (int64_t(B.X) - A.X) * (int64_t(C.Y) - A.Y) - (int64_t(B.Y) - A.Y) * (int64_t(C.X) - A.X);
}

// Draws with the matrix brush solid for the call, then clear again.
template <class F> void WithSolidBrush(TkvSelectionMatrix& Sel, F Draw) {
  Sel.GetBrush().SetStyle(bsSolid);
  Sel.Changed();
  Draw(Sel.GetHandle());
  Sel.GetBrush().SetStyle(bsClear);
}

} // namespace

// ---- routing ----

bool TkvCADImage::CanUseSelectionMatrix() const {
  // An overflowed matrix is left out of the draw altogether, and so is any matrix while the
  // document reports a viewport cut.
  if (!FSelectionMatrix || FSelectionMatrix->IsOverflow()) return false;
  if (FConverter && FConverter->GetViewPortCut()) return false;
  // A mode procedure, when set, overrides the stored mode; CanDrawOnCanvas asks in the same way,
  // so both answers follow one source.
  TkvSelectionMode M =
      FGetSelectionMatrixModeProc ? FGetSelectionMatrixModeProc() : FSelectionMatrixMode;
  return M != smDisabled;
}

// Answers for the mode alone. Whether a canvas exists is a separate question.
bool TkvCADImage::CanDrawOnCanvas() const {
  TkvSelectionMode M =
      FGetSelectionMatrixModeProc ? FGetSelectionMatrixModeProc() : FSelectionMatrixMode;
  return M != smMatrixOnly;
}

// Call it before drawing into the matrix, as the output methods here do: it announces the item
// that the following pixels belong to. A null entity is passed for nested parts, so that they
// count towards the item already announced.
void TkvCADImage::AddToSelectionMatrix(TkvDXFEntity* AEntity) {
  if (!FSelectionMatrix) return;
  // Parts of a complex entity and contents of an insert keep the outer item's index.
  FSelectionMatrix->AddElement(FOnComplexEntity || FDraw.Insert ? nullptr : AEntity, teEntity);
  FSelectionMatrix->Changed();
}

// ---- primitives ----

void TkvCADImage::OutPolyline(TkvDXFEntity* AEntity, const TPoint* Points, int32_t Count) {
  // The sink takes the call before the count is checked, so it can also be handed an empty
  // polyline.
  if (FkvExpPolyline) return FkvExpPolyline(Points, Count);
  if (Count <= 0) return;
  if (TkvSelectionMatrix* Sel = UsableMatrix()) {
    AddToSelectionMatrix(AEntity);
    Sel->GetHandle().Polyline(Points, size_t(Count));
  }
  if (TDC* C = DrawCanvas()) C->Polyline(Points, size_t(Count));
}

void TkvCADImage::OutPolyPolyline(TkvDXFEntity* AEntity, const TkvIntegerList& APoints,
                                  bool AToMatrix, int32_t ACount, const int32_t* ACounts) {
  const TPoint* P = PointsOf(APoints);
  if (FkvExpPolyPolyline) return FkvExpPolyPolyline(P, ACounts, ACount);
  if (ACount <= 0 || !ACounts) return;
  // AToMatrix lets a caller keep these lines out of picking. It has no effect on an export sink,
  // which has already returned above.
  TkvSelectionMatrix* Sel = AToMatrix ? UsableMatrix() : nullptr;
  if (Sel) AddToSelectionMatrix(AEntity);
  TDC* C = DrawCanvas();
  // The list holds X and Y as separate integers, so two entries make one point.
  const int32_t Available = APoints.GetCount() / 2;
  // The limit counts integers, so it is reached at 2000 points.
  if (APoints.GetCount() >= 4000) {
    // Large lists go out polyline by polyline.
    auto OneByOne = [&](TDC& DC) {
      int32_t Base = 0;
      for (int32_t K = 0; K < ACount; ++K) {
        int32_t N = ACounts[K];
        // Stops at the first count that would run past the list; polylines before it are already
        // drawn. With 2000 points and counts of 1500 and 600, the first goes out and the second,
        // ending at 2100, does not.
        if (N < 0 || Base + N > Available) break;
        DC.Polyline(P + Base, size_t(N));
        Base += N;
      }
    };
    if (Sel) OneByOne(Sel->GetHandle());
    if (C) OneByOne(*C);
    return;
  }
  int64_t Total = 0;
  for (int32_t K = 0; K < ACount; ++K)
    Total += ACounts[K];
  // Here one call reads all the counts, so a sum beyond the list drops the whole set rather than
  // its tail. The sum is 64-bit so that many large counts can't wrap it.
  if (Total > Available) return;
  if (Sel) Sel->GetHandle().PolyPolyline(P, ACounts, size_t(ACount));
  if (C) C->PolyPolyline(P, ACounts, size_t(ACount));
}

void TkvCADImage::OutPolygon(TkvDXFEntity* AEntity, const TPoint* Points, int32_t Count) {
  if (FkvExpPolygon) return FkvExpPolygon(Points, Count);
  if (Count <= 0) return;
  if (TkvSelectionMatrix* Sel = UsableMatrix()) {
    AddToSelectionMatrix(AEntity);
    // Filled in the matrix whatever the canvas brush is, so the inside of a polygon can be picked
    // as well as its edge.
    WithSolidBrush(*Sel, [&](TDC& DC) { DC.Polygon(Points, size_t(Count)); });
  }
  if (TDC* C = DrawCanvas()) C->Polygon(Points, size_t(Count));
}

void TkvCADImage::OutPolyPolygon(TkvDXFEntity* AEntity, const TPoint* Points, int32_t ACount,
                                 const int32_t* ACounts) {
  if (FkvExpPolyPolygon) return FkvExpPolyPolygon(Points, ACounts, ACount);
  if (ACount <= 0 || !ACounts) return;
  if (TkvSelectionMatrix* Sel = UsableMatrix()) {
    AddToSelectionMatrix(AEntity);
    Sel->GetPen().SetWidth(0);
    WithSolidBrush(*Sel, [&](TDC& DC) { DC.PolyPolygon(Points, ACounts, size_t(ACount)); });
  }
  if (TDC* C = DrawCanvas()) {
    // The width stays at 1 after the call, in FPenWidth too; a caller that needs another width has
    // to set it again.
    SetPenWidth(1);
    C->PolyPolygon(Points, ACounts, size_t(ACount));
  }
}

void TkvCADImage::OutSolid(TkvDXFEntity* AEntity, const TkvSolidOutline& AOutline) {
  const int32_t N = std::clamp(AOutline.Count, 0, 5);
  if (N == 0) return;
  // One recipe for three targets: the caller supplies how a polygon and a polyline are drawn. A
  // flat outline is one polygon. A thick one is unfilled: the bottom, the top and one edge per
  // corner, so 4 corners give 2 + 4 = 6 polylines.
  auto Draw = [&](auto Polygon, auto Polyline) {
    if (!AOutline.IsThick) return Polygon(AOutline.Points, N);
    Polyline(AOutline.Points, N);
    Polyline(AOutline.TopPoints, N);
    for (int32_t I = 0; I < N; ++I) {
      TPoint Edge[2] = {AOutline.Points[I], AOutline.TopPoints[I]};
      Polyline(Edge, 2);
    }
  };
  // An export ends here even when a sink is missing; the shapes that would need it are dropped and
  // nothing reaches the matrix or the canvas.
  if (FIsIterator) {
    Draw(
        [&](const TPoint* P, int32_t K) {
          if (FkvExpPolygon) FkvExpPolygon(P, K);
        },
        [&](const TPoint* P, int32_t K) {
          if (FkvExpPolyline) FkvExpPolyline(P, K);
        });
    return;
  }
  if (TkvSelectionMatrix* Sel = UsableMatrix()) {
    AddToSelectionMatrix(AEntity);
    Sel->GetPen().SetWidth(0);
    WithSolidBrush(*Sel, [&](TDC& DC) {
      Draw([&](const TPoint* P, int32_t K) { DC.Polygon(P, size_t(K)); },
           [&](const TPoint* P, int32_t K) { DC.Polyline(P, size_t(K)); });
    });
  }
  if (TDC* C = DrawCanvas())
    Draw([&](const TPoint* P, int32_t K) { C->Polygon(P, size_t(K)); },
         [&](const TPoint* P, int32_t K) { C->Polyline(P, size_t(K)); });
}

void TkvCADImage::OutFaces(TkvDXFEntity* AEntity, const TkvIntegerList& APoints,
                           bool AWithThickness) {
  const TPoint* P = PointsOf(APoints);
  // Eight integers are four points, one quad. A remainder of fewer than eight is ignored.
  const int32_t Quads = APoints.GetCount() / 8;
  if (!AWithThickness) {
    // Quads go out one at a time for an export sink, for a canvas that is recording, and when
    // there are too few to merge.
    if (FkvExpPolygon || Quads < 2 || (FCanvas && FCanvas->IsRecording())) {
      for (int32_t Q = 0; Q < Quads; ++Q) {
        const TPoint* A = P + 4 * Q;
        // A writer gets no quad of no area (short bulged segments round to one point): it fills
        // nothing, as on the screen below, and only swells the file.
        if (FkvExpPolygon && TwiceTriangleArea(A[0], A[1], A[2]) == 0 &&
            TwiceTriangleArea(A[0], A[2], A[3]) == 0)
          continue;
        OutPolygon(AEntity, A, 4);
      }
      return;
    }
    // On the screen all quads are one fill. Each quad goes in as two triangles turned the same
    // way round: under the winding rule their overlaps at the joins stay filled as they were quad
    // by quad, and a thin quad that rounding to pixels twisted cannot cancel its neighbours. The
    // pieces are not outlined: the pen's joins at their sharp corners stick out of the band.
    FFaceQuads.clear();
    // Two triangles of three points each per quad is the most that can be added; triangles without
    // area take no room.
    FFaceQuads.reserve(size_t(Quads) * 6);
    auto Triangle = [&](const TPoint& A, const TPoint& B, const TPoint& C) {
      const int64_t Twice = TwiceTriangleArea(A, B, C);
      if (Twice == 0) return;
      FFaceQuads.push_back(A);
      // Swapping the last two corners turns a negative triangle round. (0,0), (0,3), (4,0)
      // measures -12 and is stored as (0,0), (4,0), (0,3), which measures 12.
      FFaceQuads.push_back(Twice > 0 ? B : C);
      FFaceQuads.push_back(Twice > 0 ? C : B);
    };
    for (int32_t Q = 0; Q < Quads; ++Q) {
      const TPoint* A = P + 4 * Q;
      Triangle(A[0], A[1], A[2]);
      Triangle(A[0], A[2], A[3]);
    }
    const size_t Triangles = FFaceQuads.size() / 3;
    if (Triangles == 0) return;
    FFaceCounts.assign(Triangles, 3);
    // The fill mode and pen are put back afterwards, as the same device goes on to draw other
    // primitives. Shared by the matrix and the canvas, so the area that can be picked matches the
    // area painted.
    auto Paint = [&](TDC& DC) {
      const TPolyFillMode Mode = DC.SetPolyFillMode(WINDING);
      const TPenSpec Pen = DC.GetPen();
      TPenSpec NoPen = Pen;
      NoPen.Style = PS_NULL;
      DC.SetPen(NoPen);
      DC.PolyPolygon(FFaceQuads.data(), FFaceCounts.data(), Triangles);
      DC.SetPen(Pen);
      DC.SetPolyFillMode(Mode);
    };
    if (TkvSelectionMatrix* Sel = UsableMatrix()) {
      AddToSelectionMatrix(AEntity);
      WithSolidBrush(*Sel, Paint);
    }
    if (TDC* C = DrawCanvas()) Paint(*C);
    return;
  }
  // The first half of the list holds the bottoms, the second the tops in the same order. With 5
  // quads there are 3 bottoms and 2 tops: quad 1 pairs with quad 4, and quad 2 is outlined without
  // a top.
  const int32_t Bottoms = (Quads + 1) / 2;
  const int32_t Tops = Quads - Bottoms;
  auto Outline = [&](const TPoint* Q) {
    // The first corner is repeated because a polyline does not close itself.
    TPoint Closed[5] = {Q[0], Q[1], Q[2], Q[3], Q[0]};
    OutPolyline(AEntity, Closed, 5);
  };
  // The upright edges are drawn as four polylines of two points, so F2Counts must hold at least
  // four twos before its array is passed on below.
  EnsurePairCounts(4);
  TkvIntegerList Edges;
  for (int32_t I = 0; I < Bottoms; ++I) {
    const TPoint* B = P + 4 * I;
    Outline(B);
    if (I >= Tops) continue;
    const TPoint* T = P + 4 * (Bottoms + I);
    Outline(T);
    // Emptied for each face; otherwise the four edges of the previous face would be the ones drawn
    // again, since the call reads from the start of the list.
    Edges.Clear();
    for (int32_t K = 0; K < 4; ++K) {
      AddTPointToList(&Edges, B[K]);
      AddTPointToList(&Edges, T[K]);
    }
    OutPolyPolyline(AEntity, Edges, true, 4, F2Counts.List());
  }
}

void TkvCADImage::OutPixel(TkvDXFEntity* AEntity, TPoint P, TColor AColor) {
  const TColor C = EffectiveColor(AColor);
  if (FkvExpPixel) return FkvExpPixel(P, C);
  if (TkvSelectionMatrix* Sel = UsableMatrix()) {
    AddToSelectionMatrix(AEntity);
    // The matrix pixel takes the colour of the matrix's own pen, not AColor.
    Sel->GetHandle().SetPixel(P.X, P.Y, Sel->GetPen().GetColor());
  }
  if (TDC* Cv = DrawCanvas()) {
    // On a plotter the dot is drawn as a short line down to the pixel below, in the pen colour.
    // This changes the current output pen colour, which a plain pixel leaves alone.
    if (FIsPlotting) {
      SetOutputColor(C, ctPen);
      Cv->MoveToEx(P.X, P.Y);
      Cv->LineTo(P.X, PixelBelow(P).Y);
    } else {
      Cv->SetPixel(P.X, P.Y, C);
    }
  }
}

void TkvCADImage::OutArc(TkvDXFEntity* AEntity, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                         int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  if (FkvExpArc) return FkvExpArc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  if (TkvSelectionMatrix* Sel = UsableMatrix()) {
    AddToSelectionMatrix(AEntity);
    Sel->GetHandle().Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  }
  if (TDC* C = DrawCanvas()) C->Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TkvCADImage::OutText(TkvTextType ATextType, int32_t X, int32_t Y, int32_t Options,
                          const TRect* Rect, const char16_t* StrWideChar, const char* StrChar,
                          int32_t Count, const int32_t* Dx) {
  // The sink receives both the wide and the 8-bit string and has to choose by ATextType. Neither
  // branch of this method touches the picking matrix.
  if (FkvExpText)
    return FkvExpText(ATextType, X, Y, Options, Rect, StrWideChar, StrChar, Count, Dx);
  TDC* C = DrawCanvas();
  if (!C) return;
  // The text runs along the escapement of the font it was given; the canvas font is left
  // upright afterwards, for whatever draws next. With a clear brush the text has no background
  // of its own: what is drawn below stays visible between the letters.
  const TBkMode Mode = C->SetBkMode(C->GetBrush().Style == BS_NULL ? TRANSPARENT : C->GetBkMode());
  // Set up before the empty-text check, so the font is left upright and the background mode
  // restored even when no text is drawn.
  TScopeExit Upright([C, Mode] {
    TFontSpec F = C->GetFont();
    F.Escapement = 0;
    C->SetFont(F);
    C->SetBkMode(Mode);
  });
  if (!StrWideChar || Count <= 0) return;
  const std::u16string_view Text(StrWideChar, size_t(Count));
  switch (ATextType) {
  case ttTextOutW:
    C->TextOutW(X, Y, Text);
    break;
  case ttExtTextOutW:
    C->ExtTextOutW(X, Y, uint32_t(Options), Rect, Text, Dx);
    break;
  default: // the 8-bit forms draw nothing on the canvas
    break;
  }
}

namespace {

// A glyph's contour on the device: small text has several points of its outline to a pixel, and
// a point that rounds onto the last one, or onto the straight run through it, changes nothing
// drawn; a page of small text saved without them is half the size. A contour that shrinks to one
// point keeps two, as a dot.
void DevicePath(const std::vector<TFPoint>& AOutline, std::vector<TPoint>& AContour) {
  // For example (0,0), (0.3,0.2), (2,0), (5,0), (5,4) becomes (0,0), (5,0), (5,4): the second
  // point rounds onto the first, and (2,0) is replaced once (5,0) continues the same run.
  AContour.clear();
  for (const TFPoint& Q : AOutline) {
    const TPoint P{RoundCoord(Q.X), RoundCoord(Q.Y)};
    const size_t N = AContour.size();
    if (N > 0 && P == AContour[N - 1]) continue;
    if (N > 1) {
      const TPoint &A = AContour[N - 2], &B = AContour[N - 1];
      const int64_t Ux = int64_t(B.X) - A.X, Uy = int64_t(B.Y) - A.Y;
      const int64_t Vx = int64_t(P.X) - B.X, Vy = int64_t(P.Y) - B.Y;
      // Equal cross products mean the three points lie on one line. The positive dot product also
      // demands the same direction, so a spike such as (0,0), (5,0), (2,0) keeps its tip.
      if (Ux * Vy == Uy * Vx && Ux * Vx + Uy * Vy > 0) {
        AContour[N - 1] = P;
        continue;
      }
    }
    AContour.push_back(P);
  }
  if (AContour.size() == 1 && AOutline.size() > 1) AContour.push_back(AContour[0]);
}

} // namespace

void TkvCADImage::OutTextGlyphs(const TmvFont& AFont, TkvTextGlyph& AGlyph, const TFMatrix& AMatrix,
                                std::u16string_view ATextW, std::string_view AText, bool AFill) {
  const uint8_t Style = AFont.GetStyleByte();
  // On a canvas the glyph object draws itself with pen and brush in the font colour; an export
  // gets the outlines as plain point lists instead.
  if (!FIsIterator) {
    TDC* C = DrawCanvas();
    if (!C) return;
    TPenSpec Pen = C->GetPen();
    Pen.Width = 0;
    Pen.Color = FColorFont;
    C->SetPen(Pen);
    C->SetBrush(TBrushSpec::Solid(FColorFont));
    AGlyph.DrawTextExtW(C, Style, AText, ATextW, &AMatrix, AFill);
    // Leaves the brush clear for the next shape, which would otherwise be filled in the text
    // colour.
    SetOutputColor(FColorBrush, ctBrushClear);
    return;
  }
  // Filled letters go out as polygons and unfilled ones as polylines. If the matching sink is not
  // set, the text is dropped; the other sink is not tried.
  const auto& Sink = AFill ? FkvExpPolyPolygon : FkvExpPolyPolyline;
  if (!Sink) return;
  // AMatrix gives device points: points within half a pixel of the last one kept are dropped.
  const TFPoint Eps{0.5, 0.5, 0.5};
  TkvPolyPolyline Outlines;
  AGlyph.GetPolyPolylineW(AText, ATextW, Style, &AMatrix, Outlines, false, &Eps);
  FPoly.Clear();
  FCounts.Clear();
  std::vector<TPoint> Contour;
  for (const std::vector<TFPoint>& Outline : Outlines) {
    // An empty outline would add a count of zero. Any other outline yields at least one point from
    // DevicePath, so the counts and the points in FPoly stay in step.
    if (Outline.empty()) continue;
    DevicePath(Outline, Contour);
    for (const TPoint& P : Contour)
      AddTPointToList(&FPoly, P);
    FCounts.Add(int32_t(Contour.size()));
  }
  // The sink gets pointers into work lists that are cleared for the next text, so it must use or
  // copy the points during the call.
  if (FCounts.GetCount() > 0) Sink(PointsOf(FPoly), FCounts.List(), FCounts.GetCount());
}

void TkvCADImage::OutFillRegion(TkvDXFEntity* AEntity, const Region& ARegion) {
  if (FIsIterator && FkvExpFillRgn) {
    // The sink gets the region as its rectangles, borrowed from the region for the length of the
    // call.
    const std::vector<TRect>& R = ARegion.GetRects();
    return FkvExpFillRgn(R.data(), int32_t(R.size()));
  }
  if (TkvSelectionMatrix* Sel = UsableMatrix()) {
    AddToSelectionMatrix(AEntity);
    WithSolidBrush(*Sel, [&](TDC& DC) { DC.PaintRgn(ARegion); });
  }
  if (TDC* C = DrawCanvas()) C->PaintRgn(ARegion);
}

void TkvCADImage::OutStretchBitmap(TkvDXFEntity* AEntity, TGraphic& ABitmap) {
  // The target rectangle is not a parameter: FIRect must be set before this call, for the sink and
  // the canvas alike.
  if (FIsIterator) {
    if (FkvExpImage) FkvExpImage(FIRect, ABitmap);
    return;
  }
  if (FCanvas) ABitmap.Draw(*FCanvas, FIRect);
}

void TkvCADImage::OutOleObject(TkvDXFEntity* AOle2Frame, const TF2DRect& ABox) {
  const TRect R{RoundCoord(ABox.Left), RoundCoord(ABox.Top), RoundCoord(ABox.Right),
                RoundCoord(ABox.Bottom)};
  // Null for an entity of any other type; the code below then draws a plain box in place of an
  // object.
  auto* Frame = dynamic_cast<TkvDXFOle2Frame*>(AOle2Frame);
  if (FIsIterator) {
    if (!FkvExpImage) return;
    TBitmap B;
    if (Frame) {
      DrawOleToBitmap(*Frame, R, B, ABox.Right - ABox.Left, ABox.Bottom - ABox.Top);
    } else {
      // Anything but a frame has no object: a plain box of the window colour.
      const int64_t W = int64_t(R.Right) - R.Left, H = int64_t(R.Bottom) - R.Top;
      // The sides are 64-bit and checked before their product, so a huge box can't overflow the
      // area test. A box that is empty, reversed or too large sends nothing to the sink.
      if (W <= 0 || H <= 0 || W > MaxGraphicSide || H > MaxGraphicSide || W * H > MaxGraphicPixels)
        return;
      B.SetPixelFormat(pf24bit);
      B.SetSize(int32_t(W), int32_t(H));
      B.GetCanvas().FillRect(Rect(0, 0, int32_t(W), int32_t(H)), TBrushSpec::Solid(OleWindowColor));
    }
    // A bitmap left without a size is not passed on.
    if (B.GetWidth() > 0 && B.GetHeight() > 0) FkvExpImage(R, B);
    return;
  }
  if (TkvSelectionMatrix* Sel = UsableMatrix()) {
    AddToSelectionMatrix(AOle2Frame);
    // The matrix gets a filled rectangle, so the object can be picked anywhere in its box and not
    // just where its content has pixels.
    WithSolidBrush(*Sel, [&](TDC& DC) { DC.Rectangle(R.Left, R.Top, R.Right, R.Bottom); });
  }
  if (TDC* C = DrawCanvas()) {
    const uint32_t Align = C->SetTextAlign(TA_LEFT);
    const TBrushSpec Brush = C->GetBrush();
    C->SetBrush(TBrushSpec::Solid(OleWindowColor));
    C->FillRect(R, C->GetBrush());
    const TkvDXFOle2Frame* F = Frame;
    // A missing frame, a missing object and a failed draw all end in a rectangle over the
    // background filled above, so the place of the object stays visible.
    if (!F || !F->GetOleObject() || !F->GetOleObject()->Draw(*C, R, F->GetAspect()))
      C->Rectangle(R.Left, R.Top, R.Right, R.Bottom);
    // Style and hatch go back but the colour does not. SetOutputColor compares the canvas brush as
    // well as FColorBrush, so it notices the difference when a brush colour is next set.
    TBrushSpec Back = C->GetBrush();
    Back.Style = Brush.Style;
    Back.Hatch = Brush.Hatch;
    C->SetBrush(Back);
    C->SetTextAlign(Align);
  }
}

// ---- state ----

void TkvCADImage::SetOutputColor(TColor AColor, TkvColorType AType, bool) {
  const TColor C = EffectiveColor(AColor);
  // With a sink the remembered colours stay as they are and repeated colours are passed on; the
  // early returns below apply to the canvas route.
  if (FkvExpSetColor) return FkvExpSetColor(C, AType);
  TDC* Cv = FCanvas;
  switch (AType) {
  case ctPen:
    if (C == FColorPen) return;
    FColorPen = C;
    if (Cv) Cv->SetPenColor(C);
    break;
  case ctBrush: {
    // The remembered colour alone is not enough. After ctBrushClear it may already equal C while
    // the canvas brush is clear, and returning then would leave the next shape unfilled.
    if (C == FColorBrush && !(Cv && (Cv->GetBrush().Style == BS_NULL || Cv->GetBrush().Color != C)))
      return;
    FColorBrush = C;
    if (Cv) {
      TBrushSpec B = Cv->GetBrush();
      B.Color = C;
      if (B.Style == BS_NULL) B.Style = BS_SOLID; // a colour makes a clear brush solid
      Cv->SetBrush(B);
    }
    break;
  }
  case ctFont:
    if (C == FColorFont) return;
    FColorFont = C;
    if (Cv) Cv->SetTextColor(C);
    break;
  // AColor plays no part here: the brush takes the background colour and becomes clear.
  case ctBrushClear: {
    const TColor Back = GetEffectiveBackgroundColor();
    if (Back != FColorBrush) FColorBrush = Back;
    if (Cv) {
      TBrushSpec B = Cv->GetBrush();
      B.Color = FColorBrush;
      B.Style = BS_NULL;
      Cv->SetBrush(B);
    }
    break;
  }
  }
}

void TkvCADImage::SetOutputFont(const TmvFont& AFont) {
  if (FkvExpSetFont) {
    FkvExpSetFont(AFont);
  } else if (FCanvas) {
    FCanvas->SetFont(AFont.GetHandle());
    FCanvas->SetTextColor(AFont.GetColor());
  }
  // Kept in step on both routes. On a canvas, a later ctFont call with the same colour can then
  // return early, and OutTextGlyphs draws in this colour.
  FColorFont = AFont.GetColor();
}

void TkvCADImage::SetOutputStyle(int32_t AStyle, TkvColorType AType) {
  if (FkvExpSetStyle) return FkvExpSetStyle(AStyle, AType);
  if (AType == ctBrushClear) return SetOutputColor(FColorBrush, ctBrushClear);
  TDC* C = FCanvas;
  if (!C) return;
  switch (AType) {
  case ctPen: {
    TPenSpec P = C->GetPen();
    // Swaps the line style bits alone; the other bits of the pen style, such as those for joins
    // and caps, are kept.
    P.Style = (P.Style & ~PS_STYLE_MASK) | PenStyleToDevice(AStyle);
    C->SetPen(P);
    break;
  }
  case ctBrush:
    C->SetBrush(BrushOfStyle(AStyle, C->GetBrush().Color));
    break;
  case ctFont: {
    TFontSpec F = C->GetFont();
    ApplyFontStyle(F, AStyle);
    C->SetFont(F);
    break;
  }
  default:
    break;
  }
}

void TkvCADImage::SetPenWidth(double AWidth) {
  // The sink gets the exact width on each call, while the canvas works in whole pixels. Widths of
  // 1.2 and then 1.8 reach the sink as two values, but both round up to 2 and the canvas pen
  // changes once.
  if (FkvExpSetPenWidth) FkvExpSetPenWidth(AWidth);
  const int32_t W = CeilWidth(AWidth);
  if (W == FPenWidth) return;
  FPenWidth = W;
  if (!FkvExpSetPenWidth && FCanvas) {
    TPenSpec P = FCanvas->GetPen();
    P.Width = W;
    FCanvas->SetPen(P);
  }
}

void TkvCADImage::SetPenGeometric(uint32_t AStyle) {
  if (FkvExpSetPenGeometric) return FkvExpSetPenGeometric(AStyle | PS_GEOMETRIC);
  if (!FCanvas) return;
  // Builds a new pen instead of changing the current one, so width and colour come from FPenWidth
  // and FColorPen. Set those first; whatever else the old pen held is lost.
  TPenSpec P;
  P.Style = AStyle | PS_GEOMETRIC;
  P.Width = FPenWidth;
  P.Color = FColorPen & 0xFFFFFF;
  FCanvas->SetPen(P);
}

void TkvCADImage::ApplyPenStyle(uint32_t AStyle, float AMiterLimit) {
  SetPenGeometric(AStyle);
  // The limit matters for mitred joins alone, so other styles leave the earlier limit in place.
  if ((AStyle & PS_JOIN_MITER) == 0) return;
  if (FkvExpSetPenMiterLimit)
    FkvExpSetPenMiterLimit(AMiterLimit);
  else if (FCanvas)
    FCanvas->SetMiterLimit(AMiterLimit);
}

void TkvCADImage::PixelsToUnits(double& AX, double& AY, bool AUseMatrix, double APixels) const {
  // One scale serves both axes, so AX and AY come back equal. AUseMatrix chooses which of the two
  // draw matrices supplies it.
  AX = DivideByMatrixScale(AUseMatrix ? FDraw.Matrix : FDraw.DrawMatrix, APixels);
  AY = AX;
}

// ---- device-state bracket and clipping ----

int32_t TkvCADImage::SaveOutputState(TkvDXFEntity* AEntity) {
  // The number returned must go to RestoreOutputState together with the same entity. With no
  // entity or no canvas nothing is saved, and 0 is returned.
  if (!FIsIterator) return AEntity && FCanvas ? FCanvas->SaveDC() : 0;
  // Both sinks are required here and in RestoreOutputState, so that each pushed clip region has a
  // matching pop.
  if (FkvExpSaveDC && FkvExpRestoreDC) {
    FSaveDC.push_back(FClipRgn);
    FkvExpSaveDC();
  }
  return 0;
}

void TkvCADImage::RestoreOutputState(TkvDXFEntity* AEntity, int32_t ASavedDC) {
  if (FIsIterator) {
    if (!FkvExpSaveDC || !FkvExpRestoreDC) return;
    // With nothing on the stack the current region is left alone, though the sink is still told to
    // restore.
    if (!FSaveDC.empty()) {
      FClipRgn = std::move(FSaveDC.back());
      FSaveDC.pop_back();
    }
    FkvExpRestoreDC();
    return;
  }
  if (AEntity && FCanvas) {
    FCanvas->RestoreDC(ASavedDC);
    // Restoring the device can bring back an earlier clip, so the cached draw rectangle is read
    // again.
    FCanvas->GetClipBox(FDrawRect);
  }
}

bool TkvCADImage::ClipByRegion(TkvDXFEntity* AEntity, const Region& ARegion) {
  if (FIsIterator) {
    if (!FkvExpClipRgn) return true;
    // In an export the result tells whether a clip was already in force; the other routes return
    // true. The sink gets ARegion itself, while FClipRgn keeps the intersection with what was
    // there before.
    bool Kept = FClipRgn.has_value();
    FClipRgn = Kept ? (*FClipRgn & ARegion) : ARegion;
    const std::vector<TRect>& R = ARegion.GetRects();
    FkvExpClipRgn(R.data(), int32_t(R.size()));
    return Kept;
  }
  if (AEntity) ApplyClipRegion(AEntity, ARegion, true);
  return true;
}

std::optional<Region> TkvCADImage::ApplyClipRegion(TkvDXFEntity* AInsert, Region ARegion,
                                                   bool ACombine) {
  // The region is taken by value because it is shifted and cut down here; the caller's own copy
  // stays as it was.
  std::optional<Region> Previous;
  if (FCanvas) {
    OffsetRgnByCanvasOrigin(*FCanvas, ARegion);
    Previous = FCanvas->GetClipRgn();
    // A new clip can narrow the old one but not widen it: anything outside the earlier region
    // stays hidden.
    if (Previous) ARegion = ARegion & *Previous;
  }
  TkvSelectionMatrix* Sel = UsableMatrix();
  TDC* C = DrawCanvas();
  if (C) SelectCanvasClipRegion(&ARegion);
  if (Sel) Sel->GetHandle().SelectClipRgn(&ARegion);
  // The canvas decides the draw rectangle when it is being drawn on; the matrix is asked when it
  // is the sole target.
  if (C)
    C->GetClipBox(FDrawRect);
  else if (Sel)
    Sel->GetHandle().GetClipBox(FDrawRect);
  if (ACombine) return std::nullopt;
  // Handed back so that the caller can reinstate it. An empty result means there was no clip on
  // the canvas, or no canvas.
  return Previous;
}

void TkvCADImage::SelectCanvasClipRegion(const Region* ARegion) {
  if (!FCanvas) return;
  // If the device refuses the region, clipping is switched off, so the drawing appears unclipped
  // rather than under a leftover clip. An empty region is not an error and still hides everything.
  if (FCanvas->SelectClipRgn(ARegion) <= RGN_ERROR) FCanvas->SelectClipRgn(nullptr);
  FCanvas->GetClipBox(FDrawRect);
}

// ---- work lists ----

void TkvCADImage::EnsurePairCounts(int32_t ACount) {
  // The list holds nothing but twos, one count per segment, and is reused between calls. It grows
  // when needed, to one more than asked: a request for 4 leaves at least 5.
  while (F2Counts.GetCount() < ACount + 1)
    F2Counts.Add(2);
}

void TkvCADImage::ResetWorkLists(bool ALarge) {
  auto Reset = [ALarge](TkvBaseList& L) {
    // Emptied before the capacity changes, so no old points have to be carried over. Normally the
    // memory is kept for the next draw and cut back once it exceeds a million entries; ALarge sets
    // a fixed size at once.
    L.SetCount(0);
    if (ALarge)
      L.SetCapacity(100000);
    else if (L.GetCapacity() > 1000000)
      L.SetCapacity(1000000);
  };
  Reset(FPoly);
  Reset(FIntPoints);
  Reset(FDottedSingPts);
}

// ---- unit routines ----

void PolylineFromIntegerList(TDC& DC, const TkvIntegerList& AList) {
  // Halving drops an unpaired last number.
  DC.Polyline(PointsOf(AList), size_t(AList.GetCount() / 2));
}

void AddTPointToList(TkvIntegerList* AList, const TPoint& P) {
  if (!AList) return;
  AList->Add(P.X);
  AList->Add(P.Y);
}

// Adds four integers, one segment of two points, which fits the counts of two kept in F2Counts.
void AddSegmentToList(TkvIntegerList* AList, const TPoint& P1, const TPoint& P2) {
  AddTPointToList(AList, P1);
  AddTPointToList(AList, P2);
}

void ExpandRectBy4Points(TRect& R, const TPoint (&P)[4]) {
  // The rectangle is grown and not reset, so R must hold a meaningful start value, such as one of
  // the points.
  for (const TPoint& Q : P)
    ExpandRectByPoint(R, Q);
}
