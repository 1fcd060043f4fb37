/*
 * Checks a tree of named nodes: finding, releasing, renaming, copying and comparing them, and
 * reading their text or value as typed data. It also writes lists of numbers, points and pointers
 * as text or XML attributes and reads them back. Lists and parents own the nodes added to them;
 * the tests keep raw pointers only to check identity, so those hold only while the owner or the
 * released vector lives. Several cases run both with and without the name index, or on both text
 * and value, because the two ways must give the same answers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/kvLists.h"
#include "foundation/kvListsCollection.h"
#include "foundation/kvListsXML.h"
#include "foundation/kvXMLParser.h"
#include "platform/Exception.h"

TEST(kvXMLNodes, ListFindsOnlyElementsAndAttributesByName) {
  for (bool Indexed : {false, true}) {
    auto L = TkvNodeList::CreateNodeList(Indexed);
    // The comment node is in the list but must not turn up under the name "Comment", whether the
    // list uses its index or not.
    L->Add(std::make_unique<TkvNodeComment>());
    EXPECT_EQ(L->GetNodeByName("Comment"), nullptr);
    auto E = std::make_unique<TkvNode>();
    E->SetName("Item");
    TkvNodeSample* Item = L->Add(std::move(E));
    EXPECT_EQ(L->GetNodeByName("item"), Item);
    // The rule changes while the list already holds a node, so an index must not go on answering
    // by the old, case-blind rule.
    L->SetCaseSensitivity(true);
    EXPECT_EQ(L->GetNodeByName("item"), nullptr);
    EXPECT_EQ(L->GetNodeByName("Item"), Item);
  }
}

// The nodes handed over are the list's, in order, and the list (and its index) forgets them.
TEST(kvXMLNodes, ReleasedNodesLeaveTheListEmpty) {
  for (bool Indexed : {false, true}) {
    auto L = TkvNodeList::CreateNodeList(Indexed);
    std::vector<TkvNodeSample*> Added;
    for (const char* Name : {"a", "b", "a"}) {
      auto E = std::make_unique<TkvNode>();
      E->SetName(Name);
      Added.push_back(L->Add(std::move(E)));
    }
    // The released vector keeps the nodes alive during the checks below. An index that still held
    // "a" would therefore return a valid pointer, and the comparison with nullptr would catch it.
    const std::vector<std::unique_ptr<TkvNodeSample>> Nodes = L->ReleaseNodes();
    ASSERT_EQ(Nodes.size(), Added.size());
    for (size_t I = 0; I < Nodes.size(); ++I)
      EXPECT_EQ(Nodes[I].get(), Added[I]);
    EXPECT_EQ(L->Count(), 0);
    EXPECT_EQ(L->GetNodeByName("a"), nullptr);
    // Usable again.
    auto E = std::make_unique<TkvNode>();
    E->SetName("a");
    TkvNodeSample* A = L->Add(std::move(E));
    EXPECT_EQ(L->GetNodeByName("a"), A);
  }
}

TEST(kvXMLNodes, RenamingKeepsTheIndexCurrent) {
  TkvNode E;
  TkvNodeAttrib* A = E.AddAttribNV("old", "1");
  // The index is switched on while the attribute is still called "old", so SetName has to move an
  // existing entry. Otherwise the old name would still be found and the new one would not.
  E.GetAttributes()->SetQwickFind(true);
  A->SetName("new");
  EXPECT_EQ(E.GetAttributeByName("new"), A);
  EXPECT_EQ(E.GetAttributeByName("old"), nullptr);
  EXPECT_TRUE(E.RemoveAttributeByName("new", true));
  EXPECT_FALSE(E.HasAttribute("new"));
}

TEST(kvXMLNodes, NodeByAttribValueSkipsChildrenWithoutIt) {
  TkvNode E;
  E.AddChildNV("p");
  E.AddChildNV("p")->AddAttribNV("k", "V");
  TkvNode* Want = E.AddChildNV("p");
  Want->AddAttribNV("k", "v");
  // The last argument asks for an exact match of case: with true "V" is passed over and the third
  // child is found, with false the second child already matches. The first child has no "k" and is
  // skipped in both searches.
  EXPECT_EQ(E.GetNodeByAttribValue("p", "k", "v", true), Want);
  EXPECT_EQ(E.GetNodeByAttribValue("", "k", "v", false), E.GetChildNode(1));
  EXPECT_EQ(E.GetNodeByAttribValue("q", "k", "v", false), nullptr);
}

TEST(kvXMLNodes, FindByNameCollectsDescendantsOnly) {
  TkvParser P;
  ASSERT_TRUE(P.LoadFromString("<a><a><b><a/></b></a></a><a/>"));
  std::vector<TkvNodeSample*> Found;
  TkvNodeSample* First = TkvParser::FindNodeByName("a", P.GetROOT(), &Found);
  // Four elements are called "a", but only two are reported, and the first of them is the child of
  // the outer one. The outer element is not part of its own result.
  ASSERT_EQ(Found.size(), 2u);
  EXPECT_EQ(First, P.GetROOT()->GetNode(0)->GetChildNode(0));
  // The limit of 1 ends the search at the first match. Found drops from two entries to one, so the
  // call replaces earlier contents instead of adding to them.
  EXPECT_EQ(TkvParser::FindNodeByName("a", P.GetROOT(), &Found, 1), First);
  EXPECT_EQ(Found.size(), 1u);

  std::vector<const TkvNodeSample*> Tree;
  TkvNode Probe;
  Probe.SetName("b");
  TkvNodeSample* B = P.FindEqualNode(nullptr, &Probe, {}, &Tree);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetName(), "b");
  EXPECT_EQ(Tree.size(), 2u);
  EXPECT_EQ(P.FindEqualNode(nullptr, nullptr, {}, nullptr), nullptr);
}

TEST(kvXMLNodes, CompareIgnoresCase) {
  TkvNode A, B;
  A.SetName("Rect");
  A.SetValue("Green");
  B.SetName("rect");
  B.SetValue("GREEN");
  EXPECT_EQ(A.Compare(&B, true), 0);
  B.AddAttribNV("x", "1");
  // Name and value are equal apart from case, so the extra attribute decides: the node without it
  // is the lesser one, and swapping the two sides turns -1 into 1.
  EXPECT_EQ(A.Compare(&B, true), -1);
  EXPECT_EQ(B.Compare(&A, true), 1);
  TkvNodeComment C;
  EXPECT_EQ(A.Compare(&C, true), 1);
}

TEST(kvXMLNodes, AssignIsADeepIndependentCopy) {
  auto Src = std::make_unique<TkvNode>();
  Src->SetFullName("svg:g");
  Src->AddAttribNV("xlink:href", "#a");
  Src->AddChildNV("c", "v")->SetText("t");
  TkvNode Copy;
  Copy.Assign(*Src);
  // The source is destroyed before the checks, so a copy that still pointed into it would fail
  // here. The copied attribute must also name the copy as its owner.
  Src.reset();
  ASSERT_EQ(Copy.GetAttributeNodesCount(), 1);
  EXPECT_EQ(Copy.GetAttribNode(0)->GetFullName(), "xlink:href");
  EXPECT_EQ(Copy.GetAttribNode(0)->GetOwner(), &Copy);
  EXPECT_EQ(Copy.GetChildNode(0)->GetText(), "t");
  EXPECT_EQ(Copy.GetFullName(), "svg:g");
}

TEST(kvXMLNodes, TypedAccessors) {
  TkvNode E;
  E.SetTextAsFPoint({1, 2, 3});
  EXPECT_EQ(E.GetText(), "1,2,3");
  E.SetValueAsStr("true");
  EXPECT_TRUE(E.GetValueAsBool());
  TkvNodeComment C;
  // On a comment node the Boolean read throws while the double read gives 0, so callers cannot
  // treat the two alike.
  EXPECT_THROW(C.GetTextAsBool(), EConvertError);
  EXPECT_EQ(C.GetTextAsDouble(), 0);
  C.SetTextAsInt(5); // no text on a comment: nothing happens
  EXPECT_EQ(C.GetText(), "");
  E.SetValueAsStr("50%");
  EXPECT_EQ(E.GetUnitsOfMeasurements(), umPR);
  TkvStringList Lines;
  Lines.Add("a=1");
  Lines.Add("=2");
  Lines.Add("b=");
  // "=2" has no name and is skipped, while "b=" counts with an empty value, which makes two of
  // three lines.
  EXPECT_EQ(E.AddAttribs(&Lines), 2);
  int Count = 0;
  for (TkvNodeSample* A : E.GetAttributesEnumerable())
    Count += A != nullptr;
  EXPECT_EQ(Count, 2);
}

TEST(kvListsXML, TextForms) {
  TkvDoubleList D;
  D.AppendArray({1.5, 2, 0.1});
  EXPECT_EQ(ToStr(D), "1.5|2|0.1");
  TkvDoubleList D2;
  // FromStr returns the number of items read and replaces what the list held, so the count goes
  // from 3 to 0 in the next call.
  EXPECT_EQ(FromStr(D2, ToStr(D)), 3);
  EXPECT_TRUE(D2.IsEqual(&D));
  EXPECT_EQ(FromStr(D2, ""), 0);
  EXPECT_EQ(D2.GetCount(), 0);

  TFPointList P;
  P.Add({1.5, 2, 0});
  // A point in a list keeps its zero Z, unlike a single TkvData, which writes {1, 2, 0} as "1,2".
  EXPECT_EQ(ToStr(P), "1.5,2,0");
  TFPointList P2;
  // A coordinate that is not a number reads as 0 and the point is kept, so "x,3" becomes {0, 3,
  // 0}.
  FromStr(P2, "1.5,2,0|x,3");
  ASSERT_EQ(P2.GetCount(), 2);
  EXPECT_EQ(P2[0], (TFPoint{1.5, 2, 0}));
  EXPECT_EQ(P2[1], (TFPoint{0, 3, 0}));

  TkvSingleList S;
  S.AppendArray({0.1f, 1e-7f});
  EXPECT_EQ(ToStr(S), "0.1|1e-07");
  TkvSingleList S2;
  FromStr(S2, ToStr(S));
  EXPECT_TRUE(S2.IsEqual(&S));

  int Object = 0;
  TkvPointerList Ptr;
  Ptr.Add(&Object);
  TkvPointerList Ptr2;
  FromStr(Ptr2, ToStr(Ptr));
  EXPECT_EQ(Ptr2[0], &Object);
}

TEST(kvListsXML, XMLForms) {
  TkvIntegerList I;
  I.AppendArray({3, 1, 2});
  TkvNode N;
  ASSERT_TRUE(ToXML(I, &N));
  EXPECT_EQ(N.GetAttributeByName("Type")->GetValue(), "Integer");
  EXPECT_EQ(N.GetAttributeByName("Count")->GetValue(), "3");
  EXPECT_EQ(N.GetAttributeByName("Values")->GetValue(), "3|1|2");
  TkvIntegerList Back;
  ASSERT_TRUE(FromXML(Back, &N));
  EXPECT_TRUE(Back.IsEqual(&I));

  TkvCollection C;
  TkvNode Empty;
  // A collection has no such XML form: the call answers false and adds no attributes to the node.
  // A comment node as the target is refused as well.
  EXPECT_FALSE(ToXML(C, &Empty));
  EXPECT_EQ(Empty.GetAttributeNodesCount(), 0);
  TkvNodeComment NotElement;
  EXPECT_FALSE(ToXML(I, &NotElement));

  TkvParser P;
  // Count claims 999999999 items but three follow. Memory has to follow the items really present,
  // which the capacity limit of 16 below checks.
  ASSERT_TRUE(P.LoadFromString("<l Type=\"double\" Count=\"999999999\"><i v=\"2.5\"/><i v=\"1\"/>"
                               "<i v=\"2.5\"/></l>"));
  TkvDoubleList D;
  // Sorting and the duplicate rule are set before loading, so they apply to each item read: 2.5,
  // 1, 2.5 ends as 1, 2.5.
  D.SetSorted(true);
  D.SetDuplicates(dupIgnore);
  ASSERT_TRUE(FromXML(D, P.GetROOT()->GetNode(0)));
  ASSERT_EQ(D.GetCount(), 2);
  EXPECT_EQ(D[0], 1);
  EXPECT_LE(D.GetCapacity(), 16);
  TkvInt64List Wrong;
  Wrong.Add(7);
  // The type in the XML is "double", so a list of 64-bit integers refuses it and keeps the 7 it
  // already held.
  EXPECT_FALSE(FromXML(Wrong, P.GetROOT()->GetNode(0)));
  EXPECT_EQ(Wrong.GetCount(), 1);
}

// Text read from a document turns into the type its reader asks for, on the element's text and
// on an attribute's value alike.
TEST(kvXMLNodes, TypedReadsOfDocumentText) {
  // The flag given to Check selects the side to read: true for the text of an element, false for
  // the value of an attribute.
  struct TRow {
    const char* Text;
    std::function<void(TkvNodeSample&, bool)> Check;
  };
  const TRow Rows[] = {
      {"true",
       [](TkvNodeSample& N, bool T) { EXPECT_TRUE(T ? N.GetTextAsBool() : N.GetValueAsBool()); }},
      {"FALSE",
       [](TkvNodeSample& N, bool T) { EXPECT_FALSE(T ? N.GetTextAsBool() : N.GetValueAsBool()); }},
      // Only the words are Booleans; digits are numbers.
      {"1",
       [](TkvNodeSample& N, bool T) {
         // The failed Boolean read has to leave the text untouched, or the integer read after it
         // could not give 1.
         EXPECT_THROW(T ? N.GetTextAsBool() : N.GetValueAsBool(), EConvertError);
         EXPECT_EQ(T ? N.GetTextAsInt() : N.GetValueAsInt(), 1);
       }},
      {"0",
       [](TkvNodeSample& N, bool T) {
         EXPECT_THROW(T ? N.GetTextAsBool() : N.GetValueAsBool(), EConvertError);
         EXPECT_EQ(T ? N.GetTextAsInt64() : N.GetValueAsInt64(), 0);
       }},
      {"-2.5", [](TkvNodeSample& N,
                  bool T) { EXPECT_EQ(T ? N.GetTextAsDouble() : N.GetValueAsDouble(), -2.5); }},
      {"9876543210",
       [](TkvNodeSample& N, bool T) {
         EXPECT_EQ(T ? N.GetTextAsInt64() : N.GetValueAsInt64(), 9876543210);
       }},
      {"1F", [](TkvNodeSample& N,
                bool T) { EXPECT_EQ(T ? N.GetTextAsHandle() : N.GetValueAsHandle(), 0x1Fu); }},
      {"#FF8000",
       [](TkvNodeSample& N, bool T) {
         // The text has red first, while TColor keeps red in the lowest byte: FF, 80, 00 becomes
         // 0x0080FF.
         EXPECT_EQ((T ? N.GetTextData() : N.GetValueData())->GetValueAsColor(), TColor(0x0080FF));
       }},
      {"1.5,-2,3",
       [](TkvNodeSample& N, bool T) {
         TFPoint P = T ? N.GetTextAsFPoint() : N.GetValueAsFPoint();
         EXPECT_EQ(P.X, 1.5);
         EXPECT_EQ(P.Y, -2);
         EXPECT_EQ(P.Z, 3);
       }},
      {"1,2,3,4",
       [](TkvNodeSample& N, bool T) {
         TF2DRect R = T ? N.GetTextAsF2DRect() : N.GetValueAsF2DRect();
         EXPECT_EQ(R.Left, 1);
         EXPECT_EQ(R.Bottom, 4);
       }},
      {"1,2,0,3,4",
       [](TkvNodeSample& N, bool T) {
         // Five numbers fill Left, Top, the first Z, Right and Bottom, so Right is the fourth one.
         // The missing sixth leaves Z2 at 0.
         TFRect R = T ? N.GetTextAsFRect() : N.GetValueAsFRect();
         EXPECT_EQ(R.Right, 3);
         EXPECT_EQ(R.Z2, 0);
       }},
  };
  for (const TRow& Row : Rows)
    for (bool AsText : {true, false}) {
      SCOPED_TRACE(std::string(Row.Text) + (AsText ? " text" : " value"));
      // Fresh nodes are made for each run, since a typed read can change the kind the node stores.
      TkvNode E;
      TkvNodeAttrib A;
      if (AsText)
        E.SetText(Row.Text);
      else
        A.SetValue(Row.Text);
      Row.Check(AsText ? static_cast<TkvNodeSample&>(E) : A, AsText);
    }
  // A node without the data object reads zeros and writes nothing.
  TkvNodeAttrib NoText;
  EXPECT_EQ(NoText.GetTextAsPointer(), nullptr);
  EXPECT_EQ(NoText.GetTextAsHandle(), 0u);
  NoText.SetTextAsDouble(4);
  EXPECT_EQ(NoText.GetTextAsDouble(), 0);
}
