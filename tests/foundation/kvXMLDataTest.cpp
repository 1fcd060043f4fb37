/*
 * Pins down how a value cell that holds either text or a typed value moves between the two, and
 * how the helpers around it read numbers, entities, colours, lists, node references and Base64.
 * Most cell tests write a text or a typed value, read it through a typed getter and then look at
 * both the kind and the text, because a successful read can change what the cell stores. The fast
 * readers are compared with a slower reference on the same input. Their random texts come from
 * fixed seeds, so a failure repeats on the next run.
 */
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "foundation/kvSVGText.h"
#include "foundation/kvStringLists.h"
#include "foundation/kvXMLData.h"
#include "foundation/kvXMLNodes.h"
#include "platform/Exception.h"
#include "platform/Numbers.h"
#include "platform/Streams.h"

// The integer read replaces the stored text with an integer, so the double read after it meets an
// integer and throws instead of converting. Reading as text makes "5" from the number and leaves
// the kind alone.
TEST(kvXMLData, TextReadAsIntegerTakesThatKind) {
  TkvData D;
  D.SetValueAsStr("5");
  EXPECT_EQ(D.GetValueAsInt(), 5);
  EXPECT_EQ(D.GetDataType(), dtInteger);
  EXPECT_THROW(D.GetValueAsDouble(), EConvertError);
  EXPECT_EQ(D.GetValueAsStr(), "5");
  EXPECT_EQ(D.GetDataType(), dtInteger); // the failed read changed nothing
}

// A number followed by a unit reads as 12, yet the cell stays text: turned into a double it would
// lose the "mm" that GetMeasurements still needs.
TEST(kvXMLData, UnitTextStaysText) {
  TkvData D;
  D.SetValueAsStr("12mm");
  EXPECT_EQ(D.GetValueAsDouble(), 12);
  EXPECT_EQ(D.GetDataType(), dtString);
  EXPECT_EQ(D.GetMeasurements(), umMM);
  EXPECT_EQ(GetUnitsOfMeasurementsBySuffix("none"), umUndefined);
  EXPECT_EQ(GetUnitsOfMeasurementsBySuffix("some"), umM);
  // Blanks around the text and the case of the suffix do not matter: " 50% " gives umPR and
  // "2.5Pt" gives umPT. Plain numbers have no unit, and the exponent letter in "1e5" is not taken
  // for one.
  EXPECT_EQ(GetUnitsOfMeasurementsBySuffix(" 50% "), umPR);
  EXPECT_EQ(GetUnitsOfMeasurementsBySuffix("3in"), umIN);
  EXPECT_EQ(GetUnitsOfMeasurementsBySuffix(""), umUndefined);
  EXPECT_EQ(GetUnitsOfMeasurementsBySuffix(" -0.5 "), umUndefined);
  EXPECT_EQ(GetUnitsOfMeasurementsBySuffix("1e5"), umUndefined);
  EXPECT_EQ(GetUnitsOfMeasurementsBySuffix("2.5Pt"), umPT);
}

// A cell that holds one typed kind refuses an unrelated one and keeps its value: 3 survives the
// Boolean write. Storing a text first is the way out, which is why a SetValueAsStr stands before
// the point and before the single.
TEST(kvXMLData, KindChanges) {
  TkvData D;
  D.SetValueAsInt(3);
  EXPECT_THROW(D.SetValueAsBool(true), EConvertError);
  EXPECT_EQ(D.GetValueAsInt(), 3);
  D.SetValueAsStr("x"); // text always allowed
  D.SetValueAsFPoint({1, 2, 3});
  EXPECT_EQ(D.GetValueAsStr(), "1,2,3");
  D.SetValueAsStr("");
  D.SetValueAsSingle(0.1f);
  D.SetValueAsDouble(0.25); // single and double change freely
  // 0.25 is exact in binary, so the double comes back as a single without rounding and can be
  // compared directly.
  EXPECT_EQ(D.GetValueAsSingle(), 0.25f);
  EXPECT_THROW(D.GetValueAsInt(), EConvertError);

  TkvData B;
  B.SetValueAsStr("TRUE");
  EXPECT_TRUE(B.GetValueAsBool());
  // After the Boolean read the text is made from the value, so the spelling "TRUE" is gone and
  // "true" comes back.
  EXPECT_EQ(B.GetValueAsStr(), "true");
  TkvData Bad;
  Bad.SetValueAsStr("yes");
  EXPECT_THROW(Bad.GetValueAsBool(), EConvertError);
}

