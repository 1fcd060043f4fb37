#pragma once
// Locale-free number text and float-to-integer conversion.
//
// Formatting and parsing go through std::to_chars / std::from_chars, which never read the C or C++
// locale. The only setting they consult is the calling thread's decimal separator below (the
// stand-in for the toolkit's format settings); every routine also has a variant with an explicit
// separator.
#include <cstdint>
#include <string>
#include <string_view>

// ---- the decimal separator of the calling thread
// -------------------------------------------------

// The separator that the routines without a separator argument use on this thread ('.' until
// changed on it).
char GetFormatDecimalSeparator();
// Sets the separator and returns the previous one.
char SetFormatDecimalSeparator(char Sep);

// Sets the separator for the lifetime of the object and restores the previous one on every path.
class TDecimalSeparatorScope {
public:
  explicit TDecimalSeparatorScope(char Sep) : FSaved(SetFormatDecimalSeparator(Sep)) {}
  ~TDecimalSeparatorScope() { SetFormatDecimalSeparator(FSaved); }
  TDecimalSeparatorScope(const TDecimalSeparatorScope&) = delete;
  TDecimalSeparatorScope& operator=(const TDecimalSeparatorScope&) = delete;

private:
  char FSaved;
};

// ---- floats to text -----------------------------------------------------------------------------

// The toolkit's float formats.
//  ffGeneral:  shortest text with at most Precision significant digits, trailing zeros removed;
//              fixed notation when the value has at most Precision integer digits and is at least
//              0.0001 in magnitude, else "d.dddE-n" with at least Digits (0..4) exponent digits and
//              a sign only when negative ("1E20", "1.5E-7").
//  ffExponent: "d.ddd...E+nn": Precision significant digits (zeros kept), exponent sign always,
//              at least Digits (0..4) exponent digits.
//  ffFixed:    Digits decimals (0..18), at most Precision significant digits (further places are
//              zeros); a value with more than Precision integer digits falls back to ffGeneral.
// Precision is clamped to 2..17. NaN and infinities give "NAN", "INF", "-INF". A result that
// rounds to zero carries no minus sign. Digits are cut from the value's 17 significant digits and
// rounded half away from zero, as the toolkit's float text does (2.5 with no decimals gives "3",
// 2.345 with two gives "2.35"); Round, by contrast, goes halves to even.
enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed };

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits, char Sep);
// ffGeneral with 15 significant digits: "1E20", "1.5E-7", "0.1", "-3", "0.333333333333333".
std::string FloatToStr(double Value);
std::string FloatToStr(double Value, char Sep);
// FloatToStr's text written into ABuf without a string (at most FloatTextMax bytes, no
// terminator): the length.
constexpr size_t FloatTextMax = 32;
size_t FloatToChars(double Value, char Sep, char (&ABuf)[FloatTextMax]);
// The toolkit's Format("%.*f"): Decimals (clamped to 0..40) decimals, rounded like ffFixed but
// with no precision limit and no exponent fallback (1E20 gives all its integer digits).
std::string FormatFixed(double Value, int Decimals, char Sep = '.');

// ---- integers to text ---------------------------------------------------------------------------

std::string IntToStr(int64_t Value);
// Upper-case hexadecimal, left-padded with zeros to at least Digits characters.
std::string IntToHex(uint64_t Value, int Digits);

// ---- text to floats -----------------------------------------------------------------------------

// The toolkit's text-to-float conversion: optional leading and trailing spaces, an optional sign,
// digits with at most one separator (at least one digit in all), an optional exponent "E" or "e"
// with optional sign and at least one digit. Nothing else (no thousands separators, no "INF", no
// hexadecimal). A value too large for a double fails; a value too small gives 0.
bool TryStrToFloat(std::string_view Text, double& Value);
bool TryStrToFloat(std::string_view Text, double& Value, char Sep);
// Raise EConvertError when the text is not a number.
double StrToFloat(std::string_view Text);
double StrToFloat(std::string_view Text, char Sep);
double StrToFloatDef(std::string_view Text, double Default);
double StrToFloatDef(std::string_view Text, double Default, char Sep);

// The Pascal-style numeric scanner (always "." as separator): leading spaces skipped, then
// sign, digits, ".", digits, exponent. Code = 0 when the whole text is the number, else the
// 1-based position of the first character that is not part of it (an empty or all-space text
// gives the position after its end); the value read up to there is returned (0 when no digit).
double ValFloat(std::string_view Text, int& Code);

// ---- text to integers ---------------------------------------------------------------------------

// The toolkit's integer conversion: optional leading spaces, an optional sign, then decimal digits
// or hexadecimal digits after "$", "0x" or "0X". No trailing characters. Decimal values outside the
// type's range fail; hexadecimal values may use the full unsigned range and are reinterpreted
// ("$FFFFFFFF" is -1 as a 32-bit integer).
bool TryStrToInt(std::string_view Text, int32_t& Value);
bool TryStrToInt64(std::string_view Text, int64_t& Value);
bool TryStrToUInt64(std::string_view Text, uint64_t& Value);
int32_t StrToInt(std::string_view Text); // EConvertError on failure
int64_t StrToInt64(std::string_view Text);
int32_t StrToIntDef(std::string_view Text, int32_t Default);
int64_t StrToInt64Def(std::string_view Text, int64_t Default);

// ---- floats to integers -------------------------------------------------------------------------

// Rounding halves to even (std::nearbyint in the default rounding mode), never std::round:
// Round(0.5) == 0, Round(1.5) == 2, Round(2.5) == 2, Round(-2.5) == -2.
// All conversions clamp before converting: NaN gives 0, values beyond the range give its ends.
int64_t Round(double X);
int64_t Trunc(double X);
int64_t Floor(double X);
int64_t Ceil(double X);
// The same, clamped to the 32-bit range.
int32_t RoundToInt(double X);
int32_t TruncToInt(double X);
// Clamps an already integral double into int64_t (NaN gives 0).
int64_t ClampToInt64(double X);
int32_t ClampToInt32(double X);
