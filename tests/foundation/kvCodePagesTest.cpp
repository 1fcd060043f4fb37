/*
 * Checks three code page services: a table of names and aliases, the conversion between drawing
 * header names and code page numbers, and the test whether a page can be converted. Unknown input
 * gives -1 from the table, 0 from the header conversion and an empty string where a name is
 * wanted.
 */
#include "foundation/kvCodePages.h"

#include <gtest/gtest.h>

TEST(CodePages, NameTable) {
  const TCodePageIdTable& t = CodePageIdTable();
  EXPECT_EQ(t.GetCodePage("UTF-8"), 65001);
  EXPECT_EQ(t.GetCodePage("utf-8"), 65001);
  EXPECT_EQ(t.GetCodePage("unicode-2-0-utf-8"), 65001);
  EXPECT_EQ(t.GetCodePage("us-ascii"), 1252);
  EXPECT_EQ(t.GetCodePage("ISO-8859-8"), 1255);
  EXPECT_EQ(t.GetCodePage("utf-16"), -1);
  EXPECT_EQ(t.GetCodePage(""), -1);
  EXPECT_EQ(t.GetName(28594), "iso-8859-4");
  EXPECT_EQ(t.GetName(65001), "UTF-8");
  EXPECT_EQ(t.GetName(28591), "");
  EXPECT_TRUE(t.IsExists("LATIN1"));

  // A separate table shows the rules for adding: an empty or already known primary name rejects
  // the whole entry, while a known alias is skipped alone. So "EINS" stays with page 1 and "vier"
  // still reaches page 4.
  TCodePageIdTable own;
  own.AddId(1, "one", {"uno", "eins"});
  own.AddId(2, "uno", {"two"}); // primary already an alias: nothing, not even "two"
  own.AddId(3, "", {"three"});
  own.AddId(4, "four", {"EINS", "vier"});
  EXPECT_EQ(own.GetCodePage("UNO"), 1);
  EXPECT_EQ(own.GetCodePage("two"), -1);
  EXPECT_EQ(own.GetCodePage("three"), -1);
  EXPECT_EQ(own.GetCodePage("eins"), 1);
  EXPECT_EQ(own.GetCodePage("vier"), 4);
  EXPECT_EQ(own.GetName(2), "");
}

TEST(CodePages, DrawingHeaderNames) {
  // The part number of an ISO 8859 name is added to 28590, so part 15 gives 28605. A name without
  // a part, or with a number too large to hold, gives 0.
  struct {
    std::string_view Name;
    int32_t CodePage;
  } toCp[] = {{"ANSI_1252", 1252},
              {"ansi_1251", 1251},
              {"DOS866", 866},
              {"DOS-437", 437},
              {"ISO8859-1", 28591},
              {"ISO_8859-15", 28605},
              {"iso8859-4", 28594},
              {"ISO8859", 0},
              {"ISO8859-", 0},
              {"ISO-646", 0},
              {"ISO", 0},
              {"ANSI", 0},
              {"JOHAB", 1361},
              {"gb2312", 936},
              {"KSC5601", 949},
              {"BIG5", 950},
              {"ASCII", 20127},
              {"UTF-16", 1200},
              {"MAC-ROMAN", 10000},
              {"UTF-8", 0},
              {"", 0},
              {"ANSI_99999999999999", 0}};
  for (const auto& c : toCp)
    EXPECT_EQ(DWGCodePageToCodePage(c.Name), c.CodePage) << c.Name;

  // The two directions are not exact mirrors: 65001 is written as UTF-8, but that name reads back
  // as 0 above.
  struct {
    int32_t CodePage;
    std::string_view Name;
  } toName[] = {
      {437, "DOS437"},     {866, "DOS866"},      {874, "ANSI_874"},   {932, "ANSI_932"},
      {1252, "ANSI_1252"}, {1259, "ANSI_1259"},  {936, "GB2312"},     {949, "KSC5601"},
      {950, "BIG5"},       {1200, "UTF-16"},     {1361, "JOHAB"},     {10000, "MAC-ROMAN"},
      {20127, "ASCII"},    {28592, "iso8859-2"}, {862, "dos862"},     {65001, "UTF-8"},
      {20866, "koi8-r"},   {720, "dos720"},      {51932, "x-euc-jp"}, {12345, ""}};
  for (const auto& c : toName)
    EXPECT_EQ(CodePageToDWGCodePage(c.CodePage), c.Name) << c.CodePage;
  EXPECT_EQ(DWGCodePageToCodePage(CodePageToDWGCodePage(28594)), 28594);
}

TEST(CodePages, UnsupportedPagesSaySo) {
  std::string message;
  EXPECT_TRUE(IsCodePageConvertible(1252, &message));
  for (int32_t cp : {720, 52936, -5}) {
    // Cleared on each pass, so a text left by the previous page cannot satisfy the check.
    message.clear();
    EXPECT_FALSE(IsCodePageConvertible(cp, &message)) << cp;
    EXPECT_NE(message.find("not supported"), std::string::npos) << cp;
  }
}
