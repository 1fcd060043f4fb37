// SVG gradients, patterns and clip paths: the fill styles and clip outlines the reader builds,
// references before definitions and in cycles, and what the picture draws with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SVGTestSupport.h"
#include "TestSupport.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Fill.h"
#include "model/entities/StyleFill.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
#include "readers/svg_dwf_stl/SVGImage.h"
#include "readers/svg_dwf_stl/SVGReader.h"
#include "readers/svg_dwf_stl/SVGShapes.h"

namespace {

std::unique_ptr<TkvSVGImage> PaintLoad(const std::string& ABody) {
  const std::string Text =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">" + ABody + "</svg>";
  auto P = NewCADImage<TkvSVGImage>();
  TMemoryStream S(std::vector<uint8_t>(Text.begin(), Text.end()));
  P->LoadFromStream(S);
  return P;
}

TkvSVGConverter& PaintDoc(TkvSVGImage& P) {
  return *dynamic_cast<TkvSVGConverter*>(P.GetConverter());
}

TkvCADStyleFill* PaintStyle(TkvSVGImage& P, const std::string& AName) {
  const int32_t I = PaintDoc(P).FindFillStyle(AName);
  return I < 0 ? nullptr : PaintDoc(P).GetFillStyles()[size_t(I)].Style.get();
}

TkvCADStyleGradient* PaintGradient(TkvSVGImage& P, const std::string& AName) {
  return dynamic_cast<TkvCADStyleGradient*>(PaintStyle(P, AName));
}

// The I-th element inside the root svg.
TkvSVGContainer* PaintChild(TkvSVGImage& P, int32_t I) {
  TkvDXFBlock* M = P.GetConverter()->GetLayout(0)->GetPaperSpaceBlock();
  auto* R = M && M->GetCount() > 0 ? dynamic_cast<TkvSVGContainer*>(M->GetEntity(0)) : nullptr;
  TkvDXFBlock* B = R ? R->GetBlock() : nullptr;
  return B && I < B->GetCount() ? dynamic_cast<TkvSVGContainer*>(B->GetEntity(I)) : nullptr;
}

// The style of the fill the element generated, or nullptr.
TkvCADStyleFill* FillStyleOf(TkvSVGContainer* E) {
  TkvDXFBlock* B = E ? E->GetBlock() : nullptr;
  for (int32_t I = 0; B && I < B->GetCount(); ++I)
    if (auto* F = dynamic_cast<TkvCADFill*>(B->GetEntity(I))) return F->GetStyleFill();
  return nullptr;
}

std::vector<float> Offsets(const TkvCADStyleGradient* G) {
  std::vector<float> R;
  if (G)
    for (const auto& S : G->GetOwnStops())
      R.push_back(S.Offset);
  return R;
}

// The drawing at one pixel per SVG unit, Y down as in the file.
std::unique_ptr<TDC> PaintDraw(TkvSVGImage& P) {
  return kvtest::DrawAtUnitScale(P, 40, 40);
}

// The corners of an outline in X, then Y order: a closing point that repeats the first and the
// direction of travel do not matter.
std::vector<TFPoint> Corners(std::vector<TFPoint> A) {
  if (A.size() > 1 && std::fabs(A.front().X - A.back().X) < 1e-9 &&
      std::fabs(A.front().Y - A.back().Y) < 1e-9)
    A.pop_back();
  std::sort(A.begin(), A.end(), [](const TFPoint& P, const TFPoint& Q) {
    return P.X < Q.X - 1e-9 || (std::fabs(P.X - Q.X) <= 1e-9 && P.Y < Q.Y);
  });
  return A;
}

const char* const cTwoStops =
    "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>";

} // namespace

