/*
 * Converts doubles and integers to text and back, and doubles to integers with clamping. Most
 * float output reduces the value to a digit string plus a decimal exponent, rounds that string as
 * text and then lays it out in fixed or exponent notation; FloatToChars takes a shorter route with
 * a fixed buffer for the 15-digit case. Parsing runs the other way: a scanner splits the text into
 * sign and digit runs, and one shared step turns these into a value or a failure. The overloads
 * without a separator argument pass on the thread's own separator, which is the one piece of state
 * kept between calls.
 */
#include "platform/Numbers.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Per thread: a reader bracketing its work with '.' never changes another thread's text.
thread_local char GDecimalSeparator = '.';

// An empty string answers false, which is how RoundDigits recognises a value that kept no digits
// at all.
bool HasNonZeroDigitText(std::string_view Text) {
  return std::any_of(Text.begin(), Text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// The decimal digits of a positive finite value: the correctly rounded 17 significant digits
// (enough to tell every double apart) and the decimal exponent of the first digit, so that the
// value is about D[0].D[1..] * 10^E10.
struct TDecimal {
  // Most significant digit first, without a point. Empty means zero, so code that reads Digits[0]
  // must first rule that out or pad the string.
  std::string Digits;
  // Can keep a stale value once RoundDigits has emptied Digits, so test IsZero before relying on
  // it.
  int E10 = 0;
  bool IsZero() const { return Digits.empty(); }
};

// Value must be finite and above zero, because the text is expected to hold an 'e', which the text
// of an infinity or NaN lacks. 2.345 prints as 2.3450000000000002e+00 and gives Digits
// "23450000000000002" with E10 0.
TDecimal DecimalOf(double Value) {
  char buf[64];
  // A precision of 16 counts the digits after the point, so 17 come out with the leading one.
  auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, 16);
  std::string_view text(buf, size_t(r.ptr - buf));
  size_t e = text.find('e');
  TDecimal d;
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.') d.Digits += text[i];
  std::string_view expText = text.substr(e + 1);
  // std::from_chars accepts a minus sign but no plus sign, and to_chars writes "e+05" for positive
  // exponents.
  if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), d.E10);
  return d;
}

// Keeps Count significant digits, rounding the dropped ones half away from zero as the toolkit's
// float text does (Round, by contrast, goes halves to even). Count <= 0 may round to nothing.
TDecimal RoundDigits(const TDecimal& Source, int Count) {
  if (Count >= int(Source.Digits.size())) return Source;
  TDecimal d;
  // A negative Count means the cut lies at least one place above the first digit, so the first
  // dropped digit is a 0 and the result is zero. 0.05 with no decimals has E10 -2, hence Count -1.
  if (Count < 0) return d;
  // Only the first dropped digit decides, since the digits after it cannot change a
  // half-away-from-zero result.
  bool up = Source.Digits[size_t(Count)] >= '5';
  d.Digits = Source.Digits.substr(0, size_t(Count));
  d.E10 = Source.E10;
  if (up) {
    // The carry runs left through the nines. 9.99 cut to 2 digits starts as "99", becomes "00",
    // and leaves the loop with i at -1.
    int i = Count - 1;
    while (i >= 0 && d.Digits[size_t(i)] == '9')
      d.Digits[size_t(i--)] = '0';
    if (i >= 0) {
      ++d.Digits[size_t(i)];
    } else {
      // Every kept digit was a 9, so the number gains a place: "00" becomes "100", loses its last
      // zero to stay at Count digits, and E10 goes up by one, turning 9.99 into 10.
      d.Digits.insert(d.Digits.begin(), '1');
      d.Digits.pop_back();
      // With Count 0 there was no kept digit, and the inserted one has just been popped again. 0.5
      // with no decimals comes through here and becomes "1" with E10 0.
      if (d.Digits.empty()) d.Digits = "1";
      ++d.E10;
    }
  }
  if (!HasNonZeroDigitText(d.Digits)) d.Digits.clear();
  return d;
}

void TrimTrailingZeros(std::string& Digits) {
  // Stops at one digit so that callers can still read Digits[0].
  while (Digits.size() > 1 && Digits.back() == '0')
    Digits.pop_back();
}

