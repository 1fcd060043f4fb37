// The HP-GL/2 writer: the job's lines for pages, colours, figures, polygons, clips and images.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "PlotWriterTestSupport.h"
#include "export/CADtoHPGL.h"
#include "platform/Bitmap.h"

using namespace kvtest;

namespace {

using TFedHPGL = TFedExport<TkvCADtoHPGL>;

// Saves the whole job into memory and cuts it at each CR LF, so a test can compare line by line.
// Text after the last CR LF is not returned; it trips the check below instead, because At then
// stops short of the end.
std::vector<std::string> Lines(TkvCADtoHPGL& E) {
  TMemoryStream S;
  E.SaveToStream(S);
  const TBytes B = BytesOf(S);
  std::vector<std::string> R;
  std::string T(B.begin(), B.end());
  size_t At = 0;
  for (size_t N; (N = T.find("\r\n", At)) != std::string::npos; At = N + 2)
    R.push_back(T.substr(At, N - At));
  EXPECT_EQ(At, T.size()) << "every line ends with CR LF";
  return R;
}

// What every job starts with, whatever its layouts draw. Job checks these lines and cuts them off,
// so the cases below list only what their own drawing adds.
const std::vector<std::string> Prologue = {"\x1B%-12345X@PJL SET RESOLUTION = 300",
                                           "@PJL SET ORIENTATION = LANDSCAPE",
                                           "@PJL ENTER LANGUAGE = HPGL2", "\x1B%1B",
                                           "BP5,1;IN;SP1;IW;PS9600,7100;TR0;IP0,0,7100,9600;SC;"};

// The lines after the prologue of a job whose layouts the body draws.
std::vector<std::string> Job(const std::function<void(TFedHPGL&, int32_t)>& ABody,
                             bool APaper = false) {
  // The export holds the picture by raw pointer. Locals are destroyed in reverse order, so the
  // picture, declared first, outlives it.
  auto P = NewDiagonal(APaper);
  auto E = NewExport<TFedHPGL>(P.get());
  // Must be set before Lines runs, since saving is what calls the body, with the index of the
  // layout being drawn.
  E->Body = ABody;
  std::vector<std::string> L = Lines(*E);
  EXPECT_GE(L.size(), Prologue.size());
  EXPECT_EQ(std::vector<std::string>(L.begin(), L.begin() + long(Prologue.size())), Prologue);
  return std::vector<std::string>(L.begin() + long(Prologue.size()), L.end());
}

} // namespace

TEST(HPGLWriter, PagesFiguresAndColours) {
  const TPoint Two[2] = {{10, 20}, {30, 40}};
  const TPoint Tri[3] = {{0, 0}, {100, 0}, {50, 80}};
  const TPoint Parts[5] = {{0, 0}, {10, 0}, {10, 10}, {1, 1}, {2, 1}};
  // Splits Parts into the triangle (0,0), (10,0), (10,10) and the two-point part (1,1), (2,1).
  const int32_t Counts[2] = {3, 2};
  struct TCase {
    const char* Name;
    std::function<void(TFedHPGL&, int32_t)> Body;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"a polyline in a new colour, then one in the same colour",
       [&](TFedHPGL& W, int32_t) {
         W.ExpSetColor(RGB(255, 0, 0), ctPen);
         W.ExpPolyline(Two, 2);
         // The colour has not changed, so the expected lines hold one PC for both polylines.
         W.ExpPolyline(Two, 2);
       },
       {"PC1,255,0,0;", "PU10,20;", "PD30,40;", "PU10,20;", "PD30,40;"}},
      {"a one-point polyline: a dot of one unit",
       [&](TFedHPGL& W, int32_t) {
         W.ExpSetColor(0, ctPen);
         W.ExpPolyline(Two, 1);
       },
       {"PC1,0,0,0;", "PU10,20;", "PD11,20;"}},
      {"a poly-polyline of one point: a dot; a part of no length in a longer one: as it is",
       [&](TFedHPGL& W, int32_t) {
         const TPoint Same[4] = {{10, 20}, {10, 20}, {10, 20}, {30, 40}};
         // The first counts use three equal points in two parts, which together give one dot,
         // drawn to X + 1 = 11. The second use all four: the part of no length stays PU10,20
         // PD10,20, because the next part does have a length.
         const int32_t SameCounts[2] = {2, 1}, SomeCounts[2] = {2, 2};
         W.ExpSetColor(0, ctPen);
         W.ExpPolyPolyline(Same, SameCounts, 2);
         W.ExpPolyPolyline(Same, SomeCounts, 2);
       },
       {"PC1,0,0,0;", "PU10,20;", "PD11,20;", "PU10,20;", "PD10,20;", "PU10,20;", "PD30,40;"}},
      {"a triangle",
       [&](TFedHPGL& W, int32_t) {
         W.ExpSetColor(RGB(0, 0, 255), ctBrush);
         W.ExpPolygon(Tri, 3);
       },
       {"PC1,0,0,255;", "PU0,0;", "PM0;", "PU0,0;", "PD100,0,50,80;", "PM1;PM2;FP;"}},
      {"a polygon of two parts",
       [&](TFedHPGL& W, int32_t) {
         W.ExpSetColor(RGB(0, 255, 0), ctBrush);
         W.ExpPolyPolygon(Parts, Counts, 2);
       },
       {"PC1,0,255,0;", "PU0,0;", "PM0;", "PU0,0;", "PD10,0,10,10;", "PU;PM1;", "PU1,1;", "PD2,1;",
        "PU;PM1;", "PM2;FP;"}},
      {"clips saved and restored; a restore with none saved writes nothing",
       [&](TFedHPGL& W, int32_t) {
         // The clip window is the box around both rectangles: left 0, top -5, right 20, bottom 10.
         // The first restore goes back to no clip, written as a bare IW.
         const TRect R[2] = {{0, 0, 10, 10}, {5, -5, 20, 8}};
         W.ExpSaveDC();
         W.ExpClipRgn(R, 2);
         W.ExpRestoreDC();
         W.ExpRestoreDC();
       },
       {"IW0,-5,20,10;", "IW;"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Job(C.Body), C.Expected);
  }
  // Two layouts: a page each, "PG;" between them, and pen 1 undefined again at the next save.
  const auto TwoPages = Job(
      [&](TFedHPGL& W, int32_t I) {
        W.ExpSetColor(RGB(1, 2, 3), ctPen);
        W.ExpPolyline(Two + I, 1);
      },
      true);
  // Both pages set the same colour, yet PC stands only on the first: the pen's definition carries
  // over the page break.
  EXPECT_EQ(TwoPages, (std::vector<std::string>{"PC1,1,2,3;", "PU10,20;", "PD11,20;", "PG;",
                                                "PU30,40;", "PD31,40;"}));
}

