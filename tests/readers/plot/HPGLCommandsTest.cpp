// The command interpreter of the HPGL/2 reader: the loop and its parameters, the plot state
// with its transform, pens and line types, and how entities are merged, clipped and paged.
#include <gtest/gtest.h>

#include "HPGLTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/LWPolyline.h"

using namespace kvplot;

namespace {

} // namespace

TEST(HPGLCommands, StrokesTakeTheirPensLayerColourAndWeight) {
  TReaderRun R("IN;SP2;PD100,100;");
  const auto Page = R.Page();
  ASSERT_EQ(Page.size(), 1u);
  auto* F = dynamic_cast<TkvFlatPoly*>(Page[0]);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetLayer()->GetName(), "Pen 2");
  EXPECT_EQ(F->GetColorCAD(), (TkvColorCAD{acIndexColor, 1, ""})); // $0000FF is red
  EXPECT_DOUBLE_EQ(F->GetLineWeight(), 0.35);
  const auto S = Segments(*F);
  ASSERT_EQ(S.size(), 1u);
  ASSERT_EQ(S[0].size(), 2u);
  ExpectPoint(S[0][1], 2.5, 2.5);
  // The pen's layer takes the pen's colour.
  EXPECT_EQ(F->GetLayer()->GetColorCAD(), (TkvColorCAD{acIndexColor, 1, ""}));
  // Pen 1 (no colour chosen) draws in the default colour.
  TReaderRun Default("IN;PD100,100;");
  ASSERT_EQ(Default.Page().size(), 1u);
  EXPECT_EQ(Default.Page()[0]->GetColorCAD(), (TkvColorCAD{acIndexColor, 7, ""}));
}

TEST(HPGLCommands, SolidStrokesMergeIntoFlatSets) {
  struct {
    const char* Text;
    int32_t Flats, Polylines;
  } Rows[] = {
      {"IN;PA0,0;PD40,0;PU;PA0,40;PD40,40;", 1, 0},
      // A dashed polyline stays an entity of its own, with the line type.
      {"IN;PA0,0;PD40,0;LT2;PU;PA0,40;PD40,40;", 1, 1},
      // LT9 is outside the table: solid again.
      {"IN;LT2;LT9;PA0,0;PD40,0;PU;PA0,40;PD40,40;", 1, 0},
      // Another pen, another weight or another colour starts a new set.
      {"IN;PA0,0;PD40,0;SP2;PU;PA0,40;PD40,40;", 2, 0},
      {"IN;PA0,0;PD40,0;PW0.7;PU;PA0,40;PD40,40;", 2, 0},
      {"IN;PA0,0;PD40,0;PC1,0,255,0;PU;PA0,40;PD40,40;", 2, 0},
      // Selecting the pen in use keeps the set.
      {"IN;PA0,0;PD40,0;SP1;PU;PA0,40;PD40,40;", 1, 0},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Text);
    TReaderRun R(Row.Text);
    const auto Page = R.Page();
    EXPECT_EQ(int32_t(OfClass<TkvFlatPoly>(Page).size()), Row.Flats);
    const auto Polys = OfClass<TkvDXFLWPolyline>(Page);
    ASSERT_EQ(int32_t(Polys.size()), Row.Polylines);
    if (!Polys.empty()) {
      EXPECT_EQ(Polys[0]->GetLineType()->GetName(), "LType_011");
    }
    EXPECT_EQ(PageSegments(Page).size() + Polys.size(), 2u);
  }
}

TEST(HPGLCommands, FlatSetsSplitBeforeTheirPointLimit) {
  std::string Text = "IN;PA0,0;PD";
  for (int32_t I = 1; I <= 10000; ++I)
    Text += std::to_string(I) + "," + std::to_string(I % 7) + (I < 10000 ? "," : ";");
  const std::string Twice = Text + "PU;" + Text.substr(3);
  TReaderRun R(Twice);
  const auto Flats = OfClass<TkvFlatPoly>(R.Page());
  ASSERT_EQ(Flats.size(), 2u);
  EXPECT_EQ(Flats[0]->PCount(), 10001);
  EXPECT_EQ(Flats[1]->PCount(), 10001);
  // A set that still has room takes the next polyline.
  TReaderRun Small(Text + "PU;PA0,0;PD1,1;");
  ASSERT_EQ(OfClass<TkvFlatPoly>(Small.Page()).size(), 1u);
}

