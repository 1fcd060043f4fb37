// Text of the object layer: families, fonts, collections and string formats on the installed
// faces, and strings drawn and measured as the device context's text is.
#include "GDIPlusTestCanvas.h"
#include "fonts/GDIPLUSFont.h"
#include "fonts/MVFont.h"
#include "platform/DC.h"
#include "platform/FontFaces.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using gdiptest::DCPixel;
using gdiptest::TCanvas;

namespace {

// This face must be installed and must match the name in DCFont, because the tests compare text
// drawn through both layers. Several tests also divide design units by its em of 2048.
constexpr char16_t Sans[] = u"Liberation Sans";

// A negative Height asks for the em height in pixels and a positive one for the height of the
// cell. Callers pass negative values so that -14 here is the same size as 14 with UnitPixel on the
// graphics side.
TFontSpec DCFont(int32_t Height, int32_t Weight = 400) {
  TFontSpec F;
  F.FaceName = "Liberation Sans";
  F.Height = Height;
  F.Weight = Weight;
  return F;
}

// Black text on white with the device context and with the graphics object, without
// antialiasing, at the same place; the number of pixels that differ.
int TextDifference(const std::u16string& Text, int32_t Weight, int32_t Style) {
  // The canvas is W pixels square while the device context is only H high, so the comparison below
  // must stay within the first H rows.
  constexpr int W = 160, H = 40;
  TDC DC(W, H);
  // Both sides draw without smoothing, so a pixel is either text or background and the two images
  // can be compared exactly. Blended edges would need a tolerance.
  DC.SetAntialias(false);
  DC.SetFont(DCFont(-14, Weight));
  DC.SetBkMode(TRANSPARENT);
  DC.TextOutW(5, 7, Text);
  TCanvas C(W);
  C.G->SetTextRenderingHint(TextRenderingHintSingleBitPerPixel);
  TkvGDIPlusFont F(Sans, 14, Style, UnitPixel);
  TkvGDIPlusSolidBrush Black(0xFF000000);
  EXPECT_EQ(C.G->DrawString(Text, -1, &F, TkvGPointF{5, 7}, &Black), Ok);
  int Diff = 0, Ink = 0;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      // DCPixel forces the alpha to 255, so a canvas pixel that is not opaque counts as a
      // difference even when its colour is right. The comparison adds 0 or 1.
      Diff += C.At(X, Y) != DCPixel(DC, X, Y);
      Ink += DCPixel(DC, X, Y) == 0xFF000000u;
    }
  // Two blank surfaces would differ nowhere and give 0 as well. Asking for more than 50 black
  // pixels on the device context proves that text was drawn at all.
  EXPECT_GT(Ink, 50);
  return Diff;
}

} // namespace