// Short texts and long ones are kept apart; reads, copies, appends and kind changes must not see
// where a text lives.
TEST(kvXMLData, TextOfEverySizeSurvivesCopiesAppendsAndReads) {
  for (size_t Size : {0, 1, 13, 14, 15, 16, 40, 300}) {
    SCOPED_TRACE(Size);
    std::string Text;
    for (size_t I = 0; I < Size; ++I)
      Text += char('a' + I % 26);
    TkvData D;
    D.SetValueAsStr(Text);
    EXPECT_EQ(D.GetValueAsStr(), Text);
    std::string_view View;
    ASSERT_TRUE(D.ViewText(View));
    EXPECT_EQ(View, Text);
    TkvData Copy(D);
    TkvData Assigned;
    // The target holds 500 characters first, more than the largest size tested, so the assignment
    // has to replace a longer text and leave none of it behind.
    Assigned.SetValueAsStr(std::string(500, 'x'));
    Assigned = D;
    // Changing the source after both copies were taken shows up storage they still share: they
    // would then read "-" instead of the old text.
    D.SetValueAsStr("-");
    EXPECT_EQ(Copy.GetValueAsStr(), Text);
    EXPECT_EQ(Assigned.GetValueAsStr(), Text);
    // One character at a time across the short and long forms.
    std::string Expected = Text;
    // Starting from size 0 the appends pass through each length from 1 to 40, so a change of form
    // in that range happens in the middle of the run and must keep what was there.
    for (int I = 0; I < 40; ++I) {
      Copy.AppendStr(std::string(1, char('0' + I % 10)));
      Expected += char('0' + I % 10);
    }
    EXPECT_EQ(Copy.GetValueAsStr(), Expected);
    // The cell is extended by its own text. From size 13 it holds 13 + 40 = 53 characters here and
    // must end with 106.
    Copy.AppendStr(Copy.GetValueAsStr());
    EXPECT_EQ(Copy.GetValueAsStr(), Expected + Expected);
  }
  // A number read from a text of either form; a unit keeps the text.
  TkvData Long, Short;
  Long.SetValueAsStr("          12.5mm");
  Short.SetValueAsStr("12.5");
  EXPECT_EQ(Long.GetValueAsDouble(), 12.5);
  EXPECT_EQ(Long.GetValueAsStr(), "          12.5mm");
  EXPECT_EQ(Short.GetValueAsDouble(), 12.5);
  EXPECT_EQ(Short.GetDataType(), dtDouble);
  // A typed value has no text to view: its text is made.
  std::string_view View;
  EXPECT_FALSE(Short.ViewText(View));
  EXPECT_FALSE(TkvData().ViewText(View));
  // Appending to a typed value goes through its text: the double 12.5 becomes "12.5" and then
  // "12.5x".
  Short.AppendStr("x");
  EXPECT_EQ(Short.GetValueAsStr(), "12.5x");
  TkvData Entities;
  // SetValueAsText decodes entities before it stores, so "&amp;" shrinks from five characters to
  // one.
  Entities.SetValueAsText("a &amp; b, and a text longer than the short form");
  EXPECT_EQ(Entities.GetValueAsStr(), "a & b, and a text longer than the short form");
}

