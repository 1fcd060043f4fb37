/*
 * Drives TkvParser from the outside: the tests feed it strings, streams and files, or build a tree
 * by hand, then check the nodes under GetROOT, the error text and place, or the text written back.
 * TkvTestRect and its factory make visible, through class ID 7, which elements were built by a
 * registered class. ParsedTree flattens a whole parse into one string, so that runs with several
 * threads, packed attributes or another nesting limit can be compared with a plain one-thread run.
 * Settings go in before the load they are meant for, and a further load on the same parser
 * replaces the tree, so node pointers taken earlier must be fetched again.
 */
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "foundation/kvStringLists.h"
#include "foundation/kvXMLParser.h"
#include "foundation/kvZip.h"
#include "platform/Exception.h"
#include "platform/Streams.h"

namespace {

// The trailing slash matters twice: file names are appended directly, and
// LoadFromFileKeepsCurrentFolder compares this whole string with the parser's base folder.
const std::string Data = std::string(KV_TEST_DATA_DIR) + "/xml/";

// Gives null when the node is not a TkvNode, so a test that is unsure of the node's kind asserts
// the result before using it.
TkvNode* Element(TkvNodeSample* N) {
  return dynamic_cast<TkvNode*>(N);
}

// Stands for a class registered by a caller. Its ID 7 differs from the 0 that the tests expect of
// elements without a registered class.
class TkvTestRect : public TkvNode {
public:
  KV_NODE_CLASS(TkvTestRect)
  uint32_t GetClassID() const override { return 7; }
};

// The factory handed to RegisterClass. It makes a new node at each call, and the unique_ptr passes
// ownership to the caller.
std::unique_ptr<TkvNodeSample> NewTestRect() {
  return std::make_unique<TkvTestRect>();
}

} // namespace

TEST(kvXMLParser, EmptyStream) {
  TkvParser P;
  // Gives the parser a tree first, so that the count of 0 below proves that an empty source clears
  // the old content and is still a successful load.
  P.CreateRootNode("old", false);
  TMemoryStream S;
  EXPECT_TRUE(P.LoadFromStream(S));
  EXPECT_EQ(P.GetROOT()->Count(), 0);
  EXPECT_TRUE(P.LoadFromFile(Data + "empty.xml"));
  EXPECT_EQ(P.GetROOT()->Count(), 0);
}

TEST(kvXMLParser, Utf16ByteOrderMarkWinsOverDeclaration) {
  TkvParser P;
  ASSERT_TRUE(P.LoadFromFile(Data + "utf16.xml"));
  // The declaration is a node of its own at index 0, which puts the document element at index 1.
  ASSERT_EQ(P.GetROOT()->Count(), 2);
  TkvNodeSample* Doc = P.GetROOT()->GetNode(1);
  EXPECT_EQ(Doc->GetName(), "doc");
  EXPECT_EQ(Doc->GetAttributeByName("title")->GetValue(), "Привет");
  EXPECT_EQ(Doc->GetText(), "Мир");
}

TEST(kvXMLParser, DeclaredCodePage) {
  TkvParser P;
  ASSERT_TRUE(P.LoadFromFile(Data + "cp1251.xml"));
  ASSERT_EQ(P.GetROOT()->Count(), 2);
  EXPECT_EQ(P.GetROOT()->GetNode(0)->GetNodeType(), ntDocument);
  EXPECT_EQ(P.GetROOT()->GetNode(0)->GetName(), "xml");
  TkvNodeSample* Doc = P.GetROOT()->GetNode(1);
  EXPECT_EQ(Doc->GetAttributeByName("title")->GetValue(), "Привет");
  EXPECT_EQ(Doc->GetText(), "Мир");
  // A string source is taken as it stands.
  ASSERT_TRUE(P.LoadFromString("<?xml encoding=\"Windows-1251\"?><a>\xC3\xA9</a>"));
  // The declaration names Windows-1251, yet the bytes C3 A9 come out as the one character they are
  // in UTF-8. Decoding them by the declared code page would have given two characters.
  EXPECT_EQ(P.GetROOT()->GetNode(1)->GetText(), "é");
  int32_t CP = 0;
  // US-ASCII is answered with 1252, whose lower half is the same. An unknown name is reported by
  // the result being false, not by a special code page.
  EXPECT_TRUE(GetCodePageByName("US-ASCII", CP));
  EXPECT_EQ(CP, 1252);
  EXPECT_FALSE(GetCodePageByName("klingon", CP));
}

// A source the caller found valid UTF-8 is not checked again by the next load, and only by it.
TEST(kvXMLParser, SourceFoundValidSparesTheNextLoadItsCheckOnly) {
  // Loads one text through a stream and returns the text of the first top-level node. The stream
  // is not rewound after the write, yet the whole text is expected to be read.
  auto Load = [](TkvParser& P, const std::string& AText) {
    TMemoryStream S;
    S.Write(AText.data(), int64_t(AText.size()));
    EXPECT_TRUE(P.LoadFromStream(S));
    return P.GetROOT()->GetNode(0)->GetText();
  };
  TkvParser Plain;
  // E9 alone, followed by '<', is not valid UTF-8. The test does not fix what the parser makes of
  // it, only that the raw byte does not come through; a parser without the flag supplies the value
  // to compare with.
  const std::string Sanitized = Load(Plain, "<a>caf\xE9</a>");
  ASSERT_NE(Sanitized, "caf\xE9");
  TkvParser P;
  // The flag lasts for one load. The valid text uses it up, so the second load must repair its bad
  // byte just as Plain did; a flag that stayed set would let the raw E9 into the tree.
  P.SetNextSourceValidUtf8();
  EXPECT_EQ(Load(P, "<a>caf\xC3\xA9</a>"), "caf\xC3\xA9");
  EXPECT_EQ(Load(P, "<a>caf\xE9</a>"), Sanitized);
}

