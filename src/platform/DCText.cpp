// Text of the device context: glyph outlines of the selected font, filled in the text colour.
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/Text.h"

#include "platform/DCFigure.h"
#include "platform/FontFaces.h"

#include <cmath>
#include <numbers>

namespace {

// Decodes UTF-8 leniently: a byte that starts no complete sequence becomes one U+FFFD and decoding
// resumes at the very next byte. A sequence cut off after E2 82 thus yields two of them.
std::u32string FromUtf8(std::string_view S) {
  std::u32string out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size();) {
    uint8_t c = uint8_t(S[i]);
    // n is the number of continuation bytes the lead byte announces, or -1 if it cannot lead. E2
    // 82 AC has n = 2 and builds up 0x2, 0x82, 0x20AC.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    char32_t cp = n == 0 ? c : n == 1 ? c & 0x1F : n == 2 ? c & 0x0F : c & 0x07;
    bool ok = n >= 0;
    for (int k = 1; ok && k <= n; ++k) {
      // The length test comes first, so a sequence cut off by the end of the text is never read
      // past it.
      if (i + size_t(k) >= S.size() || (uint8_t(S[i + size_t(k)]) & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (uint8_t(S[i + size_t(k)]) & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(n) + 1;
  }
  return out;
}

// Each UTF-16 unit's advance belongs to the character it is part of.
std::u32string FromUtf16(std::u16string_view S, const int32_t* Dx, std::vector<int32_t>& OutDx) {
  std::u32string out;
  for (size_t i = 0; i < S.size(); ++i) {
    char32_t c = S[i];
    int32_t dx = Dx ? Dx[i] : 0;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] < 0xE000) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      if (Dx) dx += Dx[i + 1];
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      // An unpaired surrogate is replaced but keeps its own advance.
      c = 0xFFFD;
    }
    out.push_back(c);
    // OutDx is filled only when advances were given, and then has one entry for each character of
    // the result.
    if (Dx) OutDx.push_back(dx);
  }
  return out;
}

} // namespace

std::shared_ptr<TFontFace> TDC::GetFontFace() const {
  const TFontSpec& f = FState.Font;
  // A weight of zero or less means no preference and is looked up as 400, the normal weight.
  return TFontFaces::Default().Find(f.FaceName, f.Weight > 0 ? f.Weight : 400, f.Italic);
}

bool TDC::TextOut(int32_t X, int32_t Y, std::string_view Utf8) {
  // The recorder takes UTF-16, so a recording context converts the text and goes through
  // ExtTextOutW, which syncs the state first.
  if (FRecorder) return ExtTextOutW(X, Y, 0, nullptr, Utf8ToUtf16(Utf8), nullptr);
  return DrawTextRun(X, Y, 0, nullptr, FromUtf8(Utf8), nullptr);
}

bool TDC::TextOutW(int32_t X, int32_t Y, std::u16string_view Text) {
  if (FRecorder) return ExtTextOutW(X, Y, 0, nullptr, Text, nullptr);
  std::vector<int32_t> dx;
  return DrawTextRun(X, Y, 0, nullptr, FromUtf16(Text, nullptr, dx), nullptr);
}

bool TDC::ExtTextOutW(int32_t X, int32_t Y, uint32_t Options, const TRect* R,
                      std::u16string_view Text, const int32_t* Dx) {
  if (FRecorder) {
    SyncRecorder();
    FRecorder->ExtTextOutW(X, Y, Options, R, Text, Dx);
    return true;
  }
  std::vector<int32_t> dx;
  std::u32string text = FromUtf16(Text, Dx, dx);
  // The merged advances are passed, not the caller's: after a surrogate pair the caller's array no
  // longer lines up with the characters. Null stays null, so that DrawTextRun uses the face's own
  // advances.
  return DrawTextRun(X, Y, Options, R, text, Dx ? dx.data() : nullptr);
}

TSize TDC::GetTextExtentPoint32W(std::u16string_view Text) const {
  auto face = GetFontFace();
  if (!face) return {};
  std::vector<int32_t> none;
  std::u32string text = FromUtf16(Text, nullptr, none);
  const TFontSpec& f = FState.Font;
  TFaceMetrics fm = face->GetMetrics(f.Height);
  // A requested average width stretches the face horizontally: 16 asked of a face averaging 8
  // gives a factor of 2. DrawTextRun uses the same factor, so measured and drawn widths agree.
  double sx = f.Width > 0 && fm.AveCharWidth > 0 ? f.Width / fm.AveCharWidth : 1;
  double w = 0;
  for (char32_t c : text)
    w += face->GetAdvance(c, f.Height) * sx;
  // Rounding happens once, after the sum, so errors do not add up over a long text.
  return {int32_t(std::lrint(w)), int32_t(std::lrint(fm.Height))};
}

