// Colours and line weights: the draw modes, the contrast rule for near-white colours on their
// own background, colours of vector-graphics fills, and line weights as pen widths.
#include <cctype>
#include <cmath>
#include <string_view>

#include "foundation/kvColors.h"
#include "foundation/kvNumberText.h"
#include "foundation/kvStringLists.h"
#include "model/kvEntitySupportResolve.h"
#include "platform/Text.h"
#include "render/CADImage.h"

namespace {

struct TNamedColor {
  std::string_view Name;
  // Red sits in the low byte and blue in the third one, as clRed = 0x0000FF shows.
  TColor Color;
};

// The standard colours and the system colours of the toolkit (system colours carry their
// index in the low byte and the top byte $FF).
constexpr TNamedColor NamedColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
};

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view Trim(std::string_view S) {
  while (!S.empty() && std::isspace(static_cast<unsigned char>(S.front())))
    S.remove_prefix(1);
  while (!S.empty() && std::isspace(static_cast<unsigned char>(S.back())))
    S.remove_suffix(1);
  return S;
}

} // namespace

// Tries the names first, then a signed decimal number or, after '$', a hexadecimal one: "$FF"
// gives 15 * 16 + 15 = 255, the value of clRed. Empty, malformed or too large text gives 0, which
// callers cannot tell from black.
TColor ColorIdentToColor(std::string_view AText) {
  const std::string_view T = Trim(AText);
  for (const TNamedColor& C : NamedColors)
    if (Utf8SameText(C.Name, T)) return C.Color;
  if (T.empty()) return 0;
  std::string_view Digits = T;
  bool Negative = false;
  if (Digits.front() == '-' || Digits.front() == '+') {
    Negative = Digits.front() == '-';
    Digits.remove_prefix(1);
  }
  int Base = 10;
  if (!Digits.empty() && Digits.front() == '$') {
    Base = 16;
    Digits.remove_prefix(1);
  }
  if (Digits.empty()) return 0;
  int64_t V = 0;
  for (char Ch : Digits) {
    const int D = std::isdigit(static_cast<unsigned char>(Ch)) ? Ch - '0'
                  : Base == 16 && std::isxdigit(static_cast<unsigned char>(Ch))
                      ? std::tolower(static_cast<unsigned char>(Ch)) - 'a' + 10
                      : -1;
    if (D < 0) return 0;
    V = V * Base + D;
    // Checked after each digit, so V is at most 32 bits wide before the next step and cannot
    // overflow.
    if (V > 0xFFFFFFFFLL) return 0;
  }
  return TColor(Negative ? -V : V);
}

// DrawEntity leaves the layer it found in FRealLayerOf; the layer is reused only when both entity
// and insert match, otherwise the colour is resolved from scratch.
TColor TkvCADImage::GetEntityColor(TkvDXFEntity* AEntity, TkvDXFInsert* AInsert) {
  const TRealLayerOf& K = FRealLayerOf;
  const TColor C = FDrawMode == dmBlack ? GetEffectiveDefaultColor()
                   : K.Entity == AEntity && K.Insert == AInsert
                       ? GetEntityRealColorOn(AEntity, AInsert, K.Layer)
                       : GetEntityRealColor(AEntity, AInsert);
  // Only a colour that is the background's is looked at again.
  if (FPrinting != pntNone || C != FBackgroundColor) return C;
  // The entity's own colour decides here, not the resolved one: only an index from 250 to 255 is
  // exchanged, so a colour taken from elsewhere stays as it is.
  const TkvColorCAD Own = AEntity->GetColorCAD();
  if (Own.Active == acIndexColor && Own.Color >= 250 && Own.Color <= 255)
    return FChangeBackgroundColor;
  return C;
}

// Turns a colour with transparency in its top byte into one with opacity there and red and blue
// swapped: outside the black and gray modes 0x400000FF becomes 0xBFFF0000, since 255 - 0x40 =
// 0xBF.
uint32_t TkvCADImage::GetDrawModeColor(uint32_t AColor) const {
  uint32_t Alpha = (255 - (AColor >> 24)) << 24;
  uint32_t RGB;
  const TColor Default = GetEffectiveDefaultColor();
  if (AColor == 0x1FFFFFFF || AColor == 0x2FFFFFFF || AColor == 0x3FFFFFFF) {
    // The top byte of a sentinel marks it, it is no transparency.
    Alpha = 0xFF000000u;
    RGB = SwapRedBlue(Default & 0xFFFFFF);
  } else {
    switch (FDrawMode) {
    case dmBlack:
      // What is drawn in the plain background colour keeps it and so still blends in; other
      // colours take the opposite of the background.
      if (FBackgroundColor == 0xFFFFFF)
        RGB = AColor == 0xFFFFFF ? 0xFFFFFF : 0x000000;
      else if (FBackgroundColor == 0)
        RGB = AColor == 0 ? 0x000000 : 0xFFFFFF;
      else
        RGB = Default;
      break;
    case dmGray:
      RGB = 0x808080;
      break;
    default:
      RGB = SwapRedBlue(AColor & 0xFFFFFF);
      break;
    }
  }
  return Alpha | (RGB & 0xFFFFFF);
}

