/*
 * Checks the 256-entry colour palette and the conversions between palette indexes, RGB values,
 * sentinel colours and TkvColorCAD, which holds either an index or an RGB value. The palette is
 * compared with a rule computed here, so a wrong entry shows up by its index. The later tests
 * build on that table: nearest index search, equality across the two forms, and the text form with
 * its parser.
 */
#include <gtest/gtest.h>

#include "foundation/kvColorPalette.h"
#include "foundation/kvColors.h"
#include "foundation/kvConsts.h"
#include "platform/Exception.h"

namespace {

// Takes the usual RRGGBB order and returns a TColor, which keeps red in the low byte;
// Hex(0xFF0000) is 0x0000FF.
constexpr TColor Hex(uint32_t rrggbb) {
  return RGB(uint8_t(rrggbb >> 16), uint8_t(rrggbb >> 8), uint8_t(rrggbb));
}

// Indexes 10..249 from the hue-group rule, computed in eighths so every value is exact before
// truncation.
TColor HueGroupEntry(int Index) {
  int g = (Index - 10) / 10, k = (Index - 10) % 10;
  static const int Brightness[5] = {255, 204, 153, 127, 76};
  int v8 = 8 * Brightness[k / 2];
  // Halving for the pale twin and then taking quarters divides by eight at most, hence the scale;
  // the division by 8 at the end is the one place where digits are cut.
  int min8 = k % 2 ? v8 / 2 : 0;
  int hue = 15 * g, sector = hue / 60, quarters = (hue % 60) / 15;
  int rise8 = min8 + (v8 - min8) * quarters / 4;
  int fall8 = v8 - (v8 - min8) * quarters / 4;
  // One row for each 60-degree sector; the rising or falling channel moves between the minimum and
  // the full brightness.
  int c[6][3] = {{v8, rise8, min8}, {fall8, v8, min8}, {min8, v8, rise8},
                 {min8, fall8, v8}, {rise8, min8, v8}, {v8, min8, fall8}};
  return RGB(uint8_t(c[sector][0] / 8), uint8_t(c[sector][1] / 8), uint8_t(c[sector][2] / 8));
}

TkvColorCAD Idx(uint32_t i) {
  return {acIndexColor, i, ""};
}
TkvColorCAD Rgb(TColor c) {
  return {acRGBColor, c, ""};
}

} // namespace

TEST(ACIPalette, WholeTableFollowsTheHueGroupRule) {
  const uint32_t fixed[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                              0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(ACIPalette[i], Hex(fixed[i])) << i;
  for (int i = 10; i < 250; ++i)
    EXPECT_EQ(ACIPalette[i], HueGroupEntry(i)) << i;
  const uint8_t greys[6] = {0x33, 0x5B, 0x84, 0xAD, 0xD6, 0xFF};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ACIPalette[250 + i], RGB(greys[i], greys[i], greys[i]));
  // Published entries the rule must hit.
  EXPECT_EQ(ACIPalette[11], Hex(0xFF7F7F));
  EXPECT_EQ(ACIPalette[21], Hex(0xFF9F7F));
  EXPECT_EQ(ACIPalette[248], Hex(0x4C0013));
  EXPECT_EQ(ACIPalette[249], Hex(0x4C262F));
  EXPECT_EQ(ACIPalette[1], 0x0000FFu); // red in the low byte
}

TEST(Colors, IndexToRGBSentinels) {
  // Index 7 gives the default sentinel and not the white stored in the palette. 0 and values from
  // 256 up give sentinels too, and a negative value passes through unchanged.
  EXPECT_EQ(ColorIndexToRGB(7), int32_t(ColorSentinelDefault));
  EXPECT_EQ(ColorIndexToRGB(0), int32_t(ColorSentinelByBlock));
  EXPECT_EQ(ColorIndexToRGB(256), int32_t(ColorSentinelByLayer));
  EXPECT_EQ(ColorIndexToRGB(1000), int32_t(ColorSentinelByLayer));
  EXPECT_EQ(ColorIndexToRGB(1), int32_t(clRed));
  EXPECT_EQ(ColorIndexToRGB(-5), -5);
  // With a palette of its own, an ordinary index reads the caller's entry.
  TColor own[256] = {};
  own[3] = 0x123456;
  EXPECT_EQ(ColorIndexToRGB(3, own), 0x123456);
}