TTextMetric TDC::GetTextMetrics() const {
  TTextMetric t;
  auto face = GetFontFace();
  if (!face) return t;
  const TFontSpec& f = FState.Font;
  TFaceMetrics fm = face->GetMetrics(f.Height);
  double sx = f.Width > 0 && fm.AveCharWidth > 0 ? f.Width / fm.AveCharWidth : 1;
  t.tmAscent = int32_t(std::lrint(fm.Ascent));
  t.tmDescent = int32_t(std::lrint(fm.Descent));
  // Summed from the rounded parts so that ascent and descent always make up the height exactly. It
  // need not equal the height from GetTextExtentPoint32W, which rounds the face's own figure.
  t.tmHeight = t.tmAscent + t.tmDescent;
  t.tmInternalLeading = int32_t(std::lrint(fm.InternalLeading));
  t.tmExternalLeading = int32_t(std::lrint(fm.ExternalLeading));
  t.tmAveCharWidth = int32_t(std::lrint(fm.AveCharWidth * sx));
  t.tmMaxCharWidth = int32_t(std::lrint(fm.MaxCharWidth * sx));
  t.tmWeight = f.Weight;
  t.tmItalic = f.Italic;
  t.tmUnderlined = f.Underline;
  t.tmStruckOut = f.StrikeOut;
  return t;
}

