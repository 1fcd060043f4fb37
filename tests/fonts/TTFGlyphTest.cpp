#include "fonts/TTFGlyph.h"
#include "fonts/MVFont.h"
#include "fonts/TTFGDIAdapter.h"
#include "fonts/TTFGlyphCache.h"
#include "foundation/kvConsts.h"
#include "platform/DC.h"
#include "platform/FontFaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kUnderline = 1 << fmUnderline;
constexpr uint8_t kStrikeOut = 1 << fmStrikeOut;

TkvTextGlyph& DejaVu() {
  static TkvTextGlyph* set = [] {
    auto* s = new TkvTextGlyph;
    s->SetFontParams("DejaVu Sans", 0);
    s->LoadedW("", u"", "DejaVu Sans", 0, 1);
    return s;
  }();
  return *set;
}

std::shared_ptr<TFontFace> DejaVuFace() {
  return TFontFaces::Default().Find("DejaVu Sans");
}

class TRecordingAdapter : public TkvGDIAdapter {
public:
  int PolyPolygons = 0, PolyPolylines = 0, Polylines = 0, FillMode = 0;
  std::vector<TPoint> LinePoints;
  void Polyline(const TPoint* Points, int32_t Count) override {
    ++Polylines;
    LinePoints.insert(LinePoints.end(), Points, Points + Count);
  }
  void PolyPolygon(const TPoint*, const int32_t*, int32_t) override { ++PolyPolygons; }
  void PolyPolyline(const TPoint*, const int32_t*, int32_t) override { ++PolyPolylines; }
  void SetPolyFillMode(int32_t Mode) override { FillMode = Mode; }
};

} // namespace

TEST(Glyph, OutlinesAgreeWithTheFace) {
  auto face = DejaVuFace();
  ASSERT_TRUE(face);
  for (char32_t c : {U'O', U'g', U'A', U'8', U'\u00E9'}) {
    auto g = TkvGlyph::Build(*face, c);
    TGlyphMetrics m = face->GetGlyph(c, kGlyphCellHeight, nullptr);
    ASSERT_FALSE(g->GetPolyPolyline().empty());
    for (const auto& contour : g->GetPolyPolyline()) {
      ASSERT_GE(contour.size(), 3u);
      EXPECT_EQ(contour.front().X, contour.back().X);
      EXPECT_EQ(contour.front().Y, contour.back().Y);
    }
    const TkvTTFRect& b = g->GetBox();
    EXPECT_EQ(b.Left, 0);
    EXPECT_NEAR(b.Right, m.CellIncX, 1e-3);
    // Flattened curves stay within a unit or two of the exact outline box.
    EXPECT_NEAR(b.Top, m.OriginY, 2) << char(c);
    EXPECT_NEAR(b.Top - b.Bottom, m.BlackBoxY, 3) << char(c);
    EXPECT_NEAR(g->GetRealLeft(), m.OriginX, 2);
    EXPECT_NEAR(g->GetRealRight() - g->GetRealLeft(), m.BlackBoxX, 3);
  }
  // Sized to the cell: the ascent and descent of the face add up to 5472.
  TFaceMetrics fm = face->GetMetrics(kGlyphCellHeight);
  EXPECT_NEAR(fm.Ascent + fm.Descent, kGlyphCellHeight, 1e-6);
  EXPECT_EQ(DejaVu().GetAbove(), std::lrint(fm.Ascent));
  EXPECT_EQ(DejaVu().GetBelow(), std::lrint(fm.Descent));
}

TEST(Glyph, SpaceHasAdvanceOnly) {
  const TkvGlyph* g = DejaVu().GetGlyph(U' ');
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->GetPolyPolyline().empty());
  EXPECT_EQ(g->GetBox().Top, 0);
  EXPECT_EQ(g->GetBox().Bottom, 0);
  EXPECT_GT(g->GetBox().Right, 1000);
}

TEST(Glyph, CubicSegmentsAreFlattened) {
  TGlyphOutline o;
  o.Ops = {okMove, okCubic, okLine};
  o.Pts = {0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0};
  std::vector<TkvGlyph::TContour> contours;
  TkvGlyph::FlattenOutline(o, contours);
  ASSERT_EQ(contours.size(), 1u);
  const auto& c = contours[0];
  EXPECT_GT(c.size(), 8u);
  float top = 0;
  for (const auto& p : c)
    top = std::max(top, p.Y);
  EXPECT_NEAR(top, 750, 2); // the curve's peak at t = 1/2
  EXPECT_EQ(c.front().X, c.back().X);
}

