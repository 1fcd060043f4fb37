// SVG text drawn as outlines (stroked text, text along a path), fill rules per element, images
// named by a file, and the elements written to DXF and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SVGTestSupport.h"
#include "TestSupport.h"
#include "foundation/ExtData.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"
#include "platform/DC.h"
#include "platform/Paths.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/svg_dwf_stl/SVGImage.h"
#include "readers/svg_dwf_stl/SVGShapes.h"
#include "readers/svg_dwf_stl/SVGTextEnt.h"

namespace svgtextdraw {

const char* const cHead =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" height=\"200\">";
// The root fits its content into its size: a frame keeps one unit one pixel.
const char* const cTail =
    "<rect width=\"200\" height=\"200\" fill=\"none\" stroke=\"white\"/></svg>";

std::string Doc(const std::string& ABody) {
  return cHead + ABody + cTail;
}

std::unique_ptr<TkvSVGImage> Load(const std::string& AText) {
  auto P = NewCADImage<TkvSVGImage>();
  TMemoryStream S(std::vector<uint8_t>(AText.begin(), AText.end()));
  P->LoadFromStream(S);
  return P;
}

// One pixel per SVG unit, Y down as in the file.
std::unique_ptr<TDC> Draw(TkvSVGImage& P, int32_t AW = 200, int32_t AH = 200) {
  return kvtest::DrawAtUnitScale(P, AW, AH);
}

// The SVG elements of a block and of the blocks they hold, depth first.
void Elements(TkvDXFBlock* B, std::vector<TkvSVGContainer*>& AOut) {
  for (int32_t I = 0; B && I < B->GetCount(); ++I)
    if (auto* E = dynamic_cast<TkvSVGContainer*>(B->GetEntity(I))) {
      AOut.push_back(E);
      Elements(E->GetBlock(), AOut);
    }
}

template <class T> T* FirstElement(TkvCADImage& P) {
  std::vector<TkvSVGContainer*> All;
  Elements(P.GetConverter()->GetLayout(0)->GetPaperSpaceBlock(), All);
  for (TkvSVGContainer* E : All)
    if (auto* R = dynamic_cast<T*>(E)) return R;
  return nullptr;
}

template <class T> std::vector<T*> Generated(const TkvSVGContainer* E) {
  std::vector<T*> R;
  if (TkvDXFBlock* B = E ? E->GetBlock() : nullptr)
    for (int32_t I = 0; I < B->GetCount(); ++I)
      if (auto* X = dynamic_cast<T*>(B->GetEntity(I))) R.push_back(X);
  return R;
}

// The glyph fills of a text path from the start of the path: each went beneath the ones before.
std::vector<TkvCADPolyPolygon*> GlyphFills(const TkvSVGContainer* E) {
  std::vector<TkvCADPolyPolygon*> R = Generated<TkvCADPolyPolygon>(E);
  std::reverse(R.begin(), R.end());
  return R;
}

TFRect PointsBox(const std::vector<TkvDXFLWPolyline*>& AList) {
  TFRect R = BadFRect;
  for (const TkvDXFLWPolyline* P : AList)
    for (int32_t I = 0; I < P->VertexCount(); ++I)
      ExpandFRect(R, P->GetVertex(I)->GetPoint());
  return R;
}

TFRect BoundaryBox(const TkvCADPolyPolygon* P) {
  TFRect R = BadFRect;
  for (const auto& B : P->GetBoundaries())
    for (int32_t I = 0; B && I < B->GetCount(); ++I)
      ExpandFRect(R, {B->List()[I].X, B->List()[I].Y, 0});
  return R;
}

// The picture goes to the test output (svg_text/NAME.png) for a look.
void SavePicture(const TDC& C, const std::string& AName) {
  const std::filesystem::path Dir = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "svg_text";
  std::filesystem::create_directories(Dir);
  EXPECT_TRUE(C.SaveToPngFile((Dir / (AName + ".png")).string()));
}

int32_t CountPixels(const TDC& C, TColor AColor, const TRect& R) {
  int32_t N = 0;
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
    for (int32_t X = R.Left; X < R.Right; ++X)
      N += C.GetPixel(X, Y) == AColor ? 1 : 0;
  return N;
}

} // namespace svgtextdraw

using namespace svgtextdraw;