TEST(kvXMLData, TextForms) {
  struct Row {
    std::function<void(TkvData&)> Set;
    const char* Text;
  };
  // Each row stores one kind and gives its expected text. Handles are hexadecimal after "$", so 1
  // << 32 becomes "$100000000". Colours put red first but are not padded, so black is "#0".
  // Floating-point values use the shortest digits that read back to the same value, which gives
  // 0.1 for the single 0.1f and sixteen digits for 1.0 / 3.
  const Row Rows[] = {
      {[](TkvData& D) {
         // A zero Z is left out of the text, and reading "1,2" back fills it with zero again, so
         // the shorter form loses nothing.
         D.SetValueAsFPoint({1, 2, 0});
       },
       "1,2"},
      {[](TkvData& D) {
         D.SetValueAsFPoint({1, 2, 3});
       },
       "1,2,3"},
      {[](TkvData& D) {
         D.SetValueAsF2DPoint({0.1, -2});
       },
       "0.1,-2"},
      {[](TkvData& D) {
         D.SetValueAsFRect({1, 2, 3, 4, 5, 6});
       },
       "1,2,3,4,5,6"},
      {[](TkvData& D) {
         D.SetValueAsF2DRect({1, 2, 3, 4});
       },
       "1,2,3,4"},
      {[](TkvData& D) {
         D.SetValueAsRect({1, 2, 3, 4});
       },
       "1,2,3,4"},
      {[](TkvData& D) {
         D.SetValueAsPoint({-1, 2});
       },
       "-1,2"},
      {[](TkvData& D) {
         D.SetValueAsVersion({6, 2});
       },
       "6.2"},
      {[](TkvData& D) { D.SetValueAsHandle(uint64_t(1) << 32); }, "$100000000"},
      {[](TkvData& D) { D.SetValueAsColor(clRed); }, "#FF0000"},
      {[](TkvData& D) { D.SetValueAsColor(clBlack); }, "#0"},
      {[](TkvData& D) { D.SetValueAsDouble(0.1); }, "0.1"},
      {[](TkvData& D) { D.SetValueAsDouble(1.0 / 3); }, "0.3333333333333333"},
      {[](TkvData& D) { D.SetValueAsSingle(0.1f); }, "0.1"},
      {[](TkvData& D) { D.SetValueAsBool(false); }, "false"},
      {[](TkvData& D) { D.SetValueAsInt64(-5000000000); }, "-5000000000"},
  };
  for (const Row& R : Rows) {
    TkvData D;
    R.Set(D);
    EXPECT_EQ(D.GetValueAsStr(), R.Text);
    // Read back through the same kind from text: the same text again.
    TkvData Back;
    Back.SetValueAsStr(R.Text);
    // Back starts as text and takes a kind only through the matching getter. A row with a new kind
    // needs its own case here: through the default branch Back would stay text and the comparison
    // of kinds below would fail.
    switch (D.GetDataType()) {
    case dtTFPoint:
      Back.SetValueAsFPoint(Back.GetValueAsFPoint());
      break;
    case dtTF2DPoint:
      Back.GetValueAsF2DPoint();
      break;
    case dtTFRect:
      Back.GetValueAsFRect();
      break;
    case dtTF2DRect:
      Back.GetValueAsF2DRect();
      break;
    case dtRect:
      Back.GetValueAsRect();
      break;
    case dtPoint:
      Back.GetValueAsPoint();
      break;
    case dtVersion:
      Back.GetValueAsVersion();
      break;
    case dtHandle:
      Back.GetValueAsHandle();
      break;
    case dtColor:
      Back.GetValueAsColor();
      break;
    case dtDouble:
      Back.GetValueAsDouble();
      break;
    case dtSingle:
      Back.GetValueAsSingle();
      break;
    case dtBool:
      Back.GetValueAsBool();
      break;
    case dtInt64:
      Back.GetValueAsInt64();
      break;
    default:
      break;
    }
    EXPECT_EQ(Back.GetDataType(), D.GetDataType()) << R.Text;
    EXPECT_EQ(Back.GetValueAsStr(), R.Text);
  }
}

TEST(kvXMLData, Handles) {
  // Hexadecimal digits are accepted after "$", after "#" or bare: "2F" is 2 * 16 + 15 = 47. The
  // bare "5" reads as 0, not as 5. The last row fills the whole 64-bit range.
  const std::pair<const char*, uint64_t> Rows[] = {{"$100000000", uint64_t(1) << 32},
                                                   {"$FFFFFFFF", 0xFFFFFFFFu},
                                                   {"#1A", 0x1A},
                                                   {"2F", 0x2F},
                                                   {"5", 0},
                                                   {"", 0},
                                                   {"$FFFFFFFFFFFFFFFF", ~uint64_t(0)}};
  for (const auto& [Text, Value] : Rows) {
    TkvData D;
    D.SetValueAsStr(Text);
    EXPECT_EQ(D.GetValueAsHandle(), Value) << Text;
  }
  TkvData Bad;
  // Digits that are not hexadecimal after the "$" raise an error instead of reading as 0.
  Bad.SetValueAsStr("$XYZ");
  EXPECT_THROW(Bad.GetValueAsHandle(), EConvertError);
}

