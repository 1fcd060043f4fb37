#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/TextTestFonts.h"
#include "model/entities/Attrib.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"
#include "model/entities/MText.h"
#include "model/kvIterate.h"

using namespace texttest;

namespace {

constexpr double cFactor = 0.999963199872;

// A document with the box font "mtxtest": at height 1 every character is 0.5 wide and 1 high,
// and a line steps down by 1.5.
struct TMTextDoc : TTextDoc {
  TkvDXFStyle* Box = Style("MT", "mtxtest");

  TkvEntityPtr<TkvDXFMText> MText(const std::string& AText, double AHeight = 1, double AWidth = 0,
                                  uint8_t AAlign = 1) {
    auto M = MakeEntity<TkvDXFMText>();
    M->SetStyle(Box);
    M->SetHeight(AHeight);
    M->SetRectWidth(AWidth);
    M->SetAlign(AAlign);
    M->SetText(AText);
    Doc->Loads(M.get());
    return M;
  }
};

std::vector<TkvDXFText*> Runs(const TkvDXFMText* M) {
  std::vector<TkvDXFText*> R;
  const TkvDXFBlock* B = M->GetTextBlock();
  for (int32_t I = 0; I < B->GetCount(); ++I)
    if (auto* T = dynamic_cast<TkvDXFText*>(B->GetEntity(I))) R.push_back(T);
  return R;
}

std::vector<std::string> Texts(const TkvDXFMText* M) {
  std::vector<std::string> R;
  for (const TkvDXFText* T : Runs(M))
    R.push_back(T->GetText());
  return R;
}

bool Has(const TkvDXFText* T, TmvFontStyle S) {
  return T->GetFont().GetStyle().Contains(S);
}

} // namespace