TEST(SVGTextDraw, StrokedTextOutlines) {
  struct TCase {
    const char* Paint;
    int32_t Texts;
    bool Outlines;
  };
  const TCase Cases[] = {
      {"fill=\"black\" stroke=\"red\"", 1, true}, // a black text and red outlines
      {"fill=\"none\" stroke=\"red\"", 0, true},  // outlines only
      {"fill=\"blue\"", 1, false},                // no stroke: the text alone
      {"fill=\"red\" stroke=\"red\"", 1, false},  // stroke as the fill: the text alone
  };
  for (const TCase& C : Cases) {
    auto P = Load(
        Doc(std::string("<text x=\"20\" y=\"100\" font-size=\"40\" ") + C.Paint + ">Hello</text>"));
    auto* T = FirstElement<TkvSVGText>(*P);
    ASSERT_NE(T, nullptr) << C.Paint;
    EXPECT_EQ(int32_t(Generated<TkvDXFText>(T).size()), C.Texts) << C.Paint;
    const auto Lines = Generated<TkvDXFLWPolyline>(T);
    EXPECT_EQ(!Lines.empty(), C.Outlines) << C.Paint;
    for (const TkvDXFLWPolyline* L : Lines)
      EXPECT_EQ(L->GetColor(), TColor(0x0000FF)) << C.Paint;
    if (Lines.empty()) continue;
    // The outlines sit on the text: from x = 20, above the baseline at y = 100.
    const TFRect B = PointsBox(Lines);
    EXPECT_NEAR(B.Left, 20, 4) << C.Paint;
    EXPECT_LE(std::max(B.Top, B.Bottom), 100.5) << C.Paint;
    EXPECT_GE(std::min(B.Top, B.Bottom), 60) << C.Paint;
  }
  // An anchored text moves its outlines with it.
  auto P = Load(Doc("<text x=\"100\" y=\"100\" font-size=\"40\" text-anchor=\"middle\" "
                    "fill=\"none\" stroke=\"red\">Wide</text>"));
  const TFRect B = PointsBox(Generated<TkvDXFLWPolyline>(FirstElement<TkvSVGText>(*P)));
  EXPECT_NEAR((B.Left + B.Right) / 2, 100, 3);
  auto C = Draw(*P);
  SavePicture(*C, "stroked_text");
  EXPECT_GT(CountPixels(*C, 0x0000FF, {0, 0, 200, 200}), 50);
  EXPECT_EQ(CountPixels(*C, 0x000000, {0, 0, 200, 200}), 0); // no text in a fill of none
}

TEST(SVGTextDraw, TextOnAPath) {
  const std::string Defs = "<defs><path id=\"line\" d=\"M 10 50 L 190 50\"/>"
                           "<path id=\"short\" d=\"M 10 50 L 40 50\"/>"
                           "<path id=\"corner\" d=\"M 10 10 L 60 10 L 60 190\"/>"
                           "<rect id=\"box\" width=\"50\" height=\"50\"/></defs>";
  auto OnPath = [&](const std::string& AHref, const std::string& AText) {
    return Load(Doc(Defs + "<text font-size=\"20\" fill=\"blue\"><textPath xlink:href=\"#" + AHref +
                    "\">" + AText + "</textPath></text>"));
  };
  // Straight: one fill per glyph, the glyphs above the line from its start.
  {
    auto P = OnPath("line", "HI");
    auto* T = FirstElement<TkvSVGTextPath>(*P);
    ASSERT_NE(T, nullptr);
    const auto Fills = GlyphFills(T);
    ASSERT_EQ(Fills.size(), 2u);
    // The reader strokes a text path with its fill colour.
    const TFRect B = PointsBox(Generated<TkvDXFLWPolyline>(T));
    EXPECT_GE(B.Left, 10 - 1e-6);
    EXPECT_LE(std::max(B.Top, B.Bottom), 50 + 1e-6);
    EXPECT_GE(std::min(B.Top, B.Bottom), 30);
    EXPECT_LT(BoundaryBox(Fills[0]).Right, BoundaryBox(Fills[1]).Left + 1e-6);
    auto C = Draw(*P);
    SavePicture(*C, "text_on_a_line");
    EXPECT_GT(CountPixels(*C, 0xFF0000, {10, 30, 60, 51}), 40);
    EXPECT_EQ(CountPixels(*C, 0xFF0000, {0, 52, 200, 200}), 0);
  }
  // Past the end of the path no glyph is placed.
  {
    auto P = OnPath("short", "HHHHHHHH");
    auto* T = FirstElement<TkvSVGTextPath>(*P);
    const size_t N = GlyphFills(T).size();
    EXPECT_GE(N, 1u);
    EXPECT_LT(N, 8u);
    EXPECT_LE(PointsBox(Generated<TkvDXFLWPolyline>(T)).Right, 41);
  }
  // Round a corner the glyphs turn down the second segment, to the right of it.
  {
    auto P = OnPath("corner", "HHHHHHHHHH");
    const auto Fills = GlyphFills(FirstElement<TkvSVGTextPath>(*P));
    SavePicture(*Draw(*P), "text_round_a_corner");
    ASSERT_EQ(Fills.size(), 10u);
    const TFRect Last = BoundaryBox(Fills.back());
    EXPECT_GE(Last.Left, 60 - 1e-6);
    EXPECT_LE(Last.Right, 60 + 20);
    EXPECT_GT(std::min(Last.Top, Last.Bottom), 20);
  }
  // Spaces keep their advance.
  {
    auto Spaced = OnPath("line", "H  H"), Plain = OnPath("line", "HH");
    const auto A = GlyphFills(FirstElement<TkvSVGTextPath>(*Spaced));
    const auto B = GlyphFills(FirstElement<TkvSVGTextPath>(*Plain));
    ASSERT_EQ(A.size(), 2u);
    ASSERT_EQ(B.size(), 2u);
    EXPECT_GT(BoundaryBox(A[1]).Left, BoundaryBox(B[1]).Left + 5);
  }
  // A child element's text takes its place.
  EXPECT_EQ(GlyphFills(FirstElement<TkvSVGTextPath>(*OnPath("line", "H<tspan>I</tspan>H"))).size(),
            3u);
  // A target that is not a path draws nothing; one defined later is found after the walk.
  EXPECT_TRUE(Generated<TkvDXFEntity>(FirstElement<TkvSVGTextPath>(*OnPath("box", "H"))).empty());
  auto Later = Load(Doc("<text font-size=\"20\"><textPath xlink:href=\"#p\">H</textPath></text>"
                        "<path id=\"p\" d=\"M 10 50 L 190 50\" fill=\"none\"/>"));
  EXPECT_EQ(GlyphFills(FirstElement<TkvSVGTextPath>(*Later)).size(), 1u);
}

