// Plays enhanced metafile records onto a device context.
#include "platform/Metafile.h"
#include "platform/MetafileRecords.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

using namespace emf;

namespace {

// One slot of the record-built object table. Kind tells which of the three specs counts; a slot
// that is None, because it was never filled or was deleted, selects nothing.
struct TObject {
  enum TKind { None, Pen, Brush, Font } Kind = None;
  TPenSpec PenSpec;
  TBrushSpec BrushSpec;
  TFontSpec FontSpec;
};

// Style 1 paints nothing and style 2 is a hatch if its number is in range. Any other style, or a
// hatch number past HS_DIAGCROSS, falls back to a solid brush of the same colour.
TBrushSpec BrushOf(uint32_t Style, TColor Color, uint32_t Hatch) {
  if (Style == 1) return TBrushSpec::Clear();
  if (Style == 2 && Hatch <= HS_DIAGCROSS) return TBrushSpec::Hatched(THatchStyle(Hatch), Color);
  return TBrushSpec::Solid(Color);
}

// Width 0 or 1 keeps the style as given; a solid pen of width 3 gets the PS_GEOMETRIC bit added.
// Callers that must keep the recorded type bits have to set Style again afterwards, as
// EXTCREATEPEN does.
TPenSpec PenOf(uint32_t Style, double Width, TColor Color) {
  TPenSpec P;
  P.Style = Style;
  P.Width = Width;
  P.Color = Color;
  // A plain pen wider than a pixel scales with the drawing.
  if ((Style & PS_TYPE_MASK) == PS_COSMETIC && Width > 1) P.Style |= PS_GEOMETRIC;
  return P;
}

// Holds the playback state between records. The order of calls is constructor, Valid, Begin, Play
// for each record, End. The device context only ever receives the finished product of the
// transforms, so the page mapping and world transform of the records are kept here and multiplied
// anew after each change.
class TPlayer {
public:
  // Builds FBase, which carries the recorded frame onto Rect. A frame from 20 to 220 shown at 10
  // to 110 gives a scale of 0.5 and an offset of 10 - 20 * 0.5 = 0, so 20 lands on 10 and 220 on
  // 110. An empty frame would divide by zero, so it leaves FValid false.
  TPlayer(TDC& DC, std::span<const uint8_t> Header, const TRect& Rect) : FDC(DC) {
    // Must be read before the first UpdateTransform, which replaces the world transform of the
    // device context.
    FCallerWorld = DC.GetWorldTransform();
    FHandleLimit = HandleLimitOf(Header);
    const TFrameOnDevice F = FrameOnDevice(Header);
    if (F.Empty()) return;
    const double X0 = F.X0, Y0 = F.Y0, X1 = F.X1, Y1 = F.Y1;
    FBase.eM11 = (double(Rect.Right) - Rect.Left) / (X1 - X0);
    FBase.eM22 = (double(Rect.Bottom) - Rect.Top) / (Y1 - Y0);
    FBase.eDx = Rect.Left - X0 * FBase.eM11;
    FBase.eDy = Rect.Top - Y0 * FBase.eM22;
    FValid = true;
  }

  bool Valid() const { return FValid; }

  // Saves the caller's state first, then sets the defaults that the records build on. Without the
  // reset, a picture that never selects a pen or font would be drawn with whatever the caller had
  // selected.
  void Begin() {
    FCallerClip = FDC.GetClipRgn();
    FCallerLevel = FDC.SaveDC();
    FDC.SetPen(TPenSpec{});
    FDC.SetBrush(TBrushSpec::Solid(clWhite));
    FDC.SetFont(TFontSpec{});
    FDC.SetTextColor(clBlack);
    FDC.SetBkColor(clWhite);
    FDC.SetBkMode(OPAQUE);
    FDC.SetTextAlign(TA_LEFT | TA_TOP);
    FDC.SetROP2(R2_COPYPEN);
    FDC.SetPolyFillMode(ALTERNATE);
    UpdateTransform();
  }

  // Restores to the level that Begin got rather than one step back, because SAVEDC records without
  // a matching RESTOREDC may have left further levels on top.
  void End() {
    if (FPathOpen) FDC.AbortPath();
    FDC.RestoreDC(FCallerLevel);
  }

