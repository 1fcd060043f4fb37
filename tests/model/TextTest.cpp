/*
 * Checks what loading a text, shape or text style derives from its stored values: converted
 * strings, font choice, position, scale, matrix, box and strokes. A test sets up an entity through
 * the fixture document, passes it to Loads and reads the results back. The document's Text helper
 * does not load, so anything derived is stale or empty until the test calls Loads, and again after
 * each later change. Its Style helper does load, so a style is ready for use when it is returned.
 * The fixture font files are written once, on first use, and shared by the documents, whose font
 * search path starts with their folder.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fonts/SHXFontList.h"
#include "fonts/SHXTestFonts.h"
#include "fonts/TTFGlyphCache.h"
#include "foundation/ExtData.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DocTestSupport.h"
#include "model/TextTestFonts.h"
#include "model/entities/MText.h"
#include "model/entities/Shape.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/kvEntitySupportText.h"
#include "platform/Text.h"

using namespace shxtest;
using namespace texttest;

namespace {

std::u16string U(const char* S) {
  return Utf8ToUtf16(S);
}

} // namespace

TEST(Text, CodeConversionTable) {
  TTextDoc D(false);
  struct TCase {
    const char* In;
    // Expected strings are split after a hex escape where the next character is itself a hex
    // digit, since "\xB0CD" would be read as a single escape. A decimal code takes three digits at
    // most: "%%1234" is character 123, "{", followed by a plain 4. A Unicode escape cut short,
    // such as "\U+12", stays as typed, while an unknown letter after the two percent signs loses
    // only the signs.
    const char* Out; // the converted text
  } Cases[] = {
      {"AB%%176CD", "AB\xC2\xB0"
                    "CD"},
      {"A%%xB", "AxB"},
      {"%%%", "%"},
      {"%%1234", "{4"},
      {"AB%%", "AB"},
      {"\\U+0041\\u+0042", "AB"},
      {"\\U+G041", "A"},
      {"X\\U+12", "X\\U+12"},
      {"\\U+0041X\\U+12", "AX\\U+12"},
      {"plain", "plain"},
      {"%%d and %%P", "\xC2\xB0 and \xC2\xB1"},
      // Old releases wrote the degree sign as %%127 (and the diameter sign as %%129).
      {"30%%127", "30\xC2\xB0"},
      {"%%1270", "\xC2\xB0"
                 "0"},
      {"\xC3\xA9%%065\xC3\xA9", "\xC3\xA9"
                                "A\xC3\xA9"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.In);
    // The style is null here, so conversion has to work for a text that has no style at all.
    auto T = D.Text(C.In, nullptr, 2.5);
    D.Doc->Loads(T.get());
    EXPECT_EQ(Utf16ToUtf8(T->GetUnicodeText()), C.Out);
  }
}

// The digit after "\M+" picks the code page and the next four are the two bytes. A TrueType text
// decodes them to a Unicode character, whereas an SHX text keeps 0x8140 as one unit, the number by
// which a glyph would be looked up in the font.
TEST(Text, DoubleByteEscapeIsRawForSHXTextsOfSHXDocuments) {
  for (bool SHX : {false, true}) {
    TTextDoc D(SHX);
    TkvDXFStyle* S = D.Style("DBCS", SHX ? "missing-font" : "DejaVuSans.ttf");
    auto T = D.Text("\\M+18140", S, 2.5);
    D.Doc->Loads(T.get());
    // The SHX style names a font that does not exist, yet the text still counts as an SHX text:
    // the kind follows from the style and the document, not from finding the file.
    EXPECT_EQ(T->GetWinFont(), !SHX);
    // 0x81 0x40 in code page 932 is the ideographic space.
    EXPECT_EQ(T->GetUnicodeText(), SHX ? std::u16string(1, char16_t(0x8140)) : U("\xE3\x80\x80"));
  }
}

TEST(Text, DiameterSignOfAFaceThatHasIt) {
  TTextDoc D(false);
  // The second code is read as 129 followed by the literal 20, so both spellings must give the
  // same three characters. The sign expected is U+2205, not the Latin letter U+00D8.
  for (const char* Code : {"%%c20", "%%12920"}) {
    auto T = D.Text(Code, D.Style("TT", "DejaVuSans.ttf"), 2.5);
    D.Doc->Loads(T.get());
    EXPECT_EQ(T->GetUnicodeText(), U("\xE2\x88\x85"
                                     "20"))
        << Code;
  }
}

TEST(Text, PlainTextModeCodes) {
  TTextDoc D(false);
  // The mode is set before the load because conversion happens there. The result is read from
  // GetText, not GetUnicodeText: in this mode the stored text itself has its codes replaced, and
  // 127 becomes a question mark instead of the degree sign that an ordinary load gives.
  D.Doc->SetImportMode(imImport);
  auto T = D.Text("%%127ab%%176", nullptr, 2.5);
  D.Doc->Loads(T.get());
  EXPECT_EQ(T->GetText(), "?ab\xC2\xB0");
}

TEST(Text, StoredValues) {
  auto T = MakeEntity<TkvDXFText>();
  struct {
    double In;
    // Angles are brought into the range from 0 up to, but not including, 180, so -15 becomes 165
    // and 180 becomes 0. A slant of 90 degrees, reached from 90, 270 or -90, would flatten the
    // letters onto the baseline and is stored as 0.
    float Out;
  } Oblique[] = {{-15, 165}, {90, 0}, {270, 0}, {30, 30}, {180, 0}, {-90, 0}};
  for (const auto& C : Oblique) {
    T->SetObliqueAngle(C.In);
    EXPECT_EQ(T->GetObliqueAngle(), C.Out) << C.In;
  }
  T->SetHeight(0.1);
  // Height is kept in single precision, so 0.1 does not read back as the double 0.1. Exact
  // comparisons have to round the expected value the same way.
  EXPECT_EQ(T->GetHeight(), double(0.1f));
  EXPECT_EQ(T->EntName(), "TEXT ");
  T->SetText("Hi");
  EXPECT_EQ(T->EntName(), "TEXT Hi");
  EXPECT_TRUE(T->GetWinFont());
  EXPECT_EQ(T->GetFont().GetName(), "Arial");
  // A weight of -1 means unset. SetLWeight takes hundredths, 35 giving 0.35, and acts only while
  // no positive weight is stored: the later 50 is ignored, as is 35 after an explicit 0.5, but a
  // stored 0 gives way to 25.
  EXPECT_EQ(T->GetLineWeight(), -1.0);
  T->SetLWeight(35);
  EXPECT_DOUBLE_EQ(T->GetLineWeight(), 0.35);
  T->SetLWeight(50);
  EXPECT_DOUBLE_EQ(T->GetLineWeight(), 0.35);
  auto T2 = MakeEntity<TkvDXFText>();
  T2->SetLineWeight(0.5);
  T2->SetLWeight(35);
  EXPECT_DOUBLE_EQ(T2->GetLineWeight(), 0.5);
  T2->SetLineWeight(0);
  T2->SetLWeight(25);
  EXPECT_DOUBLE_EQ(T2->GetLineWeight(), 0.25);
  // 6 is 2 + 4, so both mirror flags are set by one call and must combine back into the same
  // number.
  T->SetGeneration(6);
  EXPECT_TRUE(T->GetBackward());
  EXPECT_TRUE(T->GetUpsideDown());
  EXPECT_EQ(T->GetGeneration(), 6);
}

TEST(Text, StyleParametersAndFontFromStyle) {
  TTextDoc D;
  TkvDXFStyle* S = D.Style("TX", "txtest.shx");
  S->SetObliqueAngle(10);
  S->SetWidthFactor(0.8);
  S->SetFixedHeight(3);
  auto T = MakeEntity<TkvDXFText>();
  // Slant, width factor and height are taken over by SetStyle itself and can be read before any
  // load. The font is settled later, in Loads, which is why the font checks come after it.
  T->SetStyle(S);
  EXPECT_FLOAT_EQ(T->GetObliqueAngle(), 10);
  EXPECT_FLOAT_EQ(float(T->GetScale()), 0.8f);
  EXPECT_EQ(T->GetHeight(), 3);
  T->SetText("A");
  D.Doc->Loads(T.get());
  EXPECT_FALSE(T->GetWinFont());
  EXPECT_EQ(T->GetSHXFont(), "txtest.shx");
  EXPECT_EQ(T->GetFontName(), "txtest.shx");

  // A TrueType face of the style makes a TrueType text; its file extension is cut.
  TkvDXFStyle* TT = D.Style("TT", "DejaVuSans.ttf");
  auto T2 = D.Text("A", TT, 2);
  D.Doc->Loads(T2.get());
  EXPECT_TRUE(T2->GetWinFont());
  EXPECT_EQ(T2->GetSHXFont(), "");
  EXPECT_EQ(T2->GetFont().GetName(), "DejaVu Sans");
  EXPECT_FALSE(IsBadFRect(T2->GetBox()));
}

// The style a text holds is counted, changes apply its parameters (unless told not to), and a
// text whose owned data was freed takes no style again.
TEST(Text, StyleReferenceCountedAndNotified) {
  TTextDoc D;
  TkvDXFStyle* A = D.Style("A", "txtest.shx");
  TkvDXFStyle* B = D.Style("B", "txtest.shx");
  B->SetObliqueAngle(15);
  // Counts are compared with these starting values rather than with fixed numbers, as the document
  // may hold references of its own.
  const int32_t A0 = A->GetNamedItem()->GetRefCount();
  const int32_t B0 = B->GetNamedItem()->GetRefCount();
  {
    auto T = MakeEntity<TkvDXFText>();
    T->SetStyle(A);
    // Setting the style already held must not count it twice, or the single release later on would
    // leave the item referenced for good.
    T->SetStyle(A);
    EXPECT_EQ(A->GetNamedItem()->GetRefCount(), A0 + 1);
    T->SetStyle(B);
    EXPECT_EQ(T->GetStyleRef(), B);
    EXPECT_EQ(A->GetNamedItem()->GetRefCount(), A0);
    EXPECT_EQ(B->GetNamedItem()->GetRefCount(), B0 + 1);
    EXPECT_FLOAT_EQ(T->GetObliqueAngle(), 15);

    T->SetObliqueAngle(0);
    // Skipping the notification skips only the style's parameters. The counted reference still
    // moves, so B falls back to its starting count.
    T->SetStyleWithoutNotify(A);
    EXPECT_EQ(T->GetStyleRef(), A);
    EXPECT_FLOAT_EQ(T->GetObliqueAngle(), 0);
    EXPECT_EQ(B->GetNamedItem()->GetRefCount(), B0);

    T->SetStyle(T.get()); // not a style: refused
    EXPECT_EQ(T->GetStyleRef(), A);

    auto F = MakeEntity<TkvDXFText>();
    F->SetStyle(B);
    F->FreeOwnedData();
    EXPECT_EQ(F->GetStyleRef(), nullptr);
    EXPECT_EQ(B->GetNamedItem()->GetRefCount(), B0);
    // Were this accepted, the count of B would rise again on an entity that has already given up
    // its data.
    F->SetStyle(B);
    EXPECT_EQ(F->GetStyleRef(), nullptr);
    EXPECT_EQ(B->GetNamedItem()->GetRefCount(), B0);
  }
  // Both texts are destroyed at the end of the inner block, and T must give back its reference to
  // A there.
  EXPECT_EQ(A->GetNamedItem()->GetRefCount(), A0);
}

TEST(Text, UnsetSecondPointMeansLeftBaseline) {
  TTextDoc D;
  auto T = D.Text("AAAAA", D.Style("TX", "txtest.shx"), 4);
  T->SetPoint({1, 2, 0});
  // Right and top alignment need the second point, which is never set here. Loading therefore
  // resets both alignments to 0 and leaves the start point alone instead of aligning to a point
  // that does not exist. Five letters of width 2 then run from x = 1 to 11, and height 4 takes y
  // from 2 to 6.
  T->SetHAlign(2);
  T->SetVAlign(3);
  D.Doc->Loads(T.get());
  EXPECT_EQ(T->GetHAlign(), 0);
  EXPECT_EQ(T->GetVAlign(), 0);
  EXPECT_TRUE(IsEqualFPoints(T->GetStartPoint(), {1, 2, 0}));
  const TFRect B = T->GetBox();
  EXPECT_NEAR(B.Left, 1, 1e-9);
  EXPECT_NEAR(B.Right, 11, 1e-9);
  EXPECT_NEAR(B.Bottom, 2, 1e-9);
  EXPECT_NEAR(B.Top, 6, 1e-9);
}

// "AAAAA" at height 4 is 10 wide and 4 high in the fixture font.
TEST(Text, JustificationTable) {
  TTextDoc D;
  TkvDXFStyle* S = D.Style("TX", "txtest.shx");
  // Start is the left end of the baseline after loading. Right alignment steps back the whole
  // width, 20 - 10 = 10, and centre half of it, 20 - 5 = 15; at 90 degrees the same step goes down
  // Y. Middle also drops half the height, 5 - 2 = 3. Fit stretches the width by 20 / 10 = 2 and
  // keeps height 4, while aligned keeps the proportions and raises the height to 4 * 2 = 8. Both
  // take their rotation from the line between the points, replacing the stored one.
  struct TCase {
    const char* Name;
    uint8_t HAlign, VAlign;
    TFPoint Point1;
    float Rotation;
    bool Backward;
    TFPoint Start;
    double Scale, Height;
    float RotationAfter;
  } Cases[] = {
      {"right", 2, 0, {20, 0, 0}, 0, false, {10, 0, 0}, 1, 4, 0},
      {"right rotated", 2, 0, {20, 0, 0}, 90, false, {20, -10, 0}, 1, 4, 90},
      {"center", 1, 0, {20, 0, 0}, 0, false, {15, 0, 0}, 1, 4, 0},
      // Centred on the box middle whatever the vertical alignment.
      {"middle", 4, 3, {20, 5, 0}, 0, false, {15, 3, 0}, 1, 4, 0},
      {"bottom", 0, 1, {20, 0, 0}, 0, false, {20, 4.0 / 3, 0}, 1, 4, 0},
      {"top", 0, 3, {20, 0, 0}, 0, false, {20, -4, 0}, 1, 4, 0},
      {"fit", 5, 0, {20, 0, 0}, 0, false, {0, 0, 0}, 2, 4, 0},
      {"fit along Y", 5, 0, {0, 20, 0}, 0, false, {0, 0, 0}, 2, 4, 90},
      {"aligned", 3, 0, {20, 0, 0}, 0, false, {0, 0, 0}, 1, 8, 0},
      // A backward text spans its points too, starting from the second one.
      {"backward fit", 5, 0, {20, 0, 0}, 0, true, {20, 0, 0}, 2, 4, 0},
      {"backward aligned", 3, 0, {20, 0, 0}, 30, true, {20, 0, 0}, 1, 8, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Loading writes start point, scale, height and rotation back into the text, so each case
    // needs a fresh one; a reused text would start from the previous case's results.
    auto T = D.Text("AAAAA", S, 4);
    T->SetHAlign(C.HAlign);
    T->SetVAlign(C.VAlign);
    T->SetPoint1(C.Point1);
    T->SetRotation(C.Rotation);
    T->SetBackward(C.Backward);
    D.Doc->Loads(T.get());
    EXPECT_NEAR(T->GetStartPoint().X, C.Start.X, 1e-6);
    EXPECT_NEAR(T->GetStartPoint().Y, C.Start.Y, 1e-6);
    EXPECT_NEAR(T->GetScale(), C.Scale, 1e-6);
    EXPECT_NEAR(T->GetHeight(), C.Height, 1e-6);
    EXPECT_NEAR(T->GetRotation(), C.RotationAfter, 1e-4);
    ASSERT_FALSE(IsBadFRect(T->GetBox()));
  }
}

TEST(Text, FitAndAlignedBoxesSpanTheAlignmentPoints) {
  TTextDoc D;
  TkvDXFStyle* S = D.Style("TX", "txtest.shx");
  for (uint8_t HAlign : {3, 5}) {
    auto T = D.Text("AAAAA", S, 4);
    T->SetHAlign(HAlign);
    T->SetPoint1({20, 0, 0});
    D.Doc->Loads(T.get());
    const TFRect B = T->GetBox();
    EXPECT_NEAR(B.Left, 0, 1e-6) << int(HAlign);
    EXPECT_NEAR(B.Right, 20, 1e-6) << int(HAlign);
    // Aligned (3) grows in both directions to fill the 20 units, doubling height 4 to 8; fit (5)
    // widens only.
    EXPECT_NEAR(B.Top, HAlign == 3 ? 8 : 4, 1e-6) << int(HAlign);
  }
}

// Mirrored or not, an aligned or fit text lies between its two points, whatever height and
// rotation it stored.
TEST(Text, MirroredFitAndAlignedBoxesSpanTheAlignmentPoints) {
  TTextDoc D;
  TkvDXFStyle* S = D.Style("TX", "txtest.shx");
  struct TCase {
    bool Backward, UpsideDown;
  } Cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (uint8_t HAlign : {3, 5})
    for (const TCase& C : Cases)
      for (const TFPoint& P1 : {TFPoint{20, 0, 0}, TFPoint{0, 20, 0}}) {
        SCOPED_TRACE(testing::Message() << int(HAlign) << " backward " << C.Backward
                                        << " upside down " << C.UpsideDown << " to " << P1.Y);
        auto T = D.Text("AAAAA", S, 4);
        T->SetHAlign(HAlign);
        T->SetPoint1(P1);
        // 104 degrees matches neither direction tested, so the final check passes only if the
        // rotation is worked out from the two points.
        T->SetRotation(104);
        T->SetBackward(C.Backward);
        T->SetUpsideDown(C.UpsideDown);
        D.Doc->Loads(T.get());
        const double H = HAlign == 3 ? 8 : 4;
        const TFRect B = T->GetBox();
        // Along the baseline from the first point to the second; across it, the height above
        // it, or below it for an upside-down text.
        const bool AlongX = P1.X != 0;
        const double Lo = AlongX ? B.Left : B.Bottom, Hi = AlongX ? B.Right : B.Top;
        // For a text running up Y, the side above the baseline faces negative X. Negating and
        // swapping Left and Right turns that into a height: a box from x = -8 to 0 becomes 0 to 8,
        // and the same expectations serve both directions.
        const double Across0 = AlongX ? B.Bottom : -B.Right, Across1 = AlongX ? B.Top : -B.Left;
        EXPECT_NEAR(Lo, 0, 1e-6);
        EXPECT_NEAR(Hi, 20, 1e-6);
        EXPECT_NEAR(Across0, C.UpsideDown ? -H : 0, 1e-6);
        EXPECT_NEAR(Across1, C.UpsideDown ? 0 : H, 1e-6);
        EXPECT_NEAR(T->GetRotation(), AlongX ? 0 : 90, 1e-4);
      }
}

TEST(Text, MirroredAndObliqueMatrices) {
  TTextDoc D;
  TkvDXFStyle* S = D.Style("TX", "txtest.shx");
  auto T = D.Text("A", S, 4);
  D.Doc->Loads(T.get());
  EXPECT_GT(T->GetMatrix().EY.Y, 0);
  // The matrix is built during the load, so switching the document's setting shows only after
  // loading again. With it off, the Y axis of the text points the other way.
  D.Doc->SetIsCrossoverMatrix(false);
  D.Doc->Loads(T.get());
  EXPECT_LT(T->GetMatrix().EY.Y, 0);
  D.Doc->SetIsCrossoverMatrix(true);
  // Slant shears X by the tangent of the angle times the vertical scale. Height 4 over a font that
  // is 4 units high gives scale 1, and tan 45 is 1, hence EY.X = 1.
  T->SetObliqueAngle(45);
  D.Doc->Loads(T.get());
  EXPECT_NEAR(T->GetMatrix().EY.X, 1, 1e-9);
  // Upside down mirrors Y about the baseline.
  T->SetObliqueAngle(0);
  T->SetUpsideDown(true);
  D.Doc->Loads(T.get());
  EXPECT_NEAR(T->GetBox().Bottom, -4, 1e-9);
  EXPECT_NEAR(T->GetBox().Top, 0, 1e-9);
}

TEST(Text, SHXStrokes) {
  TTextDoc D;
  TkvDXFStyle* S = D.Style("TX", "txtest.shx");
  TkvSHXFontList* Fonts = D.Doc->GetSHXFonts();
  // A single pen-down point draws nothing.
  auto Dot = D.Text(".", S, 4);
  D.Doc->Loads(Dot.get());
  TkvPolyPolyline Lines;
  // The return value is the number of polylines produced. Outputs that are not wanted are passed
  // as null, here the matrix and both integer lists.
  EXPECT_EQ(Dot->GetSHXLinesEx(Fonts, &Lines, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_TRUE(Lines.empty());

  // A bulge of 1 from (0, 0) to (2, 0): every point on the circle of radius 1 about (1, 0).
  auto Half = D.Text("H", S, 4);
  D.Doc->Loads(Half.get());
  ASSERT_EQ(Half->GetSHXLinesEx(Fonts, &Lines, nullptr, nullptr, nullptr, 0), 1);
  ASSERT_EQ(Lines.size(), 1u);
  // This half circle alone is cut into as many parts as the setting names for a circle; the extra
  // point is the end of the last part.
  EXPECT_EQ(int32_t(Lines[0].size()), GetDefaultNumberOfPartsInCircle() + 1);
  for (const TFPoint& P : Lines[0])
    EXPECT_NEAR(std::hypot(P.X - 1, P.Y), 1, 1e-9);
  EXPECT_TRUE(IsEqualFPoints(Lines[0].back(), {2, 0, 0}, 1e-12));

  // The integer form under a matrix: rounded points and the count of each polyline.
  auto Box = D.Text("A", S, 4);
  D.Doc->Loads(Box.get());
  std::vector<TPoint> Points;
  std::vector<int32_t> Counts;
  const TFMatrix M = MakeScaleMatrix(10, 10, 1);
  EXPECT_EQ(Box->GetSHXLinesEx(Fonts, nullptr, &M, &Points, &Counts, 0), 1);
  ASSERT_EQ(Counts, std::vector<int32_t>{3});
  // The letter's corners (0, 0), (0, 4) and (2, 4) are scaled by 10. The last stroke down is made
  // with the pen up, so it adds no point, and the count list holds a single 3.
  EXPECT_EQ(Points, (std::vector<TPoint>{{0, 0}, {0, 40}, {20, 40}}));

  // The polyline source of the text: SHX strokes for the SHX text, outlines for TrueType.
  TkvTextPolylineSource Source;
  Box->FillTextPolylineSource(Source);
  TkvPolyPolyline Out;
  EXPECT_EQ(GetTextPolylines(D.Doc.get(), Source, Out), 1);
  EXPECT_EQ(Out.size(), 1u);
  // Reference and Release bracket the TrueType outline work and must stay paired. Keep to EXPECT
  // checks between them: a failing ASSERT would leave the test at once and skip the Release.
  GetTextGlyphs().Reference();
  auto TT = D.Text("H", D.Style("TT", "DejaVuSans.ttf"), 4);
  D.Doc->Loads(TT.get());
  TT->FillTextPolylineSource(Source);
  Out.clear();
  EXPECT_EQ(GetTextPolylines(D.Doc.get(), Source, Out), 2);
  EXPECT_FALSE(Out.empty());
  GetTextGlyphs().Release();
}

TEST(Text, SHXTextWithoutFontFallsBackToTrueType) {
  TTextDoc D;
  auto T = D.Text("AAA", D.Style("NOFONT", "no-such-font"), 2);
  D.Doc->GetSHXFonts()->SetDefaultFontPath("");
  D.Doc->Loads(T.get());
  // The text still reports itself as an SHX text although it is measured with Arial.
  // GetUseDefaultFont is what tells this fallback apart from a text drawn with its own SHX font.
  EXPECT_FALSE(T->GetWinFont());
  EXPECT_FALSE(IsBadFRect(T->GetBox()));
  EXPECT_TRUE(T->GetUseDefaultFont());
  EXPECT_EQ(T->GetFont().GetName(), "Arial");
}

TEST(Text, BlankTextGetsNoBox) {
  TTextDoc D;
  for (const char* S : {"", "   "}) {
    auto T = D.Text(S, D.Style("TX", "txtest.shx"), 4);
    D.Doc->Loads(T.get());
    // A bad rectangle stands for "no box", so callers must test for it before using the
    // coordinates or merging them into other extents.
    EXPECT_TRUE(IsBadFRect(T->GetBox())) << '"' << S << '"';
  }
}

TEST(Text, ShapeScalesByHeightOnly) {
  TTextDoc D;
  // The shape is given no style of its own; its name is looked up at load in the shape file that
  // this style registers with the document.
  D.Style("SHAPEFILE", Fonts().Shapes, TkvDXFStyle::cFlagShapeFile);
  auto Sh = MakeEntity<TkvDXFShape>();
  Sh->SetShapeName("TICK");
  Sh->SetHeight(2);
  Sh->SetPoint({5, 5, 0});
  D.Doc->Loads(Sh.get());
  EXPECT_EQ(Sh->GetShapeNumber(), 1);
  EXPECT_EQ(Sh->GetEntType(), ceShape);
  const TFRect B = Sh->GetBox();
  ASSERT_FALSE(IsBadFRect(B));
  // TICK is one unit long, so height 2 multiplies it directly and the stroke runs from y = 5 to 7.
  // The strokes come out already moved to the insertion point.
  EXPECT_NEAR(B.Bottom, 5, 1e-9);
  EXPECT_NEAR(B.Top, 7, 1e-9);
  TkvPolyPolyline Lines;
  ASSERT_EQ(Sh->GetSHXLinesEx(D.Doc->GetSHXFonts(), &Lines, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_TRUE(IsEqualFPoints(Lines[0].front(), {5, 5, 0}, 1e-9));
  EXPECT_TRUE(IsEqualFPoints(Lines[0].back(), {5, 7, 0}, 1e-9));

  // An unknown name is no error: the load completes and simply leaves the shape without a box.
  auto Missing = MakeEntity<TkvDXFShape>();
  Missing->SetShapeName("NOPE");
  D.Doc->Loads(Missing.get());
  EXPECT_TRUE(IsBadFRect(Missing->GetBox()));
}

TEST(TextStyle, LoadedAndExtendedData) {
  TTextDoc D;
  auto* S = D.Style("BOLD", "DejaVuSans-Bold.ttf");
  EXPECT_EQ(S->GetFontName(), "DejaVu Sans");
  EXPECT_TRUE(S->GetFontStyle().Contains(fmBold));
  EXPECT_FALSE(S->GetFontStyle().Contains(fmItalic));

  auto* E = D.Style("EMPTY", "");
  EXPECT_EQ(E->GetPrimaryFont(), SHXDefaultFont);
  // A width factor of 0 would collapse every letter, so loading replaces it with 1.
  E->SetWidthFactor(0);
  D.Doc->Loads(E);
  EXPECT_EQ(E->GetWidthFactor(), 1);

  TkvCADExtendedData Data;
  EXPECT_FALSE(E->GetExtData(&Data));
  EXPECT_EQ(Data.GetDataCount(), 0);
  auto* F = D.Style("FACE", "x.shx");
  // Face and style are set after the helper's load and are not loaded again, so the record
  // reflects exactly these values: application name, face name, then the style flags packed into
  // the top byte of one integer.
  F->SetFontName("DejaVu Sans");
  F->SetFontStyle({fmBold, fmItalic});
  ASSERT_TRUE(F->GetExtData(&Data));
  ASSERT_EQ(Data.GetDataCount(), 3);
  EXPECT_EQ(Data.GetDataCode(0), 1001);
  EXPECT_EQ(Data.GetDataString(0), "ACAD");
  EXPECT_EQ(Data.GetDataCode(1), 1000);
  EXPECT_EQ(Data.GetDataString(1), "DejaVu Sans");
  EXPECT_EQ(Data.GetDataCode(2), 1071);
  EXPECT_EQ(Data.GetDataInt(2), 0x03000000);
}

TEST(Text, CopyKeepsTheTextAndDropsTheDerivedStrings) {
  TTextDoc D;
  TkvDXFStyle* S = D.Style("TX", "txtest.shx");
  auto T = D.Text("AB", S, 3);
  T->SetHAlign(2);
  T->SetPoint1({4, 5, 0});
  T->SetRotation(30);
  T->SetObliqueAngle(20);
  D.Doc->Loads(T.get());
  auto C = MakeEntity<TkvDXFText>();
  C->AssignEntity(T.get());
  EXPECT_EQ(C->GetText(), "AB");
  EXPECT_EQ(C->GetStyle(), S);
  EXPECT_EQ(C->GetHeight(), 3);
  EXPECT_EQ(C->GetObliqueAngle(), 20);
  EXPECT_EQ(C->GetHAlign(), 2);
  EXPECT_EQ(C->GetRotation(), 30);
  // The converted strings belong to a load, and the copy has had none. It must be loaded before
  // they can be used.
  EXPECT_TRUE(C->GetUnicodeText().empty());
  EXPECT_TRUE(C->GetSHXText().empty() && C->GetSHXUnicodeText().empty());
}

// The SHX text is what the last load measured, whatever happened to the text since.
TEST(Text, SHXTextIsTheMeasuredOneUntilTheNextLoad) {
  TTextDoc D;
  TkvDXFStyle* S = D.Style("TX", "txtest.shx");
  auto T = D.Text("AB", S, 2);
  D.Doc->Loads(T.get());
  EXPECT_EQ(T->GetSHXText(), "AB");
  // Changing the raw text does not measure it again, so text and strokes agree only after the next
  // load.
  T->SetRawText("CD");
  EXPECT_EQ(T->GetSHXText(), "AB");
  D.Doc->Loads(T.get());
  EXPECT_EQ(T->GetSHXText(), "CD");
  T->RawText() += "E";
  T->SetText("F");
  EXPECT_EQ(T->GetSHXText(), "CD");
  // Converted codes make an SHX text of its own.
  T->SetRawText("\\U+00B0C");
  D.Doc->Loads(T.get());
  EXPECT_EQ(T->GetText(), "\\U+00B0C");
  EXPECT_EQ(T->GetSHXText(), "\xC2\xB0"
                             "C");
}

// Extrusion, line weight and inner MText are kept apart from the rest of a text's data: copies
// and loads carry or drop them as they do the other values.
TEST(Text, SeldomSetValuesFollowCopiesAndLoads) {
  TTextDoc D;
  TkvDXFStyle* S = D.Style("TX", "txtest.shx");
  // The underline code cannot be shown by a plain text run, so loading builds an inner MText,
  // which takes over the extrusion and line weight of its owner.
  auto T = D.Text("a%%ub", S, 2);
  T->SetExtrusion({0, 0, -1});
  T->SetLineWeight(0.5);
  D.Doc->Loads(T.get());
  ASSERT_NE(T->GetMText(), nullptr);
  EXPECT_EQ(T->GetMText()->GetExtrusion(), (TFPoint{0, 0, -1}));
  EXPECT_EQ(T->GetMText()->GetLineWeight(), 0.5);

  auto C = MakeEntity<TkvDXFText>();
  C->AssignEntity(T.get());
  EXPECT_EQ(C->GetExtrusion(), (TFPoint{0, 0, -1}));
  EXPECT_EQ(C->GetLineWeight(), 0.5);
  // The inner MText is a product of loading and is not copied; the copy would build its own when
  // loaded.
  EXPECT_EQ(C->GetMText(), nullptr);
  // A copy of a text without them takes the defaults back.
  auto Plain = D.Text("ab", S, 2);
  C->AssignEntity(Plain.get());
  EXPECT_EQ(C->GetExtrusion(), DefaultExtrusion);
  EXPECT_EQ(C->GetLineWeight(), -1.0);

  T->SetText("ab");
  // A zero vector gives no direction, so loading puts the default extrusion in its place. The line
  // weight was not touched and survives the reload.
  T->SetExtrusion({0, 0, 0});
  D.Doc->Loads(T.get());
  EXPECT_EQ(T->GetMText(), nullptr);
  EXPECT_EQ(T->GetExtrusion(), DefaultExtrusion);
  EXPECT_EQ(T->GetLineWeight(), 0.5);
}
