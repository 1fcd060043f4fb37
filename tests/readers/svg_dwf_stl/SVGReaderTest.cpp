// SVG files: value grammars, the element classes and what they generate, paths, text, the
// reader's errors and gzip, and the corpus drawn against the peer's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "SVGTestSupport.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "foundation/ExtData.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvSVGText.h"
#include "foundation/kvXMLData.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFLinks.h"
#include "model/DXFNameIndex.h"
#include "model/entities/Fill.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"
#include "model/kv2DCurve.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "readers/svg_dwf_stl/SVGImage.h"
#include "readers/svg_dwf_stl/SVGPath.h"
#include "readers/svg_dwf_stl/SVGReader.h"
#include "readers/svg_dwf_stl/SVGShapes.h"
#include "readers/svg_dwf_stl/SVGTextEnt.h"
#include "readers/svg_dwf_stl/SVGValues.h"

namespace {

std::unique_ptr<TkvSVGImage> LoadSVG(const std::string& ABytes, std::string* AError = nullptr) {
  auto P = NewCADImage<TkvSVGImage>();
  TMemoryStream S(std::vector<uint8_t>(ABytes.begin(), ABytes.end()));
  try {
    P->LoadFromStream(S);
  } catch (const Exception& E) {
    if (!AError) throw;
    *AError = E.GetMessage();
  }
  return P;
}

std::string Svg(const std::string& ABody, const std::string& AAttrs = "") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + AAttrs + ">" + ABody + "</svg>";
}

// The root element of model space (the outermost svg).
TkvSVGContainer* Root(TkvSVGImage& P) {
  TkvDXFBlock* B = P.GetConverter()->GetLayout(0)->GetPaperSpaceBlock();
  return B && B->GetCount() > 0 ? dynamic_cast<TkvSVGContainer*>(B->GetEntity(0)) : nullptr;
}

// The I-th element inside the root.
TkvSVGContainer* Child(TkvSVGImage& P, int32_t I) {
  TkvSVGContainer* R = Root(P);
  TkvDXFBlock* B = R ? R->GetBlock() : nullptr;
  return B && I < B->GetCount() ? dynamic_cast<TkvSVGContainer*>(B->GetEntity(I)) : nullptr;
}

std::vector<TkvCADEntities> Kinds(const TkvSVGContainer* E) {
  std::vector<TkvCADEntities> R;
  if (TkvDXFBlock* B = E ? E->GetBlock() : nullptr)
    for (int32_t I = 0; I < B->GetCount(); ++I)
      R.push_back(B->GetEntity(I)->GetEntType());
  return R;
}

std::vector<TFPoint> Vertices(const TkvDXFEntity* E) {
  std::vector<TFPoint> R;
  if (auto* P = dynamic_cast<const TkvDXFPolyline*>(E))
    for (int32_t I = 0; I < P->VertexCount(); ++I)
      R.push_back(P->GetVertex(I)->GetPoint());
  return R;
}

std::vector<TkvEntityPtr<>> LoadPath(TkvDXFConverter* C, const std::string& AData) {
  auto Path = MakeEntity<TkvSVGPath>();
  ParsePathData(AData, *Path);
  std::vector<TkvEntityPtr<>> Out;
  TkvPathLoader L;
  EXPECT_TRUE(L.LoadEntities(C, Path->GetData(), Out));
  return Out;
}

} // namespace

TEST(SVGValues, Grammars) {
  EXPECT_EQ(ParseSVGColor("#F00"), TColor(0x0000FF));
  EXPECT_EQ(ParseSVGColor("grey"), TColor(0x808080));
  EXPECT_EQ(ParseSVGColor("cyan"), TColor(0xFFFF00));
  EXPECT_EQ(ParseSVGColor("none"), TColor(0x1FFFFFFF));
  // A fixed point of a rotation about it; mixed separators split like any other.
  for (const char* T : {"rotate(90 10 10)", "rotate(90, 10 10)"}) {
    const TFPoint P = TransformFPoint({10, 10, 0}, ParseTransform(T));
    EXPECT_NEAR(P.X, 10, 1e-9) << T;
    EXPECT_NEAR(P.Y, 10, 1e-9) << T;
  }
  // The second function acts first: scale, then translate.
  const TFPoint Q = TransformFPoint({1, 1, 0}, ParseTransform("translate(10) scale(2)"));
  EXPECT_NEAR(Q.X, 12, 1e-9);
  EXPECT_NEAR(Q.Y, 2, 1e-9);
  EXPECT_EQ(ParseViewBox("0,0,100,50"), ParseViewBox("0 0 100 50"));
  EXPECT_EQ(ParseViewBox("100 50").Width, 100);
  EXPECT_EQ(ScanSVGNumbers("1E3,0 -5-6"), (std::vector<double>{1000, 0, -5, -6}));
  EXPECT_EQ(ParseFontWeight("lighter"), 100);
  EXPECT_EQ(ParseFontFamily(" \"Times New Roman\", serif"), "Times New Roman");
  EXPECT_EQ(ParseURL("url( #grad )"), "grad");
  std::string Sheet = "<!-- .a{fill:red} /* gone */ .b{fill:blue} -->";
  StripStyleComments(Sheet);
  std::vector<std::string> Sel;
  ParseStyleSheet(Sheet, [&](const std::string& S, const std::string&) { Sel.push_back(S); });
  EXPECT_EQ(Sel, (std::vector<std::string>{".a", ".b"}));
}