  void Play(uint32_t Type, std::span<const uint8_t> R);

private:
  static bool Finite(const TXForm& X) {
    return std::isfinite(X.eM11) && std::isfinite(X.eM12) && std::isfinite(X.eM21) &&
           std::isfinite(X.eM22) && std::isfinite(X.eDx) && std::isfinite(X.eDy);
  }

  // Points pass through the left factor first: world, page, frame mapping, then the caller's
  // transform. With a page scale of 2 and a frame mapping of 0.5 plus 10, x = 30 becomes 60 and
  // then 40. A product that is not finite is not applied, but FWorld and FPage keep their values,
  // so a later record can bring it back into range. Call this after every change to either of
  // them.
  void UpdateTransform() {
    TXForm X = MultiplyXForm(FWorld, FPage.Transform());
    X = MultiplyXForm(MultiplyXForm(X, FBase), FCallerWorld);
    if (Finite(X)) FDC.SetWorldTransform(X);
  }

  // The table grows as objects are made, up to the header's count.
  TObject* ObjectAt(uint32_t Index) {
    // Index 0 stands for the metafile itself and is never an object. A header count of 5 therefore
    // allows the indices 1 to 4.
    if (Index < 1 || Index >= FHandleLimit) return nullptr;
    // Growing may move the table, so a pointer from an earlier call must not be used after another
    // call to ObjectAt.
    if (Index >= FObjects.size()) FObjects.resize(size_t(Index) + 1);
    return &FObjects[Index];
  }

  // Stock pens get width 0, so PenOf leaves them cosmetic. An index that names no stock object
  // changes nothing.
  void SelectStock(uint32_t Index) {
    const TStockObject O = StockObjectOf(Index);
    if (O.Kind == TStockObject::Brush)
      FDC.SetBrush(O.Style == BS_NULL ? TBrushSpec::Clear() : TBrushSpec::Solid(O.Color));
    else if (O.Kind == TStockObject::Pen)
      FDC.SetPen(PenOf(uint32_t(O.Style), 0, O.Color));
    else if (O.Kind == TStockObject::Font)
      FDC.SetFont(TFontSpec{});
  }

  void PlayClip(std::span<const uint8_t> R);
  void PlayPoly(uint32_t Type, std::span<const uint8_t> R, bool Short);
  void PlayPolyPoly(uint32_t Type, std::span<const uint8_t> R, bool Short);
  void PlayText(std::span<const uint8_t> R);
  void PlayDib(std::span<const uint8_t> R);
  void PlayAlphaBlend(std::span<const uint8_t> R);
  void CreateFont(std::span<const uint8_t> R);

