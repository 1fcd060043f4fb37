#include <gtest/gtest.h>

#include <vector>

#include "RenderTestSupport.h"
#include "fonts/MVFont.h"
#include "fonts/SHXFontList.h"
#include "fonts/SHXTestFonts.h"
#include "fonts/TTFGDIAdapter.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "model/entities/MText.h"
#include "model/entities/Shape.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"

namespace {

// The TrueType style "TT" of DejaVu Sans in a picture drawing without shape fonts.
TkvDXFStyle* DejaVuStyle(TkvCADImage& P) {
  TkvDXFConverter* Doc = P.GetConverter();
  Doc->SetUseSHXFonts(false);
  auto* Style = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("TT"));
  Style->SetPrimaryFont("DejaVuSans.ttf");
  Doc->Loads(Style);
  return Style;
}

// A text of height 10 in AStyle.
TkvEntityPtr<TkvDXFText> NewText(TkvDXFStyle* AStyle, const char* AText, const TFPoint& APoint,
                                 double ARotation = 0) {
  auto T = MakeEntity<TkvDXFText>();
  T->SetStyle(AStyle);
  T->SetHeight(10);
  T->SetText(AText);
  T->SetRotation(ARotation);
  T->SetPoint(APoint);
  return T;
}

// The inked box of the canvas within the margin M.
TRect InkBox(const TDC& C, int32_t M = 0) {
  TRect R{C.GetWidth(), C.GetHeight(), -1, -1};
  for (int32_t Y = M; Y < C.GetHeight() - M; ++Y)
    for (int32_t X = M; X < C.GetWidth() - M; ++X)
      if ((C.GetPixel(X, Y) & 0xFFFFFF) != 0xFFFFFF) {
        R.Left = std::min(R.Left, X), R.Right = std::max(R.Right, X);
        R.Top = std::min(R.Top, Y), R.Bottom = std::max(R.Bottom, Y);
      }
  return R;
}

// A picture exporting into sinks that count what texts send, at two pixels per drawing unit.
struct TTextFixture {
  TPicturePtr P = NewPicture();
  TkvDXFStyle* Style = nullptr;
  int Texts = 0, Outlines = 0, Filled = 0, Fonts = 0;
  int32_t FontHeight = 0, FontWidth = 0;
  TTextFixture() {
    Style = DejaVuStyle(*P);
    P->SetIsIterator(true);
    P->SetExpSetFont([this](const TmvFont& F) {
      if (Fonts++ == 0) {
        FontHeight = F.GetHandle().Height;
        FontWidth = F.GetHandle().Width;
      }
    });
    P->SetExpText([this](TkvTextType, int32_t, int32_t, int32_t, const TRect*, const char16_t*,
                         const char*, int32_t, const int32_t*) { ++Texts; });
    P->SetExpPolyPolyline([this](const TPoint*, const int32_t*, int32_t) { ++Outlines; });
    P->SetExpPolyPolygon([this](const TPoint*, const int32_t*, int32_t) { ++Filled; });
    P->SetExpPolyline([](const TPoint*, int32_t) {});
    P->SetDrawMatrix(MakeScaleMatrix(2, -2, 1));
    P->GetDrawParams().XScale = 0;
    P->GetDrawParams().YScale = 0;
  }
  TkvDXFText* Text(const char* AText, double AWidthFactor) {
    auto T = MakeEntity<TkvDXFText>();
    T->SetStyle(Style);
    T->SetHeight(10);
    T->SetScale(AWidthFactor);
    T->SetText(AText);
    TkvDXFText* Raw = AddChild(P->GetConverter()->GetModelSpaceBlock(), std::move(T));
    P->GetConverter()->Loads(Raw);
    return Raw;
  }
  int Sent() const { return Texts + Outlines + Filled + Fonts; }
};

} // namespace

TEST(DrawText, FontCellOfTheTextHeight) {
  struct {
    double WidthFactor;
    int32_t Width;
  } Rows[] = {{1, 13}, {0.5, 6}, {2, 26}};
  for (const auto& R : Rows) {
    TTextFixture F;
    F.P->DrawText(F.Text("AB", R.WidthFactor));
    EXPECT_EQ(F.FontHeight, 32) << R.WidthFactor; // 10 x 1.6 x 2
    EXPECT_EQ(F.FontWidth, R.Width) << R.WidthFactor;
  }
}