TEST(GDIPlusFonts, FamiliesByNameWithTheSansSerifFallback) {
  TkvGDIPlusFontFamily Lib(Sans);
  ASSERT_EQ(Lib.GetStatusOfFunction(), Ok);
  std::string Name;
  EXPECT_EQ(Lib.GetFamilyName(Name), Ok);
  EXPECT_EQ(Name, "Liberation Sans");
  // Family metrics are in design units, not pixels. A value in pixels is the metric times the font
  // size over this em height.
  EXPECT_EQ(Lib.GetEmHeight(FontStyleRegular), 2048);
  EXPECT_GT(Lib.GetCellAscent(FontStyleRegular), Lib.GetCellDescent(FontStyleRegular));
  EXPECT_GT(Lib.GetLineSpacing(FontStyleRegular), 2048);
  EXPECT_TRUE(Lib.IsStyleAvailable(FontStyleBold));
  // A metric alias of the font configuration counts as installed, under the asked name.
  TkvGDIPlusFontFamily Arial(u"Arial");
  EXPECT_EQ(Arial.GetStatusOfFunction(), Ok);
  EXPECT_EQ(Arial.GetFamilyName(Name), Ok);
  EXPECT_EQ(Name, "Arial");
  TkvGDIPlusFontFamily Missing(u"No Such Family");
  EXPECT_EQ(Missing.GetStatusOfFunction(), FontFamilyNotFound);
  EXPECT_FALSE(Missing.IsAvailable());
  EXPECT_FALSE(Missing.IsStyleAvailable(FontStyleRegular));
  // The font falls back on the generic sans-serif family and is fine.
  TkvGDIPlusFont F(u"No Such Family", 12, FontStyleBold, UnitPixel);
  EXPECT_TRUE(F.IsAvailable());
  EXPECT_EQ(F.GetStatusOfFunction(), Ok);
  TkvGDIPlusFontFamily Got;
  ASSERT_EQ(F.GetFamily(&Got), Ok);
  std::string Generic;
  TkvGDIPlusFontFamily::GenericSansSerif()->GetFamilyName(Generic);
  EXPECT_EQ(Got.GetFamilyName(Name), Ok);
  EXPECT_EQ(Name, Generic);
  // This compares pointers: each call has to return the one shared family object, not an equal new
  // one.
  EXPECT_EQ(TkvGDIPlusFontFamily::GenericSansSerif(), TkvGDIPlusFontFamily::GenericSansSerif());
  EXPECT_NE(TkvGDIPlusFontFamily::GenericMonospace()->NativeFamily, nullptr);
  // A null family keeps InvalidParameter on the font, which keeps it.
  EXPECT_EQ(F.GetFamily(nullptr), InvalidParameter);
  // The status is read twice because a read that reset it would give Ok the second time.
  EXPECT_EQ(F.GetStatusOfFunction(), InvalidParameter);
  EXPECT_EQ(F.GetStatusOfFunction(), InvalidParameter);
}

TEST(GDIPlusFonts, FontSizesStylesAndUnits) {
  TkvGDIPlusFontFamily Lib(Sans);
  TkvGDIPlusFont F(&Lib, 9, FontStyleItalic | FontStyleUnderline, UnitPoint);
  ASSERT_EQ(F.GetStatusOfFunction(), Ok);
  // The size stays in the unit it was given in: 9 points are reported as 9, not as the 12 pixels
  // they cover at 96 per inch.
  EXPECT_FLOAT_EQ(F.GetSize(), 9);
  EXPECT_EQ(F.GetUnit(), UnitPoint);
  EXPECT_EQ(F.GetStyle(), FontStyleItalic | FontStyleUnderline);
  // Line spacing: 12 pixels of em at 96 per inch, times the family's spacing over its em.
  const float Spacing = float(Lib.GetLineSpacing(FontStyleItalic)) / 2048;
  EXPECT_NEAR(F.GetHeight(96.0f), 12 * Spacing, 0.01);
  // Twice the resolution doubles the em: 9 * 192 / 72 = 24 pixels.
  EXPECT_NEAR(F.GetHeight(192.0f), 24 * Spacing, 0.01);
  TCanvas C(8);
  // The resolution comes from the graphics object here, so the same height as above shows that the
  // canvas works at 96 per inch.
  EXPECT_NEAR(F.GetHeight(C.G.get()), 12 * Spacing, 0.01);
  TLogFont L;
  ASSERT_EQ(F.GetLogFontW(C.G.get(), L), Ok);
  // 9 * 96 / 72 = 12 pixels, negative because a logical font marks an em height that way.
  EXPECT_EQ(L.lfHeight, -12);
  EXPECT_EQ(L.lfItalic, 1);
  EXPECT_EQ(L.lfFaceName, "Liberation Sans");
  // From a logical font and from the device context: the em height in pixels.
  TDC DC(8, 8);
  DC.SetFont(DCFont(-20, 700));
  TkvGDIPlusFont FromDC(&DC);
  // The selected font has a height of -20 and a weight of 700, which turn into a size of 20 and
  // the bold style.
  EXPECT_FLOAT_EQ(FromDC.GetSize(), 20);
  EXPECT_EQ(FromDC.GetStyle(), FontStyleBold);
  // Only the height changes; L still holds the face and the italic flag that GetLogFontW filled in
  // above.
  L.lfHeight = -30;
  TkvGDIPlusFont FromLog(&DC, &L);
  EXPECT_FLOAT_EQ(FromLog.GetSize(), 30);
  auto Copy = FromLog.Clone();
  EXPECT_FLOAT_EQ(Copy->GetSize(), 30);
  // Sizes and units a font cannot have.
  for (auto [Size, Unit] : {std::pair{0.0f, UnitPixel}, {-3.0f, UnitPixel}, {10.0f, UnitDisplay}}) {
    TkvGDIPlusFont Bad(&Lib, Size, FontStyleRegular, Unit);
    EXPECT_EQ(Bad.GetStatusOfFunction(), InvalidParameter);
  }
}

