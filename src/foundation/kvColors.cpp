/*
 * Converts colours between TColor values, palette indexes, the tagged TkvColorCAD form and text.
 * Three sentinel TColor values correspond to the indexes 0, 7 and 256, so they are tested before
 * any palette search, which would otherwise take them for ordinary colours. A null palette means
 * ACIPalette throughout.
 */
#include "foundation/kvColors.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/kvColorPalette.h"
#include "foundation/kvConsts.h"
#include "platform/Exception.h"
#include "platform/Numbers.h"

namespace {

TkvPalette PaletteOrACI(TkvPalette Palette) {
  return Palette ? Palette : ACIPalette;
}

// An integer in the platform's text form ("$" or "0x" for hexadecimal); trailing blanks allowed.
int32_t TextToIntDef(std::string_view Text, int32_t Default) {
  while (!Text.empty() && Text.back() == ' ')
    Text.remove_suffix(1);
  return StrToIntDef(Text, Default);
}

// The result has at least one item, even for empty text, so callers may read items[0] unchecked.
// The items are views into Text and must not outlive it.
std::vector<std::string_view> SplitAt(std::string_view Text, char Sep) {
  std::vector<std::string_view> items;
  size_t p = 0;
  for (;;) {
    size_t e = Text.find(Sep, p);
    if (e == std::string_view::npos) {
      items.push_back(Text.substr(p));
      return items;
    }
    items.push_back(Text.substr(p, e - p));
    p = e + 1;
  }
}

} // namespace

// Indexes 0 and 7 give sentinels, not their palette entries, and a negative index passes through
// unchanged.
int32_t ColorIndexToRGB(int32_t Index, TkvPalette Palette) {
  if (Index < 0) return Index;
  if (Index == 0) return int32_t(ColorSentinelByBlock);
  if (Index == 7) return int32_t(ColorSentinelDefault);
  if (Index >= 256) return int32_t(ColorSentinelByLayer);
  return int32_t(PaletteOrACI(Palette)[Index]);
}

