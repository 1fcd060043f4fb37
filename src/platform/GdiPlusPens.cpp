// Pens and custom line caps of the vector graphics stand-in.
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace gpi;

namespace {
// Keeps pens and custom line caps as plain heap objects behind flat functions that return a
// status. A create or clone call hands out an object that the caller gives back to the matching
// delete call; in between, setters store values and getters copy them out. Brushes and caps go in
// and out as copies, so a pen owns its caps and shares none with the caller. Dash style and dash
// array are linked: setting one may rewrite the other. Drawing is not done here, the pen just
// holds what a stroke needs.
TNativePen CopyPen(const TNativePen& P) {
  // Copied field by field because the custom caps are held by unique_ptr, which has no copy. A
  // field added to TNativePen has to be added here too, or clones silently lose it.
  TNativePen C;
  C.Brush = P.Brush;
  C.Width = P.Width;
  C.Unit = P.Unit;
  C.StartCap = P.StartCap, C.EndCap = P.EndCap, C.DashCap = P.DashCap;
  C.Join = P.Join;
  C.MiterLimit = P.MiterLimit;
  C.Alignment = P.Alignment;
  C.Transform = P.Transform;
  C.Dash = P.Dash;
  C.DashOffset = P.DashOffset;
  C.DashArray = P.DashArray;
  C.Compound = P.Compound;
  // Each cap is duplicated, so that deleting the pen or its clone leaves the other's cap alive. A
  // pen without one leaves the clone's pointer null.
  if (P.CustomStart) C.CustomStart = std::make_unique<TNativeCap>(*P.CustomStart);
  if (P.CustomEnd) C.CustomEnd = std::make_unique<TNativeCap>(*P.CustomEnd);
  return C;
}

// Moves a finished pen to the heap for the create and clone calls. It also checks their output
// pointer, which is why they don't do so themselves. When memory runs out, the caller's pointer is
// set to null.
Status NewPen(TNativePen** Out, TNativePen&& P) {
  if (!Out) return InvalidParameter;
  *Out = new (std::nothrow) TNativePen(std::move(P));
  return *Out ? Ok : OutOfMemory;
}

// Gives the pattern of a preset style as alternating dash and gap lengths: DashDot is a dash of 3,
// a gap of 1, a dash of 1, a gap of 1. Solid falls to the default and gets an empty list. The
// lists are static, so the returned reference stays valid.
const std::vector<float>& StyleDashes(DashStyle S) {
  static const std::vector<float> Dash{3, 1}, Dot{1, 1}, DashDot{3, 1, 1, 1},
      DashDotDot{3, 1, 1, 1, 1, 1}, None;
  switch (S) {
  case DashStyleDash:
    return Dash;
  case DashStyleDot:
    return Dot;
  case DashStyleDashDot:
    return DashDot;
  case DashStyleDashDotDot:
    return DashDotDot;
  default:
    return None;
  }
}
} // namespace

// Returns from the function that uses it when the condition fails, so it must come before the
// first access through the pointers. It takes any condition, and the cap functions use it as well.
// The closing semicolon comes from the place of use.
#define KV_PEN_CHECK(P)                                                                            \
  if (!(P)) return InvalidParameter

Status GdipCreatePen1(uint32_t Color, float Width, int32_t Unit, TNativePen** Pen) {
  TNativePen P;
  // The colour goes into a default brush, the same form that GdipSetPenColor produces.
  P.Brush.Color = Color;
  P.Width = Width;
  P.Unit = Unit;
  return NewPen(Pen, std::move(P));
}

Status GdipCreatePen2(const TNativeBrush* Brush, float Width, int32_t Unit, TNativePen** Pen) {
  if (!Brush) return InvalidParameter;
  TNativePen P;
  // The brush is assigned by value, so the pen keeps no pointer to the caller's brush object.
  P.Brush = *Brush;
  P.Width = Width;
  P.Unit = Unit;
  return NewPen(Pen, std::move(P));
}

Status GdipClonePen(TNativePen* Pen, TNativePen** Clone) {
  // CopyPen dereferences the pen, so null has to be turned away first. A null Clone is caught
  // later, in NewPen.
  KV_PEN_CHECK(Pen);
  return NewPen(Clone, CopyPen(*Pen));
}