TEST(GDIPlusFonts, Collections) {
  TkvGDIPlusFontCollection Plain;
  std::vector<TkvGDIPlusFontFamily*> None;
  int32_t Found = -1;
  EXPECT_EQ(Plain.GetFamilies(0, None, Found), InvalidParameter);
  EXPECT_EQ(Plain.GetStatusOfFunction(), InvalidParameter);
  EXPECT_EQ(Plain.GetStatusOfFunction(), InvalidParameter);
  EXPECT_EQ(Plain.GetFamilyCount(), 0); // no native collection
  EXPECT_EQ(Plain.GetStatusOfFunction(), InvalidParameter);

  TkvGDIPlusInstalledFontCollection Installed;
  EXPECT_GT(Installed.GetFamilyCount(), 1);
  EXPECT_EQ(Installed.GetStatusOfFunction(), Ok); // every status is kept, Ok too

  TkvGDIPlusPrivateFontCollection Private;
  // The file of an installed face serves as the private font, so the test needs no font file of
  // its own.
  const std::string File = TFontFaces::Default().Match("Liberation Sans").FileName;
  ASSERT_EQ(Private.AddFontFile(std::u16string(File.begin(), File.end())), Ok);
  EXPECT_EQ(Private.AddFontFile(u"/no/such/font.ttf"), FileNotFound);
  // The failed AddFontFile must leave the collection as it was, with the one family added before
  // it.
  ASSERT_EQ(Private.GetFamilyCount(), 1);
  TkvGDIPlusFontFamily A, B;
  // Two family objects take the results although the collection has one family. The call asks for
  // five, finds one, fills A and leaves B without a family.
  std::vector<TkvGDIPlusFontFamily*> Two{&A, &B};
  ASSERT_EQ(Private.GetFamilies(5, Two, Found), Ok);
  EXPECT_EQ(Found, 1);
  std::string Name;
  EXPECT_EQ(A.GetFamilyName(Name), Ok);
  EXPECT_EQ(Name, "Liberation Sans");
  EXPECT_FALSE(B.IsAvailable());
  // Families and fonts of the collection; an unknown name falls back on the installed sans.
  TkvGDIPlusFontFamily Own(Sans, &Private);
  EXPECT_EQ(Own.GetStatusOfFunction(), Ok);
  TkvGDIPlusFontFamily Other(u"DejaVu Serif", &Private);
  EXPECT_EQ(Other.GetStatusOfFunction(), FontFamilyNotFound);
  TkvGDIPlusFont F(u"DejaVu Serif", 10, FontStyleRegular, UnitPixel, &Private);
  EXPECT_EQ(F.GetStatusOfFunction(), Ok);
}