TEST(SVGTextDraw, FillRulePerElement) {
  // Three columns of 100: stars on top, a square with a square inside below.
  const std::string Star = "d=\"M 50 10 L 80 90 L 10 40 L 90 40 L 20 90 Z\"";
  const std::string Same = "d=\"M 10 110 h 80 v 80 h -80 z M 30 130 h 40 v 40 h -40 z\"";
  const std::string Against = "d=\"M 10 110 h 80 v 80 h -80 z M 30 130 v 40 h 40 v -40 z\"";
  auto Cell = [](int32_t AColumn, const std::string& AElement) {
    return "<g transform=\"translate(" + std::to_string(AColumn * 100) + " 0)\">" + AElement +
           "</g>";
  };
  const std::string Text =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\">" +
      Cell(0, "<path " + Star + " fill=\"blue\" fill-rule=\"evenodd\"/>") +
      Cell(1, "<path " + Star + " fill=\"blue\"/>") +
      Cell(2, "<g fill-rule=\"evenodd\"><path " + Star +
                  " fill=\"blue\" fill-rule=\"nonzero\"/></g>") +
      Cell(0, "<g fill-rule=\"evenodd\"><path " + Same + " fill=\"blue\"/></g>") +
      Cell(1, "<path " + Same + " fill=\"blue\"/>") +
      Cell(2, "<path " + Against + " fill=\"blue\"/>") +
      "<rect width=\"300\" height=\"200\" fill=\"none\" stroke=\"white\"/></svg>";
  auto P = Load(Text);
  auto C = Draw(*P, 300, 200);
  SavePicture(*C, "fill_rules");
  const TColor Blue = 0xFF0000, White = 0xFFFFFF;
  struct TCase {
    int32_t X, Y;
    TColor Color;
  };
  const TCase Cases[] = {
      {50, 55, White},  {150, 55, Blue},  {250, 55, Blue},   // the star's middle
      {50, 150, White}, {150, 150, Blue}, {250, 150, White}, // inside the inner square
      {15, 150, Blue},  {115, 150, Blue}, {215, 150, Blue},  // between the squares
  };
  for (const TCase& K : Cases)
    EXPECT_EQ(C->GetPixel(K.X, K.Y), K.Color) << K.X << ", " << K.Y;
}