// An end tag closes the innermost open element whatever name it carries. So b ends up closed, a
// stays open, and c still becomes the second child of a.
TEST(kvXMLParser, UnbalancedEndTagClosesInnermost) {
  TkvParser P;
  ASSERT_TRUE(P.LoadFromFile(Data + "unbalanced.xml"));
  ASSERT_EQ(P.GetROOT()->Count(), 1);
  TkvNode* A = Element(P.GetROOT()->GetNode(0));
  ASSERT_EQ(A->GetChildNodesCount(), 2);
  TkvNode* B = Element(A->GetChildNode(0));
  EXPECT_EQ(B->GetName(), "b");
  EXPECT_TRUE(B->IsClosed());
  EXPECT_FALSE(A->IsClosed()); // open to the end of the input
  EXPECT_EQ(A->GetChildNode(1)->GetName(), "c");
  // A stray end tag at the top level is kept.
  ASSERT_TRUE(P.LoadFromString("<a/></z>"));
  ASSERT_EQ(P.GetROOT()->Count(), 2);
  EXPECT_TRUE(P.GetROOT()->GetNode(1)->IsEndTag());
}

TEST(kvXMLParser, UnquotedAttribute) {
  TkvParser P;
  ASSERT_TRUE(P.LoadFromFile(Data + "unquoted.xml"));
  TkvNode* E = Element(P.GetROOT()->GetNode(0));
  // An unquoted value is not taken as a value: w stays empty and the word abc turns into an
  // attribute of its own, which is why there are three.
  ASSERT_EQ(E->GetAttributeNodesCount(), 3);
  EXPECT_EQ(E->GetAttribNode(0)->GetName(), "w");
  EXPECT_EQ(E->GetAttribNode(0)->GetValue(), "");
  EXPECT_EQ(E->GetAttribNode(1)->GetName(), "abc");
  EXPECT_EQ(E->GetAttribNode(2)->GetValue(), "1");
  // A value without its closing quote stays empty and reading goes on.
  ASSERT_TRUE(P.LoadFromString("<e a=\"xyz b='2'/>"));
  // The load has replaced the tree, so the element must be fetched again; the old pointer belongs
  // to the tree before.
  E = Element(P.GetROOT()->GetNode(0));
  EXPECT_EQ(E->GetAttribNode(0)->GetValue(), "");
}

TEST(kvXMLParser, PrefixedRegisteredClass) {
  TkvParser P;
  // Registered in capitals and without a prefix, yet it must match svg:rect: classes are looked up
  // by the local name, without regard to case. Removing it below as "rect" relies on the same
  // rule.
  P.RegisterClass("RECT", NewTestRect);
  ASSERT_TRUE(P.LoadFromFile(Data + "prefixed.xml"));
  TkvNode* Svg = Element(P.GetROOT()->GetNode(0));
  ASSERT_NE(Svg, nullptr);
  EXPECT_EQ(Svg->GetPrefix(), "svg");
  TkvNodeSample* Rect = Svg->GetChildNode(0);
  EXPECT_EQ(Rect->GetClassID(), 7u);
  EXPECT_EQ(Rect->GetFullName(), "svg:rect");
  EXPECT_EQ(Rect->GetAttribNode(1)->GetPrefix(), "svg");
  // Prefixes are not written.
  EXPECT_EQ(P.SaveToString(), "<svg svg=\"http://www.w3.org/2000/svg\">\r\n"
                              "  <rect x=\"1\" width=\"2\"/>\r\n"
                              "</svg>\r\n");
  P.UnRegisterClass("rect");
  // The class is chosen while the tree is built, so the removal shows in a new parse.
  ASSERT_TRUE(P.LoadFromFile(Data + "prefixed.xml"));
  EXPECT_EQ(P.GetROOT()->GetNode(0)->GetChildNode(0)->GetClassID(), 0u);
}

TEST(kvXMLParser, RegisteredClassOfEveryCaseAndAfterOtherNames) {
  TkvParser P;
  P.RegisterClass("rect", NewTestRect);
  // The repeats, the changes of case and the foreign name in between check that a match does not
  // depend on the element read just before. Index 3 is circle, the one child that must keep class
  // ID 0.
  ASSERT_TRUE(P.LoadFromString("<g><rect/><rect/><Rect/><circle/><RECT/><svg:rect/></g>"));
  const TkvNodeSample* G = P.GetROOT()->GetNode(0);
  ASSERT_EQ(G->GetChildNodesCount(), 6);
  for (int32_t I = 0; I < 6; ++I)
    EXPECT_EQ(G->GetChildNode(I)->GetClassID(), I == 3 ? 0u : 7u) << I;
}

// The text is read in place from the stream's bytes: nothing of the tree may point into them.
TEST(kvXMLParser, TreeOutlivesTheStreamItWasReadFrom) {
  // Declared outside the block, so the tree is still alive when the stream and the text are
  // destroyed at its end.
  TkvParser P;
  {
    TMemoryStream S;
    // Mixes one-character values with one of 31 characters, since common std::string
    // implementations store short strings inside the object and long ones on the heap.
    const std::string Text = "<svg a=\"1\" b=\"two\" c=\"a value longer than a short one\" "
                             "d=\"4\" NodeValue=\"v\" e=\"5\">some text<g/>more text</svg>";
    S.WriteBuffer(Text.data(), int64_t(Text.size()));
    ASSERT_TRUE(P.LoadFromStream(S));
  }
  const TkvNode* Svg = Element(P.GetROOT()->GetNode(0));
  ASSERT_NE(Svg, nullptr);
  EXPECT_EQ(Svg->GetFullName(), "svg");
  EXPECT_EQ(Svg->GetValue(), "v");
  // Six attributes are written but five are counted, because NodeValue becomes the element's own
  // value instead of an attribute.
  ASSERT_EQ(Svg->GetAttributeNodesCount(), 5);
  const char* Names[] = {"a", "b", "c", "d", "e"};
  for (int32_t I = 0; I < 5; ++I) {
    EXPECT_EQ(Svg->GetAttribNode(I)->GetName(), Names[I]);
    EXPECT_EQ(Svg->GetAttribNode(I)->GetOwner(), Svg);
  }
  EXPECT_EQ(Svg->GetAttribNode(2)->GetValue(), "a value longer than a short one");
  // The runs before and after the child g are joined with nothing between them.
  EXPECT_EQ(Svg->GetText(), "some textmore text");
}