std::string SpecialValueText(double Value) {
  // NaN has to be tested first, as it compares false with 0 and would otherwise come out as "INF".
  if (std::isnan(Value)) return "NAN";
  return Value < 0 ? "-INF" : "INF";
}

std::string ExponentText(int E10, int MinDigits, bool AlwaysSign) {
  std::string s;
  if (E10 < 0)
    s += '-';
  else if (AlwaysSign)
    s += '+';
  std::string digits = std::to_string(E10 < 0 ? -E10 : E10);
  // MinDigits pads but never cuts: exponent 7 with MinDigits 2 gives "07", while 120 stays "120".
  if (int(digits.size()) < MinDigits) s.append(size_t(MinDigits) - digits.size(), '0');
  return s + digits;
}

// Fixed notation of the digit string D whose first digit has the weight 10^(E - 1), with at least
// MinDecimals decimals (zeros appended) and all the digits of D.
std::string FixedFromDigits(const std::string& D, int E, int MinDecimals, char Sep) {
  std::string s;
  std::string frac;
  // Zero is settled before E is looked at, because a value that was rounded away may still carry
  // its old exponent.
  if (D.empty()) {
    s = "0";
  } else if (E <= 0) {
    s = "0";
    // The point lies left of the digits, so -E zeros go between. 0.0015 has D "15" and E -2, which
    // gives the fraction "0015".
    frac.assign(size_t(-E), '0');
    frac += D;
  } else if (int(D.size()) <= E) {
    s = D;
    // The digits end before the point, so zeros fill the remaining integer places: "12" with E 4
    // becomes "1200".
    s.append(size_t(E) - D.size(), '0');
  } else {
    s = D.substr(0, size_t(E));
    frac = D.substr(size_t(E));
  }
  if (int(frac.size()) < MinDecimals) frac.append(size_t(MinDecimals) - frac.size(), '0');
  if (!frac.empty()) {
    s += Sep;
    s += frac;
  }
  return s;
}

// Precision must be at least 1, or rounding could leave no digit to print; FloatToStrF guarantees
// this by clamping it to 2 or more.
std::string FormatGeneral(double Value, int Precision, int ExpDigits, char Sep) {
  if (Value == 0) return "0";
  TDecimal d = RoundDigits(DecimalOf(std::fabs(Value)), Precision);
  TrimTrailingZeros(d.Digits);
  std::string s = Value < 0 ? "-" : "";
  // The exponent is taken after rounding, because a carry can change the notation: 999.5 at
  // Precision 3 rounds to "100" with E10 3, so e is 4 and the text is "1E3" and not "1000".
  int e = d.E10 + 1;
  if (e > Precision || e < -3) {
    s += d.Digits[0];
    if (d.Digits.size() > 1) {
      s += Sep;
      // With a std::string as first argument, the 1 is a start position and not a count, so this
      // appends everything after the first digit.
      s.append(d.Digits, 1);
    }
    s += 'E';
    s += ExponentText(d.E10, ExpDigits, false);
  } else {
    s += FixedFromDigits(d.Digits, e, 0, Sep);
  }
  return s;
}

std::string FormatExponent(double Value, int Precision, int ExpDigits, char Sep) {
  TDecimal d;
  if (Value != 0) d = RoundDigits(DecimalOf(std::fabs(Value)), Precision);
  // Fills up to Precision digits. Zero arrives here with no digits and E10 0, so at Precision 3 it
  // prints as "0.00E+0"; the padding also makes the read of Digits[0] valid.
  if (int(d.Digits.size()) < Precision) d.Digits.append(size_t(Precision) - d.Digits.size(), '0');
  std::string s = Value < 0 ? "-" : "";
  s += d.Digits[0];
  if (d.Digits.size() > 1) {
    s += Sep;
    s.append(d.Digits, 1);
  }
  s += 'E';
  s += ExponentText(d.E10, ExpDigits, true);
  return s;
}

