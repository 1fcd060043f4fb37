// Shapes built on several threads make the document of the one-thread read: its XML form, its
// pixels, its progress and its errors, also when the read stops or the file is cut.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SVGTestSupport.h"
#include "foundation/kvXMLNodes.h"
#include "foundation/kvXMLParser.h"
#include "model/DXFConv.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/LoadThreads.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "readers/svg_dwf_stl/SVGImage.h"
#include "readers/svg_dwf_stl/SVGReader.h"
#include "readers/svg_dwf_stl/SVGReaderOverlap.h"

namespace {

// Records the reader's progress; stops the read at the StopAt-th running step (0: never).
class TRecordingSVGImage : public TkvSVGImage {
public:
  void DoProgress(TProgressStage AStage, int32_t ADone, int32_t ATotal) override {
    Steps.emplace_back(ADone, ATotal);
    if (AStage == psRunning && ++Running == StopAt) StopLoading();
    TkvSVGImage::DoProgress(AStage, ADone, ATotal);
  }
  std::vector<std::pair<int32_t, int32_t>> Steps;
  int32_t Running = 0;
  int32_t StopAt = 0;
};

struct TLoaded {
  std::string XML;
  std::string Pixels;
  std::string Error;
  std::vector<std::pair<int32_t, int32_t>> Steps;
};

// Private block names hold an address: numbered by first appearance instead.
std::string WithStableBlockNames(const std::string& AText) {
  std::map<std::string, size_t> Names;
  std::string Out;
  size_t From = 0;
  for (size_t F; (F = AText.find("*IB-", From)) != std::string::npos;) {
    size_t E = F + 4;
    while (E < AText.size() && AText[E] >= '0' && AText[E] <= '9')
      ++E;
    Out.append(AText, From, F - From);
    const auto It = Names.emplace(AText.substr(F, E - F), Names.size()).first;
    Out += "*IB#" + std::to_string(It->second);
    From = E;
  }
  return Out.append(AText, From);
}

TLoaded Load(const std::string& AText, int32_t AThreads, int32_t AStopAt = 0) {
  auto P = NewCADImage<TRecordingSVGImage>();
  P->GetConverter()->SetLoadThreads(AThreads);
  P->StopAt = AStopAt;
  TLoaded R;
  TMemoryStream S(std::vector<uint8_t>(AText.begin(), AText.end()));
  try {
    P->LoadFromStream(S);
  } catch (const Exception& E) {
    R.Error = E.GetMessage();
  }
  TkvParser X;
  P->GetConverter()->ToXML(X.CreateRootNode("Drawing", false),
                           TkvXMLModes{xmAddSubEntities, xmAddSectionEntities});
  R.XML = WithStableBlockNames(X.SaveToString());
  auto DC = kvtest::DrawAtUnitScale(*P, 160, 120);
  const TPixelView V = DC->GetPixels();
  for (int32_t Y = 0; Y < V.Height; ++Y)
    R.Pixels.append(reinterpret_cast<const char*>(V.Bits + ptrdiff_t(Y) * V.Stride),
                    size_t(V.Width) * 4);
  R.Steps = std::move(P->Steps);
  return R;
}

// A read on threads made what the one-thread read made.
void ExpectSameAs(const TLoaded& AMany, const TLoaded& AOne) {
  EXPECT_EQ(AMany.Error, AOne.Error);
  EXPECT_TRUE(AMany.XML == AOne.XML);
  EXPECT_TRUE(AMany.Pixels == AOne.Pixels);
  EXPECT_EQ(AMany.Steps, AOne.Steps);
}

// Stopped at each of AStops progress steps, a read on threads stops where the one-thread read
// stops, short of the whole document of AWholeSize bytes of XML.
void ExpectStopsAsOneThread(const std::string& AText, std::initializer_list<int32_t> AStops,
                            size_t AWholeSize) {
  for (int32_t StopAt : AStops) {
    SCOPED_TRACE(StopAt);
    const TLoaded One = Load(AText, 1, StopAt);
    const TLoaded Many = Load(AText, 4, StopAt);
    EXPECT_TRUE(Many.XML == One.XML);
    EXPECT_EQ(Many.Steps, One.Steps);
    EXPECT_LT(One.XML.size(), AWholeSize);
  }
}

// Runs of shapes of every kind, broken by shapes that must be made in order (a dash pattern, a
// gradient defined later), inside styled, transformed, clipped and nested groups, with ids that
// uses point at before and after their targets.
std::string Fixture() {
  std::string S = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"160\" height=\"120\">"
                  "<style>.a { stroke: navy; stroke-width: 0.5 } .b { fill: #8c4 }</style>"
                  "<defs><linearGradient id=\"early\"><stop offset=\"0\" stop-color=\"red\"/>"
                  "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
                  "<path id=\"mark\" d=\"M0 0 l3 0 0 3 z\"/></defs>"
                  "<use xlink:href=\"#p7\" x=\"40\"/>"
                  "<g transform=\"translate(4 3)\" class=\"a\" clip-path=\"url(#clip)\">";
  const char* const Kinds[] = {
      "<path d=\"M%X %Y h6 v4 q-3 3 -6 0 z\"/>",
      ("<path id=\"p%I\" d=\"M%X %Y c2 -3 5 -3 6 0 s2 4 0 5 t-4 0 a2 1 30 1 1 -2 -2\" "
       "fill=\"url(#early)\"/>"),
      "<rect x=\"%X\" y=\"%Y\" width=\"5\" height=\"3\" rx=\"1\" class=\"b\"/>",
      "<circle cx=\"%X\" cy=\"%Y\" r=\"2\" style=\"fill:orange;stroke:black\"/>",
      "<ellipse cx=\"%X\" cy=\"%Y\" rx=\"3\" ry=\"1.5\" fill-opacity=\"0.5\"/>",
      "<line x1=\"%X\" y1=\"%Y\" x2=\"%X\" y2=\"0\" stroke=\"teal\"/>",
      "<polyline points=\"%X,%Y 3,4 7,1\" fill=\"none\" stroke=\"red\"/>",
      "<polygon points=\"%X,%Y 9,9 1,8\" opacity=\"0.7\"/>"};
  auto Shape = [](std::string AText, int32_t I) {
    for (auto [Key, Value] :
         {std::pair<std::string, int32_t>{"%X", I % 16 * 9}, {"%Y", I / 16 * 8}, {"%I", I}})
      for (size_t P; (P = AText.find(Key)) != std::string::npos;)
        AText.replace(P, Key.size(), std::to_string(Value));
    return AText;
  };
  for (int32_t I = 0; I < 96; ++I) {
    S += Shape(Kinds[I % 8], I);
    if (I == 20) S += "<path d=\"M1 1 h30\" stroke=\"black\" stroke-dasharray=\"2 1\"/>";
    if (I == 33) S += "<path d=\"M2 60 h30 v9 z\" fill=\"url(#late)\"/>";
    // Paths of several outlines, stroked and not.
    if (I == 40)
      S += "<path d=\"M3 70 h5 v5 z m8 0 h4 v4 z\"/>"
           "<path d=\"M30 70 h5 v5 z M40 70 h4 v4 z\" stroke=\"none\"/>";
    if (I == 47) S += "<g font-size=\"8\" stroke-width=\"0.1em\">";
    if (I == 63) S += "</g>";
    if (I == 70)
      S += "<use xlink:href=\"#mark\" x=\"5\" y=\"90\"/><text x=\"2\" y=\"110\">T</text>";
  }
  S += "</g><clipPath id=\"clip\"><rect width=\"150\" height=\"110\"/></clipPath>"
       "<linearGradient id=\"late\"><stop offset=\"0\" stop-color=\"green\"/></linearGradient>";
  for (int32_t I = 0; I < 64; ++I)
    S += Shape(Kinds[I % 2], I + 96);
  return S + "</svg>";
}

TEST(SVGShapeThreads, TheDocumentIsTheOneThreadDocument) {
  const std::string Text = Fixture();
  const TLoaded One = Load(Text, 1);
  ASSERT_EQ(One.Error, "");
  ASSERT_NE(One.XML.find("SVGType"), std::string::npos); // the dash pattern's line type
  for (int32_t Threads : {2, 4}) {
    SCOPED_TRACE(Threads);
    const TLoaded Many = Load(Text, Threads);
    ExpectSameAs(Many, One);
  }
}

TEST(SVGShapeThreads, AStopOrACutFileEndsWhereTheOneThreadReadEnds) {
  const std::string Text = Fixture();
  const std::string Cut = Text.substr(0, Text.find("<path id=\"p121\""));
  const TLoaded CutOne = Load(Cut, 1);
  // The message says where: the end of the cut text (of one line).
  EXPECT_EQ(CutOne.Error, "Parsing error at line 1, column " + std::to_string(Cut.size() + 1));
  const TLoaded CutMany = Load(Cut, 4);
  EXPECT_EQ(CutMany.Error, CutOne.Error);
  EXPECT_TRUE(CutMany.XML == CutOne.XML);
  // Stops at progress steps inside the first run of shapes and inside the second.
  ExpectStopsAsOneThread(Text, {3, 17}, Load(Text, 1).XML.size());
}

// Built while the parse runs (also in the tests above): the one-thread document still, with style
// sheets anywhere, ids used before their elements are read, nodes around the outermost element,
// and a text the build cannot follow.
TEST(SVGShapeThreads, TheBuildAlongsideTheParseMakesTheOneThreadDocument) {
  const std::string Body = Fixture();
  const std::string Inner =
      Body.substr(Body.find('>') + 1, Body.rfind("</svg>") - Body.find('>') - 1);
  const std::string Open = Body.substr(0, Body.find('>') + 1);
  const std::string Late = "<g><style>.b { fill: #c48 } rect { stroke: red }</style></g>";
  const std::string Cases[] = {
      "<?xml version=\"1.0\"?>\n<!-- made -->" + Body + "<!-- end -->\n",
      Open + Inner + Late + "</svg>",
      Open + "<g>" + Inner + "</g><defs>" + Late + "</defs></svg>",
      Open + "<use xlink:href=\"#tail\"/>" + Inner +
          "<rect id=\"tail\" width=\"4\" height=\"4\"/>" +
          "<text x=\"2\" y=\"9\">A<tspan>B</tspan></text></svg>",
      // Not UTF-8: found so before the parse, then parsed as the one-thread read does.
      Open + Inner + "<text x=\"2\" y=\"9\">caf\xE9</text></svg>",
      (Open + Inner).substr(0, (Open + Inner).size() * 2 / 3),
  };
  for (const std::string& Text : Cases) {
    SCOPED_TRACE(Text.substr(Text.size() - 80));
    const TLoaded One = Load(Text, 1);
    const TLoaded Many = Load(Text, 4);
    ExpectSameAs(Many, One);
  }
  // These are read alongside their parse (the cut one is not).
  TkvParser Parser;
  RegisterSVGNodeClasses(Parser);
  TsvgOutline Outline;
  for (size_t I = 0; I + 1 < std::size(Cases); ++I)
    EXPECT_TRUE(ScanSVGOutline(Cases[I], Parser, Outline)) << I;
  EXPECT_FALSE(ScanSVGOutline(Cases[std::size(Cases) - 1], Parser, Outline));
}

// An svg document whose paint server "early" is defined before AShapes and "late" after them;
// ASep between the parts.
std::string WithEarlyAndLateGradients(const std::string& AShapes, const char* ASep) {
  return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"120\">") +
         ASep + "<defs><linearGradient id=\"early\"><stop offset=\"0\" stop-color=\"red\"/>" +
         "</linearGradient></defs>" + ASep + AShapes +
         "<linearGradient id=\"late\"><stop offset=\"0\" stop-color=\"blue\"/>" +
         "</linearGradient></svg>" + ASep;
}