TEST(kvXMLParser, CDataAndComments) {
  TkvParser P;
  ASSERT_TRUE(P.LoadFromFile(Data + "cdata.xml"));
  TkvNode* A = Element(P.GetROOT()->GetNode(0));
  ASSERT_EQ(A->GetChildNodesCount(), 2);
  EXPECT_EQ(A->GetChildNode(0)->GetNodeType(), ntCData);
  // The content is taken literally: '<' and '&' need no escaping, and a single ']' does not end
  // the section.
  EXPECT_EQ(A->GetChildNode(0)->GetValue(), "x < y ] && z");
  EXPECT_EQ(A->GetChildNode(1)->GetName(), "b");

  ASSERT_TRUE(P.LoadFromString("<!-- note &amp; more --><a/>"));
  ASSERT_EQ(P.GetROOT()->Count(), 2);
  // Unlike CDATA, a comment has its entities decoded, so &amp; becomes &, while the blanks at both
  // ends are kept.
  EXPECT_EQ(P.GetROOT()->GetNode(0)->GetValue(), " note & more ");
  EXPECT_EQ(P.GetROOT()->GetNode(0)->GetName(), "Comment");
}

TEST(kvXMLParser, TextRunsAndOwnValue) {
  TkvParser P;
  ASSERT_TRUE(P.LoadFromString("<p NodeValue=\"v\">\r\n  x &amp;lt; y\t<b/>\r\n  z</p>"));
  TkvNode* Para = Element(P.GetROOT()->GetNode(0));
  EXPECT_EQ(Para->GetValue(), "v");
  EXPECT_EQ(Para->GetAttributeNodesCount(), 0);
  // Line breaks and the tab are dropped and blanks are kept: the first run gives "  x &lt; y", the
  // second "  z". Entities are decoded once, so &amp;lt; ends as &lt; and not as '<'.
  EXPECT_EQ(Para->GetText(), "  x &lt; y  z");
  // A value directly after the element's name is a second way to give the element its own value,
  // beside the NodeValue attribute.
  ASSERT_TRUE(P.LoadFromString("<n=\"own\" a=\"1\"/>"));
  EXPECT_EQ(P.GetROOT()->GetNode(0)->GetValue(), "own");
}

TEST(kvXMLParser, WriterRoundTrip) {
  TkvParser P;
  // With true the parser also adds a declaration at index 0, so the root element is found at index
  // 1 from here on.
  TkvNode* Root = P.CreateRootNode("root", true);
  // Values are set as plain text, not as markup. The "&amp;lt;" in it is literal, so the writer
  // must escape its '&' again to &amp;amp;lt; and reading must undo exactly one level.
  Root->AddAttribNV("q", "a\"b&amp;lt;");
  TkvNode* Child = Root->AddChildNV("child");
  Child->SetText("1 < 2");
  Root->AddChildNV("empty");
  // Refused because CreateRootNode has already added a declaration; the expected text shows that
  // the first one stays as it was.
  EXPECT_FALSE(P.AddDeclaration("1.0", ""));
  const std::string Expected = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
                               "<root q=\"a&quot;b&amp;amp;lt;\">\r\n"
                               "  <child>1 &lt; 2</child>\r\n"
                               "  <empty/>\r\n"
                               "</root>\r\n";
  EXPECT_EQ(P.SaveToString(), Expected);

  TMemoryStream S;
  ASSERT_TRUE(P.SaveToStream(S));
  // The stream starts with the three-byte UTF-8 byte order mark, EF BB BF. SaveToString returns
  // the text without it.
  ASSERT_GE(S.GetSize(), 3);
  EXPECT_EQ(S.GetData()[0], 0xEF);
  TkvParser Back;
  ASSERT_TRUE(Back.LoadFromStream(S));
  // The children's indentation becomes text of their parent when read back.
  EXPECT_EQ(Back.GetROOT()->GetNode(1)->GetText(), "    ");
  // The four blanks are the two-blank indents of child and empty. The trees still count as equal,
  // although P's root was never given that text.
  EXPECT_TRUE(Back.GetROOT()->GetNode(1)->IsEqual(P.GetROOT()->GetNode(1), true));
  EXPECT_EQ(Back.GetROOT()->GetNode(1)->GetChildNode(0)->GetText(), "1 < 2");
  TkvNodeSample* Q = Back.GetROOT()->GetNode(1)->GetAttributeByName("q");
  EXPECT_EQ(Q->GetValue(), "a\"b&amp;lt;");

  TkvStringList Lines;
  ASSERT_TRUE(Back.SaveToStrings(Lines));
  // The line break after the last tag does not add an empty sixth line.
  EXPECT_EQ(Lines.Count(), 5);
  EXPECT_EQ(Lines[2], "  <child>1 &lt; 2</child>");

  const std::string File = std::string(KV_TEST_OUTPUT_DIR) + "/xml-writer.xml";
  ASSERT_TRUE(P.SaveToFile(File));
  TkvParser FromFile;
  ASSERT_TRUE(FromFile.LoadFromFile(File));
  EXPECT_TRUE(FromFile.GetROOT()->GetNode(1)->IsEqual(P.GetROOT()->GetNode(1), true));
}

TEST(kvXMLParser, DeclarationsAndUnnamedDocument) {
  TkvParser P;
  P.CreateRootNode("a", false);
  // An empty version is written as it is, while an empty encoding is written as UTF-8. No
  // standalone part appears, unlike in the declaration made by CreateRootNode.
  EXPECT_TRUE(P.AddDeclaration("", ""));
  EXPECT_EQ(P.SaveToString(), "<?xml version=\"\" encoding=\"UTF-8\"?>\r\n<a/>\r\n");
  EXPECT_FALSE(P.AddDeclaration("1.0", "UTF-8"));
  // A document node without a name may stand in the tree but leaves no trace in the output, so the
  // text must equal the one before.
  P.GetROOT()->Add(std::make_unique<TkvNodeDocument>());
  EXPECT_EQ(P.SaveToString(), "<?xml version=\"\" encoding=\"UTF-8\"?>\r\n<a/>\r\n");
}