TEST(SVGPaintServers, GradientGeometry) {
  struct TCase {
    std::string Element;
    TkvStyleFillUnits Units;
    double X1, Y1, X2, Y2, R;
  };
  const TCase Cases[] = {
      // No geometry: left to right across the box.
      {"<linearGradient id=\"g\">", sfObjectBoundingBox, 0, 0, 100, 0, 0},
      {"<linearGradient id=\"g\" x1=\"0\" x2=\"1\">", sfObjectBoundingBox, 0, 0, 100, 0, 0},
      {"<linearGradient id=\"g\" x1=\"0%\" x2=\"100%\">", sfObjectBoundingBox, 0, 0, 100, 0, 0},
      {"<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"10\" x2=\"90mm\">",
       sfUserSpaceOnUse, 10, 0, 90, 0, 0},
      // Units without geometry stay box-relative.
      {"<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\">", sfObjectBoundingBox, 0, 0, 100,
       0, 0},
      // A radial focus defaults to the centre.
      {"<radialGradient id=\"g\" cx=\"0.3\" cy=\"40%\" r=\"0.2\">", sfObjectBoundingBox, 30, 40, 30,
       40, 20},
      {"<radialGradient id=\"g\">", sfObjectBoundingBox, 50, 50, 50, 50, 50},
      {"<radialGradient id=\"g\" fx=\"0.1\" fy=\"0.2\">", sfObjectBoundingBox, 50, 50, 10, 20, 50},
  };
  for (const TCase& C : Cases) {
    const bool Linear = C.Element.find("linear") != std::string::npos;
    const std::string Close = Linear ? "</linearGradient>" : "</radialGradient>";
    auto P = PaintLoad("<defs>" + C.Element + cTwoStops + Close + "</defs>");
    TkvCADStyleGradient* G = PaintGradient(*P, "g");
    ASSERT_NE(G, nullptr) << C.Element;
    EXPECT_EQ(G->GetLinear(), Linear) << C.Element;
    EXPECT_EQ(G->GetUnits(), C.Units) << C.Element;
    EXPECT_DOUBLE_EQ(G->GetX1(), C.X1) << C.Element;
    EXPECT_DOUBLE_EQ(G->GetY1(), C.Y1) << C.Element;
    EXPECT_DOUBLE_EQ(G->GetX2(), C.X2) << C.Element;
    EXPECT_DOUBLE_EQ(G->GetY2(), C.Y2) << C.Element;
    if (!Linear) {
      EXPECT_DOUBLE_EQ(G->GetR(), C.R) << C.Element;
    }
  }
}

TEST(SVGPaintServers, Stops) {
  struct TCase {
    std::string Stops;
    std::vector<float> Offsets;
  };
  const TCase Cases[] = {
      {"<stop offset=\"0\"/><stop offset=\"0.5\"/><stop offset=\"1\"/>", {0, 50, 100}},
      {"<stop offset=\"0%\"/><stop offset=\"50%\"/><stop offset=\"100%\"/>", {0, 50, 100}},
      // Without offset a stop repeats the one before; the end colours are repeated at 0 and 100.
      {"<stop offset=\"0.2\"/><stop/>", {0, 20, 20, 100}},
      // Small fractions stay fractions of the length; an offset below the one before is raised.
      {"<stop offset=\"0\"/><stop offset=\"0.05\"/>", {0, 5, 100}},
      {"<stop offset=\"0.6\"/><stop offset=\"0.3\"/><stop offset=\"2\"/>", {0, 60, 60, 100}},
  };
  for (const TCase& C : Cases) {
    auto P = PaintLoad("<linearGradient id=\"g\">" + C.Stops + "</linearGradient>");
    const std::vector<float> Got = Offsets(PaintGradient(*P, "g"));
    ASSERT_EQ(Got.size(), C.Offsets.size()) << C.Stops;
    for (size_t I = 0; I < Got.size(); ++I)
      EXPECT_NEAR(Got[I], C.Offsets[I], 1e-4) << C.Stops;
  }
  // Colours from attributes, inline style and class rules; opacity goes into the top byte.
  auto P = PaintLoad("<style>.b{stop-color:#0000ff}</style><linearGradient id=\"g\">"
                     "<stop offset=\"0\" stop-color=\"#ff0000\" stop-opacity=\"0.5\"/>"
                     "<stop offset=\"0.5\" style=\"stop-color:#00ff00\"/>"
                     "<stop offset=\"1\" class=\"b\"/></linearGradient>");
  TkvCADStyleGradient* G = PaintGradient(*P, "g");
  ASSERT_NE(G, nullptr);
  ASSERT_EQ(G->GetOwnStops().size(), 3u);
  EXPECT_EQ(uint32_t(G->GetOwnStops()[0].Color), 0x7F0000FFu);
  EXPECT_EQ(uint32_t(G->GetOwnStops()[1].Color), 0x0000FF00u);
  EXPECT_EQ(uint32_t(G->GetOwnStops()[2].Color), 0x00FF0000u);
}

