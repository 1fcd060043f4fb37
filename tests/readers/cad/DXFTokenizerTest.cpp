/*
 * Feeds short ASCII and binary DXF byte strings to the group reader and checks the code, value,
 * line number or error it gives for each. A test builds its bytes, hands them to a TDxfTokens,
 * which holds a document and a reader, and calls Next() before it asks for the group's code or
 * value. The later tests decode text: they first load a small header so that the document knows
 * its version and code page, then read one value through a second reader on that same document.
 * Because the last ASCII group of the data reads as a sequence end, most inputs carry an extra EOF
 * group.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <numbers>
#include <random>

#include "DXFTestSupport.h"
#include "foundation/kvConsts.h"
#include "model/entities/Line.h"

namespace {

// Selects the accessor that a case checks, not the kind its group code has. The two differ on
// purpose in places: group 40 holding 7.9 is asked for an integer and gives 0, while text group 1
// holding " 2.5abc" is asked for a float and gives 2.5.
enum TKind { kInt, kFloat, kHandle, kText, kError };

struct TTokenCase {
  const char* Name;
  std::string Bytes;
  int CodeSize; // 0 ASCII, else binary with 1- or 2-byte codes
  int Code;
  TKind Kind;
  // One double serves the three numeric kinds, since it holds every int32 and the small handles
  // used here exactly; the casts back in the test lose nothing.
  double Number;     // int, float or handle
  std::string Text;  // text value, or a part of the error message
  int NextCode = -1; // the code of the group after it, when given
  std::string NextText{};
};

// Lets a chain of builder calls on a temporary stand directly in the case table; the bytes are
// returned by value, so they outlive the builder.
std::string Bin(const TBinDxf& B) {
  return B.Data();
}

} // namespace

TEST(DXFTokenizer, GroupsAndValues) {
  const std::string NL = "\n";
  // Offsets in the binary error texts are hexadecimal. The 22-byte sentinel of a binary DXF file
  // puts the first group code at 16; after a two-byte code the value starts at 18, and after the
  // FF marker of a one-byte file the long code starts at 17.
  const TTokenCase Cases[] = {
      {"leading spaces", "  10\n  1.5\n", 0, 10, kFloat, 1.5, ""},
      {"comma separator", "10\n1,5\n", 0, 10, kFloat, 1.5, ""},
      {"exponent", "10\n1.5e+2\n", 0, 10, kFloat, 150, ""},
      {"no integer digits", "10\n-.5\n", 0, 10, kFloat, -0.5, ""},
      {"letter after number", "10\n1.5x\n8\nL\n", 0, 0, kError, 0,
       "The value of group code 10 is not a number"},
      {"text for a number", "40\nabc\n", 0, 0, kError, 0,
       "The value of group code 40 is not a number"},
      {"point then spaces", "10\n1.   \n8\nL\n", 0, 10, kFloat, 1, "", 8, "L"},
      {"point then junk", "10\n1.#QNAN\n8\nL\n", 0, 10, kFloat, 1, "", 8, "L"},
      {"space ending with rest", "10\n2.5 mm\n8\nL\n", 0, 10, kFloat, 2.5, "", 8, "L"},
      {"tab ending with rest", "10\n2.5\tmm\n8\nL\n", 0, 10, kFloat, 2.5, "", 8, "L"},
      {"empty number", "10\n\n8\nL\n", 0, 10, kFloat, 0, "", 8, "L"},
      {"not a number", "10\n-nan(ind)\n8\nL\n", 0, 10, kFloat, 0, "", 8, "L"},
      {"infinity", "10\nInfinity\n8\nL\n", 0, 10, kFloat, 0, "", 8, "L"},
      {"correctly rounded", "10\n0.1\n", 0, 10, kFloat, 0.1, ""},
      {"many digits", "10\n3.14159265358979323846264338327950288\n", 0, 10, kFloat,
       std::numbers::pi, ""},
      {"out of range", "10\n1e400\n", 0, 10, kFloat, 0, ""},
      {"integer with spaces", "70\n  -3  \n", 0, 70, kInt, -3, ""},
      {"integer with letter", "70\n12a\n8\nL\n", 0, 0, kError, 0,
       "The value of group code 70 is not a number"},
      {"integer after a tab", "70\n\t256\n", 0, 70, kInt, 256, ""},
      {"integer with a fraction", "70\n-3.75\n8\nL\n", 0, 70, kInt, -3, "", 8, "L"},
      {"integer with two fractions", "70\n3.7.5\n", 0, 0, kError, 0,
       "The value of group code 70 is not a number"},
      {"handle", "5\n1F\n", 0, 5, kHandle, 31, ""},
      {"bad handle", "5\n1g\n", 0, 5, kHandle, 0, ""},
      {"text keeps spaces", "1\n ab \n", 0, 1, kText, 0, " ab "},
      {"empty text", "1\n\n8\nL\n", 0, 1, kText, 0, "", 8, "L"},
      {"blank lines vanish", "1\nx\n\n\n8\nL\n", 0, 1, kText, 0, "x", 8, "L"},
      {"CR LF", "1\r\nx\r\n8\r\nL\r\n", 0, 1, kText, 0, "x", 8, "L"},
      {"float read as int", "40\n7.9\n", 0, 40, kInt, 0, ""},
      {"text read as float", "1\n 2.5abc\n", 0, 1, kFloat, 2.5, ""},
      {"code outside the table", "2000\nabc\n8\nL\n", 0, 2000, kText, 0, "abc", 8, "L"},
      {"code between blanks", " \t 8 \t\r\nL\n", 0, 8, kText, 0, "L"},
      {"signed code", "+8\nL\n-3\nx\n", 0, 8, kText, 0, "L", -3, "x"},
      {"code of nine digits", "000000008\nL\n", 0, 8, kText, 0, "L"},
      {"junk code line", "x\nabc\n", 0, 0, kError, 0, "The line is not a group code"},
      {"blank code line", "  \t\n8\nL\n", 0, 0, kError, 0, "The line is not a group code"},
      {"code then text", "8 x\nL\n", 0, 0, kError, 0, "The line is not a group code"},
      {"code then letter", "8x\nL\n", 0, 0, kError, 0, "The line is not a group code"},
      {"bare sign", "-\nL\n", 0, 0, kError, 0, "The line is not a group code"},
      {"decimal code", "8.0\nL\n", 0, 0, kError, 0, "The line is not a group code"},
      {"code of ten digits", "1000000000\nL\n", 0, 0, kError, 0, "The line is not a group code"},
      {"binary chunk", Bin(TBinDxf().Chunk(1004, std::string("\x01\xAB\xFF", 3))), 2, 1004, kText,
       0, "01ABFF"},
      {"binary chunk length", Bin(TBinDxf().Chunk(310, std::string("\x01\xAB\xFF", 3))), 2, 310,
       kInt, 3, ""},
      {"binary 280 two bytes", Bin(TBinDxf().Int(280, -2, 2).Str(8, "L")), 2, 280, kInt, -2, "", 8,
       "L"},
      {"binary 290 one byte", Bin(TBinDxf().Int(290, 1, 1).Str(8, "L")), 2, 290, kInt, 1, "", 8,
       "L"},
      {"binary 160 eight bytes", Bin(TBinDxf().Int(160, 1234, 8).Str(8, "L")), 2, 160, kInt, 1234,
       "", 8, "L"},
      {"binary 400 two bytes", Bin(TBinDxf().Int(400, 7, 2).Str(8, "L")), 2, 400, kInt, 7, "", 8,
       "L"},
      {"binary 391 text", Bin(TBinDxf().Str(391, "1A").Str(8, "L")), 2, 391, kHandle, 26, "", 8,
       "L"},
      {"binary 471 text", Bin(TBinDxf().Str(471, "abc").Str(8, "L")), 2, 471, kText, 0, "abc", 8,
       "L"},
      {"binary double", Bin(TBinDxf().Dbl(10, 2.25)), 2, 10, kFloat, 2.25, ""},
      {"binary int32", Bin(TBinDxf().Int(90, -100000, 4)), 2, 90, kInt, -100000, ""},
      {"binary one-byte codes", Bin(TBinDxf(1).Str(0, "LINE").Str(8, "L")), 1, 0, kText, 0, "LINE",
       8, "L"},
      {"binary code above 254", Bin(TBinDxf(1).Int(1071, 5, 4).Str(8, "L")), 1, 1071, kInt, 5, "",
       8, "L"},
      {"binary handle", Bin(TBinDxf().Str(5, " 2a ")), 2, 5, kHandle, 42, ""},
      {"binary illegal code", Bin(TBinDxf().Int(999, 0, 2)), 2, 0, kError, 0,
       "Illegal group code 999 at 00000016"},
      {"binary double cut short", Bin(TBinDxf().Code(10).Raw("abcd")), 2, 0, kError, 0,
       "The file is cut short: the value of group code 10 runs past its end at 00000018"},
      {"binary text without end", Bin(TBinDxf().Code(1).Raw("abc")), 2, 0, kError, 0,
       "The file is cut short: the value of group code"},
      {"binary chunk cut short", Bin(TBinDxf().Code(310).Raw(std::string("\x05\x01", 2))), 2, 0,
       kError, 0, "The file is cut short: the value of group code"},
      {"binary code cut short", Bin(TBinDxf().Raw("\x0A")), 2, 0, kError, 0,
       "The file is cut short: a group code runs past its end at 00000016"},
      {"binary code above 254 cut short", Bin(TBinDxf(1).Raw("\xFF\x01")), 1, 0, kError, 0,
       "The file is cut short: a group code runs past its end at 00000017"},
  };
  for (const TTokenCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The last group of ASCII data always reads as the end of a sequence: a group follows.
    TDxfTokens T(C.CodeSize ? C.Bytes : C.Bytes + "  0\nEOF\n", C.CodeSize);
    // Faults surface in Next() itself, before a value is asked for: "1.5x" under code 10 throws
    // although FloatValue() is not called. The reader is not used again after the throw, so the
    // case ends here.
    if (C.Kind == kError) {
      try {
        T.R->Next();
        ADD_FAILURE() << "no error";
      } catch (const EReadError& E) {
        // Only a part of the message is compared, because the full text may also name a place. The
        // shorter texts in the table, such as "the value of group code", leave the number and
        // offset open.
        EXPECT_NE(std::string(E.what()).find(C.Text), std::string::npos) << E.what();
      }
      continue;
    }
    T.R->Next();
    EXPECT_EQ(T.R->Code(), C.Code);
    switch (C.Kind) {
    case kInt:
      EXPECT_EQ(T.R->IntValue(), int32_t(C.Number));
      break;
    case kFloat:
      // Compared exactly, not within a tolerance: 0.1 has to give the same double as the
      // compiler's literal, and 1e400, which no double can hold, has to give 0.
      EXPECT_EQ(T.R->FloatValue(), C.Number);
      break;
    case kHandle:
      EXPECT_EQ(T.R->HandleValue(), uint64_t(C.Number));
      break;
    // Only kText arrives here, as kError has already left the loop. UValue() is the decoded form;
    // a binary chunk comes out as hex digits, so the bytes 01 AB FF read as "01ABFF".
    default:
      EXPECT_EQ(T.R->UValue(), C.Text);
      break;
    }
    if (C.NextCode >= 0) {
      // The following group shows that the value took exactly its own bytes. If a two-byte value
      // of code 280 were read as one byte, the next code would start one byte early and not be 8.
      T.R->Next();
      EXPECT_EQ(T.R->Code(), C.NextCode);
      EXPECT_EQ(T.R->StrValue(), C.NextText);
    }
  }
}

// Numbers come out correctly rounded whatever their digits, point and exponent: short ones take
// the quick way, long ones or large scales the general one. Halfway values round to even.
TEST(DXFTokenizer, NumbersAreCorrectlyRounded) {
  // The fixed seed makes every run of a build test the same texts, so a failure can be repeated.
  std::mt19937_64 R(20261212);
  // Values at or near a rounding limit. 9007199254740993 is 2^53 + 1, halfway between two doubles,
  // and goes down to ...992, while ...995 goes up to ...996. 18446744073709551615 is 2^64 - 1, the
  // largest 64-bit integer, and rounds up to 2^64. The last one lies just above 2^-11 and rounds
  // to it.
  std::vector<std::string> Values{
      "9007199254740993",     "9007199254740995",   "4503599627370497.5",    "-4503599627370496.5",
      "18446744073709551615", "1234.5678901234567", "0.00048828125000000001"};
  std::string Text;
  for (const std::string& V : Values)
    Text += " 10\n" + V + "\n";
  for (int I = 0; I < 3000; ++I) {
    std::string V = R() % 3 == 0 ? "-" : "";
    // This prefix already holds the decimal point, so the digit loop below must not add another;
    // its search for '.' sees to that.
    if (R() % 4 == 0) V += "0.000";
    // One to 20 digits, so some values exceed what 64 bits can hold. Point runs from 0 to Digits:
    // with three digits, 0 gives ".427", 1 gives "4.27", and 3 is not reached by the loop, which
    // leaves the integer "427".
    const int Digits = 1 + int(R() % 20), Point = int(R() % (Digits + 1));
    for (int D = 0; D < Digits; ++D) {
      if (D == Point && V.find('.') == std::string::npos) V += '.';
      V += char('0' + R() % 10);
    }
    // Exponents stay within 39 either way, which with at most 20 digits keeps each value far
    // inside the range of a double; overflow is not part of this test.
    if (R() % 3 == 0) V += (R() % 2 ? "e-" : "E+") + std::to_string(R() % 40);
    Values.push_back(V);
    Text += " 10\n" + V + "\n";
  }
  TDxfTokens T(Text + "  0\nEOF\n");
  for (const std::string& V : Values) {
    T.R->Next();
    // std::from_chars gives the correctly rounded reference. The sign is taken off and put back
    // afterwards, which changes nothing, since rounding to nearest even is symmetric about zero.
    const char* First = V.data() + (V[0] == '-' ? 1 : 0);
    double Want = 0;
    std::from_chars(First, V.data() + V.size(), Want);
    if (V[0] == '-') Want = -Want;
    // Stops at the first mismatch and prints its text, instead of reporting up to 3000 failures of
    // the same cause.
    ASSERT_EQ(T.R->FloatValue(), Want) << V;
  }
}

TEST(DXFTokenizer, EndOfDataReadsAsSequenceEnd) {
  for (int CodeSize : {0, 2}) {
    SCOPED_TRACE(CodeSize);
    // The two forms end differently: the binary data simply stops after LINE, while the ASCII data
    // closes with an EOF group. Both must look the same to the caller.
    const std::string Bytes =
        CodeSize ? TBinDxf().Str(0, "LINE").Data() : DxfText({{0, "LINE"}, {0, "EOF"}});
    TDxfTokens T(Bytes, CodeSize);
    T.R->Next();
    EXPECT_EQ(T.R->StrValue(), "LINE");
    // Reading past the end is allowed and keeps giving the same group, so a loop that waits for
    // code 0 or SEQEND finishes even if it calls Next() once too often.
    for (int I = 0; I < 3; ++I) {
      T.R->Next();
      EXPECT_EQ(T.R->Code(), 0);
      EXPECT_EQ(T.R->Value(), "SEQEND");
      EXPECT_TRUE(T.R->IsEOF());
    }
  }
}

// The value "0" of the last group, code 8, is not delivered: the group comes out as code 0 with
// SEQEND. That is why other tests append a group behind the one they check.
TEST(DXFTokenizer, LastAsciiGroupReadsAsSequenceEnd) {
  TDxfTokens T("0\nLINE\n8\n0\n");
  T.R->Next();
  T.R->Next();
  EXPECT_EQ(T.R->Code(), 0);
  EXPECT_EQ(T.R->Value(), "SEQEND");
  // A code line without a value at the very end keeps its code, with an empty value.
  TDxfTokens U("0\nLINE\n8");
  U.R->Next();
  U.R->Next();
  EXPECT_EQ(U.R->Code(), 8);
  EXPECT_EQ(U.R->StrValue(), "");
  EXPECT_TRUE(U.R->IsEOF());
  U.R->Next();
  EXPECT_EQ(U.R->Code(), 0);
}

// IsEOF() is asked right after Next(), with no call for the value in between. It describes the
// current group and does not stick: X after EOF clears it. Y is there so that X is not the last
// group, which would read as the end.
TEST(DXFTokenizer, EndOfFileIsSeenBeforeTheValueIsFetched) {
  TDxfTokens T(DxfText({{0, "EOF"}, {0, "X"}, {0, "Y"}}));
  T.R->Next();
  EXPECT_TRUE(T.R->IsEOF());
  T.R->Next();
  EXPECT_FALSE(T.R->IsEOF());
}

// Line() is the line of the group's value, as a text editor counts lines: CR LF, a lone CR and a
// lone LF each end one, empty lines after a value and before the first group included; a
// byte-order mark is no line.
TEST(DXFTokenizer, LinesAreTheFilesLines) {
  const struct {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"LF", "1\nA\n\n\n\n2\nB\n70\n3\n8\nC\n"},
      {"CR LF", "1\r\nA\r\n\r\n\r\n\r\n2\r\nB\r\n70\r\n3\r\n8\r\nC\r\n"},
      {"CR", "1\rA\r\r\r\r2\rB\r70\r3\r8\rC\r"},
      {"mixed", "1\nA\r\n\r\r\n\n2\rB\n70\r\n3\n8\nC\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The second prefix is a byte-order mark followed by two empty lines, one ended by LF and one
    // by CR LF, so the expected numbers rise by exactly two.
    for (const std::string& Before : {std::string(), std::string("\xEF\xBB\xBF\n\r\n")}) {
      // The last group of the data reads as the end of a sequence: one follows.
      TDxfTokens T(Before + C.Bytes + "0\nEOF\n");
      const int Skipped = Before.empty() ? 0 : 2;
      for (int Line : {2, 7, 9, 11}) {
        T.R->Next();
        EXPECT_EQ(T.R->Line(), Line + Skipped);
      }
      EXPECT_EQ(T.R->StrValue(), "C");
    }
  }
}

// The stop is asked of the document, not the reader, and takes effect at the next call of Next():
// B and C are still unread but are passed over.
TEST(DXFTokenizer, StopJumpsToTheEnd) {
  TDxfTokens T(DxfText({{0, "A"}, {0, "B"}, {0, "C"}}));
  T.R->Next();
  T.Doc->StopLoading();
  T.R->Next();
  EXPECT_EQ(T.R->Value(), "SEQEND");
  EXPECT_TRUE(T.R->IsEOF());
}

TEST(DXFTokenizer, CommentsAreKeptUpperCasedAndInventorySelectsCyrillic) {
  TDxfTokens T(DxfText({{999, "first"}, {999, "made by inVentory 2"}, {0, "EOF"}}));
  T.R->Next();
  T.R->AddComment();
  EXPECT_EQ(T.R->FileInfo(), "FIRST");
  // Makes sure that 1251 is not already set, so that the check after the second comment shows a
  // change made by AddComment(). The word is found in mixed case and in the middle of the text.
  EXPECT_NE(T.Doc->GetCodePage(), 1251);
  T.R->Next();
  T.R->AddComment();
  EXPECT_EQ(T.R->FileInfo(), "MADE BY INVENTORY 2");
  EXPECT_EQ(T.Doc->GetCodePage(), 1251);
}

TEST(DXFTokenizer, UnicodeEscapesAreDecodedByUValueOnly) {
  TDxfTokens T(DxfText({{1, "a\\U+00E9b"}, {0, "EOF"}}));
  T.R->Next();
  EXPECT_EQ(T.R->StrValue(), "a\\U+00E9b");
  // The literal is split because a hex escape takes every hex digit after it: written in one
  // piece, the b would become part of \xA9.
  EXPECT_EQ(T.R->UValue(), "a\xC3\xA9"
                           "b");
}

TEST(DXFTokenizer, HexText) {
  EXPECT_EQ(HexToBytes("01abFF"), std::string("\x01\xAB\xFF", 3));
  EXPECT_EQ(HexToBytes("0A1"), std::string("\x0A", 1)); // odd last character ignored
  EXPECT_EQ(HexToBytes("G1"), std::string("\xF1", 1));  // bad first digit: high nibble F
  EXPECT_EQ(HexToBytes("1G"), std::string("\xFF", 1));  // bad second digit: the whole byte FF
  std::vector<uint8_t> B{7};
  // The buffer is appended to, not replaced: the 7 already in it stays in front of the two decoded
  // bytes.
  HexToBuffer("0102", B);
  EXPECT_EQ(B, (std::vector<uint8_t>{7, 1, 2}));
}

namespace {

// The code page name as the header spells it, a text's bytes in that page, and the same text in
// UTF-8.
struct TCodePageCase {
  const char* DwgName;
  std::string Bytes;
  std::string Utf8;
};

// Which of the reader's text calls fetches the value; all three are run on the same kind of input
// by TextAfterHeader.
enum TTextCall { tcStrValue, tcUValue, tcUValueTo };

// The text of a group-1 value read after a header that declares the code page and version.
std::string TextAfterHeader(const std::string& AVersion, const std::string& ACodePage,
                            const std::string& ABytes, TTextCall ACall = tcStrValue) {
  // The header is loaded for its effect on the document, which keeps the version and code page
  // when its source is replaced below. The text is then decoded under those settings although its
  // own stream has no header.
  TDxfLoad L = LoadDxf(DxfText({{0, "SECTION"},
                                {2, "HEADER"},
                                {9, "$ACADVER"},
                                {1, AVersion},
                                {9, "$DWGCODEPAGE"},
                                {3, ACodePage},
                                {0, "ENDSEC"},
                                {0, "EOF"}}));
  EXPECT_FALSE(L.Failed) << L.Error;
  TStringStream S(DxfText({{1, ABytes}, {0, "EOF"}}));
  L.Doc->SetSourceStream(S);
  TdxfReader R(L.Doc.get());
  // Has to come after the new source is set and before the first Next(), as it prepares the reader
  // for the document's current stream.
  R.StartTokens();
  R.Next();
  if (ACall == tcUValue) return R.UValue();
  // Into a longer text than any case's.
  std::string To(40, '#');
  // To starts as 40 '#' characters, so a call that failed to shorten the string would leave some
  // of them behind and fail the comparison, the empty text included.
  if (ACall == tcUValueTo) R.UValueTo(To);
  return ACall == tcUValueTo ? To : R.StrValue();
}

} // namespace

TEST(DXFTokenizer, CodePagesOfTheHeaderDecodeTexts) {
  // Version AC1015 is used for each case because from AC1021 on the code page no longer decides.
  // In the double-byte pages a second byte may look like ASCII: the last byte of the 932 text is
  // 7B, a '{' on its own, so bytes must be decoded in pairs. Several pages appear under two names,
  // and "dos932" in lower case.
  const TCodePageCase Cases[] = {
      {"ANSI_1250", "\x8A\xE8", "Šč"},
      {"ANSI_1251", "\xC4\xE5", "Де"},
      {"ANSI_1252", "\xE9", "é"},
      {"ANSI_1253", "\xC1\xE2", "Αβ"},
      {"ANSI_1254", "\xFD", "ı"},
      {"ANSI_1255", "\xE0", "א"},
      {"ANSI_1256", "\xC7", "ا"},
      {"ANSI_1257", "\xE0", "ą"},
      {"ANSI_1258", "\xD5", "Ơ"},
      {"ANSI_874", "\xA1", "ก"},
      {"ANSI_932", "\x93\xFA\x96\x7B", "日本"},
      {"dos932", "\x93\xFA\x96\x7B", "日本"},
      {"ANSI_936", "\xD6\xD0\xCE\xC4", "中文"},
      {"GB2312", "\xD6\xD0\xCE\xC4", "中文"},
      {"ANSI_949", "\xC7\xD1\xB1\xDB", "한글"},
      {"KSC5601", "\xC7\xD1\xB1\xDB", "한글"},
      {"ANSI_950", "\xA4\xA4\xA4\xE5", "中文"},
      {"BIG5", "\xA4\xA4\xA4\xE5", "中文"},
      {"JOHAB", "\x88\x61", "가"},
      {"DOS437", "\x82", "é"},
      {"DOS850", "\x90", "É"},
      {"DOS852", "\xA5", "ą"},
      {"DOS855", "\xA8", "е"},
      {"DOS857", "\x8D", "ı"},
      {"DOS860", "\x84", "ã"},
      {"DOS861", "\x8C", "ð"},
      {"DOS863", "\x84", "Â"},
      {"DOS864", "\xC7", "ﺍ"},
      {"DOS865", "\x9B", "ø"},
      {"DOS866", "\x80", "А"},
      {"DOS869", "\xA4", "Α"},
      {"ISO8859-1", "\xE9", "é"},
      {"ISO8859-5", "\xD4", "д"},
      {"MAC-ROMAN", "\x8E", "é"},
      {"ASCII", "ab", "ab"},
      // Saves of ours before they kept to the pages that other readers name.
      {"ANSI_20866", "\xF6", "Ж"},
      {"ANSI_20932", "\xA4\xA2", "あ"},
  };
  for (const TCodePageCase& C : Cases) {
    SCOPED_TRACE(C.DwgName);
    EXPECT_EQ(TextAfterHeader("AC1015", C.DwgName, C.Bytes), C.Utf8);
  }
}

TEST(DXFTokenizer, NewerVersionsReadUtf8) {
  for (const char* V : {"AC1021", "AC1024", "AC1027", "AC1032"}) {
    SCOPED_TRACE(V);
    // The header still names ANSI_1251, under which these two bytes would be two characters; one é
    // shows that the version overrides the code page.
    EXPECT_EQ(TextAfterHeader(V, "ANSI_1251", "\xC3\xA9"), "é");
    // Malformed UTF-8 becomes the replacement character; the text ends at a zero byte.
    EXPECT_EQ(TextAfterHeader(V, "ANSI_1251", "a\xFF"), "a\xEF\xBF\xBD");
  }
  // AC1018 is the last version before the change, so the same header makes these bytes Cyrillic
  // again.
  EXPECT_EQ(TextAfterHeader("AC1018", "ANSI_1251", "\xC4\xE5"), "Де");
}

// UValue and UValueTo decode as StrValue then the escapes, also where plain ASCII text is taken
// as it stands.
TEST(DXFTokenizer, DecodedTextsOfEveryVersionAndCodePage) {
  struct TCase {
    const char* Version;
    const char* CodePage;
    std::string Bytes;
    std::string Utf8;
  } Cases[] = {
      {"AC1015", "ANSI_1252", "Layer01", "Layer01"},
      {"AC1015", "ANSI_1252", "", ""},
      {"AC1015", "ANSI_1252", "a\\U+00E9b",
       "a\xC3\xA9"
       "b"},
      {"AC1015", "ANSI_1251", "x\xC4\xE5", "xДе"},
      {"AC1015", "ANSI_1252", "a\xE9", "aé"},
      {"AC1021", "ANSI_1251", "Layer01", "Layer01"},
      {"AC1021", "ANSI_1251", std::string("ab\0cd", 5), "ab"},
      {"AC1021", "ANSI_1251", "x\\U+0041y", "xAy"},
      {"AC1021", "ANSI_1251", "\xC3\xA9", "é"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Version) + " " + C.CodePage + " " + C.Utf8);
    // Each call loads its own document, so the two text calls are checked independently and
    // neither can profit from a value the other has already decoded.
    EXPECT_EQ(TextAfterHeader(C.Version, C.CodePage, C.Bytes, tcUValue), C.Utf8);
    EXPECT_EQ(TextAfterHeader(C.Version, C.CodePage, C.Bytes, tcUValueTo), C.Utf8);
  }
}
