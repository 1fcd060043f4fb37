/*
 * Exercises text helpers that search, replace, cut and trim UTF-8 strings, and the rules for valid
 * names. Positions count from 1 with 0 for not found, while list indexes count from 0 with -1.
 * Replacements edit the string in place, and the cutting functions write to an output string that
 * the tests reuse from call to call.
 */
#include <gtest/gtest.h>

#include "foundation/kvNumberTextEdit.h"
#include "foundation/kvStringLists.h"

TEST(TextSearch, Positions) {
  using namespace std::string_view_literals;
  // The search starts at the given position, but the result counts from the start of the text. A
  // start of 0 or past the end finds nothing.
  EXPECT_EQ(PosStrFrom("b", "abcb", 3), 4);
  EXPECT_EQ(PosStrFrom("b", "abcb", 1), 2);
  EXPECT_EQ(PosStrFrom("b", "abcb", 0), 0);
  EXPECT_EQ(PosStrFrom("b", "abcb", 5), 0);
  EXPECT_EQ(PosStrFrom("b", "a\0b"sv, 1), 0); // stops at NUL
  EXPECT_EQ(PosStrFrom("b", "ébcb", 3), 4);   // characters, not bytes
  EXPECT_EQ(PosAnsiFrom("b", "abcb", 3), 4);
  EXPECT_EQ(PosAnsiFrom("bb", "ab", 2), 0);
  EXPECT_EQ(PosAnsiFrom("", "ab", 1), 0);
  // Overlapping matches count: aa starts at 1, 2 and 3.
  EXPECT_EQ(CountSubStr("aa", "aaaa"), 3);
  EXPECT_EQ(CountSubStr("a", "aaa"), 3);
  EXPECT_EQ(CountSubStr("", "aaa"), 0);
  EXPECT_EQ(PosNth("a", "banana", 2), 4);
  EXPECT_EQ(PosNth("a", "banana", 4), 0);
  EXPECT_EQ(PosNth("a", "banana", 0), 0);
  EXPECT_EQ(PosNth("ana", "banana", 2), 4);
  EXPECT_EQ(PosNth("a", "banana", 2, 3), 6);
  // True searches backwards from the start position: from 5 the nearest a is at 4. A start beyond
  // the six characters gives 0.
  EXPECT_EQ(PosChar(U'a', "banana", 1, true), 0);
  EXPECT_EQ(PosChar(U'a', "banana", 5, true), 4);
  EXPECT_EQ(PosChar(U'a', "banana", 6, true), 6);
  EXPECT_EQ(PosChar(U'a', "banana", 7, true), 0);
  EXPECT_EQ(PosChar(U'n', "banana", 4, false), 5);
  EXPECT_EQ(PosChar(U'ж', "аж", 1, false), 2);
  std::vector<std::string> items{"a", "b", "c"};
  EXPECT_EQ(IndexOfStrInArray("b", items, 2), 1);
  EXPECT_EQ(IndexOfStrInArray("b", items, 0), -1);
  EXPECT_EQ(IndexOfStrInArray("B", items, 9), -1);
  EXPECT_EQ(IndexOfStrInArray(
                "B", items, 9,
                [](std::string_view a, std::string_view b) { return IsEqualText(a, b) ? 0 : 1; }),
            1);
  EXPECT_TRUE(NotContainsStr("abc", "x"));
  EXPECT_FALSE(NotContainsStr("abc", "bc"));
  EXPECT_TRUE(IsEqualText("Straße", "STRAßE"));
}

TEST(TextEdit, Replacements) {
  std::string s = "aXbXc";
  // The new text contains the old, so the search must go on behind each insertion.
  EXPECT_TRUE(ReplaceSubStr(s, "X", "XX"));
  EXPECT_EQ(s, "aXXbXXc");
  s.clear();
  EXPECT_FALSE(ReplaceSubStr(s, "X", "Y"));
  s = "abc";
  EXPECT_FALSE(ReplaceSubStr(s, "X", "Y"));

  s = "Hello HELLO héllo HÉLLO";
  // Case is ignored for accented letters as well, but é and e stay different, so the first two
  // words survive.
  ReplaceTextCI(s, "hÉllo", "bye");
  EXPECT_EQ(s, "Hello HELLO bye bye");
  ReplaceTextCI(s, "HELLO", "");
  EXPECT_EQ(s, "  bye bye");
  s = "aa";
  ReplaceTextCI(s, "a", "aA");
  EXPECT_EQ(s, "aAaA");

  s = "ab ab ab";
  // The 4 is not a number of replacements: the matches at 1 and 4 are taken and the one at 7
  // stays.
  EXPECT_EQ(ReplaceTextCIUpTo(s, "AB", "x", 4), 2);
  EXPECT_EQ(s, "x x ab");
  s = "aabb"; // removing one occurrence forms the next
  EXPECT_EQ(ReplaceTextCIUpTo(s, "ab", "", 10), 2);
  EXPECT_EQ(s, "");
  s = "ab ab";
  EXPECT_EQ(ReplaceTextCIUpTo(s, "ab", "[AB]", 100), 2); // must not loop forever
  EXPECT_EQ(s, "[AB] [AB]");

  s = "%%u text %%U more %%u";
  // Odd matches take the first replacement and even ones the second, and %%U matches in spite of
  // its case.
  EXPECT_EQ(ReplaceToggleStr(s, "%%u", "<u>", "</u>"), 3);
  EXPECT_EQ(s, "<u> text </u> more <u>");
  s = "%%o";
  EXPECT_EQ(ReplaceToggleStr(s, "%%o", "%%O", ""), 1);
  EXPECT_EQ(s, "%%O");
}