TEST(kvXMLParser, DocTypeEntities) {
  TkvParser P;
  ASSERT_TRUE(P.LoadFromFile(Data + "entities.xml"));
  // The declaration, the DOCTYPE and the svg element, in this order.
  ASSERT_EQ(P.GetROOT()->Count(), 3);
  auto* DocType = dynamic_cast<TkvNodeDocType*>(P.GetROOT()->GetNode(1));
  ASSERT_NE(DocType, nullptr);
  EXPECT_EQ(DocType->GetValues()->Count(), 2);
  TkvNodeSample* Svg = P.GetROOT()->GetNode(2);
  EXPECT_EQ(Svg->GetAttributeByName("xmlns")->GetValue(), "http://example.com/ns");
  EXPECT_EQ(Svg->GetAttributeByName("width")->GetValue(), "12");
  EXPECT_EQ(Svg->GetText(), "&lt;12");

  // An entity after an element-type declaration becomes that declaration's child.
  ASSERT_TRUE(P.LoadFromString("<!DOCTYPE d [<!ELEMENT d ANY><!ENTITY e \"x\">]><d>&e;</d>"));
  // Such an entity is not applied, so the reference stays in the text as written.
  EXPECT_EQ(P.GetROOT()->GetNode(1)->GetText(), "&e;");
}

TEST(kvXMLParser, EntityBombStopsWithinItsLimits) {
  TkvParser P;
  EXPECT_FALSE(P.LoadFromFile(Data + "bomb.xml"));
  // Looks for "entit" so that the message may say either entity or entities.
  EXPECT_NE(P.GetLastError().find("entit"), std::string::npos) << P.GetLastError();

  // Wide but shallow expansion that passes the size limit.
  std::string Doc = "<!DOCTYPE x [<!ENTITY big \"" + std::string(1000, 'a') + "\">]><x>";
  // 20000 references of 5 characters make about 100 KB of input that would grow to 20,000,000
  // letters without any nesting, so a limit on depth alone would not stop it.
  for (int i = 0; i < 20000; ++i)
    Doc += "&big;";
  Doc += "</x>";
  EXPECT_FALSE(P.LoadFromString(Doc));
  EXPECT_NE(P.GetLastError().find("exceeds"), std::string::npos);
}

TEST(kvXMLParser, EntityExpansionIsBoundedByTheInputSize) {
  // Entity e0 is 100 letters; each one above holds ten of the one below, declared before it
  // (entities apply in the order of their declarations).
  auto Document = [](int Levels, const std::string& Body) {
    std::string Doc = "<!DOCTYPE x [";
    // Each level multiplies by ten: e1 stands for 1,000 letters, e2 for 10,000, e3 for 100,000 and
    // e4 for 1,000,000. So Document(5) with three references would reach 3,000,000 letters and
    // Document(4) with one 100,000.
    for (int i = Levels - 1; i > 0; --i) {
      Doc += "<!ENTITY e" + std::to_string(i) + " \"";
      for (int k = 0; k < 10; ++k)
        Doc += "&e" + std::to_string(i - 1) + ";";
      Doc += "\">";
    }
    Doc += "<!ENTITY e0 \"" + std::string(100, 'a') + "\">";
    return Doc + "]><x>" + Body + "</x>";
  };
  // A document of less than a kilobyte that would expand to megabytes, or to a hundred
  // kilobytes, stops early ...
  TkvParser P;
  for (const std::string& Bomb : {Document(5, "&e4;&e4;&e4;"), Document(4, "&e3;")}) {
    // Keeps the examples small. The limit grows with the input, so a longer document would be
    // allowed more expansion and might load.
    ASSERT_LT(Bomb.size(), 1000u);
    EXPECT_FALSE(P.LoadFromString(Bomb));
    EXPECT_NE(P.GetLastError().find("exceeds"), std::string::npos) << P.GetLastError();
  }
  // ... while a modest expansion loads.
  ASSERT_TRUE(P.LoadFromString(Document(3, "&e2;&e2;")));
  // Two references to e2 at 10,000 letters each.
  EXPECT_EQ(P.GetROOT()->GetNode(1)->GetText(), std::string(20000, 'a'));

  // A large document using many entities (each pass copies all of it) loads.
  std::string Many = "<!DOCTYPE x [";
  for (int i = 0; i < 40; ++i)
    Many += "<!ENTITY n" + std::to_string(i) + " \"v" + std::to_string(i) + "\">";
  // The padding makes each of the 40 replacement passes copy some 200,000 characters, about 8
  // million in all, though the text hardly grows. A limit that counted copied text instead of
  // growth would refuse this document.
  Many += "]><x>" + std::string(200000, ' ');
  for (int i = 0; i < 40; ++i)
    Many += "&n" + std::to_string(i) + ";";
  ASSERT_TRUE(P.LoadFromString(Many + "</x>")) << P.GetLastError();
}

TEST(kvXMLParser, CharacterReferencesAndAttributeSpace) {
  TkvParser P;
  // In t the references give '0', U+0410 and 'J', and &#38;lt; becomes &lt; without a second
  // decoding. In s a literal tab, CR LF pair or LF becomes one blank, while &#10; and &#9; keep
  // the real line feed and tab. In the content, 0, the surrogate D800 and 1114112, one past the
  // last code point, are not allowed characters, and the last three are malformed.
  ASSERT_TRUE(P.LoadFromString("<a t=\"&#48;&#x410;&#X4a;&#38;lt;\" s=\"a\tb\r\nc\nd&#10;e&#9;\">"
                               "x&#65;&#x1F600;y &#0; &#xD800; &#1114112; &#12a; &#; &#x;</a>"));
  TkvNodeSample* A = P.GetROOT()->GetNode(0);
  struct {
    const char* Name;
    std::string Value;
  } Rows[] = {{"t", "0\xD0\x90J&lt;"}, {"s", "a b c d\ne\t"}};
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    ASSERT_NE(A->GetAttributeByName(R.Name), nullptr);
    EXPECT_EQ(A->GetAttributeByName(R.Name)->GetValue(), R.Value);
  }
  // References to characters XML does not allow, or not references at all, stay as text.
  EXPECT_EQ(A->GetText(), "xA\xF0\x9F\x98\x80y &#0; &#xD800; &#1114112; &#12a; &#; &#x;");
}

