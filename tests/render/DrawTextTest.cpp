#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "fonts/MVFont.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "model/entities/Shape.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"

namespace {

// A picture exporting into sinks that count what texts send, at two pixels per drawing unit.
struct TTextFixture {
  TPicturePtr P = NewPicture();
  TkvDXFStyle* Style = nullptr;
  int Texts = 0, Outlines = 0, Filled = 0, Fonts = 0;
  int32_t FontHeight = 0, FontWidth = 0;
  TTextFixture() {
    TkvDXFConverter* Doc = P->GetConverter();
    Doc->SetUseSHXFonts(false);
    Style = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("TT"));
    Style->SetPrimaryFont("DejaVuSans.ttf");
    Doc->Loads(Style);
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
  TkvDXFConverter* Doc = P->GetConverter();
  Doc->SetUseSHXFonts(false);
  auto* Style = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("TT"));
  Style->SetPrimaryFont("DejaVuSans.ttf");
  Doc->Loads(Style);
  AddLine(*P, {0, 0, 0}, {100, 0, 0});
  AddLine(*P, {0, 40, 0}, {100, 40, 0});
  for (bool Backward : {false, true}) {
    auto T = MakeEntity<TkvDXFText>();
    T->SetStyle(Style);
    T->SetHeight(10);
    T->SetText("Text");
    T->SetPoint({Backward ? 90.0 : 10.0, Backward ? 25.0 : 5.0, 0});
    T->SetBackward(Backward);
    Doc->Loads(AddChild(Doc->GetModelSpaceBlock(), std::move(T)));
  }
  P->GetExtents();
  auto C = NewCanvas(200, 100);
  P->Draw(*C, {0, 0, 200, 100});
  SaveForLooking(*C, "text_truetype");
  EXPECT_GT(CountInked(*C), 300);
}

// Device text in the automatic mode runs along the text's direction: a text turned by 90
// degrees (by its rotation, or by an insert) stands upright on the canvas.
TEST(DrawText, TurnedTextStandsUprightUnderAutomaticMode) {
  for (TkvTTFMode Mode : {ttfAuto, ttfPolyPolygon}) {
    TPicturePtr P = NewPicture();
    TkvDXFConverter* Doc = P->GetConverter();
    Doc->SetUseSHXFonts(false);
    auto* Style = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("TT"));
    Style->SetPrimaryFont("DejaVuSans.ttf");
    Doc->Loads(Style);
    AddLine(*P, {0, 0, 0}, {0.01, 0, 0});
    AddLine(*P, {100, 100, 0}, {100.01, 100, 0});
    auto T = MakeEntity<TkvDXFText>();
    T->SetStyle(Style);
    T->SetHeight(10);
    T->SetText("HHHHHH");
    T->SetRotation(90);
    T->SetPoint({50, 20, 0});
    Doc->Loads(AddChild(Doc->GetModelSpaceBlock(), std::move(T)));
    P->GetExtents();
    P->SetTTFMode(Mode);
    auto C = NewCanvas(200, 200);
    P->Draw(*C, {0, 0, 200, 200});
    SaveForLooking(*C, Mode == ttfAuto ? "text_turned_auto" : "text_turned_outlines");
    int32_t L = 200, R = -1, Top = 200, B = -1;
    // The two marks that set the extents lie in the corners.
    for (int32_t Y = 30; Y < 170; ++Y)
      for (int32_t X = 30; X < 170; ++X)
        if ((C->GetPixel(X, Y) & 0xFFFFFF) != 0xFFFFFF) {
          L = std::min(L, X), R = std::max(R, X), Top = std::min(Top, Y), B = std::max(B, Y);
        }
    ASSERT_GE(R, 0);
    // About 6 x 7 letters high and one letter wide.
    EXPECT_GT(B - Top, 3 * (R - L)) << int(Mode);
  }
}
