#include <gtest/gtest.h>

#include <cmath>

#include "fonts/SHXFontList.h"
#include "fonts/SHXTestFonts.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFTableItems.h"
#include "model/DocTestSupport.h"
#include "model/entities/TextStyle.h"
#include "model/kvEntitySupportLineTypes.h"
#include "model/kvLines.h"
#include "model/kvLinesGlyph.h"

using namespace shxtest;

namespace {

// Fixture fonts: a shape file (a tick up one unit, a half circle to (2, 0)) and a text font of
// above 4 whose "A" is a stroke up four units.
struct TGlyphFonts {
  std::string Shapes, Text;
  TGlyphFonts() {
    Shapes = WriteFont("lgshapes.shx",
                       NormSHX({{1, "TICK", {0x14, 0}}, {2, "HALF", {0x0C, 2, 0, 127, 0}}}));
    Text = WriteFont("lgtext.shx", NormSHX({{0, "LG", {4, 1, 0}}, {65, "", {0x44, 0}}}));
  }
};

const TGlyphFonts& GlyphFonts() {
  static TGlyphFonts F;
  return F;
}

struct TGlyphDoc {
  TDocPtr Doc = NewDoc();
  std::vector<TkvEntityPtr<TkvDXFStyle>> Styles;
  TGlyphDoc() { Doc->SetUseSHXFonts(true); }
  TkvDXFStyle* Style(const std::string& APrimary, bool AShapeFile) {
    Styles.emplace_back(NewEntity<TkvDXFStyle>());
    TkvDXFStyle* S = Styles.back().get();
    S->SetName(AShapeFile ? "" : "LG" + std::to_string(Styles.size()));
    S->SetPrimaryFont(APrimary);
    if (AShapeFile) S->SetFlags(TkvDXFStyle::cFlagShapeFile);
    return S;
  }
  void Load(TkvDXFStyle* S) { Doc->Loads(S); }
};

std::unique_ptr<TkvLTypeElement> Glyph(uint8_t AType, TkvDXFEntity* AStyle, double AScale) {
  auto E = std::make_unique<TkvLTypeElement>();
  E->ComplexType = AType;
  E->Style = AStyle;
  E->Scale = AScale;
  return E;
}

// Dash 2, the glyph (no length of its own), gap 2.
void MakePattern(TkvLines& L, std::unique_ptr<TkvLTypeElement> AGlyph, TkvDXFConverter* C) {
  L.AddTick(2);
  L.Add(std::move(AGlyph));
  L.AddTick(-2);
  L.Loaded(C);
}

bool HasPair(const TFPointList& L, const TFPoint& A, const TFPoint& B) {
  for (int32_t I = 0; I + 1 < L.GetCount(); I += 2)
    if (IsEqualFPoints(L[I], A, 1e-9) && IsEqualFPoints(L[I + 1], B, 1e-9)) return true;
  return false;
}

int GlyphCount(const TkvLines& L) {
  int N = 0;
  for (const auto& S : L.SimpleElements())
    if (S.Kind != 0) ++N;
  return N;
}

} // namespace

TEST(LinesGlyph, RegisteredAtStartUp) {
  EXPECT_EQ(GetLinesGlyphBuilder(), &BuildLinesGlyph);
}

// On a line of 8 under the pattern (2, glyph, -2) the glyph sits at 1 and at 5 along the line.
TEST(LinesGlyph, ShapeStrokesAtEachRepetitionTurnWithTheSegment) {
  TGlyphDoc D;
  TkvDXFStyle* S = D.Style(GlyphFonts().Shapes, true);
  D.Load(S);
  struct TCase {
    uint8_t Type;
    double Rotation;
    TFPoint End;
    TFPoint A1, B1, A2, B2; // the tick at the first and at the second repetition
  };
  // The tick (0.5, 0)-(0.5, 2) in pattern units: offset 0.5, scale 2.
  const TCase Cases[] = {
      {4, 0, {8, 0, 0}, {1.5, 0, 0}, {1.5, 2, 0}, {5.5, 0, 0}, {5.5, 2, 0}},
      // Along +Y the tick turns a quarter with the segment.
      {4, 0, {0, 8, 0}, {0, 1.5, 0}, {-2, 1.5, 0}, {0, 5.5, 0}, {-2, 5.5, 0}},
      // An absolute rotation keeps it upright on any segment.
      {5, 0, {0, 8, 0}, {0.5, 1, 0}, {0.5, 3, 0}, {0.5, 5, 0}, {0.5, 7, 0}},
      // The element's own rotation turns it about its offset point.
      {4, 90, {8, 0, 0}, {1.5, 0, 0}, {-0.5, 0, 0}, {5.5, 0, 0}, {3.5, 0, 0}},
  };
  for (const TCase& C : Cases) {
    TkvLines L;
    auto E = Glyph(C.Type, S, 2);
    E->ShapeNumber = 1;
    E->XOffset = 0.5;
    E->Rotation = C.Rotation;
    MakePattern(L, std::move(E), D.Doc.get());
    ASSERT_EQ(L.SimpleElements().size(), 3u);
    EXPECT_EQ(L.SimpleElements()[1].Kind, C.Type == 5 ? 5 : 1);
    TFPointList Out;
    L.Line({0, 0, 0}, C.End, Out);
    EXPECT_TRUE(HasPair(Out, C.A1, C.B1)) << int(C.Type) << " " << C.End.Y;
    EXPECT_TRUE(HasPair(Out, C.A2, C.B2)) << int(C.Type) << " " << C.End.Y;
    // The dashes are still there: (0, 1), (3, 5) and (7, 8) along the line.
    EXPECT_EQ(Out.GetFirst().X, 0);
    EXPECT_NEAR(Out.GetLast().X + Out.GetLast().Y, 8, 1e-12);
  }
}