TEST(HPGLCommands, TransformOfThePlotState) {
  struct {
    const char* Text;
    double X, Y; // the last point drawn, millimetres
  } Rows[] = {
      {"IN;PA4000,0;PD4000,0;", 100, 0},
      {"IN;RO90;PA4000,0;PD4000,0;", 0, 100},
      {"IN;RO180;PA4000,400;PD4000,400;", -100, -10},
      {"IN;RO270;PA4000,400;PD4000,400;", 10, -100},
      // Rotations off the quarter turns are not turned.
      {"IN;RO45;PA4000,400;PD4000,400;", 100, 10},
      // A frame advance moves by half of P2 - P1, then by what it is given.
      {"IN;FR;PA0,0;PD0,0;", 0, 101.6},
      {"IN;FR400;PA0,0;PD0,0;", 0, 10},
      {"IN;PA100,100;PR100,0;PD0,100;", 5, 5},
      {"IN;SC0,100,0,100;PA50,50;PD50,50;", 101.6, 127},
      {"IN;IP1000,1000,2000,2000;SC0,10,0,10;PA10,10;PD10,10;", 50, 50},
      // IP after SC computes the scale again.
      {"IN;SC0,10,0,10;IP1000,1000,2000,2000;PA10,10;PD10,10;", 50, 50},
      {"IN;IP1000,1000;SC0,10,0,10;PA10,10;PD10,10;", 228.2, 279},
      // Point factor scaling; factors 1, 1 leave scaling off.
      {"IN;SC0,2,0,3,2;PA100,100;PD100,100;", 5, 7.5},
      {"IN;SC0,1,0,1,2;PA100,100;PD100,100;", 2.5, 2.5},
      {"IN;SC0,10,0,10;SC;PA100,100;PD100,100;", 2.5, 2.5},
      {"IN;SC0,10,0,10;SC1,2;PA100,100;PD100,100;", 2.5, 2.5},
      // Spaces separate numbers as commas do; signs and points belong to them.
      {"IN;PA 40 80;PD +40 , -80.5;", 1, -2.0125},
      {"IN;PA.5e;PD400,0;", 10, 0},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Text);
    TReaderRun R(Row.Text);
    const auto S = PageSegments(R.Page());
    ASSERT_FALSE(S.empty());
    ExpectPoint(S.back().back(), Row.X, Row.Y, 1e-3);
    EXPECT_FALSE(R.Reader->GetError());
  }
}

TEST(HPGLCommands, NumbersThatDoNotConvertEndTheirCommand) {
  for (const char* Text : {"IN;PA1-2,3;PA0,0;PD40,0;", "IN;PA1.2.3;PA0,0;PD40,0;",
                           "IN;PA--1;PA0,0;PD40,0;", "IN;PA\"1;PA0,0;PD40,0;",
                           // Beyond single precision: infinite points would wreck the extents.
                           "IN;PA1000000000000000000000000000000000000000,0;PA0,0;PD40,0;"}) {
    SCOPED_TRACE(Text);
    TReaderRun R(Text);
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 1u);
    ExpectPoint(S[0].front(), 0, 0);
    ExpectPoint(S[0].back(), 1, 0);
    EXPECT_TRUE(R.Reader->GetError());
  }
  // Scaled values that leave single precision do not convert either.
  const std::string E30 = "1000000000000000000000000000000";
  TReaderRun Huge("IN;SC0," + E30 + ",0," + E30 + ",2;PA10000000000,0;PD;");
  EXPECT_TRUE(Huge.Reader->GetError());
  EXPECT_TRUE(Huge.Page().empty());
}

