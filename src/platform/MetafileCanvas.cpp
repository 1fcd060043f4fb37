// Records drawing calls as enhanced metafile records.
#include "platform/Metafile.h"
#include "platform/MetafileRecords.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

using namespace emf;

namespace {

// The values index Handles, so their order must match its pen, brush, font order.
enum TObjectKind { okPen, okBrush, okFont };

// Rounds halves to even in the default rounding mode (2.5 gives 2) and pins values out of range to
// the int32 limits.
int32_t ClampInt(double V) {
  return int32_t(std::clamp(std::nearbyint(V), double(INT32_MIN), double(INT32_MAX)));
}

// One coordinate outside the 16-bit range is enough to make the whole record use 32-bit points.
bool Fits16(const TPoint* P, size_t Count) {
  return std::all_of(P, P + Count, [](const TPoint& Q) {
    return Q.X >= INT16_MIN && Q.X <= INT16_MAX && Q.Y >= INT16_MIN && Q.Y <= INT16_MAX;
  });
}

} // namespace

// The recorder's state: the records so far, the bounds of what was drawn, and a mirror of the
// mapping and selected objects. The mirror is what lets the setters skip repeated objects, lets
// Box map points to device pixels and lets RestoreDC know which handles come back.
struct TMetafileCanvas::TImpl {
  // The part of the mirror that SaveDC keeps. Colours, modes and clip are only written as records,
  // so there is nothing of them to restore here.
  struct TSaved {
    TPageMapping Page;
    std::array<uint32_t, 3> Handles;
    TPenSpec Pen;
    TBrushSpec Brush;
    TFontSpec Font;
  };

  TMetafile& Dest;
  TEmfBody Body;
  bool Finished = false;
  bool HasBounds = false;
  // Inside out, so that the first point replaces all four edges through min and max.
  TRect Bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  TPageMapping Page;
  // Indexed by handle. Its size, the reserved entry included, is the handle count given to
  // Body.Finish.
  std::vector<bool> Used{true};      // index 0 is reserved
  std::array<uint32_t, 3> Handles{}; // current pen, brush and font; 0 for a stock object
  // Starting values of pen, brush and font: setting an equal one first records nothing and leaves
  // the handle at 0.
  TPenSpec Pen;
  TBrushSpec Brush = TBrushSpec::Solid(clWhite);
  TFontSpec Font;
  std::vector<TSaved> Saved;
  std::unique_ptr<TDC> Measure; // text extents for the bounds

  TDeviceMetrics Reference{{RefDevicePx[0], RefDevicePx[1]}, {RefDeviceMm[0], RefDeviceMm[1]}};

  explicit TImpl(TMetafile& D) : Dest(D) {}

  // After Finish the drawing calls still run and update the mirror, but their records are dropped
  // here and in the two methods below.
  void Add(TRecord& R) {
    if (!Finished) Body.Add(R);
  }
  void AddU32(uint32_t Type, uint32_t V) {
    if (!Finished) Body.AddU32(Type, V);
  }
  void AddPoint(uint32_t Type, int32_t X, int32_t Y) {
    if (!Finished) Body.AddPoint(Type, X, Y);
  }

  // The device box of logical points, added to the picture's bounds.
  TRect Box(const TPoint* P, size_t Count) {
    // Edges are inclusive, so right and bottom of -1 stand for an empty box. The picture's bounds
    // stay as they were.
    if (Count == 0) return {0, 0, -1, -1};
    const TXForm X = Page.Transform();
    TRect B{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t I = 0; I < Count; ++I) {
      const int32_t DX = ClampInt(P[I].X * X.eM11 + P[I].Y * X.eM21 + X.eDx);
      const int32_t DY = ClampInt(P[I].X * X.eM12 + P[I].Y * X.eM22 + X.eDy);
      B = {std::min(B.Left, DX), std::min(B.Top, DY), std::max(B.Right, DX),
           std::max(B.Bottom, DY)};
    }
    Bounds = {std::min(Bounds.Left, B.Left), std::min(Bounds.Top, B.Top),
              std::max(Bounds.Right, B.Right), std::max(Bounds.Bottom, B.Bottom)};
    HasBounds = true;
    return B;
  }
  TRect Box(const TRect& R) {
    // Two opposite corners suffice because window and viewport only scale and shift; a flipped
    // axis is put in order by min and max.
    const TPoint P[2] = {{R.Left, R.Top}, {R.Right, R.Bottom}};
    return Box(P, 2);
  }