  // Not owned; it must outlive the player.
  TDC& FDC;
  bool FValid = false;
  bool FPathOpen = false;
  int32_t FCallerLevel = 0;
  // FCallerWorld and FBase stay fixed after construction; FWorld follows the world transform
  // records.
  TXForm FCallerWorld, FBase, FWorld;
  TPageMapping FPage;
  // Runs in step with the SAVEDC levels of the device context: each entry holds the mapping and
  // world transform to bring back when that level is restored.
  std::vector<std::pair<TPageMapping, TXForm>> FSaved;
  std::vector<TObject> FObjects;
  uint32_t FHandleLimit = 0;
  std::optional<Region> FCallerClip; // the records' clip stays inside it
};

// The region is in device units of the recording: it goes through the frame's mapping only.
void TPlayer::PlayClip(std::span<const uint8_t> R) {
  if (R.size() < 16) return;
  const uint32_t Bytes = U32(R, 8), Mode = U32(R, 12);
  const Region* Caller = FCallerClip ? &*FCallerClip : nullptr;
  if (Bytes == 0) {
    // A copy without region data removes the records' clip, which means going back to the caller's
    // clip, or to none if the caller had none. Other modes without data are ignored.
    if (Mode == RGN_COPY) FDC.SelectClipRgn(Caller);
    return;
  }
  // The region data starts at offset 16 with a 32-byte header, followed by rectangles of 16 bytes
  // each.
  if (Mode < RGN_AND || Mode > RGN_COPY || Bytes < 32 || Bytes > R.size() - 16) return;
  const uint32_t Count = U32(R, 16 + 8);
  // Dividing the space avoids overflow in Count * 16. With Bytes = 64, at most (64 - 32) / 16 = 2
  // rectangles are accepted.
  if (Count > (Bytes - 32) / 16) return;
  const TXForm Shown = FDC.GetWorldTransform();
  // The transform is set for a moment only to learn the full mapping to the device without the
  // records' page and world transforms. The one in use is put back before anything is drawn.
  if (!FDC.SetWorldTransform(MultiplyXForm(FBase, FCallerWorld))) return;
  const TXForm M = FDC.GetLogicalToDevice();
  FDC.SetWorldTransform(Shown);
  auto Map = [&M](double X, double Y) {
    // Clamping to 2e9 comes before rounding, so the result fits a 32-bit integer.
    return TPoint{int32_t(std::lrint(std::clamp(X * M.eM11 + Y * M.eM21 + M.eDx, -2e9, 2e9))),
                  int32_t(std::lrint(std::clamp(X * M.eM12 + Y * M.eM22 + M.eDy, -2e9, 2e9)))};
  };
  std::vector<TRect> Rects;
  Rects.reserve(Count);
  for (uint32_t I = 0; I < Count; ++I) {
    const TRect Q = RectAt(R, 16 + 32 + 16 * size_t(I));
    const TPoint A = Map(Q.Left, Q.Top), B = Map(Q.Right, Q.Bottom);
    // A mirrored mapping swaps the corners, so they are sorted again: with scale -1 and offset
    // 100, the edges 10 and 30 become 90 and 70 and are stored as 70 and 90.
    Rects.push_back(
        {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)});
  }
  Region Rgn = Region::FromRects(Rects.data(), Rects.size());
  if (Mode == RGN_COPY) {
    // A copy replaces the whole clip, so the caller's region has to be intersected in by hand.
    if (Caller) Rgn = Rgn & *Caller;
    FDC.SelectClipRgn(&Rgn);
  } else {
    FDC.ExtSelectClipRgn(&Rgn, TRegionOp(Mode));
  }
}

// The 16-bit and 32-bit forms differ only in how the points are read; afterwards both share one
// call. The count is at offset 24 and the points follow at 28, and a count that does not fit skips
// the record.
void TPlayer::PlayPoly(uint32_t Type, std::span<const uint8_t> R, bool Short) {
  if (R.size() < 28) return;
  std::vector<TPoint> P;
  if (!ReadRecordPoints(R, 28, U32(R, 24), Short, P)) return;
  switch (Type) {
  case POLYBEZIER:
  case POLYBEZIER16:
    FDC.PolyBezier(P.data(), P.size());
    break;
  case POLYGON:
  case POLYGON16:
    FDC.Polygon(P.data(), P.size());
    break;
  case POLYLINE:
  case POLYLINE16:
    FDC.Polyline(P.data(), P.size());
    break;
  case POLYBEZIERTO:
  case POLYBEZIERTO16:
    FDC.PolyBezierTo(P.data(), P.size());
    break;
  case POLYLINETO:
  case POLYLINETO16:
    FDC.PolylineTo(P.data(), P.size());
    break;
  }
}

void TPlayer::PlayPolyPoly(uint32_t Type, std::span<const uint8_t> R, bool Short) {
  std::vector<int32_t> Counts;
  std::vector<TPoint> P;
  // This has checked that the counts add up to the number of points, so the calls below stay
  // within P.
  if (!ReadRecordParts(R, Short, Counts, P)) return;
  if (Type == POLYPOLYGON || Type == POLYPOLYGON16)
    FDC.PolyPolygon(P.data(), Counts.data(), Counts.size());
  else
    FDC.PolyPolyline(P.data(), Counts.data(), Counts.size());
}

// The handle is at offset 8 and the font description fills 12 to 104, the last 64 bytes being the
// face name in UTF-16. The length check up front covers the direct indexing into R below.
void TPlayer::CreateFont(std::span<const uint8_t> R) {
  if (R.size() < 104) return;
  TObject* O = ObjectAt(U32(R, 8));
  if (!O) return;
  TFontSpec F;
  F.Height = I32(R, 12);
  F.Width = I32(R, 16);
  F.Escapement = I32(R, 20);
  F.Orientation = I32(R, 24);
  // Weight 0 means no preference and becomes the normal weight, 400.
  F.Weight = I32(R, 28) == 0 ? 400 : I32(R, 28);
  F.Italic = R[32] != 0;
  F.Underline = R[33] != 0;
  F.StrikeOut = R[34] != 0;
  F.CharSet = R[35];
  std::string Face;
  // The name ends at the first zero, or after 32 units if there is none.
  for (size_t I = 0; I < 32; ++I) {
    const char16_t C = char16_t(R[40 + 2 * I] | (R[41 + 2 * I] << 8));
    if (C == 0) break;
    AppendUtf8(Face, (C >= 0xD800 && C <= 0xDFFF) ? U'\uFFFD' : char32_t(C));
  }
  if (!Face.empty()) F.FaceName = Face;
  *O = TObject{TObject::Font, {}, {}, F};
}