void TkvCADImage::ApplyDrawModeTextColors() {
  TColor C;
  switch (FDrawMode) {
  case dmBlack:
    C = GetEffectiveDefaultColor();
    break;
  case dmGray:
    C = 0x808080;
    break;
  default:
    // The other modes leave the font and pen colours already set.
    return;
  }
  SetOutputColor(C, ctFont);
  SetOutputColor(C, ctPen);
}

double TkvCADImage::GetEntityLineWeightPixels(TkvDXFEntity* AEntity, TkvDXFInsert* AInsert) {
  double L = GetEntityRealLineWeight(AEntity, AInsert);
  if (!AEntity->UsesLineWeight()) return L;
  ScaleLineWeight(L);
  // FmmToPixelX holds millimetres per pixel, hence the division: 0.5 mm at 0.25 mm per pixel is 2
  // pixels. It is 0 when the device reports no resolution, and the width then stays undivided.
  L /= FmmToPixelX != 0 ? FmmToPixelX : 1;
  if (L < 1e-9) L = FNullWidth;
  return L;
}

void TkvCADImage::ApplyLineWeight(TkvDXFEntity* AEntity) {
  double W = FIsPlotting ? FNullWidth : 0;
  if (FIsShowLineWeight) {
    W = FLineWeightScale * GetEntityLineWeightPixels(AEntity, FDraw.Insert);
    if (FColorToLineWeight->Count() > 0 && !FIsIterator) {
      const TColor Pen = FColorPen;
      // The loop goes on after a match, so of several lines for one colour the last wins. With
      // 0.25 mm per pixel, "clRed=0.5" sets W to 2 for a red pen.
      for (int32_t I = 0; I < FColorToLineWeight->Count(); ++I) {
        const std::string& Line = (*FColorToLineWeight)[I];
        const size_t Eq = Line.find('=');
        if (Eq == std::string::npos) continue;
        const TColor K = ColorIdentToColor(std::string_view(Line).substr(0, Eq));
        // Besides equal colours, a black key matches a pen holding clNone, and a clNone key
        // matches a pen in the effective default colour.
        const bool Match = K == Pen || (K == 0 && Pen == 0x1FFFFFFF) ||
                           (K == 0x1FFFFFFF && GetEffectiveDefaultColor() == Pen);
        if (!Match) continue;
        const double Mm = StrToFloatPrefix(Trim(std::string_view(Line).substr(Eq + 1)), 0);
        // Without a device size the width stays in millimetres.
        W = std::nearbyint(FmmToPixelX != 0 ? Mm / FmmToPixelX : Mm);
      }
      W *= FLineWeightScale;
    }
  }
  SetPenWidth(W);
}

int32_t TkvCADImage::ApplyScaledLineWeight(TkvDXFEntity* AEntity, bool AUseXScale, double AScale) {
  CalcIterateScaleAngle(&FDraw);
  int32_t Result = 0;
  if (FIsShowLineWeight) {
    // A scale of almost zero counts as 1, or the division below would blow up.
    if (std::fabs(AScale) < 1e-9) AScale = 1;
    double W = GetEntityRealLineWeight(AEntity, FDraw.Insert) * GetLineWeightFactor() / AScale;
    if (AUseXScale) W *= FDraw.XScale;
    // The limits keep the rounded value within int32_t for the cast below; a NaN passes through
    // the clamp and is caught there.
    const double R = std::nearbyint(std::clamp(W * FLineWeightScale, -2147483647.0, 2147483647.0));
    // Shown weights are at least one pixel wide: 0.3 rounds to 0 and becomes 1. A negative X scale
    // only flips the sign, so -2.6 gives 3. The result is 0 only while line weights are hidden.
    Result = R == 0 || std::isnan(R) ? 1 : int32_t(std::fabs(R));
  }
  SetPenWidth(Result);
  return Result;
}