TEST(TextGlyph, ScaleFactorFromTheReferenceLetter) {
  auto face = DejaVuFace();
  TkvTextGlyph& set = DejaVu();
  ASSERT_GT(set.GetHKoef(), 0);
  // DejaVu Sans is Latin text with a non-constant x-height: "W" is the reference.
  TGlyphMetrics w = face->GetGlyph(U'W', kGlyphCellHeight, nullptr);
  EXPECT_NEAR(set.GetHKoef(), kGlyphCellHeight / w.BlackBoxY, 1e-9);
  EXPECT_TRUE(set.FindGlyph(U'Q'));
  EXPECT_TRUE(set.FindGlyph(U'y'));
}

// A face found for another name keeps the advance widths of the requested one only when its
// em is scaled as the requested one's: by that face's cap height, not the stand-in's letters.
TEST(TextGlyph, StandInFacesScaleByTheRequestedCapHeight) {
  struct {
    const char* Name;
    double CapHeight; // in em, of the requested face
  } Rows[] = {{"Arial", 1467.0 / 2048}, {"Times New Roman", 1356.0 / 2048}};
  for (const auto& R : Rows) {
    TkvTextGlyph set;
    set.SetFontParams(R.Name, 0);
    set.LoadedW("", u"", R.Name, 0, 1);
    auto face = TFontFaces::Default().Find(R.Name);
    ASSERT_TRUE(face) << R.Name;
    const double Em = face->GetMetrics(kGlyphCellHeight).EmHeight;
    ASSERT_GT(Em, 0);
    // One em of the face is 1 / CapHeight text heights, whichever face stands in (the real
    // face's own capitals may differ from the design value by a unit).
    EXPECT_NEAR(set.GetHKoef() * Em / kGlyphCellHeight, 1 / R.CapHeight, 3e-3) << R.Name;
  }
  // A face found under its own name keeps its letters' height.
  EXPECT_NEAR(DejaVu().GetHKoef(),
              kGlyphCellHeight / DejaVuFace()->GetGlyph(U'W', kGlyphCellHeight, nullptr).BlackBoxY,
              1e-9);
}

// A text measured once and boxed under several matrices gets the boxes and run extents that
// measuring it again under each matrix gives, bit for bit: narrow and wide texts, the empty one,
// codes beyond the first 256 and a wide text that replaces a narrow one.
TEST(TextGlyph, MeasuredOnceBoxesAsMeasuredEachTime) {
  TFMatrix Half = IdentityMatrix;
  Half.EX = {0.5, 0.25, 0};
  Half.EY = {-0.25, 0.5, 0};
  Half.E0 = {100, -200, 3};
  TFMatrix Flip = IdentityMatrix;
  Flip.EX = {-1, 0, 0};
  const struct {
    const char* Text;
    std::u16string Wide;
  } Cases[] = {{"WWW iii", u""},
               {"", u""},
               {"iii", u"WWW"},
               {"", u"\u0416\u03A9x"},
               {"caf\xC3\xA9 \xE2\x82\xAC", u""}};
  TmvFont Font;
  Font.SetName("DejaVu Sans");
  Font.SetHeight(int32_t(kGlyphCellHeight));
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    TkvTextGlyph Once, Each;
    Once.SetFontParams("DejaVu Sans", 0);
    Each.SetFontParams("DejaVu Sans", 0);
    const TkvTextGlyph::TMeasure M = Once.LoadedMeasure(C.Text, C.Wide, Font);
    Each.LoadedW(C.Text, C.Wide, Font);
    EXPECT_EQ(Once.GetHKoef(), Each.GetHKoef());
    for (const TFMatrix* Matrix : std::vector<const TFMatrix*>{nullptr, &Half, &Flip}) {
      TkvFontParams PO, PE;
      PO.Width = PE.Width = 7;
      const TFRect BO = Once.BoxOf(M, Matrix, &PO);
      const TFRect BE = Each.GetBoxW(C.Text, C.Wide, Matrix, &PE);
      EXPECT_EQ(std::memcmp(&BO, &BE, sizeof(TFRect)), 0);
      EXPECT_EQ(std::memcmp(&PO, &PE, sizeof(TkvFontParams)), 0);
      const TFRect Plain = Once.BoxOf(M, Matrix, nullptr);
      EXPECT_EQ(std::memcmp(&Plain, &BE, sizeof(TFRect)), 0);
    }
  }
}

