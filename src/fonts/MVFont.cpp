/*
 * Keeps a font as plain data, turns it into the TFontSpec used for drawing, and copies graphics
 * into a bitmap or metafile. The setters of font data change a copy and hand it to SetData, which
 * drops the cached handle when something differs. GetHandle rebuilds it on demand: the virtual
 * FillLogFont derives a logical font from the style bits, the extended font puts its own non-zero
 * values over that, and LogFontToFontSpec converts the result. One process-wide lock covers both
 * the dropping in SetData and the building.
 */
#include "fonts/MVFont.h"

#include "platform/Bitmap.h"
#include "platform/FontFaces.h"
#include "platform/Metafile.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// Serialises the building of platform fonts.
std::mutex& FontLock() {
  static std::mutex lock;
  return lock;
}

std::string CutAtNul(const std::string& S) {
  return S.substr(0, S.find('\0'));
}

// The condensed width: two thirds of the average width that the installed faces of the family
// have at the height; 0 for a family that is not installed.
int32_t CondensedWidth(const std::string& AName, int32_t AHeight) {
  int64_t w = 0, h = 0;
  TFontFaces& faces = TFontFaces::Default();
  for (const TFaceInfo& info : faces.GetInstalledFaces()) {
    if (!Utf8SameText(info.Family, AName)) continue;
    auto face = faces.Open(info.FileName, info.Index);
    if (!face) continue;
    // Integer metrics in font units, as the enumeration's logical fonts carry them.
    TFaceMetrics m = face->GetMetrics(-face->GetUnitsPerEm());
    w += std::llround(m.AveCharWidth);
    h += std::llround(m.Height);
  }
  if (h <= 0) return 0;
  // The sums weigh all faces of the family together. Adding den / 2 rounds to the nearest: with w
  // 1000, h 2000 and height -12, num is 24000 and den 6000, so 27000 / 6000 gives 4, two thirds of
  // an average width of 6.
  int64_t num = int64_t(std::abs(int64_t(AHeight))) * w * 2, den = 3 * h;
  return int32_t(std::min<int64_t>((num + den / 2) / den, INT32_MAX));
}

} // namespace

TmvFontStyles IntToFontStyles(int32_t AFlags) {
  return TmvFontStyles::FromMask(uint64_t(AFlags & 0x7F));
}

int32_t FontStylesToInt(TmvFontStyles AStyle) {
  return int32_t(AStyle.Mask() & 0xFF);
}

TFontSpec LogFontToFontSpec(const TLogFont& L) {
  TFontSpec s;
  s.Height = L.lfHeight;
  s.Width = L.lfWidth;
  s.Escapement = L.lfEscapement;
  s.Orientation = L.lfOrientation;
  // A logical font may leave its weight open with 0; the spec then gets the normal weight.
  s.Weight = L.lfWeight == 0 ? 400 : L.lfWeight;
  s.Italic = L.lfItalic != 0;
  s.Underline = L.lfUnderline != 0;
  s.StrikeOut = L.lfStrikeOut != 0;
  s.CharSet = L.lfCharSet;
  s.FaceName = L.lfFaceName;
  return s;
}

// --- TmvFont ---

TmvFont& TmvFont::operator=(const TmvFont& Source) {
  if (this == &Source) return *this;
  FData = Source.FData;
  FColor = Source.FColor;
  // Each font owns its handle alone, so the copy needs one of its own; if Source has none yet,
  // this font builds it on first use.
  FHandle = Source.FHandle ? std::make_unique<TFontSpec>(*Source.FHandle) : nullptr;
  return *this;
}

// Equal data returns early and keeps the handle. A real change destroys it, so a reference
// obtained from GetHandle must not be kept across a call that changes the font.
void TmvFont::SetData(const TFontData& Value) {
  if (Value == FData) return;
  std::lock_guard lock(FontLock());
  FData = Value;
  FHandle.reset();
}

void TmvFont::SetName(const std::string& Value) {
  std::string name = CutAtNul(Value);
  if (name.empty()) return;
  TFontData d = FData;
  d.Name = name;
  // Explicit width, weight, escapement and orientation belong to the old face and do not carry
  // over to the new one.
  d.Values = {};
  SetData(d);
}

void TmvFont::SetHeight(int32_t Value) {
  TFontData d = FData;
  d.Height = Value;
  SetData(d);
}

int32_t TmvFont::GetSize() const {
  // Em heights are negative, hence the sign change: -16 reads as 12 points. Rounding lets sizes
  // survive the round trip: SetSize(8) stores -11 (from 10.67), which reads back as 8 (from 8.25).
  // A positive cell height reads as a negative size.
  return int32_t(-std::lrint(double(FData.Height) * 72 / 96));
}

void TmvFont::SetSize(int32_t Value) {
  SetHeight(int32_t(-std::lrint(double(Value) * 96 / 72)));
}

void TmvFont::SetPitch(TFontPitch Value) {
  TFontData d = FData;
  d.Pitch = Value;
  SetData(d);
}

void TmvFont::SetCharset(uint8_t Value) {
  TFontData d = FData;
  d.Charset = Value;
  SetData(d);
}