// Lays the run out in its own axes, u along the baseline and v down from it, and turns them into
// logical coordinates through map. Background, glyphs and lines therefore all follow the
// escapement.
bool TDC::DrawTextRun(int32_t X, int32_t Y, uint32_t Options, const TRect* R,
                      const std::u32string& Text, const int32_t* Dx) {
  auto face = GetFontFace();
  if (!face) return false;
  const TFontSpec& font = FState.Font;
  TFaceMetrics fm = face->GetMetrics(font.Height);
  double sx = font.Width > 0 && fm.AveCharWidth > 0 ? font.Width / fm.AveCharWidth : 1;
  std::vector<double> adv(Text.size());
  double total = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    // Given advances are used as they are, without the width factor.
    adv[i] = Dx ? Dx[i] : face->GetAdvance(Text[i], font.Height) * sx;
    total += adv[i];
  }
  uint32_t align = FState.TextAlign;
  // With TA_UPDATECP the current position replaces X and Y.
  TPoint origin = (align & TA_UPDATECP) ? FState.Pos : TPoint{X, Y};
  // The bits of TA_CENTER include that of TA_RIGHT, so centring needs a comparison of the whole
  // mask and has to be tested first. TA_BASELINE and TA_BOTTOM below are related in the same way.
  // A run 100 wide starts at -50 centred and at -100 right-aligned.
  double u0 = (align & TA_CENTER) == TA_CENTER ? -total / 2 : (align & TA_RIGHT) ? -total : 0;
  double v0 = (align & TA_BASELINE) == TA_BASELINE ? 0
              : (align & TA_BOTTOM)                ? -fm.Descent
                                                   : fm.Ascent;
  // Escapement is in tenths of a degree, counter-clockwise. At 900 the baseline direction is (0,
  // -1), so the text runs up the page.
  double a = font.Escapement / 10.0 * std::numbers::pi / 180;
  // Along the baseline and down from it, in logical coordinates (y down).
  double dirX = std::cos(a), dirY = -std::sin(a), downX = std::sin(a), downY = std::cos(a);
  auto map = [&](double u, double v, double& x, double& y) {
    x = origin.X + u * dirX + v * downX;
    y = origin.Y + u * dirY + v * downY;
  };
  auto box = [&](TFigure& f, double ua, double va, double ub, double vb) {
    double p[8];
    map(ua, va, p[0], p[1]);
    map(ub, va, p[2], p[3]);
    map(ub, vb, p[4], p[5]);
    map(ua, vb, p[6], p[7]);
    f.AddPolygon(p, 4);
  };

  // The fill mode, clip and pen changed from here on are temporary; RestoreDC below undoes them.
  int32_t depth = SaveDC();
  // With ALTERNATE, spots where two outlines overlap would be left open.
  FState.FillMode = WINDING;
  if (R && (Options & ETO_OPAQUE)) FillRect(*R, TBrushSpec::Solid(FState.BkColor));
  if (R && (Options & ETO_CLIPPED)) IntersectClipRect(R->Left, R->Top, R->Right, R->Bottom);
  // The background must be painted before the glyphs. It spans the sum of the advances, so it also
  // covers spacing set by Dx.
  if (FState.BkMode == OPAQUE && !Text.empty()) {
    TFigure back;
    box(back, u0, v0 - fm.Ascent, u0 + total, v0 + fm.Descent);
    Paint(back, back, true, false, TBrushSpec::Solid(FState.BkColor), false);
  }

  // A slant is made up when the face has no italic of its own; likewise weight.
  double shear = font.Italic && !face->IsItalic() ? 0.2 : 0;
  bool fakeBold = font.Weight >= 600 && !face->IsBold();
  TFigure glyphs;
  TGlyphOutline outline;
  double pen = u0;
  for (size_t i = 0; i < Text.size(); ++i) {
    face->GetGlyph(Text[i], font.Height, &outline);
    // p moves through the points in step with the operations: two numbers for a move or line, four
    // for a quadratic, six for a cubic. A wrong step would garble the rest of the glyph.
    const double* p = outline.Pts.data();
    double cx = 0, cy = 0, x, y;
    auto pt = [&](double gx, double gy, double& ox, double& oy) {
      // Glyph heights count upwards and v downwards, hence the subtraction.
      map(pen + (gx + gy * shear) * sx, v0 - gy, ox, oy);
    };
    for (TOutlineOp op : outline.Ops) {
      switch (op) {
      case okMove:
        glyphs.Close();
        pt(p[0], p[1], x, y);
        glyphs.MoveTo(x, y);
        cx = p[0], cy = p[1];
        p += 2;
        break;
      case okLine:
        pt(p[0], p[1], x, y);
        glyphs.LineTo(x, y);
        cx = p[0], cy = p[1];
        p += 2;
        break;
      case okQuad: {
        // A quadratic curve becomes the identical cubic by moving both ends two thirds of the way
        // to its control point: 0, 3, 6 gives inner points 2 and 4. This needs the current point,
        // which is why cx and cy are kept in glyph units.
        double c1x = cx + 2.0 / 3 * (p[0] - cx), c1y = cy + 2.0 / 3 * (p[1] - cy);
        double c2x = p[2] + 2.0 / 3 * (p[0] - p[2]), c2y = p[3] + 2.0 / 3 * (p[1] - p[3]);
        double q[6];
        pt(c1x, c1y, q[0], q[1]);
        pt(c2x, c2y, q[2], q[3]);
        pt(p[2], p[3], q[4], q[5]);
        glyphs.CurveTo(q[0], q[1], q[2], q[3], q[4], q[5]);
        cx = p[2], cy = p[3];
        p += 4;
        break;
      }
      case okCubic: {
        double q[6];
        pt(p[0], p[1], q[0], q[1]);
        pt(p[2], p[3], q[2], q[3]);
        pt(p[4], p[5], q[4], q[5]);
        glyphs.CurveTo(q[0], q[1], q[2], q[3], q[4], q[5]);
        cx = p[4], cy = p[5];
        p += 6;
        break;
      }
      }
    }
    glyphs.Close();
    pen += adv[i];
  }
  // The line joins the glyphs' figure and so takes the text colour; at least one unit of thickness
  // keeps it visible in small sizes.
  if (font.Underline)
    box(glyphs, u0, v0 - fm.UnderlinePosition, u0 + total,
        v0 - fm.UnderlinePosition + std::max(1.0, fm.UnderlineThickness));
  if (font.StrikeOut)
    box(glyphs, u0, v0 - fm.StrikeoutPosition, u0 + total,
        v0 - fm.StrikeoutPosition + std::max(1.0, fm.StrikeoutSize));
  // The missing weight is made up by a pen in the text colour, a thirtieth of the em wide: 2 units
  // for an em of 60.
  if (fakeBold) FState.Pen = {PS_GEOMETRIC | PS_SOLID, fm.EmHeight / 30, FState.TextColor, {}};
  Paint(glyphs, glyphs, true, fakeBold, TBrushSpec::Solid(FState.TextColor), false);
  RestoreDC(depth);
  // The position is moved after RestoreDC, which would otherwise put the old one back.
  if (align & TA_UPDATECP)
    FState.Pos = {origin.X + int32_t(std::lrint(total * dirX)),
                  origin.Y + int32_t(std::lrint(total * dirY))};
  return true;
}