TEST(GDIPlusStringFormats, SettingsRoundTrip) {
  TkvGDIPlusStringFormat F(StringFormatFlagsNoWrap, 7);
  ASSERT_EQ(F.GetStatusOfFunction(), Ok);
  EXPECT_EQ(F.GetFormatFlags(), StringFormatFlagsNoWrap);
  // Setting the flags replaces the whole set, so the NoWrap given to the constructor must be gone
  // afterwards.
  EXPECT_EQ(F.SetFormatFlags(StringFormatFlagsNoClip | StringFormatFlagsLineLimit), Ok);
  EXPECT_EQ(F.GetFormatFlags(), StringFormatFlagsNoClip | StringFormatFlagsLineLimit);
  EXPECT_EQ(F.SetAlignment(StringAlignmentCenter), Ok);
  EXPECT_EQ(F.SetLineAlignment(StringAlignmentFar), Ok);
  EXPECT_EQ(F.GetAlignment(), StringAlignmentCenter);
  EXPECT_EQ(F.GetLineAlignment(), StringAlignmentFar);
  // The alignments run from 0 to 2, so 3 is the first value out of range. The refused call must
  // leave the centre alignment in place and record its status on the format.
  EXPECT_EQ(F.SetAlignment(StringAlignment(3)), InvalidParameter);
  EXPECT_EQ(F.GetStatusOfFunction(), InvalidParameter);
  EXPECT_EQ(F.GetAlignment(), StringAlignmentCenter);
  const float Stops[3] = {10, 20.5f, 30};
  // The 4 is the offset of the first tab and is kept apart from the three stops. GetTabStops gives
  // it back through its own pointer.
  ASSERT_EQ(F.SetTabStops(4, 3, Stops), Ok);
  EXPECT_EQ(F.GetTabStopCount(), 3);
  float First = 0, Got[3] = {};
  ASSERT_EQ(F.GetTabStops(3, &First, Got), Ok);
  EXPECT_EQ(First, 4);
  EXPECT_EQ(Got[1], 20.5f);
  EXPECT_EQ(F.SetHotkeyPrefix(HotkeyPrefixShow), Ok);
  EXPECT_EQ(F.GetHotkeyPrefix(), HotkeyPrefixShow);
  // Character trimming is what a new format starts with; nothing above has set it.
  EXPECT_EQ(F.GetTrimming(), StringTrimmingCharacter);
  EXPECT_EQ(F.SetTrimming(StringTrimmingEllipsisWord), Ok);
  EXPECT_EQ(F.SetDigitSubstitution(9, StringDigitSubstituteNational), Ok);
  EXPECT_EQ(F.GetDigitSubstitutionLanguage(), 9);
  EXPECT_EQ(F.GetDigitSubstitutionMethod(), StringDigitSubstituteNational);
  // 33 is one more than the 32 ranges a format can hold, so the first call overflows. The second
  // passes the same array with a count of 2 and reads only its start.
  std::vector<TCharacterRange> Ranges(33, TCharacterRange{0, 1});
  EXPECT_EQ(F.SetMeasurableCharacterRanges(33, Ranges.data()), ValueOverflow);
  EXPECT_EQ(F.SetMeasurableCharacterRanges(2, Ranges.data()), Ok);
  EXPECT_EQ(F.GetMeasurableCharacterRangeCount(), 2);
  // Copies carry everything.
  std::unique_ptr<TkvGDIPlusStringFormat> Copies[2] = {
      F.Clone(), std::make_unique<TkvGDIPlusStringFormat>(&F)};
  // Clone and the constructor from a pointer are separate ways to copy, so both results go through
  // the same checks.
  for (const auto& Copy : Copies) {
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->GetAlignment(), StringAlignmentCenter);
    EXPECT_EQ(Copy->GetTabStopCount(), 3);
    EXPECT_EQ(Copy->GetTrimming(), StringTrimmingEllipsisWord);
  }
  // A format made from null reports InvalidParameter, and cloning it gives a null pointer rather
  // than a second unusable format.
  TkvGDIPlusStringFormat OfNothing(static_cast<const TkvGDIPlusStringFormat*>(nullptr));
  EXPECT_EQ(OfNothing.GetStatusOfFunction(), InvalidParameter);
  EXPECT_EQ(OfNothing.Clone(), nullptr);
  EXPECT_EQ(TkvGDIPlusStringFormat::GenericTypographic()->GetFormatFlags(),
            StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
  EXPECT_EQ(TkvGDIPlusStringFormat::GenericDefault(), TkvGDIPlusStringFormat::GenericDefault());
  EXPECT_EQ(TkvGDIPlusStringFormat::GenericDefault()->GetFormatFlags(), 0);
}