TEST(LinesGlyph, BulgedShapeStrokesBecomeArcs) {
  TGlyphDoc D;
  TkvDXFStyle* S = D.Style(GlyphFonts().Shapes, true);
  D.Load(S);
  TkvLines L;
  auto E = Glyph(4, S, 1);
  E->ShapeNumber = 2;
  MakePattern(L, std::move(E), D.Doc.get());
  ASSERT_EQ(L.SimpleElements().size(), 3u);
  const auto& Polys = *L.SimpleElements()[1].Glyphs;
  ASSERT_EQ(Polys.size(), 1u);
  ASSERT_GE(Polys[0].size(), 5u);
  EXPECT_TRUE(IsEqualFPoints(Polys[0].front(), {0, 0, 0}, 1e-9));
  EXPECT_TRUE(IsEqualFPoints(Polys[0].back(), {2, 0, 0}, 1e-9));
  // A half circle about (1, 0), below its chord: the bulge turns counter-clockwise.
  for (const TFPoint& P : Polys[0]) {
    EXPECT_NEAR(std::hypot(P.X - 1, P.Y), 1, 1e-6);
    EXPECT_LE(P.Y, 1e-9);
  }
  EXPECT_GT(L.MaxSizeOfPatterns(), L.GetPatternLength() + 2.9);
}

TEST(LinesGlyph, EngineShapeLineTypeDrawsItsShape) {
  TGlyphDoc D;
  AddPredefinedLineTypes(D.Doc.get(), "", true, false);
  TkvDXFLineType* Beton = D.Doc->LTypeByName("BETON");
  ASSERT_NE(Beton, nullptr);
  TkvLines* L = Beton->GetLines();
  L->Loaded(D.Doc.get());
  // The triangle (0, 0) (2, 4) (4, 0) at height 0.15, moved by (-18.05, -10) x 0.03.
  const TkvLTypeSimpleElement* G = nullptr;
  for (const auto& S : L->SimpleElements())
    if (S.Kind == 1) G = &S;
  ASSERT_NE(G, nullptr);
  ASSERT_EQ(G->Glyphs->size(), 1u);
  const std::vector<TFPoint>& T = G->Glyphs->front();
  ASSERT_EQ(T.size(), 4u);
  const double X0 = -18.05 * 0.03, Y0 = -0.3;
  EXPECT_TRUE(IsEqualFPoints(T[0], {X0, Y0, 0}, 1e-9));
  EXPECT_TRUE(IsEqualFPoints(T[1], {X0 + 0.3, Y0 + 0.6, 0}, 1e-9));
  EXPECT_TRUE(IsEqualFPoints(T[2], {X0 + 0.6, Y0, 0}, 1e-9));
  TFPointList Out;
  L->Line({0, 0, 0}, {0, 10, 0}, Out);
  // Along +Y the triangle's apex points to -X.
  double MinX = 0;
  for (const TFPoint& P : Out)
    MinX = std::min(MinX, P.X);
  EXPECT_NEAR(MinX, -(Y0 + 0.6), 1e-9);
}

TEST(LinesGlyph, SHXTextInTheStyleFont) {
  struct TCase {
    double FixedHeight;
    bool UpsideDown;
    TFPoint A, B; // the stroke of "A" at the first glyph on a line along +X
  };
  // Height 2 (scale 2) over above 4: the stroke is 2 long, moved down by 1.
  const TCase Cases[] = {
      {0, false, {1, -1, 0}, {1, 1, 0}},
      // A fixed height of 3 multiplies the scale.
      {3, false, {1, -1, 0}, {1, 5, 0}},
      // An upside-down style writes downwards.
      {0, true, {1, -1, 0}, {1, -3, 0}},
  };
  for (const TCase& C : Cases) {
    TGlyphDoc D;
    TkvDXFStyle* S = D.Style(GlyphFonts().Text, false);
    S->SetFixedHeight(C.FixedHeight);
    S->SetUpsideDown(C.UpsideDown);
    D.Load(S);
    TkvLines L;
    auto E = Glyph(2, S, 2);
    E->Text = "A";
    E->YOffset = -1;
    MakePattern(L, std::move(E), D.Doc.get());
    ASSERT_EQ(GlyphCount(L), 1) << C.FixedHeight;
    EXPECT_EQ(L.SimpleElements()[1].Kind, 1);
    TFPointList Out;
    L.Line({0, 0, 0}, {8, 0, 0}, Out);
    EXPECT_TRUE(HasPair(Out, C.A, C.B)) << C.FixedHeight << " " << C.UpsideDown;
  }
  // On a line along +Y the stroke lies along -X.
  TGlyphDoc D;
  TkvDXFStyle* S = D.Style(GlyphFonts().Text, false);
  D.Load(S);
  TkvLines L;
  auto E = Glyph(2, S, 2);
  E->Text = "A";
  E->YOffset = -1;
  MakePattern(L, std::move(E), D.Doc.get());
  TFPointList Out;
  L.Line({0, 0, 0}, {0, 8, 0}, Out);
  EXPECT_TRUE(HasPair(Out, {1, 1, 0}, {-1, 1, 0}));
}