// Where a load stopped on its error, or first found its markup not well-formed. One parser reads
// them all: a load forgets the place of the one before.
TEST(kvXMLParser, ErrorPlace) {
  std::string Deep;
  // The <= makes one element more than the limit. With one tag on each line, the line of the error
  // is the number of the element that went too far.
  for (int32_t I = 0; I <= TkvParser::MaxNestingDepth; ++I)
    Deep += "<a>\n";
  const struct {
    const char* Case;
    std::string Text;
    // Both count from 1. Where the read stops, the column is one past the last character read: "
    // <c x=" has 7 characters and gives 8. For a stray end tag it is the column where the tag
    // begins.
    int64_t Line, Column; // line 0: none
  } Cases[] = {
      {"cut inside a tag", "<a>\n  <b x=\"1\"/>\n  <c x=", 3, 8},
      {"well-formed", "<a>\n<b/>\n</a>\n", 0, 0},
      // Columns count characters.
      {"cut inside the content", "<a>\r\n\xC3\xBC\xC3\xBC<b>t", 2, 7},
      {"stray end tag", "<a/>\r\n  </z>\n<b/>", 2, 3},
      // The element past the deepest level stops the read once its tag is read.
      {"nested too deep", Deep, TkvParser::MaxNestingDepth + 1, 4},
      {"unbalanced but closed", "<a><b></a></b>", 0, 0},
  };
  TkvParser P;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    // The result is left unchecked because it varies: a stray end tag leaves a place behind
    // although such a text loads.
    P.LoadFromString(C.Text);
    EXPECT_EQ(P.GetErrorPlace().Line, C.Line);
    EXPECT_EQ(P.GetErrorPlace().Column, C.Column);
  }
  // Decoded text: the place counts its characters, not the bytes of the source.
  const std::u16string Wide = u"<a>\n<b>\u00FC";
  // FF FE marks little-endian UTF-16, so the loop below must append the low byte of each unit
  // first.
  std::string Bytes = "\xFF\xFE";
  for (char16_t U : Wide)
    Bytes += {char(U & 0xFF), char(U >> 8)};
  TMemoryStream S(std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
  P.LoadFromStream(S);
  EXPECT_EQ(P.GetErrorPlace().Line, 2);
  // The second line holds the four characters "<b>" and U+00FC, so the place is one past them.
  EXPECT_EQ(P.GetErrorPlace().Column, 5);
}

// A failed load is not an empty one: the outermost element, with what was read below it, stays in
// the tree, so callers have to go by the result and not by the node count.
TEST(kvXMLParser, DeepNestingStopsWithError) {
  std::string Doc;
  for (int i = 0; i < 100000; ++i)
    Doc += "<a>";
  TkvParser P;
  EXPECT_FALSE(P.LoadFromString(Doc));
  EXPECT_FALSE(P.GetLastError().empty());
  EXPECT_EQ(P.GetROOT()->Count(), 1); // what was read is kept
}

namespace {

// Everything the parse gives a node, its descendants included.
void DumpTree(const TkvNodeSample* N, std::string& Out) {
  // A closed element a of class ID 0, with x="1" and no value, text or children, gives its type
  // number followed by "c a=||0[x=1;]()". The brackets are written even when empty, so a node that
  // moved to another level changes the string.
  Out += std::to_string(N->GetNodeType()) + (N->IsClosed() ? "c " : "o ") + N->GetFullName() + "=" +
         N->GetValue() + "|" + N->GetText() + "|" + std::to_string(N->GetClassID()) + "[";
  for (int32_t I = 0; I < N->GetAttributeNodesCount(); ++I)
    Out += N->GetAttribNode(I)->GetFullName() + "=" + N->GetAttribNode(I)->GetValue() + ";";
  Out += "](";
  for (int32_t I = 0; I < N->GetChildNodesCount(); ++I)
    DumpTree(N->GetChildNode(I), Out);
  Out += ")";
}

// The string starts with the result and the error place, so one comparison covers success, place
// and tree together. The error text comes back separately through AError, which may be null.
std::string ParsedTree(std::string_view ADoc, unsigned AThreads, std::string* AError = nullptr,
                       bool APacked = false, int32_t AMaxNesting = TkvParser::MaxNestingDepth) {
  TkvParser P;
  P.RegisterClass("rect", NewTestRect);
  P.SetReadThreads(AThreads);
  P.SetPackAttributes(APacked);
  P.SetMaxNesting(AMaxNesting);
  const bool Ok = P.LoadFromString(ADoc);
  if (AError) *AError = P.GetLastError();
  std::string Out = Ok ? "ok " : "failed ";
  Out += std::to_string(P.GetErrorPlace().Line) + ":" + std::to_string(P.GetErrorPlace().Column);
  for (int32_t I = 0; I < P.GetROOT()->Count(); ++I)
    DumpTree(P.GetROOT()->GetNode(I), Out);
  return Out;
}

// Of the outermost element's children with attributes, those that still hold them packed after a
// packed parse.
std::pair<int32_t, int32_t> PackedChildren(std::string_view ADoc, unsigned AThreads) {
  // Parses anew instead of using ParsedTree, because asking for attributes as nodes ends their
  // packed state. Only counts are asked for here.
  TkvParser P;
  P.SetReadThreads(AThreads);
  P.SetPackAttributes(true);
  P.LoadFromString(ADoc);
  int32_t With = 0, Packed = 0;
  for (int32_t I = 0; I < P.GetROOT()->Count(); ++I)
    if (const TkvNodeSample* N = P.GetROOT()->GetNode(I); N->GetChildNodesCount() > 0)
      for (int32_t J = 0; J < N->GetChildNodesCount(); ++J)
        if (const auto* C = dynamic_cast<const TkvNode*>(N->GetChildNode(J));
            C && C->GetAttributeNodesCount() > 0) {
          ++With;
          // ForEachPackedAttribute returns true while the attributes are packed and false once
          // they are nodes, so adding its result counts the elements still packed.
          Packed += C->ForEachPackedAttribute([](const TkvPackedAttribute&) { return true; });
        }
  return {With, Packed};
}

} // namespace