TEST(TextGlyph, BoxOrdersTextsAndWidensForSpaces) {
  TkvTextGlyph& set = DejaVu();
  set.LoadedW("WWW iii", u"", "DejaVu Sans", 0, 1);
  TFRect wide = set.GetBox("WWW", nullptr, nullptr);
  TFRect narrow = set.GetBox("iii", nullptr, nullptr);
  EXPECT_GT(wide.Right - wide.Left, narrow.Right - narrow.Left);
  TFRect spaced = set.GetBox("iii  ", nullptr, nullptr);
  EXPECT_NEAR(spaced.Right - narrow.Right, 2 * set.FindGlyph(U' ')->GetBox().Right, 1e-3);
  EXPECT_EQ(spaced.Top, narrow.Top);
  TFRect space = set.GetBox(" ", nullptr, nullptr);
  EXPECT_EQ(space.Top, 0);
  EXPECT_EQ(space.Bottom, 0);

  // The wide text replaces the narrow one entirely.
  TFRect w = set.GetBoxW("iii", u"WWW", nullptr, nullptr);
  EXPECT_EQ(w.Right, wide.Right);

  // Under a matrix that halves the size and moves it.
  TFMatrix m = IdentityMatrix;
  m.EX = {0.5, 0, 0};
  m.EY = {0, 0.5, 0};
  m.E0 = {100, 200, 0};
  TkvFontParams fp;
  fp.Width = 99;
  TFRect t = set.GetBox("WWW", &m, &fp);
  EXPECT_NEAR(t.Left, 100 + wide.Left / 2, 1e-6);
  EXPECT_NEAR(t.Right, 100 + wide.Right / 2, 1e-6);
  EXPECT_NEAR(t.Top, 200 + wide.Top / 2, 1e-6);
  EXPECT_NEAR(fp.Above, set.GetAbove() / 2.0, 1e-9);
  EXPECT_NEAR(fp.Below, set.GetBelow() / 2.0, 1e-9);
  EXPECT_EQ(fp.Width, 0);
  set.GetBox("", &m, &fp);
  EXPECT_EQ(fp.Above, 0);
}

TEST(TextGlyph, GlyphsNotMadeYetAreMadeOnDemand) {
  TkvTextGlyph set;
  set.SetFontParams("DejaVu Sans", 0);
  // No LoadedW: measuring makes what it needs.
  TFRect box = set.GetBox("Hi", nullptr, nullptr);
  EXPECT_GT(box.Right, 0);
  TkvPolyPolyline list;
  EXPECT_GT(set.GetPolyPolylineW("", u"\u0416", 0, nullptr, list, false, nullptr), 0);
  TFRect glyphBox;
  EXPECT_TRUE(set.GetGlyphParams(U'Z', 0, nullptr, nullptr, &glyphBox));
  EXPECT_GT(glyphBox.Top, 0);
}

TEST(TextGlyph, HighCodesInFirstUseOrder) {
  TkvTextGlyph set;
  set.SetFontParams("DejaVu Sans", 0);
  set.LoadedW("", u"\u0416\u03A9\u0416", "DejaVu Sans", 0, 1);
  set.LoadedW("", u"\u03A9\u20AC", "DejaVu Sans", 0, 1);
  const TkvGlyph* zhe = set.FindGlyph(U'\u0416');
  const TkvGlyph* omega = set.FindGlyph(U'\u03A9');
  const TkvGlyph* euro = set.FindGlyph(U'\u20AC');
  ASSERT_TRUE(zhe && omega && euro);
  EXPECT_NE(zhe, omega);
  EXPECT_FALSE(set.FindGlyph(U'\u0417'));
  // Made once each: a second load of the same codes keeps the same glyphs.
  set.LoadedW("", u"\u0416", "DejaVu Sans", 0, 1);
  EXPECT_EQ(set.FindGlyph(U'\u0416'), zhe);
}