  uint32_t NewHandle() {
    // The lowest free handle is reused: with 1, 2 and 3 taken and 2 released, the next object gets
    // 2 and the table does not grow.
    for (size_t I = 1; I < Used.size(); ++I)
      if (!Used[I]) {
        Used[I] = true;
        return uint32_t(I);
      }
    // The handle count in the metafile header is a 16-bit field.
    if (Used.size() >= 0xFFFF) throw EInvalidGraphic("Too many metafile objects");
    Used.push_back(true);
    return uint32_t(Used.size() - 1);
  }
  bool HeldBySavedState(uint32_t H) const {
    return std::any_of(Saved.begin(), Saved.end(), [&](const TSaved& S) {
      return std::find(S.Handles.begin(), S.Handles.end(), H) != S.Handles.end();
    });
  }
  void Release(uint32_t H) {
    // 0 means a stock object, which is not deleted. A handle in a saved state must stay alive,
    // because a later RestoreDC selects it again.
    if (H == 0 || HeldBySavedState(H)) return;
    AddU32(DELETEOBJECT, H);
    Used[H] = false;
  }
  // Selects a new object (Handle 0: the stock object Stock) and lets the previous one go.
  void Select(TObjectKind Kind, uint32_t Handle, uint32_t Stock) {
    // The new object is selected before the old one is released, so a delete record never names
    // the object still selected.
    AddU32(SELECTOBJECT, Handle ? Handle : StockObjectFlag | Stock);
    const uint32_t Old = Handles[Kind];
    Handles[Kind] = Handle;
    Release(Old);
  }

  void Poly(uint32_t Type32, uint32_t Type16, const TPoint* P, size_t Count) {
    // The limit keeps the point data, 8 bytes each at most, within a 32-bit record size.
    if (!P || Count == 0 || Count > UINT32_MAX / 8) return;
    // Small coordinates halve the point data: 3 points take 12 bytes in place of 24.
    const bool Short = Fits16(P, Count);
    TRecord R(Short ? Type16 : Type32);
    R.Rect(Box(P, Count)).U32(uint32_t(Count));
    for (size_t I = 0; I < Count; ++I)
      if (Short)
        R.I16(int16_t(P[I].X)).I16(int16_t(P[I].Y));
      else
        R.I32(P[I].X).I32(P[I].Y);
    Add(R);
  }

  void PolyPoly(uint32_t Type32, uint32_t Type16, const TPoint* Points, const int32_t* Counts,
                size_t PolyCount);

  void Finish() {
    if (Finished) return;
    // Set before the work that can raise: if SetData throws, the destructor's call returns at once
    // and does not try again.
    Finished = true;
    const TRect B = HasBounds ? Bounds : TRect{0, 0, -1, -1};
    TRect Frame{0, 0, Dest.GetMMWidth(), Dest.GetMMHeight()};
    // The metafile's own size is the frame only when both sides are positive; otherwise both come
    // from the drawing.
    if (Frame.Right <= 0 || Frame.Bottom <= 0) {
      const double PerPx = Reference.MmPerPixelX() * 100;
      auto ToMM = [PerPx](int64_t Px) { return ClampInt(double(Px) * PerPx); };
      // Right and bottom are inclusive pixels, hence the + 1: at 0.25 mm a pixel, bounds 0 to 99
      // become a frame from 0 to 2500. The sum is made in 64 bits because a clamped edge can be
      // INT32_MAX.
      Frame = HasBounds ? TRect{ToMM(B.Left), ToMM(B.Top), ToMM(int64_t(B.Right) + 1),
                                ToMM(int64_t(B.Bottom) + 1)}
                        : TRect{};
    }
    Dest.SetData(
        Body.Finish(B, Frame, Reference.Pixels, Reference.Millimetres, uint32_t(Used.size())));
  }
};