TEST(SVGValues, PathData) {
  struct TCase {
    const char* Data;
    std::vector<uint32_t> Codes;
  };
  auto Codes = [](const TkvSVGPath& P) {
    std::vector<uint32_t> R;
    const auto& D = P.GetData();
    for (size_t I = 0; I < D.size(); I += size_t(PathArgumentCount(int32_t(D[I]))) + 1)
      R.push_back(D[I]);
    return R;
  };
  const TCase Cases[] = {
      {"M 10 10 20 20 30 30", {2, 4, 4}},
      {"m 10 10 20 20", {3, 5}},
      {"M10,10 L20,20 Z 30 30", {2, 4, 1}},
      {"10 10 M 20 20", {2, 4}},
      {"M 0 0 H 10 ", {2, 12}},
      {"M0 0 a25 25 0 1125 25", {2, 11}},
      {"M 10 10 L 20 10 Z Z l 5 5", {2, 4, 1, 1, 5}},
  };
  for (const TCase& C : Cases) {
    auto P = MakeEntity<TkvSVGPath>();
    ParsePathData(C.Data, *P);
    EXPECT_EQ(Codes(*P), C.Codes) << C.Data;
  }
  // The arc flags are single characters: large arc 1, sweep 1, then x 25.
  auto P = MakeEntity<TkvSVGPath>();
  ParsePathData("M0 0 a25 25 0 1125 25", *P);
  const auto& D = P->GetData();
  EXPECT_EQ(std::bit_cast<float>(D[4]), 3.0f);
  EXPECT_EQ(std::bit_cast<float>(D[6]), 25.0f);
  EXPECT_EQ(std::bit_cast<float>(D[7]), 25.0f);
}

namespace {

// Path data read the plain way: every number of a command kept until the next command, then cut
// into groups; a move goes on as lines.
std::vector<uint32_t> PathDataInGroups(std::string_view AData) {
  auto Path = MakeEntity<TkvSVGPath>();
  const std::string_view Letters = "zZMmLlCcQqAaHhVvSsTt";
  auto CommandCode = [&](char C) {
    const size_t I = Letters.find(C);
    return I == std::string_view::npos ? 0 : I < 2 ? 1 : int32_t(I);
  };
  auto IsSeparator = [](char C) {
    return C == ' ' || C == ',' || C == '\t' || C == '\n' || C == '\r';
  };
  int32_t Code = 0;
  std::vector<double> Numbers;
  auto Flush = [&] {
    if (Code == 0) return;
    if (Code < 0) {
      Numbers.clear();
      return;
    }
    if (Code == 1) {
      Path->AddCloseFigure();
      Numbers.clear();
      Code = -1;
      return;
    }
    const size_t N = Code == 10 || Code == 11 ? 7 : size_t(PathArgumentCount(Code));
    int32_t C = Code;
    for (size_t I = 0; I + N <= Numbers.size(); I += N) {
      float A[7];
      for (size_t K = 0; K < N; ++K)
        A[K] = float(Numbers[I + K]);
      if (C == 10 || C == 11) {
        const float Arc[6] = {
            float(TkvSVGPath::GetArcFlags(A[3] != 0, A[4] != 0)), A[2], A[5], A[6], A[0], A[1]};
        Path->AddCommand(C, Arc, 6);
      } else
        Path->AddCommand(C, A, int32_t(N));
      C = C == 2 ? 4 : C == 3 ? 5 : C;
    }
    Numbers.clear();
  };
  size_t Pos = 0;
  while (Pos < AData.size()) {
    const char Ch = AData[Pos];
    const size_t InGroup = Numbers.size() % 7;
    if (IsSeparator(Ch)) {
      ++Pos;
    } else if (const int32_t C = CommandCode(Ch)) {
      ++Pos;
      Flush();
      Code = C;
      if (C == 1) Flush();
    } else if ((Code == 10 || Code == 11) && (InGroup == 3 || InGroup == 4) &&
               (Ch == '0' || Ch == '1')) {
      Numbers.push_back(Ch - '0');
      ++Pos;
    } else {
      size_t End = Pos;
      ScanNumberEnd(AData, false, End);
      const std::string_view T = AData.substr(Pos, End - Pos);
      if (std::any_of(T.begin(), T.end(), [](char D) { return D >= '0' && D <= '9'; })) {
        Numbers.push_back(StrToDoubleDot(T));
        Pos = End;
      } else {
        Numbers.push_back(0);
        ++Pos;
      }
    }
  }
  Flush();
  return Path->GetData();
}

} // namespace