TEST(TextGlyph, PolyPolylineWithLinesBoundsAndTolerance) {
  TkvTextGlyph& set = DejaVu();
  TkvPolyPolyline plain;
  int32_t n = set.GetPolyPolylineW("Ho", u"", 0, nullptr, plain, false, nullptr);
  // "H" has one contour, "o" two.
  EXPECT_EQ(n, 3);
  ASSERT_EQ(plain.size(), 3u);

  TkvPolyPolyline lines;
  EXPECT_EQ(
      set.GetPolyPolylineW("Ho", u"", kUnderline | kStrikeOut, nullptr, lines, false, nullptr), 3);
  ASSERT_EQ(lines.size(), 5u);
  double pen = set.FindGlyph(U'H')->GetBox().Right + set.FindGlyph(U'o')->GetBox().Right;
  double u = set.FindGlyph(U'y')->GetBox().Bottom;
  double s = (set.FindGlyph(U'Q')->GetBox().Top + u) / 2;
  ASSERT_EQ(lines[3].size(), 2u);
  EXPECT_NEAR(lines[3][0].Y, u, 1e-6);
  EXPECT_NEAR(lines[3][1].X, pen, 1e-3);
  EXPECT_NEAR(lines[4][0].Y, s, 1e-6);

  TkvPolyPolyline bounds;
  set.GetPolyPolylineW("Ho", u"", 0, nullptr, bounds, true, nullptr);
  ASSERT_EQ(bounds.size(), 5u);
  const auto& rect = bounds[4];
  ASSERT_EQ(rect.size(), 5u);
  EXPECT_EQ(rect[0].X, rect[4].X);
  EXPECT_NEAR(rect[0].X, set.FindGlyph(U'H')->GetBox().Right + set.FindGlyph(U'o')->GetRealLeft(),
              1e-3);
  EXPECT_GE(rect[0].Y, set.GetAbove());
  EXPECT_LE(rect[2].Y, -set.GetBelow());

  // A coarse tolerance drops repeated points inside a contour, never a contour's first point.
  TkvPolyPolyline coarse;
  TFPoint eps{200, 200, 0};
  EXPECT_EQ(set.GetPolyPolylineW("Ho", u"", 0, nullptr, coarse, false, &eps), 3);
  ASSERT_EQ(coarse.size(), 3u);
  // The curves of "o" lose points; the corners of "H" lie far apart.
  EXPECT_LT(coarse[1].size(), plain[1].size());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_LE(coarse[i].size(), plain[i].size());
    EXPECT_EQ(coarse[i].front().X, plain[i].front().X);
    for (size_t k = 1; k < coarse[i].size(); ++k)
      EXPECT_TRUE(std::fabs(coarse[i][k].X - coarse[i][k - 1].X) > 200 ||
                  std::fabs(coarse[i][k].Y - coarse[i][k - 1].Y) > 200);
  }
}

TEST(TextGlyph, GlyphParams) {
  TkvTextGlyph& set = DejaVu();
  TkvPolyPolyline list;
  TFRect box;
  TFMatrix m = IdentityMatrix;
  m.E0 = {10, 20, 5};
  ASSERT_TRUE(set.GetGlyphParams(U'o', kUnderline, &m, &list, &box));
  ASSERT_EQ(list.size(), 3u); // two contours and the underline
  const TkvGlyph* o = set.FindGlyph(U'o');
  EXPECT_NEAR(list[2][1].X, 10 + o->GetBox().Right, 1e-3);
  EXPECT_EQ(list[2][0].Z, 5);
  EXPECT_NEAR(box.Left, 10, 1e-9);
  EXPECT_NEAR(box.Top, 20 + o->GetBox().Top, 1e-3);
}

TEST(TextGlyph, ClearPointsKeepsBoxes) {
  TkvTextGlyph set;
  set.SetFontParams("DejaVu Sans", 0);
  set.LoadedW("A", u"", "DejaVu Sans", 0, 1);
  TkvTTFRect before = set.FindGlyph(U'A')->GetBox();
  set.ClearPointsInGplyphs();
  EXPECT_TRUE(set.FindGlyph(U'A')->GetPolyPolyline().empty());
  EXPECT_EQ(set.FindGlyph(U'A')->GetBox().Right, before.Right);
}

TEST(GDIAdapter, AReplacedAdapterReceivesTheDrawCalls) {
  TkvTextGlyph& set = DejaVu();
  TRecordingAdapter rec;
  TDC dc(10, 10);
  {
    TkvGDIAdapterScope scope(rec);
    EXPECT_EQ(&GetGDIAdapter(), &rec);
    set.DrawTextExtW(&dc, kUnderline | kStrikeOut, "ab", u"", nullptr);
  }
  EXPECT_NE(&GetGDIAdapter(), &rec);
  EXPECT_EQ(rec.FillMode, WINDING);
  EXPECT_EQ(rec.PolyPolygons, 2);
  EXPECT_EQ(rec.Polylines, 2);
  EXPECT_EQ(rec.GetDC(), &dc);
  ASSERT_EQ(rec.LinePoints.size(), 4u);
  EXPECT_EQ(rec.LinePoints[0].X, 0);

  set.SetFillText(false);
  {
    TkvGDIAdapterScope scope(rec);
    set.DrawTextW(&dc, "a", u"", nullptr);
  }
  set.SetFillText(true);
  EXPECT_EQ(rec.PolyPolylines, 1);
}