// Digits decimals, at most MaxDigits significant digits (further places are zeros). Answers false
// when the rounded value has more than MaxDigits integer digits.
bool FormatFixedDigits(double Value, int MaxDigits, int Decimals, char Sep, std::string& Text) {
  double a = std::fabs(Value);
  TDecimal d;
  if (a != 0) {
    TDecimal exact = DecimalOf(a);
    // Text is left untouched on a false answer, here and below, so the caller can go over to
    // another format.
    if (exact.E10 + 1 > MaxDigits) return false;
    // The digits to keep are the integer places plus Decimals. 2.345 with two decimals keeps 1 + 2
    // = 3 digits; the fourth is a 5, so "234" becomes "235" and the text "2.35". For values below
    // 1 the sum can be zero or negative, which RoundDigits handles.
    d = RoundDigits(exact, std::min(MaxDigits, exact.E10 + 1 + Decimals));
    // Rounding can add an integer place, so the limit is checked again: 99.6 with MaxDigits 2 and
    // no decimals passes the first test but becomes 100.
    if (!d.IsZero() && d.E10 + 1 > MaxDigits) return false;
  }
  Text = FixedFromDigits(d.Digits, d.E10 + 1, Decimals, Sep);
  // The sign depends on the rounded digits, so -0.001 with two decimals gives "0.00".
  if (Value < 0 && !d.IsZero()) Text.insert(Text.begin(), '-');
  return true;
}

std::string FormatFixedPrecision(double Value, int Precision, int Digits, char Sep) {
  std::string text;
  if (FormatFixedDigits(Value, Precision, Digits, Sep, text)) return text;
  // In the fallback Digits changes its meaning from decimals to minimum exponent digits, hence the
  // new clamp. 1234567 with Precision 4 and Digits 2 gives "1.235E06".
  return FormatGeneral(Value, Precision, std::clamp(Digits, 0, 4), Sep);
}

// Parses the syntax shared by the float readers. Returns the number of characters consumed by the
// number (0 when no mantissa digit), filling a normalised "d.dEn" text for std::from_chars.
struct TFloatScan {
  // TryStrToFloat and ValFloat fill this and ScanToDouble reads it. The digit runs stay as text,
  // leading zeros included, so no accuracy is lost before the single conversion at the end.
  bool Negative = false;
  std::string IntDigits;
  std::string FracDigits;
  // When set, ExpDigits holds at least one digit; both scanners make sure of that before calling
  // ScanToDouble.
  bool HasExponent = false;
  bool ExponentNegative = false;
  std::string ExpDigits;
};

// Converts a scanned number; false when it overflows a double.
bool ScanToDouble(const TFloatScan& Scan, double& Value) {
  // Rebuilds the number with '.' whatever separator the input used, as std::from_chars accepts no
  // other. The mantissa sign is left out and applied at the end.
  std::string text = Scan.IntDigits.empty() ? "0" : Scan.IntDigits;
  text += '.';
  text += Scan.FracDigits.empty() ? "0" : Scan.FracDigits;
  if (Scan.HasExponent) {
    text += 'e';
    if (Scan.ExponentNegative) text += '-';
    text += Scan.ExpDigits;
  }
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // from_chars reports the same error for too large and too small and leaves v unchanged, so the
  // two cases have to be told apart here.
  if (r.ec == std::errc::result_out_of_range) {
    // Decide between underflow (gives 0) and overflow (fails) by the decimal magnitude.
    int64_t exponent = 0;
    for (char c : Scan.ExpDigits) {
      // The cap keeps an exponent of any length from overflowing int64_t while remaining far
      // beyond the range of a double.
      exponent = std::min<int64_t>(exponent * 10 + (c - '0'), int64_t(1) << 40);
    }
    if (Scan.ExponentNegative) exponent = -exponent;
    size_t intStart = Scan.IntDigits.find_first_not_of('0');
    int64_t magnitude;
    if (intStart != std::string::npos) {
      // Magnitude is the power of ten when the number is written as 0.ddd, leading zeros ignored.
      // "1E400" gives 401 and fails, "1E-400" gives -399 and becomes 0, and "0.0001E400" gives 400
      // - 3 = 397 and fails. Out-of-range values lie so far from 1 that the sign alone decides.
      magnitude = exponent + int64_t(Scan.IntDigits.size() - intStart);
    } else {
      size_t fracStart = Scan.FracDigits.find_first_not_of('0');
      magnitude = exponent - int64_t(fracStart == std::string::npos ? 0 : fracStart);
    }
    if (magnitude > 0) return false;
    v = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  Value = Scan.Negative ? -v : v;
  return true;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Integer syntax of the toolkit. Magnitude holds the unsigned value; IsHex tells which rules apply.
bool ScanInteger(std::string_view Text, bool& Negative, uint64_t& Magnitude, bool& IsHex) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == ' ')
    ++i;
  Negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) Negative = Text[i++] == '-';
  IsHex = false;
  if (i < Text.size() && Text[i] == '$') {
    IsHex = true;
    ++i;
  } else if (i + 1 < Text.size() && Text[i] == '0' && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
    IsHex = true;
    i += 2;
  }
  // Catches empty text, a lone sign and a bare "$" or "0x".
  if (i >= Text.size()) return false;
  uint64_t value = 0;
  for (; i < Text.size(); ++i) {
    if (IsHex) {
      int h = HexDigitValue(Text[i]);
      // Tests for bits that the shift by 4 would push out, so at most 16 significant hexadecimal
      // digits fit, while leading zeros are free.
      if (h < 0 || value > (std::numeric_limits<uint64_t>::max() >> 4)) return false;
      value = (value << 4) | uint64_t(h);
    } else {
      if (!IsDigit(Text[i])) return false;
      uint64_t digit = uint64_t(Text[i] - '0');
      // Checks before multiplying, as unsigned overflow would wrap silently. After
      // 1844674407370955161 a final 5 still fits in 64 bits and a final 6 does not.
      if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
      value = value * 10 + digit;
    }
  }
  Magnitude = value;
  return true;
}