// A small path at place AIndex of a grid of 80 columns, rows AStep apart; dashed paths make
// their own line type, which only the reading thread may do.
std::string GridPath(int32_t AIndex, double AStep, const char* AFill, bool ADashed) {
  std::string S = "<path d=\"M" + std::to_string(AIndex % 80 * 2) + " " +
                  std::to_string(AIndex / 80 * AStep) + " h2 v1 z\" fill=\"" + AFill + "\"";
  if (ADashed) S += " stroke=\"black\" stroke-dasharray=\"1 1\"";
  return S + "/>";
}

// Thousands of shapes in a group are checked on several threads before they are read: shapes that
// name a paint server defined later become plain shapes once the first of them built it, and the
// one-thread document comes out.
TEST(SVGShapeThreads, ShapesCheckedAheadMakeTheOneThreadDocument) {
  std::string Shapes = "<g>";
  for (int32_t I = 0; I < 4200; ++I)
    Shapes += GridPath(I, 2,
                       I % 3 == 0   ? "url(#early)"
                       : I % 3 == 1 ? "url(#late)"
                                    : "#4a8",
                       I % 1400 == 700);
  const std::string Text = WithEarlyAndLateGradients(Shapes + "</g>", "");
  const TLoaded One = Load(Text, 1);
  ASSERT_EQ(One.Error, "");
  const TLoaded Many = Load(Text, 4);
  ExpectSameAs(Many, One);
}

