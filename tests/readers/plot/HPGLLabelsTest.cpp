// Labels of the HPGL/2 reader and its character commands.
#include <gtest/gtest.h>

#include <cmath>

#include "HPGLTestSupport.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "platform/Text.h"

using namespace kvplot;

namespace {

double BoxWidth(const TkvDXFText* T) {
  return T->GetBox().Right - T->GetBox().Left;
}

} // namespace

TEST(HPGLLabels, LabelsDrawTextsAndMoveThePen) {
  TReaderRun R("IN;PA400,200;LBABC\x03");
  const auto Texts = OfClass<TkvDXFText>(R.Page());
  ASSERT_EQ(Texts.size(), 1u);
  const TkvDXFText* T = Texts[0];
  EXPECT_EQ(T->GetText(), "ABC");
  EXPECT_NEAR(T->GetPoint().X, 10, 1e-9);
  EXPECT_NEAR(T->GetPoint().Y, 5, 1e-9);
  EXPECT_NEAR(T->GetHeight(), 4.057, 1e-6);
  EXPECT_NEAR(T->GetScale(), 0.4, 1e-6);
  EXPECT_EQ(T->GetStyle()->GetName(), "STANDARD");
  EXPECT_EQ(T->GetLayer()->GetName(), "Pen 1");
  ASSERT_GT(BoxWidth(T), 0);
  // The pen's X moves by the text's width, in plotter units.
  EXPECT_NEAR(R.Reader->GetPenPos().X, 400 + BoxWidth(T) * 40, 1e-6);
  EXPECT_NEAR(R.Reader->GetPenPos().Y, 200, 1e-9);
  // The next label follows the first.
  TReaderRun Two("IN;LBAB\x03LBCD\x03");
  const auto T2 = OfClass<TkvDXFText>(Two.Page());
  ASSERT_EQ(T2.size(), 2u);
  EXPECT_NEAR(T2[1]->GetPoint().X, BoxWidth(T2[0]), 1e-6);
}

TEST(HPGLLabels, TerminatorsAndLineBreaks) {
  {
    // DT takes the very next byte; what follows the terminator is read as commands.
    TReaderRun R("IN;DT*;LBAB*CD;PA0,0;PD40,0;");
    const auto Texts = OfClass<TkvDXFText>(R.Page());
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_EQ(Texts[0]->GetText(), "AB");
    EXPECT_EQ(PageSegments(R.Page()).size(), 1u);
    EXPECT_EQ(R.Reader->GetLblTerm(), "*");
  }
  {
    // A label cut off by the end of the data loses its last byte; control characters go.
    TReaderRun R("IN;LB A\x01"
                 "BC");
    const auto Texts = OfClass<TkvDXFText>(R.Page());
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_EQ(Texts[0]->GetText(), "AB");
  }
  {
    // CR LF between two words: two texts, the second at the first's start X, a line lower.
    TReaderRun R("IN;PA400,400;LBONE\r\nTWO\x03");
    const auto Texts = OfClass<TkvDXFText>(R.Page());
    ASSERT_EQ(Texts.size(), 2u);
    EXPECT_EQ(Texts[1]->GetText(), "TWO");
    EXPECT_NEAR(Texts[1]->GetPoint().X, Texts[0]->GetPoint().X, 1e-9);
    EXPECT_NEAR(Texts[0]->GetPoint().Y - Texts[1]->GetPoint().Y, 1.7 * 4.057, 1e-3);
  }
  // Texts of blanks or control characters draw nothing.
  TReaderRun Blank("IN;LB  \x01\r\n\x03");
  EXPECT_TRUE(OfClass<TkvDXFText>(Blank.Page()).empty());
}

TEST(HPGLLabels, LabelBytesAreInTheSystemCodePage) {
  for (uint32_t CodePage : {1252u, 1251u}) {
    SCOPED_TRACE(CodePage);
    TACPScope Scope(CodePage);
    TReaderRun R("IN;LB\xE9t\xE9\x03");
    const auto Texts = OfClass<TkvDXFText>(R.Page());
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_EQ(Texts[0]->GetText(), CodePage == 1252 ? "\u00e9t\u00e9" : "\u0439t\u0439");
  }
}