// A pointer turns into a nine-character id, and a second cell gets the same pointer back from that
// text while the id is registered. The search for the address in hexadecimal proves that the text
// does not carry it.
TEST(kvXMLData, PointersTravelAsIdsNotAddresses) {
  int Object = 0;
  TkvData D;
  D.SetValueAsPointer(&Object);
  const std::string Text = D.GetValueAsStr();
  EXPECT_EQ(Text.size(), 9u);
  EXPECT_EQ(Text.find(IntToHex(reinterpret_cast<uintptr_t>(&Object), 1)), std::string::npos);
  TkvData Back;
  Back.SetValueAsStr(Text);
  EXPECT_EQ(Back.GetValueAsPointer(), &Object);
  // Once the id is released the same text leads to nullptr, not to the old pointer. A fresh cell
  // is needed to see this, since Back has already been read as a pointer.
  ReleasePointerRefId(&Object);
  TkvData Gone;
  Gone.SetValueAsStr(Text);
  EXPECT_EQ(Gone.GetValueAsPointer(), nullptr);
}

TEST(kvXMLData, StrToDoubleDot) {
  // Reading stops where the number can no longer go on: "1.5.6" gives 1.5 and "1e5.5" gives
  // 100000. An exponent without digits is dropped, so "1e" is 1. Without digits in front the
  // result is 0, and "1e999", too large for a double, also gives 0 and not infinity.
  const std::pair<const char*, double> Rows[] = {
      {"12px", 12},    {"1e5", 100000},  {"1e+5", 100000},  {"+5", 5},
      {"-.5", -0.5},   {"  3.25", 3.25}, {"1e", 1},         {"1.5.6", 1.5},
      {"-", 0},        {".", 0},         {"e5", 0},         {"", 0},
      {"2E-2x", 0.02}, {"7 8", 7},       {"1e5.5", 100000}, {"1e999", 0}};
  for (const auto& [Text, Value] : Rows)
    EXPECT_DOUBLE_EQ(StrToDoubleDot(Text), Value) << Text;
  EXPECT_EQ(StrToFPointDot("1.5,2"), (TFPoint{1.5, 2, 0}));
  // Every short decimal reads as the full conversion reads it, bit for bit (signs, zeros, a
  // leading or trailing dot, 15 and 16 digits, the fractions that do not end in binary).
  auto Full = [](std::string_view S) {
    // std::from_chars does not accept a leading plus, so it is cut off before the reference
    // conversion.
    if (!S.empty() && S.front() == '+') S.remove_prefix(1);
    double V = 0;
    const auto R = std::from_chars(S.data(), S.data() + S.size(), V);
    // The reference counts only when it used up the whole text. A lone sign or dot therefore gives
    // 0, as StrToDoubleDot is expected to do.
    return R.ec == std::errc() && R.ptr == S.data() + S.size() ? V : 0.0;
  };
  std::mt19937_64 Random(12345);
  auto Next = [&Random](uint64_t N) { return Random() % N; };
  for (int32_t Round = 0; Round < 20000; ++Round) {
    std::string S = Round % 3 == 0 ? "-" : Round % 3 == 1 ? "+" : "";
    // Up to nine digits on each side of the dot make numbers of up to eighteen digits, more than a
    // double can always hold exactly, so rounding is tested too. Both parts can be empty, which
    // leaves a bare sign, a dot or nothing.
    const uint64_t Whole = Next(10), Part = Next(10);
    for (uint64_t I = 0; I < Whole; ++I)
      S += char('0' + Next(10));
    if (Part > 0 || Round % 7 == 0) S += '.';
    for (uint64_t I = 0; I < Part; ++I)
      S += char('0' + Next(10));
    const double A = StrToDoubleDot(S), B = Full(S);
    // Comparing bytes is stricter than ==, which treats 0 and -0 as equal: "-0" has to keep its
    // sign bit, while a lone "-" has to give plain 0.
    ASSERT_EQ(std::memcmp(&A, &B, sizeof(double)), 0) << S;
  }
  for (const char* S : {"-0", "0.1", "0.3", "-.7", "5.", "999999999999999", "9999999999999999",
                        "0.000000000000001", "123456.789012345", "4503599627370497"}) {
    const double A = StrToDoubleDot(S), B = Full(S);
    EXPECT_EQ(std::memcmp(&A, &B, sizeof(double)), 0) << S;
  }
  size_t Pos = 0;
  // Pos is both start and result, hence the resets between calls. The answer tells whether a plain
  // integer was walked: true for "12,3", which stops at the comma, and false for "-12.5e3". With
  // the flag set the dot ends the number, so "12.5" stops at 2 and counts as an integer.
  EXPECT_TRUE(ScanNumberEnd("12,3", false, Pos));
  EXPECT_EQ(Pos, 2u);
  Pos = 0;
  EXPECT_FALSE(ScanNumberEnd("-12.5e3", false, Pos));
  Pos = 0;
  EXPECT_TRUE(ScanNumberEnd("12.5", true, Pos));
  EXPECT_EQ(Pos, 2u);
}