TEST(GDIPlusText, MeasureStringAgreesWithTheDeviceContext) {
  TDC DC(8, 8);
  DC.SetFont(DCFont(-12));
  const TSize Extent = DC.GetTextExtentPoint32W(u"Hello");
  TCanvas C(8);
  TkvGDIPlusFont F(Sans, 12, FontStyleRegular, UnitPixel);
  TkvGRectF Box;
  int32_t Fitted = 0, Lines = 0;
  ASSERT_EQ(
      C.G->MeasureString(u"Hello", -1, &F, TkvGRectF{3, 4, 0, 0}, nullptr, Box, &Fitted, &Lines),
      Ok);
  // The device context answers in whole pixels and MeasureString in fractions, so the widths may
  // differ by up to one pixel.
  EXPECT_NEAR(Box.Width, Extent.cx, 1.0);
  EXPECT_NEAR(Box.Height, F.GetHeight(C.G.get()), 1e-3);
  // A layout rectangle without width and height acts as a point. The box starts there, and nothing
  // is wrapped or cut.
  EXPECT_EQ(Box.X, 3);
  EXPECT_EQ(Box.Y, 4);
  EXPECT_EQ(Fitted, 5);
  EXPECT_EQ(Lines, 1);
  // Points at 96 per inch are three quarters of a pixel.
  TkvGDIPlusFont Pt(Sans, 9, FontStyleRegular, UnitPoint);
  TkvGSizeF Size;
  ASSERT_EQ(C.G->MeasureString(u"Hello", 5, &Pt, TkvGSizeF{}, nullptr, Size), Ok);
  // 9 points are 12 pixels at 96 per inch, so this width must equal that of the 12-pixel font
  // within rounding.
  EXPECT_NEAR(Size.Width, Box.Width, 1e-3);
  // A length past the string reads the string only.
  ASSERT_EQ(C.G->MeasureString(u"Hello", 500, &F, TkvGPointF{}, Box), Ok);
  EXPECT_NEAR(Box.Width, Extent.cx, 1.0);
}

TEST(GDIPlusText, DrawStringPixelsAreTheDeviceContextsText) {
  // Weight goes to the device context and style to the graphics object. The two must ask for the
  // same face, 400 with regular and 700 with bold, or the pixels differ for that reason alone.
  EXPECT_EQ(TextDifference(u"Hello, World", 400, FontStyleRegular), 0);
  EXPECT_EQ(TextDifference(u"Bold Text", 700, FontStyleBold), 0);
}