TEST(SVGTextDraw, ImagesNamedByFile) {
  const std::filesystem::path Dir =
      std::filesystem::path(KV_TEST_OUTPUT_DIR) / "svg_images_by_file";
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir / "sub");
  TDC Red(4, 4);
  Red.FillRect({0, 0, 4, 4}, TBrushSpec::Solid(0x0000FF));
  ASSERT_TRUE(Red.SaveToPngFile((Dir / "red.png").string()));
  ASSERT_TRUE(Red.SaveToPngFile((Dir / "sub" / "red2.png").string()));
  std::ofstream((Dir / "pictures.svg").string())
      << Doc("<image x=\"10\" y=\"10\" width=\"40\" height=\"40\" xlink:href=\"red.png\"/>"
             "<image x=\"60\" y=\"10\" width=\"40\" height=\"40\" href=\" sub/red2.png \"/>"
             "<image x=\"110\" y=\"10\" width=\"40\" height=\"40\" href=\"missing.png\"/>"
             "<image x=\"10\" y=\"60\" width=\"40\" height=\"40\" "
             "href=\"http://localhost/red.png\"/>");
  const std::string Before = GetCurrentFolder();
  auto P = NewCADImage<TkvSVGImage>();
  P->LoadFromFile((Dir / "pictures.svg").string());
  EXPECT_EQ(GetCurrentFolder(), Before);
  std::vector<TkvSVGContainer*> All;
  Elements(P->GetConverter()->GetLayout(0)->GetPaperSpaceBlock(), All);
  std::vector<bool> HasPicture;
  for (TkvSVGContainer* E : All)
    if (auto* I = dynamic_cast<TkvSVGImageEnt*>(E)) HasPicture.push_back(I->GetImg() != nullptr);
  EXPECT_EQ(HasPicture, (std::vector<bool>{true, true, false, false}));
  auto C = Draw(*P);
  EXPECT_EQ(C->GetPixel(30, 30), TColor(0x0000FF));
  EXPECT_EQ(C->GetPixel(80, 30), TColor(0x0000FF));
  EXPECT_NE(C->GetPixel(130, 30), TColor(0x0000FF));
}

