/*
 * Forwards the decimal separator to the platform's number formatting, keeping no copy.
 */
#include "foundation/kvConsts.h"
#include "platform/Numbers.h"

char GetDecimalSeparator() {
  return GetFormatDecimalSeparator();
}

char SetDecimalSeparator(char C) {
  return SetFormatDecimalSeparator(C);
}