// Dest is held by reference and written when recording finishes, at the latest in the destructor,
// so it must outlive the recorder.
TMetafileCanvas::TMetafileCanvas(TMetafile& Dest) : FImpl(std::make_unique<TImpl>(Dest)) {}

TMetafileCanvas::TMetafileCanvas(TMetafile& Dest, const TDeviceMetrics& Reference)
    : FImpl(std::make_unique<TImpl>(Dest)) {
  // Sizes that are not positive are ignored and the default device stays. The upper limit leaves
  // room for the millimetres to be turned into micrometres in 32 bits.
  if (Reference.Pixels.cx > 0 && Reference.Pixels.cy > 0 && Reference.Millimetres.cx > 0 &&
      Reference.Millimetres.cy > 0 && Reference.Millimetres.cx <= INT32_MAX / 1000 &&
      Reference.Millimetres.cy <= INT32_MAX / 1000)
    FImpl->Reference = Reference;
}

TMetafileCanvas::~TMetafileCanvas() {
  try {
    FImpl->Finish();
  } catch (...) {
    // A destructor cannot report; Finish() does.
  }
}

void TMetafileCanvas::Finish() {
  FImpl->Finish();
}

void TMetafileCanvas::SetPen(const TPenSpec& Pen) {
  TImpl& I = *FImpl;
  // An equal pen is already selected, so no object is made for it.
  if (Pen == I.Pen) return;
  I.Pen = Pen;
  const uint32_t Style = Pen.Style & PS_STYLE_MASK;
  // No pen needs no object of its own: the stock one is selected and the previous handle released.
  if (Style == PS_NULL) {
    I.Select(okPen, 0, NULL_PEN);
    return;
  }
  const uint32_t H = I.NewHandle();
  // The simple record holds just style, width and colour. A wider or geometric pen, one with its
  // own dashes, or one with cap or join bits needs the extended record.
  const bool Plain = (Pen.Style & PS_TYPE_MASK) == PS_COSMETIC && Pen.Width <= 1 &&
                     Pen.UserDash.empty() && (Pen.Style & ~PS_STYLE_MASK) == 0;
  if (Plain) {
    TRecord R(CREATEPEN);
    // The width is stored as a point of which only X counts, so Y is 0.
    R.U32(H).U32(Style).I32(ClampInt(Pen.Width)).I32(0).U32(Pen.Color & 0xFFFFFF);
    I.Add(R);
  } else {
    // An extended pen takes at most 16 dash lengths; further ones are dropped.
    const size_t Entries = std::min<size_t>(Pen.UserDash.size(), 16);
    TRecord R(EXTCREATEPEN);
    // The four zeros are the offsets and sizes of a pattern bitmap, which these pens do not have.
    R.U32(H).U32(0).U32(0).U32(0).U32(0);
    R.U32(Pen.Style).U32(uint32_t(std::max(0, ClampInt(Pen.Width)))).U32(BS_SOLID);
    R.U32(Pen.Color & 0xFFFFFF).U32(0).U32(uint32_t(Entries));
    for (size_t K = 0; K < Entries; ++K)
      R.U32(uint32_t(std::max(0, ClampInt(Pen.UserDash[K]))));
    I.Add(R);
  }
  // Selected only now, since the record that creates the handle has to come first.
  I.Select(okPen, H, 0);
}

