/*
 * Checks the conversion between text with \U+ and \M+ escapes and plain UTF-8 strings, in both
 * directions, with the code page helpers underneath. Small wrappers return the output string, so a
 * case is one input and one expected result. Decoding is driven by a table of flags and broken
 * input, encoding by code page. The two meet in a round trip that encodes, reads the bytes back in
 * the page and decodes.
 */
#include <gtest/gtest.h>

#include "foundation/kvEscapes.h"

namespace {

// Flag 1 turns on \U+ escapes and flag 2 turns on \M+ escapes, so the default 3 decodes both and 0
// leaves the text alone.
std::string Decode(std::string_view Text, uint32_t Flags = 3) {
  std::string s;
  DecodeUnicodeEscapes(Text, Flags, s);
  return s;
}

// The result holds bytes of CodePage, not UTF-8; a character the page lacks comes out as a \U+
// escape.
std::string Encode(std::string_view W, uint32_t CodePage) {
  std::string a;
  EncodeUnicodeEscapes(W, CodePage, a);
  return a;
}

void Bracket(std::string_view Code, std::string& R) {
  R = "<" + std::string(Code) + ">";
}

} // namespace

TEST(Escapes, DecodeTable) {
  struct {
    const char* Text;
    uint32_t Flags;
    const char* Result;
  } cases[] = {
      {"25\\U+00B0", 1, "25°"},
      {"\\U+00b0", 1, "°"},
      {"abc\\U+", 1, "abc"},
      {"x\\U+00", 1, "x"},
      {"\\U+0416\\U+0416", 1, "ЖЖ"},
      {"\\U+00B0", 2, "\\U+00B0"},
      {"\\U+00B0", 0, "\\U+00B0"},
      {"\\U+005CU+0041", 1, "\\U+0041"}, // decoded text is not read again
      {"\\U+005CM+18260", 3, "\\M+18260"},
      {"\\U+D83D\\U+DE00!", 1, "😀!"},
      {"\\U+D83Dx", 1, "\xEF\xBF\xBDx"},
      {"\\U+DE00", 1, "\xEF\xBF\xBD"},
      {"\\U+D83D\\U+D83D\\U+DE00", 1, "\xEF\xBF\xBD😀"},
      {"\\U+zz41", 1, "A"}, // a pair that is not hexadecimal counts as 0
      {"\\U+é041", 1, "A"},
      {"\\M+18260", 2, "Ａ"},
      {"\\M+182A0\\M+182A2", 3, "あい"},
      {"\\M+5B0A1", 2, "啊"},
      {"\\M+3B0A1", 2, "가"},
      {"\\M+2A440", 2, "一"},
      {"\\M+182", 2, ""},
      {"\\M+1FFFF", 2, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Decode(c.Text, c.Flags), c.Result) << c.Text;
}

TEST(Escapes, GenericLoop) {
  std::string s;
  // Length 0 takes the run of decimal digits after the mark. The last # has no digits, so it is
  // dropped and no callback text appears for it.
  EXPECT_TRUE(ReplaceEscapes("a#123b#", "#", s, 0, Bracket));
  EXPECT_EQ(s, "a<123>b");
  EXPECT_TRUE(ReplaceEscapes("a#٣٤x", "#", s, 0, Bracket));
  EXPECT_EQ(s, "a<٣٤>x");
  EXPECT_FALSE(ReplaceEscapes("a#x", "#", s, 0, Bracket));
  EXPECT_EQ(s, "ax");
  // Length 1 takes exactly one character: a is replaced, b stays, and the closing ## with nothing
  // after it vanishes.
  EXPECT_TRUE(ReplaceEscapes("##ab##", "##", s, 1, Bracket));
  EXPECT_EQ(s, "<a>b");
  // The length counts characters, not bytes: é takes two bytes in UTF-8.
  EXPECT_TRUE(ReplaceEscapes("#éa", "#", s, 1, Bracket));
  EXPECT_EQ(s, "<é>a");
  EXPECT_FALSE(ReplaceEscapes("abc", "", s, 1, Bracket));
  EXPECT_EQ(s, "abc");
  // One digit short of the four needed gives an empty result, and the old "abc" in s must go.
  DecodeUEscapeProc("00B", s);
  EXPECT_EQ(s, "");
  DecodeMEscapeProc("1826", s);
  EXPECT_EQ(s, "");
}

TEST(Escapes, EncodeForCodePages) {
  EXPECT_EQ(Encode("25°", 1252), "25\xB0");
  EXPECT_EQ(Encode("€", 1252), "\x80");
  EXPECT_EQ(Encode("Ж", 1252), "\\U+0416");
  EXPECT_EQ(Encode("Ж", 1251), "\xC6");
  EXPECT_EQ(Encode("°", 1251), "\xB0");
  EXPECT_EQ(Encode("あ", 932), "\x82\xA0");
  // The literal is split because \x60 followed directly by 1 would be read as one longer hex
  // escape.
  EXPECT_EQ(Encode("Ａ1", 932), "\x82\x60"
                                "1");
  EXPECT_EQ(Encode("ä", 932), "\\U+00E4");
  EXPECT_EQ(Encode("😀", 1252), "\\U+D83D\\U+DE00");
  EXPECT_EQ(Encode("😀", 932), "\\U+D83D\\U+DE00");
  EXPECT_EQ(Encode("plain", 1252), "plain");

  // Round trip: encode, read the bytes back in the page, decode the escapes.
  const char* texts[] = {"Ø 25° ЖÄ", "あいう Ａ ж 😀", "a\\b"};
  for (uint32_t cp : {1252u, 1251u, 932u}) {
    for (const char* t : texts) {
      std::string w;
      // The page bytes must become UTF-8 again before Decode, which works on UTF-8 text.
      CodePageToWideString(Encode(t, cp), cp, w);
      EXPECT_EQ(Decode(w, 1), t) << cp << " " << t;
    }
  }
}

TEST(Escapes, CodePagesAndDigits) {
  EXPECT_EQ(DBCSCharToWideChar(0x82, 0xA0, 1), U'あ');
  EXPECT_EQ(DBCSCharToWideChar(0xB0, 0xA1, 5), U'啊');
  EXPECT_EQ(DBCSCharToWideChar(0xFF, 0xFF, 1), 0u);
  EXPECT_EQ(DBCSCharToWideChar(0x41, 0x42, 1), 0u);   // two characters, not one
  EXPECT_EQ(DBCSCharToWideChar(0x00, 0xB0, 9), U'°'); // the system ANSI page
  EXPECT_EQ(DBCSCodePageOfDigit(2), 950u);
  EXPECT_EQ(DBCSCodePageOfDigit(4), 1252u);

  std::string a, w;
  WideStringToCodePage("Жж", 1251, a);
  EXPECT_EQ(a, "\xC6\xE6");
  CodePageToWideString(a, 1251, w);
  EXPECT_EQ(w, "Жж");
  // An unknown page must clear the output, which still holds the Cyrillic bytes from above.
  WideStringToCodePage("x", 99999, a);
  EXPECT_EQ(a, "");
  CodePageToWideString("x", 99999, w);
  EXPECT_EQ(w, "");

  EXPECT_TRUE(IsDigitChar(U'5'));
  EXPECT_FALSE(IsDigitChar(U'a'));
  EXPECT_FALSE(IsDigitChar(0xB2)); // superscript two is not a decimal digit
  EXPECT_TRUE(IsDigitChar(0x0663));
  EXPECT_TRUE(IsDigitChar(0xFF10));
  EXPECT_FALSE(IsDigitChar(0xFF1A));
  EXPECT_TRUE(IsDigitChar(0x1D7CE));

  uint8_t x = 1, y = 2;
  SwapBytes(x, y);
  EXPECT_EQ(x, 2);
  int p = 0, q = 0;
  int *pp = &p, *pq = &q;
  SwapObjectRefs(pp, pq);
  EXPECT_EQ(pp, &q);
}