TEST(SVGPaintServers, ReferencesDefinitionsAndCycles) {
  // Used before their definitions: a gradient, a pattern, a gradient taking another's stops.
  auto P = PaintLoad(
      "<rect width=\"10\" height=\"10\" fill=\"url(#late)\"/>"
      "<rect width=\"10\" height=\"10\" fill=\"url(#tile)\"/>"
      "<rect width=\"10\" height=\"10\" fill=\"url(#borrow)\"/>"
      "<rect width=\"10\" height=\"10\" fill=\"url(#missing)\"/>"
      "<linearGradient id=\"borrow\" href=\"#late\" x2=\"0.5\"/>"
      "<linearGradient id=\"late\">" +
      std::string(cTwoStops) +
      "</linearGradient><linearGradient id=\"late\"><stop offset=\"0\" stop-color=\"#00ff00\"/>"
      "</linearGradient>"
      "<pattern id=\"tile\" width=\"0.5\" height=\"0.5\"><rect width=\"2\" height=\"2\"/>"
      "</pattern><pattern id=\"empty\" width=\"1\" height=\"1\"/>");
  TkvCADStyleGradient* Late = PaintGradient(*P, "late");
  ASSERT_NE(Late, nullptr);
  EXPECT_EQ(FillStyleOf(PaintChild(*P, 0)), Late);
  // The first definition of an id stays.
  EXPECT_EQ(Late->GetOwnStops().size(), 2u);
  auto* Tile = dynamic_cast<TkvCADStylePattern*>(PaintStyle(*P, "tile"));
  ASSERT_NE(Tile, nullptr);
  EXPECT_EQ(FillStyleOf(PaintChild(*P, 1)), Tile);
  TkvCADStyleGradient* Borrow = PaintGradient(*P, "borrow");
  ASSERT_NE(Borrow, nullptr);
  EXPECT_EQ(Borrow->GetHRef(), Late);
  EXPECT_EQ(Borrow->GetEffectiveStops(), &Late->GetOwnStops());
  EXPECT_DOUBLE_EQ(Borrow->GetX2(), 50);
  // No definition: black, and the name holds a placeholder; an empty tile is dropped.
  EXPECT_EQ(FillStyleOf(PaintChild(*P, 3)), nullptr);
  TkvDXFBlock* Black = PaintChild(*P, 3)->GetBlock();
  ASSERT_EQ(Black->GetCount(), 1);
  EXPECT_EQ(Black->GetEntity(0)->GetEntType(), cePolyPolygon);
  EXPECT_EQ(Black->GetEntity(0)->GetColorCAD().Color & 0xFFFFFF, 0u);
  ASSERT_GE(PaintDoc(*P).FindFillStyle("missing"), 0);
  EXPECT_EQ(PaintStyle(*P, "missing"), nullptr);
  EXPECT_EQ(PaintDoc(*P).FindFillStyle("empty"), -1);

  // Cycles of references end: each definition is built once.
  auto Q = PaintLoad("<rect width=\"5\" height=\"5\" fill=\"url(#a)\"/>"
                     "<linearGradient id=\"a\" href=\"#b\"/><linearGradient id=\"b\" href=\"#a\"/>"
                     "<linearGradient id=\"s\" href=\"#s\"/>"
                     "<pattern id=\"p\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">"
                     "<rect width=\"2\" height=\"2\" fill=\"url(#p)\"/></pattern>"
                     "<rect width=\"5\" height=\"5\" fill=\"url(#p)\"/>");
  ASSERT_NE(PaintGradient(*Q, "a"), nullptr);
  EXPECT_EQ(PaintGradient(*Q, "a")->GetHRef(), PaintGradient(*Q, "b"));
  EXPECT_EQ(PaintGradient(*Q, "b")->GetHRef(), PaintGradient(*Q, "a"));
  EXPECT_EQ(PaintGradient(*Q, "a")->GetEffectiveStops(), nullptr);
  EXPECT_EQ(PaintGradient(*Q, "s")->GetHRef(), nullptr);
  EXPECT_NE(PaintStyle(*Q, "p"), nullptr);
  PaintDraw(*Q); // a pattern holding a fill of itself draws and ends
  for (const char* Name : {"recursive-xlink-href-1.svg", "recursive-xlink-href-2.svg",
                           "recursive-xlink-href-3.svg", "self-recursive-xlink-href.svg"}) {
    const auto F = kvtest::CorpusFile(std::string("svg/paint-servers/linearGradient/") + Name);
    if (F.empty()) continue;
    auto R = NewCADImage<TkvSVGImage>();
    EXPECT_NO_THROW(R->LoadFromFile(F.string())) << Name;
    PaintDraw(*R);
  }
}