// A draw sets the font of its own copy: the text's stays as loaded, so that texts under many
// inserts may be drawn at once.
TEST(DrawText, DrawingLeavesTheTextsFontAsLoaded) {
  TTextFixture F;
  TkvDXFText* T = F.Text("AB", 0.5);
  const TmvExtFont Loaded = T->GetFont();
  F.P->DrawText(T);
  EXPECT_GT(F.Fonts, 0);
  EXPECT_NE(F.FontHeight, Loaded.GetHeight());
  const TmvExtFont& After = T->GetFont();
  EXPECT_EQ(After.GetHeight(), Loaded.GetHeight());
  EXPECT_EQ(After.GetWidth(), Loaded.GetWidth());
  EXPECT_EQ(After.GetEscapement(), Loaded.GetEscapement());
  EXPECT_EQ(After.GetColor(), Loaded.GetColor());
  EXPECT_EQ(After.HandleAllocated(), Loaded.HandleAllocated());
}

TEST(DrawText, NothingIsDrawn) {
  {
    TTextFixture F;
    F.P->DrawText(F.Text("AB", 0)); // width factor 0
    EXPECT_EQ(F.Sent(), 0);
  }
  {
    TTextFixture F;
    TkvDXFText* T = F.Text("AB", 1);
    F.P->SetTextVisible(false);
    F.P->DrawText(T);
    EXPECT_EQ(F.Sent(), 0);
    F.P->SetTextVisible(true);
    F.P->DrawText(T);
    EXPECT_GT(F.Sent(), 0);
  }
  {
    TTextFixture F;
    auto S = MakeEntity<TkvDXFShape>(); // no shape font: no usable box
    ASSERT_TRUE(IsBadFRect(S->GetBox()));
    F.P->DrawShape(S.get());
    EXPECT_EQ(F.Sent(), 0);
  }
}

// Glyph outlines reach a save as device points: no point repeats the one before it or lies on
// the straight run from it to the next, however small the text, and no contour is lost.
TEST(DrawText, SavedGlyphOutlinesCarryNoPointThatChangesNothing) {
  size_t ContoursAtFirstScale = 0;
  for (double Scale : {40.0, 2.0, 0.3}) {
    SCOPED_TRACE(Scale);
    TTextFixture F;
    F.P->SetTTFMode(ttfPolyPolygon);
    F.P->SetDrawMatrix(MakeScaleMatrix(Scale, -Scale, 1));
    std::vector<std::vector<TPoint>> Contours;
    F.P->SetExpPolyPolygon([&](const TPoint* APoints, const int32_t* ACounts, int32_t ACount) {
      for (int32_t I = 0; I < ACount; APoints += ACounts[I], ++I)
        Contours.emplace_back(APoints, APoints + ACounts[I]);
    });
    F.P->DrawText(F.Text("Sample 8@&", 1));
    ASSERT_FALSE(Contours.empty());
    if (ContoursAtFirstScale == 0) ContoursAtFirstScale = Contours.size();
    EXPECT_EQ(Contours.size(), ContoursAtFirstScale);
    size_t Points = 0, Repeated = 0, OnARun = 0;
    for (const std::vector<TPoint>& C : Contours) {
      ASSERT_GE(C.size(), 2u);
      Points += C.size();
      if (C.size() == 2 && C[0] == C[1]) continue; // a contour within a pixel: a dot
      for (size_t I = 1; I < C.size(); ++I) {
        Repeated += C[I] == C[I - 1];
        if (I + 1 == C.size()) continue;
        const int64_t Ux = C[I].X - C[I - 1].X, Uy = C[I].Y - C[I - 1].Y;
        const int64_t Vx = C[I + 1].X - C[I].X, Vy = C[I + 1].Y - C[I].Y;
        OnARun += Ux * Vy == Uy * Vx && Ux * Vx + Uy * Vy > 0;
      }
    }
    EXPECT_EQ(Repeated, 0u);
    EXPECT_EQ(OnARun, 0u);
    // Curves keep their points where they span many pixels.
    if (Scale > 10) EXPECT_GT(Points, 20 * Contours.size());
  }
}

