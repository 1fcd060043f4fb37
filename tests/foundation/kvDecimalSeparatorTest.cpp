/*
 * Checks that the global decimal separator returns to its former value after nested changes and
 * after an exception.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/kvConsts.h"
#include "platform/Numbers.h"

namespace {
// A text parse that fails inside the "." bracket.
void ParseThatRaises() {
  // The destructor restores the separator while the exception unwinds.
  TDecimalSeparatorScope Bracket('.');
  EXPECT_EQ(GetDecimalSeparator(), '.');
  throw std::runtime_error("bad number");
}
} // namespace

TEST(kvConsts, DecimalSeparatorBracket) {
  const char Saved = SetDecimalSeparator(',');
  EXPECT_EQ(GetDecimalSeparator(), ',');
  EXPECT_THROW(ParseThatRaises(), std::runtime_error);
  EXPECT_EQ(GetDecimalSeparator(), ',');
  {
    const char Outer = SetDecimalSeparator('.');
    const char Inner = SetDecimalSeparator('.');
    // Setting returns the previous separator, so nested changes must be undone innermost first.
    EXPECT_EQ(Inner, '.');
    SetDecimalSeparator(Inner);
    SetDecimalSeparator(Outer);
  }
  EXPECT_EQ(GetDecimalSeparator(), ',');
  SetDecimalSeparator(Saved);
}