// The path data read in one pass, group by group, is what reading every command's numbers first
// makes, bit for bit: numbers before the first command and after a close, arcs' one-character
// flags, cut groups, exponents and stray characters, also on random texts.
TEST(SVGValues, PathDataReadInOnePass) {
  auto Check = [](const std::string& AData) {
    auto P = MakeEntity<TkvSVGPath>();
    ParsePathData(AData, *P);
    ASSERT_EQ(P->GetData(), PathDataInGroups(AData)) << '"' << AData << '"';
    // The path keeps its commands without room to spare.
    EXPECT_EQ(P->GetData().capacity(), P->GetData().size()) << '"' << AData << '"';
  };
  for (const char* D : {"1 2 3 M 4 5 6 7", "1 2 z 3 4", "1 2 a 3 4 5 1 1 6 7", "M1 2 3", "z 1 2",
                        "M0 0 a1 1 0 1125 25 1 1 0 0 0 3 4", "1 2 3 4 5 6 7 8 9", "A 1 2 3 1 0 4",
                        "M1e2-3.5.5L-.5e-1 2E+1", "M 1 1 Z Z 2 2 L 3 3"})
    Check(D);
  // Long data, gathered past the room on the stack: spaced out, and packed denser than the
  // first guess of its size.
  std::string Spaced = "M 1 2", Packed = "M0 0";
  for (int32_t I = 0; I < 400; ++I) {
    Spaced += " L 3 4";
    Packed += "l1-1";
  }
  Check(Spaced);
  Check(Packed);
  const std::string Alphabet = "MmLlCcQqAaHhVvSsTtZz0123456789.-+e ,x";
  std::mt19937_64 Random(7);
  auto Next = [&Random](uint64_t N) { return Random() % N; };
  for (int32_t Round = 0; Round < 5000; ++Round) {
    std::string S;
    for (uint64_t I = 0, N = Next(40); I < N; ++I) {
      const uint64_t K = Next(10);
      S += K < 5 ? char('0' + Next(10)) : K < 7 ? ' ' : Alphabet[Next(Alphabet.size())];
    }
    Check(S);
  }
}

TEST(SVGPathLoader, ArcsCurvesAndCloses) {
  auto Img = NewCADImage<TkvSVGImage>();
  TkvDXFConverter* C = Img->GetConverter();
  {
    // Radii too small for the chord grow: a half circle of radius 5 ending at (10, 0).
    auto L = LoadPath(C, "M 0 0 A 1 1 0 0 1 10 0");
    ASSERT_EQ(L.size(), 1u);
    const auto V = Vertices(L[0].get());
    ASSERT_GT(V.size(), 4u);
    EXPECT_NEAR(V.back().X, 10, 1e-6);
    EXPECT_NEAR(V.back().Y, 0, 1e-6);
    for (const TFPoint& P : V)
      EXPECT_NEAR(std::hypot(P.X - 5, P.Y), 5, 1e-6);
  }
  {
    // S after a line: its first control is the current point, so the curve leaves along it.
    auto L = LoadPath(C, "M 0 0 L 10 0 S 20 10 30 0");
    ASSERT_EQ(L.size(), 1u);
    const auto V = Vertices(L[0].get());
    ASSERT_GT(V.size(), 4u);
    EXPECT_NEAR(V[2].X, 10, 1e-9);
    EXPECT_GT(V[3].Y, 0); // towards the second control (20, 10)
    EXPECT_NEAR(V.back().X, 30, 1e-6);
  }
  {
    // Each line appends its start and its end.
    auto L = LoadPath(C, "M 0 0 L 1 0 L 2 0");
    ASSERT_EQ(L.size(), 1u);
    EXPECT_EQ(Vertices(L[0].get()).size(), 4u);
  }
  {
    // Curves are cut as the document asks; each point is the sum of the controls weighted as
    // the step gives, bit for bit.
    for (const int32_t Parts : {24, 7}) {
      C->SetNumberOfPartsInSpline(Parts);
      auto L = LoadPath(C, "M 1 2 C 3 7 8 -4 10 1 Q 12 5 14 0");
      ASSERT_EQ(L.size(), 1u);
      const auto V = Vertices(L[0].get());
      ASSERT_EQ(V.size(), size_t(2 * (Parts + 1))) << Parts;
      for (int32_t K = 0; K <= Parts; ++K) {
        const double T = double(K) / Parts, U = 1 - T;
        const double B0 = U * U * U, B1 = 3 * U * U * T, B2 = 3 * U * T * T, B3 = T * T * T;
        EXPECT_EQ(V[size_t(K)].X, B0 * 1 + B1 * 3 + B2 * 8 + B3 * 10) << Parts << ' ' << K;
        EXPECT_EQ(V[size_t(K)].Y, B0 * 2 + B1 * 7 + B2 * -4 + B3 * 1) << Parts << ' ' << K;
        const TFPoint& Q = V[size_t(Parts + 1 + K)];
        EXPECT_EQ(Q.X, U * U * 10 + 2 * U * T * 12 + T * T * 14) << Parts << ' ' << K;
        EXPECT_EQ(Q.Y, U * U * 1 + 2 * U * T * 5 + T * T * 0) << Parts << ' ' << K;
      }
    }
    C->SetNumberOfPartsInSpline(0);
  }
  {
    // After any close, a second one too, the current point is the subpath's start.
    auto L = LoadPath(C, "M 10 10 L 20 10 Z Z l 5 5");
    ASSERT_EQ(L.size(), 2u);
    const auto V = Vertices(L[1].get());
    ASSERT_EQ(V.size(), 2u);
    EXPECT_EQ(V[0].X, 10);
    EXPECT_EQ(V[1].X, 15);
    EXPECT_EQ(V[1].Y, 15);
  }
  EXPECT_TRUE(LoadPath(C, "M 1 1 M 2 2").empty());
}

