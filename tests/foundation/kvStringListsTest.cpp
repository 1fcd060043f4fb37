/*
 * Covers string collation and the list classes built around it: sorted and unsorted lists,
 * name=value lines, line and delimiter parsing, and the named list that carries a type with each
 * line. Sorted lists choose the position themselves and are searched by the current case rule, so
 * many checks compare the index returned with the order the collation implies. Objects attached to
 * lines are plain pointers that FreeStringsObjects releases on request.
 */
#include <gtest/gtest.h>

#include "foundation/kvStringLists.h"
#include "foundation/kvStringListsCollate.h"
#include "platform/Exception.h"

TEST(StringListCollate, CodePointOrderAndFolding) {
  // With case respected, "B" (0x42) precedes "a" (0x61); with case folded, the next check orders
  // the letters b and a instead.
  EXPECT_LT(kvCollate("B", "a", true), 0);
  EXPECT_GT(kvCollate("b", "A", false), 0);
  EXPECT_EQ(kvCollate("ÄBC", "äbc", false), 0);
  EXPECT_EQ(kvCollate("ПРИВЕТ", "привет", false), 0);
  EXPECT_NE(kvCollate("ПРИВЕТ", "привет", true), 0);
  EXPECT_LT(kvCollate("z", "é", true), 0); // code points above ASCII sort after it
  EXPECT_LT(kvCollate("ab", "abc", false), 0);
  EXPECT_EQ(kvCollate("ΣΑΣ", "σας", false), 0); // final sigma folds too
  EXPECT_EQ(kvCollate("Ā中", "ā中", false), 0);
  // Malformed bytes still have a place.
  EXPECT_NE(kvCollate("\xFF", "\xFE", false), 0);
  EXPECT_EQ(kvCollate("a\xC3", "A\xC3", false), 0);
  // A lone 0xE9 byte is malformed UTF-8 and must not be read as the Latin-1 code for é.
  EXPECT_NE(kvCollate("\xE9", "é", false), 0);
}

TEST(StringList, SortedDuplicatesAndSearch) {
  TkvStringList l;
  l.SetSorted(true);
  for (const char* s : {"pear", "Apple", "fig", "apple", "Émile", "banana"})
    l.Add(s);
  // Case-insensitive by default: "apple" is a duplicate of "Apple" and is ignored.
  ASSERT_EQ(l.Count(), 5);
  EXPECT_EQ(l.GetText(), "Apple\r\nbanana\r\nfig\r\npear\r\nÉmile\r\n");
  EXPECT_EQ(l.IndexOf("APPLE"), 0);
  EXPECT_EQ(l.IndexOf("émile"), 4);
  EXPECT_EQ(l.IndexOf("kiwi"), -1);
  int32_t at;
  EXPECT_FALSE(l.Find("kiwi", at));
  // On failure Find still sets the index to the insertion place: "kiwi" belongs between "fig" at 2
  // and "pear" at 3.
  EXPECT_EQ(at, 3);
  // A sorted list refuses a position chosen by the caller, since that could break the order its
  // searches rely on.
  EXPECT_THROW(l.Insert(0, "x"), EListError);
  EXPECT_THROW(l.Get(5), EListError);

  l.SetDuplicates(dupError);
  EXPECT_THROW(l.Add("FIG"), EListError);
  l.SetDuplicates(dupAccept);
  // The address of at serves purely as a recognisable tag for IndexOfObject.
  l.AddObject("FIG", &at);
  l.AddObject("fig", nullptr);
  EXPECT_EQ(l.Count(), 7);
  EXPECT_EQ(l.IndexOf("Fig"), 2); // the first of the equal lines
  EXPECT_EQ(l.IndexOfObject(&at), 3);

  // Every line is found where the sort put it, under both case rules.
  for (bool cs : {false, true}) {
    // Changing the case rule changes the order, so the list has to be in the new order before Find
    // can work.
    l.SetCaseSensitive(cs);
    for (int32_t i = 0; i < l.Count(); ++i) {
      ASSERT_TRUE(l.Find(l[i], at)) << l[i];
      // With equal lines accepted, Find may return another index than i, so the texts are compared
      // rather than the positions.
      EXPECT_EQ(l.CompareStrings(l[at], l[i]), 0);
    }
  }
}

TEST(StringList, UnsortedEditsNamesAndValues) {
  TkvStringList l;
  l.Add("b=2");
  l.Add("a=1");
  l.Add("plain");
  l.Insert(1, "c=3=x");
  EXPECT_EQ(l.IndexOfName("A"), 2);
  EXPECT_EQ(l.IndexOfName("plain"), -1);
  EXPECT_EQ(l.GetName(1), "c");
  // The split is at the first "=", so later ones belong to the value.
  EXPECT_EQ(l.GetValueFromIndex(1), "3=x");
  EXPECT_EQ(l.GetValue("b"), "2");
  l.SetValue("a", "9");
  EXPECT_EQ(l[2], "a=9");
  // An unknown name is appended as a new line, while the empty value set below removes its line.
  l.SetValue("d", "4");
  EXPECT_EQ(l[4], "d=4");
  l.SetValue("b", "");
  EXPECT_EQ(l.IndexOfName("b"), -1);
  // From c, a, plain, d the exchange gives a, c, plain, d; moving index 0 to 3 then gives c,
  // plain, d, a.
  l.Exchange(0, 1);
  l.Move(0, 3);
  EXPECT_EQ(l.GetText(), "c=3=x\r\nplain\r\nd=4\r\na=9\r\n");
  l.SetSorted(true);
  EXPECT_EQ(l.GetText(), "a=9\r\nc=3=x\r\nd=4\r\nplain\r\n");
}

