// A damaged CGM or plot file names itself and where its read stopped: the byte offset of a binary
// metafile, the line and column of a clear-text one or of plot commands. The words around the
// place stay the reader's own.
#include <gtest/gtest.h>

#include <string>

#include "CGMImageSupport.h"
#include "readers/LoadMessageSupport.h"

namespace {

std::string Text(const cgmtest::TBytes& ABytes) {
  return std::string(ABytes.begin(), ABytes.end());
}

// UTF-16 (little-endian, with its byte-order mark) of ASCII text.
std::string Utf16(const std::string& AText) {
  std::string Bytes = "\xFF\xFE";
  for (char C : AText)
    Bytes += {C, '\0'};
  return Bytes;
}

} // namespace

TEST(LoadMessages, DamagedFilesNameThemselvesAndWhereTheReadStopped) {
  using namespace cgmtest;
  TWriter Cut;
  Cut.Element(0, 1, TParams().Str("cut")); // 6 bytes
  Cut.Element(1, 1, TParams().I16(1));     // 4
  Cut.Element(0, 3, TParams().Str("P"));   // 4
  Cut.Element(0, 4);                       // 2
  Cut.Element(4, 1, Pts({0, 0, 10, 10}));  // POLYLINE at 16
  Cut.B.resize(Cut.B.size() - 4);
  const std::string Plot = "IN;SP1;PU0,0;PD1000,1000;\r\n  PD1-2,3;PD2000,0;";
  const std::string Dropped = "HPGL/2 read error: a parameter of PD";
  const std::string LeftOut = " is not a number; the command is left out";
  const kvtest::TLoadMessageCase Cases[] = {
      {"cut.cgm", Text(Cut.B),
       "CGM read error in \"cut.cgm\" at offset 16 in POLYLINE: the data end inside the element"},
      {"bad.plt", Plot, Dropped + " in \"bad.plt\" at line 2, column 3" + LeftOut},
      // The place is the decoded text's: its characters, not the bytes.
      {"wide.plt", Utf16(Plot), Dropped + " in \"wide.plt\" at line 2, column 3" + LeftOut},
      // Other messages keep their words.
      {"notes.cgm", "Dear reader;\nthis is no metafile.\n", "not a CGM file"},
  };
  kvtest::ExpectLoadMessages(Cases);
}

// Cut copies of corpus files keep the reader's words: a binary metafile says at which offset the
// element the copy ends in starts; a plot file reads what it holds, as before without a message.
TEST(LoadMessages, CutCorpusCopiesKeepTheirWordsAndSayWhereTheyEnd) {
  const std::string Cgm = kvtest::CorpusFileBytes("cgm/sheet1_nav.cgm");
  const std::string CutCgm = Cgm.substr(0, Cgm.size() / 2);
  const size_t Element = cgmtest::WalkElements(cgmtest::TBytes(CutCgm.begin(), CutCgm.end())).End;
  const std::string Message = kvtest::LoadMessageOf("cgm", [&](TGraphic& G) {
    TMemoryStream S(std::vector<uint8_t>(CutCgm.begin(), CutCgm.end()));
    G.LoadFromStream(S);
  });
  const std::string Start = "CGM read error at offset " + std::to_string(Element) + " in ";
  const std::string End = ": the data end inside the element";
  EXPECT_EQ(Message.substr(0, Start.size()), Start);
  EXPECT_TRUE(Message.ends_with(End)) << Message;
  const std::string Plot = kvtest::CorpusFileBytes("plot/PLOTFILE.plt");
  const kvtest::TLoadMessageCase Cases[] = {
      {"cut_corpus.cgm", CutCgm,
       "CGM read error in \"cut_corpus.cgm\"" +
           Message.substr(std::string("CGM read error").size())},
      {"cut_corpus.plt", Plot.substr(0, Plot.size() / 2), ""},
  };
  kvtest::ExpectLoadMessages(Cases);
}