TEST(SVGPaintServers, PatternTiles) {
  auto P =
      PaintLoad("<pattern id=\"u\" patternUnits=\"userSpaceOnUse\" width=\"10\" height=\"10\">"
                "<rect width=\"5\" height=\"5\" fill=\"red\"/></pattern>"
                "<pattern id=\"b\" width=\"0.25\" height=\"0.25\" viewBox=\"0 0 4 4\">"
                "<rect width=\"2\" height=\"2\"/><circle cx=\"3\" cy=\"3\" r=\"1\"/></pattern>");
  // User space: one group clipped to the tile.
  auto* U = dynamic_cast<TkvCADStylePattern*>(PaintStyle(*P, "u"));
  ASSERT_NE(U, nullptr);
  EXPECT_EQ(U->GetUnits(), sfUserSpaceOnUse);
  ASSERT_EQ(U->Count(), 1);
  auto* G = dynamic_cast<TkvSVGGroup*>(U->GetEntity(0));
  ASSERT_NE(G, nullptr);
  ASSERT_EQ(G->GetClipPoints().size(), 1u);
  EXPECT_EQ(G->GetClipPoints()[0],
            (std::vector<TFPoint>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}));
  EXPECT_EQ(G->GetOwnerContainer(), nullptr);
  // Box units: the children themselves, owned by no element; the view box is kept.
  auto* B = dynamic_cast<TkvCADStylePattern*>(PaintStyle(*P, "b"));
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetUnits(), sfObjectBoundingBox);
  EXPECT_DOUBLE_EQ(B->GetWidth(), 25);
  ASSERT_EQ(B->Count(), 2);
  for (TkvDXFEntity* E : B->GetEntities())
    EXPECT_EQ(dynamic_cast<TkvSVGContainer*>(E)->GetOwnerContainer(), nullptr);
  EXPECT_EQ(B->GetViewBox().Width, 4);
}

TEST(SVGPaintServers, ClipPaths) {
  struct TCase {
    std::string Body;
    std::vector<std::vector<TFPoint>> Outlines;
  };
  const TCase Cases[] = {
      // A line does not count.
      {"<clipPath id=\"c\"><rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>"
       "<line x2=\"9\" y2=\"9\"/></clipPath><g clip-path=\"url(#c)\"/>",
       {{{1, 2, 0}, {4, 2, 0}, {4, 6, 0}, {1, 6, 0}}}},
      // The child's transform, then the clip path's.
      {"<clipPath id=\"c\" transform=\"scale(2)\"><rect width=\"1\" height=\"1\" "
       "transform=\"translate(1 0)\" stroke=\"none\"/></clipPath><g clip-path=\"url(#c)\"/>",
       {{{2, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}}}},
      // Defined after the group.
      {"<g clip-path=\"url(#c)\"/><clipPath id=\"c\"><polygon points=\"0 0 5 0 5 5\"/>"
       "<polygon points=\"1 1 2 1 2 2\"/></clipPath>",
       {{{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}}}},
      // Nothing to clip with: no clip.
      {"<clipPath id=\"c\"><line x2=\"9\" y2=\"9\"/></clipPath><g clip-path=\"url(#c)\"/>", {}},
      {"<g clip-path=\"url(#nowhere)\"/>", {}},
  };
  for (const TCase& C : Cases) {
    auto P = PaintLoad(C.Body);
    TkvSVGGroup* G = nullptr;
    for (int32_t I = 0; TkvSVGContainer* E = PaintChild(*P, I); ++I)
      if (auto* X = dynamic_cast<TkvSVGGroup*>(E)) G = X;
    ASSERT_NE(G, nullptr) << C.Body;
    ASSERT_EQ(G->GetClipPoints().size(), C.Outlines.size()) << C.Body;
    for (size_t I = 0; I < C.Outlines.size(); ++I) {
      const std::vector<TFPoint> Got = Corners(G->GetClipPoints()[I]);
      const std::vector<TFPoint> Want = Corners(C.Outlines[I]);
      ASSERT_EQ(Got.size(), Want.size()) << C.Body;
      for (size_t J = 0; J < Got.size(); ++J) {
        EXPECT_NEAR(Got[J].X, Want[J].X, 1e-9) << C.Body;
        EXPECT_NEAR(Got[J].Y, Want[J].Y, 1e-9) << C.Body;
      }
    }
    EXPECT_EQ(G->GetClipPolyPoints(), !C.Outlines.empty()) << C.Body;
  }
}