TEST(HPGLCommands, ReaderStateAfterCommands) {
  {
    TReaderRun R("IN;IP;");
    ExpectPoint(R.Reader->GetRealP2(), 10160, 8128);
  }
  {
    TReaderRun R("IN;SC0,100,0,100;");
    EXPECT_TRUE(R.Reader->GetScaling());
    ExpectPoint(R.Reader->GetScale(), 81.28, 101.6);
  }
  {
    TReaderRun R("IN;PC2,0,0,0;PC3,255,0,0;PC4,1,2,3;PC4;PC5,256,-1,0.4;PC9;PC2,1,2;");
    EXPECT_EQ(R.Reader->GetPen(2).Color, 0x1FFFFFFFu);
    EXPECT_EQ(R.Reader->GetPen(3).Color, 0xFFu);
    EXPECT_EQ(R.Reader->GetPen(4).Color, 0x00FFFFu); // back to its default
    EXPECT_EQ(R.Reader->GetPen(5).Color, 0x00FF00u); // components taken modulo 256
    EXPECT_EQ(R.Reader->GetPen(9).Color, 0x1FFFFFFFu);
  }
  {
    TReaderRun R("IN;PW0.5;PW0.7,3;PW0.9,300;");
    EXPECT_DOUBLE_EQ(R.Reader->GetPen(3).Width, double(0.9f));
    EXPECT_DOUBLE_EQ(R.Reader->GetPen(0).Width, double(0.9f));
    TReaderRun S("IN;PW0.5;PW0.7,3;");
    EXPECT_DOUBLE_EQ(S.Reader->GetPen(3).Width, double(0.7f));
    EXPECT_DOUBLE_EQ(S.Reader->GetPen(256).Width, double(0.5f));
    EXPECT_DOUBLE_EQ(S.Reader->GetPen(0).Width, double(0.5f));
  }
  {
    // Pens outside 0 to 256 select pen 1; IN resets the pens.
    TReaderRun R("IN;SP7;SP300;");
    EXPECT_EQ(R.Reader->GetCurPenNum(), 1);
    TReaderRun S("SP5;PC5,1,1,1;IN;");
    EXPECT_EQ(S.Reader->GetCurPenNum(), 1);
    EXPECT_EQ(S.Reader->GetPen(5).Color, 0xFF0000u);
  }
}

TEST(HPGLCommands, PagesOpenWithTheirFirstEntity) {
  struct {
    const char* Text;
    int32_t Pages;
  } Rows[] = {
      {"IN;\fPA0,0;PD1,1;", 1},                             // a form feed on an empty first page
      {"IN;PD1,1;\fPD2,2;", 2},                             // and on one with an entity
      {"IN;PD1,1;PG;PG;NR;PD2,2;", 2}, {"IN;PD1,1;PG;", 1}, // a page ended last opens nothing
      {"BP\"a;B\"xx;IN;PD1,1;", 1},                         // BP skips its name and opens the page
      {"IN;PD1,1;BP;PD1,1;", 2},       {"IN;SP2;PG;", 0},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Text);
    TReaderRun R(Row.Text);
    EXPECT_EQ(R.Reader->GetPageCount(), Row.Pages);
    for (int32_t I = 1; I <= Row.Pages; ++I) {
      char Name[16];
      std::snprintf(Name, sizeof(Name), "Page%.2d", I);
      ASSERT_NE(R.Doc->GetLayout(I), nullptr);
      EXPECT_EQ(R.Doc->GetLayout(I)->GetName(), Name);
    }
  }
}