void TMetafileCanvas::SetBrush(const TBrushSpec& Brush) {
  TImpl& I = *FImpl;
  if (Brush.Style == I.Brush.Style && Brush.Hatch == I.Brush.Hatch &&
      Brush.Color == I.Brush.Color && Brush.Pattern == I.Brush.Pattern)
    return;
  I.Brush = Brush;
  if (Brush.Style == BS_NULL) {
    I.Select(okBrush, 0, NULL_BRUSH);
    return;
  }
  const uint32_t H = I.NewHandle();
  TRecord R(CREATEBRUSHINDIRECT);
  // Pattern brushes are written as solid brushes of their colour.
  const uint32_t Style = Brush.Style == BS_HATCHED ? BS_HATCHED : BS_SOLID;
  // The hatch is written for solid brushes too, where it has no effect.
  R.U32(H).U32(Style).U32(Brush.Color & 0xFFFFFF).U32(uint32_t(Brush.Hatch));
  I.Add(R);
  I.Select(okBrush, H, 0);
}

void TMetafileCanvas::SetFont(const TFontSpec& Font) {
  TImpl& I = *FImpl;
  if (Font == I.Font) return;
  I.Font = Font;
  const uint32_t H = I.NewHandle();
  TRecord R(EXTCREATEFONTINDIRECTW);
  R.U32(H).I32(Font.Height).I32(Font.Width).I32(Font.Escapement).I32(Font.Orientation);
  R.I32(Font.Weight);
  // Laid out as in LOGFONTW: after the character set come output precision, clip precision,
  // quality and pitch, all left at their default of 0.
  const uint8_t Flags[8] = {uint8_t(Font.Italic),
                            uint8_t(Font.Underline),
                            uint8_t(Font.StrikeOut),
                            Font.CharSet,
                            0,
                            0,
                            0,
                            0};
  R.Raw(Flags, 8);
  // The face name is a fixed field of 32 units. At most 31 are filled, so a terminating zero
  // remains.
  std::array<char16_t, 32> Face{};
  size_t N = 0;
  for (size_t Pos = 0; Pos < Font.FaceName.size() && N < 31;) {
    const char32_t C = Utf8Next(Font.FaceName, Pos);
    // A character beyond 16 bits becomes one replacement character, as it would otherwise need a
    // surrogate pair.
    Face[N++] = C > 0xFFFF ? u'\uFFFD' : char16_t(C);
  }
  for (char16_t C : Face)
    R.Raw(&C, 2);
  I.Add(R);
  I.Select(okFont, H, 0);
  // Keeps the measuring context in step, or later text boxes would use the old font.
  if (I.Measure) I.Measure->SetFont(Font);
}

void TMetafileCanvas::SetTextColor(TColor C) {
  // Only the low 24 bits, the RGB value, go into colour records.
  FImpl->AddU32(SETTEXTCOLOR, C & 0xFFFFFF);
}
void TMetafileCanvas::SetBkColor(TColor C) {
  FImpl->AddU32(SETBKCOLOR, C & 0xFFFFFF);
}
void TMetafileCanvas::SetBkMode(TBkMode M) {
  FImpl->AddU32(SETBKMODE, uint32_t(M));
}
void TMetafileCanvas::SetTextAlign(uint32_t Align) {
  FImpl->AddU32(SETTEXTALIGN, Align);
}
void TMetafileCanvas::SetROP2(TRop2 Rop) {
  FImpl->AddU32(SETROP2, uint32_t(Rop));
}
void TMetafileCanvas::SetPolyFillMode(TPolyFillMode M) {
  FImpl->AddU32(SETPOLYFILLMODE, uint32_t(M));
}
void TMetafileCanvas::SetMapMode(TMapMode M) {
  // This and the four setters below change the mirrored mapping along with the record, because Box
  // maps every later point through it.
  FImpl->Page.MapMode = M;
  FImpl->AddU32(SETMAPMODE, uint32_t(M));
}
void TMetafileCanvas::SetWindowOrgEx(int32_t X, int32_t Y) {
  FImpl->Page.WindowOrg = {X, Y};
  FImpl->AddPoint(SETWINDOWORGEX, X, Y);
}
void TMetafileCanvas::SetWindowExtEx(int32_t X, int32_t Y) {
  FImpl->Page.WindowExt = {X, Y};
  FImpl->AddPoint(SETWINDOWEXTEX, X, Y);
}
void TMetafileCanvas::SetViewportOrgEx(int32_t X, int32_t Y) {
  FImpl->Page.ViewportOrg = {X, Y};
  FImpl->AddPoint(SETVIEWPORTORGEX, X, Y);
}
void TMetafileCanvas::SetViewportExtEx(int32_t X, int32_t Y) {
  FImpl->Page.ViewportExt = {X, Y};
  FImpl->AddPoint(SETVIEWPORTEXTEX, X, Y);
}

