#include "platform/Text.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b)
    s += char(b);
  return s;
}

std::string Hex(std::string_view s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

struct TDecodeRow {
  const char* Bytes;
  std::u32string CodePoints;
};

TEST(Text, Utf8DecodeTable) {
  const TDecodeRow rows[] = {
      {"abc", U"abc"},
      {"\xC3\xA9", U"\u00E9"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\x80", U"\uFFFD"},                               // stray continuation byte
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                     // overlong: each byte on its own
      {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},           // overlong three-byte form
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
      {"\xE2\x82", U"\uFFFD"},                           // truncated: one maximal subpart
      {"\xE2\x82x", U"\uFFFDx"},
      {"a\xFF"
       "b",
       U"a\uFFFDb"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Utf8ToUtf32(row.Bytes), row.CodePoints) << Hex(row.Bytes);
    EXPECT_EQ(Utf8CharCount(row.Bytes), row.CodePoints.size()) << Hex(row.Bytes);
  }
  EXPECT_TRUE(IsValidUtf8("abc\xEF\xBF\xBD\xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("a\xC3"));
  // ASCII is skipped in steps of eight bytes: a sequence at any offset of a step is still read.
  for (size_t At = 0; At <= 17; ++At) {
    const std::string Head(At, 'a'), Tail(17 - At, 'z');
    EXPECT_TRUE(IsValidUtf8(Head + "\xC3\xA9" + Tail)) << At;
    EXPECT_TRUE(IsValidUtf8(Head + "\xF0\x9F\x98\x80" + Tail)) << At;
    EXPECT_FALSE(IsValidUtf8(Head + "\xFF" + Tail)) << At;
    EXPECT_FALSE(IsValidUtf8(Head + "\xC3")) << At;
  }
  EXPECT_EQ(SanitizeUtf8("a\xC3"), "a\xEF\xBF\xBD");
}

TEST(Text, Utf8Encode) {
  EXPECT_EQ(CodePointToUtf8(U'A'), "A");
  EXPECT_EQ(CodePointToUtf8(0xB0), "\xC2\xB0");
  EXPECT_EQ(CodePointToUtf8(0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(CodePointToUtf8(0x1F600), "\xF0\x9F\x98\x80");
  EXPECT_EQ(CodePointToUtf8(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(CodePointToUtf8(0x110000), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf32ToUtf8(U"x\u00E9\U0001F600"), "x\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(Text, CharacterIndexing) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"; // a é € 😀 z
  EXPECT_EQ(Utf8CharCount(s), 5u);
  EXPECT_EQ(Utf8CharOffset(s, 0), 0u);
  EXPECT_EQ(Utf8CharOffset(s, 2), 3u);
  EXPECT_EQ(Utf8CharOffset(s, 4), 10u);
  EXPECT_EQ(Utf8CharOffset(s, 9), s.size());
  EXPECT_EQ(Utf8CharAt(s, 3), char32_t(0x1F600));
  EXPECT_EQ(Utf8CharAt(s, 5), char32_t(0));
  EXPECT_EQ(Utf8Copy(s, 1, 2), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(Utf8Copy(s, 3), "\xF0\x9F\x98\x80z");
  EXPECT_EQ(Utf8Copy(s, 7, 2), "");
  EXPECT_EQ(Utf8TruncateBytes(s, 5), "a\xC3\xA9"); // does not cut the euro sign
  EXPECT_EQ(Utf16Length(s), 6u);
}

TEST(Text, Utf16) {
  const std::string s = "A\xC3\xA9\xF0\x9F\x98\x80";
  const std::u16string w = Utf8ToUtf16(s);
  EXPECT_EQ(w, u"A\u00E9\U0001F600");
  EXPECT_EQ(w.size(), 4u);
  EXPECT_EQ(Utf16ToUtf8(w), s);
  const char16_t lone[] = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(lone, 4)), "a\xEF\xBF\xBD"
                                                       "b\xEF\xBF\xBD");
}

TEST(Text, CaseMapping) {
  EXPECT_EQ(UnicodeToLower(U'A'), U'a');
  EXPECT_EQ(UnicodeToUpper(U'z'), U'Z');
  EXPECT_EQ(UnicodeToLower(0xC4), char32_t(0xE4));     // Ä ä
  EXPECT_EQ(UnicodeToUpper(0x0436), char32_t(0x0416)); // ж Ж
  EXPECT_EQ(UnicodeToLower(0x0100), char32_t(0x0101)); // Ā ā
  EXPECT_EQ(UnicodeToLower(0x0101), char32_t(0x0101));
  EXPECT_EQ(UnicodeToUpper(0xDF), char32_t(0xDF));      // ß has no one-character upper case
  EXPECT_EQ(UnicodeFoldCase(0x03C2), char32_t(0x03C3)); // final sigma folds to sigma
  EXPECT_EQ(UnicodeToUpper(0xFF41), char32_t(0xFF21));  // full-width a
  EXPECT_EQ(Utf8UpperCase("stra\xC3\x9F"
                          "e \xD0\xBF\xD1\x80\xD0\xB8"),
            "STRA\xC3\x9F"
            "E \xD0\x9F\xD0\xA0\xD0\x98");
  EXPECT_EQ(Utf8LowerCase("ROMANS.SHX"), "romans.shx");
  EXPECT_TRUE(Utf8SameText("Fonts", "FONTS"));
  EXPECT_TRUE(Utf8SameText("\xD0\x96", "\xD0\xB6"));
  EXPECT_FALSE(Utf8SameText("a", "ab"));
  EXPECT_LT(Utf8CompareText("apple", "Banana"), 0);
  EXPECT_GT(Utf8CompareText("b", "A"), 0);
  // ASCII compares as its folded code points, also beside other letters ("K" Kelvin sign).
  for (char32_t C = 0; C < 0x80; ++C)
    EXPECT_EQ(UnicodeFoldCase(C), C >= 'A' && C <= 'Z' ? C + 32 : C) << int(C);
  EXPECT_TRUE(Utf8SameText("\xE2\x84\xAAm", "km"));
  EXPECT_LT(Utf8CompareText("_", "a"), 0); // '_' sorts after 'A' but before 'a'
  EXPECT_GT(Utf8CompareText("\xC3\xA9", "z"), 0);
  // The fold key is equal exactly when the texts are the same text.
  for (auto [A, B] : {std::pair<std::string_view, std::string_view>{"Fonts", "FONTS"},
                      {"\xD0\x96", "\xD0\xB6"},
                      {"a", "ab"},
                      {"\xCF\x82", "\xCE\xA3"}, // final sigma and capital sigma
                      {"a\xFF", "A\xFE"},       // malformed bytes both read as U+FFFD
                      {"", ""}})
    EXPECT_EQ(Utf8FoldKey(A) == Utf8FoldKey(B), Utf8SameText(A, B)) << A << " " << B;
}

// Round trip of every byte through a single-byte page, as glyph lookups do it: nothing is lost and
// nothing is flagged.
void ExpectAllBytesRoundTrip(uint32_t CodePage) {
  std::string text, back;
  bool unmapped = true, usedDefault = true;
  ASSERT_TRUE(CodePageToUtf8(AllBytes(), CodePage, text, &unmapped));
  EXPECT_FALSE(unmapped) << CodePage;
  EXPECT_TRUE(IsValidUtf8(text));
  ASSERT_TRUE(Utf8ToCodePage(text, CodePage, back, &usedDefault, TCodePageBytes::AsRead));
  EXPECT_FALSE(usedDefault) << CodePage;
  EXPECT_EQ(back, AllBytes()) << CodePage;
}

TEST(Text, CodePage1252) {
  ExpectAllBytesRoundTrip(1252);
  EXPECT_EQ(CodePageToUtf8("\x80\xB0\xE9\x81", 1252), "\xE2\x82\xAC\xC2\xB0\xC3\xA9\xC2\x81");
  EXPECT_EQ(Utf8ToCodePage("caf\xC3\xA9 \xE2\x82\xAC", 1252), "caf\xE9 \x80");
  // A Cyrillic letter is not in 1252: the default character, flagged.
  std::string bytes;
  bool usedDefault = false;
  ASSERT_TRUE(Utf8ToCodePage("a\xD0\x96"
                             "b",
                             1252, bytes, &usedDefault));
  EXPECT_EQ(bytes, "a?b");
  EXPECT_TRUE(usedDefault);
  // No best fit: a-macron does not become "a".
  ASSERT_TRUE(Utf8ToCodePage("\xC4\x81", 1252, bytes, &usedDefault));
  EXPECT_EQ(bytes, "?");
  EXPECT_TRUE(usedDefault);
  // Malformed UTF-8 input is not a character of the page either.
  ASSERT_TRUE(Utf8ToCodePage("x\xC3", 1252, bytes, &usedDefault));
  EXPECT_EQ(bytes, "x?");
  EXPECT_TRUE(usedDefault);
}

TEST(Text, CodePage1251) {
  ExpectAllBytesRoundTrip(1251);
  const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"; // Привет
  EXPECT_EQ(Hex(Utf8ToCodePage(privet, 1251)), "CF F0 E8 E2 E5 F2");
  EXPECT_EQ(CodePageToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2", 1251), privet);
  std::string bytes;
  bool usedDefault = false;
  ASSERT_TRUE(Utf8ToCodePage("\xC3\xA9", 1251, bytes, &usedDefault)); // é
  EXPECT_EQ(bytes, "?");
  EXPECT_TRUE(usedDefault);
  ASSERT_TRUE(Utf8ToCodePage(privet, 1251, bytes, &usedDefault));
  EXPECT_FALSE(usedDefault);
}

TEST(Text, CodePage932) {
  const std::string nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; // 日本語
  std::string bytes, text;
  bool flag = true;
  ASSERT_TRUE(Utf8ToCodePage("A" + nihongo + "\xEF\xBD\xB1", 932, bytes, &flag)); // + ｱ
  EXPECT_EQ(Hex(bytes), "41 93 FA 96 7B 8C EA B1");
  EXPECT_FALSE(flag);
  ASSERT_TRUE(CodePageToUtf8(bytes, 932, text, &flag));
  EXPECT_EQ(text, "A" + nihongo + "\xEF\xBD\xB1");
  EXPECT_FALSE(flag);
  // Hangul is not in 932: the default character, flagged, the rest kept.
  ASSERT_TRUE(Utf8ToCodePage(nihongo + "\xED\x95\x9C"
                                       "x",
                             932, bytes, &flag));
  EXPECT_EQ(Hex(bytes), "93 FA 96 7B 8C EA 3F 78");
  EXPECT_TRUE(flag);
  // A lead byte without a valid trail byte is flagged when decoding.
  ASSERT_TRUE(CodePageToUtf8("\x93", 932, text, &flag));
  EXPECT_EQ(text, "\xEF\xBF\xBD");
  EXPECT_TRUE(flag);
  EXPECT_TRUE(IsDBCSLeadByte(932, 0x93));
  EXPECT_FALSE(IsDBCSLeadByte(932, 0xB1));
  EXPECT_FALSE(IsDBCSLeadByte(1252, 0x93));
  EXPECT_TRUE(IsDBCSLeadByte(936, 0xFE));
}

TEST(Text, OtherCodePages) {
  for (uint32_t cp :
       {874u, 1250u, 1253u, 1254u,  1255u,  1256u,  1257u,  1258u, 936u,   949u,  950u,
        866u, 437u,  850u,  28591u, 28592u, 28605u, 65001u, 1200u, 20127u, 54936u})
    EXPECT_TRUE(IsCodePageSupported(cp)) << cp;
  EXPECT_FALSE(IsCodePageSupported(12345));
  std::string out = "x";
  EXPECT_FALSE(CodePageToUtf8("abc", 12345, out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(Utf8ToCodePage("abc", 12345), "");
  EXPECT_EQ(CodePageToUtf8("\xE4", 28591), "\xC3\xA4");
  EXPECT_EQ(Hex(Utf8ToCodePage("A\xE2\x82\xAC", 1200)), "41 00 AC 20");
  EXPECT_EQ(Hex(Utf8ToCodePage("\xD0\x96", 866)), "86");
  EXPECT_EQ(Hex(Utf8ToCodePage("\xE4\xB8\xAD", 936)), "D6 D0"); // 中
  EXPECT_EQ(Hex(Utf8ToCodePage("\xED\x95\x9C", 949)), "C7 D1"); // 한
  EXPECT_EQ(Hex(Utf8ToCodePage("\xE4\xB8\xAD", 950)), "A4 A4"); // 中
  // UTF-8 as a code page: malformed input gives U+FFFD, flagged.
  bool flag = false;
  std::string bytes;
  ASSERT_TRUE(Utf8ToCodePage("a\xFF", 65001, bytes, &flag));
  EXPECT_EQ(bytes, "a\xEF\xBF\xBD");
  EXPECT_TRUE(flag);
}

// What a file is given holds only bytes that its page defines and that read back as the
// character: a C1 control whose byte the page leaves undefined, or where the byte is a control
// (ISO 8859, EUC), and a character the platform maps one way only are characters the page lacks.
// Glyph lookups get the bytes the file held.
TEST(Text, DefinedBytesOnly) {
  struct TRow {
    uint32_t CodePage;
    const char* Text;
    const char* Defined; // hexadecimal bytes
    bool Lacks;
    const char* AsRead;
  };
  const TRow Rows[] = {
      {1252,
       "a\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"
       "b",
       "61 3F 3F 3F 3F 3F 62", true, "61 81 8D 8F 90 9D 62"},
      {1252, "\xC2\x80\xE2\x82\xAC\xC3\xA9", "3F 80 E9", true, "3F 80 E9"}, // U+0080, euro, e-acute
      {1251, "\xD0\x96\xC2\x98", "C6 3F", true, "C6 98"},
      {874, "\xC2\x81\xE0\xB8\x81", "3F A1", true, "81 A1"},
      {950, "\xC2\x80\xE4\xB8\xAD", "3F A4 A4", true, "80 A4 A4"},
      {28591, "\xC2\x85\xC3\xA9", "3F E9", true, "85 E9"},
      {932, "\xC2\xA5\\\xE2\x80\xBE~", "3F 5C 3F 7E", true, "5C 5C 7E 7E"}, // yen, overline
      {1361, "\xE2\x82\xA9\\", "3F 5C", true, "5C 5C"},                     // won sign
      {1252, "caf\xC3\xA9", "63 61 66 E9", false, "63 61 66 E9"},
      {65001, "\xC2\x90", "C2 90", false, "C2 90"},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(std::to_string(R.CodePage) + ": " + Hex(R.Text));
    std::string Bytes;
    bool Lacks = !R.Lacks;
    ASSERT_TRUE(Utf8ToCodePage(R.Text, R.CodePage, Bytes, &Lacks));
    EXPECT_EQ(Hex(Bytes), R.Defined);
    EXPECT_EQ(Lacks, R.Lacks);
    EXPECT_EQ(Hex(Utf8ToCodePage(R.Text, R.CodePage, TCodePageBytes::AsRead)), R.AsRead);
  }
}

// Byte 0x5C of Johab is the backslash that text formatting codes start with; as the trail byte
// of a two-byte character it stays part of that character.
TEST(Text, JohabBackslash) {
  EXPECT_EQ(CodePageToUtf8("\x88\x61\\P\xE0\x5C", 1361), "\xEA\xB0\x80\\P\xE5\xA5\xB8");
  EXPECT_EQ(CodePageToUtf8("\\\\", 1361), "\\\\");
  EXPECT_EQ(Hex(Utf8ToCodePage("\xEA\xB0\x80\\P\\\xE5\xA5\xB8", 1361)), "88 61 5C 50 5C E0 5C");
}

TEST(Text, StatefulCodePage) {
  // ISO-2022-JP shifts into JIS X 0208 and must shift back before a default character.
  std::string bytes;
  bool flag = false;
  ASSERT_TRUE(Utf8ToCodePage("\xE6\x97\xA5\xC3\xA9", 50220, bytes, &flag)); // 日é
  EXPECT_TRUE(flag);
  EXPECT_EQ(CodePageToUtf8(bytes, 50220), "\xE6\x97\xA5?");
}

TEST(Text, SystemAnsiCodePage) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(CodePageToUtf8("\xC6", CP_ACP), "\xC3\x86"); // Æ in 1252
  {
    TACPScope CodePage(1251);
    EXPECT_EQ(GetACP(), 1251u);
    EXPECT_EQ(CodePageToUtf8("\xC6", CP_ACP), "\xD0\x96"); // Ж in 1251
  }
  EXPECT_EQ(CodePageToUtf8("\xC6", CP_ACP), "\xC3\x86");
}

TEST(Text, ConvertersWorkOnAnotherThread) {
  std::string fromThread;
  std::thread t([&] { fromThread = CodePageToUtf8("\xCF\xF0", 1251); });
  t.join();
  EXPECT_EQ(fromThread, "\xD0\x9F\xD1\x80");
  EXPECT_EQ(CodePageToUtf8("\xCF\xF0", 1251), "\xD0\x9F\xD1\x80");
}

} // namespace