TEST(HPGLCommands, LoopPassesOverWhatItDoesNotKnow) {
  using namespace std::string_literals;
  for (const std::string& Text :
       {// The corpus files' header: unknown mnemonics skip to the next letter.
        "BPINPS23760,33640;ECNP256PALA1,4,2,4TR0PA0,0;PD40,0;"s,
        // A letter followed by an escape: the escape is read, the letter dropped.
        "IN;PA0,0;P\x1b"
        "EPD40,0;"s,
        // Line breaks inside a mnemonic; stray bytes and zero bytes.
        "IN;PA0,0;P\r\nD40,0;"s, "IN;*9)PA0,0;\0\0PD40,0;"s, "in;pa0,0;pd40,0;"s,
        // A comment is skipped to its closing quote; a label to its terminator.
        "IN;CO\"PD100,100;\"PA0,0;PD40,0;"s, "IN;LBPD100,100;\x03PA0,0;PD40,0;"s,
        "IN;DT*;LBPD100,100;*PA0,0;PD40,0;"s,
        // A PJL line is passed over.
        "@PJL ENTER LANGUAGE=HPGL2\r\nIN;PA0,0;PD40,0;"s}) {
    SCOPED_TRACE(Text);
    TReaderRun R(Text);
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 1u);
    ExpectPoint(S[0].front(), 0, 0);
    ExpectPoint(S[0].back(), 1, 0);
  }
}

TEST(HPGLCommands, InputWindowClipsOrUnwraps) {
  {
    // Everything inside the window: the clip block is unwrapped onto the page.
    TReaderRun R("IN;IW0,0,400,400;PA100,100;PD200,200;PG;");
    const auto Page = R.Page();
    EXPECT_TRUE(OfClass<TkvCADClipInsert>(Page).empty());
    EXPECT_EQ(PageSegments(Page).size(), 1u);
    EXPECT_EQ(R.Doc->BlockByName("$00000001"), nullptr);
  }
  for (const char* Text :
       {"IN;IW0,0,400,400;PA100,100;PD800,800;", "IN;IW400,400,0,0;PA100,100;PD800,800;"}) {
    SCOPED_TRACE(Text);
    TReaderRun R(Text);
    const auto Page = R.Page();
    const auto Clips = OfClass<TkvCADClipInsert>(Page);
    ASSERT_EQ(Clips.size(), 1u);
    const TFRect C = Clips[0]->GetClipBox();
    EXPECT_NEAR(C.Left, 0, 1e-9);
    EXPECT_NEAR(C.Bottom, 0, 1e-9);
    EXPECT_NEAR(C.Right, 10, 1e-9);
    EXPECT_NEAR(C.Top, 10, 1e-9);
    TkvDXFBlock* B = R.Doc->BlockByName("$00000001");
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(Clips[0]->GetBlock(), B);
    EXPECT_EQ(B->GetCount(), 1);
    EXPECT_TRUE(PageSegments(Page).empty());
  }
  {
    // A new window closes the last one; an IW without four numbers only closes it.
    TReaderRun R("IN;IW0,0,400,400;PA100,100;PD800,800;IW0,0,40,40;PD900,900;IW;PD1000,1000;");
    const auto Page = R.Page();
    EXPECT_EQ(OfClass<TkvCADClipInsert>(Page).size(), 2u);
    EXPECT_EQ(PageSegments(Page).size(), 1u);
    EXPECT_NE(R.Doc->BlockByName("$00000002"), nullptr);
  }
}

TEST(HPGLCommands, FillsLieBeneathTheLinesOfTheirPage) {
  TReaderRun R("IN;PA0,0;PD40,0;RA80,80;PU;PA200,0;PD240,0;SP2;RA300,300;");
  const auto Page = R.Page();
  ASSERT_EQ(Page.size(), 3u);
  EXPECT_NE(dynamic_cast<TkvFlatHatch*>(Page[0]), nullptr);
  EXPECT_NE(dynamic_cast<TkvFlatHatch*>(Page[1]), nullptr);
  EXPECT_EQ(Page[1]->GetLayer()->GetName(), "Pen 2");
  EXPECT_NE(dynamic_cast<TkvFlatPoly*>(Page[2]), nullptr);
  EXPECT_EQ(Segments(*dynamic_cast<TkvFlatPoly*>(Page[2])).size(), 2u);
}