TEST(GDIPlusText, LayoutWrapsAlignsAndTrims) {
  TCanvas C(8);
  TkvGDIPlusFont F(Sans, 10, FontStyleRegular, UnitPixel);
  TkvGRectF One;
  // The width of one "alpha" and the height of one line are the measures for the layouts below, so
  // the cases do not depend on exact glyph widths.
  C.G->MeasureString(u"alpha", -1, &F, TkvGPointF{}, One);
  const float LineH = F.GetHeight(C.G.get());
  // A width or height of 0 in Layout sets no limit in that direction. Fitted counts the characters
  // used up, with the spaces at line ends and the line feeds: "alpha\r\nalpha\nalpha" gives 5 + 2
  // + 5 + 1 + 5 = 18. A width of one and a half words holds one word, so three words take three
  // lines. With room for one and a half lines, two lines fit if the last may be cut, using 12
  // characters, and one under LineLimit, using 6.
  struct TRow {
    const char* Name;
    std::u16string Text;
    TkvGRectF Layout;
    int32_t Flags;
    StringAlignment Align, LineAlign;
    int32_t Lines, Fitted;
  } Rows[] = {
      {"wraps at spaces",
       u"alpha alpha alpha",
       {0, 0, One.Width * 1.5f, 0},
       0,
       StringAlignmentNear,
       StringAlignmentNear,
       3,
       17},
      {"no wrap",
       u"alpha alpha alpha",
       {0, 0, One.Width * 1.5f, 0},
       StringFormatFlagsNoWrap,
       StringAlignmentNear,
       StringAlignmentNear,
       1,
       17},
      {"line feeds",
       u"alpha\r\nalpha\nalpha",
       {0, 0, 0, 0},
       0,
       StringAlignmentNear,
       StringAlignmentNear,
       3,
       18},
      {"cut by the height",
       u"alpha alpha alpha",
       {0, 0, One.Width * 1.5f, LineH * 1.5f},
       0,
       StringAlignmentNear,
       StringAlignmentNear,
       2,
       12},
      {"whole lines only",
       u"alpha alpha alpha",
       {0, 0, One.Width * 1.5f, LineH * 1.5f},
       StringFormatFlagsLineLimit,
       StringAlignmentNear,
       StringAlignmentNear,
       1,
       6},
      {"a word wider than the line",
       u"alphaalpha",
       {0, 0, One.Width * 1.2f, 0},
       0,
       StringAlignmentNear,
       StringAlignmentNear,
       2,
       10},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    TkvGDIPlusStringFormat Fmt(R.Flags);
    Fmt.SetAlignment(R.Align);
    Fmt.SetLineAlignment(R.LineAlign);
    TkvGRectF Box;
    int32_t Fitted = 0, Lines = 0;
    ASSERT_EQ(C.G->MeasureString(R.Text, -1, &F, R.Layout, &Fmt, Box, &Fitted, &Lines), Ok);
    EXPECT_EQ(Lines, R.Lines);
    EXPECT_EQ(Fitted, R.Fitted);
    // The box covers full lines even where the layout cuts one: two lines in a layout 1.5 lines
    // high still measure 2 * LineH.
    EXPECT_NEAR(Box.Height, Lines * LineH, 1e-3);
  }
  // An ellipsis ends the last whole line: a partly shown line is not drawn.
  TkvGDIPlusStringFormat Dots;
  Dots.SetTrimming(StringTrimmingEllipsisCharacter);
  TkvGRectF Cut;
  int32_t Fitted = 0, Lines = 0;
  const TkvGRectF Small{0, 0, One.Width * 1.5f, LineH * 1.5f};
  ASSERT_EQ(C.G->MeasureString(u"alpha alpha alpha", -1, &F, Small, &Dots, Cut, &Fitted, &Lines),
            Ok);
  EXPECT_EQ(Lines, 1);
  // Five letters and the space after them. The ellipsis is not part of the text and is not
  // counted.
  EXPECT_EQ(Fitted, 6);
  TkvGRectF WithDots;
  C.G->MeasureString(u"alpha\u2026", -1, &F, TkvGPointF{}, WithDots);
  EXPECT_NEAR(Cut.Width, WithDots.Width, 1e-3);
  // Room for "alpha al...": character trimming keeps the cut word, word trimming drops it.
  const TkvGRectF Wide{0, 0, WithDots.Width + One.Width * 0.9f, LineH * 1.5f};
  TkvGRectF Chars, Words;
  C.G->MeasureString(u"alpha alpha alpha alpha", -1, &F, Wide, &Dots, Chars);
  Dots.SetTrimming(StringTrimmingEllipsisWord);
  C.G->MeasureString(u"alpha alpha alpha alpha", -1, &F, Wide, &Dots, Words);
  // The margin of one pixel shows that part of the second word stays in front of the dots. Under
  // word trimming the width falls back to exactly "alpha" and the dots.
  EXPECT_GT(Chars.Width, WithDots.Width + 1);
  EXPECT_NEAR(Words.Width, WithDots.Width, 1e-3);
  // Centred in a rectangle, and about the point of a rectangle without size.
  TkvGDIPlusStringFormat Centre;
  Centre.SetAlignment(StringAlignmentCenter);
  Centre.SetLineAlignment(StringAlignmentFar);
  TkvGRectF Box;
  C.G->MeasureString(u"alpha", -1, &F, TkvGRectF{10, 20, 100, 50}, &Centre, Box);
  // Half of the free width goes to the left. A word 24 wide would start at 10 + (100 - 24) / 2 =
  // 48.
  EXPECT_NEAR(Box.X, 10 + (100 - One.Width) / 2, 1e-3);
  // Far alignment puts the bottom of the line on the bottom edge, 20 + 50, so the box starts one
  // line height above it.
  EXPECT_NEAR(Box.Y, 20 + 50 - LineH, 1e-3);
  C.G->MeasureString(u"alpha", -1, &F, TkvGPointF{50, 50}, &Centre, Box);
  EXPECT_NEAR(Box.X, 50 - One.Width / 2, 1e-3);
  EXPECT_NEAR(Box.Y, 50 - LineH, 1e-3);
  // Tabs go to the stops.
  TkvGDIPlusStringFormat Tabs;
  const float Stops[1] = {40};
  // The tab moves to 40 from the start of the line, however wide the "a" is, as long as it ends
  // before the stop. The total is then 40 plus the width of "b".
  Tabs.SetTabStops(0, 1, Stops);
  C.G->MeasureString(u"a\tb", -1, &F, TkvGPointF{}, &Tabs, Box);
  TkvGRectF B;
  C.G->MeasureString(u"b", -1, &F, TkvGPointF{}, B);
  EXPECT_NEAR(Box.Width, 40 + B.Width, 1e-3);
  // The hotkey prefix takes no room.
  TkvGDIPlusStringFormat Hot;
  Hot.SetHotkeyPrefix(HotkeyPrefixHide);
  C.G->MeasureString(u"&alpha", -1, &F, TkvGPointF{}, &Hot, Box);
  EXPECT_NEAR(Box.Width, One.Width, 1e-3);
}