// Frees the pen together with the custom caps it owns. Null is harmless to delete but is reported
// as InvalidParameter.
Status GdipDeletePen(TNativePen* Pen) {
  delete Pen;
  return Pen ? Ok : InvalidParameter;
}

Status GdipSetPenWidth(TNativePen* Pen, float Width) {
  KV_PEN_CHECK(Pen);
  Pen->Width = Width;
  return Ok;
}
Status GdipGetPenWidth(TNativePen* Pen, float* Width) {
  KV_PEN_CHECK(Pen && Width);
  *Width = Pen->Width;
  return Ok;
}
Status GdipSetPenLineCap197819(TNativePen* Pen, int32_t Start, int32_t End, int32_t Dash) {
  KV_PEN_CHECK(Pen);
  Pen->StartCap = Start, Pen->EndCap = End, Pen->DashCap = Dash;
  return Ok;
}
Status GdipSetPenStartCap(TNativePen* Pen, int32_t Cap) {
  KV_PEN_CHECK(Pen);
  Pen->StartCap = Cap;
  return Ok;
}
Status GdipSetPenEndCap(TNativePen* Pen, int32_t Cap) {
  KV_PEN_CHECK(Pen);
  Pen->EndCap = Cap;
  return Ok;
}
Status GdipSetPenDashCap197819(TNativePen* Pen, int32_t Cap) {
  KV_PEN_CHECK(Pen);
  Pen->DashCap = Cap;
  return Ok;
}
Status GdipGetPenStartCap(TNativePen* Pen, int32_t* Cap) {
  KV_PEN_CHECK(Pen && Cap);
  *Cap = Pen->StartCap;
  return Ok;
}
Status GdipGetPenEndCap(TNativePen* Pen, int32_t* Cap) {
  KV_PEN_CHECK(Pen && Cap);
  *Cap = Pen->EndCap;
  return Ok;
}
Status GdipGetPenDashCap197819(TNativePen* Pen, int32_t* Cap) {
  KV_PEN_CHECK(Pen && Cap);
  *Cap = Pen->DashCap;
  return Ok;
}
Status GdipSetPenLineJoin(TNativePen* Pen, LineJoin Join) {
  KV_PEN_CHECK(Pen);
  Pen->Join = Join;
  return Ok;
}
Status GdipGetPenLineJoin(TNativePen* Pen, LineJoin* Join) {
  KV_PEN_CHECK(Pen && Join);
  *Join = Pen->Join;
  return Ok;
}
// No cap takes the custom cap away and leaves a flat end.
Status GdipSetPenCustomStartCap(TNativePen* Pen, const TNativeCap* Cap) {
  KV_PEN_CHECK(Pen);
  // The pen takes its own copy, so the caller still owns Cap and may delete it straight away. The
  // assignment frees the cap that was set before.
  Pen->CustomStart = Cap ? std::make_unique<TNativeCap>(*Cap) : nullptr;
  // Changed along with the pointer, so that the cap kind and the stored cap agree after this call.
  Pen->StartCap = Cap ? LineCapCustom : LineCapFlat;
  return Ok;
}
Status GdipSetPenCustomEndCap(TNativePen* Pen, const TNativeCap* Cap) {
  KV_PEN_CHECK(Pen);
  // Same ownership as for the start cap: a copy goes in and the previous one is freed.
  Pen->CustomEnd = Cap ? std::make_unique<TNativeCap>(*Cap) : nullptr;
  Pen->EndCap = Cap ? LineCapCustom : LineCapFlat;
  return Ok;
}
// Hands out a fresh copy that the caller releases with GdipDeleteCustomLineCap; changing it does
// not affect the pen. A pen without a custom start cap gives null and Ok.
Status GdipGetPenCustomStartCap(TNativePen* Pen, TNativeCap** Cap) {
  KV_PEN_CHECK(Pen && Cap);
  *Cap = Pen->CustomStart ? new (std::nothrow) TNativeCap(*Pen->CustomStart) : nullptr;
  return Ok;
}
Status GdipGetPenCustomEndCap(TNativePen* Pen, TNativeCap** Cap) {
  KV_PEN_CHECK(Pen && Cap);
  *Cap = Pen->CustomEnd ? new (std::nothrow) TNativeCap(*Pen->CustomEnd) : nullptr;
  return Ok;
}
Status GdipSetPenMiterLimit(TNativePen* Pen, float Limit) {
  KV_PEN_CHECK(Pen);
  // Limits below 1 are raised to 1, so 0.5 reads back as 1 while 10 stays 10. With this argument
  // order NaN also ends up as 1.
  Pen->MiterLimit = std::max(1.0f, Limit);
  return Ok;
}
Status GdipGetPenMiterLimit(TNativePen* Pen, float* Limit) {
  KV_PEN_CHECK(Pen && Limit);
  *Limit = Pen->MiterLimit;
  return Ok;
}
Status GdipSetPenMode(TNativePen* Pen, PenAlignment Mode) {
  KV_PEN_CHECK(Pen);
  Pen->Alignment = Mode;
  return Ok;
}
Status GdipGetPenMode(TNativePen* Pen, PenAlignment* Mode) {
  KV_PEN_CHECK(Pen && Mode);
  *Mode = Pen->Alignment;
  return Ok;
}
Status GdipSetPenTransform(TNativePen* Pen, const TNativeMatrix* Matrix) {
  KV_PEN_CHECK(Pen && Matrix);
  Pen->Transform = *Matrix;
  return Ok;
}
Status GdipGetPenTransform(TNativePen* Pen, TNativeMatrix* Matrix) {
  KV_PEN_CHECK(Pen && Matrix);
  *Matrix = Pen->Transform;
  return Ok;
}
Status GdipResetPenTransform(TNativePen* Pen) {
  KV_PEN_CHECK(Pen);
  Pen->Transform = {};
  return Ok;
}
// Order combines the new matrix with the stored one on the side that O selects and supplies the
// status. The translate, scale and rotate calls below build their matrix and go the same way.
Status GdipMultiplyPenTransform(TNativePen* Pen, const TNativeMatrix* Matrix, MatrixOrder O) {
  KV_PEN_CHECK(Pen && Matrix);
  return Order(Pen->Transform, ToAffine(*Matrix), O);
}
Status GdipTranslatePenTransform(TNativePen* Pen, float Dx, float Dy, MatrixOrder O) {
  KV_PEN_CHECK(Pen);
  // The six numbers are the 2x2 part first and the translation last.
  return Order(Pen->Transform, {1, 0, 0, 1, Dx, Dy}, O);
}
Status GdipScalePenTransform(TNativePen* Pen, float Sx, float Sy, MatrixOrder O) {
  KV_PEN_CHECK(Pen);
  return Order(Pen->Transform, {Sx, 0, 0, Sy, 0, 0}, O);
}
Status GdipRotatePenTransform(TNativePen* Pen, float Angle, MatrixOrder O) {
  KV_PEN_CHECK(Pen);
  // Angle is in degrees. 90 gives about {0, 1, -1, 0, 0, 0}, computed in double to keep rounding
  // small.
  double R = double(Angle) * M_PI / 180;
  return Order(Pen->Transform, {std::cos(R), std::sin(R), -std::sin(R), std::cos(R), 0, 0}, O);
}
Status GdipGetPenFillType(TNativePen* Pen, int32_t* Type) {
  KV_PEN_CHECK(Pen && Type);
  *Type = Pen->Brush.Type;
  return Ok;
}
Status GdipSetPenColor(TNativePen* Pen, uint32_t Color) {
  KV_PEN_CHECK(Pen);
  // The whole brush is replaced first, so nothing of an earlier gradient or texture remains beside
  // the new colour.
  Pen->Brush = TNativeBrush{};
  Pen->Brush.Color = Color;
  return Ok;
}
Status GdipGetPenColor(TNativePen* Pen, uint32_t* Color) {
  KV_PEN_CHECK(Pen && Color);
  // Other brush types have no single colour to report; Color is left unwritten for them.
  if (Pen->Brush.Type != BrushTypeSolidColor) return WrongState;
  *Color = Pen->Brush.Color;
  return Ok;
}
Status GdipSetPenBrushFill(TNativePen* Pen, const TNativeBrush* Brush) {
  KV_PEN_CHECK(Pen && Brush);
  Pen->Brush = *Brush;
  return Ok;
}
// The caller gets a separate brush object and has to release it. Later changes to the pen's brush
// do not reach it.
Status GdipGetPenBrushFill(TNativePen* Pen, TNativeBrush** Brush) {
  KV_PEN_CHECK(Pen && Brush);
  *Brush = new (std::nothrow) TNativeBrush(Pen->Brush);
  return *Brush ? Ok : OutOfMemory;
}
Status GdipGetPenDashStyle(TNativePen* Pen, DashStyle* Style) {
  KV_PEN_CHECK(Pen && Style);
  *Style = Pen->Dash;
  return Ok;
}
Status GdipSetPenDashStyle(TNativePen* Pen, DashStyle Style) {
  // The range test relies on the style values running without gaps from solid to custom.
  KV_PEN_CHECK(Pen && Style >= DashStyleSolid && Style <= DashStyleCustom);
  Pen->Dash = Style;
  // Presets overwrite the array, and solid empties it. Custom keeps what is there: after
  // DashStyleDash a switch to custom still has 3, 1.
  if (Style != DashStyleCustom) Pen->DashArray = StyleDashes(Style);
  return Ok;
}
Status GdipGetPenDashOffset(TNativePen* Pen, float* Offset) {
  KV_PEN_CHECK(Pen && Offset);
  *Offset = Pen->DashOffset;
  return Ok;
}
Status GdipSetPenDashOffset(TNativePen* Pen, float Offset) {
  KV_PEN_CHECK(Pen);
  Pen->DashOffset = Offset;
  return Ok;
}
Status GdipSetPenDashArray(TNativePen* Pen, const float* Dashes, int32_t Count) {
  KV_PEN_CHECK(Pen && Dashes && Count > 0);
  // All lengths are checked before the pen is touched, so a refused array leaves the old pattern
  // in place. The negated test turns away NaN as well as zero and negative lengths.
  for (int32_t i = 0; i < Count; ++i)
    if (!(Dashes[i] > 0)) return InvalidParameter;
  Pen->DashArray.assign(Dashes, Dashes + Count);
  // Without this the pen would still report its former preset although the pattern is now the
  // caller's.
  Pen->Dash = DashStyleCustom;
  return Ok;
}
Status GdipGetPenDashCount(TNativePen* Pen, int32_t* Count) {
  KV_PEN_CHECK(Pen && Count);
  *Count = int32_t(Pen->DashArray.size());
  return Ok;
}
Status GdipGetPenDashArray(TNativePen* Pen, float* Dashes, int32_t Count) {
  KV_PEN_CHECK(Pen && Dashes);
  // A larger buffer is fine; entries past the pattern stay unwritten. A solid pen set through
  // GdipSetPenDashStyle has none, so even Count 0 succeeds.
  if (Count < int32_t(Pen->DashArray.size())) return InsufficientBuffer;
  std::copy(Pen->DashArray.begin(), Pen->DashArray.end(), Dashes);
  return Ok;
}
Status GdipSetPenCompoundArray(TNativePen* Pen, const float* Values, int32_t Count) {
  // Values come in pairs, the start and end of each stripe across the pen's width, hence the even
  // count.
  KV_PEN_CHECK(Pen && Values && Count >= 2 && Count % 2 == 0);
  // Values must lie in 0 to 1 and not decrease; equal neighbours pass. For example 0, 0.3, 0.7, 1
  // makes two stripes with a gap between them. The pen is unchanged if one value is refused.
  for (int32_t i = 0; i < Count; ++i)
    if (Values[i] < 0 || Values[i] > 1 || (i && Values[i] < Values[i - 1])) return InvalidParameter;
  Pen->Compound.assign(Values, Values + Count);
  return Ok;
}
Status GdipGetPenCompoundCount(TNativePen* Pen, int32_t* Count) {
  KV_PEN_CHECK(Pen && Count);
  *Count = int32_t(Pen->Compound.size());
  return Ok;
}
Status GdipGetPenCompoundArray(TNativePen* Pen, float* Values, int32_t Count) {
  KV_PEN_CHECK(Pen && Values);
  // Same contract as the dash array: ask for the count first, then pass a buffer of at least that
  // many values.
  if (Count < int32_t(Pen->Compound.size())) return InsufficientBuffer;
  std::copy(Pen->Compound.begin(), Pen->Compound.end(), Values);
  return Ok;
}

