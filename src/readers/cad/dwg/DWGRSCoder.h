#pragma once
// Reed-Solomon decoding of 255-byte blocks over GF(2^8), correcting up to t byte errors in place
// (R2007 DWG files protect their header and pages this way). Byte j of a block is the
// coefficient of x^j; the code's roots are alpha^1 .. alpha^2t.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TkvRSCoder {
public:
  // The field polynomial's coefficients p0 .. p7 (each 0 or 1; p8 = 1), t and the symbol size m.
  // Raises EkvRSCoderError "Block size error" when 2^m - 1 is not 255, and "The number of errors
  // cannot be more than 8" for t above 8.
  void Init(std::span<const uint8_t, 8> APoly, int32_t AErrors, int32_t ABits = 8);

  // Decodes ABlock in place: 2t + 1 when it had no error, the number of errors corrected, 0 when
  // it holds more than it can locate and -1 when the located errors do not fit their locator
  // (in these two the block is left as received).
  int32_t Decode(std::span<uint8_t, 255> ABlock) const;

  int32_t GetDSize() const { return FDSize; } // data bytes: the first 255 - 2t of a block
  int32_t GetPSize() const { return FPSize; }

private:
  int32_t Mod(int32_t N) const { return FMod255[size_t(N)]; }

  std::array<int32_t, 256> FAlfaTo{};
  std::array<int32_t, 256> FIndexOf{};
  std::vector<uint8_t> FMod255; // N mod 255 for N below (2t + 1) x 256
  uint32_t FBlockSize = 0;
  int32_t FDSize = 0;
  int32_t FErr = 0;
  int32_t FPSize = 0;
};