void TMetafileCanvas::SetStretchBltMode(TStretchMode M) {
  FImpl->AddU32(SETSTRETCHBLTMODE, uint32_t(M));
}
void TMetafileCanvas::SetArcDirection(TArcDirection D) {
  FImpl->AddU32(SETARCDIRECTION, uint32_t(D));
}
void TMetafileCanvas::SetMiterLimit(double Limit) {
  // Stored as a whole number from 1 to 1000000: 0.2 becomes 1 and 2.5 becomes 2.
  FImpl->AddU32(SETMITERLIMIT, uint32_t(std::clamp(std::nearbyint(Limit), 1.0, 1e6)));
}
void TMetafileCanvas::SetBrushOrg(int32_t X, int32_t Y) {
  FImpl->AddPoint(SETBRUSHORGEX, X, Y);
}
void TMetafileCanvas::SetWorldTransform(const TXForm& X) {
  TRecord R(SETWORLDTRANSFORM);
  R.F32(float(X.eM11)).F32(float(X.eM12)).F32(float(X.eM21)).F32(float(X.eM22));
  R.F32(float(X.eDx)).F32(float(X.eDy));
  FImpl->Add(R);
}

void TMetafileCanvas::SelectClipRgn(const Region* Rgn) {
  TRecord R(EXTSELECTCLIPRGN);
  if (!Rgn) {
    // A copy with no region data removes the clip. An empty region is different: it is written
    // below with a count of 0 and clips everything away.
    R.U32(0).U32(RGN_COPY);
    FImpl->Add(R);
    return;
  }
  const std::vector<TRect>& Rects = Rgn->GetRects();
  // Keeps 32 + 16 * Count within 32 bits.
  if (Rects.size() > (UINT32_MAX - 32) / 16) return;
  const uint32_t Count = uint32_t(Rects.size());
  R.U32(32 + 16 * Count).U32(RGN_COPY);
  // The region header: its own size, type 1 for rectangles, their count and bytes, then the
  // enclosing box. Two rectangles give 32 bytes of data and 64 in all.
  R.U32(32).U32(1).U32(Count).U32(16 * Count).Rect(Rgn->GetBox());
  for (const TRect& Q : Rects)
    R.Rect(Q);
  FImpl->Add(R);
}

void TMetafileCanvas::SaveDC() {
  TImpl& I = *FImpl;
  // Storing the handles is what keeps Release from deleting these objects while the state is
  // saved.
  I.Saved.push_back({I.Page, I.Handles, I.Pen, I.Brush, I.Font});
  TRecord R(SAVEDC);
  I.Add(R);
}