// A long content is cut into pieces where elements start lines. Cuts that fall inside markup
// (elements over several lines, comments, CDATA, values with line ends, deep nesting, an early
// end tag, an open element, a cut file) must leave the tree as one thread reads it.
TEST(kvXMLParser, ContentReadInPiecesGivesTheOneThreadTree) {
  // Several of these have a line that starts with '<' but not with an element of the outer
  // content: inside a comment, a CDATA section or a quoted value. A cut made there on looks alone
  // would split the markup.
  const char* Traps[] = {"<path d=\"M0 0 l8 0\" fill=\"#1a2b3c\"/>\n",
                         "<g id=\"g\">\n<rect x=\"1\"/>\n<b>t<c/>u\n</b>\n</g>after\n",
                         "<!--\n<a b=\"1\"/>\n-->\n",
                         "<style><![CDATA[\n<x>\n]]></style>\n",
                         "<p d=\"M0 0\n<b 1\"/>\n",
                         "x &amp; y<i/>\n  z\n",
                         "< >\n"};
  // The case above 100 KB runs through all the traps and also checks packing and a cut file. The
  // smaller ones repeat the plain first line, so that Middle is their one irregular part.
  struct TCase {
    const char* Name;
    size_t Bytes;
    std::string Middle; // once, past the first cut
    int32_t MaxNesting = TkvParser::MaxNestingDepth;
    int32_t Levels = 0; // of elements nested in the middle
  } Cases[] = {{"traps", 200 << 10, ""},
               {"early end tag", 80 << 10, "</svg>\n"},
               {"open element", 80 << 10, "<g>\n"},
               {"nesting too deep", 80 << 10, "", TkvParser::MaxNestingDepth,
                TkvParser::MaxNestingDepth + 10},
               // The pieces' parsers keep the reading parser's own limit.
               {"nesting past the parser's own limit", 80 << 10, "", 8, 12}};
  // Not const, because the nested levels are appended to the case's Middle.
  for (TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (int I = 0; I < C.Levels; ++I)
      C.Middle += "<a>\n";
    std::string Doc = "<?xml version=\"1.0\"?>\n<svg>\n";
    for (size_t I = 0; Doc.size() < C.Bytes; ++I) {
      // Puts Middle in near three quarters of the size, at 61440 of 81920 bytes for the 80 KB
      // cases. The 64-byte window is wider than the 37-byte line repeated there, so it cannot be
      // stepped over.
      if (Doc.size() < C.Bytes * 3 / 4 && Doc.size() + 64 >= C.Bytes * 3 / 4) Doc += C.Middle;
      Doc += C.Bytes > (100 << 10) ? Traps[I % std::size(Traps)] : Traps[0];
    }
    Doc += "</svg>\n";
    std::string ErrorOne;
    // The one-thread parse is the reference. Its error text is checked once against the case's own
    // limit, and the threaded runs then only have to equal it.
    const std::string One = ParsedTree(Doc, 1, &ErrorOne, false, C.MaxNesting);
    EXPECT_EQ(ErrorOne, C.Levels == 0 ? ""
                                      : "XML elements nested deeper than " +
                                            std::to_string(C.MaxNesting) + " levels");
    // Two threads: one helper, and pieces the reading thread reads itself.
    for (unsigned Threads : {2u, 7u}) {
      SCOPED_TRACE(Threads);
      std::string ErrorMany, ErrorPacked;
      EXPECT_EQ(ParsedTree(Doc, Threads, &ErrorMany, false, C.MaxNesting), One);
      EXPECT_EQ(ErrorMany, ErrorOne);
      // The pieces' parsers pack as the reading thread's does.
      EXPECT_EQ(ParsedTree(Doc, Threads, &ErrorPacked, true, C.MaxNesting), One);
      EXPECT_EQ(ErrorPacked, ErrorOne);
      if (C.Bytes > (100 << 10)) {
        const auto [With, Packed] = PackedChildren(Doc, Threads);
        // Makes sure that there was something to count; otherwise 0 packed of 0 would pass below.
        EXPECT_GT(With, 1000);
        EXPECT_EQ(Packed, With);
        // Drops the last quarter and with it the end tag of svg, so the outermost element stays
        // open. What the tree should be is left to the one-thread parse.
        const std::string Cut = Doc.substr(0, Doc.size() * 3 / 4 + 3);
        EXPECT_EQ(ParsedTree(Cut, Threads), ParsedTree(Cut, 1));
      }
    }
  }
}

// Packed attributes must read, compare and write back as the nodes the parser made before.
TEST(kvXMLParser, PackedAttributesGiveTheNodeTree) {
  // The texts cover character references and blanks in values, attributes without a value, an
  // unclosed quote, a repeated NodeValue, an entity, a registered class, nested elements and a tag
  // cut off by the end of the input.
  const char* Docs[] = {
      "<a t=\"&#48;&#x410;&amp;lt;\" s=\"a\tb\r\nc\nd&#10;e\" u=\"&amp;\tx\"/>",
      "<e w abc=\"\" q = '1' x:y=\"2\" xmlns:x=\"u\">t</e>",
      "<e a=\"xyz b='2'/>",
      "<e NodeValue=\"v\" a=\"1\" NodeValue=\"w\"/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE r [<!ENTITY e \"E\">]><r a=\"&e;\"/>",
      "<r><rect x=\"1\" y=\"2\"/><g a=\"1\"><b c=\"2\"/></g></r>",
      "<r a=\"1\"",
  };
  for (const char* Doc : Docs) {
    SCOPED_TRACE(Doc);
    std::string Error, ErrorPacked;
    EXPECT_EQ(ParsedTree(Doc, 1, &ErrorPacked, true), ParsedTree(Doc, 1, &Error));
    EXPECT_EQ(ErrorPacked, Error);
    TkvParser Nodes, Packed;
    Packed.SetPackAttributes(true);
    // The results are not checked here, since the strings compared above already begin with "ok "
    // or "failed ".
    Nodes.LoadFromString(Doc);
    Packed.LoadFromString(Doc);
    // Comes before the comparison of nodes, so that the writer meets the attributes while nothing
    // has yet asked for them as nodes.
    EXPECT_EQ(Packed.SaveToString(), Nodes.SaveToString());
    ASSERT_EQ(Packed.GetROOT()->Count(), Nodes.GetROOT()->Count());
    for (int32_t I = 0; I < Nodes.GetROOT()->Count(); ++I)
      EXPECT_TRUE(Packed.GetROOT()->GetNode(I)->IsEqual(Nodes.GetROOT()->GetNode(I), true));
  }
}