template <typename TSigned, typename TUnsigned>
bool TryStrToSigned(std::string_view Text, TSigned& Value) {
  // TUnsigned must be the unsigned type of the same width as TSigned, since hexadecimal input is
  // range-checked against the one and reinterpreted as the other.
  bool negative = false, isHex = false;
  uint64_t magnitude = 0;
  if (!ScanInteger(Text, negative, magnitude, isHex)) return false;
  if (isHex) {
    if (magnitude > std::numeric_limits<TUnsigned>::max()) return false;
    TUnsigned bits = TUnsigned(magnitude);
    // Negates modulo the type's width, so as 32-bit integers "-$1" gives -1 and "-$FFFFFFFF" gives
    // 1.
    if (negative) bits = TUnsigned(TUnsigned(0) - bits);
    Value = TSigned(bits);
    return true;
  }
  // The negative side reaches one further: "-2147483648" is a valid 32-bit integer, "2147483648"
  // is not.
  uint64_t limit = uint64_t(std::numeric_limits<TSigned>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return false;
  // Subtracting in the unsigned type avoids the signed overflow that negating 2147483648 as a
  // 32-bit integer would cause.
  Value = negative ? TSigned(TUnsigned(0) - TUnsigned(magnitude)) : TSigned(magnitude);
  return true;
}

[[noreturn]] void RaiseNotFloat(std::string_view Text) {
  throw EConvertError("'" + std::string(Text) + "' is not a valid floating point value");
}

[[noreturn]] void RaiseNotInteger(std::string_view Text) {
  throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
}

} // namespace

char GetFormatDecimalSeparator() {
  return GDecimalSeparator;
}

// Handing back the old value lets TDecimalSeparatorScope restore it, so scopes may nest as long as
// they end in reverse order.
char SetFormatDecimalSeparator(char Sep) {
  char previous = GDecimalSeparator;
  GDecimalSeparator = Sep;
  return previous;
}

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits, char Sep) {
  // Must come before any formatting, because DecimalOf works on finite values only.
  if (!std::isfinite(Value)) return SpecialValueText(Value);
  Precision = std::clamp(Precision, 2, 17);
  switch (Format) {
  case ffGeneral:
    return FormatGeneral(Value, Precision, std::clamp(Digits, 0, 4), Sep);
  case ffExponent:
    return FormatExponent(Value, Precision, std::clamp(Digits, 0, 4), Sep);
  case ffFixed:
    return FormatFixedPrecision(Value, Precision, std::clamp(Digits, 0, 18), Sep);
  }
  // Reached only when Format holds a value outside the three enumerators.
  return FormatGeneral(Value, Precision, 0, Sep);
}

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, GDecimalSeparator);
}