// Finds the nearest palette entry by squared distance over red, green and blue; the high byte
// plays no part.
int32_t RGBToColorIndex(TColor Color, bool ASkipBlack, TkvPalette Palette) {
  if (Color == ColorSentinelDefault) return 7;
  if (Color == ColorSentinelByLayer) return 256;
  if (Color == ColorSentinelByBlock) return 0;
  TkvPalette pal = PaletteOrACI(Palette);
  int first = ASkipBlack && pal[0] == 0 ? 1 : 0;
  int best = first;
  int64_t bestDist = INT64_MAX;
  for (int i = first; i < 256; ++i) {
    int64_t dr = int64_t(GetRValue(pal[i])) - GetRValue(Color);
    int64_t dg = int64_t(GetGValue(pal[i])) - GetGValue(Color);
    int64_t db = int64_t(GetBValue(pal[i])) - GetBValue(Color);
    int64_t d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index when several entries are equally near.
    if (d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

TColor ColorCADToColor(const TkvColorCAD& CAD, TkvPalette Palette) {
  if (CAD.Active == acRGBColor) return CAD.Color;
  return TColor(ColorIndexToRGB(int32_t(CAD.Color), Palette));
}

void ColorToColorCAD(TColor Color, TkvPalette Palette, TkvColorCAD& CAD) {
  CAD.Active = acIndexColor;
  if (Color == ColorSentinelDefault) {
    CAD.Color = 7;
  } else if (Color == ColorSentinelByLayer) {
    CAD.Color = 256;
  } else if (Color == ColorSentinelByBlock) {
    CAD.Color = 0;
  } else {
    int32_t n = RGBToColorIndex(Color, false, nullptr);
    // The nearest entry is not enough: the index is stored only if the palette holds exactly this
    // colour, otherwise the RGB value is kept so nothing is lost.
    if (PaletteOrACI(Palette)[n] == Color) {
      CAD.Color = uint32_t(n);
    } else {
      CAD.Active = acRGBColor;
      CAD.Color = Color;
    }
  }
}

void RGBToColorCAD(TColor Color, TkvColorCAD& CAD) {
  // White is held back from the palette search, which could make it index 7, and that index
  // converts back to the default sentinel.
  if (Color == clWhite) {
    CAD.Active = acRGBColor;
    CAD.Color = clWhite;
    CAD.AlbumString.clear();
    return;
  }
  ColorToColorCAD(Color, nullptr, CAD);
}

int32_t ColorCADToIndexEx(const TkvColorCAD& CAD, bool ASkipBlack, TkvPalette Palette) {
  if (CAD.Active == acIndexColor) return int32_t(CAD.Color);
  return RGBToColorIndex(CAD.Color, ASkipBlack, Palette);
}

TkvColorCAD IndexToColorCAD(int32_t AIndex) {
  TkvColorCAD C;
  MakeColorCAD(acIndexColor, uint32_t(AIndex), C);
  return C;
}

int32_t ColorCADToIndex(const TkvColorCAD& CAD) {
  return ColorCADToIndexEx(CAD, false, nullptr);
}

void MakeColorCAD(TkvActiveColor Active, uint32_t Value, TkvColorCAD& CAD) {
  CAD.Active = Active;
  CAD.Color = Value;
}

// AlbumString takes no part, and an index never equals an RGB value here; IsEqualColorCAD compares
// across the two kinds.
bool SameColorCAD(const TkvColorCAD& A, const TkvColorCAD& B) {
  return A.Active == B.Active && A.Color == B.Color;
}

bool IsEqualColorCAD(const TkvColorCAD& A, const TkvColorCAD& B, TkvPalette Palette) {
  if (A.Active == B.Active) return A.Color == B.Color;
  const TkvColorCAD& index = A.Active == acIndexColor ? A : B;
  const TkvColorCAD& rgb = A.Active == acIndexColor ? B : A;
  // ByLayer and other indexes outside the table have no RGB form.
  if (index.Color > 255) return false;
  return PaletteOrACI(Palette)[index.Color] == rgb.Color;
}

void ColorToRGBBytes(TColor Color, uint8_t& R, uint8_t& G, uint8_t& B) {
  R = GetRValue(Color);
  G = GetGValue(Color);
  B = GetBValue(Color);
}

TColor MakeColorRGBA(uint8_t R, uint8_t G, uint8_t B, uint8_t A) {
  return TColor(R) | (TColor(G) << 8) | (TColor(B) << 16) | (TColor(A) << 24);
}

TColor SwapRedBlue(TColor Color) {
  return RGB(GetBValue(Color), GetGValue(Color), GetRValue(Color));
}

// Each channel is 255 less its ink less K, clamped to 0..255: C 100 with K 50 gives R 105, C 200
// with K 100 gives 0.
void CMYKToRGBBytes(int32_t C, int32_t M, int32_t Y, int32_t K, uint8_t& R, uint8_t& G,
                    uint8_t& B) {
  auto channel = [K](int32_t v) {
    int64_t r = 255 - int64_t(v) - int64_t(K);
    return uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
  };
  R = channel(C);
  G = channel(M);
  B = channel(Y);
}

TColor CMYKToColor(int32_t C, int32_t M, int32_t Y, int32_t K) {
  uint8_t r, g, b;
  CMYKToRGBBytes(C, M, Y, K, r, g, b);
  return RGB(r, g, b);
}

// Black turns white; other colours become their weighted brightness times 0.7, so pure green gives
// a grey of 128.
TColor GetShadedGray(TColor Color) {
  if (Color == 0) return clWhite;
  double g =
      (0.2126 * GetRValue(Color) + 0.7152 * GetGValue(Color) + 0.0722 * GetBValue(Color)) * 0.7;
  auto v = uint8_t(std::nearbyint(g));
  return RGB(v, v, v);
}

// Red comes first in the text and leading zeros are not written: pure red gives "FF0000", pure
// blue just "FF".
void ColorToHexStr(TColor Color, std::string_view Prefix, std::string& S) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", unsigned(SwapRedBlue(Color)));
  S.assign(Prefix);
  S += buf;
}

// Writes kind, colour and album name separated by ";", the layout StrToColorCAD splits.
void ColorCADToStr(const TkvColorCAD& CAD, std::string& S) {
  std::string colour;
  if (CAD.Active == acRGBColor)
    ColorToHexStr(CAD.Color, "$", colour);
  else
    colour = std::to_string(CAD.Color);
  S = std::to_string(int(CAD.Active)) + ";" + colour + ";" + CAD.AlbumString;
}

TColor StrToColorValue(std::string_view Text, char Prefix) {
  if (!Text.empty() && Text[0] == '(') {
    std::string_view inner = Text.substr(1);
    // Without a ")" the rest of the text is taken, and missing components stay 0.
    inner = inner.substr(0, inner.find(')'));
    std::vector<std::string_view> items = SplitAt(inner, ',');
    uint8_t c[3] = {0, 0, 0};
    for (size_t i = 0; i < 3 && i < items.size(); ++i) {
      c[i] = uint8_t(TextToIntDef(items[i], 0));
    }
    return RGB(c[0], c[1], c[2]);
  }
  std::string t(Text);
  // Turning the prefix into "$" makes the number parser read hexadecimal: "#FF0000" becomes
  // 0xFF0000, and the swap then puts red in the low byte. Without a prefix the digits are read as
  // decimal.
  if (!t.empty() && t[0] == Prefix) t[0] = '$';
  return SwapRedBlue(TColor(TextToIntDef(t, 0)));
}

void StrToColorCAD(std::string_view Text, TkvColorCAD& CAD) {
  // Starting from index 256 means text without a ";" yields ByLayer and an empty album name.
  CAD = TkvColorCAD{acIndexColor, 256, std::string()};
  std::vector<std::string_view> items = SplitAt(Text, ';');
  if (items.size() > 1) {
    int32_t kind = StrToInt(items[0]);
    if (kind >= 1) {
      CAD.Active = acRGBColor;
      CAD.Color = StrToColorValue(items[1], '#');
    } else {
      CAD.Active = acIndexColor;
      CAD.Color = uint32_t(TextToIntDef(items[1], 256));
    }
  }
  if (items.size() > 2) CAD.AlbumString = std::string(items[2]);
}