TEST(kvXMLParser, PackedAttributesAreReadWithoutNodes) {
  TkvParser P;
  P.SetPackAttributes(true);
  ASSERT_TRUE(P.LoadFromString("<e a=\"1\" x:Id=\"&amp;\" c/>"));
  TkvNode* E = Element(P.GetROOT()->GetNode(0));
  ASSERT_NE(E, nullptr);
  // Holds a copy of the pointer E, so it stays with this first element even when E is set again.
  // It must not be called after the next load.
  const auto Packed = [E] {
    std::string Out;
    const bool Was = E->ForEachPackedAttribute([&Out](const TkvPackedAttribute& A) {
      // A packed attribute keeps its prefix and name as indexes into the interned names, which
      // have to be resolved to get text.
      Out += GetInternedNodeName(A.PrefixIndex) + ":" + GetInternedNodeName(A.NameIndex) +
             (A.HasValue ? "=" + std::string(A.Value) : "") + ";";
      return true;
    });
    return Was ? Out : "nodes";
  };
  // An empty prefix leaves just the colon. c has no value at all, so no '=' follows it, which
  // tells it apart from an attribute with an empty value.
  EXPECT_EQ(Packed(), ":a=1;x:Id=&;:c;");
  // Counts, misses and values leave them packed.
  EXPECT_EQ(E->GetAttributeNodesCount(), 3);
  EXPECT_EQ(E->GetAttributeByName("zz"), nullptr);
  std::string Value;
  // Names match without regard to case and without the prefix, so "ID" finds x:Id, while the
  // prefix "x" alone finds nothing.
  EXPECT_TRUE(E->FindAttributeValue("ID", Value));
  EXPECT_EQ(Value, "&");
  EXPECT_FALSE(E->FindAttributeValue("x", Value));
  EXPECT_EQ(Packed(), ":a=1;x:Id=&;:c;");
  // Asked as a node, they become nodes, owned by the element, and stay so.
  TkvNodeSample* A = E->GetAttributeByName("A");
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->GetOwner(), E);
  EXPECT_EQ(A->GetValue(), "1");
  EXPECT_EQ(E->GetAttribNode(1)->GetFullName(), "x:Id");
  // The missing value of c survives the change to nodes as an undefined type rather than an empty
  // string.
  EXPECT_EQ(E->GetAttribNode(2)->GetValueData()->GetDataType(), dtUndefined);
  EXPECT_EQ(Packed(), "nodes");
  EXPECT_TRUE(E->FindAttributeValue("id", Value));
  EXPECT_EQ(Value, "&");

  // Added and removed attributes come after and go from the packed ones.
  ASSERT_TRUE(P.LoadFromString("<e a=\"1\" b=\"2\"/>"));
  E = Element(P.GetROOT()->GetNode(0));
  E->AddAttribNV("n", "3");
  ASSERT_EQ(E->GetAttributeNodesCount(), 3);
  EXPECT_EQ(E->GetAttribNode(0)->GetName(), "a");
  EXPECT_EQ(E->GetAttribNode(2)->GetName(), "n");
  EXPECT_TRUE(E->RemoveAttributeByName("b", true));
  EXPECT_EQ(E->GetAttributeNodesCount(), 2);

  // A copy of a packed node holds the same attributes; freed, none are left.
  ASSERT_TRUE(P.LoadFromString("<e a=\"1\" b=\"2\"/>"));
  E = Element(P.GetROOT()->GetNode(0));
  TkvNode Copy;
  Copy.Assign(*E);
  EXPECT_TRUE(Copy.IsEqual(E, true));
  EXPECT_EQ(Copy.GetAttributeByName("b")->GetValue(), "2");
  E->FreeAttributes();
  EXPECT_EQ(E->GetAttributeNodesCount(), 0);
  // Value still holds text from an earlier lookup, so a miss has to be told by the result.
  EXPECT_FALSE(E->FindAttributeValue("a", Value));
  // Freeing the source's attributes must not touch the copy, which needs its own.
  EXPECT_EQ(Copy.GetAttributeNodesCount(), 2);
}

TEST(kvXMLParser, StopRequestEndsAPieceRead) {
  std::string Doc = "<svg>\n";
  while (Doc.size() < (size_t(100) << 10))
    Doc += "<a x=\"1\"/>\n";
  TkvParser P;
  P.SetReadThreads(4);
  int32_t Calls = 0;
  // Asks to stop from the 21st call on. The document holds about 9,300 elements, so fewer than 100
  // children shows that the pieces heed the request too and do not run to their ends.
  P.SetStopRead([&Calls] { return ++Calls > 20; });
  P.LoadFromString(Doc + "</svg>");
  ASSERT_EQ(P.GetROOT()->Count(), 1);
  EXPECT_LT(P.GetROOT()->GetNode(0)->GetChildNodesCount(), 100);
}

TEST(kvXMLParser, ProgressStopAndDebugInfo) {
  std::string Doc = "<r>\n";
  for (int i = 0; i < 200; ++i)
    Doc += "  <i n=\"" + std::to_string(i) + "\"/>\n";
  Doc += "</r>";
  TkvParser P;
  int Starts = 0, Ends = 0, Running = 0;
  P.SetOnProgress([&](TProgressStage S, int32_t, int32_t) {
    Starts += S == psStarting;
    Ends += S == psEnding;
    Running += S == psRunning;
  });
  P.SetDebugInfo(true);
  ASSERT_TRUE(P.LoadFromString(Doc));
  EXPECT_EQ(Starts, 1);
  EXPECT_EQ(Ends, 1);
  EXPECT_GT(Running, 5);
  // At most 21 reports for 200 items: progress comes in coarse steps, not once for each node.
  EXPECT_LE(Running, 21);
  TkvNodeSample* Item = P.GetROOT()->GetNode(0)->GetChildNode(1);
  // Positions count from 1. The second item stands on the third line, after <r> and the first
  // item, behind two blanks.
  EXPECT_EQ(Item->GetPosition().Y, 3);
  EXPECT_EQ(Item->GetPosition().X, 3);

  int Calls = 0;
  P.SetStopRead([&] { return ++Calls > 50; });
  // A stop is not a failure: the load returns true and keeps the partial tree, so Stopped is what
  // tells it from a complete one.
  EXPECT_TRUE(P.LoadFromString(Doc));
  EXPECT_TRUE(P.Stopped());
  EXPECT_LT(P.GetROOT()->GetNode(0)->GetChildNodesCount(), 60);
}

TEST(kvXMLParser, LoadFromFileKeepsCurrentFolder) {
  const auto Before = std::filesystem::current_path();
  // The base folder is set only while a load runs, so the probe copies it in AfterParse; once
  // LoadFromFile has returned it is empty again.
  class TFolderProbe : public TkvParser {
  public:
    std::string Seen;
    void AfterParse() override { Seen = GetBaseFolder(); }
  } P;
  ASSERT_TRUE(P.LoadFromFile(Data + "unquoted.xml"));
  EXPECT_EQ(std::filesystem::current_path(), Before);
  EXPECT_EQ(P.Seen, Data);
  EXPECT_TRUE(P.GetBaseFolder().empty());
  // A file that cannot be opened throws, while bad content is reported by a false result, so
  // callers have to handle both.
  EXPECT_THROW(P.LoadFromFile(Data + "no-such-file.xml"), EFOpenError);
}