TEST(Colors, RGBToColorIndexTiesAndSkipBlack) {
  EXPECT_EQ(RGBToColorIndex(clRed), 1); // not 10, which holds the same colour
  EXPECT_EQ(RGBToColorIndex(clBlack), 0);
  EXPECT_EQ(RGBToColorIndex(clBlack, true), 18); // 4C0000, first of the nearest
  EXPECT_EQ(RGBToColorIndex(clWhite), 7);        // before 255
  // Sentinels are recognised before the search for the nearest colour, so the way back gives 7,
  // 256 and 0.
  EXPECT_EQ(RGBToColorIndex(ColorSentinelDefault), 7);
  EXPECT_EQ(RGBToColorIndex(ColorSentinelByLayer), 256);
  EXPECT_EQ(RGBToColorIndex(ColorSentinelByBlock), 0);
  EXPECT_EQ(RGBToColorIndex(Hex(0xFE0101)), 1);
  // Skipping black needs entry 0 to be black.
  TColor own[256];
  for (int i = 0; i < 256; ++i)
    own[i] = Hex(0xFFFFFF);
  // Nearly black is not enough: the entry is kept in the search and wins, as the others are white.
  own[0] = Hex(0x010101);
  EXPECT_EQ(RGBToColorIndex(clBlack, true, own), 0);
  // Every entry finds itself or an earlier twin.
  for (int i = 0; i < 256; ++i)
    EXPECT_LE(RGBToColorIndex(ACIPalette[i]), i);
}

TEST(Colors, ColorCADConversions) {
  TkvColorCAD cad{acRGBColor, 5, "book"};
  ColorToColorCAD(clRed, nullptr, cad);
  // An exact palette match turns into an index, and the name already in the record is kept. A
  // colour without a match, like the next one, stays RGB.
  EXPECT_EQ(cad, (TkvColorCAD{acIndexColor, 1, "book"}));
  ColorToColorCAD(Hex(0x010000), nullptr, cad);
  EXPECT_EQ(cad.Active, acRGBColor);
  EXPECT_EQ(cad.Color, Hex(0x010000));
  ColorToColorCAD(ColorSentinelByLayer, nullptr, cad);
  EXPECT_TRUE(SameColorCAD(cad, Idx(256)));
  RGBToColorCAD(clWhite, cad);
  // White stays RGB although the palette holds it, whereas red below becomes index 1.
  EXPECT_EQ(cad, Rgb(clWhite));
  RGBToColorCAD(clRed, cad);
  EXPECT_TRUE(SameColorCAD(cad, Idx(1)));

  EXPECT_EQ(ColorCADToColor(Idx(3)), clLime);
  EXPECT_EQ(ColorCADToColor(Idx(7)), ColorSentinelDefault);
  EXPECT_EQ(ColorCADToColor(Rgb(0x123456)), 0x123456u);
  EXPECT_EQ(ColorCADToIndex(Rgb(clRed)), 1);
  EXPECT_EQ(ColorCADToIndex(Idx(256)), 256);
  EXPECT_EQ(ColorCADToIndexEx(Rgb(clBlack), true), 18);
  MakeColorCAD(acRGBColor, 42, cad);
  EXPECT_EQ(cad.Active, acRGBColor);
  EXPECT_EQ(cad.Color, 42u);
}

// Colour indexes of files as CAD colours and back; RGB colours go back to the nearest index.
TEST(Colors, IndexColorsAndBack) {
  // An index colour keeps its number both ways, even 257, which ColorIndexToRGB would fold into
  // the by-layer sentinel.
  struct {
    int32_t Index;
    int32_t Back;
  } cases[] = {{0, 0}, {1, 1}, {7, 7}, {255, 255}, {256, 256}, {257, 257}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    const TkvColorCAD C = IndexToColorCAD(c.Index);
    EXPECT_EQ(C, (TkvColorCAD{acIndexColor, uint32_t(c.Index), ""}));
    EXPECT_EQ(ColorCADToIndex(C), c.Back);
  }
  EXPECT_EQ(ColorCADToIndex(Rgb(Hex(0xFE0000))), 1);
  EXPECT_EQ(ColorCADToIndex(Rgb(Hex(0x00FF00))), 3);
}