TEST(TextEdit, CutsAndTrims) {
  std::string s;
  // The cut runs from the first opening to the last closing bracket. False returns what lies
  // outside instead.
  CutBracketedStr("a{b}c{d}e", "{", "}", true, s);
  EXPECT_EQ(s, "b}c{d");
  CutBracketedStr("a{b}c", "{", "}", false, s);
  EXPECT_EQ(s, "ac");
  CutBracketedStr("a{b", "{", "}", true, s);
  EXPECT_EQ(s, "");
  CutBracketedStr("a}b{", "{", "}", true, s);
  EXPECT_EQ(s, "");
  // Just blanks are trimmed, so the tab stops the trimming at the end.
  TrimSpaces("  a b \t ", s);
  EXPECT_EQ(s, "a b \t");
  TrimSpaces("   ", s);
  EXPECT_EQ(s, "");
  // Tabs and line breaks inside the parentheses go too; without a matching pair the text stays as
  // it is.
  StripParentheses("( \tx y\n)", s);
  EXPECT_EQ(s, "x y");
  StripParentheses("(x", s);
  EXPECT_EQ(s, "(x");
  StripParentheses(")", s);
  EXPECT_EQ(s, ")");
  IncludeTrailingStr("a", "/", s);
  EXPECT_EQ(s, "a/");
  IncludeTrailingStr("a/", "/", s);
  EXPECT_EQ(s, "a/");
  IncludeTrailingStr("", "/", s);
  EXPECT_EQ(s, "");
  ExtractURLFileName("http://host/a/b.png", s);
  EXPECT_EQ(s, "b.png");
  ExtractURLFileName("c:x", s);
  EXPECT_EQ(s, "x");
  ExtractAfterLastDelimiter("\\/", "a/b\\c", s);
  EXPECT_EQ(s, "c");
  ExtractAfterLastDelimiter("|", "abc", s);
  EXPECT_EQ(s, "abc");
  // The delimiter takes several bytes and must be matched as one character.
  ExtractAfterLastDelimiter("→", "a→b", s);
  EXPECT_EQ(s, "b");
  // The dot belongs to a folder name, so there is no extension.
  ExtractFileExtByDelimiters("\\/", "C:\\a.b\\c", s);
  EXPECT_EQ(s, "");
  ExtractFileExtByDelimiters("\\/", "C:\\a\\c.txt", s);
  EXPECT_EQ(s, ".txt");

  TkvStringList l;
  SplitStrToList("a;;b;", ";", l);
  // The closing delimiter adds no fourth item; the one empty line comes from the doubled
  // semicolon.
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(DeleteEmptyLines(l), 1);
  EXPECT_EQ(l.GetText(), "a;b;");
}

TEST(Names, ValidityAndKinds) {
  EXPECT_FALSE(IsValidName(""));
  EXPECT_FALSE(IsValidName(std::string(256, 'a')));
  EXPECT_TRUE(IsValidName(std::string(255, 'a')));
  std::string cyr;
  for (int i = 0; i < 255; ++i)
    cyr += "ж";
  EXPECT_TRUE(IsValidName(cyr)); // 255 characters, 510 bytes
  EXPECT_FALSE(IsValidName(cyr + "ж"));
  EXPECT_TRUE(IsValidName("Слой 1"));
  for (char c : std::string("\"*,/:;<=>?\\`|"))
    EXPECT_FALSE(IsValidName(std::string("a") + c)) << c;
  // The second argument permits the listed characters, and others such as < remain forbidden.
  EXPECT_TRUE(IsValidNameEx("a|b", "|"));
  EXPECT_FALSE(IsValidNameEx("a|b<", "|"));
  EXPECT_TRUE(IsValidName("a-b_c$ (1)"));
  EXPECT_TRUE(IsXRefDependentName("xref|layer"));
  EXPECT_FALSE(IsXRefDependentName("layer"));
  EXPECT_TRUE(IsHandleReference("$1F"));
  EXPECT_FALSE(IsHandleReference(""));
  std::string s;
  // Dropping six characters leaves Line, returned in capitals. The second name keeps its beginning
  // despite the 3, so the length alone does not decide the cut.
  GetEntNameFromClass("TkvDXFLine", 6, s);
  EXPECT_EQ(s, "LINE");
  GetEntNameFromClass("TSomething", 3, s);
  EXPECT_EQ(s, "TSOMETHING");
}