TEST(GDIPlusText, CharacterRangesAreTheCellsOfTheirCharacters) {
  TCanvas C(8);
  TkvGDIPlusFont F(Sans, 10, FontStyleRegular, UnitPixel);
  TkvGDIPlusStringFormat Fmt;
  // The first range is "World", which starts at index 6 of "Hello World". The second starts at 40,
  // past the 11 characters, and must give an empty region rather than an error.
  TCharacterRange Ranges[2] = {{6, 5}, {40, 2}};
  ASSERT_EQ(Fmt.SetMeasurableCharacterRanges(2, Ranges), Ok);
  TkvGDIPlusRegion First, Empty;
  TkvGDIPlusRegion* Regions[2] = {&First, &Empty};
  // The number of regions has to match the number of ranges set on the format. Neither 0 nor 1
  // will do for two ranges.
  EXPECT_EQ(
      C.G->MeasureCharacterRanges(u"Hello World", -1, &F, TkvGRectF{5, 5, 0, 0}, &Fmt, 0, Regions),
      InvalidParameter);
  EXPECT_EQ(C.G->GetStatusOfFunction(), Ok); // not kept
  EXPECT_EQ(
      C.G->MeasureCharacterRanges(u"Hello World", -1, &F, TkvGRectF{5, 5, 0, 0}, &Fmt, 1, Regions),
      InvalidParameter);
  ASSERT_EQ(
      C.G->MeasureCharacterRanges(u"Hello World", -1, &F, TkvGRectF{5, 5, 0, 0}, &Fmt, 2, Regions),
      Ok);
  TkvGRectF Lead, Word, Got;
  // Without this flag the space at the end of "Hello " would not be measured, and the expected
  // start of "World" would be too far left.
  TkvGDIPlusStringFormat Trailing(StringFormatFlagsMeasureTrailingSpaces);
  C.G->MeasureString(u"Hello ", -1, &F, TkvGPointF{}, &Trailing, Lead);
  C.G->MeasureString(u"World", -1, &F, TkvGPointF{}, Word);
  ASSERT_EQ(First.GetBounds(Got, *C.G), Ok);
  // Regions answer whole pixels.
  EXPECT_NEAR(Got.X, 5 + Lead.Width, 1);
  EXPECT_NEAR(Got.Width, Word.Width, 1);
  EXPECT_NEAR(Got.Height, Word.Height, 1);
  // Two pixels to either side of the start keep the probe clear of the rounding to whole pixels. A
  // y of 10 lies inside the line, which starts at 5 and is more than 10 high.
  EXPECT_TRUE(First.IsVisible(5 + Lead.Width + 2, 10.0f, C.G.get()));
  EXPECT_FALSE(First.IsVisible(5 + Lead.Width - 2, 10.0f, C.G.get()));
  EXPECT_TRUE(Empty.IsEmpty(*C.G));
}