TEST(DrawText, ReversedTextsGoOutAsOutlinesUnderAutomaticMode) {
  // Slanted texts too: device text cannot slant.
  struct {
    bool Backward;
    double Oblique;
    TkvTTFMode Mode;
    bool Outlined;
  } Rows[] = {{false, 0, ttfAuto, false},
              {true, 0, ttfAuto, true},
              {false, 15, ttfAuto, true},
              {false, 0, ttfPolyPolygon, true},
              {true, 0, ttfGDI, false}};
  for (const auto& R : Rows) {
    TTextFixture F;
    F.P->SetTTFMode(R.Mode);
    TkvDXFText* T = F.Text("AB", 1);
    T->SetBackward(R.Backward);
    T->SetObliqueAngle(R.Oblique);
    F.P->GetConverter()->Loads(T);
    F.P->DrawText(T);
    EXPECT_EQ(F.Filled > 0, R.Outlined) << R.Backward << R.Oblique << int(R.Mode);
    EXPECT_EQ(F.Texts > 0, !R.Outlined) << R.Backward << R.Oblique << int(R.Mode);
  }
}

TEST(DrawText, TrueTypeTextReachesTheCanvas) {
  TPicturePtr P = NewPicture();
  TkvDXFStyle* Style = DejaVuStyle(*P);
  AddLine(*P, {0, 0, 0}, {100, 0, 0});
  AddLine(*P, {0, 40, 0}, {100, 40, 0});
  for (bool Backward : {false, true}) {
    auto T = NewText(Style, "Text", {Backward ? 90.0 : 10.0, Backward ? 25.0 : 5.0, 0});
    T->SetBackward(Backward);
    AddLoaded(*P, std::move(T));
  }
  auto C = NewCanvas(200, 100);
  P->Draw(*C, {0, 0, 200, 100});
  SaveForLooking(*C, "text_truetype");
  EXPECT_GT(CountInked(*C), 300);
}

// One picture of the three text kinds: an SHX text drawn in strokes, a TrueType text and a
// formatted text of two paragraphs.
TEST(DrawText, SHXTrueTypeAndFormattedTexts) {
  TPicturePtr P = NewPicture();
  TkvDXFConverter* Doc = P->GetConverter();
  auto* TT = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("TT"));
  TT->SetPrimaryFont("DejaVuSans.ttf");
  Doc->Loads(TT);
  // A shape font whose every letter is an "N" of strokes, 2 wide and 4 high.
  std::vector<shxtest::ShapeDef> Shapes{{0, "RENDERTEST", {4, 1, 0}}, {32, "", {0x02, 0x30, 0}}};
  for (uint16_t Ch = 33; Ch < 127; ++Ch)
    Shapes.push_back({Ch, "", {0x44, 0x08, 2, 0xFC, 0x44, 0x02, 0x4C, 0x10, 0}});
  shxtest::WriteFont("rendertest.shx", shxtest::NormSHX(Shapes));
  Doc->GetSHXFonts()->SearchPath().insert(Doc->GetSHXFonts()->SearchPath().begin(),
                                          shxtest::OutputDir() + "/");
  auto* Standard = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("SHX"));
  Standard->SetPrimaryFont("rendertest.shx");
  Doc->Loads(Standard);
  auto AddText = [&](TkvDXFStyle* AStyle, const char* AText, double Y) {
    auto T = MakeEntity<TkvDXFText>();
    T->SetStyle(AStyle);
    T->SetHeight(10);
    T->SetText(AText);
    T->SetPoint({10, Y, 0});
    return AddLoaded(*P, std::move(T));
  };
  TkvDXFText* Shx = AddText(Standard, "SHX strokes", 80);
  AddText(TT, "TrueType", 55);
  auto M = MakeEntity<TkvDXFMText>();
  M->SetStyle(TT);
  M->SetHeight(8);
  M->SetPoint({10, 40, 0});
  M->SetText("{\\C1;Red} and \\Lunderlined\\l\\Psecond paragraph");
  AddLoaded(*P, std::move(M));
  ASSERT_FALSE(Shx->GetWinFont()); // drawn from its shape font
  P->SetCustomDraw(false);
  P->SetDrawMatrix(MultiplyMatrices(MakeScaleMatrix(2, -2, 1), MakeTranslationMatrix(0, 200, 0)));
  auto C = NewCanvas(240, 200);
  P->Draw(*C, {0, 0, 240, 200});
  SaveForLooking(*C, "text_shx_truetype_mtext");
  // Ink in each text's band of rows: SHX (y 80..90), TrueType (55..65), two MText lines.
  auto InkIn = [&](double YLow, double YHigh) {
    int N = 0;
    for (int32_t Y = int32_t(200 - 2 * YHigh); Y < int32_t(200 - 2 * YLow); ++Y)
      for (int32_t X = 0; X < 240; ++X)
        N += (C->GetPixel(X, Y) & 0xFFFFFF) != 0xFFFFFF;
    return N;
  };
  EXPECT_GT(InkIn(80, 90), 100);
  EXPECT_GT(InkIn(55, 65), 100);
  EXPECT_GT(InkIn(33, 48), 100);
  EXPECT_GT(InkIn(15, 33), 100);
  // The formatted text's first word is red.
  int Red = 0;
  for (int32_t Y = 0; Y < 200; ++Y)
    for (int32_t X = 0; X < 240; ++X)
      Red += (C->GetPixel(X, Y) & 0xFFFFFF) == 0x0000FF;
  EXPECT_GT(Red, 20);
}