Status GdipCreateCustomLineCap(const TNativePath* FillPath, const TNativePath* StrokePath,
                               int32_t BaseCap, float BaseInset, TNativeCap** Cap) {
  // One of the two paths is enough, the other then stays empty in the cap.
  if (!Cap || (!FillPath && !StrokePath)) return InvalidParameter;
  // Filled on the stack and moved to the heap at the end. The paths are copied, so the caller
  // keeps its own.
  TNativeCap C;
  if (FillPath) C.FillPath = *FillPath;
  if (StrokePath) C.StrokePath = *StrokePath;
  C.BaseCap = BaseCap;
  C.BaseInset = BaseInset;
  *Cap = new (std::nothrow) TNativeCap(std::move(C));
  return *Cap ? Ok : OutOfMemory;
}
Status GdipCloneCustomLineCap(TNativeCap* Cap, TNativeCap** Clone) {
  if (!Cap || !Clone) return InvalidParameter;
  *Clone = new (std::nothrow) TNativeCap(*Cap);
  return *Clone ? Ok : OutOfMemory;
}
// Pens that were given this cap hold their own copies, so deleting it does not disturb them.
Status GdipDeleteCustomLineCap(TNativeCap* Cap) {
  delete Cap;
  return Cap ? Ok : InvalidParameter;
}
// These are the caps of the lines in the cap's own stroke path, separate from the caps of the pen
// that carries it.
Status GdipSetCustomLineCapStrokeCaps(TNativeCap* Cap, int32_t Start, int32_t End) {
  KV_PEN_CHECK(Cap);
  Cap->StartCap = Start, Cap->EndCap = End;
  return Ok;
}
Status GdipGetCustomLineCapStrokeCaps(TNativeCap* Cap, int32_t* Start, int32_t* End) {
  KV_PEN_CHECK(Cap && Start && End);
  *Start = Cap->StartCap, *End = Cap->EndCap;
  return Ok;
}
Status GdipSetCustomLineCapStrokeJoin(TNativeCap* Cap, LineJoin Join) {
  KV_PEN_CHECK(Cap);
  Cap->Join = Join;
  return Ok;
}
Status GdipGetCustomLineCapStrokeJoin(TNativeCap* Cap, LineJoin* Join) {
  KV_PEN_CHECK(Cap && Join);
  *Join = Cap->Join;
  return Ok;
}
Status GdipSetCustomLineCapBaseCap(TNativeCap* Cap, int32_t BaseCap) {
  KV_PEN_CHECK(Cap);
  Cap->BaseCap = BaseCap;
  return Ok;
}
Status GdipGetCustomLineCapBaseCap(TNativeCap* Cap, int32_t* BaseCap) {
  KV_PEN_CHECK(Cap && BaseCap);
  *BaseCap = Cap->BaseCap;
  return Ok;
}
Status GdipSetCustomLineCapBaseInset(TNativeCap* Cap, float Inset) {
  KV_PEN_CHECK(Cap);
  Cap->BaseInset = Inset;
  return Ok;
}
Status GdipGetCustomLineCapBaseInset(TNativeCap* Cap, float* Inset) {
  KV_PEN_CHECK(Cap && Inset);
  *Inset = Cap->BaseInset;
  return Ok;
}
Status GdipSetCustomLineCapWidthScale(TNativeCap* Cap, float Scale) {
  KV_PEN_CHECK(Cap);
  Cap->WidthScale = Scale;
  return Ok;
}
Status GdipGetCustomLineCapWidthScale(TNativeCap* Cap, float* Scale) {
  KV_PEN_CHECK(Cap && Scale);
  *Scale = Cap->WidthScale;
  return Ok;
}
