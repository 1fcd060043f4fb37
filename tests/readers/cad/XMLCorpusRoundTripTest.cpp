// Every DXF of the corpus, written as XML and read into an empty document, is written again as
// the same text.
#include <gtest/gtest.h>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "foundation/kvXMLNodes.h"
#include "foundation/kvXMLParser.h"

namespace {

std::string XMLText(TkvDXFConverter* ADoc) {
  TkvParser P;
  ADoc->ToXML(P.CreateRootNode("Drawing", false), {xmAddSubEntities, xmAddSectionEntities});
  return P.SaveToString();
}

// Replaces every occurrence; the number replaced.
int Replace(std::string& S, std::string_view AFrom, std::string_view ATo) {
  int N = 0;
  for (size_t P = S.find(AFrom); P != std::string::npos; P = S.find(AFrom, P + ATo.size())) {
    S.replace(P, AFrom.size(), ATo);
    ++N;
  }
  return N;
}

struct TKnownChange {
  const char* File;
  const char* From;
  const char* To;
};
// Line weight 10 (0.10 mm) is no weight of the engine's table of standard weights: "LineWeight"
// is read as the largest standard weight not above it.
constexpr TKnownChange KnownChanges[] = {
    {"valid_lineweights.dxf", R"(LineWeight="0.1")", R"(LineWeight="0.09")"},
};

} // namespace

TEST(XMLCorpusRoundTrip, EveryDXFGivesTheSameTextTwice) {
  for (const auto& Path : kvtest::CorpusFiles("dxf", {".dxf"})) {
    const std::string File = Path.filename().string();
    SCOPED_TRACE(File);
    TMemoryStream Bytes;
    Bytes.LoadFromFile(Path.string());
    TDxfLoad L = LoadDxf(std::string(Bytes.GetData().begin(), Bytes.GetData().end()));
    ASSERT_FALSE(L.Failed) << L.Error;
    std::string First = XMLText(L.Doc.get());

    TDxfDocPtr Again = NewDxfDoc();
    // Emptied as a reader empties a document before it reads a file; the header's version and
    // code page are the document's own, not read from XML.
    Again->Clear();
    Again->FillMainSection();
    Again->CleaningLayouts(true);
    Again->GetPHeadVarStruct()->Version = L.Doc->GetHeadVarStruct().Version;
    Again->SetCodePage(L.Doc->GetCodePage());
    TkvParser P;
    ASSERT_TRUE(P.LoadFromString(First));
    auto* Root = dynamic_cast<TkvNode*>(P.GetROOT()->GetNode(0));
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(Again->FromXML(Root->GetChildNode(0), nullptr), 0);
    const std::string Second = XMLText(Again.get());

    for (const TKnownChange& C : KnownChanges)
      if (File == C.File) {
        EXPECT_GT(Replace(First, C.From, C.To), 0) << C.From;
      }
    EXPECT_TRUE(First == Second) << "the second text differs";
  }
}
