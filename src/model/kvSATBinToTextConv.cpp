/*
 * Translates tagged binary ACIS data into text lines. Init keeps a copy of the data if it is
 * recognised as binary; Convert then finds the first "body", steps back to its tag and turns one
 * tag after another into text until an end-of-record tag closes the line. The lines stay in the
 * object for GetSatString and GetSatText. Convert does not alter the binary copy, so it can be run
 * again with other characters.
 */
#include "model/kvSATBinToTextConv.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "foundation/kvBytePatterns.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

// Little-endian reads that give 0 for a value cut short, consuming what is left.
class TSABReader {
public:
  explicit TSABReader(std::span<const uint8_t> AData, size_t APos) : FData(AData), FPos(APos) {}
  bool AtEnd() const { return FPos >= FData.size(); }
  uint64_t Unsigned(size_t ASize) {
    // FPos never passes the end of the data, so the subtraction cannot wrap.
    if (FData.size() - FPos < ASize) {
      FPos = FData.size();
      return 0;
    }
    uint64_t V = 0;
    // Goes from the last byte to the first, as the lowest comes first in the data: 34 12 gives
    // 0x1234.
    for (size_t I = ASize; I-- > 0;)
      V = (V << 8) | FData[FPos + I];
    FPos += ASize;
    return V;
  }
  int32_t Int32() { return int32_t(uint32_t(Unsigned(4))); }
  double Double() { return std::bit_cast<double>(Unsigned(8)); }
  float Single() { return std::bit_cast<float>(uint32_t(Unsigned(4))); }
  // A count larger than the bytes left reads what is left: never past the end.
  std::string Text(uint64_t ACount) {
    const size_t N = size_t(std::min<uint64_t>(ACount, FData.size() - FPos));
    std::string_view Bytes(reinterpret_cast<const char*>(FData.data() + FPos), N);
    FPos += N;
    return CodePageToUtf8(Bytes, CP_ACP);
  }

private:
  std::span<const uint8_t> FData;
  size_t FPos;
};

std::string Num(double V) {
  return FloatToStr(V, '.');
}

} // namespace

TkvSATBinToTxtConv TkvSATBinToTxtConv::CreateFromMemory(const void* AMem, int32_t ASize) {
  TkvSATBinToTxtConv C;
  C.Init(AMem, ASize);
  return C;
}

void TkvSATBinToTxtConv::Init(const void* AMem, int32_t ASize) {
  FDelimiter = ' ';
  FEofStr = '#';
  Clear();
  if (AMem && ASize > 0 && IsACISBinary(AMem, size_t(ASize))) {
    const auto* P = static_cast<const uint8_t*>(AMem);
    // A copy, so the caller may release its memory after Init.
    FBinFile.assign(P, P + ASize);
  }
}

void TkvSATBinToTxtConv::Clear() {
  FTextFile.clear();
  FBinFile.clear();
}

std::string TkvSATBinToTxtConv::GetSatString(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < GetSatStringCount() ? FTextFile[size_t(AIndex)] : std::string();
}

std::string TkvSATBinToTxtConv::GetSatText() const {
  std::string S;
  for (size_t I = 0; I < FTextFile.size(); ++I) {
    if (I) S += "\r\n";
    S += FTextFile[I];
  }
  return S;
}

bool TkvSATBinToTxtConv::Convert(char ADelimiter, char AEofStr) {
  if (FBinFile.empty()) return false;
  static constexpr std::string_view Body = "body";
  const auto It = std::search(FBinFile.begin(), FBinFile.end(), Body.begin(), Body.end());
  if (It == FBinFile.end()) return false;
  // The tag byte and the count byte of the identifier come before its text.
  const size_t Start = size_t(std::max<ptrdiff_t>(0, (It - FBinFile.begin()) - 2));
  FTextFile.clear();
  FDelimiter = ADelimiter;
  FEofStr = AEofStr;
  // The reader only views FBinFile, which must not change while the loop runs.
  TSABReader R(FBinFile, Start);
  const std::string D(1, FDelimiter);
  bool AnyText = false;
  while (!R.AtEnd()) {
    std::string Line;
    // Remembers that the record's last tag 14 was "intcurve", which changes the word for a zero in
    // the next tag 21. It starts afresh with each record.
    bool IntCurve = false;
    for (;;) {
      const uint8_t Tag = uint8_t(R.Unsigned(1));
      if (R.AtEnd()) break; // that tag is not converted
      bool End = false;
      switch (Tag) {
      case 2:
        Line += std::to_string(R.Unsigned(1)) + D;
        break;
      case 3:
        Line += std::to_string(R.Unsigned(2)) + D;
        break;
      case 4:
        Line += std::to_string(R.Int32()) + D;
        break;
      case 5:
        Line += Num(R.Single()) + D;
        break;
      case 6:
        Line += Num(R.Double()) + D;
        break;
      case 7: {
        const uint64_t N = R.Unsigned(1);
        // The count and its text are always parted by a blank, whatever the delimiter: the bytes
        // 7, 4, "body" give "4 body" and then the delimiter.
        Line += std::to_string(N) + " " + R.Text(N) + D;
        break;
      }
      case 8:
        Line += R.Text(R.Unsigned(2)) + D;
        break;
      case 9:
        Line += R.Text(R.Unsigned(4)) + D;
        break;
      case 10:
        Line += "reversed" + D;
        break;
      case 11:
        Line += "forward" + D;
        break;
      case 12:
        Line += "$" + std::to_string(R.Int32()) + D;
        break;
      case 13:
        Line += R.Text(R.Unsigned(1)) + D;
        break;
      case 14: {
        const std::string T = R.Text(R.Unsigned(1));
        IntCurve = T == "intcurve";
        Line += T + "-"; // the next identifier joins it: "intcurve-curve"
        break;
      }
      case 15:
        Line += "{" + D;
        break;
      case 16:
        Line += "}" + D;
        break;
      case 17:
        Line += std::string(1, FEofStr) + D;
        End = true;
        break;
      case 19:
      case 20:
        // Both tags hold three doubles, written as three separate tokens.
        for (int I = 0; I < 3; ++I)
          Line += Num(R.Double()) + D;
        break;
      case 21: {
        // Zero reads "full" after "intcurve" and "open" elsewhere. A value outside 0 to 2 adds no
        // token, but its four bytes are consumed.
        const int32_t V = R.Int32();
        if (V == 0)
          Line += (IntCurve ? "full" : "open") + D;
        else if (V == 1)
          Line += "closed" + D;
        else if (V == 2)
          Line += "periodic" + D;
        IntCurve = false;
        break;
      }
      default:
        R.Unsigned(1);
        break; // 0, 1, 18, 22..255: the next byte goes too
      }
      // Data that ends inside a record still gives a line, without the end character.
      if (End || R.AtEnd()) break;
    }
    // A line is empty when nothing but unhandled tags was met. The tag read has moved the reader
    // on, so the loop still ends.
    if (Line.empty()) continue;
    AnyText = true;
    FTextFile.push_back(std::move(Line));
  }
  if (!AnyText) {
    FTextFile.clear();
    return false;
  }
  // Added last, so that a conversion without any text leaves no header. Records therefore start at
  // index 1.
  FTextFile.insert(FTextFile.begin(), "ACIS File Header");
  return true;
}