void TMetafileCanvas::RestoreDC(int32_t Level) {
  TImpl& I = *FImpl;
  // Only relative levels are recorded; absolute ones are turned into them.
  const int64_t Depth = int64_t(I.Saved.size());
  // With 3 states saved, level -1 goes up 1, level 3 also 1 and level 1 goes up 3. Level 0 gives
  // 4, more than the depth, and is ignored below like any level without a saved state.
  const int64_t Up = Level < 0 ? -int64_t(Level) : Depth - Level + 1;
  if (Up <= 0 || Up > Depth) return;
  I.AddU32(RESTOREDC, uint32_t(int32_t(-Up)));
  const std::array<uint32_t, 3> Current = I.Handles;
  // Copied, because the resize below destroys the entry along with the states saved after it.
  const TImpl::TSaved State = I.Saved[size_t(Depth - Up)];
  I.Saved.resize(size_t(Depth - Up));
  I.Page = State.Page;
  I.Handles = State.Handles;
  I.Pen = State.Pen;
  I.Brush = State.Brush;
  I.Font = State.Font;
  if (I.Measure) I.Measure->SetFont(I.Font);
  // Objects current until now and not selected again can go. This follows the restore record,
  // which deselects them, and the resize, after which only the remaining saved states can hold
  // them.
  for (uint32_t H : Current)
    if (std::find(I.Handles.begin(), I.Handles.end(), H) == I.Handles.end()) I.Release(H);
}

void TMetafileCanvas::IntersectClipRect(int32_t L, int32_t T, int32_t R, int32_t B) {
  TRecord Rec(INTERSECTCLIPRECT);
  Rec.Rect({L, T, R, B});
  FImpl->Add(Rec);
}

void TMetafileCanvas::MoveToEx(int32_t X, int32_t Y) {
  FImpl->AddPoint(MOVETOEX, X, Y);
}
void TMetafileCanvas::LineTo(int32_t X, int32_t Y) {
  const TPoint P{X, Y};
  FImpl->Box(&P, 1);
  FImpl->AddPoint(LINETO, X, Y);
}
void TMetafileCanvas::Polyline(const TPoint* Points, size_t Count) {
  FImpl->Poly(POLYLINE, POLYLINE16, Points, Count);
}
void TMetafileCanvas::PolylineTo(const TPoint* Points, size_t Count) {
  FImpl->Poly(POLYLINETO, POLYLINETO16, Points, Count);
}
void TMetafileCanvas::PolyBezierTo(const TPoint* Points, size_t Count) {
  FImpl->Poly(POLYBEZIERTO, POLYBEZIERTO16, Points, Count);
}
void TMetafileCanvas::Arc(int32_t L, int32_t T, int32_t R, int32_t B, int32_t XS, int32_t YS,
                          int32_t XE, int32_t YE) {
  TRecord Rec(ARC);
  Rec.Rect({L, T, R, B}).I32(XS).I32(YS).I32(XE).I32(YE);
  // The corners may come in any order, so they are sorted for the box; the record keeps them as
  // given. Right and bottom are exclusive: 10 to 20 covers 10 to 19.
  FImpl->Box(TRect{std::min(L, R), std::min(T, B), std::max(L, R) - 1, std::max(T, B) - 1});
  FImpl->Add(Rec);
}
void TMetafileCanvas::SetPixelV(int32_t X, int32_t Y, TColor C) {
  const TPoint P{X, Y};
  FImpl->Box(&P, 1);
  TRecord R(SETPIXELV);
  R.I32(X).I32(Y).U32(C & 0xFFFFFF);
  FImpl->Add(R);
}
void TMetafileCanvas::Polygon(const TPoint* Points, size_t Count) {
  FImpl->Poly(POLYGON, POLYGON16, Points, Count);
}
void TMetafileCanvas::PolyBezier(const TPoint* Points, size_t Count) {
  // A Bezier curve stays within the hull of its control points, so their box is enough for the
  // bounds.
  FImpl->Poly(POLYBEZIER, POLYBEZIER16, Points, Count);
}

void TMetafileCanvas::PolyPolygon(const TPoint* Points, const int32_t* Counts, size_t PolyCount) {
  FImpl->PolyPoly(POLYPOLYGON, POLYPOLYGON16, Points, Counts, PolyCount);
}