void TPlayer::PlayText(std::span<const uint8_t> R) {
  TTextRecord T;
  if (!ReadTextRecord(R, T)) return;
  // The box is passed on only when an option uses it; otherwise its fields need not hold anything
  // meaningful.
  const bool UseBox = (T.Options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
  FDC.ExtTextOutW(T.X, T.Y, T.Options, UseBox ? &T.Box : nullptr, T.Text,
                  T.Dx.empty() ? nullptr : T.Dx.data());
}

// A device-independent bitmap of a record, as top-down 0xAARRGGBB pixels.
struct TDib {
  std::vector<uint32_t> Pixels;
  int32_t Width = 0, Height = 0;
  // Tells how the source rows were stored. Pixels is already top-down; PlayDib needs this to
  // convert the source rectangle.
  bool BottomUp = false;
};

// Reads the bitmap of a record; with KeepAlpha a 32-bit bitmap keeps its alpha byte, otherwise
// every pixel is opaque.
bool ReadDib(std::span<const uint8_t> R, uint32_t OffBmi, uint32_t CbBmi, uint32_t OffBits,
             uint32_t CbBits, bool KeepAlpha, TDib& Out) {
  // Offset and size are compared by subtraction because their 32-bit sum could wrap around and
  // pass the test.
  if (OffBmi > R.size() || CbBmi > R.size() - OffBmi || CbBmi < 40) return false;
  if (OffBits > R.size() || CbBits > R.size() - OffBits) return false;
  auto Bmi = R.subspan(OffBmi, CbBmi);
  const uint32_t HeaderSize = U32(Bmi, 0);
  const int32_t W = I32(Bmi, 4), RawH = I32(Bmi, 8);
  const uint16_t Bits = uint16_t(Bmi[14] | (Bmi[15] << 8));
  const uint32_t Compression = U32(Bmi, 16), ClrUsed = U32(Bmi, 32);
  // A negative height marks a top-down bitmap. INT32_MIN is refused because its negation does not
  // fit.
  if (HeaderSize < 40 || HeaderSize > CbBmi || W <= 0 || RawH == 0 || RawH == INT32_MIN)
    return false;
  if (Compression != 0 && !(Compression == 3 && (Bits == 16 || Bits == 32))) return false;
  if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32) return false;
  const bool BottomUp = RawH > 0;
  const int32_t H = BottomUp ? RawH : -RawH;
  try {
    // Runs before the pixels are allocated. The exception becomes a false result, so an oversized
    // bitmap costs one record; let through, it would end the whole playback.
    CheckGraphicSize(W, H);
  } catch (const EInvalidGraphic&) {
    return false;
  }
  std::vector<uint32_t> Palette;
  if (Bits <= 8) {
    // Zero colours used means a full table: 16 entries at 4 bits. A larger count than the depth
    // can address is cut to that size.
    const uint32_t Entries = ClrUsed ? std::min<uint32_t>(ClrUsed, 1u << Bits) : 1u << Bits;
    size_t Off = HeaderSize;
    if (Entries > (CbBmi - Off) / 4) return false;
    for (uint32_t I = 0; I < Entries; ++I, Off += 4)
      Palette.push_back(U32(Bmi, Off) & 0xFFFFFF);
  }
  // Rows are padded to 4 bytes. Five pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 gives
  // 16 bytes for 15 bytes of data.
  const uint64_t RowSize = (uint64_t(W) * Bits + 31) / 32 * 4;
  if (RowSize * uint64_t(H) > CbBits) return false;
  auto Src = R.subspan(OffBits, CbBits);
  const bool Alpha = KeepAlpha && Bits == 32;
  Out.Pixels.assign(size_t(W) * size_t(H), 0);
  Out.Width = W, Out.Height = H, Out.BottomUp = BottomUp;
  for (int32_t Y = 0; Y < H; ++Y) {
    // For a bottom-up bitmap of height 3, output row 0 is read from stored row 2.
    const uint8_t* Row = Src.data() + RowSize * uint64_t(BottomUp ? H - 1 - Y : Y);
    uint32_t* Line = Out.Pixels.data() + size_t(Y) * size_t(W);
    for (int32_t X = 0; X < W; ++X) {
      uint32_t V = 0;
      switch (Bits) {
      case 1:
      case 4:
      case 8: {
        const size_t Bit = size_t(X) * Bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, X = 2 starts at bit 8 and takes
        // byte 1 shifted by 4; X = 3 starts at bit 12 and takes the same byte unshifted.
        const uint32_t Index = (Row[Bit / 8] >> (8 - Bits - Bit % 8)) & ((1u << Bits) - 1);
        // The palette may be shorter than the depth allows; an index past its end becomes black.
        V = Index < Palette.size() ? Palette[Index] : 0;
        break;
      }
      case 16: {
        const uint32_t P = Row[2 * X] | (Row[2 * X + 1] << 8);
        const uint32_t R5 = (P >> 10) & 31, G5 = (P >> 5) & 31, B5 = P & 31;
        // Stretches 5 bits to 8 with rounding: 31 becomes 255, and 16 becomes (4080 + 15) / 31 =
        // 132.
        V = (((R5 * 255 + 15) / 31) << 16) | (((G5 * 255 + 15) / 31) << 8) | ((B5 * 255 + 15) / 31);
        break;
      }
      case 24:
        V = Row[3 * X] | (Row[3 * X + 1] << 8) | (Row[3 * X + 2] << 16);
        break;
      default:
        V = Row[4 * X] | (Row[4 * X + 1] << 8) | (Row[4 * X + 2] << 16) |
            (Alpha ? uint32_t(Row[4 * X + 3]) << 24 : 0);
        break;
      }
      Line[X] = Alpha ? V : 0xFF000000u | V;
    }
  }
  return true;
}

