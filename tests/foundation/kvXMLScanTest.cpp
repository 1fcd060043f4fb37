// The quick scan sees the elements the parser makes, at the same depths, or declines the text.
#include <gtest/gtest.h>

#include <string>

#include "foundation/kvXMLNodes.h"
#include "foundation/kvXMLParser.h"
#include "foundation/kvXMLScan.h"

namespace {

class TOutline final : public TkvXMLScanVisitor {
public:
  void Element(std::string_view AName, int32_t ADepth) override {
    Text += std::string(AName) + "@" + std::to_string(ADepth) + "(";
  }
  void ElementEnd(int32_t ADepth) override { Text += ")" + std::to_string(ADepth); }
  void OtherNode(int32_t ADepth) override { Text += "#" + std::to_string(ADepth); }
  std::string Text;
};

// The same outline from the parser's tree.
void Walk(const TkvNodeSample* N, int32_t ADepth, std::string& AOut) {
  if (N->GetNodeType() != ntElement) {
    AOut += "#" + std::to_string(ADepth);
    return;
  }
  AOut += N->GetName() + "@" + std::to_string(ADepth) + "(";
  for (int32_t I = 0; I < N->GetChildNodesCount(); ++I)
    Walk(N->GetChildNode(I), ADepth + 1, AOut);
  AOut += ")" + std::to_string(ADepth);
}

TEST(kvXMLScan, FollowsTheParserOrDeclines) {
  const struct {
    const char* Text;
    bool Followed;
  } Cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><svg a=\"1\"><g><path/></g>text"
       "<rect x='2>' y=\"</g>\"/><!----><!-- a -- b --></svg><!--e-->",
       true},
      // Tolerant tags: a quote without '=', a stray '/', a value without quotes, any end tag.
      {"<a><b \"c>d\"/><e f=g / ><h>text</x></b></a>", true},
      {"<a><b/>\n<b>&lt;&#60;</b></a>", true},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>", false},
      {"<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>", false},
      {"<a><![CDATA[<b/>]]></a>", false},
      {"<a><b></a>", false},            // an element left open
      {"<a><b x=\"1/></b></a>", false}, // a quote left open
      {"<a></a></a>", false},           // an end tag at the document's level
      {"<a>< b/></a>", false},
      {"<a><!-- open</a>", false},
      {"<a><b", false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    TOutline Scan;
    ASSERT_EQ(ScanXMLElements(C.Text, Scan), C.Followed);
    if (!C.Followed) continue;
    TkvParser P;
    ASSERT_TRUE(P.LoadFromString(C.Text));
    std::string Tree;
    for (int32_t I = 0; I < P.GetROOT()->Count(); ++I)
      Walk(P.GetROOT()->GetNode(I), 0, Tree);
    EXPECT_EQ(Scan.Text, Tree);
  }
}

TEST(kvXMLScan, DeclinesNestingTheParserStopsAt) {
  std::string Deep;
  for (int32_t I = 0; I <= TkvParser::MaxNestingDepth; ++I)
    Deep += "<g>";
  for (int32_t I = 0; I <= TkvParser::MaxNestingDepth; ++I)
    Deep += "</g>";
  TOutline Scan;
  EXPECT_FALSE(ScanXMLElements(Deep, Scan));
}

} // namespace
