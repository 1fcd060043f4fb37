/*
 * Splits a text into codes for a primary font or an optional big font, then draws them as strokes
 * or measures their box. Drawing and measuring both start from BuildSHXCodeText, whose flag for
 * big codes decides whether primary characters are scaled to the big font's height. In both, a
 * code without a usable shape is replaced by the primary font's question mark. Wide text meant for
 * a big font has to be converted first, as the splitting step expects lead and trail already
 * joined in one character.
 */
#include "fonts/SHXText.h"

#include <algorithm>

#include "foundation/kvConsts.h"
#include "platform/Text.h"

namespace {

constexpr uint32_t kQuestionMark = 63;
constexpr uint32_t kSpace = 32;

// Primary-font characters are scaled to the big font's units when the text holds big codes.
double BigFontRatio(const TkvSHXFont* APrimary, const TkvSHXFont* ABig) {
  // A height of 0 in either font gives 1, which avoids a division by zero and a text scaled to
  // nothing. Heights of 10 and 20 for primary and big font give 2.
  if (!ABig || APrimary->GetAbove() == 0 || ABig->GetAbove() == 0) return 1;
  return double(ABig->GetAbove()) / double(APrimary->GetAbove());
}

} // namespace

bool SHXBigFontTakesPart(const TkvSHXFont* ABig) {
  // False for a null pointer, so callers may use ABig freely once this has answered true.
  return ABig && !ABig->GetExtndBig();
}