void TPlayer::PlayDib(std::span<const uint8_t> R) {
  if (R.size() < 80) return;
  const int32_t XDest = I32(R, 24), YDest = I32(R, 28), XSrc = I32(R, 32), YSrc = I32(R, 36);
  const int32_t CxSrc = I32(R, 40), CySrc = I32(R, 44);
  const uint32_t OffBmi = U32(R, 48), CbBmi = U32(R, 52), OffBits = U32(R, 56), CbBits = U32(R, 60),
                 Rop = U32(R, 68);
  const int32_t CxDest = I32(R, 72), CyDest = I32(R, 76);
  TDib D;
  if (!ReadDib(R, OffBmi, CbBmi, OffBits, CbBits, false, D)) return;
  TPixelView View{reinterpret_cast<const uint8_t*>(D.Pixels.data()), D.Width, D.Height, D.Width * 4,
                  false};
  // Record fields may lie anywhere in the integer range: combined in 64 bits and clamped.
  const int32_t Top = SaturateToInt32(D.BottomUp ? int64_t(D.Height) - YSrc - CySrc : YSrc);
  FDC.StretchPixels(Bounds(XDest, YDest, CxDest, CyDest), View, Bounds(XSrc, Top, CxSrc, CySrc),
                    Rop);
}

// A bitmap blended over the picture: per-pixel premultiplied alpha (AlphaFormat 1) and a
// constant alpha for the whole bitmap.
void TPlayer::PlayAlphaBlend(std::span<const uint8_t> R) {
  if (R.size() < 108) return;
  const int32_t XDest = I32(R, 24), YDest = I32(R, 28), CxDest = I32(R, 32), CyDest = I32(R, 36);
  const uint32_t Blend = U32(R, 40);
  const int32_t XSrc = I32(R, 44), YSrc = I32(R, 48);
  const uint32_t OffBmi = U32(R, 84), CbBmi = U32(R, 88), OffBits = U32(R, 92), CbBits = U32(R, 96);
  const int32_t CxSrc = I32(R, 100), CySrc = I32(R, 104);
  // The blend word holds the operation in its lowest byte, the constant alpha in bits 16 to 23 and
  // the format above that: 0x01800000 is operation 0, constant 128, per-pixel alpha.
  const uint32_t Constant = (Blend >> 16) & 255;
  const bool PerPixel = ((Blend >> 24) & 1) != 0;
  // A constant of 0 would leave the picture unchanged, so the bitmap is not even decoded.
  if ((Blend & 0xFF) != 0 || Constant == 0) return; // only "over" is defined
  TDib D;
  if (!ReadDib(R, OffBmi, CbBmi, OffBits, CbBits, PerPixel, D)) return;
  if (Constant != 255)
    for (uint32_t& P : D.Pixels) {
      uint32_t Scaled = 0;
      // All four bytes are scaled, colour as well as alpha, because premultiplied colour must
      // shrink together with its alpha. With constant 128, a byte of 200 becomes (25600 + 127) /
      // 255 = 100.
      for (int Shift = 0; Shift < 32; Shift += 8)
        Scaled |= (((P >> Shift) & 255) * Constant + 127) / 255 << Shift;
      P = Scaled;
    }
  TPixelView View{reinterpret_cast<const uint8_t*>(D.Pixels.data()), D.Width, D.Height, D.Width * 4,
                  true};
  FDC.StretchPixels(Bounds(XDest, YDest, CxDest, CyDest), View, Bounds(XSrc, YSrc, CxSrc, CySrc),
                    SRCCOPY);
}