TEST(LinesGlyph, TrueTypeTextTurnsWithTheSegment) {
  for (const char* Face : {"DejaVu Sans", "Liberation Sans"}) {
    TGlyphDoc D;
    TkvDXFStyle* S = D.Style("", false);
    S->SetFontName(Face);
    D.Load(S);
    TkvLines L;
    auto E = Glyph(2, S, 1);
    E->Text = "H";
    MakePattern(L, std::move(E), D.Doc.get());
    ASSERT_EQ(GlyphCount(L), 1) << Face;
    const TkvLTypeSimpleElement& G = L.SimpleElements()[1];
    EXPECT_EQ(G.Kind, 2);
    // Closed outlines of a letter of height about 1 standing on the base line.
    TFRect Box = BadFRect;
    for (const auto& Poly : *G.Glyphs) {
      EXPECT_TRUE(IsEqualFPoints(Poly.front(), Poly.back(), 1e-6));
      for (const TFPoint& P : Poly)
        ExpandFRect(Box, P);
    }
    EXPECT_NEAR(Box.Bottom, 0, 0.02) << Face;
    EXPECT_GT(Box.Top, 0.6) << Face;
    EXPECT_LT(Box.Top, 1.2) << Face;
    EXPECT_GT(Box.Left, -0.01);
    EXPECT_LT(Box.Right, 1);
    // Along +Y a glyph point (x, y) lands at (-y, 1 + x).
    const TFPoint P0 = G.Glyphs->front()[0], P1 = G.Glyphs->front()[1];
    TFPointList Out;
    L.Line({0, 0, 0}, {0, 8, 0}, Out);
    EXPECT_TRUE(HasPair(Out, {-P0.Y, 1 + P0.X, 0}, {-P1.Y, 1 + P1.X, 0})) << Face;
  }
}

TEST(LinesGlyph, MissingFontsLeaveTheDash) {
  TGlyphDoc D;
  D.Doc->GetSHXFonts()->SetDefaultFontPath("");
  TkvDXFStyle* NoFile = D.Style(OutputDir() + "/no-such-shapes.shx", true);
  TkvDXFStyle* Shapes = D.Style(GlyphFonts().Shapes, true);
  TkvDXFStyle* NoText = D.Style("no-such-text-font", false);
  for (TkvDXFStyle* S : {NoFile, Shapes, NoText})
    D.Load(S);
  TkvEntityPtr<TTestBoxEntity> NotAStyle(NewEntity<TTestBoxEntity>());
  struct TCase {
    const char* Name;
    uint8_t Type;
    TkvDXFStyle* Style;
    uint16_t Shape;
    bool WithDoc;
  };
  const TCase Cases[] = {
      {"missing shape file", 4, NoFile, 1, true},
      {"shape not in the file", 4, Shapes, 7, true},
      {"shape 0", 4, Shapes, 0, true},
      {"shape without document", 4, Shapes, 1, false},
      {"missing SHX text font", 2, NoText, 0, true},
      {"text style that is no text style", 2, nullptr, 0, true},
  };
  for (const TCase& C : Cases) {
    TkvLines L;
    auto E = Glyph(C.Type, C.Style, 1);
    if (!C.Style) E->Style = NotAStyle.get();
    E->ShapeNumber = C.Shape;
    E->Text = "A";
    MakePattern(L, std::move(E), C.WithDoc ? D.Doc.get() : nullptr);
    EXPECT_EQ(GlyphCount(L), 0) << C.Name;
    TFPointList Out;
    L.Line({0, 0, 0}, {8, 0, 0}, Out);
    // Only the dashes (0, 1), (3, 5) and (7, 8).
    ASSERT_EQ(Out.GetCount(), 6) << C.Name;
    EXPECT_EQ(Out[2].X, 3);
    EXPECT_EQ(Out[3].X, 5);
  }
  // A zero size gives no glyph either.
  TkvLines L;
  auto E = Glyph(4, Shapes, 0);
  E->ShapeNumber = 1;
  MakePattern(L, std::move(E), D.Doc.get());
  EXPECT_EQ(GlyphCount(L), 0);
}
