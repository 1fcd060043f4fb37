// Pattern tiles, dash arrays and the caps of strokes of no length, drawn beside rsvg-convert's
// picture of the same small file, and gradients compared with it by colour; and the dash cutter
// on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SVGPeerDraw.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "platform/DC.h"
#include "platform/PngImage.h"
#include "readers/svg_dwf_stl/SVGDashes.h"

namespace {

struct TPeerCase {
  const char* Name;
  const char* Body;
};

// A root of AW x AH units whose content box is the whole frame (two white corner points), so
// that it draws at one unit a unit.
std::string Framed(int AW, int AH, const std::string& ABody) {
  const std::string W = std::to_string(AW), H = std::to_string(AH);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + W + "\" height=\"" + H +
         "\"><rect width=\"1\" height=\"1\" fill=\"#fff\"/><rect x=\"" + std::to_string(AW - 1) +
         "\" y=\"" + std::to_string(AH - 1) + "\" width=\"1\" height=\"1\" fill=\"#fff\"/>" +
         ABody + "</svg>";
}

void ExpectLikeRsvg(const std::vector<TPeerCase>& ACases, int AW, int AH, double AScale) {
  for (const TPeerCase& C : ACases) {
    const kvtest::TInkScore S =
        kvtest::CompareWithRsvg(C.Name, Framed(AW, AH, C.Body), AW, AH, AScale);
    EXPECT_GE(S.IoU, 0.95) << C.Name << ": precision " << S.Precision << " recall " << S.Recall
                           << ", ink " << S.OursInk << " against " << S.RefInk;
  }
}

} // namespace

TEST(SVGPaintPeer, PatternTilesKeepTheirContentSizeAndPhase) {
  // Two squares in a tile of 20: cells in place, tiles from the pattern's corner, at 1.5 pixels
  // a unit where a tile is no whole number of pixels from the fill's edge.
  const char* Squares = "<rect width=\"10\" height=\"10\" fill=\"#000\"/>"
                        "<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\" fill=\"#00f\"/>";
  const std::string User = std::string("<defs><pattern id=\"p\" patternUnits=\"userSpaceOnUse\" "
                                       "x=\"3\" y=\"5\" width=\"20\" height=\"20\">") +
                           Squares + "</pattern></defs>";
  const std::string Box = std::string("<defs><pattern id=\"p\" width=\"0.25\" height=\"0.5\">") +
                          Squares + "</pattern></defs>";
  const std::string Viewed = "<defs><pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"20\" "
                             "height=\"20\" viewBox=\"0 0 2 2\"><rect width=\"1\" height=\"1\" "
                             "fill=\"#000\"/></pattern></defs>";
  const std::string Fill = "<rect x=\"10\" y=\"10\" width=\"100\" height=\"60\" fill=\"url(#p)\"/>";
  const std::string BoxFill =
      "<rect x=\"10\" y=\"10\" width=\"80\" height=\"40\" fill=\"url(#p)\"/>";
  const std::string Cases[][2] = {{"pattern_user_space", User + Fill},
                                  {"pattern_bounding_box", Box + BoxFill},
                                  {"pattern_view_box", Viewed + Fill}};
  std::vector<TPeerCase> Rows;
  for (const auto& C : Cases)
    Rows.push_back({C[0].c_str(), C[1].c_str()});
  ExpectLikeRsvg(Rows, 120, 80, 1.5);
}

TEST(SVGPaintPeer, DashesStartAndRunAsSVGLaysThem) {
  ExpectLikeRsvg(
      {{"dash_circle", "<circle cx=\"50\" cy=\"50\" r=\"35\" fill=\"none\" stroke=\"#000\" "
                       "stroke-width=\"6\" stroke-dasharray=\"30 20\"/>"},
       {"dash_circle_offset", "<circle cx=\"50\" cy=\"50\" r=\"35\" fill=\"none\" stroke=\"#000\" "
                              "stroke-width=\"6\" stroke-dasharray=\"30 20\" "
                              "stroke-dashoffset=\"17\"/>"},
       {"dash_rect_offset", "<rect x=\"15\" y=\"15\" width=\"70\" height=\"70\" fill=\"none\" "
                            "stroke=\"#000\" stroke-width=\"4\" stroke-dasharray=\"25 10\" "
                            "stroke-dashoffset=\"-8\"/>"},
       {"dash_path_odd_list", "<path d=\"M10 20 L90 20 L90 80\" fill=\"none\" stroke=\"#000\" "
                              "stroke-width=\"4\" stroke-dasharray=\"12\" "
                              "stroke-dashoffset=\"5\"/>"}},
      100, 100, 2);
}