TEST(SVGTextDraw, ElementsComeBackFromDXF) {
  auto P = Load(Doc("<g id=\"g\" fill=\"green\"><rect x=\"10\" y=\"10\" width=\"30\" height=\"20\" "
                    "rx=\"4\"/><circle cx=\"100\" cy=\"40\" r=\"20\" stroke=\"red\"/></g>"
                    "<path id=\"p\" d=\"M 10 150 A 40 40 0 0 1 90 150\" fill=\"none\" "
                    "stroke=\"blue\"/><text x=\"20\" y=\"190\" stroke=\"red\">Text</text>"
                    "<text font-size=\"12\"><textPath xlink:href=\"#p\">Along</textPath></text>"));
  // A DXF whose INSERTs carry each element's extended data under an application that its
  // file comment names: the DXF reader makes the elements again.
  std::vector<TkvSVGContainer*> Top;
  TkvSVGContainer* Root = FirstElement<TkvSVGContainer>(*P);
  ASSERT_NE(Root, nullptr);
  for (int32_t I = 0; I < Root->GetBlock()->GetCount(); ++I)
    if (auto* E = dynamic_cast<TkvSVGContainer*>(Root->GetBlock()->GetEntity(I))) Top.push_back(E);
  std::string Dxf = "999\nKVTEST\n  0\nSECTION\n  2\nENTITIES\n";
  auto Group = [&](int32_t ACode, const std::string& AValue) {
    Dxf += std::to_string(ACode) + "\n" + AValue + "\n";
  };
  auto Number = [](double V) {
    std::ostringstream S;
    S.precision(17);
    S << V;
    return S.str();
  };
  // Groups come back empty: their children are in blocks that this file does not hold.
  std::map<TsvgEntity, TFRect> Boxes;
  std::vector<TsvgEntity> Types;
  for (TkvSVGContainer* E : Top) {
    Types.push_back(E->GetSVGType());
    if (E->GetSVGType() != svgGroup) Boxes[E->GetSVGType()] = E->GetBox();
    TkvCADExtendedData D;
    ASSERT_TRUE(E->GetExtData(&D));
    Group(0, "INSERT");
    Group(8, "0");
    Group(2, "*U" + std::to_string(Types.size()));
    Group(10, "0");
    Group(20, "0");
    for (int32_t I = 0; I < D.GetDataCount(); ++I) {
      // Keys and markers go by their item code, values by their group code. The reader gives
      // each value the code of the key before it: a value written under its own code (path
      // commands, point lists) gets a key of that code.
      const int32_t Code = D.GetDataCode(I);
      const bool Keyed = I > 0 && D.GetDataCode(I - 1) == 1070 &&
                         D.GetDataType(I - 1) == edtInt16 && D.GetDataInt16(I - 1) == Code;
      if (Code < 1000 && !Keyed) Group(1070, std::to_string(Code));
      const int32_t G = Code >= 1000 ? Code : D.GetGroupCode(I);
      switch (D.GetDataType(I)) {
      case edtByte:
        Group(G, std::to_string(D.GetDataByte(I)));
        break;
      case edtInt16:
        Group(G, std::to_string(D.GetDataInt16(I)));
        break;
      case edtInt:
        Group(G, std::to_string(D.GetDataInt(I)));
        break;
      case edtSingle:
        Group(G, Number(D.GetDataSingle(I)));
        break;
      case edtDouble:
        Group(G, Number(D.GetDataDouble(I)));
        break;
      case edtString:
        Group(G, G == 1001 ? "KVTEST" : D.GetDataString(I));
        break;
      case edtF2DPoint:
        Group(G, Number(D.GetDataPoint2D(I).X));
        Group(G + 10, Number(D.GetDataPoint2D(I).Y));
        break;
      case edtF3DPoint:
        Group(G, Number(D.GetDataPoint(I).X));
        Group(G + 10, Number(D.GetDataPoint(I).Y));
        Group(G + 20, Number(D.GetDataPoint(I).Z));
        break;
      default:
        ADD_FAILURE() << "item type " << int(D.GetDataType(I));
      }
    }
  }
  Dxf += "  0\nENDSEC\n  0\nEOF\n";
  auto Back = NewCADImage<TkvCADdxfImage>();
  TMemoryStream S(std::vector<uint8_t>(Dxf.begin(), Dxf.end()));
  Back->LoadFromStream(S);
  std::map<TsvgEntity, TFRect> Again;
  std::vector<TsvgEntity> TypesAgain;
  TkvDXFBlock* Model = Back->GetConverter()->GetLayout(0)->GetPaperSpaceBlock();
  for (int32_t I = 0; I < Model->GetCount(); ++I)
    if (auto* E = dynamic_cast<TkvSVGContainer*>(Model->GetEntity(I))) {
      TypesAgain.push_back(E->GetSVGType());
      Again[E->GetSVGType()] = E->GetBox();
    }
  EXPECT_EQ(TypesAgain, Types);
  for (const auto& [Type, Box] : Boxes) {
    ASSERT_TRUE(Again.count(Type)) << int(Type);
    EXPECT_NEAR(Again[Type].Left, Box.Left, 1e-3) << int(Type);
    EXPECT_NEAR(Again[Type].Right, Box.Right, 1e-3) << int(Type);
    EXPECT_NEAR(Again[Type].Top, Box.Top, 1e-3) << int(Type);
  }
}

TEST(SVGTextDraw, ShapesArcsAndTextDrawn) {
  auto P = Load(Doc("<rect x=\"20\" y=\"20\" width=\"80\" height=\"60\" rx=\"15\" fill=\"#00ff00\" "
                    "stroke=\"red\" stroke-width=\"4\"/>"
                    "<path d=\"M 120 50 A 30 30 0 0 1 180 50\" fill=\"none\" stroke=\"blue\" "
                    "stroke-width=\"3\"/>"
                    "<text x=\"20\" y=\"170\" font-size=\"40\">Ab</text>"));
  auto C = Draw(*P);
  SavePicture(*C, "shapes_arcs_text");
  struct TCase {
    int32_t X, Y;
    TColor Color;
  };
  const TCase Cases[] = {
      {60, 50, 0x00FF00},  // the fill
      {60, 20, 0x0000FF},  // the stroke along the top
      {21, 21, 0xFFFFFF},  // outside the rounded corner
      {150, 20, 0xFF0000}, // the arc's top (sweep 1 runs through it)
      {150, 50, 0xFFFFFF}, // inside the open arc
      {150, 80, 0xFFFFFF}, // the other half is not drawn
  };
  for (const TCase& K : Cases)
    EXPECT_EQ(C->GetPixel(K.X, K.Y), K.Color) << K.X << ", " << K.Y;
  EXPECT_GT(CountPixels(*C, 0x000000, {20, 135, 100, 171}), 100); // the text above its baseline
  EXPECT_EQ(CountPixels(*C, 0x000000, {0, 175, 200, 200}), 0);
}