namespace {

// The 15 significant digits of ffGeneral for a positive finite value, trailing zeros trimmed,
// into ADigits; the decimal exponent of the first digit. The same digits as FormatGeneral's, but
// from the shortest text that reads back as the value where it has 15 digits or fewer: a normal
// value lies so near that text that its 17 digits round back to it (a subnormal one need not).
int FloatDigits15(double AValue, char (&ADigits)[20], int& AE10) {
  char Text[40];
  auto R = std::to_chars(Text, Text + sizeof Text, AValue, std::chars_format::scientific);
  int N = 0;
  const char* P = Text;
  // Stops at 16 digits, as that already shows the shortest text is too long for 15 and has to be
  // replaced below.
  for (; *P != 'e' && N < 16; ++P)
    if (*P != '.') ADigits[N++] = *P;
  int Carry = 0;
  // 1.0/3 needs 16 digits and comes through here, while 0.1 has the shortest text "1e-01" and
  // skips it.
  if (N > 15 || AValue < std::numeric_limits<double>::min()) {
    R = std::to_chars(Text, Text + sizeof Text, AValue, std::chars_format::scientific, 16);
    N = 0;
    for (P = Text; *P != 'e'; ++P)
      if (*P != '.') ADigits[N++] = *P;
    N = 15;
    if (ADigits[15] >= '5') {
      int I = 14;
      while (I >= 0 && ADigits[I] == '9')
        ADigits[I--] = '0';
      if (I >= 0) {
        ++ADigits[I];
      } else {
        // All 15 digits were nines and are now zeros, so a leading 1 and a higher exponent stand
        // for the result. 0.9999999999999999 ends up as "1" with exponent 0.
        ADigits[0] = '1';
        Carry = 1;
      }
    }
  }
  while (*P != 'e')
    ++P;
  int E = 0;
  // to_chars puts a sign right after the 'e', so the exponent's digits start at P + 2 and the sign
  // is applied separately.
  std::from_chars(P + 2, R.ptr, E);
  AE10 = (P[1] == '-' ? -E : E) + Carry;
  while (N > 1 && ADigits[N - 1] == '0')
    --N;
  return N;
}

} // namespace

// The longest texts stay within the buffer: in exponent form a sign, 15 digits, the separator, 'E'
// and up to four exponent characters make 22 bytes.
size_t FloatToChars(double Value, char Sep, char (&ABuf)[FloatTextMax]) {
  auto Put = [&ABuf](std::string_view S) {
    std::memcpy(ABuf, S.data(), S.size());
    return S.size();
  };
  if (!std::isfinite(Value)) return Put(SpecialValueText(Value));
  if (Value == 0) return Put("0");
  char D[20];
  int E10 = 0;
  const int N = FloatDigits15(std::fabs(Value), D, E10);
  size_t At = 0;
  if (Value < 0) ABuf[At++] = '-';
  const int E = E10 + 1;
  // The same limits as FormatGeneral with Precision 15; both have to change together, or
  // FloatToStr and ffGeneral would disagree.
  if (E > 15 || E < -3) {
    ABuf[At++] = D[0];
    if (N > 1) {
      ABuf[At++] = Sep;
      std::memcpy(ABuf + At, D + 1, size_t(N - 1));
      At += size_t(N - 1);
    }
    ABuf[At++] = 'E';
    // to_chars writes a sign for negative exponents only, which is the form wanted here: "1E20",
    // "1.5E-7".
    At = size_t(std::to_chars(ABuf + At, ABuf + FloatTextMax, E10).ptr - ABuf);
  } else if (E <= 0) {
    ABuf[At++] = '0';
    ABuf[At++] = Sep;
    // E is between -3 and 0 here, so at most three zeros follow the separator: 0.0015 has E -2 and
    // gets two.
    for (int K = E; K < 0; ++K)
      ABuf[At++] = '0';
    std::memcpy(ABuf + At, D, size_t(N));
    At += size_t(N);
  } else if (N <= E) {
    std::memcpy(ABuf + At, D, size_t(N));
    At += size_t(N);
    for (int K = N; K < E; ++K)
      ABuf[At++] = '0';
  } else {
    std::memcpy(ABuf + At, D, size_t(E));
    At += size_t(E);
    ABuf[At++] = Sep;
    std::memcpy(ABuf + At, D + E, size_t(N - E));
    At += size_t(N - E);
  }
  return At;
}