// The one-pass reader takes what the scan walks and reads it as the conversion does: its stop,
// its answer and the value's bits, on random texts of number characters and separators.
TEST(kvXMLData, ReadNumberAtAsScanThenConversion) {
  // The reference walks first and converts afterwards. A stretch without a digit is refused, and
  // then neither the position nor the value is touched, so ReadNumberAt must leave both alone as
  // well.
  auto Expected = [](std::string_view S, size_t& APos, double& AValue) {
    size_t End = APos;
    ScanNumberEnd(S, false, End);
    const std::string_view N = S.substr(APos, End - APos);
    if (std::none_of(N.begin(), N.end(), [](char C) { return C >= '0' && C <= '9'; })) return false;
    AValue = StrToDoubleDot(N);
    APos = End;
    return true;
  };
  auto Check = [&](const std::string& S, size_t APos) {
    size_t PosA = APos, PosB = APos;
    // Both values start at -1, so a reader that refuses the text but still writes a 0 is caught by
    // the byte comparison.
    double A = -1, B = -1;
    const bool ReadA = ReadNumberAt(S, PosA, A), ReadB = Expected(S, PosB, B);
    ASSERT_EQ(ReadA, ReadB) << '"' << S << "\" at " << APos;
    ASSERT_EQ(PosA, PosB) << '"' << S << "\" at " << APos;
    ASSERT_EQ(std::memcmp(&A, &B, sizeof(double)), 0) << '"' << S << "\" at " << APos;
  };
  for (const char* S : {"1e5",
                        "-1E-3x",
                        "1e",
                        "1e+",
                        " 5",
                        "  -2.5",
                        "- 5",
                        "+-1",
                        "-.5",
                        "5.",
                        "1.2.3",
                        ".",
                        "-",
                        "e5",
                        "-0",
                        "123456789012345",
                        "1234567890123456",
                        "0.0000000000000001",
                        "99999999999999999999",
                        "7,8",
                        "1 2",
                        ""})
    Check(S, 0);
  const std::string Alphabet = "0123456789.-+eE ,x";
  std::mt19937_64 Random(99);
  auto Next = [&Random](uint64_t N) { return Random() % N; };
  for (int32_t Round = 0; Round < 20000; ++Round) {
    std::string S;
    // About two characters in three are plain digits, which gives long runs of digits with signs,
    // dots, exponents and separators scattered among them.
    for (uint64_t I = 0, N = Next(24); I < N; ++I)
      S += Next(3) == 0 ? Alphabet[Next(Alphabet.size())] : char('0' + Next(10));
    // The start may fall inside a number or on a separator. An empty text has only position 0, and
    // the test for it also keeps Next from dividing by zero.
    Check(S, S.empty() ? 0 : Next(S.size()));
  }
}

// Decoded output is not decoded again: "&amp;lt;" yields "&lt;" and not "<". A second pass would
// break the round trip of the texts further down.
TEST(kvXMLData, EntitiesOnePass) {
  EXPECT_EQ(DecodeXMLEntities("&amp;lt;"), "&lt;");
  // Entity names and the "x" of hexadecimal references ignore case, and an ampersand that starts
  // no entity stays as it is. Decimal 65 and hexadecimal 42 and 43 give A, B and C.
  EXPECT_EQ(DecodeXMLEntities("a &LT; b &quot;c&apos; &#65;&#x42;&#X43; &"), "a < b \"c' ABC &");
  EXPECT_EQ(DecodeXMLEntities("&amp;#65;"), "&#65;");
  EXPECT_EQ(EncodeXMLEntities("&lt;<'\">"), "&amp;lt;&lt;&apos;&quot;&gt;");
  // Tab and line ends are written as character references, because an XML parser turns raw ones in
  // an attribute value into blanks.
  EXPECT_EQ(EncodeXMLEntities("a\tb\r\nc"), "a&#9;b&#13;&#10;c");
  const std::string Texts[] = {"&lt;", "a&b", "<x y='1'>", "&amp;amp;", "&#65;", "\t\r\n"};
  for (const std::string& T : Texts)
    EXPECT_EQ(DecodeXMLEntities(EncodeXMLEntities(T)), T);

  // With true the named entities become UTF-8 characters, except that "&nbsp;" becomes an ordinary
  // blank. With false the way back therefore writes each ordinary blank as "&nbsp;".
  std::string S = "&amp;deg; &deg;&nbsp;&copy;";
  ReplaceXMLEntities(true, S);
  EXPECT_EQ(S, "&deg; \xC2\xB0 \xC2\xA9");
  std::string E = "a <\xC2\xAE";
  ReplaceXMLEntities(false, E);
  EXPECT_EQ(E, "a&nbsp;&lt;&reg;");
}