TEST(HPGLCommands, EncodedPolylines) {
  struct {
    std::string Text;
    std::vector<std::vector<std::pair<double, double>>> Segments; // millimetres
    const char* Layer;
  } Rows[] = {
      {"IN;PE<" + EncodePair(100, 0) + EncodePair(100, 0) + ";", {{{2.5, 0}, {5, 0}}}, "Pen 1"},
      // Without a move the polyline starts at the pen; "=" makes the next pair absolute.
      {"IN;PA400,400;PE=" + EncodePair(100, 0) + EncodePair(0, 100) + ";",
       {{{10, 10}, {2.5, 0}, {2.5, 2.5}}},
       "Pen 1"},
      // Base 32.
      {"IN;PE7<" + EncodePair(100, 0, true) + EncodePair(50, 0, true) + ";",
       {{{2.5, 0}, {3.75, 0}}},
       "Pen 1"},
      // A pen number closes the polyline and selects the pen.
      {"IN;PE:" + EncodePE(2) + "<" + EncodePair(0, 0) + EncodePair(40, 0) + ";",
       {{{0, 0}, {1, 0}}},
       "Pen 2"},
      // Moves split a polyline; line breaks inside the data are passed over.
      {"IN;PE<" + EncodePair(0, 0) + EncodePair(40, 0) + "\r\n<" + EncodePair(0, 40) +
           EncodePair(-40, 0) + ";",
       {{{0, 0}, {1, 0}}, {{1, 1}, {0, 1}}},
       "Pen 1"},
      // Five digits of base 64 still fit; six overflow, and the polyline is dropped.
      {"IN;PE<" + EncodePair(0, 0) + EncodePair(400000000, 0) + ";", {{{0, 0}, {1e7, 0}}}, "Pen 1"},
      {"IN;PE<" + EncodePair(0, 0) + "~~~~~~\xbf" + EncodePE(0) + ";", {}, "Pen 1"},
      // A byte below 63 inside a number makes the command faulty.
      {"IN;PE<" + EncodePair(0, 0) + "~5" + EncodePE(0) + ";", {}, "Pen 1"},
      // Single terminator bytes: 192 is 0, 193 is 1, 194 is -1; "@" then 191 is 0 too.
      {"IN;PE<" + EncodePair(0, 0) + "\xc1\xc2" + "\x40\xbf\xc0;",
       {{{0, 0}, {0.025, -0.025}, {0.025, -0.025}}},
       "Pen 1"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Text);
    TReaderRun R(Row.Text);
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), Row.Segments.size());
    for (size_t I = 0; I < S.size(); ++I) {
      ASSERT_EQ(S[I].size(), Row.Segments[I].size());
      for (size_t K = 0; K < S[I].size(); ++K)
        ExpectPoint(S[I][K], Row.Segments[I][K].first, Row.Segments[I][K].second);
    }
    if (!S.empty()) {
      EXPECT_EQ(OfClass<TkvFlatPoly>(R.Page())[0]->GetLayer()->GetName(), Row.Layer);
    }
  }
}

TEST(HPGLCommands, EncodedRectangles) {
  // "9": moves and corners alternate; each corner pair fills a rectangle and outlines it.
  TReaderRun R("IN;PE9" + EncodePair(100, 100) + EncodePair(100, 100) + EncodePair(200, 0) +
               EncodePair(40, 40) + ";");
  const auto Page = R.Page();
  const auto Hatches = OfClass<TkvFlatHatch>(Page);
  ASSERT_EQ(Hatches.size(), 1u);
  EXPECT_EQ(Hatches[0]->PCount(), 10); // two closed contours of four corners
  const auto S = PageSegments(Page);
  ASSERT_EQ(S.size(), 2u);
  ASSERT_EQ(S[0].size(), 5u);
  ExpectPoint(S[0][0], 2.5, 2.5);
  ExpectPoint(S[0][1], 5, 2.5);
  ExpectPoint(S[0][2], 5, 5);
  ExpectPoint(S[0][3], 2.5, 5);
  ExpectPoint(S[0][4], 2.5, 2.5);
  // The second rectangle starts 200 units right of the first one's start.
  ExpectPoint(S[1][0], 7.5, 2.5);
  ExpectPoint(S[1][2], 8.5, 3.5);
}