std::u16string ConvertToBigFontText(const TkvSHXFont* APrimary, const TkvSHXFont* ABig,
                                    const std::u16string& AWideText, uint32_t ACodePage) {
  if (!SHXBigFontTakesPart(ABig)) return AWideText;
  std::u16string out;
  out.reserve(AWideText.size());
  for (char16_t ch : AWideText) {
    std::string bytes;
    bool unmapped = false;
    // Characters below 0x80 are taken as their own byte and need no conversion.
    if (ch < 0x80)
      bytes.assign(1, char(ch));
    else if (!Utf8ToCodePage(Utf16ToUtf8(std::u16string_view(&ch, 1)), ACodePage, bytes, &unmapped,
                             TCodePageBytes::AsRead) ||
             unmapped || bytes.empty())
      bytes = "*";
    // The bytes serve to test for a lead byte. A character the code page lacks is tested as an
    // asterisk, and when that is not a lead byte the character itself is kept, not the asterisk.
    uint8_t lead = uint8_t(bytes[0]);
    if (ABig->IsLeadByte(lead)) {
      // The bytes 0x88 0x9F become the single character 0x889F, the form BuildSHXCodeText looks
      // for.
      out.push_back(bytes.size() > 1 ? char16_t(lead * 256 + uint8_t(bytes[1])) : char16_t(lead));
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::vector<TkvSHXCode> BuildSHXCodeText(TkvSHXFont* APrimary, TkvSHXFont* ABig,
                                         const std::string& AText, const std::u16string& AWideText,
                                         bool& AHasBigCodes) {
  AHasBigCodes = false;
  std::vector<TkvSHXCode> codes;
  bool big = SHXBigFontTakesPart(ABig);
  if (!AText.empty()) {
    codes.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
      uint8_t b = uint8_t(AText[i]);
      // A pair needs a following byte, so a lead byte at the very end goes to the primary font as
      // a single code.
      if (big && i + 1 < AText.size() && ABig->IsDoubleByteCode(b, uint8_t(AText[i + 1]))) {
        codes.push_back({ABig, uint32_t(b) * 256 + uint8_t(AText[i + 1]), true});
        AHasBigCodes = true;
        // The trail byte has been used and must not be read again as a character.
        ++i;
      } else {
        codes.push_back({APrimary, b, false});
      }
    }
    return codes;
  }
  codes.reserve(AWideText.size());
  for (char16_t ch : AWideText) {
    // No conversion happens here: the character is tested as a complete double-byte code.
    if (big && ABig->IsDoubleByteCode(uint16_t(ch))) {
      codes.push_back({ABig, ch, true});
      AHasBigCodes = true;
    } else {
      codes.push_back({APrimary, ch, false});
    }
  }
  return codes;
}

bool HasBigFontCodes(TkvSHXFont* APrimary, TkvSHXFont* ABig, const std::string& AText,
                     const std::u16string& AWideText) {
  // Builds the whole code list just for its flag, so a caller that needs the codes too can take
  // both from BuildSHXCodeText.
  bool has = false;
  BuildSHXCodeText(APrimary, ABig, AText, AWideText, has);
  return has;
}

bool BuildSHXStrokes(TkvSHXFont* APrimary, TkvSHXFont* ABig, const std::string& AText,
                     const std::u16string& AWideText, TkvSHXPointList& APoly, double& AX,
                     double& AY, uint8_t AFontStyles, bool AVertical) {
  bool under = (AFontStyles & kSHXStyleUnderline) != 0;
  bool over = (AFontStyles & kSHXStyleStrikeOut) != 0;
  bool hasBig = false;
  auto codes = BuildSHXCodeText(APrimary, ABig, AText, AWideText, hasBig);
  // The primary font keeps its own size unless the text really holds big codes; merely having a
  // big font changes nothing.
  double k = hasBig ? BigFontRatio(APrimary, ABig) : 1;
  double x = 0, y = 0;
  bool drewBig = false;
  // If the primary font has no question mark either, nothing is added and the pen stays where it
  // is.
  auto question = [&] {
    return k == 1 ? APrimary->GetSymbol(kQuestionMark, x, y, AVertical, false, under, over, APoly,
                                        x, y)
                  : APrimary->GetScaledSymbol(kQuestionMark, x, y, AVertical, false, under, over,
                                              APoly, x, y, k);
  };
  for (const auto& c : codes) {
    if (c.Big) {
      // x and y are passed both as the start, by value, and as the outputs, by reference, so each
      // character begins where the one before it ended.
      if (ABig->GetSymbol(c.Code, x, y, AVertical, false, under, over, APoly, x, y))
        drewBig = true;
      else
        question();
      continue;
    }
    bool ok =
        hasBig
            ? APrimary->GetScaledSymbol(c.Code, x, y, AVertical, false, under, over, APoly, x, y, k)
            : APrimary->GetSymbol(c.Code, x, y, AVertical, false, under, over, APoly, x, y);
    if (!ok) question();
  }
  AX = x;
  AY = y;
  return drewBig;
}

void GetSHXAboveBelow(const TkvSHXFont* APrimary, const TkvSHXFont* ABig, bool ADrewBig,
                      double& AAbove, double& ABelow) {
  AAbove = APrimary->GetAbove();
  ABelow = APrimary->GetBelow();
  if (ADrewBig && ABig) {
    // A height of 0 in the big font keeps the primary font's value; the two are decided
    // separately.
    if (ABig->GetAbove() != 0) AAbove = ABig->GetAbove();
    if (ABig->GetBelow() != 0) ABelow = ABig->GetBelow();
  }
}

void MeasureSHXText(TkvSHXFont* APrimary, TkvSHXFont* ABig, const std::string& AText,
                    const std::u16string& AWideText, uint8_t AFontStyles, bool AVertical,
                    TkvFontParams& AParams) {
  bool hasBig = false;
  auto codes = BuildSHXCodeText(APrimary, ABig, AText, AWideText, hasBig);
  double kPrimary = hasBig ? BigFontRatio(APrimary, ABig) : 1;
  struct TMeasured {
    // Points into the font's stroke cache, so no shape may be added to the font while this list is
    // in use.
    const TkvSHXShapeStrokes* Strokes;
    uint32_t Code;
    double K;
  };
  std::vector<TMeasured> measured;
  measured.reserve(codes.size());
  for (const auto& c : codes) {
    const TkvSHXShapeStrokes* s = c.Font->ShapeStrokes(c.Font->FindShapeIndex(c.Code), AVertical);
    uint32_t code = c.Code;
    double k = c.Big ? 1 : kPrimary;
    if (!s) {
      s = APrimary->ShapeStrokes(APrimary->FindShapeIndex(kQuestionMark), AVertical);
      // The code changes along with the strokes, so a missing space is measured as a question mark
      // and not as an edge space below.
      code = kQuestionMark;
      k = kPrimary;
    }
    if (s) measured.push_back({s, code, k});
  }
  GetSHXAboveBelow(APrimary, ABig, hasBig, AParams.Above, AParams.Below);
  AParams.Left = AParams.Right = AParams.Top = AParams.Bottom = 0;
  AParams.Width = AParams.Height = AParams.After = 0;
  // A text of which nothing can be drawn has an empty box at the origin.
  if (measured.empty()) return;

  if (AVertical) {
    // The limits start beyond ordinary extents, so the first character replaces them; the list is
    // known not to be empty here.
    double left = 100000, right = -100000, bottom = 0;
    for (const auto& m : measured) {
      left = std::min(left, m.K * m.Strokes->FirstDown);
      right = std::max(right, m.K * m.Strokes->LastDown);
      // A move down is negative, so two characters of -30 give a Bottom of -60 and a Height of 60.
      bottom += m.Strokes->Yoff;
    }
    AParams.Left = left;
    AParams.Right = right;
    AParams.Width = right - left;
    AParams.Bottom = bottom;
    AParams.Top = 0;
    AParams.Height = AParams.Top - AParams.Bottom;
    AParams.After = 0;
    return;
  }

  double bottom = 100000, top = -100000;
  double c = 0, d = 0;
  double left = 0, right = 0, after = 0;
  bool lastBackwards = false;
  const double above = APrimary->GetAbove();
  for (size_t i = 0; i < measured.size(); ++i) {
    const auto& m = measured[i];
    const auto& s = *m.Strokes;
    double k = m.K;
    bottom = std::min(bottom, k * s.Bottom);
    top = std::max(top, k * s.Top);
    // The factors 0.2 and 1.2 are those GetSymbol uses for its lines, so the box takes them in.
    if (AFontStyles & kSHXStyleUnderline) bottom = std::min(bottom, -0.2 * k * above);
    if (AFontStyles & kSHXStyleStrikeOut) top = std::max(top, 1.2 * k * above);
    bool first = i == 0;
    // A single character counts as first and not as last, so it goes through just one of the
    // branches below.
    bool last = i + 1 == measured.size() && !first;
    // A space at either end has no ink to measure, so its full advance counts as its extent.
    bool edgeSpace = m.Code == kSpace && (first || i + 1 == measured.size());
    // Separates characters that advance to the right from those that move back; the small
    // tolerance keeps rounding noise in the first group.
    if (s.Xoff >= -0.01) {
      double B, D, edge;
      if (edgeSpace) {
        B = D = k * s.Xoff;
        edge = 0;
      } else {
        // D is where the ink ends and B where the next character starts, which is not before the
        // ink ends.
        D = k * s.LastDown;
        B = std::max(D, k * s.Xoff);
        edge = k * s.FirstDown;
      }
      if (first) {
        left = edge;
        c = d = after = B;
        right = D;
      } else if (last) {
        // c sums up to the pen position, d only to the last ink. Two characters with ink from 1 to
        // 9 and an advance of 12 give Left 1, Right 21, After 24 and Width 21.
        c += B;
        d += D;
        right = d;
        after = c;
      } else {
        c += B;
        d += B;
      }
      if (last) lastBackwards = false;
    } else {
      if (edgeSpace)
        left += k * s.Xoff;
      else if (last)
        left += k * s.FirstDown;
      else
        left += k * s.Xoff;
      if (last || measured.size() == 1) lastBackwards = true;
    }
  }
  AParams.Left = left;
  AParams.Right = right;
  AParams.After = after;
  AParams.Bottom = bottom;
  AParams.Top = top;
  // Text ending in a character that moves back extends to the left, so its width is taken from
  // left down to right.
  AParams.Width = lastBackwards ? left - right : d;
  AParams.Height = top - bottom;
}

double TkvSHXFont::LineFeed() {
  // A line feed stored in the font wins; otherwise it is measured on each call and not kept.
  if (FLineFeed != 0) return FLineFeed;
  // Measured as vertical text: a line feed is a move down, which horizontal text does not count.
  TkvFontParams params;
  // The height is the downward move of code 10, or that of the question mark if the font has no
  // such shape.
  MeasureSHXText(this, nullptr, std::string(1, '\n'), {}, 0, true, params);
  return params.Height;
}