TEST(kvSVGText, TagIDs) {
  EXPECT_EQ(GetSVGTagID("stroke-width"), idStrokeWidth);
  EXPECT_EQ(GetSVGTagID("viewBox"), idViewBox);
  EXPECT_EQ(GetSVGTagID("OPACITY"), idOpacity);
  EXPECT_EQ(GetSVGTagID(""), idUndefined);
  EXPECT_EQ(GetSVGTagID("nonsense"), idUndefined);
  EXPECT_EQ(GetSVGTagName(idCX), "cx");
  // Name and id must lead to each other for the ids from 1 to idOpacity. Two ids with the same
  // name would fail here, because the lookup can return only one of them.
  for (int i = 1; i <= idOpacity; ++i)
    EXPECT_EQ(GetSVGTagID(GetSVGTagName(TkvTagID(i))), TkvTagID(i));
}

TEST(kvSVGText, Colors) {
  // Percentages are taken of 255 and rounded, so 50% is 127.5 and becomes 128. Components outside
  // the range are clamped: 300 gives 255 and -5 gives 0. The alpha of rgba is ignored. Unknown
  // names and malformed hexadecimal texts give black, whereas "none" has a value of its own.
  const std::pair<const char*, TColor> Rows[] = {{"#f00", clRed},
                                                 {"#FF0000", clRed},
                                                 {"rgb(255, 0, 0)", clRed},
                                                 {"clRed", clRed},
                                                 {"red", clRed},
                                                 {"none", clNone},
                                                 {"nosuchcolour", clBlack},
                                                 {"", clBlack},
                                                 {"  blue ", clBlue},
                                                 {"rgb(100%, 50%, 0%)", RGB(255, 128, 0)},
                                                 {"rgb(10.6, 20.4, 0)", RGB(11, 20, 0)},
                                                 {"RGB(0,0,255)", clBlue},
                                                 {"rgba(0, 128, 0, 0.5)", RGB(0, 128, 0)},
                                                 {"rgb(300, -5, 0)", RGB(255, 0, 0)},
                                                 {"#12", clBlack},
                                                 {"#zzzzzz", clBlack},
                                                 {"#", clBlack},
                                                 {"lightgrey", RGB(0xD3, 0xD3, 0xD3)},
                                                 {"cornflowerblue", RGB(0x64, 0x95, 0xED)}};
  for (const auto& [Text, Color] : Rows)
    EXPECT_EQ(ParseSVGColor(Text), Color) << Text;
  // Values longer than the usual few characters read alike.
  const std::string Pad(70, ' ');
  EXPECT_EQ(ParseSVGColor(Pad + "Red" + Pad), clRed);
  EXPECT_EQ(ParseSVGColor(Pad + "RGB(0, 0, 255)"), clBlue);
  EXPECT_EQ(ParseSVGColor(Pad + "#00FF00"), RGB(0, 255, 0));
}