void TmvFont::SetStyle(TmvFontStyles Value) {
  TmvFontStyles current = GetStyle();
  // When both directions are asked for, the one the font already has gives way: a font with
  // fmUpward that is given both ends up with fmDownward.
  if (Value.Contains(fmUpward) && Value.Contains(fmDownward)) {
    if (current.Contains(fmUpward)) Value.Exclude(fmUpward);
    if (current.Contains(fmDownward)) Value.Exclude(fmDownward);
  }
  // Both can remain only if the font had neither before; no direction is the newer one then, so
  // both are dropped.
  if (Value.Contains(fmUpward) && Value.Contains(fmDownward))
    Value -= TmvFontStyles{fmUpward, fmDownward};
  uint8_t b = FontStylesToByte(Value);
  if (b == FData.Style) return;
  TFontData d = FData;
  d.Style = b;
  SetData(d);
}

const TFontSpec& TmvFont::GetHandle() const {
  // The mutex is not recursive and stays held while the virtual FillLogFont runs, so an override
  // must not call GetHandle or a setter that reaches SetData.
  std::lock_guard lock(FontLock());
  if (!FHandle) {
    TLogFont lf;
    FillLogFont(lf);
    FHandle = std::make_unique<TFontSpec>(LogFontToFontSpec(lf));
  }
  return *FHandle;
}

void TmvFont::SetHandle(const TFontSpec& Value) {
  TFontData d = FData;
  // A spec without a face keeps the current name, and with it the explicit values.
  if (!Value.FaceName.empty()) {
    d.Name = CutAtNul(Value.FaceName);
    d.Values = {};
  }
  d.Height = Value.Height;
  d.Charset = Value.CharSet;
  TmvFontStyles s = GetStyle();
  // Only these four styles are replaced; condensed, upward and downward stay as they were, as does
  // the pitch.
  s -= TmvFontStyles{fmBold, fmItalic, fmUnderline, fmStrikeOut};
  if (Value.Weight >= 700) s.Include(fmBold);
  if (Value.Italic) s.Include(fmItalic);
  if (Value.Underline) s.Include(fmUnderline);
  if (Value.StrikeOut) s.Include(fmStrikeOut);
  d.Style = FontStylesToByte(s);
  SetData(d);
}

void TmvFont::FillLogFontStyled(TLogFont& L, uint8_t AStyle) const {
  TmvFontStyles s = TmvFontStyles::FromMask(AStyle);
  L = TLogFont{};
  L.lfHeight = FData.Height;
  L.lfPitchAndFamily = FData.Pitch == fpVariable ? 2 : FData.Pitch == fpFixed ? 1 : 0;
  L.lfCharSet = FData.Charset;
  L.lfItalic = s.Contains(fmItalic);
  L.lfUnderline = s.Contains(fmUnderline);
  L.lfStrikeOut = s.Contains(fmStrikeOut);
  L.lfWeight = s.Contains(fmBold) ? 700 : 400;
  // The look-up walks the installed faces and opens those of the family. For a family that is not
  // installed it gives 0, the same as no explicit width.
  L.lfWidth = s.Contains(fmCondensed) ? CondensedWidth(FData.Name, FData.Height) : 0;
  // Tenths of a degree: upward is 90 degrees, downward 270.
  L.lfEscapement = s.Contains(fmUpward) ? 900 : s.Contains(fmDownward) ? 2700 : 0;
  L.lfOrientation = L.lfEscapement;
  L.lfFaceName = Utf8Copy(CutAtNul(FData.Name), 0, 30);
}

void TmvFont::FillLogFont(TLogFont& ALogFont) const {
  FillLogFontStyled(ALogFont, FData.Style);
}

// --- TmvExtFont ---

void TmvExtFont::SetName(const std::string& Value) {
  const std::string_view name = std::string_view(Value).substr(0, Value.find('\0'));
  if (name.empty()) return;
  // Text runs name their font again and again: a name that stays (short enough to be kept
  // whole) changes nothing, so nothing is copied or compared further.
  if (name.size() <= 115 && name == Data().Name && Data().Values == decltype(TFontData::Values){})
    return;
  TmvFont::SetName(Utf8Copy(name, 0, 115));
}

void TmvExtFont::SetValue(int Index, uint16_t Value) {
  TFontData d = Data();
  if (d.Values[Index] == Value) return;
  // Orientation follows escapement as long as the two are equal, so this must run before the old
  // escapement is overwritten. From 0 and 0, setting escapement 900 gives 900 and 900; once
  // orientation is set back to 0, a later escapement of 450 leaves it alone.
  if (Index == 2 && d.Values[3] == d.Values[2]) d.Values[3] = Value;
  d.Values[Index] = Value;
  SetData(d);
}