TEST(StringList, TextAndDelimitedForms) {
  TkvStringList l;
  l.SetText("one\r\ntwo\nthree\rfour");
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l[3], "four");
  l.SetLineBreak(";*");
  // The text starts with the break, so the first line is empty. GetText writes a break after each
  // line, including the last, hence the extra ";*" at the end.
  l.SetText(";*.dxf;*.dwg");
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[2], ".dwg");
  EXPECT_EQ(l.GetText(), ";*.dxf;*.dwg;*");
  l.SetLineBreak(";");
  // A final break ends the last line without opening an empty one, unlike the delimiter in the
  // "a," row below, which yields an empty item.
  l.SetText("a;b;");
  EXPECT_EQ(l.Count(), 2);

  struct {
    std::string_view Text;
    std::vector<std::string> Items;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"  a b\tc ", {"a", "b", "c"}},
      {"\"x, y\",z", {"x, y", "z"}},
      {"a,", {"a", ""}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"", {}},
      {std::string_view("a\0b", 3), {"a", "b"}}, // NUL is a blank, not an end that stalls
      {",,", {"", "", ""}},
  };
  for (const auto& c : cases) {
    l.SetCommaText(c.Text);
    ASSERT_EQ(size_t(l.Count()), c.Items.size()) << c.Text;
    for (size_t i = 0; i < c.Items.size(); ++i)
      EXPECT_EQ(l[int32_t(i)], c.Items[i]) << c.Text;
  }
  l.Clear();
  for (const char* s : {"a b", "c", "q\"t"})
    l.Add(s);
  // Items with a blank or a quote are quoted and inner quotes doubled, which lets the text be
  // parsed back into the same three items.
  EXPECT_EQ(l.GetCommaText(), "\"a b\",c,\"q\"\"t\"");
  TkvStringList back;
  back.SetCommaText(l.GetCommaText());
  EXPECT_EQ(back.GetCommaText(), l.GetCommaText());
  EXPECT_EQ(back.Count(), 3);
  l.SetDelimiter(';');
  l.SetStrictDelimiter(true);
  // In strict mode blanks no longer separate, so "a b" stays whole and the doubled delimiter gives
  // an empty item.
  l.SetDelimitedText("a b;;c");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l[0], "a b");
}

TEST(StringListNamed, NamesValuesAndTypes) {
  TkvStringListNamed l;
  EXPECT_TRUE(l.GetSorted());
  EXPECT_TRUE(l.GetCaseSensitive());
  int32_t i = l.AddNameValue("stroke", "red", 3);
  // Adding the same pair again returns the existing index and keeps type 3; the new type 9 is
  // dropped.
  EXPECT_EQ(l.AddNameValue("stroke", "red", 9), i);
  EXPECT_EQ(l.Count(), 1);
  EXPECT_EQ(l.GetType(i), 3u);
  l.AddNameValue("fill", "none", 1);
  l.AddNameValue("Fill", "blue", 2);
  EXPECT_EQ(l.IndexOfName("fill"), l.IndexOf("fill=none"));
  EXPECT_EQ(l.GetType(l.IndexOfName("Fill")), 2u);
  EXPECT_EQ(l.IndexOfName("FILL"), -1);
  EXPECT_EQ(l.IndexOfName("absent"), -1);
}

TEST(StringListNamed, FindNameWhereLineOrderAndNameOrderDiffer) {
  // By whole lines "a-b=1" sorts before "a=2" ('-' < '='), but by name "a" comes before "a-b".
  TkvStringListNamed l;
  const char* names[] = {"a-b", "a", "a.", "a!", "a0", "a+c", "b", "a>"};
  for (const char* n : names)
    l.AddNameValue(n, "v", 0);
  for (const char* n : names) {
    int32_t at;
    ASSERT_TRUE(l.FindName(n, at)) << n;
    EXPECT_EQ(l.GetName(at), n);
  }
  int32_t at;
  EXPECT_FALSE(l.FindName("a-", at));
  EXPECT_EQ(l.GetName(at), "a-b"); // insertion place
  // A name given twice with different values keeps both lines, side by side in value order.
  l.AddNameValue("a", "0", 0);
  EXPECT_TRUE(l.FindName("a", at));
  EXPECT_EQ(l.GetName(at), "a");
  int32_t first = l.IndexOf("a=0");
  EXPECT_EQ(l[first + 1], "a=v");

  // Unsorted, the search runs in line order.
  l.SetSorted(false);
  // Inserting at a chosen index is possible here because sorting was switched off first.
  l.Insert(0, "z=first");
  EXPECT_EQ(l.IndexOfName("z"), 0);
}

TEST(StringList, FreeStringsObjectsDeletesAndClears) {
  TkvStringList l;
  l.AddObject("a", new std::string("x"));
  l.AddObject("b", nullptr);
  l.AddObject("c", new std::string("y"));
  // The element type must be named to match what was allocated with new; the null object on "b"
  // has to be tolerated.
  FreeStringsObjects<std::string>(&l); // leaks would fail under AddressSanitizer
  EXPECT_EQ(l.Count(), 0);
  FreeStringsObjects<std::string>(nullptr);
}