TEST(SVGPaintPeer, StrokesOfNoLengthDrawTheirCaps) {
  ExpectLikeRsvg(
      {{"dot_round", "<path d=\"M20 30 L20 30\" stroke=\"#000\" stroke-width=\"16\" "
                     "stroke-linecap=\"round\"/>"},
       {"dot_square", "<path d=\"M50 30 L50 30\" stroke=\"#000\" stroke-width=\"16\" "
                      "stroke-linecap=\"square\"/>"},
       {"dot_line", "<line x1=\"80\" y1=\"30\" x2=\"80\" y2=\"30\" stroke=\"#000\" "
                    "stroke-width=\"12\" stroke-linecap=\"round\"/>"},
       {"dot_dashes", "<path d=\"M10 50 L90 50\" stroke=\"#000\" stroke-width=\"6\" "
                      "stroke-dasharray=\"0 12\" stroke-linecap=\"round\"/>"},
       {"dot_butt", "<path d=\"M20 30 L20 30\" fill=\"none\" stroke=\"#000\" stroke-width=\"16\"/>"
                    "<path d=\"M10 50 L90 50\" fill=\"none\" stroke=\"#000\" stroke-width=\"6\" "
                    "stroke-dasharray=\"0 12\"/>"}},
      100, 60, 2);
}

TEST(SVGPaintPeer, GradientsTurnWithTheirTransforms) {
  // Ink cannot see a gradient's direction: each region's colour must be the peer's. The
  // gradient's transform acts in its own units (the box's, by default), and the box is the
  // shape's own, before the shape's transform.
  constexpr double cMaxError = 15; // of 255, the worst of 4 x 4 regions
  const std::string Stops = "<stop offset=\"0\" stop-color=\"#fff\"/>"
                            "<stop offset=\"0.5\" stop-color=\"#f80\"/>"
                            "<stop offset=\"1\" stop-color=\"#008\"/>";
  struct TRow {
    const char* Name;
    std::string Body; // framed 200 x 160; empty: Name is a corpus file under svg/ (200 x 200)
    bool CorpusPicture = false; // compared with the corpus's own picture, not rsvg-convert's
  };
  const TRow Rows[] = {
      {"paint-servers/linearGradient/gradientTransform.svg", ""},
      // rsvg-convert takes the box of this slanted shape after its slant (as of 2.54); the corpus's
      // picture takes the shape's own box, as SVG has it.
      {"paint-servers/linearGradient/gradientTransform-and-transform.svg", "", true},
      // Corner to corner of a wide box: the colour lines run along the other diagonal.
      {"linear_box_diagonal", "<linearGradient id=\"g\" x2=\"1\" y2=\"1\">" + Stops +
                                  "</linearGradient><rect x=\"10\" y=\"50\" width=\"180\" "
                                  "height=\"60\" fill=\"url(#g)\"/>"},
      {"radial_box_moved", "<radialGradient id=\"g\" gradientTransform=\"translate(0.3 0.1)\">" +
                               Stops +
                               "</radialGradient><rect x=\"20\" y=\"20\" width=\"160\" "
                               "height=\"120\" fill=\"url(#g)\"/>"},
      {"radial_user_turned",
       "<radialGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" cx=\"100\" cy=\"80\" "
       "r=\"75\" gradientTransform=\"translate(100 80) rotate(35) scale(1 0.4) "
       "translate(-100 -80)\">" +
           Stops +
           "</radialGradient><rect x=\"10\" y=\"10\" width=\"180\" height=\"140\" "
           "fill=\"url(#g)\"/>"},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    kvtest::TPeerPictures P;
    std::string Flat = R.Name;
    for (char& Ch : Flat)
      if (Ch == '/') Ch = '_';
    if (R.Body.empty()) {
      const auto File = kvtest::CorpusFile(std::string("svg/") + R.Name);
      if (File.empty()) continue;
      P = kvtest::DrawFileWithRsvg(Flat, File, 200, 200, 1.5);
      if (R.CorpusPicture) {
        auto Png = File;
        TPngImage Image;
        Image.LoadFromFile(Png.replace_extension(".png").string());
        P.Peer = std::make_unique<TDC>(Image.GetWidth(), Image.GetHeight());
        Image.Draw(*P.Peer, {0, 0, Image.GetWidth(), Image.GetHeight()});
      }
    } else {
      P = kvtest::DrawWithRsvg(Flat, Framed(200, 160, R.Body), 200, 160, 1.5);
    }
    ASSERT_TRUE(P.Peer && P.Ours);
    EXPECT_LE(kvtest::MaxRegionColourError(*P.Ours, *P.Peer), cMaxError);
  }
}