// The outermost element's children are read as the parse hands them over, one run of shapes
// going on with each hand-over: a shape that must be made in order (a dash pattern, a paint server
// built at its first use, a group, a text) ends the run where the one-thread read meets it, and a
// stop inside the run ends the read where the one-thread read ends.
TEST(SVGShapeThreads, ShapesReadAsTheParseHandsThemOverMakeTheOneThreadDocument) {
  std::string Shapes;
  for (int32_t I = 0; I < 6000; ++I) {
    Shapes += GridPath(I, 1.5,
                       I % 5 == 0               ? "url(#early)"
                       : I > 4000 && I % 7 == 3 ? "url(#late)"
                                                : "#4a8",
                       I % 1500 == 1100) +
              "\n";
    if (I == 4500)
      Shapes += "<g fill=\"red\"><rect x=\"9\" y=\"9\" width=\"5\" height=\"5\"/></g>\n";
    if (I == 5200) Shapes += "<text x=\"2\" y=\"100\">T</text>\n";
  }
  const std::string Text = WithEarlyAndLateGradients(Shapes, "\n");
  const TLoaded One = Load(Text, 1);
  ASSERT_EQ(One.Error, "");
  const TLoaded Many = Load(Text, 4);
  ExpectSameAs(Many, One);
  ExpectStopsAsOneThread(Text, {4, 13}, One.XML.size());
}

