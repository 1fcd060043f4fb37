#pragma once
// The text of ASCII DXF groups, one way for every part that writes DXF: the code right-aligned
// in three columns ("  0", " 10", "100", "1001"), integers in decimal, handles in upper-case
// hexadecimal, reals in the general form with "." (the shortest text of up to 15 significant
// digits). A real that is not finite has no text a reader takes: it raises EDXFValueError,
// naming the group, rather than leave a file no reader opens or a value silently changed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/kvRecords.h"
#include "platform/Exception.h"

KV_DECLARE_EXCEPTION(EDXFValueError, EWriteError);

// Room for the text of any one code or number below.
inline constexpr size_t DXFNumberMax = 32;

// The code line's text, without the line end.
size_t DXFCodeChars(int32_t ACode, char* ABuf);
size_t DXFIntChars(int64_t AValue, char* ABuf);
// At least AMinDigits digits, zeros in front.
size_t DXFHandleChars(uint64_t AHandle, char* ABuf, int AMinDigits = 1);
// Raises EDXFValueError for NaN and infinities.
size_t DXFRealChars(int32_t ACode, double AValue, char* ABuf);
// The general text of a value that is a whole number of millionths from 1e-4 to 1e9 in
// magnitude (what most drawings hold), found without a search for the shortest digits; 0 (no
// text) for other values. ABuf takes up to 17 characters.
size_t MicroUnitsToChars(double AValue, char* ABuf);

// Groups as lines handed to a sink (a small value, such as a pointer to the output), which ends
// each line its own way:
//   void Line(std::string_view)      a code or a number;
//   void TextLine(std::string_view)  a string value (the sink may encode it).
template <class TSink> class TDXFGroupEmitter {
public:
  explicit TDXFGroupEmitter(TSink ASink) : FSink(ASink) {}
  void Code(int32_t ACode) { Put(ACode, DXFCodeChars); }
  void Str(int32_t ACode, std::string_view AValue) {
    Code(ACode);
    FSink.TextLine(AValue);
  }
  void Int(int32_t ACode, int64_t AValue) {
    Code(ACode);
    Put(AValue, DXFIntChars);
  }
  void Handle(int32_t ACode, uint64_t AHandle, int AMinDigits = 1) {
    Code(ACode);
    char Buf[DXFNumberMax];
    FSink.Line(std::string_view(Buf, DXFHandleChars(AHandle, Buf, AMinDigits)));
  }
  void Real(int32_t ACode, double AValue) {
    // The text first: a value without one leaves not even the code line behind.
    char Buf[DXFNumberMax];
    const size_t N = DXFRealChars(ACode, AValue, Buf);
    Code(ACode);
    FSink.Line(std::string_view(Buf, N));
  }
  void Point(int32_t ACode, const TFPoint& P) {
    Point2D(ACode, P);
    Real(ACode + 20, P.Z);
  }
  void Point2D(int32_t ACode, const TFPoint& P) {
    Real(ACode, P.X);
    Real(ACode + 10, P.Y);
  }

private:
  template <class T, class F> void Put(T AValue, F AFormat) {
    char Buf[DXFNumberMax];
    FSink.Line(std::string_view(Buf, AFormat(AValue, Buf)));
  }
  TSink FSink;
};

// A sink into a string, lines ended by AEnd.
struct TDXFStringLines {
  std::string* Out;
  std::string_view End = "\n";
  void Line(std::string_view ALine) {
    Out->append(ALine);
    Out->append(End);
  }
  void TextLine(std::string_view ALine) { Line(ALine); }
};