TEST(SVGElements, StrokeAndFill) {
  struct TCase {
    const char* Attrs;
    std::vector<TkvCADEntities> Kinds;
  };
  const TCase Cases[] = {
      {"fill=\"red\" stroke=\"none\"", {cePolyPolygon}},
      {"fill=\"none\" stroke=\"red\"", {ceLWPolyline}},
      {"fill=\"none\" stroke=\"none\"", {}},
      {"fill=\"red\" stroke=\"blue\"", {cePolyPolygon, ceLWPolyline}},
      {"fill=\"red\" stroke=\"blue\" stroke-width=\"0\"", {cePolyPolygon}},
  };
  for (const TCase& C : Cases) {
    auto P = LoadSVG(Svg(std::string("<rect width=\"10\" height=\"5\" ") + C.Attrs + "/>"));
    EXPECT_EQ(Kinds(Child(*P, 0)), C.Kinds) << C.Attrs;
  }
  // A path's fill lies beneath its outlines; fill-opacity 0.5 is a transparency of 127.
  auto P = LoadSVG(Svg("<path d=\"M0 0 L10 0 L10 10 Z\" stroke=\"blue\" fill-opacity=\"0.5\"/>"));
  TkvSVGContainer* Path = Child(*P, 0);
  ASSERT_EQ(Kinds(Path), (std::vector<TkvCADEntities>{cePolyPolygon, ceLWPolyline}));
  EXPECT_EQ(Path->GetBlock()->GetEntity(0)->GetColorCAD().Color >> 24, 127u);
}