TEST(kvXMLParser, DwfManifest) {
  const auto Package = kvtest::CorpusFile("dwf/underlay.dwf");
  ASSERT_FALSE(Package.empty());
  TkvUnzipFile Zip;
  Zip.LoadFromFile(Package.string());
  const int32_t Index = Zip.GetFileIndexFromFileName("manifest.xml");
  ASSERT_GE(Index, 0);
  TMemoryStream Manifest;
  ASSERT_TRUE(Zip.ExtractFile(Index, Manifest));
  // Starts the parse at the first extracted byte, wherever the extraction left the position.
  Manifest.SetPosition(0);
  TkvParser P;
  ASSERT_TRUE(P.LoadFromStream(Manifest));
  ASSERT_EQ(P.GetROOT()->Count(), 1);
  TkvNode* M = Element(P.GetROOT()->GetNode(0));
  EXPECT_EQ(M->GetFullName(), "dwf:Manifest");
  EXPECT_EQ(M->GetAttributeByName("version")->GetValueAsDouble(), 6.0);
  std::vector<std::string> Kids;
  for (TkvNodeSample* C : M->GetChildsEnumerable())
    Kids.push_back(C->GetName());
  EXPECT_EQ(Kids, (std::vector<std::string>{"Interfaces", "Properties", "Sections"}));
  std::vector<TkvNodeSample*> Sections;
  // Collects the matches from all levels below the root. The pointers belong to P's tree and are
  // good as long as that tree is.
  TkvParser::FindNodeByName("Section", P.GetROOT(), &Sections);
  ASSERT_EQ(Sections.size(), 2u);
  EXPECT_EQ(Sections[1]->GetAttributeByName("title")->GetValue(), "Underlay_R2013-Model");
  std::vector<TkvNodeSample*> Resources;
  TkvParser::FindNodeByName("Resource", P.GetROOT(), &Resources);
  EXPECT_GE(Resources.size(), 3u);
  for (TkvNodeSample* R : Resources)
    EXPECT_TRUE(R->HasAttribute("href"));
}

TEST(kvXMLParser, CorpusSvgFiles) {
  int Files = 0;
  for (const std::filesystem::path& Path : kvtest::CorpusFiles("svg", {".svg"})) {
    const std::filesystem::directory_entry E(Path);
    ++Files;
    TkvParser P;
    EXPECT_TRUE(P.LoadFromFile(E.path().string())) << E.path() << ": " << P.GetLastError();
    // Every file has one svg element at the top level (its own or one of its entities').
    std::vector<TkvNodeSample*> Svgs;
    int TopSvg = 0;
    for (TkvNodeSample* N : TkvNodeEnumerator(P.GetROOT()))
      TopSvg += N->GetNodeType() == ntElement && N->GetName() == "svg";
    EXPECT_LE(TopSvg, 1) << E.path();
    // The writer's text reads back into an equal tree.
    TkvParser Back;
    ASSERT_TRUE(Back.LoadFromString(P.SaveToString())) << E.path();
    // An ASSERT, because the loop below uses P's indexes on both trees.
    ASSERT_EQ(Back.GetROOT()->Count(), P.GetROOT()->Count()) << E.path();
    for (int32_t i = 0; i < P.GetROOT()->Count(); ++i) {
      if (P.GetROOT()->GetNode(i)->GetNodeType() == ntElement) { // a DOCTYPE is written in short
        EXPECT_TRUE(Back.GetROOT()->GetNode(i)->IsEqual(P.GetROOT()->GetNode(i), true)) << E.path();
      }
    }
  }
  // Without this, a missing or empty corpus would run the loop zero times and pass.
  EXPECT_GT(Files, 100);
}

TEST(kvXMLParser, CorpusSvgExpectedTree) {
  const auto File = kvtest::CorpusFile("svg/shapes/rect/cap-values.svg");
  ASSERT_FALSE(File.empty());
  TkvParser P;
  ASSERT_TRUE(P.LoadFromFile(File.string()));
  ASSERT_EQ(P.GetROOT()->Count(), 1);
  TkvNode* Svg = Element(P.GetROOT()->GetNode(0));
  EXPECT_EQ(Svg->GetName(), "svg");
  EXPECT_EQ(Svg->GetAttributeByTagID(idViewBox)->GetValue(), "0 0 200 200");
  EXPECT_EQ(Svg->GetAttributeByName("font-size")->GetValueAsInt(), 64);
  std::vector<std::string> Kids;
  for (TkvNodeSample* C : Svg->GetChildsEnumerable())
    Kids.push_back(C->GetName());
  // Comments count as children and appear here under the name Comment, while text between the
  // elements adds no child.
  EXPECT_EQ(Kids, (std::vector<std::string>{"title", "rect", "Comment", "rect"}));
  EXPECT_EQ(Svg->GetChildNode(0)->GetText(), "`cap` values (SVG 2)");
  EXPECT_EQ(Svg->GetChildNode(2)->GetValue(), " image frame ");
  // A miss gives null. The names passed to FindNode here, rect1 and frame, are not among the
  // element names listed above, whereas FindNodeByName is given element names.
  TkvNodeSample* Rect = TkvParser::FindNode("rect1", P.GetROOT());
  ASSERT_NE(Rect, nullptr);
  EXPECT_EQ(Rect->GetAttributeByTagID(idWidth)->GetValueAsDouble(), 20);
  EXPECT_EQ(Rect->GetAttributeByTagID(idFill)->GetValue(), "green");
  EXPECT_EQ(ParseSVGColor(Rect->GetAttributeByTagID(idFill)->GetValue()), clGreen);
  EXPECT_EQ(TkvParser::FindNode("frame", P.GetROOT())->GetAttributeByName("stroke")->GetValue(),
            "black");
  // The root's text is the indentation of its children's lines; line breaks are dropped.
  EXPECT_EQ(Svg->GetText().find('\n'), std::string::npos);
}