TEST(HPGLLabels, CharacterState) {
  struct {
    const char* Text;
    double Width, Height, Factor; // character width and height, width factor
  } Rows[] = {
      {"IN;SI0.2,0.3;", 1.6 * 0.2 / 0.3, 3.15, 1.6 * 0.2 / 0.3},
      {"IN;SI;", 0, 4.057, 1},
      {"IN;SI0.2,0;", 0, 0, 1},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Text);
    TReaderRun R(Row.Text);
    double W, H;
    R.Reader->CharSize(W, H);
    EXPECT_NEAR(W, Row.Width, 1e-5);
    EXPECT_NEAR(H, Row.Height, 1e-5);
    EXPECT_NEAR(R.Reader->TextWidthFactor(), Row.Factor, 1e-5);
    EXPECT_FALSE(R.Reader->GetIsSR());
  }
  {
    // Relative sizes are percentages of P2 - P1: 0.75 % wide and 1.5 % high by default.
    TReaderRun R("IN;SR;");
    EXPECT_TRUE(R.Reader->GetIsSR());
    double W, H;
    R.Reader->CharSize(W, H);
    EXPECT_NEAR(W, 8128 * 0.025 * 0.0075, 1e-5);
    EXPECT_NEAR(H, 10160 * 0.025 * 0.015, 1e-5);
    // The factor makes a "W" of the label style as wide as the character width.
    EXPECT_GT(R.Reader->TextWidthFactor(), 0.1);
    TReaderRun S("IN;SR-2,4;");
    S.Reader->CharSize(W, H);
    EXPECT_NEAR(W, 8128 * 0.025 * 0.02, 1e-5);
    EXPECT_NEAR(H, 10160 * 0.025 * 0.04, 1e-5);
  }
  {
    TReaderRun R("IN;SL1;DI0,1;");
    EXPECT_NEAR(R.Reader->GetSlant(), 45, 1e-4);
    EXPECT_NEAR(R.Reader->GetTextRotation(), 90, 1e-4);
    TReaderRun Reset("IN;SL1;DR0,1;SL;DR5;");
    EXPECT_EQ(Reset.Reader->GetSlant(), 0);
    EXPECT_EQ(Reset.Reader->GetTextRotation(), 0);
  }
  struct {
    const char* Text;
    uint8_t Align;
  } Origins[] = {
      {"IN;LO5;", 1}, {"IN;LO3;", 0}, {"IN;LO16;", 1}, {"IN;LO17;", 2}, {"IN;LO9;LO;", 0}};
  for (const auto& O : Origins) {
    SCOPED_TRACE(O.Text);
    TReaderRun R(O.Text);
    EXPECT_EQ(R.Reader->GetHAlign(), O.Align);
  }
}

TEST(HPGLLabels, TextsTakeTheCharacterState) {
  TReaderRun R("IN;RO90;SI0.2,0.3;SL1;DI0,1;LO5;LBA\x03");
  const auto Texts = OfClass<TkvDXFText>(R.Page());
  ASSERT_EQ(Texts.size(), 1u);
  const TkvDXFText* T = Texts[0];
  EXPECT_NEAR(T->GetHeight(), 3.15, 1e-5);
  EXPECT_NEAR(T->GetScale(), 1.6 * 0.2 / 0.3, 1e-5);
  EXPECT_NEAR(T->GetObliqueAngle(), 45, 1e-4);
  EXPECT_NEAR(T->GetRotation(), 180, 1e-4); // the plot's rotation and the label direction
  EXPECT_EQ(T->GetHAlign(), 1);
  EXPECT_EQ(T->GetVAlign(), 0);
}

TEST(HPGLLabels, CharacterPlotMovesByCells) {
  // Without numbers: 1.7 character heights down and back to the start X of the label line.
  TReaderRun R("IN;PA400,400;LBAB\x03"
               "CP;");
  const auto Texts = OfClass<TkvDXFText>(R.Page());
  ASSERT_EQ(Texts.size(), 1u);
  const double DownBy = 400 - R.Reader->GetPenPos().Y;
  EXPECT_NEAR(R.Reader->GetPenPos().X, 400, 1e-9);
  // The cell is the box of a "Q" of the label style: about a character high.
  EXPECT_GT(DownBy, 1.7 * 40 * 4.057 * 0.6);
  EXPECT_LT(DownBy, 1.7 * 40 * 4.057 * 1.4);
  // Two numbers move by spaces and lines; along the label direction.
  TReaderRun S("IN;PA400,400;CP2,0;");
  EXPECT_GT(S.Reader->GetPenPos().X, 400);
  EXPECT_NEAR(S.Reader->GetPenPos().Y, 400, 1e-9);
  TReaderRun T("IN;DI0,1;PA400,400;CP2,0;");
  EXPECT_NEAR(T.Reader->GetPenPos().X, 400, 1e-6);
  EXPECT_GT(T.Reader->GetPenPos().Y, 400);
  // One number moves nothing.
  TReaderRun U("IN;PA400,400;CP2;");
  EXPECT_NEAR(U.Reader->GetPenPos().X, 400, 1e-9);
}