// A fill's outline leaves out repeated points and is closed once; a gradient's boundary leaves
// them out too, closed by its flag where its ends differ.
TEST(SVGElements, FillOutlinesLeaveOutRepeats) {
  auto P = LoadSVG(Svg("<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
                       "</linearGradient></defs>"
                       "<path d=\"M0 0 L0 0 L10 0 L10 10 L10 10\" fill=\"red\"/>"
                       "<path d=\"M0 0 L10 0 L10 10 L0 0\" fill=\"red\"/>"
                       "<path d=\"M0 0 L0 0 L10 0 L10 10 L10 10\" fill=\"url(#g)\"/>"));
  const std::vector<TF2DPoint> Closed{{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  for (int32_t I : {0, 1}) {
    TkvSVGContainer* Path = Child(*P, I);
    ASSERT_NE(Path, nullptr);
    auto* Fill = dynamic_cast<TkvCADPolyPolygon*>(Path->GetBlock()->GetEntity(0));
    ASSERT_NE(Fill, nullptr);
    ASSERT_EQ(Fill->GetBoundaries().size(), 1u);
    const TF2DPointList& L = *Fill->GetBoundaries()[0];
    EXPECT_EQ(std::vector<TF2DPoint>(L.begin(), L.end()), Closed) << I;
    EXPECT_EQ(L.GetCapacity(), L.GetCount()) << "no spare room kept, " << I;
  }
  // A long outline (past what is gathered on the stack), a repeat at every joint.
  std::string Long = "<path d=\"M0 0";
  std::vector<TF2DPoint> LongClosed{{0, 0}};
  for (int X = 1; X <= 150; ++X) {
    Long += " L" + std::to_string(X) + " 0";
    LongClosed.push_back({double(X), 0});
  }
  Long += " L150 10\" fill=\"red\"/>";
  LongClosed.insert(LongClosed.end(), {{150, 10}, {0, 0}});
  auto LP = LoadSVG(Svg(Long));
  auto* LongFill = dynamic_cast<TkvCADPolyPolygon*>(Child(*LP, 0)->GetBlock()->GetEntity(0));
  ASSERT_NE(LongFill, nullptr);
  const TF2DPointList& LL = *LongFill->GetBoundaries()[0];
  EXPECT_EQ(std::vector<TF2DPoint>(LL.begin(), LL.end()), LongClosed);
  EXPECT_EQ(LL.GetCapacity(), LL.GetCount());

  TkvSVGContainer* Path = Child(*P, 2);
  ASSERT_NE(Path, nullptr);
  auto* Fill = dynamic_cast<TkvCADFill*>(Path->GetBlock()->GetEntity(0));
  ASSERT_NE(Fill, nullptr);
  ASSERT_EQ(Fill->GetBoundaryDataCount(), 1);
  ASSERT_EQ(Fill->GetBoundaryData(0)->Edges().size(), 1u);
  auto* Edge = dynamic_cast<const Tkv2DPolyline*>(Fill->GetBoundaryData(0)->Edges()[0].get());
  ASSERT_NE(Edge, nullptr);
  std::vector<TF2DPoint> Vertices;
  for (int32_t K = 0; K < Edge->GetVertexCount(); ++K)
    Vertices.push_back(Edge->GetVertex(K));
  EXPECT_EQ(Vertices, (std::vector<TF2DPoint>{{0, 0}, {10, 0}, {10, 10}}));
  EXPECT_TRUE(Edge->GetClosed());
}

// A path's outline and its fill hold one block of points. A point the fill leaves out that is
// only near the one before it is kept as it is: that outline and its fill keep their own points.
// An arc whose radius overflows the centre's arithmetic is drawn as its chord, never with
// points that are not numbers.
TEST(SVGElements, ArcWithAnOverflowingRadiusIsItsChord) {
  auto P = LoadSVG(Svg("<path d=\"M 100 100 h -25 a 25 2.7e52 0 1 0 25 -25 z\" stroke=\"blue\"/>"));
  TkvDXFBlock* B = Child(*P, 0)->GetBlock();
  TkvDXFPolyline* Outline = nullptr;
  for (int32_t I = 0; I < B->GetCount() && !Outline; ++I)
    Outline = dynamic_cast<TkvDXFPolyline*>(B->GetEntity(I));
  ASSERT_NE(Outline, nullptr);
  const auto V = Vertices(Outline);
  ASSERT_GE(V.size(), 3u);
  for (const auto& Q : V)
    EXPECT_TRUE(std::isfinite(Q.X) && std::isfinite(Q.Y)) << Q.X << ' ' << Q.Y;
  EXPECT_EQ(V[1].X, 75);
  EXPECT_EQ(V[2].X, 75);
  EXPECT_EQ(V[3].X, 100);
  EXPECT_EQ(V[3].Y, 75);
}

TEST(SVGElements, OutlineAndFillHoldOneBlockOfPoints) {
  auto P = LoadSVG(Svg("<path d=\"M0 0 l8 0 c0 4 -2 8 -8 8 z\" fill=\"red\" stroke=\"blue\"/>"
                       "<path d=\"M0 0 L1e-10 0 L10 0 L10 10\" fill=\"red\" stroke=\"blue\"/>"));
  auto Parts = [&](int32_t I) {
    TkvDXFBlock* B = Child(*P, I)->GetBlock();
    return std::pair{dynamic_cast<TkvCADPolyPolygon*>(B->GetEntity(0)),
                     dynamic_cast<TkvDXFPolyline*>(B->GetEntity(1))};
  };
  {
    auto [Fill, Outline] = Parts(0);
    ASSERT_TRUE(Fill && Outline);
    const TF2DPointList& L = *Fill->GetBoundaries()[0];
    uint32_t Kept = 0;
    const TkvSharedItems* S = Outline->SharedPackedPoints(Kept);
    ASSERT_NE(S, nullptr);
    EXPECT_TRUE(L.SharesItems());
    EXPECT_EQ(L.List(), S->ItemsAs<TF2DPoint>());
    // The line's end starts the curve: 2 + 25 vertices, one of them a repeat; closed once.
    EXPECT_EQ(Outline->VertexCount(), 27);
    EXPECT_EQ(Kept, 26u);
    ASSERT_EQ(L.GetCount(), 27);
    EXPECT_EQ(L.GetFirst(), (TF2DPoint{0, 0}));
    EXPECT_EQ(L.GetLast(), (TF2DPoint{0, 0}));
    EXPECT_EQ(L[1], (TF2DPoint{8, 0}));
    EXPECT_EQ(L[25], (TF2DPoint{0, 8}));
    const auto V = Vertices(Outline);
    EXPECT_EQ(V[1].X, 8);
    EXPECT_EQ(V[2].X, 8);
    EXPECT_EQ(V[26].Y, 8);
  }
  {
    auto [Fill, Outline] = Parts(1);
    ASSERT_TRUE(Fill && Outline);
    const TF2DPointList& L = *Fill->GetBoundaries()[0];
    uint32_t Kept = 0;
    EXPECT_EQ(Outline->SharedPackedPoints(Kept), nullptr);
    EXPECT_FALSE(L.SharesItems());
    EXPECT_EQ(std::vector<TF2DPoint>(L.begin(), L.end()),
              (std::vector<TF2DPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
    const double Near = double(1e-10f);
    EXPECT_EQ(Vertices(Outline),
              (std::vector<TFPoint>{
                  {0, 0, 0}, {Near, 0, 0}, {Near, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
  }
  // A gradient's boundary edge holds them too: a change made through it stays its own.
  auto G = LoadSVG(Svg("<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
                       "</linearGradient></defs>"
                       "<path d=\"M0 0 L10 0 L10 10\" fill=\"url(#g)\" stroke=\"blue\"/>"));
  TkvDXFBlock* B = Child(*G, 0)->GetBlock();
  auto* Fill = dynamic_cast<TkvCADFill*>(B->GetEntity(0));
  auto* Outline = dynamic_cast<TkvDXFPolyline*>(B->GetEntity(1));
  ASSERT_TRUE(Fill && Outline);
  uint32_t Kept = 0;
  ASSERT_NE(Outline->SharedPackedPoints(Kept), nullptr);
  auto* Edge = dynamic_cast<Tkv2DPolyline*>(Fill->GetBoundaryData(0)->Edges()[0].get());
  ASSERT_NE(Edge, nullptr);
  ASSERT_EQ(Edge->GetVertexCount(), 3);
  EXPECT_TRUE(Edge->GetClosed());
  *Edge->GetLastVertex() = {-1, -1};
  EXPECT_EQ(Edge->GetVertex(2), (TF2DPoint{-1, -1}));
  EXPECT_EQ(Outline->VertexPoint(3), (TFPoint{10, 10, 0}));
}

TEST(SVGElements, RectanglesAndLoads) {
  auto P = LoadSVG(Svg("<rect x=\"0\" y=\"0\" width=\"10\" height=\"4\" rx=\"20\" stroke=\"red\" "
                       "fill=\"none\"/><rect width=\"10\" height=\"4\" rx=\"0\" ry=\"0\" "
                       "stroke=\"red\" fill=\"none\"/>"));
  // Radii clamp to half the sides: the straight edges never run backwards.
  const auto V = Vertices(Child(*P, 0)->GetBlock()->GetEntity(0));
  ASSERT_EQ(V.size(), 8u);
  EXPECT_LE(V[0].X, V[1].X);
  EXPECT_EQ(Vertices(Child(*P, 1)->GetBlock()->GetEntity(0)).size(), 4u);
  // Each private block lies in BLOCKS under its name, referenced by its element alone; loading
  // again rebuilds it under the same name.
  auto ExpectOwnBlock = [&](TkvSVGContainer* E) {
    TkvDXFBlock* B = E->GetBlock();
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(P->GetConverter()->BlockByName(B->GetName()), B);
    EXPECT_EQ(B->GetReferences(), std::vector<TkvDXFEntity*>{E});
  };
  for (int32_t I : {-1, 0, 1})
    ExpectOwnBlock(I < 0 ? Root(*P) : Child(*P, I));
  TkvSVGContainer* R = Child(*P, 0);
  const std::string Name = R->GetBlockName();
  EXPECT_EQ(Name.rfind("*IB-", 0), 0u);
  P->GetConverter()->Loads(R);
  EXPECT_EQ(R->GetBlockName(), Name);
  EXPECT_EQ(R->GetBlock()->GetCount(), 1);
  ExpectOwnBlock(R);
}

// An element's load places its block by the element's own transform alone: a point, scale or
// angle set on it (a negative zero too) goes back to the defaults. A group's block, walked once
// as the group loads, has the box a walk of its children gives.
TEST(SVGElements, LoadResetsPlacementAndGroupsKeepTheirChildrensBox) {
  auto P = LoadSVG(Svg("<g><rect x=\"1\" y=\"2\" width=\"10\" height=\"4\"/>"
                       "<circle cx=\"30\" cy=\"-5\" r=\"2\" stroke=\"red\"/></g>"));
  auto SameBits = [](const auto& A, const auto& B) { return std::memcmp(&A, &B, sizeof(A)) == 0; };
  for (TkvSVGContainer* G : {Root(*P), Child(*P, 0)}) {
    ASSERT_NE(G, nullptr);
    TkvDXFBlock* B = G->GetBlock();
    const TFRect Kept = B->GetBox();
    EXPECT_FALSE(IsBadFRect(Kept));
    B->UpdateBox();
    EXPECT_TRUE(SameBits(Kept, B->GetBox()));
  }
  struct TRow {
    const char* Name;
    TFPoint Point, Scale;
    double Angle;
  };
  const TRow Rows[] = {{"placed", {5, 6, 7}, {2, -1, 1}, 30},
                       {"negative zeros", {-0.0, 0, -0.0}, {1, 1, 1}, -0.0},
                       {"defaults", {0, 0, 0}, {1, 1, 1}, 0}};
  TkvSVGContainer* R = Child(*P, 0);
  auto* Rect = dynamic_cast<TkvSVGContainer*>(R->GetBlock()->GetEntity(0));
  ASSERT_NE(Rect, nullptr);
  for (TkvSVGContainer* E : {R, Rect})
    for (const TRow& Row : Rows) {
      SCOPED_TRACE(Row.Name);
      E->SetPoint(Row.Point);
      E->SetScale(Row.Scale);
      E->SetAngle(Row.Angle);
      P->GetConverter()->Loads(E);
      EXPECT_TRUE(SameBits(E->GetPoint(), TFPoint{0, 0, 0}));
      EXPECT_TRUE(SameBits(E->GetScale(), TFPoint{1, 1, 1}));
      EXPECT_TRUE(SameBits(E->GetAngle(), 0.0f));
    }
}

// A length is the number the text starts with, times its unit's factor.
TEST(SVGElements, LengthsReadTheLeadingNumber) {
  const std::pair<const char*, double> Rows[] = {
      {"10", 10},        {" 2.5 ", 2.5}, {"+3", 3},
      {"1e1", 10},       {"1E+1px", 10}, {".5", 0.5},
      {"-4", -4},        {"-0", 0},      {"1.5.5", 1.5},
      {"abc", 0},        {"-", 0},       {"5mm", 5 * (96 / 25.4)},
      {"2in", 2 * 96.0}, {"0.1", 0.1},   {"12345678901234567", 12345678901234567.0},
      {"3 4", 3}};
  std::string Body;
  for (const auto& [Text, Width] : Rows)
    Body += "<rect width=\"" + std::string(Text) + "\" height=\"1\"/>";
  auto P = LoadSVG(Svg(Body));
  for (size_t I = 0; I < std::size(Rows); ++I) {
    auto* R = dynamic_cast<TkvSVGRect*>(Child(*P, int32_t(I)));
    ASSERT_NE(R, nullptr) << I;
    EXPECT_EQ(R->GetWidth(), Rows[I].second) << Rows[I].first;
  }
}

// A private block named ahead of its load keeps the name while no block took it meanwhile;
// otherwise the load names it as ever, past the block that took the name.
TEST(SVGElements, BlockNamedAheadYieldsToABlockThatTookTheName) {
  auto P = LoadSVG(Svg(""));
  ASSERT_NE(P, nullptr);
  TkvDXFConverter* C = P->GetConverter();
  auto* Blocks = dynamic_cast<TkvDXFTable*>(C->GetSection(csBlocks));
  ASSERT_NE(Blocks, nullptr);
  for (bool Taken : {false, true}) {
    SCOPED_TRACE(Taken ? "taken" : "free");
    auto E = MakeEntity<TkvSVGRect>();
    E->SetConverter(C);
    TkvDXFNameKey Key = E->NameBlockAhead();
    const std::string Name = E->GetBlockName();
    ASSERT_FALSE(Key.Folded.empty());
    // The key made ahead is the one the name index makes of the name.
    EXPECT_EQ(Key.Folded, TkvDXFNameIndex::KeyOf(Name).Folded);
    EXPECT_EQ(Key.Hash, TkvDXFNameIndex::KeyOf(Name).Hash);
    EXPECT_TRUE(E->NameBlockAhead().Folded.empty()); // named once
    TkvDXFBlock* Other = nullptr;
    if (Taken) {
      auto B = MakeEntity<TkvDXFBlock>();
      B->SetName(Name);
      Other = AddChild(Blocks, std::move(B));
      ASSERT_NE(Other, nullptr);
    }
    E->ClaimBlockName(*C, *Blocks, std::move(Key));
    C->Loads(E.get());
    Blocks->ExpectName(nullptr, {});
    EXPECT_EQ(C->BlockByName(Name), Taken ? Other : E->GetBlock());
    EXPECT_EQ(C->BlockByName(E->GetBlockName()), E->GetBlock());
    EXPECT_EQ(E->GetBlockName() == Name, !Taken);
  }
}

TEST(SVGElements, UseCyclesAndForwardReferences) {
  // A use of a later element, a use of itself and a cycle through two groups all load.
  auto P = LoadSVG(Svg("<use href=\"#c\" x=\"5\"/><circle id=\"c\" r=\"2\"/>"
                       "<use id=\"self\" href=\"#self\"/>"
                       "<g id=\"A\"><use href=\"#B\"/></g><g id=\"B\"><use href=\"#A\"/></g>"));
  auto* Use = dynamic_cast<TkvSVGUse*>(Child(*P, 0));
  ASSERT_NE(Use, nullptr);
  ASSERT_NE(Use->GetEref(), nullptr);
  EXPECT_EQ(Kinds(Use), (std::vector<TkvCADEntities>{ceInsert}));
  const TFRect B = Use->GetBox();
  EXPECT_NEAR((B.Left + B.Right) / 2, 5, 1e-6);
}

TEST(SVGElements, StyleSheetsAndClasses) {
  // The sheet after the elements still applies; rules of one selector apply in sheet order.
  auto P = LoadSVG(Svg("<rect class=\"a\" width=\"1\" height=\"1\"/><circle r=\"1\"/>"
                       "<style>.a{fill:red} circle{fill:#00f} .a{stroke:blue}</style>"));
  EXPECT_EQ(Child(*P, 0)->GetFillColor().Color, TColor(0x0000FF));
  EXPECT_EQ(Child(*P, 0)->GetStrokeColor(), TColor(0xFF0000));
  EXPECT_EQ(Child(*P, 1)->GetFillColor().Color, TColor(0xFF0000));
}

TEST(SVGText, RunsAnchorsAndReferences) {
  auto P = LoadSVG(Svg("<text x=\"10 20 30\" y=\"5\">abcdef</text>"
                       "<text font-size=\"0.3\">x</text>"
                       "<text>&#x1F600;</text>"));
  TkvDXFBlock* B = Child(*P, 0)->GetBlock();
  ASSERT_EQ(B->GetCount(), 3);
  const char* Runs[] = {"a", "b", "cdef"};
  for (int32_t I = 0; I < 3; ++I) {
    auto* T = dynamic_cast<TkvDXFText*>(B->GetEntity(I));
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->GetText(), Runs[I]);
    EXPECT_NEAR(T->GetPoint().X, 10 * (I + 1), 1e-9);
  }
  auto* Small = dynamic_cast<TkvSVGText*>(Child(*P, 1));
  EXPECT_NEAR(Small->GetFontHeight(), 0.3 * 96 / 72 * 0.5, 1e-6);
  std::string S = "&#x1F600;&#169;&#xZZ;";
  ReplaceCharRefs(S);
  EXPECT_EQ(S, "\\U+D83D\\U+DE00\\U+00A9&#xZZ;");
}

TEST(SVGReader, ErrorsAndGzip) {
  std::string Error;
  auto Empty = LoadSVG("", &Error);
  EXPECT_TRUE(Error.empty());
  // A broken file keeps what was read before the error.
  auto Broken = LoadSVG("<svg><rect width=\"1\" height=\"1\" fill=\"red\"/><rect x=\"1", &Error);
  EXPECT_EQ(Error, "Parsing error at line 1, column 55");
  EXPECT_NE(Child(*Broken, 0), nullptr);

  const std::string Text = Svg("<rect width=\"10\" height=\"10\" fill=\"red\"/>"
                               "<circle r=\"4\" fill=\"blue\"/>");
  Error.clear();
  auto Z = LoadSVG(kvtest::Gzip(Text), &Error);
  EXPECT_TRUE(Error.empty());
  ASSERT_NE(Child(*Z, 1), nullptr);
  std::string Cut = kvtest::Gzip(Text);
  Cut.resize(Cut.size() / 2);
  LoadSVG(Cut, &Error);
  EXPECT_EQ(Error, "Parsing error");
}

// Each element's private block sits in BLOCKS. Freeing a large group while editing, and closing
// the picture, must not search the section once per element (with this many elements that would
// hang the run).
TEST(SVGReader, ManyElementsFreed) {
  constexpr int32_t cCount = 30000;
  std::string Group = "<g>";
  Group.reserve(cCount * 6 + 16);
  for (int32_t I = 0; I < cCount; ++I)
    Group += "<g/>\n";
  Group += "</g>";
  auto P = LoadSVG(Svg(Group + Group));
  TkvSVGContainer* First = Child(*P, 0);
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Child(*P, 1), nullptr);
  ASSERT_EQ(First->GetBlock()->GetCount(), cCount);
  TkvDXFGroup* Blocks = P->GetConverter()->GetSection(csBlocks);
  ASSERT_NE(Blocks, nullptr);
  const int32_t Before = Blocks->GetCount();
  EXPECT_GT(Before, 2 * cCount);
  // The first group is deleted as an edit: its blocks and its elements' blocks leave BLOCKS.
  ASSERT_TRUE(Root(*P)->GetBlock()->RemoveEntity(First));
  First->Free();
  EXPECT_EQ(Blocks->GetCount(), Before - cCount - 1);
  EXPECT_EQ(Child(*P, 0)->GetBlock()->GetCount(), cCount);
  P->GetConverter()->Clear();
  EXPECT_LT(Blocks->GetCount(), 8);
  P.reset();
}

namespace {

// The items as the DXF reader hands them back: a value after a key item carries the key as its
// code; list items keep their own codes. The header and the closing brace are left out.
std::unique_ptr<TkvCADExtendedData> ReadBackWithLists(const TkvCADExtendedData& W) {
  auto R = std::make_unique<TkvCADExtendedData>();
  for (int32_t I = 5; I < W.GetDataCount(); ++I) {
    int32_t Code = W.GetDataCode(I);
    if (W.GetDataType(I) == edtInt16 && Code == 1070 && I + 1 < W.GetDataCount()) {
      Code = W.GetDataInt16(I);
      ++I;
    }
    switch (W.GetDataType(I)) {
    case edtByte:
      R->AddByte(int16_t(Code), W.GetDataByte(I), Code);
      break;
    case edtInt:
      R->AddInt(int16_t(Code), W.GetDataInt(I), Code);
      break;
    case edtSingle:
      R->AddSingle(int16_t(Code), W.GetDataSingle(I), Code);
      break;
    case edtDouble:
      R->AddDouble(int16_t(Code), W.GetDataDouble(I), Code);
      break;
    case edtF2DPoint:
      R->AddPoint2D(int16_t(Code), W.GetDataPoint2D(I), Code);
      break;
    case edtF3DPoint:
      R->AddPoint(int16_t(Code), W.GetDataPoint(I), Code);
      break;
    case edtString:
      if (W.GetDataString(I) != "}") R->AddString(int16_t(Code), W.GetDataString(I), Code);
      break;
    default:
      break;
    }
  }
  return R;
}

std::string ItemText(const TkvCADExtendedData& D) {
  std::string S;
  for (int32_t I = 0; I < D.GetDataCount(); ++I) {
    const TFPoint P = TkvSVGContainer::ItemPoint(&D, I);
    S += std::to_string(D.GetDataCode(I)) + ":" + D.GetDataString(I) +
         std::to_string(D.GetDataDouble(I) + D.GetDataSingle(I) + D.GetDataInt(I) +
                        D.GetDataInt16(I) + D.GetDataByte(I)) +
         "," + std::to_string(P.X) + "," + std::to_string(P.Y) + " ";
  }
  return S;
}

} // namespace

TEST(SVGElements, ExtendedDataRebuildsEveryClass) {
  auto P = LoadSVG(Svg(
      "<g id=\"g\" transform=\"translate(3 4)\"><circle r=\"2\"/></g>"
      "<svg x=\"1\" y=\"2\" width=\"30\" height=\"40\"><rect width=\"1\" height=\"1\"/></svg>"
      "<circle cx=\"1\" cy=\"2\" r=\"3\" fill=\"red\" stroke=\"blue\" stroke-dasharray=\"2 1\"/>"
      "<ellipse rx=\"4\" ry=\"2\"/><line x1=\"1\" x2=\"5\" stroke=\"green\"/>"
      "<rect x=\"1\" y=\"1\" width=\"8\" height=\"6\" rx=\"2\" ry=\"1\" fill-opacity=\"0.5\"/>"
      "<polygon points=\"0 0 5 0 5 5\"/>"
      "<path id=\"p\" d=\"M0 0 C1 2 3 4 5 6 Q 1 1 2 2 A 3 4 10 1 0 9 9 H 3 V 2 S 1 1 2 2 T 5 5 "
      "z\"/>"
      "<text x=\"1 2\" y=\"3\" dx=\"1 1\" font-weight=\"bold\">ab</text>"
      "<use href=\"#g\" x=\"5\"/><textPath href=\"#p\">t</textPath>"
      "<image width=\"2\" height=\"2\" href=\"data:image/png;base64,AAAA\"/>"));
  TkvDXFConverter* C = P->GetConverter();
  int32_t Checked = 0;
  for (int32_t I = 0; TkvSVGContainer* E = Child(*P, I); ++I) {
    TkvCADExtendedData Written;
    ASSERT_TRUE(E->GetExtData(&Written));
    auto Back = ReadBackWithLists(Written);
    TkvEntityPtr<> Fresh(CreateRegisteredEntity("SVG", E->GetSVGType(), C, Back.get()));
    auto* F = dynamic_cast<TkvSVGContainer*>(Fresh.get());
    ASSERT_NE(F, nullptr) << int(E->GetSVGType());
    EXPECT_EQ(&F->GetClass(), &E->GetClass());
    TkvCADExtendedData Again;
    F->GetExtData(&Again);
    EXPECT_EQ(ItemText(Again), ItemText(Written)) << int(E->GetSVGType());
    if (E->GetSVGType() != svgGroup && E->GetSVGType() != svgGroupDim) {
      // The same attributes generate the same entities.
      C->Loads(F);
      EXPECT_EQ(Kinds(F), Kinds(E)) << int(E->GetSVGType());
    }
    ++Checked;
  }
  EXPECT_EQ(Checked, 12);
}