TEST(HPGLWriter, ImagesAtQuarterTurnsAsRasterBlocks) {
  TBitmap Image(3, 2, pf24bit);
  // Six different colours, so a pixel lost or doubled shows in the comparison at the end. None of
  // their bytes is 13, so Lines cannot cut the raster data in two.
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 3; ++X)
      Image.SetPixelColor(X, Y, RGB(uint8_t(10 * X), uint8_t(100 + Y), 7));
  // Given by its rectangle (not turned by the walk): the block holds it turned by a quarter.
  const auto L = Job([&](TFedHPGL& W, int32_t) {
    W.ExpImage({100, 200, 400, 300}, Image);
    W.ExpImageUV({0, 0}, {87, 50}, {37, 137}, {-50, 87}, Image); // at 30 degrees: left out
  });
  // One line also proves that the image at 30 degrees wrote nothing.
  ASSERT_EQ(L.size(), 1u);
  const std::string& S = L[0];
  const std::string E = "\x1B";
  // The six bytes start with a zero, so the string needs its explicit length; built from a plain
  // literal it would be empty. The 3 by 2 image becomes 2 pixels across (*r2S) and 3 rows down
  // (*r3T).
  const std::string Head = "PU;PA100,200;" + E + "%1A" + E + "*v1N" + E + "*v1O" + E + "&a1N" + E +
                           "*v6W" + std::string("\x00\x03\x08\x08\x08\x08", 6) + E + "*r2S" + E +
                           "*r3T" + E + "*t71H" + E + "*t212V" + E + "*r3A" + E + "*b10M";
  ASSERT_EQ(S.substr(0, Head.size()), Head);
  // Rows of red, green, blue bytes: 2 pixels a row (the turned width), 3 rows.
  size_t At = Head.size();
  for (int32_t Row = 0; Row < 3; ++Row) {
    const std::string RowHead = E + "*b6W";
    ASSERT_EQ(S.substr(At, RowHead.size()), RowHead) << Row;
    // Steps over the row's data: 2 pixels of 3 bytes, the 6 that *b6W announces.
    At += RowHead.size() + 6;
  }
  EXPECT_EQ(S.substr(At), E + "*rC" + E + "%1B" + "PU;");
  // Every pixel of the source is in the block once.
  std::multiset<uint32_t> Want, Got;
  // Collects colours with their counts and ignores their places. The mask keeps the three colour
  // bytes, which is what RGB builds from the block below.
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 3; ++X)
      Want.insert(Image.GetPixelColor(X, Y) & 0xFFFFFF);
  At = Head.size();
  for (int32_t Row = 0; Row < 3; ++Row) {
    At += 5; // ESC *b6W
    for (int32_t X = 0; X < 2; ++X, At += 3)
      Got.insert(RGB(uint8_t(S[At]), uint8_t(S[At + 1]), uint8_t(S[At + 2])));
  }
  EXPECT_EQ(Got, Want);
}