// Dispatches in stages of growing record length. Types whose handlers check their own length, or
// that need no fields, come first; each later stage reads only what the length test above it has
// proved present. A record too short for its type falls through and is ignored, as is an unknown
// type. A new case belongs in the first stage long enough for all its fields.
void TPlayer::Play(uint32_t Type, std::span<const uint8_t> R) {
  const size_t N = R.size();
  switch (Type) {
  case POLYBEZIER:
  case POLYGON:
  case POLYLINE:
  case POLYBEZIERTO:
  case POLYLINETO:
    PlayPoly(Type, R, false);
    return;
  case POLYBEZIER16:
  case POLYGON16:
  case POLYLINE16:
  case POLYBEZIERTO16:
  case POLYLINETO16:
    PlayPoly(Type, R, true);
    return;
  case POLYPOLYLINE:
  case POLYPOLYGON:
    PlayPolyPoly(Type, R, false);
    return;
  case POLYPOLYLINE16:
  case POLYPOLYGON16:
    PlayPolyPoly(Type, R, true);
    return;
  case BEGINPATH:
    FPathOpen = FDC.BeginPath();
    return;
  case ENDPATH:
    FDC.EndPath();
    return;
  case ABORTPATH:
    FDC.AbortPath();
    FPathOpen = false;
    return;
  case CLOSEFIGURE:
    FDC.CloseFigure();
    return;
  case FILLPATH:
    FDC.FillPath();
    return;
  case STROKEPATH:
    FDC.StrokePath();
    return;
  case STROKEANDFILLPATH:
    FDC.StrokeAndFillPath();
    return;
  case SAVEDC:
    FDC.SaveDC();
    // Must stay paired with the SaveDC above, or RESTOREDC would bring back the wrong mapping.
    FSaved.emplace_back(FPage, FWorld);
    return;
  case EXTCREATEFONTINDIRECTW:
    CreateFont(R);
    return;
  case EXTTEXTOUTW:
    PlayText(R);
    return;
  case STRETCHDIBITS:
    PlayDib(R);
    return;
  case EXTSELECTCLIPRGN:
    PlayClip(R);
    return;
  case ALPHABLEND:
    PlayAlphaBlend(R);
    return;
  }
  if (N < 12) return;
  const uint32_t A = U32(R, 8);
  switch (Type) {
  case SETBKMODE:
    // Values are tested before the cast, so an unknown mode leaves the current one in force.
    if (A == TRANSPARENT || A == OPAQUE) FDC.SetBkMode(TBkMode(A));
    return;
  case SETPOLYFILLMODE:
    if (A == ALTERNATE || A == WINDING) FDC.SetPolyFillMode(TPolyFillMode(A));
    return;
  case SETROP2:
    if (A >= 1 && A <= 16) FDC.SetROP2(TRop2(A));
    return;
  case SETMAPMODE:
    // Fixed metric modes are not recorded by this library; they map like the text mode.
    FPage.MapMode = A == MM_ISOTROPIC || A == MM_ANISOTROPIC ? TMapMode(A) : MM_TEXT;
    UpdateTransform();
    return;
  case SETTEXTALIGN:
    FDC.SetTextAlign(A);
    return;
  case SETTEXTCOLOR:
    FDC.SetTextColor(A & 0xFFFFFF);
    return;
  case SETBKCOLOR:
    FDC.SetBkColor(A & 0xFFFFFF);
    return;
  case SETSTRETCHBLTMODE:
    if (A == COLORONCOLOR || A == HALFTONE) FDC.SetStretchBltMode(TStretchMode(A));
    return;
  case SETARCDIRECTION:
    if (A == AD_COUNTERCLOCKWISE || A == AD_CLOCKWISE) FDC.SetArcDirection(TArcDirection(A));
    return;
  case SETMITERLIMIT:
    FDC.SetMiterLimit(A);
    return;
  case RESTOREDC: {
    const int32_t Rel = int32_t(A);
    // Only relative levels are honoured, and only as many as the records saved themselves, so the
    // level saved by Begin stays out of their reach. The negation is done in 64 bits because
    // -INT32_MIN overflows 32.
    if (Rel >= 0 || size_t(-int64_t(Rel)) > FSaved.size()) return;
    FDC.RestoreDC(Rel);
    // Drops the levels skipped over. With three saved and Rel = -2, one entry is dropped here, the
    // next is restored and removed, and one remains.
    for (int32_t I = 0; I < -Rel - 1; ++I)
      FSaved.pop_back();
    std::tie(FPage, FWorld) = FSaved.back();
    FSaved.pop_back();
    UpdateTransform();
    return;
  }
  case SELECTOBJECT:
    // The top bit marks a stock object, whose number is in the remaining bits; without it the
    // value indexes the object table.
    if (A & StockObjectFlag) {
      SelectStock(A & ~StockObjectFlag);
    } else if (TObject* O = ObjectAt(A)) {
      if (O->Kind == TObject::Pen) FDC.SetPen(O->PenSpec);
      if (O->Kind == TObject::Brush) FDC.SetBrush(O->BrushSpec);
      if (O->Kind == TObject::Font) FDC.SetFont(O->FontSpec);
    }
    return;
  case DELETEOBJECT:
    // Empties the slot but does not shrink the table, so a later create record can use the index
    // again.
    if (TObject* O = ObjectAt(A)) *O = TObject{};
    return;
  }
  if (N < 16) return;
  const int32_t X = I32(R, 8), Y = I32(R, 12);
  switch (Type) {
  case SETWINDOWEXTEX:
    // Extents affect the result only outside MM_TEXT, and TPageMapping uses scale 1 while a window
    // extent is zero, so these records may arrive in any order.
    FPage.WindowExt = {X, Y};
    UpdateTransform();
    return;
  case SETWINDOWORGEX:
    FPage.WindowOrg = {X, Y};
    UpdateTransform();
    return;
  case SETVIEWPORTEXTEX:
    FPage.ViewportExt = {X, Y};
    UpdateTransform();
    return;
  case SETVIEWPORTORGEX:
    FPage.ViewportOrg = {X, Y};
    UpdateTransform();
    return;
  case SETBRUSHORGEX:
    FDC.SetBrushOrg(X, Y);
    return;
  case MOVETOEX:
    FDC.MoveToEx(X, Y);
    return;
  case LINETO:
    FDC.LineTo(X, Y);
    return;
  }
  if (N >= 20 && Type == SETPIXELV) {
    FDC.SetPixel(X, Y, U32(R, 16) & 0xFFFFFF);
    return;
  }
  if (N < 24) return;
  const TRect Box = RectAt(R, 8);
  switch (Type) {
  case RECTANGLE:
    FDC.Rectangle(Box.Left, Box.Top, Box.Right, Box.Bottom);
    return;
  case ELLIPSE:
    FDC.Ellipse(Box.Left, Box.Top, Box.Right, Box.Bottom);
    return;
  case INTERSECTCLIPRECT:
    FDC.IntersectClipRect(Box.Left, Box.Top, Box.Right, Box.Bottom);
    return;
  case EXCLUDECLIPRECT:
    FDC.ExcludeClipRect(Box.Left, Box.Top, Box.Right, Box.Bottom);
    return;
  case CREATEBRUSHINDIRECT:
    // A create record overwrites whatever the slot held; no delete record is needed first.
    if (TObject* O = ObjectAt(A))
      *O = TObject{TObject::Brush, {}, BrushOf(U32(R, 12), U32(R, 16) & 0xFFFFFF, U32(R, 20)), {}};
    return;
  }
  if (N >= 28 && Type == CREATEPEN) {
    if (TObject* O = ObjectAt(A))
      *O = TObject{TObject::Pen, PenOf(U32(R, 12), I32(R, 16), U32(R, 24) & 0xFFFFFF), {}, {}};
    return;
  }
  if (N >= 32 && Type == SETWORLDTRANSFORM) {
    const TXForm M{F32(R, 8), F32(R, 12), F32(R, 16), F32(R, 20), F32(R, 24), F32(R, 28)};
    // Keeps infinities and NaN from the record out of FWorld, where they would spoil every later
    // product.
    if (!Finite(M)) return;
    FWorld = M;
    UpdateTransform();
    return;
  }
  if (N >= 36 && Type == MODIFYWORLDTRANSFORM) {
    const TXForm M{F32(R, 8), F32(R, 12), F32(R, 16), F32(R, 20), F32(R, 24), F32(R, 28)};
    const uint32_t Mode = U32(R, 32);
    if (!Finite(M)) return;
    if (Mode == MWT_IDENTITY) FWorld = TXForm{};
    // A left multiply applies M before the present transform, a right multiply after it. With
    // FWorld moving by 10 and M doubling, x = 3 gives 16 for left and 26 for right. Any other mode
    // leaves FWorld as it is.
    if (Mode == MWT_LEFTMULTIPLY) FWorld = MultiplyXForm(M, FWorld);
    if (Mode == MWT_RIGHTMULTIPLY) FWorld = MultiplyXForm(FWorld, M);
    UpdateTransform();
    return;
  }
  if (N >= 40 && Type == ARC) {
    FDC.Arc(Box.Left, Box.Top, Box.Right, Box.Bottom, I32(R, 24), I32(R, 28), I32(R, 32),
            I32(R, 36));
    return;
  }
  if (N >= 52 && Type == EXTCREATEPEN) {
    TObject* O = ObjectAt(A);
    if (!O) return;
    const uint32_t Style = U32(R, 28), BrushStyle = U32(R, 36), Entries = U32(R, 48);
    TPenSpec P = PenOf(BrushStyle == 1 ? PS_NULL : Style, U32(R, 32), U32(R, 40) & 0xFFFFFF);
    // Undoes the PS_GEOMETRIC bit that PenOf may have added. Brush style 1 means the pen draws
    // nothing, whatever its line style says.
    P.Style = BrushStyle == 1 ? PS_NULL : Style; // extended pens state their type themselves
    // The dash list starts at offset 52. If its count does not fit the record, the pen is still
    // created, without dashes.
    if ((Style & PS_STYLE_MASK) == PS_USERSTYLE && Entries <= (N - 52) / 4)
      for (uint32_t I = 0; I < Entries; ++I)
        P.UserDash.push_back(U32(R, 52 + 4 * size_t(I)));
    *O = TObject{TObject::Pen, P, {}, {}};
  }
}

} // namespace

// Walks the records from the one after the header up to the end that ValidateEmf returns. The loop
// does not test Size itself: a zero would never advance and a large one would reach past Bytes, so
// it depends on ValidateEmf running first. A picture with an empty frame draws nothing and leaves
// the device context untouched.
void PlayEnhMetafile(TDC& DC, std::span<const uint8_t> Bytes, const TRect& Rect) {
  const size_t End = ValidateEmf(Bytes);
  TPlayer Player(DC, Bytes, Rect);
  if (!Player.Valid()) return;
  Player.Begin();
  try {
    // The size field of the header, at offset 4, is also the position of the first record to play.
    for (size_t Pos = U32(Bytes, 4); Pos < End;) {
      const uint32_t Type = U32(Bytes, Pos), Size = U32(Bytes, Pos + 4);
      try {
        Player.Play(Type, Bytes.subspan(Pos, Size));
      } catch (const EReadError&) {
        // A field past the end of its record: the record is skipped, like other short ones.
      }
      Pos += Size;
    }
  } catch (...) {
    // Errors other than a short read end the playback, but the caller's state is restored before
    // they are passed on.
    Player.End();
    throw;
  }
  Player.End();
}
