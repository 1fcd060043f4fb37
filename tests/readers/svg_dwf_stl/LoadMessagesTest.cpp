// A damaged SVG, STL, W2D or DWF file names itself and where its read stopped: the line (and
// column) of a text, the byte offset of binary data. The words before stay the reader's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "SVGTestSupport.h"
#include "readers/LoadMessageSupport.h"

namespace {

const std::string SvgOpen =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">\n";
// Cut in the text of its third line, after "Maß": columns count characters.
const std::string CutSvg = SvgOpen + "<text x=\"1\">Größe</text>\n<text x=\"2\">Maß";

const std::string Facet = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                          "vertex 0 1 0\nendloop\nendfacet\n";

} // namespace

TEST(LoadMessages, DamagedFilesNameThemselvesAndWhereTheReadStopped) {
  const kvtest::TLoadMessageCase Cases[] = {
      {"cut.svg", CutSvg, "Parsing error in \"cut.svg\" at line 3, column 16"},
      {"stray.svg", SvgOpen + "<rect width=\"4\" height=\"4\"/>\n</svg>\n  </g>\n",
       "Parsing error in \"stray.svg\" at line 4, column 3"},
      // The place is the unpacked text's.
      {"cut.svgz", kvtest::Gzip(CutSvg), "Parsing error in \"cut.svgz\" at line 3, column 16"},
      {"vertex.stl", "solid s\n" + Facet + "facet normal 0 0 1\nouter loop\nvertex 0 0\n",
       "Invalid Vertex in \"vertex.stl\" at line 11"},
      // Cut after a line end: the line that is missing.
      {"cut.stl", "solid s\n" + Facet + "facet normal 0 0 1\nouter loop\nvertex 0 0 0\n",
       "Invalid Vertex in \"cut.stl\" at line 12"},
      // Binary (a byte above text after the header), cut inside its facet count.
      {"short.stl", std::string(80, ' ') + "\xFF\xFF",
       "Stream read error in \"short.stl\" at offset 82"},
      {"bad.w2d", "(W2D V06.00)L0,0 10,10 (ColorMap 1 5         )  ",
       "ExtASCII error code in \"bad.w2d\" at offset 23"},
      {"cut.dwf", "(DWF V00.55)L9,0 10,1 (Color 1,2 3)",
       "ExtASCII error code in \"cut.dwf\" at offset 22"},
      // Other messages keep their words.
      {"notes.svg", "# notes\nsome words\n", "Parsing error: the file is not an SVG file"},
      {"notes.stl", "# notes\nsome words\n", "The file is not an STL file"},
  };
  kvtest::ExpectLoadMessages(Cases);
}

// Cut copies of corpus files keep the reader's words and say where the copy ends.
TEST(LoadMessages, CutCorpusCopiesKeepTheirWordsAndSayWhereTheyEnd) {
  const std::string Svg = kvtest::CorpusFileBytes("svg/structure/style/rule-specificity.svg");
  const std::string CutSvg = Svg.substr(0, Svg.find("<g id=\"g5\">"));
  ASSERT_LT(CutSvg.size(), Svg.size());
  // The end of the copy (plain ASCII text).
  const size_t Lines = size_t(std::count(CutSvg.begin(), CutSvg.end(), '\n')) + 1;
  const size_t Column = CutSvg.size() - CutSvg.rfind('\n');
  // The first twelve lines: the second facet's third vertex is missing.
  const std::string Stl = kvtest::CorpusFileBytes("stl/block.stl");
  size_t TwelveLines = 0;
  for (int I = 0; I < 12; ++I)
    TwelveLines = Stl.find('\n', TwelveLines) + 1;
  const kvtest::TLoadMessageCase Cases[] = {
      {"cut_corpus.svg", CutSvg,
       "Parsing error in \"cut_corpus.svg\" at line " + std::to_string(Lines) + ", column " +
           std::to_string(Column)},
      {"cut_corpus.stl", Stl.substr(0, TwelveLines),
       "Invalid Vertex in \"cut_corpus.stl\" at line 13"},
  };
  kvtest::ExpectLoadMessages(Cases);
}