TEST(SVGPaintServers, DrawnPictures) {
  // A gradient from red on the left to blue on the right; a group clipped to a square inside a
  // larger one; a pattern of dots on the rest.
  auto P =
      PaintLoad("<linearGradient id=\"g\">" + std::string(cTwoStops) +
                "</linearGradient><rect width=\"40\" height=\"10\" fill=\"url(#g)\"/>"
                "<clipPath id=\"c\"><rect x=\"5\" y=\"15\" width=\"10\" height=\"10\"/></clipPath>"
                "<g clip-path=\"url(#c)\"><rect x=\"0\" y=\"12\" width=\"40\" height=\"16\" "
                "fill=\"#00ff00\"/>"
                "</g><pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"4\" height=\"4\">"
                "<rect width=\"2\" height=\"2\" fill=\"#000000\"/></pattern>"
                "<rect y=\"30\" width=\"40\" height=\"10\" fill=\"url(#p)\"/>");
  auto C = PaintDraw(*P);
  const TColor Left = C->GetPixel(2, 5), Right = C->GetPixel(37, 5);
  EXPECT_GT(GetRValue(Left), 200) << std::hex << Left;
  EXPECT_LT(GetBValue(Left), 60) << std::hex << Left;
  EXPECT_GT(GetBValue(Right), 200) << std::hex << Right;
  EXPECT_LT(GetRValue(Right), 60) << std::hex << Right;
  EXPECT_EQ(C->GetPixel(10, 20), TColor(0x00FF00));
  EXPECT_EQ(C->GetPixel(30, 20), TColor(0xFFFFFF));
  EXPECT_EQ(C->GetPixel(2, 13), TColor(0xFFFFFF));
  // Dots on a quarter of each tile, the rest of the tile white.
  int32_t Ink = 0, White = 0;
  for (int32_t Y = 31; Y < 39; ++Y)
    for (int32_t X = 1; X < 39; ++X)
      (C->GetPixel(X, Y) == TColor(0xFFFFFF) ? White : Ink) += 1;
  EXPECT_GT(Ink, 38 * 8 / 8);
  EXPECT_GT(White, 38 * 8 / 4);
  EXPECT_EQ(C->GetPixel(2, 32), TColor(0xFFFFFF));
  // Tiles repeat from the pattern's origin (0, 0): dots on rows 28-29 and 32-33, none between.
  EXPECT_LT(GetRValue(C->GetPixel(0, 33)), 128);
  EXPECT_EQ(C->GetPixel(0, 31), TColor(0xFFFFFF));
}

TEST(SVGPaintServers, WideStrokeCaps) {
  // A stroke 8 wide from x 10 to 30: butt ends at 10, square and round reach 4 further.
  struct TCase {
    const char* Cap;
    bool InkBeforeStart;
  };
  const TCase Cases[] = {{"butt", false}, {"square", true}, {"round", true}};
  for (const TCase& C : Cases) {
    auto P = PaintLoad(std::string("<line x1=\"10\" y1=\"20\" x2=\"30\" y2=\"20\" stroke=\"black\" "
                                   "stroke-width=\"8\" stroke-linecap=\"") +
                       C.Cap + "\"/>");
    auto D = PaintDraw(*P);
    EXPECT_EQ(D->GetPixel(20, 20), TColor(0)) << C.Cap;
    EXPECT_EQ(D->GetPixel(7, 20) != TColor(0xFFFFFF), C.InkBeforeStart) << C.Cap;
    EXPECT_EQ(D->GetPixel(32, 20) != TColor(0xFFFFFF), C.InkBeforeStart) << C.Cap;
  }
}