// Device text in the automatic mode runs along the text's direction: a text turned by 90
// degrees (by its rotation, or by an insert) stands upright on the canvas.
TEST(DrawText, TurnedTextStandsUprightUnderAutomaticMode) {
  for (TkvTTFMode Mode : {ttfAuto, ttfPolyPolygon}) {
    TPicturePtr P = NewPicture();
    TkvDXFStyle* Style = DejaVuStyle(*P);
    AddLine(*P, {0, 0, 0}, {0.01, 0, 0});
    AddLine(*P, {100, 100, 0}, {100.01, 100, 0});
    AddLoaded(*P, NewText(Style, "HHHHHH", {50, 20, 0}, 90));
    P->SetTTFMode(Mode);
    auto C = NewCanvas(200, 200);
    P->Draw(*C, {0, 0, 200, 200});
    SaveForLooking(*C, Mode == ttfAuto ? "text_turned_auto" : "text_turned_outlines");
    // The two marks that set the extents lie in the corners.
    const TRect R = InkBox(*C, 30);
    ASSERT_GE(R.Right, 0);
    // About 6 x 7 letters high and one letter wide.
    EXPECT_GT(R.Bottom - R.Top, 3 * (R.Right - R.Left)) << int(Mode);
  }
}

// Device text has no background of its own: a line drawn before it stays whole between the
// letters.
TEST(DrawText, TextLeavesWhatLiesBelowItVisible) {
  TPicturePtr P = NewPicture();
  TkvDXFStyle* Style = DejaVuStyle(*P);
  AddLine(*P, {0, 0, 0}, {0.01, 0, 0});
  AddLine(*P, {0, 30, 0}, {0.01, 30, 0});
  // Through the middle of the capitals, from left to right of the text.
  AddLine(*P, {5, 15, 0}, {95, 15, 0});
  AddLoaded(*P, NewText(Style, "I       I", {10, 10, 0}));
  P->SetTTFMode(ttfAuto);
  auto C = NewCanvas(200, 60);
  P->Draw(*C, {0, 0, 200, 60});
  SaveForLooking(*C, "text_over_line");
  // The row of the line: inked from its start to its end, letters or not.
  int32_t Row = -1, Best = 0;
  for (int32_t Y = 0; Y < 60; ++Y) {
    int32_t N = 0;
    for (int32_t X = 0; X < 200; ++X)
      N += (C->GetPixel(X, Y) & 0xFFFFFF) != 0xFFFFFF;
    if (N > Best) Best = N, Row = Y;
  }
  ASSERT_GE(Row, 0);
  int32_t L = 200, R = -1, Gaps = 0;
  for (int32_t X = 0; X < 200; ++X)
    if ((C->GetPixel(X, Row) & 0xFFFFFF) != 0xFFFFFF) L = std::min(L, X), R = std::max(R, X);
  for (int32_t X = L; X <= R; ++X)
    Gaps += (C->GetPixel(X, Row) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(R - L, 150);
  EXPECT_EQ(Gaps, 0);
}

// Without glyphs, a text under two pixels high is drawn as its box, or, when turned, as a line
// in its direction as long as its box.
TEST(DrawText, TinyTurnedTextWithoutGlyphsIsALine) {
  TPicturePtr P = NewPicture();
  TkvDXFStyle* Style = DejaVuStyle(*P);
  auto T = NewText(Style, "HHHHHHHHHHHHHHHHHHHH", {10, 5, 0}, 90);
  T->SetHeight(0.25);
  TkvDXFText* Raw = AddLoaded(*P, std::move(T));
  Raw->Font().SetName("No Glyphs For This Face");
  P->SetTTFMode(ttfGDI);
  P->SetCustomDraw(false);
  P->SetDrawMatrix(MultiplyMatrices(MakeScaleMatrix(2, -2, 1), MakeTranslationMatrix(0, 40, 0)));
  auto C = NewCanvas(40, 40);
  P->Draw(*C, {0, 0, 40, 40});
  const TRect R = InkBox(*C);
  ASSERT_GE(R.Right, 0);
  EXPECT_EQ(R.Left, R.Right);     // one column
  EXPECT_GT(R.Bottom - R.Top, 4); // as long as the text
  EXPECT_EQ(R.Left, 20);          // from its start point upwards
  EXPECT_LE(R.Bottom, 30);
}

namespace {

// Counts the glyph outlines that reach the adapter; skips what the default adapter skips.
struct TCountingAdapter : TkvGDIAdapter {
  int Glyphs = 0;
  bool IsOutside(double L, double T, double R, double B) const override {
    return IsOutsideClip(L, T, R, B);
  }
  void PolyPolygon(const TPoint* P, const int32_t* C, int32_t N) override {
    ++Glyphs;
    TkvGDIAdapter::PolyPolygon(P, C, N);
  }
};

} // namespace

// Outlines that leave no letter are not drawn one by one: a text whose glyph cell is under a
// pixel wide is drawn as its box, and glyphs wholly outside the canvas are skipped.
TEST(DrawText, GlyphsThatShowNothingAreNotDrawn) {
  struct TCase {
    size_t Length;
    double WidthFactor, X;
    int MinGlyphs, MaxGlyphs;
    bool Inked;
  };
  const TCase Cases[] = {
      {15, 1, 10, 15, 15, true},    // every glyph in view
      {200, 1e-6, 10, 0, 0, true},  // a hair of a text: its box
      {15, 1, -2000, 0, 0, false},  // far left of the canvas
      {200, 1, 10, 15, 30, true},   // a line running far past the right edge
      {200, 1, -2000, 1, 15, true}, // only its last glyphs in view
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(testing::Message() << K.Length << " " << K.WidthFactor << " " << K.X);
    TPicturePtr P = NewPicture();
    TkvDXFStyle* Style = DejaVuStyle(*P);
    auto T = NewText(Style, std::string(K.Length, 'H').c_str(), {K.X, 5, 0});
    T->SetScale(K.WidthFactor);
    AddLoaded(*P, std::move(T));
    P->SetTTFMode(ttfPolyPolygon);
    P->SetCustomDraw(false);
    P->SetDrawMatrix(MultiplyMatrices(MakeScaleMatrix(1, -1, 1), MakeTranslationMatrix(0, 40, 0)));
    TCountingAdapter Counting;
    TkvGDIAdapterScope Scope(Counting);
    auto C = NewCanvas(200, 40);
    P->Draw(*C, {0, 0, 200, 40});
    EXPECT_LE(Counting.Glyphs, K.MaxGlyphs);
    EXPECT_GE(Counting.Glyphs, K.MinGlyphs);
    EXPECT_EQ(CountInked(*C) > 0, K.Inked);
  }
}