// "#" and hex digits, and lower-case words, are read without the general scan: each must read
// as that scan does, which a leading blank forces (it skips the blank, finds the same run).
TEST(kvSVGText, ColorShortFormsReadAsTheGeneralScan) {
  auto Check = [](const std::string& AText) {
    ASSERT_EQ(ParseSVGColor(AText), ParseSVGColor(" " + AText)) << '"' << AText << '"';
  };
  for (const char* T : {"#abc",    "#ABCDEF", "#aBc4",  "#11223344",      "#12345",
                        "#",       "#abcdeg", "#12 34", "black",          "clblack",
                        "cl",      "none",    "rgb",    "argbx",          "xrgb(0,0,255)",
                        "rgbblue", "bluergb", "grey",   "cornflowerblue", "nosuchcolour"})
    Check(T);
  const std::string Alphabet = "#0123456789abcdefABCDEFrgbclnoeuwhitk(),. ";
  std::mt19937_64 Random(11);
  for (int32_t Round = 0; Round < 20000; ++Round) {
    std::string S(size_t(Random() % 10), ' ');
    for (char& C : S)
      C = Alphabet[Random() % Alphabet.size()];
    // The alphabet has 42 characters, so by chance few texts would start with "#". Forcing it in
    // every second round exercises the hexadecimal form often.
    if (Round % 2 == 0 && !S.empty()) S[0] = '#';
    Check(S);
  }
}

TEST(kvSVGText, ListSplitting) {
  // SetXMLListSeparator chooses the separator from the text, and SetXMLListText then splits by it,
  // so the order of the two calls matters. The preferred ";" wins where it occurs, as in "1;2,3";
  // otherwise a comma is taken, and a blank for "1  2 3".
  TkvStringList L;
  SetXMLListSeparator(L, "1  2 3", ";");
  EXPECT_EQ(L.GetLineBreak(), " ");
  SetXMLListText(L, "1  2 3");
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L[2], "3");
  SetXMLListSeparator(L, "1,2", ";");
  EXPECT_EQ(L.GetLineBreak(), ",");
  SetXMLListSeparator(L, "1;2,3", ";");
  EXPECT_EQ(L.GetLineBreak(), ";");
  SetXMLListText(L, "1;2,3;");
  // A run of blanks counted as one separator above, but a trailing ";" does leave an empty last
  // item.
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L[1], "2,3");
  EXPECT_EQ(L[2], "");
}

TEST(kvSVGText, NodeReferencePlaceholders) {
  auto Child = std::make_unique<TkvNode>();
  Child->SetText("inner");
  const std::string P = XMLNodeRefPlaceholder(Child.get());
  TkvStringList Items;
  // The placeholder brings its own separators: split at this character, the joined text falls into
  // three items although none was written between the words.
  Items.SetLineBreak("\x01");
  SetXMLListText(Items, "before" + P + "after");
  ASSERT_EQ(Items.Count(), 3);
  EXPECT_TRUE(IsXMLNodeRefPlaceholder(Items[1]));
  EXPECT_EQ(FindXMLNodeByRef(Items[1]), Child.get());
  std::string Text;
  // The items are joined without separators, and the placeholder is replaced by the text of the
  // node it refers to.
  GetXMLNodeListText(Items, Text);
  EXPECT_EQ(Text, "beforeinnerafter");
  Child.reset(); // a freed node is never found again
  EXPECT_EQ(FindXMLNodeByRef(Items[1]), nullptr);
  EXPECT_EQ(FindXMLNodeByRef("\x02zz"), nullptr);
}

TEST(kvSVGText, Base64) {
  TStringStream In("abc"), Out;
  Base64EncodeStream(In, Out);
  EXPECT_EQ(Out.GetDataString(), "YWJj");
  TStringStream Back;
  // Blanks inside the encoded text are skipped.
  DecodeBase64ToStream("YW Jj", nullptr, &Back);
  EXPECT_EQ(Back.GetDataString(), "abc");

  std::string Data;
  // Steps of 7 run through all 256 byte values, zero and the line-end characters included, before
  // they repeat.
  for (int i = 0; i < 2000; ++i)
    Data += char(i * 7);
  TStringStream Big(Data), Encoded;
  Base64EncodeStream(Big, Encoded);
  const std::string& E = Encoded.GetDataString();
  EXPECT_EQ(E.find("\r\n"), 76u);
  TkvStringList Lines;
  Lines.SetText(E);
  TStringStream Decoded;
  DecodeBase64ToStream("", &Lines, &Decoded);
  EXPECT_EQ(Decoded.GetDataString(), Data);
  // Padding is optional: two characters give one byte and three give two, with or without "=".
  for (const char* Tail : {"YQ==", "YWI=", "YQ", "YWI"}) {
    TStringStream T;
    DecodeBase64ToStream(Tail, nullptr, &T);
    EXPECT_EQ(T.GetDataString(), std::string(Tail).starts_with("YWI") ? "ab" : "a") << Tail;
  }
  DecodeBase64ToStream("YWJj", nullptr, nullptr); // no target: nothing happens
}