std::string FloatToStr(double Value, char Sep) {
  char Buf[FloatTextMax];
  return std::string(Buf, FloatToChars(Value, Sep, Buf));
}

std::string FloatToStr(double Value) {
  return FloatToStr(Value, GDecimalSeparator);
}

std::string FormatFixed(double Value, int Decimals, char Sep) {
  if (!std::isfinite(Value)) return SpecialValueText(Value);
  std::string text;
  // The digit limit is far above the 309 integer digits a double can have, so the call cannot
  // answer false and its result is not needed.
  FormatFixedDigits(Value, std::numeric_limits<int>::max() / 2, std::clamp(Decimals, 0, 40), Sep,
                    text);
  return text;
}

std::string IntToStr(int64_t Value) {
  return std::to_string(Value);
}

std::string IntToHex(uint64_t Value, int Digits) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, Value, 16);
  std::string s(buf, size_t(r.ptr - buf));
  for (char& c : s)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  // Digits is a minimum: 255 with Digits 4 gives "00FF", and a longer number is never cut.
  if (int(s.size()) < Digits) s.insert(0, size_t(Digits) - s.size(), '0');
  return s;
}

// Value is written only when the whole text is accepted. Either side of the separator may be
// empty, so "5." and ".5" pass while "." alone fails.
bool TryStrToFloat(std::string_view Text, double& Value, char Sep) {
  size_t i = 0, n = Text.size();
  while (i < n && Text[i] == ' ')
    ++i;
  TFloatScan scan;
  if (i < n && (Text[i] == '+' || Text[i] == '-')) scan.Negative = Text[i++] == '-';
  while (i < n && IsDigit(Text[i]))
    scan.IntDigits += Text[i++];
  if (i < n && Text[i] == Sep) {
    ++i;
    while (i < n && IsDigit(Text[i]))
      scan.FracDigits += Text[i++];
  }
  if (scan.IntDigits.empty() && scan.FracDigits.empty()) return false;
  if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    scan.HasExponent = true;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) scan.ExponentNegative = Text[i++] == '-';
    while (i < n && IsDigit(Text[i]))
      scan.ExpDigits += Text[i++];
    // An 'E' without digits rejects the whole text here, whereas ValFloat ends the number before
    // the 'E'.
    if (scan.ExpDigits.empty()) return false;
  }
  while (i < n && Text[i] == ' ')
    ++i;
  if (i != n) return false;
  return ScanToDouble(scan, Value);
}

bool TryStrToFloat(std::string_view Text, double& Value) {
  return TryStrToFloat(Text, Value, GDecimalSeparator);
}

double StrToFloat(std::string_view Text, char Sep) {
  double v = 0;
  if (!TryStrToFloat(Text, v, Sep)) RaiseNotFloat(Text);
  return v;
}

double StrToFloat(std::string_view Text) {
  return StrToFloat(Text, GDecimalSeparator);
}

double StrToFloatDef(std::string_view Text, double Default, char Sep) {
  double v = 0;
  return TryStrToFloat(Text, v, Sep) ? v : Default;
}

double StrToFloatDef(std::string_view Text, double Default) {
  return StrToFloatDef(Text, Default, GDecimalSeparator);
}