TEST(GDIPlusText, PathsDriverStringsAndTheirPixels) {
  TkvGDIPlusFontFamily Lib(Sans);
  TkvGDIPlusGraphicsPath P;
  ASSERT_EQ(P.AddString(u"H", -1, &Lib, FontStyleRegular, 20, TkvGPointF{10, 10}, nullptr), Ok);
  TkvGRectF Bounds;
  ASSERT_EQ(P.GetBounds(Bounds), Ok);
  // The H stands on the baseline, an ascent below the top, between its side bearings.
  const float Ascent = 20.0f * Lib.GetCellAscent(FontStyleRegular) / 2048;
  EXPECT_NEAR(Bounds.Y + Bounds.Height, 10 + Ascent, 0.05);
  EXPECT_GT(Bounds.X, 10);
  EXPECT_LT(Bounds.X, 13);
  const int32_t Plain = P.GetPointCount();
  TkvGDIPlusGraphicsPath U;
  U.AddString(u"H", -1, &Lib, FontStyleUnderline, 20, TkvGPointF{10, 10}, nullptr);
  // The underline adds one rectangle to the outline, which is four points.
  EXPECT_EQ(U.GetPointCount(), Plain + 4);
  EXPECT_EQ(P.AddString(u"H", -1, nullptr, 0, 20, TkvGPointF{}, nullptr), InvalidParameter);

  // Characters at a baseline with their own advances draw what the string draws.
  TCanvas A(96), B(96);
  for (TCanvas* C : {&A, &B})
    C->G->SetTextRenderingHint(TextRenderingHintSingleBitPerPixel);
  TkvGDIPlusFont F(Sans, 16, FontStyleRegular, UnitPixel);
  TkvGDIPlusSolidBrush Black(0xFF000000);
  ASSERT_EQ(A.G->DrawString(u"Tag", -1, &F, TkvGPointF{4, 8}, &Black), Ok);
  const uint16_t Text[3] = {'T', 'a', 'g'};
  // DrawString takes the top of the line while DrawDriverString takes the baseline, so the ascent,
  // scaled from design units to 16 pixels, is added to the same top of 8.
  const float Base = 8 + 16.0f * Lib.GetCellAscent(FontStyleRegular) / 2048;
  // One point is enough for three characters: with RealizedAdvance the later positions follow from
  // the advances of the font. CmapLookup makes the values in Text characters instead of glyph
  // indices.
  TkvGPointF At[1] = {{4, Base}};
  ASSERT_EQ(B.G->DrawDriverString(
                Text, 3, &F, &Black, At,
                DriverStringOptionsCmapLookup | DriverStringOptionsRealizedAdvance, nullptr),
            Ok);
  int Diff = 0;
  for (int Y = 0; Y < 96; ++Y)
    for (int X = 0; X < 96; ++X)
      Diff += A.At(X, Y) != B.At(X, Y);
  EXPECT_EQ(Diff, 0);
  TkvGRectF Box, Str;
  ASSERT_EQ(B.G->MeasureDriverString(
                Text, 3, &F, At, DriverStringOptionsCmapLookup | DriverStringOptionsRealizedAdvance,
                nullptr, Box),
            Ok);
  A.G->MeasureString(u"Tag", -1, &F, TkvGPointF{4, 8}, Str);
  EXPECT_NEAR(Box.X, Str.X, 1e-3);
  EXPECT_NEAR(Box.Width, Str.Width, 1e-3);
}