TEST(MTextParser, RunsAndTheirFormats) {
  TMTextDoc D;
  struct TRun {
    const char* Text;
    double Height;
    uint32_t Color; // 256: the MText's own (by layer)
    uint8_t VAlign;
  };
  struct TCase {
    const char* In;
    std::vector<TRun> Out;
  } Cases[] = {
      {"{\\H2;abc\\C1;def}ghi", {{"abc", 2, 256, 3}, {"def", 2, 1, 3}, {"ghi", 1, 256, 3}}},
      {"\\A1;x", {{"x", 1, 256, 4}}},
      {"\\A0;x", {{"x", 1, 256, 3}}},
      {"\\A7;x", {{"x", 1, 256, 3}}},
      {"\\H0.5x;a", {{"a", 0.5, 256, 3}}},
      {"\\H3.5;a", {{"a", 3.5, 256, 3}}},
      {"\\H;a", {{"a", 1, 256, 3}}},
      {"\\H.;a", {{"a", 1, 256, 3}}},
      {"a\\~b", {{"a", 1, 256, 3}, {" ", 1, 256, 3}, {"b", 1, 256, 3}}},
      {"\\U+0041\\U+0042x", {{"AB", 1, 256, 3}, {"x", 1, 256, 3}}},
      {"{\\C3;\\U+0041}x", {{"A", 1, 3, 3}, {"x", 1, 256, 3}}},
      {"\\Labc;def", {{"abcdef", 1, 256, 3}}},
      {"\\S1/2", {{"\\S1/2", 1, 256, 3}}},
      {"a\\\\b", {{"a\\b", 1, 256, 3}}},
      {"\\Xa", {{"\\Xa", 1, 256, 3}}},
      {"a;b", {{"a;b", 1, 256, 3}}},
      {"a^Jb", {{"a", 1, 256, 3}, {"b", 1, 256, 3}}},
      {"\\pxi-3,l3;a", {{"a", 1, 256, 3}}},
      // Truncated and malformed codes end cleanly.
      {"\\H", {}},
      {"ab\\H", {{"ab", 1, 256, 3}}},
      {"\\f", {}},
      {"\\T", {}},
      {"{{{", {}},
      {"x\\U+12", {{"x", 1, 256, 3}, {"\\U+12", 1, 256, 3}}},
      {"\\C;a", {{"a", 1, 0, 3}}},
      // A colour number without its ";" ends at its first non-digit: no text is swallowed.
      {"Lorem ipsum {\\C1invidunt ut} et dolore",
       {{"Lorem ipsum ", 1, 256, 3}, {"invidunt ut", 1, 1, 3}, {" et dolore", 1, 256, 3}}},
      {"{\\C12x;y}", {{"x;y", 1, 12, 3}}},
      {"{\\c255ab}c", {{"ab", 1, 255, 3}, {"c", 1, 256, 3}}},
      {"{\\C3|Pa}", {{"a", 1, 3, 3}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.In);
    auto M = D.MText(C.In);
    const std::vector<TkvDXFText*> R = Runs(M.get());
    ASSERT_EQ(R.size(), C.Out.size());
    for (size_t I = 0; I < R.size(); ++I) {
      EXPECT_EQ(R[I]->GetText(), C.Out[I].Text);
      EXPECT_FLOAT_EQ(R[I]->GetHeight(), C.Out[I].Height);
      EXPECT_EQ(R[I]->GetColorCAD().Color, C.Out[I].Color);
      EXPECT_EQ(R[I]->GetVAlign(), C.Out[I].VAlign);
      EXPECT_TRUE(R[I]->GetInsideMText());
    }
  }
  // Underline, strike-through and oblique angle.
  auto L = D.MText("\\Labc;def");
  EXPECT_TRUE(Has(Runs(L.get())[0], fmUnderline));
  auto K = D.MText("\\Kab\\kcd");
  ASSERT_EQ(Texts(K.get()), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_TRUE(Has(Runs(K.get())[0], fmStrikeOut));
  EXPECT_FALSE(Has(Runs(K.get())[1], fmStrikeOut));
  for (auto [In, Out] : {std::pair{"\\Q350;a", 170.0}, {"\\Q100;a", 100.0}, {"\\Q;a", 0.0}}) {
    auto Q = D.MText(In);
    EXPECT_FLOAT_EQ(Runs(Q.get())[0]->GetObliqueAngle(), Out) << In;
  }
}

TEST(MTextParser, FontCodes) {
  TMTextDoc D;
  auto M = D.MText("\\fArial|b1|i0|c0|p34;Text");
  ASSERT_EQ(Texts(M.get()), std::vector<std::string>{"Text"});
  const TkvDXFText* R = Runs(M.get())[0];
  EXPECT_TRUE(R->GetWinFont());
  EXPECT_EQ(R->GetFont().GetName(), "Arial");
  EXPECT_TRUE(Has(R, fmBold));
  EXPECT_FALSE(Has(R, fmItalic));
  EXPECT_EQ(R->GetFont().GetCharset(), 0);
  // An SHX font by file name; a run after the group goes back to the MText's font.
  auto S = D.MText("{\\Ftxtest;A}A");
  ASSERT_EQ(Runs(S.get()).size(), 2u);
  EXPECT_FALSE(Runs(S.get())[0]->GetWinFont());
  EXPECT_EQ(Runs(S.get())[0]->GetFont().GetName(), "txtest");
  EXPECT_EQ(Runs(S.get())[1]->GetFont().GetName(), "mtxtest");
  // Parsed again after its style took another font, every run takes that one.
  D.Box->SetPrimaryFont("txtest");
  D.Doc->Loads(S.get());
  ASSERT_EQ(Runs(S.get()).size(), 2u);
  for (const TkvDXFText* T : Runs(S.get()))
    EXPECT_EQ(T->GetFont().GetName(), "txtest");
}

TEST(MTextParser, BlankTextsDrawNothing) {
  TMTextDoc D;
  for (const char* In : {"", "   ", "  \\H2;  {\\C1;}", "\\P\\P"}) {
    auto M = D.MText(In);
    EXPECT_TRUE(IsBadFRect(M->GetBox())) << In;
    EXPECT_FALSE(M->GenerateTextBlock(D.Doc.get(), nullptr, 0, {})) << In;
  }
}

// A run loaded again reuses its last measurement only while its text and font stay.
TEST(MTextLayout, RunsMeasuredAgainAfterTextOrFontChanges) {
  TMTextDoc D;
  auto R = MakeEntity<TkvDXFText>();
  R->SetInsideMText(true);
  R->SetStyleAndFont(D.Box);
  R->SetHeight(1);
  R->SetVAlign(3);
  R->InitTextParse();
  auto Width = [&] {
    R->BindAndLoad(D.Doc.get());
    EXPECT_FALSE(IsBadFRect(R->GetBox()));
    return R->GetBox().Right - R->GetBox().Left;
  };
  R->SetRawText("AB");
  const double W2 = Width();
  EXPECT_GT(W2, 0);
  R->SetPoint({5, 0, 0});
  EXPECT_DOUBLE_EQ(Width(), W2); // moved only
  EXPECT_NEAR(R->GetBox().Left, 5, 0.01);
  R->SetRawText("ABAB");
  const double W4 = Width();
  EXPECT_NEAR(W4, 2 * W2, 0.01 * W2);
  // "txtest" has no "B": only the "A"s draw.
  R->SetSHXFontFileName("txtest.shx");
  EXPECT_LT(Width(), W4 * 0.9);
  R->SetSHXFontFileName("mtxtest.shx");
  EXPECT_DOUBLE_EQ(Width(), W4);
  R->SetHeight(2);
  EXPECT_NEAR(Width(), 2 * W4, 0.01 * W4);
}

// Runs of one text share their measurements only where text, font and style agree.
TEST(MTextLayout, RunsOfTheSameTextMeasuredByTheirOwnFont) {
  TMTextDoc D;
  struct TCase {
    const char* In;
    double Ratio; // width of the second run over the first
  };
  for (const TCase& C : std::vector<TCase>{{"AB{\\H2x;AB}", 2},
                                           {"AB{\\Ftxtest;AB}", 0.5},
                                           {"{\\Ftxtest;AB}AB", 2},
                                           {"AB{\\C1;AB}", 1}}) {
    auto M = D.MText(C.In);
    const std::vector<TkvDXFText*> R = Runs(M.get());
    ASSERT_EQ(R.size(), 2u) << C.In;
    const double W0 = R[0]->GetBox().Right - R[0]->GetBox().Left;
    const double W1 = R[1]->GetBox().Right - R[1]->GetBox().Left;
    ASSERT_GT(W0, 0) << C.In;
    EXPECT_NEAR(W1 / W0, C.Ratio, 0.01) << C.In;
  }
}

// What the texts of a style measured is dropped when the style changes.
TEST(MTextLayout, StyleChangesDropItsMeasurements) {
  TMTextDoc D;
  auto Width = [&] {
    auto M = D.MText("AB");
    const std::vector<TkvDXFText*> R = Runs(M.get());
    EXPECT_EQ(R.size(), 1u);
    return R.empty() ? 0.0 : R[0]->GetBox().Right - R[0]->GetBox().Left;
  };
  auto SetFont = [&](const char* AFont) {
    D.Box->SetPrimaryFont(AFont);
    D.Doc->Loads(D.Box);
  };
  const double Both = Width();
  ASSERT_GT(Both, 0);
  SetFont("txtest"); // draws the "A" alone
  EXPECT_NEAR(Width(), Both / 2, 0.01 * Both);
  SetFont("mtxtest");
  EXPECT_NEAR(Width(), Both, 1e-9 * Both);
  // Both fonts are loaded now: only the style tells the measurements apart.
  SetFont("txtest");
  EXPECT_NEAR(Width(), Both / 2, 0.01 * Both);
}

// Empty paragraphs step down by the height of their own format (the first break after a line
// ends that line): two breaks of three times the height stand 2 x (3 - 1) x 1.25 lower than two
// of the text's height.
TEST(MTextLayout, ParagraphBreaksMeasuredInTheirFormat) {
  TMTextDoc D;
  auto LastY = [&](const char* AIn) {
    auto M = D.MText(AIn);
    const std::vector<TkvDXFText*> R = Runs(M.get());
    EXPECT_EQ(R.size(), 2u) << AIn;
    return R.empty() ? 0.0 : R.back()->GetPoint1().Y;
  };
  const double Same = LastY("A\\P\\P\\P\\PB");
  const double Taller = LastY("A\\P\\P{\\H3x;\\P\\P}B");
  EXPECT_NEAR(std::abs(Taller - Same), 5, 1e-9);
  // Breaks of the text's height after a taller one take their own height again.
  EXPECT_NEAR(std::abs(LastY("A\\P\\P{\\H3x;\\P}\\P\\PB") - LastY("A\\P\\P\\P\\P\\PB")), 2.5, 1e-9);
}

// A run loaded after a move lands where a full load puts it, to the last bit; a change besides
// the points makes it load in full.
TEST(MTextLayout, MovedRunsPlacedAsAFullLoadPlacesThem) {
  TMTextDoc D;
  TkvDXFStyle* TT = D.Style("TTF", "DejaVuSans.ttf");
  struct TCase {
    const char* Name;
    bool TrueType;
    std::function<void(TkvDXFText*)> Change;
  };
  const std::vector<TCase> Cases{
      {"moved", false,
       [](TkvDXFText* R) {
         R->SetPoint1({7.25, -3.5, 0});
       }},
      {"moved truetype", true,
       [](TkvDXFText* R) {
         R->SetPoint1({-2, 4, 0});
       }},
      {"valign", false, [](TkvDXFText* R) { R->SetVAlign(4); }},
      {"height", false, [](TkvDXFText* R) { R->SetHeight(3); }},
      {"height truetype", true, [](TkvDXFText* R) { R->SetHeight(3); }},
      {"rotation", false, [](TkvDXFText* R) { R->SetRotation(30); }},
      {"oblique", false, [](TkvDXFText* R) { R->SetObliqueAngle(15); }},
      {"underline truetype", true,
       [](TkvDXFText* R) {
         R->Font().SetStyle(R->GetFont().GetStyle() + TmvFontStyles{fmUnderline});
       }},
      // Another text or font of the same length is measured anew.
      {"text truetype", true, [](TkvDXFText* R) { R->SetRawText("WW W"); }},
      {"font truetype", true, [](TkvDXFText* R) { R->Font().SetName("Liberation Mono"); }},
  };
  for (const TCase& C : Cases) {
    auto Make = [&] {
      auto R = MakeEntity<TkvDXFText>();
      R->SetInsideMText(true);
      R->SetStyleAndFont(C.TrueType ? TT : D.Box);
      R->SetHeight(1.5);
      R->SetVAlign(3);
      R->SetPoint1({1, 0, 0});
      R->SetRawText("AB C");
      R->InitTextParse();
      R->BindAndLoad(D.Doc.get());
      return R;
    };
    auto Moved = Make(), Loaded = Make();
    ASSERT_FALSE(IsBadFRect(Moved->GetBox())) << C.Name;
    C.Change(Moved.get());
    C.Change(Loaded.get());
    Moved->LoadMoved(D.Doc.get());
    Loaded->BindAndLoad(D.Doc.get());
    const TFRect A = Moved->GetBox(), B = Loaded->GetBox();
    EXPECT_TRUE(A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom)
        << C.Name;
    const TFMatrix& M = Moved->GetMatrix();
    const TFMatrix& N = Loaded->GetMatrix();
    EXPECT_EQ(std::memcmp(&M, &N, sizeof(TFMatrix)), 0) << C.Name;
    const TkvFontParams& P = Moved->GetTextParse()->FontParams;
    const TkvFontParams& Q = Loaded->GetTextParse()->FontParams;
    EXPECT_TRUE(P.Left == Q.Left && P.Right == Q.Right && P.Above == Q.Above) << C.Name;
  }
}

TEST(MTextLayout, WrappingAtSpacesAndByCharacters) {
  TMTextDoc D;
  auto W = D.MText("AAAA AAAA", 1, 3);
  const std::vector<TkvDXFText*> R = Runs(W.get());
  ASSERT_EQ(R.size(), 2u);
  EXPECT_EQ(R[1]->GetText(), "AAAA");
  EXPECT_NEAR(R[0]->GetPoint1().X, 0, 1e-9);
  EXPECT_NEAR(R[1]->GetPoint1().X, 0, 1e-9);
  EXPECT_NEAR(R[0]->GetPoint1().Y, 0, 1e-9);
  EXPECT_NEAR(R[1]->GetPoint1().Y, -1.5, 1e-9);
  EXPECT_NEAR(R[0]->GetBox().Top, 0, 1e-9);

  // Without spaces a run is never broken; with hyphenation it is cut into pieces that fit.
  auto Long = D.MText("AAAAAAAA", 1, 1.2);
  EXPECT_EQ(Texts(Long.get()), std::vector<std::string>{"AAAAAAAA"});
  auto M = MakeEntity<TkvDXFMText>();
  M->SetStyle(D.Box);
  M->SetHeight(1);
  M->SetRectWidth(1.2);
  M->SetHyphenation(true);
  M->SetText("AAAAAAAA");
  D.Doc->Loads(M.get());
  const std::vector<TkvDXFText*> H = Runs(M.get());
  ASSERT_EQ(H.size(), 4u);
  for (size_t I = 0; I < H.size(); ++I) {
    EXPECT_EQ(H[I]->GetText(), "AA");
    EXPECT_NEAR(H[I]->GetPoint1().X, 0, 1e-9);
    EXPECT_NEAR(H[I]->GetPoint1().Y, -1.5 * double(I), 1e-9);
  }
  // Even one character wider than the rectangle: one character per line.
  M->SetRectWidth(0.3);
  D.Doc->Loads(M.get());
  EXPECT_EQ(Texts(M.get()), std::vector<std::string>(8, "A"));
}

TEST(MTextLayout, StackedText) {
  TMTextDoc D;
  // A horizontal fraction: an underlined numerator above the denominator at the same X; the
  // text goes on after the wider of the two.
  auto F = D.MText("A\\S1/2;A");
  std::vector<TkvDXFText*> R = Runs(F.get());
  ASSERT_EQ(Texts(F.get()), (std::vector<std::string>{"A", "1", "2", "A"}));
  EXPECT_TRUE(Has(R[1], fmUnderline));
  EXPECT_FALSE(Has(R[2], fmUnderline));
  EXPECT_NEAR(R[1]->GetPoint1().X, 0.5, 1e-9);
  EXPECT_NEAR(R[2]->GetPoint1().X, 0.5, 1e-9);
  EXPECT_LT(R[2]->GetBox().Top, R[1]->GetBox().Bottom);
  EXPECT_NEAR(R[3]->GetPoint1().X, 1.0, 1e-9);

  // A tolerance stack draws no bar; a lone lower part is one run.
  auto T = D.MText("\\S1^2;");
  ASSERT_EQ(Texts(T.get()), (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(Has(Runs(T.get())[0], fmUnderline));
  EXPECT_LT(Runs(T.get())[1]->GetBox().Top, Runs(T.get())[0]->GetBox().Bottom);
  auto L = D.MText("\\S/2;");
  EXPECT_EQ(Texts(L.get()), std::vector<std::string>{"2"});

  // A diagonal fraction: two runs and a stroke of twice the height at 55 degrees.
  auto G = D.MText("\\S1#2;", 2);
  EXPECT_EQ(Texts(G.get()), (std::vector<std::string>{"1", "2"}));
  const TkvDXFLine* Stroke = nullptr;
  for (int32_t I = 0; I < G->GetTextBlock()->GetCount(); ++I)
    if (auto* E = dynamic_cast<TkvDXFLine*>(G->GetTextBlock()->GetEntity(I))) Stroke = E;
  ASSERT_NE(Stroke, nullptr);
  const double DX = Stroke->GetPoint1().X - Stroke->GetPoint().X;
  const double DY = Stroke->GetPoint1().Y - Stroke->GetPoint().Y;
  EXPECT_NEAR(std::hypot(DX, DY), 4, 1e-9);
  EXPECT_NEAR(std::atan2(-DY, -DX) * 180 / M_PI, 55, 1e-9);
}

TEST(MTextLayout, ParagraphsIndentsTabsAndAlignment) {
  TMTextDoc D;
  // A wrapped paragraph: the first line at -3 + 3, the continuation lines at 3.
  auto P = D.MText("\\pi-3,l3;AAAA AAAA AAAA", 1, 3);
  std::vector<TkvDXFText*> R = Runs(P.get());
  ASSERT_EQ(R.size(), 3u);
  EXPECT_NEAR(R[0]->GetPoint1().X, 0, 1e-9);
  EXPECT_NEAR(R[1]->GetPoint1().X, 3 * cFactor, 1e-9);
  EXPECT_NEAR(R[2]->GetPoint1().X, 3 * cFactor, 1e-9);

  // Two tabs without stops: 8 times the height.
  auto T = D.MText("^I^IA", 1.5);
  ASSERT_EQ(Runs(T.get()).size(), 1u);
  EXPECT_NEAR(Runs(T.get())[0]->GetPoint1().X, 12, 1e-9);
  // Explicit stops.
  auto S = D.MText("\\pt4,8;^IA", 1);
  EXPECT_NEAR(Runs(S.get())[0]->GetPoint1().X, 4 * cFactor, 1e-6);

  // A paragraph break starts a line; centre attachment centres each line on the text width.
  auto C = D.MText("AAAA\\PAA", 1, 1, 2);
  R = Runs(C.get());
  ASSERT_EQ(R.size(), 2u);
  EXPECT_NEAR(R[0]->GetPoint1().X, 0, 1e-6);
  EXPECT_NEAR(R[1]->GetPoint1().X, 0.5, 1e-6);
  EXPECT_NEAR(R[1]->GetPoint1().Y, -1.5, 1e-9);
}

// Lines of TrueType text stand 5/3 of the height apart, as those of the shape fonts do, and
// not by the face's ascent and descent.
TEST(MTextLayout, TrueTypeLinePitch) {
  for (const char* Face : {"DejaVuSans.ttf", "arial.ttf"}) {
    TMTextDoc D;
    auto M = MakeEntity<TkvDXFMText>();
    M->SetStyle(D.Style("TT", Face));
    M->SetHeight(10);
    M->SetText("AAA\\PBBB\\P\\PCCC");
    for (float Factor : {1.0f, 1.5f}) {
      M->SetLineSpacingFactor(Factor);
      D.Doc->Loads(M.get());
      const std::vector<TkvDXFText*> R = Runs(M.get());
      ASSERT_EQ(R.size(), 3u) << Face;
      const double Pitch = 50.0 / 3 * Factor;
      EXPECT_NEAR(R[0]->GetStartPoint().Y - R[1]->GetStartPoint().Y, Pitch, 1e-6) << Face;
      // An empty paragraph takes a line of its own.
      EXPECT_NEAR(R[1]->GetStartPoint().Y - R[2]->GetStartPoint().Y, 2 * Pitch, 1e-6) << Face;
    }
  }
}

// Columns wrap at their own width and take the text after a column break, or after the line
// that reached below their height, at their top. Without columns a column break ends the line.
TEST(MTextLayout, Columns) {
  TMTextDoc D;
  struct TCase {
    const char* Text;
    TkvMTextColumns Columns;
    std::vector<std::string> Runs;
    std::vector<TF2DPoint> At; // Point1 of every run
  };
  auto Cols = [](uint8_t AType, double AWidth, double AGutter, std::vector<double> AHeights) {
    TkvMTextColumns C;
    C.Type = AType;
    C.Count = 2;
    C.Width = AWidth;
    C.Gutter = AGutter;
    C.Heights = std::move(AHeights);
    return C;
  };
  auto AutoCols = [](double AWidth, double AGutter, double AHeight) {
    TkvMTextColumns C;
    C.Type = 2;
    C.AutoHeight = true;
    C.Width = AWidth;
    C.Gutter = AGutter;
    C.DefinedHeight = AHeight;
    return C;
  };
  const TCase Cases[] = {
      {"AAAA AAAA\\NBB", Cols(2, 3, 1, {}), {"AAAA", "AAAA", "BB"}, {{0, 0}, {0, -1.5}, {4, 0}}},
      {"AA\\NBB", {}, {"AA", "BB"}, {{0, 0}, {0, -1.5}}},
      {"A\\PB\\PC", Cols(2, 10, 0, {2, 0}), {"A", "B", "C"}, {{0, 0}, {10, 0}, {10, -1.5}}},
      // The last column keeps what is left.
      {"A\\NB\\NC", Cols(1, 5, 1, {}), {"A", "B", "C"}, {{0, 0}, {6, 0}, {6, -1.5}}},
      // Dynamic columns of the defined height without a count: as many as the text fills.
      {"A\\PB\\PC\\PD\\PE",
       AutoCols(3, 1, 3),
       {"A", "B", "C", "D", "E"},
       {{0, 0}, {0, -1.5}, {4, 0}, {4, -1.5}, {8, 0}}},
      // Sizes that are no numbers count as none.
      {"A\\NB", Cols(2, 5, std::nan(""), {std::nan("")}), {"A", "B"}, {{0, 0}, {5, 0}}},
  };
  for (const TCase& C : Cases) {
    auto M = MakeEntity<TkvDXFMText>();
    M->SetStyle(D.Box);
    M->SetHeight(1);
    M->SetRectWidth(9);
    M->SetColumns(C.Columns);
    M->SetText(C.Text);
    D.Doc->Loads(M.get());
    EXPECT_EQ(Texts(M.get()), C.Runs) << C.Text;
    const std::vector<TkvDXFText*> R = Runs(M.get());
    for (size_t I = 0; I < R.size() && I < C.At.size(); ++I) {
      EXPECT_NEAR(R[I]->GetPoint1().X, C.At[I].X, 1e-9) << C.Text << " " << I;
      EXPECT_NEAR(R[I]->GetPoint1().Y, C.At[I].Y, 1e-9) << C.Text << " " << I;
    }
  }
}

TEST(MTextLayout, CellFramesByVersion) {
  // Cell mode: one frame per line and a separator per "%%v"; R14 frames keep a cell above and
  // below the text, later ones are one cell high.
  struct TCase {
    uint8_t Version;
    double FrameHeight;
  } Cases[] = {{uint8_t(acR14), 2 * 2 + 1}, {uint8_t(acR2000), 2}};
  for (const TCase& C : Cases) {
    TMTextDoc D;
    D.Doc->GetPHeadVarStruct()->Version = C.Version;
    auto M = MakeEntity<TkvDXFMText>();
    M->SetStyle(D.Box);
    M->SetHeight(1);
    M->SetText("AB%%vC");
    std::vector<TkvDXFEntity*> Cells;
    TkvColorCAD Red;
    Red.Color = 1;
    ASSERT_TRUE(M->GenerateTextBlock(D.Doc.get(), &Cells, 2, Red));
    int32_t Frames = 0, Separators = 0;
    for (TkvDXFEntity* E : Cells) {
      EXPECT_EQ(E->GetColorCAD().Color, 1u);
      const TFRect B = E->GetBox();
      if (dynamic_cast<TkvDXFLine*>(E))
        ++Separators;
      else {
        ++Frames;
        EXPECT_NEAR(B.Top - B.Bottom, C.FrameHeight, 1e-9) << int(C.Version);
      }
      E->Free();
    }
    EXPECT_EQ(Frames, 1);
    EXPECT_EQ(Separators, 1);
  }
}

TEST(MText, Placement) {
  TMTextDoc D;
  // 8 letters at height 2.5: a block 10 wide and 2.5 high.
  auto M = D.MText("AAAAAAAA", 2.5, 0, 5);
  EXPECT_NEAR(M->GetTextBlock()->GetOffset().X, 5, 1e-9);
  EXPECT_NEAR(M->GetTextBlock()->GetOffset().Y, -1.25, 1e-9);
  M->SetPoint({100, 50, 0});
  D.Doc->Loads(M.get());
  EXPECT_NEAR(M->GetBox().Left, 95, 1e-9);
  EXPECT_NEAR(M->GetBox().Top, 51.25, 1e-9);

  // The rectangle width moves a right-attached text by itself, not by the text's width; the line
  // is right-aligned in the rectangle, so the text ends at the insertion point.
  M->SetAlign(3);
  M->SetRectWidth(20);
  D.Doc->Loads(M.get());
  EXPECT_NEAR(M->GetTextBlock()->GetOffset().X, 20, 1e-9);
  EXPECT_NEAR(M->GetBox().Left, 90, 1e-9);
  EXPECT_NEAR(M->GetBox().Right, 100, 1e-9);

  // Attachment 10: the first baseline at the insertion point.
  M->SetAlign(10);
  M->SetRectWidth(0);
  D.Doc->Loads(M.get());
  EXPECT_NEAR(M->GetBox().Bottom, 50, 1e-9);

  // The direction vector rules the rotation until an angle is set.
  M->SetAlign(1);
  M->SetPoint1({0, 1, 0});
  D.Doc->Loads(M.get());
  const TFPoint O = TransformFPoint({0, 0, 0}, M->GetMatrix());
  const TFPoint X = TransformFPoint({1, 0, 0}, M->GetMatrix());
  EXPECT_NEAR(X.X - O.X, 0, 1e-9);
  EXPECT_NEAR(X.Y - O.Y, 1, 1e-9);
  M->SetAngle(30);
  EXPECT_FALSE(M->HasPoint1());

  M->SetRectHeight(2);
  EXPECT_FLOAT_EQ(M->GetLineSpacingFactor(), 2);
  auto W = MakeEntity<TkvDXFMText>();
  W->SetLWeight(35);
  EXPECT_DOUBLE_EQ(W->GetLineWeight(), 0.35);
  W->SetLineWeight(0.5);
  W->SetLWeight(35);
  EXPECT_DOUBLE_EQ(W->GetLineWeight(), 0.5);

  // A copy makes its own block.
  auto Copy = MakeEntity<TkvDXFMText>();
  Copy->AssignEntity(M.get());
  EXPECT_NE(Copy->GetTextBlock(), M->GetTextBlock());
  D.Doc->Loads(Copy.get());
  EXPECT_EQ(Texts(Copy.get()), Texts(M.get()));
}

TEST(Text, UnderlinedTextIsDrawnAsAnMText) {
  TMTextDoc D;
  auto T = D.Text("a%%ub%%Uc%%od", D.Box, 1);
  D.Doc->Loads(T.get());
  ASSERT_NE(T->GetMText(), nullptr);
  EXPECT_EQ(T->GetMText()->GetText(), "a\\Lb\\lc\\Od");
  EXPECT_EQ(T->GetMText()->GetAlign(), 10);
  EXPECT_EQ(T->GetBox(), T->GetMText()->GetBox());
  const std::vector<TkvDXFText*> R = Runs(T->GetMText());
  ASSERT_EQ(R.size(), 4u);
  EXPECT_TRUE(Has(R[1], fmUnderline));
  EXPECT_FALSE(Has(R[2], fmUnderline));
  EXPECT_TRUE(Has(R[3], fmStrikeOut));
  // The walk sees the MText, not the text.
  std::vector<TkvDXFEntity*> Seen;
  T->DoIterate(
      D.Doc.get(),
      [&](TkvDXFEntity* E) {
        Seen.push_back(E);
        return 0;
      },
      nullptr);
  EXPECT_EQ(Seen, std::vector<TkvDXFEntity*>{T->GetMText()});
}

TEST(Attrib, VisibilityInsideAndOutsideInserts) {
  TMTextDoc D;
  TkvDXFConverter* C = D.Doc.get();
  auto* B = static_cast<TkvDXFBlock*>(
      C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "B"));
  std::vector<TkvDXFAttdef*> Defs;
  for (int32_t F : {0, 1, 2}) {
    auto* A = NewEntity<TkvDXFAttdef>();
    A->SetTag("T" + std::to_string(F));
    A->SetValue("V" + std::to_string(F));
    A->SetFlags(F);
    A->SetHeight(1);
    B->AddEntity(TkvEntityPtr<>(A));
    Defs.push_back(A);
  }
  auto* I = NewEntity<TkvDXFInsert>();
  I->SetBlock(B);
  C->GetModelSpaceBlock()->AddEntity(TkvEntityPtr<>(I));
  std::vector<TkvDXFAttrib*> Attribs;
  for (int32_t F : {0, 1, 2}) {
    auto* A = NewEntity<TkvDXFAttrib>();
    A->SetTag("X" + std::to_string(F));
    A->SetValue("W" + std::to_string(F));
    A->SetFlags(F);
    ASSERT_TRUE(I->InsertEntity(I->GetCount(), TkvEntityPtr<>(A)));
    Attribs.push_back(A);
  }
  C->Loads(B);
  C->Loads(I);
  for (TkvDXFAttrib* A : Attribs)
    C->Loads(A);
  std::vector<TkvDXFEntity*> Seen;
  TkvCADIterate P;
  C->Iterate(
      [&](TkvDXFEntity* E) {
        Seen.push_back(E);
        return 1;
      },
      nullptr, P);
  auto Saw = [&](const TkvDXFEntity* E) {
    return std::find(Seen.begin(), Seen.end(), E) != Seen.end();
  };
  // Inside the insert only the constant definition shows, with its value; attributes show
  // unless invisible.
  EXPECT_FALSE(Saw(Defs[0]));
  EXPECT_FALSE(Saw(Defs[1]));
  EXPECT_TRUE(Saw(Defs[2]));
  EXPECT_EQ(Defs[2]->GetText(), "V2");
  EXPECT_TRUE(Saw(Attribs[0]));
  EXPECT_FALSE(Saw(Attribs[1]));
  EXPECT_TRUE(Saw(Attribs[2]));
  EXPECT_FALSE(IsBadFRect(Attribs[0]->GetBox()));

  // Outside inserts a definition shows its tag, whatever its flags.
  for (TkvDXFAttdef* Def : Defs) {
    Def->SetTag(Def->GetTag());
    std::vector<TkvDXFEntity*> Own;
    Def->DoIterate(
        C,
        [&](TkvDXFEntity* E) {
          Own.push_back(E);
          return 1;
        },
        nullptr);
    EXPECT_EQ(Own.size(), 1u) << Def->GetTag();
    EXPECT_EQ(Def->GetText(), Def->GetTag());
  }
}

TEST(Attrib, NamesAndCopies) {
  auto A = MakeEntity<TkvDXFAttrib>();
  A->SetTag("PART");
  A->SetValue("A1");
  EXPECT_EQ(A->EntName(), "ATTRIB PART = A1");
  EXPECT_EQ(A->GetText(), "A1");
  auto Def = MakeEntity<TkvDXFAttdef>();
  Def->SetTag("PART");
  Def->SetValue("A1");
  EXPECT_EQ(Def->GetText(), "PART");
  auto Copy = MakeEntity<TkvDXFAttrib>();
  A->SetFlags(9);
  A->SetLockPosition(true);
  Copy->AssignEntity(A.get());
  EXPECT_EQ(Copy->GetTag(), "PART");
  EXPECT_EQ(Copy->GetValue(), "A1");
  EXPECT_EQ(Copy->GetFlags(), 9);
  EXPECT_TRUE(Copy->GetLockPosition());
  Copy->SetLWeight(35);
  EXPECT_DOUBLE_EQ(Copy->GetLineWeight(), 0.35);
}
