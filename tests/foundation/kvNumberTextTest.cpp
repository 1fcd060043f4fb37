/*
 * Checks conversions between numbers and text, plus a few byte helpers, by comparing literal
 * inputs with literal results. The formatters and StrToFloatWithSep take their separator as an
 * argument, and the formatters overwrite one shared string. ValDouble reports through a code
 * argument, while the prefix and hex parsers fall back on the caller's default.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/kvNumberText.h"
#include "platform/Numbers.h"

TEST(NumberText, FloatToTextTables) {
  // These rows straddle a limit of 15 significant digits: 123456789012345 prints in full, but the
  // 16 digits of 1234567890123456 round to 1.23456789012346E15.
  struct {
    double Value;
    const char* Dot;
    const char* Comma;
  } general[] = {
      {1e20, "1E20", "1E20"},
      {1.5e-7, "1.5E-7", "1,5E-7"},
      {0.1, "0.1", "0,1"},
      {-2, "-2", "-2"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {123456789012345.0, "123456789012345", "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15", "1,23456789012346E15"},
  };
  std::string s;
  for (const auto& c : general) {
    FloatToStrWithSep('.', s, c.Value);
    EXPECT_EQ(s, c.Dot);
    FloatToStrWithSep(',', s, c.Value);
    EXPECT_EQ(s, c.Comma);
  }
  // Fixed output keeps seven significant digits: 1234567.891 becomes 1234568 padded with .000, and
  // the eight integer digits of 12345678 force an exponent. A value that rounds to zero loses its
  // minus sign.
  struct {
    int Digits;
    char Sep;
    double Value;
    const char* Text;
  } fixed[] = {
      {4, ',', 12.5, "12,5000"},
      {4, '.', 12.5, "12.5000"},
      {0, '.', 3.0, "3"},
      {3, '.', 1234567.891, "1234568.000"},
      {2, '.', 12345678.0, "1.234568E07"},
      {2, ',', -0.001, "0,00"},
  };
  for (const auto& c : fixed) {
    FloatToStrFWithSep(c.Digits, c.Sep, s, c.Value);
    EXPECT_EQ(s, c.Text) << c.Value;
  }
  FPointToStrWithSep(TFPoint{1.5, -2, 0}, ',', s);
  EXPECT_EQ(s, "1,5; -2; 0");
  // The explicit separator never leaks into, or depends on, the process-wide one.
  EXPECT_EQ(GetFormatDecimalSeparator(), '.');
  {
    TDecimalSeparatorScope comma(',');
    FloatToStrWithSep('.', s, 0.5);
    EXPECT_EQ(s, "0.5");
    EXPECT_EQ(StrToFloatWithSep("0.5", '.'), 0.5);
  }
}

TEST(NumberText, TextToFloatTables) {
  EXPECT_EQ(StrToFloatWithSep("1,25", ','), 1.25);
  EXPECT_EQ(StrToFloatWithSep("1.25", '.'), 1.25);
  EXPECT_EQ(StrToFloatWithSep("1.25", ','), 0);
  EXPECT_EQ(StrToFloatWithSep("abc", ','), 0);
  EXPECT_EQ(StrToFloatWithSep("1E20", '.'), 1e20);
  EXPECT_EQ(StrToFloatWithSep("1,5E-7", ','), 1.5e-7);
  EXPECT_EQ(StrToFloatWithSep("0.333333333333333", '.'), 0.333333333333333);

  // The code starts at 7 to show that empty text leaves it untouched. Otherwise it becomes 0 on
  // success or the 1-based place of the first bad character, so "12.5abc" gives 5.
  int32_t code = 7;
  EXPECT_EQ(ValDouble("", code), 0);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(ValDouble("1.5E-7", code), 1.5e-7);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ValDouble("12.5abc", code), 12.5);
  EXPECT_EQ(code, 5);
  ValDouble("1,5", code);
  EXPECT_EQ(code, 2);

  EXPECT_EQ(StrToFloatPrefix("12.5abc", 3), 12.5);
  EXPECT_EQ(StrToFloatPrefix("abc", 3), 3);
  EXPECT_EQ(StrToFloatPrefix("", 3), 3);
  EXPECT_EQ(StrToFloatPrefix("-7", 3), -7);
  // The leading "0" is already a number, so the default of 3 is not used.
  EXPECT_EQ(StrToFloatPrefix("0x", 3), 0);

  EXPECT_EQ(HexStrToHandle("1F", 0), 31u);
  EXPECT_EQ(HexStrToHandle("ffffffffffffffff", 0), UINT64_MAX);
  EXPECT_EQ(HexStrToHandle("xyz", -1), UINT64_MAX);
  EXPECT_EQ(HexStrToHandle("", 5), 5u);
  EXPECT_EQ(HexStrToHandle("10000000000000000", 5), 5u); // 65 bits
}

TEST(NumberText, SmallHelpers) {
  EXPECT_TRUE(IsEven(-4));
  EXPECT_FALSE(IsEven(-3));
  EXPECT_TRUE(IsEven(0));
  const uint16_t* t = InitHexTable();
  EXPECT_EQ(t[0x00], '0' | '0' << 8);
  EXPECT_EQ(t[0xAB], 'A' | 'B' << 8);
  EXPECT_EQ(t[0xF0], 'F' | '0' << 8);
  FreeHexTable();
  uint32_t x = 0x11223344;
  // Just the low 16 bits are swapped, 0x3344 to 0x4433; the upper half stays.
  SwapWordBytes(x);
  EXPECT_EQ(x, 0x11224433u);
  x = 0x11223344;
  SwapDWordBytes(x);
  EXPECT_EQ(x, 0x44332211u);
}