// Checked in two pieces, a text is valid exactly when it is as a whole: characters of every
// length and bad bytes across the border, wherever it falls among a character's bytes.
TEST(SVGShapeThreads, TheUtf8CheckInPiecesIsTheWholeTextCheck) {
  std::string Valid;
  while (Valid.size() < 60)
    Valid += "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"; // a, e acute, euro sign, clef
  struct TCase {
    const char* Name;
    std::string Bad; // written over the text around the border
  };
  const TCase Cases[] = {{"valid", ""},
                         {"lone continuation", "\x80\x80"},
                         {"four continuations", "\x9D\x84\x9E\x80"},
                         {"cut sequence", "\xF0\x9D\x84"
                                          "a"},
                         {"overlong", "\xC0\xAF"},
                         {"surrogate", "\xED\xA0\x80"}};
  TLoadThreads Pool(1, 0);
  for (const TCase& Case : Cases) {
    int32_t Invalid = 0;
    // Every place of the border in the ten bytes of the four characters.
    for (size_t Shift = 0; Shift < 10; ++Shift) {
      const std::string Text = std::string(Shift, 'x') + Valid;
      const size_t Border = Text.size() / 2;
      for (size_t At = Border - 4; At <= Border + 1; ++At) {
        std::string Bad = Text;
        Bad.replace(At, Case.Bad.size(), Case.Bad);
        const bool Whole = IsValidUtf8(Bad);
        EXPECT_EQ(IsValidUtf8OnThreads(Bad, Pool, 16), Whole)
            << Case.Name << " shift " << Shift << " at " << At;
        Invalid += Whole ? 0 : 1;
      }
    }
    EXPECT_EQ(Invalid == 0, Case.Bad.empty()) << Case.Name;
  }
}

} // namespace