void TMetafileCanvas::PolyPolyline(const TPoint* Points, const int32_t* Counts, size_t PolyCount) {
  FImpl->PolyPoly(POLYPOLYLINE, POLYPOLYLINE16, Points, Counts, PolyCount);
}

// Points holds all figures one after another and Counts tells how many belong to each: counts 3
// and 4 are written as 2 figures, 7 points in total, then both counts and the points.
void TMetafileCanvas::TImpl::PolyPoly(uint32_t Type32, uint32_t Type16, const TPoint* Points,
                                      const int32_t* Counts, size_t PolyCount) {
  TImpl& I = *this;
  if (!Points || !Counts || PolyCount == 0 || PolyCount > UINT32_MAX / 8) return;
  uint64_t Total = 0;
  for (size_t K = 0; K < PolyCount; ++K) {
    // One negative count drops the whole call before anything is recorded or added to the bounds.
    if (Counts[K] < 0) return;
    Total += uint32_t(Counts[K]);
  }
  if (Total > UINT32_MAX / 8) return;
  // One choice for the points of all figures, as the record type fixes their width.
  const bool Short = Fits16(Points, size_t(Total));
  TRecord R(Short ? Type16 : Type32);
  R.Rect(I.Box(Points, size_t(Total))).U32(uint32_t(PolyCount)).U32(uint32_t(Total));
  for (size_t K = 0; K < PolyCount; ++K)
    R.I32(Counts[K]);
  for (size_t K = 0; K < Total; ++K)
    if (Short)
      R.I16(int16_t(Points[K].X)).I16(int16_t(Points[K].Y));
    else
      R.I32(Points[K].X).I32(Points[K].Y);
  I.Add(R);
}

void TMetafileCanvas::Rectangle(int32_t L, int32_t T, int32_t R, int32_t B) {
  TRecord Rec(RECTANGLE);
  Rec.Rect({L, T, R, B});
  // The right and bottom edges are exclusive: a rectangle from 0 to 100 adds 0 to 99 to the
  // bounds.
  FImpl->Box(TRect{L, T, R - 1, B - 1});
  FImpl->Add(Rec);
}

void TMetafileCanvas::Ellipse(int32_t L, int32_t T, int32_t R, int32_t B) {
  TRecord Rec(ELLIPSE);
  Rec.Rect({L, T, R, B});
  FImpl->Box(TRect{L, T, R - 1, B - 1});
  FImpl->Add(Rec);
}

void TMetafileCanvas::BeginPath() {
  TRecord R(BEGINPATH);
  FImpl->Add(R);
}
void TMetafileCanvas::EndPath() {
  TRecord R(ENDPATH);
  FImpl->Add(R);
}
void TMetafileCanvas::AbortPath() {
  TRecord R(ABORTPATH);
  FImpl->Add(R);
}
void TMetafileCanvas::CloseFigure() {
  TRecord R(CLOSEFIGURE);
  FImpl->Add(R);
}
void TMetafileCanvas::FillPath() {
  TRecord R(FILLPATH);
  // An empty box, here and in the two stroke records: the calls that built the path have already
  // added their points to the picture's bounds.
  R.Rect({0, 0, -1, -1});
  FImpl->Add(R);
}
void TMetafileCanvas::StrokePath() {
  TRecord R(STROKEPATH);
  R.Rect({0, 0, -1, -1});
  FImpl->Add(R);
}
void TMetafileCanvas::StrokeAndFillPath() {
  TRecord R(STROKEANDFILLPATH);
  R.Rect({0, 0, -1, -1});
  FImpl->Add(R);
}