double ValFloat(std::string_view Text, int& Code) {
  size_t i = 0, n = Text.size();
  while (i < n && Text[i] == ' ')
    ++i;
  TFloatScan scan;
  if (i < n && (Text[i] == '+' || Text[i] == '-')) scan.Negative = Text[i++] == '-';
  while (i < n && IsDigit(Text[i]))
    scan.IntDigits += Text[i++];
  if (i < n && Text[i] == '.') {
    ++i;
    while (i < n && IsDigit(Text[i]))
      scan.FracDigits += Text[i++];
  }
  if (scan.IntDigits.empty() && scan.FracDigits.empty()) {
    // The cap at one below the int maximum keeps the 1-based position from overflowing on very
    // long texts.
    Code = int(std::min<size_t>(i, size_t(std::numeric_limits<int>::max() - 1))) + 1;
    return 0;
  }
  if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
    // Reads ahead with a separate index so that an incomplete exponent is not consumed: "1.5E"
    // returns 1.5 with Code 4, the position of the 'E'.
    size_t j = i + 1;
    bool negative = false;
    if (j < n && (Text[j] == '+' || Text[j] == '-')) negative = Text[j++] == '-';
    std::string digits;
    while (j < n && IsDigit(Text[j]))
      digits += Text[j++];
    if (!digits.empty()) {
      scan.HasExponent = true;
      scan.ExponentNegative = negative;
      scan.ExpDigits = std::move(digits);
      i = j;
    }
  }
  double v = 0;
  // Overflow is no syntax error here: the result is an infinity with the number's sign, and Code
  // still depends only on how far the text was read.
  if (!ScanToDouble(scan, v))
    v = scan.Negative ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
  // Trailing spaces are not skipped, so "12 " returns 12 with Code 3.
  Code = i == n ? 0 : int(std::min<size_t>(i, size_t(std::numeric_limits<int>::max() - 1))) + 1;
  return v;
}

bool TryStrToInt(std::string_view Text, int32_t& Value) {
  return TryStrToSigned<int32_t, uint32_t>(Text, Value);
}

bool TryStrToInt64(std::string_view Text, int64_t& Value) {
  return TryStrToSigned<int64_t, uint64_t>(Text, Value);
}

bool TryStrToUInt64(std::string_view Text, uint64_t& Value) {
  bool negative = false, isHex = false;
  uint64_t magnitude = 0;
  if (!ScanInteger(Text, negative, magnitude, isHex)) return false;
  // "-0" is accepted, but any other negative number fails, hexadecimal ones included, unlike in
  // the signed readers.
  if (negative && magnitude != 0) return false;
  Value = magnitude;
  return true;
}

int32_t StrToInt(std::string_view Text) {
  int32_t v = 0;
  if (!TryStrToInt(Text, v)) RaiseNotInteger(Text);
  return v;
}

int64_t StrToInt64(std::string_view Text) {
  int64_t v = 0;
  if (!TryStrToInt64(Text, v)) RaiseNotInteger(Text);
  return v;
}

int32_t StrToIntDef(std::string_view Text, int32_t Default) {
  int32_t v = 0;
  return TryStrToInt(Text, v) ? v : Default;
}

int64_t StrToInt64Def(std::string_view Text, int64_t Default) {
  int64_t v = 0;
  return TryStrToInt64(Text, v) ? v : Default;
}

int64_t ClampToInt64(double X) {
  if (std::isnan(X)) return 0;
  // 2^63 is exactly representable; every double below it converts without overflow.
  if (X >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  // -2^63 is itself a double and a valid int64_t, so only values below it are clamped; converting
  // them directly would be undefined behaviour.
  if (X < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return int64_t(X);
}

int32_t ClampToInt32(double X) {
  if (std::isnan(X)) return 0;
  // Both ends of the 32-bit range are exact doubles, so the tests can include them, and fractions
  // just beyond, such as 2147483647.5, are caught as well.
  if (X >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (X <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(X);
}

int64_t Round(double X) {
  // Rounding comes before the clamp, which passes an in-range integral value on unchanged and
  // settles the NaN or infinity that nearbyint lets through.
  return ClampToInt64(std::nearbyint(X));
}
int64_t Trunc(double X) {
  return ClampToInt64(std::trunc(X));
}
int64_t Floor(double X) {
  return ClampToInt64(std::floor(X));
}
int64_t Ceil(double X) {
  return ClampToInt64(std::ceil(X));
}
int32_t RoundToInt(double X) {
  // Rounding can leave the 32-bit range, so the clamp has to follow it: 2147483647.5 rounds to
  // 2147483648 and is brought back to 2147483647.
  return ClampToInt32(std::nearbyint(X));
}
int32_t TruncToInt(double X) {
  return ClampToInt32(std::trunc(X));
}
