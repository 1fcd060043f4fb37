// Small drawings compared by their ink with the picture the peer renderer (rsvg-convert) draws
// of the same file: texts that start with a tspan, and clip paths on shapes, texts, images,
// nested viewports and uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SVGPeerDraw.h"
#include "SVGTestSupport.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "platform/DC.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "readers/svg_dwf_stl/SVGImage.h"

namespace {

constexpr int32_t cSide = 200;

std::string PeerDoc(const std::string& ABody) {
  // The white frame keeps one unit one pixel: the root fits its content into its size.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" height=\"200\">" +
         ABody + "<rect width=\"200\" height=\"200\" fill=\"none\" stroke=\"white\"/></svg>";
}

struct TElementCase {
  const char* Name;
  std::string Body;
};

// Ours and the peer's picture of the file, both kept in the test output (svg_peer/) for a look.
kvtest::TInkScore CompareWithPeer(const TElementCase& C) {
  return kvtest::CompareWithRsvg(C.Name, PeerDoc(C.Body), cSide, cSide);
}

void ExpectLikePeer(const std::vector<TElementCase>& ACases) {
  ASSERT_EQ(std::system("command -v rsvg-convert >/dev/null"), 0)
      << "rsvg-convert is missing (librsvg2-bin)";
  for (const TElementCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    const kvtest::TInkScore S = CompareWithPeer(C);
    EXPECT_GT(S.RefInk, 0);
    EXPECT_GE(S.IoU, 0.95) << "precision " << S.Precision << " recall " << S.Recall;
  }
}

const char* const cFont = "font-family=\"Liberation Sans\" font-size=\"40\"";

TEST(SVGPeerDraw, TextsStartingWithATspan) {
  ExpectLikePeer({
      {"tspan_first",
       std::string("<text x=\"30\" y=\"80\" ") + cFont + "><tspan>HI</tspan></text>"},
      {"tspan_after_space", std::string("<text x=\"30\" y=\"80\" ") + cFont +
                                ">\n  <tspan fill=\"red\">HI</tspan>LT</text>"},
      {"tspan_x_without_y", std::string("<text x=\"20\" y=\"150\" ") + cFont +
                                "><tspan>H</tspan><tspan x=\"120\">L</tspan></text>"},
      {"tspan_dy", std::string("<text x=\"40\" y=\"60\" dy=\"40\" ") + cFont +
                       "><tspan>HI</tspan><tspan x=\"40\" dy=\"50\">TL</tspan></text>"},
  });
}

const char* const cClipUser =
    "<defs><clipPath id=\"c\"><circle cx=\"100\" cy=\"100\" r=\"60\"/></clipPath></defs>";
const char* const cClipBox =
    "<defs><clipPath id=\"b\" clipPathUnits=\"objectBoundingBox\">"
    "<rect x=\"0\" y=\"0\" width=\"0.5\" height=\"0.5\"/></clipPath></defs>";
const char* const cBluePng = "data:image/png;base64,"
                             "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGNgYDiBhIjiA"
                             "AA4wwyBGwNoGQAAAABJRU5ErkJggg==";

TEST(SVGPeerDraw, ClipPathsOnElements) {
  const std::string User = cClipUser, Box = cClipBox;
  ExpectLikePeer({
      {"clip_rect", User + "<rect x=\"20\" y=\"20\" width=\"160\" height=\"160\" "
                           "fill=\"blue\" clip-path=\"url(#c)\"/>"},
      {"clip_path", User + "<path d=\"M10 10 H190 V190 H10 Z\" fill=\"green\" "
                           "clip-path=\"url(#c)\"/>"},
      {"clip_image", User +
                         "<image x=\"20\" y=\"20\" width=\"160\" height=\"160\" "
                         "preserveAspectRatio=\"none\" href=\"" +
                         cBluePng + "\" clip-path=\"url(#c)\"/>"},
      {"clip_inner_svg", User + "<svg x=\"50\" y=\"50\" width=\"100\" height=\"100\" "
                                "clip-path=\"url(#c)\"><rect width=\"100\" height=\"100\" "
                                "fill=\"purple\"/></svg>"},
      {"clip_use", User + "<defs><rect id=\"r\" width=\"160\" height=\"160\" fill=\"orange\"/>"
                          "</defs><use href=\"#r\" x=\"20\" y=\"20\" clip-path=\"url(#c)\"/>"},
      // The clip goes through the element's own transform.
      {"clip_transformed", User + "<rect width=\"80\" height=\"80\" fill=\"blue\" "
                                  "transform=\"translate(20 20) scale(2)\" "
                                  "clip-path=\"url(#c)\"/>"},
      {"clip_box_units", Box + "<rect x=\"40\" y=\"60\" width=\"120\" height=\"100\" "
                               "fill=\"blue\" clip-path=\"url(#b)\"/>"},
      {"clip_box_units_group", Box + "<g clip-path=\"url(#b)\"><rect x=\"40\" y=\"60\" "
                                     "width=\"120\" height=\"100\" fill=\"teal\"/></g>"},
      {"clip_in_style", User + "<rect x=\"20\" y=\"20\" width=\"160\" height=\"160\" "
                               "fill=\"blue\" style=\"clip-path:url(#c)\"/>"},
  });
}

TEST(SVGPeerDraw, ClipPathOnAText) {
  // Glyphs are drawn a pixel apart from the peer's: the clipped text is held to the measure of
  // the same text unclipped, and must lose the ink outside the clip.
  ASSERT_EQ(std::system("command -v rsvg-convert >/dev/null"), 0);
  const std::string Text = std::string("<text x=\"0\" y=\"140\" font-family=\"Liberation Sans\" "
                                       "font-size=\"100\">HIH</text>");
  const kvtest::TInkScore Plain = CompareWithPeer({"text_plain", Text});
  std::string Clipped = Text;
  Clipped.insert(5, " clip-path=\"url(#c)\"");
  const kvtest::TInkScore Clip = CompareWithPeer({"clip_text", cClipUser + Clipped});
  EXPECT_GE(Clip.IoU, Plain.IoU - 0.03);
  EXPECT_LT(Clip.OursInk, Plain.OursInk * 3 / 4);
  EXPECT_LT(Clip.RefInk, Plain.RefInk * 3 / 4);
}

} // namespace