TEST(GDIAdapter, DrawsGlyphsOnADeviceContext) {
  TkvTextGlyph& set = DejaVu();
  TDC dc(200, 80);
  dc.SetPen({PS_NULL, 0, clBlack, {}});
  dc.SetBrush(TBrushSpec::Solid(clBlack));
  // Text 5472 high mapped to 60 pixels, baseline at y = 65, y growing downwards.
  double k = 60 / kGlyphCellHeight;
  TFMatrix m = IdentityMatrix;
  m.EX = {k, 0, 0};
  m.EY = {0, -k, 0};
  m.E0 = {10, 65, 0};
  set.DrawTextExtW(&dc, 0, "Ho", u"", &m);
  int dark = 0, aboveBaseline = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 200; ++x)
      if (dc.GetPixel(x, y) != clWhite) {
        ++dark;
        if (y <= 66) ++aboveBaseline;
      }
  EXPECT_GT(dark, 300);
  EXPECT_EQ(dark, aboveBaseline);
  // The counter of "o" is left open by the winding fill of its two contours.
  double oLeft = 10 + set.FindGlyph(U'H')->GetBox().Right * k;
  double oMid =
      oLeft + (set.FindGlyph(U'o')->GetRealLeft() + set.FindGlyph(U'o')->GetRealRight()) / 2 * k;
  double oY = 65 - set.FindGlyph(U'o')->GetBox().Top / 2 * k;
  EXPECT_EQ(dc.GetPixel(int(oMid), int(oY)), clWhite);
}

TEST(GlyphCache, LookupAddAndRelease) {
  TkvContainerOfTextGlyphs cache;
  EXPECT_EQ(cache.IndexOf("DejaVu Sans", 0), -1);
  TkvTextGlyph* a = cache.AddTextGlyphsByFont("DejaVu Sans", 1, 1);
  ASSERT_TRUE(a);
  EXPECT_GT(a->GetHKoef(), 0);
  EXPECT_EQ(cache.GetTextGlyph(cache.IndexOf("dejavu sans", 1)), a);
  EXPECT_EQ(cache.IndexOf("DejaVu Sans", 0), -1);
  EXPECT_EQ(cache.GetTextGlyph(5), nullptr);
  EXPECT_EQ(cache.GetTextGlyph(-1), nullptr);
  // The key is not checked on adding: a second set is kept beside the first.
  cache.AddTextGlyphsByFont("DejaVu Sans", 1, 1);
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.FindOrAdd("DejaVu Sans", 1, 1), a);
  EXPECT_EQ(cache.Count(), 2);

  TmvExtFont font;
  font.SetName("Liberation Serif");
  font.SetStyle({fmItalic});
  TkvTextGlyph* f = cache.AddTextGlyphsByFont(font);
  EXPECT_EQ(f->GetFontName(), "Liberation Serif");
  EXPECT_EQ(cache.IndexOf("Liberation Serif", 2), cache.IndexOf("LIBERATION SERIF", 2));

  cache.Reference();
  cache.Reference();
  cache.Release();
  EXPECT_EQ(cache.Count(), 3);
  cache.Release();
  EXPECT_EQ(cache.Count(), 0);
  // Over-release stays at 0 and keeps the cache empty.
  cache.AddTextGlyphsByFont("DejaVu Sans", 0, 1);
  cache.Release();
  EXPECT_EQ(cache.GetRefs(), 0);
  EXPECT_EQ(cache.Count(), 0);

  EXPECT_EQ(cache.Lock(), 1);
  EXPECT_EQ(cache.Lock(), 2);
  cache.Unlock();
  cache.Unlock();
}

TEST(GlyphCache, HasGlyphOutlines) {
  TmvExtFont font;
  font.SetName("DejaVu Sans");
  EXPECT_TRUE(HasGlyphOutlines(font, U'A'));
  EXPECT_TRUE(HasGlyphOutlines(font, U'\u2205'));
  EXPECT_FALSE(HasGlyphOutlines(font, U'\uE000'));
}