TEST(Colors, EqualityOfCADColors) {
  // IsEqualColorCAD looks the index up in the palette before comparing, in either argument order.
  // SameColorCAD wants the same form on both sides and ignores the album name.
  EXPECT_TRUE(IsEqualColorCAD(Idx(1), Rgb(clRed)));
  EXPECT_TRUE(IsEqualColorCAD(Rgb(clRed), Idx(1)));
  EXPECT_FALSE(SameColorCAD(Idx(1), Rgb(clRed)));
  EXPECT_TRUE(SameColorCAD(Idx(1), TkvColorCAD{acIndexColor, 1, "other album"}));
  EXPECT_FALSE(IsEqualColorCAD(Idx(2), Rgb(clRed)));
  // Indexes without a palette entry never equal an RGB colour (and read nothing past the table).
  EXPECT_FALSE(IsEqualColorCAD(Idx(256), Rgb(ColorSentinelByLayer)));
  EXPECT_FALSE(IsEqualColorCAD(Rgb(0), Idx(0xFFFFFFFF)));
}

TEST(Colors, ByteHelpers) {
  uint8_t r, g, b;
  // The top byte is ignored here, and SwapRedBlue below clears it.
  ColorToRGBBytes(0xAA332211, r, g, b);
  EXPECT_EQ(r, 0x11);
  EXPECT_EQ(g, 0x22);
  EXPECT_EQ(b, 0x33);
  EXPECT_EQ(MakeColorRGBA(1, 2, 3, 4), 0x04030201u);
  EXPECT_EQ(SwapRedBlue(0xAA332211), 0x112233u);
  EXPECT_EQ(CMYKToColor(0, 255, 255, 0), clRed);
  // A channel is 255 minus its ink minus black: 255 - 100 - 100 = 55 for red. In the next case the
  // sum of 300 would go below zero and is held at 0.
  EXPECT_EQ(CMYKToColor(100, 50, 0, 100), RGB(55, 105, 155));
  EXPECT_EQ(CMYKToColor(200, 0, 0, 100), RGB(0, 155, 155));
  EXPECT_EQ(GetShadedGray(clBlack), clWhite);
  EXPECT_EQ(GetShadedGray(clWhite), Hex(0xB2B2B2)); // 178.5 rounds to even
  EXPECT_EQ(GetShadedGray(clRed), RGB(38, 38, 38)); // 37.8
}

TEST(Colors, TextForms) {
  std::string s;
  ColorToHexStr(clRed, "#", s);
  EXPECT_EQ(s, "#FF0000");
  ColorToHexStr(clBlue, "$", s);
  // The $ form drops leading zeros, while the # form above shows six digits; both write red first.
  EXPECT_EQ(s, "$FF");
  ColorCADToStr(Idx(256), s);
  // The fields are form, value and name: 0 marks an index in decimal, 1 an RGB value in
  // hexadecimal.
  EXPECT_EQ(s, "0;256;");
  ColorCADToStr(Rgb(clRed), s);
  EXPECT_EQ(s, "1;$FF0000;");

  EXPECT_EQ(StrToColorValue("(255, 0, 0)", '#'), clRed);
  EXPECT_EQ(StrToColorValue("#FF0000", '#'), clRed);
  // A missing or unreadable component counts as 0, and so does a text that is no colour at all.
  // The $ prefix is understood even when another one is passed in.
  EXPECT_EQ(StrToColorValue("(10,20)", '#'), RGB(10, 20, 0));
  EXPECT_EQ(StrToColorValue("(x,20,30)", '#'), RGB(0, 20, 30));
  EXPECT_EQ(StrToColorValue("zz", '#'), 0u);
  EXPECT_EQ(StrToColorValue("$00FF00", '#'), clLime);

  TkvColorCAD cad{acRGBColor, 5, "x"};
  // Empty text and an unreadable index both fall back to by-layer, index 256.
  StrToColorCAD("", cad);
  EXPECT_EQ(cad, Idx(256));
  StrToColorCAD("0;x;", cad);
  EXPECT_EQ(cad, Idx(256));
  // Form 2 is read as RGB as well. A form that is not a number, as in the next call, throws
  // instead of falling back.
  StrToColorCAD("2;#0000FF;RAL", cad);
  EXPECT_EQ(cad, (TkvColorCAD{acRGBColor, clBlue, "RAL"}));
  EXPECT_THROW(StrToColorCAD("a;1;", cad), EConvertError);

  // Round trips through the text form.
  const TkvColorCAD samples[] = {Idx(0),
                                 Idx(7),
                                 Idx(256),
                                 Rgb(clRed),
                                 Rgb(0x123456),
                                 Rgb(0),
                                 TkvColorCAD{acRGBColor, 0x0A0B0C, "Book 1"}};
  for (const TkvColorCAD& c : samples) {
    ColorCADToStr(c, s);
    // Starts from a fresh record, so a field the parser failed to set would show as a difference.
    TkvColorCAD back;
    StrToColorCAD(s, back);
    EXPECT_EQ(back, c) << s;
  }
}
