/*
 * Checks the conversions between numbers and text, mostly through tables of inputs and expected
 * results, along with rounding, truncation and clamping to integers. The decimal separator is
 * either passed in or taken from a setting of the current thread, and TDecimalSeparatorScope
 * changes that setting and puts it back on leaving. One test also changes the environment and the
 * process locale under scopes of its own, to show that the results do not follow the C library's
 * separator.
 */
#include "platform/Numbers.h"
#include "platform/Exception.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale>
#include <thread>
#include <vector>

// glibc keeps the locale path list it builds from LOCPATH for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer calls this function by its fixed name, hence the C linkage. The line hides leaks
  // whose call stack contains the named function.
  return "leak:__argz_add_sep\n";
}

namespace {

struct TFormatRow {
  double Value;
  const char* Text;
};

// The general form keeps 15 significant digits and drops trailing zeros, so 0.1 + 0.2 prints as
// 0.3. Plain notation covers 0.0001 up to values below 1E15; outside that range the exponent form
// is used, without a plus sign or padding. Rounding comes before the choice: 9999999999999999
// becomes 1E16. Negative zero prints without its sign.
TEST(Numbers, FloatToStrGeneralTable) {
  const TFormatRow rows[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-3, "-3"},
      {0.1, "0.1"},
      {0.5, "0.5"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {100, "100"},
      {1e20, "1E20"},
      {-1e20, "-1E20"},
      {1.5e-7, "1.5E-7"},
      {1e-5, "1E-5"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {999999999999999.0, "999999999999999"},
      {9999999999999999.0, "1E16"},
      {1e15, "1E15"},
      {1e14, "100000000000000"},
      {0.1 + 0.2, "0.3"},
      {3.14159265358979323846, "3.14159265358979"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {5e-324, "4.94065645841247E-324"},
      {12345.678, "12345.678"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(FloatToStr(row.Value, '.'), row.Text) << row.Value;
}

// FloatToStr takes a shortcut through the shortest digits: it must give ffGeneral's very text.
TEST(Numbers, FloatToStrAgreesWithTheGeneralFormat) {
  // Hand-picked edges: values that rounding to 15 digits can carry into the next power of ten, a
  // value close to the 0.0001 switch of notation, the smallest normal double, the largest
  // subnormal and a smaller subnormal.
  std::vector<double> Values = {1e15 - 0.5,
                                999999999999999.5,
                                9.999999999999995e-5,
                                0.00099999999999999995,
                                2.2250738585072014e-308,
                                2.2250738585072009e-308,
                                1e-320,
                                4503599627370497.5};
  // A xorshift generator with a fixed seed gives the same values on each run, so a failure can be
  // repeated. The state must not be zero, because shifts and xors would keep it there.
  uint64_t Bits = 0x9E3779B97F4A7C15u;
  for (int I = 0; I < 20000; ++I) {
    Bits ^= Bits << 13, Bits ^= Bits >> 7, Bits ^= Bits << 17;
    double V;
    // Reading random bits as a double reaches the whole exponent range, including NaNs and
    // infinities. That is fine here because texts are compared, not numbers.
    std::memcpy(&V, &Bits, sizeof V);
    Values.push_back(V);
    // Drawing coordinates: few decimals, and sums that miss them by an ulp or two.
    const double D = double(int64_t(Bits % 2000000001) - 1000000000) / 1000;
    // D runs from -1000000 to 1000000 in steps of 0.001. The two nextafter calls give its direct
    // neighbours, which should usually shorten to the same 15 digits although their shortest exact
    // text is much longer.
    Values.push_back(D);
    Values.push_back(std::nextafter(D, 1e300));
    Values.push_back(std::nextafter(D, -1e300));
    Values.push_back(D * 1e-6 + 0.1);
  }
  // That makes 8 + 5 * 20000 values, each tried with two separators. The first mismatch ends the
  // test and prints the value in hex, which loses no bits.
  for (double V : Values)
    for (char Sep : {'.', ','})
      ASSERT_EQ(FloatToStr(V, Sep), FloatToStrF(V, ffGeneral, 15, 0, Sep)) << std::hexfloat << V;
}

TEST(Numbers, FloatToStrSpecialValues) {
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(Numbers, DecimalSeparatorBelongsToTheThread) {
  TDecimalSeparatorScope Comma(',');
  char Seen = 0;
  std::string Text;
  // The new thread must start with '.' although this one is set to a comma. Its results are read
  // after join, so there is no race on Seen and Text.
  std::thread Other([&] {
    Seen = GetFormatDecimalSeparator();
    Text = FloatToStr(1.5);
  });
  Other.join();
  EXPECT_EQ(Seen, '.');
  EXPECT_EQ(Text, "1.5");
  EXPECT_EQ(FloatToStr(1.5), "1,5");
}

TEST(Numbers, ExplicitCommaSeparator) {
  EXPECT_EQ(FloatToStr(1.5, ','), "1,5");
  EXPECT_EQ(FloatToStr(-1.5e-7, ','), "-1,5E-7");
  EXPECT_EQ(FloatToStr(1e20, ','), "1E20");
  EXPECT_EQ(FloatToStrF(12.5, ffFixed, 7, 4, ','), "12,5000");
  EXPECT_EQ(FormatFixed(2.345, 2, ','), "2,35");
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("1,25", v, ','));
  EXPECT_EQ(v, 1.25);
  // A separator other than the one in force is refused rather than taken as an alternative, in
  // both directions.
  EXPECT_FALSE(TryStrToFloat("1.25", v, ','));
  EXPECT_FALSE(TryStrToFloat("1,25", v, '.'));
  // The explicit separator wins over the process-wide one.
  TDecimalSeparatorScope scope(',');
  EXPECT_EQ(FloatToStr(0.25, '.'), "0.25");
  EXPECT_EQ(StrToFloat("0.25", '.'), 0.25);
}

TEST(Numbers, ProcessWideSeparator) {
  EXPECT_EQ(GetFormatDecimalSeparator(), '.');
  {
    TDecimalSeparatorScope scope(',');
    EXPECT_EQ(GetFormatDecimalSeparator(), ',');
    EXPECT_EQ(FloatToStr(2.5), "2,5");
    EXPECT_EQ(StrToFloat("2,5"), 2.5);
    {
      // Scopes nest: leaving the inner one brings back the comma set outside it, not the default.
      TDecimalSeparatorScope inner('.');
      EXPECT_EQ(FloatToStr(2.5), "2.5");
    }
    EXPECT_EQ(FloatToStr(2.5), "2,5");
  }
  EXPECT_EQ(GetFormatDecimalSeparator(), '.');
  // Restored when the bracketed work raises.
  try {
    TDecimalSeparatorScope scope(';');
    // The text cannot be parsed, so the exception unwinds through the scope and its destructor
    // restores the separator.
    StrToFloat("x");
  } catch (const EConvertError&) {
  }
  EXPECT_EQ(GetFormatDecimalSeparator(), '.');
  TDecimalSeparatorScope Keep('.'); // puts '.' back even when the setter's answers are wrong
  // The setter returns the separator that was in force before the call, which lets a caller
  // restore it.
  EXPECT_EQ(SetFormatDecimalSeparator(','), '.');
  EXPECT_EQ(SetFormatDecimalSeparator('.'), ',');
}

struct TFixedRow {
  double Value;
  int Precision;
  int Digits;
  const char* Text;
};

// The value is first rounded to Precision significant digits and then shown with Digits decimals.
// 1.23456789 at precision 7 becomes 1.234568, and ten decimals pad it to 1.2345680000; likewise
// 1234567.89 turns into 1234568.00. A result that rounds to zero loses its minus sign, while
// -0.006 keeps it as -0.01.
TEST(Numbers, FloatToStrFFixedTable) {
  const TFixedRow rows[] = {
      {12.5, 7, 4, "12.5000"},
      {0, 7, 2, "0.00"},
      {0, 7, 0, "0"},
      {-0.001, 7, 2, "0.00"},
      {-0.006, 7, 2, "-0.01"},
      {1.23456789, 7, 10, "1.2345680000"},
      {1.23456789, 7, 3, "1.235"},
      {2.5, 7, 0, "3"}, // displayed digits round half away from zero
      {3.5, 7, 0, "4"},
      {1234567.0, 7, 2, "1234567.00"},
      {1234567.89, 7, 2, "1234568.00"},
      {12345678.9, 7, 2, "1.234568E07"}, // more integer digits than the precision
      {0.000123456, 7, 4, "0.0001"},
      {0.000123456, 7, 8, "0.00012346"},
      {-7.25, 15, 1, "-7.3"},
      {100, 7, 1, "100.0"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(FloatToStrF(row.Value, ffFixed, row.Precision, row.Digits, '.'), row.Text)
        << row.Value << " " << row.Precision << " " << row.Digits;
}

TEST(Numbers, FloatToStrFExponentAndGeneral) {
  // In these two styles the last argument is the least number of exponent digits. ffExponent
  // writes a sign and keeps trailing zeros in the mantissa, as in 1.50E-4, whereas ffGeneral
  // writes no plus: 123456 has more integer digits than precision 4 and becomes 1.235E05.
  EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2, '.'), "1.235E+03");
  EXPECT_EQ(FloatToStrF(-0.00015, ffExponent, 3, 0, '.'), "-1.50E-4");
  EXPECT_EQ(FloatToStrF(123456.0, ffGeneral, 4, 2, '.'), "1.235E05");
  EXPECT_EQ(FloatToStrF(1.0 / 3, ffGeneral, 7, 0, '.'), "0.3333333");
}

TEST(Numbers, FormatFixedLikePrintf) {
  EXPECT_EQ(FormatFixed(0.1, 3), "0.100");
  EXPECT_EQ(FormatFixed(-0.0001, 3), "0.000");
  EXPECT_EQ(FormatFixed(-1.0005, 0), "-1");
  // FormatFixed has no limit on significant digits, unlike ffFixed above, so 1e20 is written out
  // in full.
  EXPECT_EQ(FormatFixed(1e20, 1), "100000000000000000000.0");
}

struct TParseRow {
  const char* Text;
  bool Ok;
  double Value;
};

// Surrounding spaces are accepted but a tab is not, and the whole text must be a number. Overflow
// fails while underflow yields zero. The text FloatToStr gives for the largest double is refused,
// because its 15 digits were rounded upwards, so that value does not survive a round trip.
TEST(Numbers, StrToFloatTable) {
  const TParseRow rows[] = {
      {"0", true, 0},
      {"1", true, 1},
      {"-3", true, -3},
      {"+3", true, 3},
      {"1.5", true, 1.5},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"1E20", true, 1e20},
      {"1e20", true, 1e20},
      {"1.5E-7", true, 1.5e-7},
      {"1.5e+7", true, 1.5e7},
      {"  2.5  ", true, 2.5},
      {"0.333333333333333", true, 0.333333333333333},
      {"1.79769313486232E308", false, 0}, // rounds above the largest double
      {"1E400", false, 0},
      {"1E-400", true, 0},
      {"-1E-400", true, 0},
      {"", false, 0},
      {" ", false, 0},
      {".", false, 0},
      {"-", false, 0},
      {"1E", false, 0},
      {"1E+", false, 0},
      {"abc", false, 0},
      {"1.5x", false, 0},
      {"1 5", false, 0},
      {"1,5", false, 0},
      {"1.2.3", false, 0},
      {"INF", false, 0},
      {"NAN", false, 0},
      {"0x10", false, 0},
      {"\t1", false, 0},
  };
  for (const auto& row : rows) {
    // The odd starting value exposes a call that reports success without storing a result. For
    // refused texts the stored value is not checked.
    double v = -99;
    EXPECT_EQ(TryStrToFloat(row.Text, v, '.'), row.Ok) << row.Text;
    if (row.Ok) {
      EXPECT_EQ(v, row.Value) << row.Text;
    }
  }
  EXPECT_THROW(StrToFloat("abc", '.'), EConvertError);
  EXPECT_EQ(StrToFloatDef("abc", 7.5, '.'), 7.5);
}

TEST(Numbers, FifteenDigitsRoundTrip) {
  const double values[] = {0.1,           1.0 / 3,         123456.789012345,
                           6.02214076e23, 1.602176634e-19, -42.4242};
  for (double v : values) {
    double back = StrToFloat(FloatToStr(v, '.'), '.');
    // Fifteen digits do not identify a double exactly, so the comparison allows a relative error
    // of 1e-14 instead of asking for equality.
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
  }
}

struct TValRow {
  const char* Text;
  double Value;
  int Code;
};

// Code is 0 when the whole text was read, otherwise the 1-based position where reading stopped,
// and the number read so far is still returned. "12.5abc" gives 12.5 and 5. An exponent without
// digits is left out, so "1e+" gives 1 and stops at the "e" in position 2. Unlike StrToFloat, a
// trailing space counts as an error.
TEST(Numbers, ValFloatTable) {
  const TValRow rows[] = {
      {"12.5", 12.5, 0}, {"12.5abc", 12.5, 5}, {" 7", 7, 0},          {"7 ", 7, 2},
      {"abc", 0, 1},     {"", 0, 1},           {"-", 0, 2},           {"1e5", 1e5, 0},
      {"1e", 1, 2},      {"1e+", 1, 2},        {"-2.5E-1", -0.25, 0},
  };
  for (const auto& row : rows) {
    int code = -1;
    EXPECT_EQ(ValFloat(row.Text, code), row.Value) << row.Text;
    EXPECT_EQ(code, row.Code) << row.Text;
  }
}

TEST(Numbers, IntegerParsing) {
  int32_t i = 0;
  int64_t l = 0;
  uint64_t u = 0;
  EXPECT_TRUE(TryStrToInt("42", i));
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(TryStrToInt("  -17", i));
  EXPECT_EQ(i, -17);
  EXPECT_TRUE(TryStrToInt("-2147483648", i));
  EXPECT_EQ(i, std::numeric_limits<int32_t>::min());
  EXPECT_FALSE(TryStrToInt("2147483648", i));
  // Hex digits may fill the full width of the type, so eight F digits give -1 where the same
  // magnitude in decimal would be out of range. A ninth digit no longer fits and is refused.
  EXPECT_TRUE(TryStrToInt("$FFFFFFFF", i));
  EXPECT_EQ(i, -1);
  EXPECT_TRUE(TryStrToInt("0x1f", i));
  EXPECT_EQ(i, 31);
  EXPECT_FALSE(TryStrToInt("$100000000", i));
  // Leading spaces are skipped, as the -17 case shows, but trailing ones make the text invalid.
  EXPECT_FALSE(TryStrToInt("12 ", i));
  EXPECT_FALSE(TryStrToInt("", i));
  EXPECT_FALSE(TryStrToInt("$", i));
  EXPECT_FALSE(TryStrToInt("1.0", i));
  EXPECT_TRUE(TryStrToInt64("$FFFFFFFFFFFFFFFF", l));
  EXPECT_EQ(l, -1);
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", l));
  EXPECT_EQ(l, std::numeric_limits<int64_t>::min());
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", l));
  EXPECT_TRUE(TryStrToUInt64("$1F", u));
  EXPECT_EQ(u, 31u);
  EXPECT_FALSE(TryStrToUInt64("-1", u));
  EXPECT_THROW(StrToInt("x"), EConvertError);
  EXPECT_EQ(StrToIntDef("x", 5), 5);
  EXPECT_EQ(IntToStr(-12), "-12");
  // The second argument is a minimum width: short values get leading zeros, and longer ones are
  // not cut.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
}

TEST(Numbers, RoundHalvesToEven) {
  // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. This differs from the text
  // formatting above, where 2.5 with no decimals becomes "3". In the last row the half is exactly
  // representable, so it is a true tie as well.
  const std::pair<double, int64_t> rows[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {2.4999, 2},
      {2.5001, 3},
      {-2.6, -3},
      {1e15 + 0.5, 1000000000000000},
  };
  for (auto [x, r] : rows)
    EXPECT_EQ(Round(x), r) << x;
  EXPECT_EQ(RoundToInt(4.5), 4);
  EXPECT_EQ(RoundToInt(5.5), 6);
}

TEST(Numbers, TruncAndClamping) {
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Floor(-2.1), -3);
  EXPECT_EQ(Ceil(-2.9), -2);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Casting a NaN or an out-of-range double to an integer is undefined in C++, so these functions
  // must settle the result first: zero for NaN, the nearest limit for values that do not fit.
  EXPECT_EQ(Round(nan), 0);
  EXPECT_EQ(Trunc(nan), 0);
  EXPECT_EQ(Round(inf), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Round(-inf), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(Round(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Trunc(-1e300), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(RoundToInt(3e9), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(RoundToInt(-3e9), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncToInt(nan), 0);
  // The fraction is dropped before the limit matters: -2147483648.9 truncates to exactly the
  // smallest 32-bit value.
  EXPECT_EQ(TruncToInt(-2147483648.9), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncToInt(2147483647.9), std::numeric_limits<int32_t>::max());
}

// Switches the C and C++ locales to one whose decimal separator is ",": an installed one when there
// is one, else one generated with localedef into the build folder (found through LOCPATH).
bool SetCommaLocale() {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                         "ru_RU.UTF-8", "ru_RU.utf8", "de_DE",       "fr_FR"};
  // The separator itself is tested, because a locale that can be selected need not use a comma.
  auto isComma = [] { return std::localeconv()->decimal_point[0] == ','; };
  for (const char* name : names)
    if (std::setlocale(LC_ALL, name) && isComma()) return true;
  std::filesystem::path dir = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "locales";
  // With an error code the call does not throw. If the folder cannot be made, the checks below
  // notice that the locale is missing.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A locale generated by an earlier run is used again.
  if (!std::filesystem::exists(dir / "de_DE.UTF-8")) {
    std::string command =
        "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // A non-zero exit alone does not count as failure, since localedef can report warnings and
    // still write the locale.
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(dir / "de_DE.UTF-8"))
      return false;
  }
  // LOCPATH has to be set before setlocale, which searches it for the name.
  setenv("LOCPATH", dir.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") && isComma();
}

TEST(Numbers, CommaLocaleChangesNothing) {
  // These scopes come before SetCommaLocale because that function changes both LOCPATH and the
  // locale. They are destroyed in reverse order, the locale first and the variables after it.
  kvtest::TEnvironmentScope LocPath("LOCPATH"), LcAll("LC_ALL");
  kvtest::TLocaleScope Locale;
  if (!SetCommaLocale())
    GTEST_SKIP() << "no locale with a comma separator is installed or can be generated";
  // Calling setlocale with a null name just asks for the current one. std::locale("") takes its
  // name from the environment, so LC_ALL must hold it before the next line makes the C++ locale
  // match.
  setenv("LC_ALL", std::setlocale(LC_ALL, nullptr), 1);
  std::locale::global(std::locale(""));
  EXPECT_EQ(FloatToStr(1.5), "1.5");
  EXPECT_EQ(FloatToStr(1.5e-7), "1.5E-7");
  EXPECT_EQ(FloatToStrF(12.5, ffFixed, 7, 4), "12.5000");
  EXPECT_EQ(FormatFixed(0.25, 2), "0.25");
  EXPECT_EQ(StrToFloat("2.75"), 2.75);
  double v = 0;
  // Parsing is held to the same rule as printing: the locale's comma is not accepted.
  EXPECT_FALSE(TryStrToFloat("2,75", v));
  int code = -1;
  EXPECT_EQ(ValFloat("3.5", code), 3.5);
  EXPECT_EQ(code, 0);
}

} // namespace