void TMetafileCanvas::ExtTextOutW(int32_t X, int32_t Y, uint32_t Options, const TRect* Rect,
                                  std::u16string_view Text, const int32_t* Dx) {
  TImpl& I = *FImpl;
  if (Text.size() > UINT32_MAX / 8) return;
  if (!I.Measure) {
    // Made at the first text only; one pixel is enough, as it measures and never draws.
    I.Measure = std::make_unique<TDC>(1, 1);
    I.Measure->SetFont(I.Font);
  }
  const TSize Extent = I.Measure->GetTextExtentPoint32W(Text);
  // Alignment is not tracked, so the box reaches the extent on every side of the point.
  const TRect Around{X - Extent.cx, Y - Extent.cy, X + Extent.cx, Y + Extent.cy};
  TRect Bounds = I.Box(Around);
  // The rectangle widens the picture's bounds, while the record's own box covers just the text.
  if (Rect) I.Box(*Rect);
  const uint32_t Chars = uint32_t(Text.size());
  // The fixed part: 8 bytes of type and size, 16 of bounds, 12 of mode and scales, 24 for point,
  // count, string offset and options, then 16 for the rectangle and the offset's 4 make 76.
  const uint32_t OffString = 76;
  // The advances start on a multiple of 4: 5 characters take 10 bytes, rounded to 12, so they
  // begin at 88. An offset of 0 tells that there are none.
  const uint32_t OffDx = Dx ? OffString + (Chars * 2 + 3) / 4 * 4 : 0;
  TRecord R(EXTTEXTOUTW);
  R.Rect(Bounds).U32(1).F32(0).F32(0); // compatible graphics mode, no scaling
  R.I32(X).I32(Y).U32(Chars).U32(OffString).U32(Options);
  R.Rect(Rect ? *Rect : TRect{}).U32(OffDx);
  for (char16_t C : Text)
    R.Raw(&C, 2);
  // Must agree with the rounding in OffDx, or the advances would not lie where the record says.
  R.Pad();
  // Dx, when given, must hold one entry for each UTF-16 unit of Text.
  if (Dx)
    for (uint32_t K = 0; K < Chars; ++K)
      R.I32(Dx[K]);
  I.Add(R);
}

// Writes the whole view as a 32-bit image and lets the record pick out Src. In a view 100 rows
// high, source rows 10 to 30 start at 100 - 30 = 70 from the bottom.
void TMetafileCanvas::StretchPixels(const TRect& Dest, const TPixelView& View, const TRect& Src,
                                    uint32_t Rop) {
  TImpl& I = *FImpl;
  if (!View.Bits || View.Width <= 0 || View.Height <= 0) return;
  // Comes before the byte count, which is computed in 32 bits.
  CheckGraphicSize(View.Width, View.Height);
  const uint32_t Bits = uint32_t(View.Width) * uint32_t(View.Height) * 4;
  // The fixed fields end at 80; the 40-byte bitmap header follows, so pixels start at 120.
  const uint32_t OffBmi = 80, OffBits = OffBmi + 40;
  TRecord R(STRETCHDIBITS);
  R.Rect(I.Box(Dest));
  // The source's top is counted from the bottom row of the bottom-up image.
  R.I32(Dest.Left).I32(Dest.Top).I32(Src.Left).I32(View.Height - Src.Bottom);
  R.I32(Src.Width()).I32(Src.Height());
  R.U32(OffBmi).U32(40).U32(OffBits).U32(Bits).U32(0).U32(Rop);
  R.I32(Dest.Width()).I32(Dest.Height());
  // A positive height marks the image as bottom-up; one plane, 32 bits a pixel, uncompressed.
  R.U32(40).I32(View.Width).I32(View.Height).I16(1).I16(32).U32(0).U32(Bits);
  R.I32(3780).I32(3780).U32(0).U32(0); // 96 pixels per inch
  // Last row first, to match the bottom-up header. Rows are copied singly because Stride can
  // differ from the 4 * Width bytes wanted.
  for (int32_t Y = View.Height - 1; Y >= 0; --Y)
    R.Raw(View.Bits + int64_t(Y) * View.Stride, size_t(View.Width) * 4);
  I.Add(R);
}