void TmvExtFont::FillLogFont(TLogFont& L) const {
  uint8_t style = GetStyleByte();
  // An explicit width makes the condensed look-up pointless.
  if (GetWidth() != 0) style &= uint8_t(~(1u << fmCondensed));
  FillLogFontStyled(L, style);
  // Zero means not set in all four values, so what the style bits produced stays: fmUpward with
  // escapement 0 still gives 900.
  if (GetWidth() != 0) L.lfWidth = GetWidth();
  if (GetWeight() != 0) L.lfWeight = GetWeight();
  if (GetEscapement() != 0) L.lfEscapement = GetEscapement();
  if (GetOrientation() != 0) L.lfOrientation = GetOrientation();
  // The setters keep magnitudes below 3600, so one addition is enough: -900 becomes 2700.
  if (L.lfEscapement < 0) L.lfEscapement += 3600;
  if (L.lfOrientation < 0) L.lfOrientation += 3600;
}

// --- helpers ---

void ExpandRectByPoint(TRect& Rect, const TPoint& Point) {
  // Edges only move outwards. To gather the bounds of several points, start from a rectangle at
  // the first one, since a zero rectangle would keep the origin inside.
  Rect.Left = std::min(Rect.Left, Point.X);
  Rect.Top = std::min(Rect.Top, Point.Y);
  Rect.Right = std::max(Rect.Right, Point.X);
  Rect.Bottom = std::max(Rect.Bottom, Point.Y);
}

namespace {

// Dest's size after taking Source: kept when it has both sides, else completed from Source's
// aspect ratio. False when Source is empty.
bool TargetSize(const TGraphic& Source, const TGraphic& Dest, int32_t& W, int32_t& H) {
  int32_t sw = Source.GetWidth(), sh = Source.GetHeight();
  if (Source.GetEmpty() || sw <= 0 || sh <= 0) return false;
  int64_t w = Dest.GetWidth(), h = Dest.GetHeight();
  // A source of 200 x 100 and a Dest 50 wide without a height give 50 x 25.
  if (w <= 0 && h <= 0) {
    w = sw;
    h = sh;
  } else if (h <= 0) {
    h = std::llround(double(w) * sh / sw);
  } else if (w <= 0) {
    w = std::llround(double(h) * sw / sh);
  }
  // A very flat source can round to 0: 1000 x 1 at width 100 gives a height of 0.1.
  w = std::max<int64_t>(w, 1);
  h = std::max<int64_t>(h, 1);
  // Checked while still 64 bits wide, because a side derived from the ratio may not fit the
  // narrowing below.
  CheckGraphicSize(w, h);
  W = int32_t(w);
  H = int32_t(h);
  return true;
}

constexpr int64_t MaxRecordedImageSide = 4096;

} // namespace

void AssignGraphicToMetafile(TGraphic& Source, TMetafile& Dest) {
  int32_t w = 0, h = 0;
  if (!TargetSize(Source, Dest, w, h)) return;
  if (auto* M = dynamic_cast<TMetafile*>(&Source)) {
    // Playing maps the records' frame onto the drawing rectangle, so a copy at the new size is
    // the source stretched without loss.
    Dest.Assign(*M);
    // The size was worked out from Dest before Assign replaced its contents, so it is applied
    // afterwards.
    Dest.SetSize(w, h);
    return;
  }
  int64_t iw = w, ih = h;
  const int64_t larger = std::max(iw, ih);
  if (larger > MaxRecordedImageSide) {
    // The image shrinks in proportion while the metafile keeps its full size: 8192 x 2048 is
    // recorded as 4096 x 1024 pixels and stretched back when played.
    iw = std::max<int64_t>(1, iw * MaxRecordedImageSide / larger);
    ih = std::max<int64_t>(1, ih * MaxRecordedImageSide / larger);
  }
  TDC dc{int32_t(iw), int32_t(ih)};
  Source.Draw(dc, TRect{0, 0, int32_t(iw), int32_t(ih)});
  TMetafile result;
  result.SetSize(w, h);
  {
    TMetafileCanvas canvas(result);
    canvas.StretchPixels(TRect{0, 0, w, h}, dc.GetPixels(), TRect{0, 0, int32_t(iw), int32_t(ih)},
                         SRCCOPY);
    canvas.Finish();
  }
  // Dest is replaced only after the recording is finished, so an exception while drawing leaves it
  // as it was.
  Dest.Assign(result);
}

void AssignGraphicToBitmap(TGraphic& Source, TBitmap& Dest) {
  int32_t w = 0, h = 0;
  if (!TargetSize(Source, Dest, w, h)) return;
  TDC dc{w, h};
  // Drawn before Dest is resized, so a failing Draw does not disturb Dest.
  Source.Draw(dc, TRect{0, 0, int32_t(w), int32_t(h)});
  TPixelView view = dc.GetPixels();
  Dest.SetSize(int32_t(w), int32_t(h));
  std::vector<uint8_t> row(size_t(w) * 4);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = view.Bits + int64_t(y) * view.Stride;
    for (int32_t x = 0; x < w; ++x) {
      // Only the three colour bytes are taken; the fourth is set to 255 to make each pixel opaque.
      std::copy_n(src + x * 4, 3, row.data() + x * 4);
      row[x * 4 + 3] = 255;
    }
    Dest.WriteRowBGRA(y, row.data());
  }
  Dest.PixelsChanged();
}