TEST(SVGDashCutter, PatternPhaseCornersAndDots) {
  const std::vector<TFPoint> Square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  struct {
    const char* Name;
    bool Closed;
    std::vector<double> Pattern;
    double Offset;
    std::vector<std::vector<TFPoint>> Want; // each dash's points
  } Rows[] = {
      // Round the corner, and the closing side ends the last dash without joining the first.
      {"corners",
       true,
       {15, 10},
       0,
       {{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}}, {{5, 10, 0}, {0, 10, 0}, {0, 0, 0}}}},
      // 4 into the pattern: 11 of the first dash are left.
      {"offset",
       false,
       {15, 10},
       4,
       {{{0, 0, 0}, {10, 0, 0}, {10, 1, 0}}, {{9, 10, 0}, {0, 10, 0}}}},
      // A negative offset counts back from the pattern's end: -4 is 21, inside the gap.
      {"negative offset",
       false,
       {15, 10},
       -4,
       {{{4, 0, 0}, {10, 0, 0}, {10, 9, 0}}, {{1, 10, 0}, {0, 10, 0}}}},
      // Dots where a dash has no length, the last one on the outline's end.
      {"dots", false, {0, 10}, 0, {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}}},
      // A dash that would start where the outline ends has no length and is left out.
      {"dash at the end",
       false,
       {10, 5},
       0,
       {{{0, 0, 0}, {10, 0, 0}}, {{10, 5, 0}, {10, 10, 0}, {5, 10, 0}}}},
  };
  for (const auto& R : Rows) {
    std::vector<TSVGDash> D;
    ASSERT_TRUE(CutSVGDashes(Square, R.Closed, R.Pattern, R.Offset, 100, D)) << R.Name;
    ASSERT_EQ(D.size(), R.Want.size()) << R.Name;
    for (size_t I = 0; I < D.size(); ++I) {
      ASSERT_EQ(D[I].Points.size(), R.Want[I].size()) << R.Name << " dash " << I;
      for (size_t K = 0; K < D[I].Points.size(); ++K) {
        EXPECT_NEAR(D[I].Points[K].X, R.Want[I][K].X, 1e-9) << R.Name << " " << I << "/" << K;
        EXPECT_NEAR(D[I].Points[K].Y, R.Want[I][K].Y, 1e-9) << R.Name << " " << I << "/" << K;
      }
    }
  }
  // The dot that ends the second side follows it.
  std::vector<TSVGDash> D;
  ASSERT_TRUE(CutSVGDashes(Square, false, std::vector<double>{0, 10}, 0, 100, D));
  ASSERT_EQ(D.size(), 4u);
  EXPECT_NEAR(D[2].Direction.X, 0, 1e-12);
  EXPECT_NEAR(D[2].Direction.Y, 1, 1e-12);
  // Too many dashes, or a pattern of no length, leave the outline to be drawn as it is.
  EXPECT_FALSE(CutSVGDashes(Square, true, std::vector<double>{1, 1}, 0, 10, D));
  EXPECT_FALSE(CutSVGDashes(Square, true, std::vector<double>{0, 0}, 0, 10, D));
}
