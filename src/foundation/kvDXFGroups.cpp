/*
 * Formats group codes, integers, handles and reals as DXF text into buffers the caller supplies,
 * returning the length without a terminating zero. Reals first try a quick path for whole
 * millionths and fall back to the general formatter when it declines.
 */
#include "foundation/kvDXFGroups.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/Numbers.h"

size_t DXFCodeChars(int32_t ACode, char* ABuf) {
  // The usual codes are written digit by digit without a conversion call: 40 gives " 40", and 105
  // gives "105".
  if (ACode >= 0 && ACode < 1000) {
    ABuf[0] = ACode >= 100 ? char('0' + ACode / 100) : ' ';
    ABuf[1] = ACode >= 10 ? char('0' + ACode / 10 % 10) : ' ';
    ABuf[2] = char('0' + ACode % 10);
    return 3;
  }
  // Codes of 1000 and more and negative ones come here; short ones are still padded, so -5 gives "
  // -5".
  char Digits[16];
  const auto R = std::to_chars(Digits, Digits + sizeof Digits, ACode);
  const size_t N = size_t(R.ptr - Digits);
  size_t At = 0;
  for (size_t K = N; K < 3; ++K)
    ABuf[At++] = ' ';
  std::memcpy(ABuf + At, Digits, N);
  return At + N;
}

size_t DXFIntChars(int64_t AValue, char* ABuf) {
  return size_t(std::to_chars(ABuf, ABuf + DXFNumberMax, AValue).ptr - ABuf);
}

// The conversion yields lower-case digits, which are raised while copying. Handle 0x2F with
// AMinDigits 4 gives "002F"; a longer handle is never cut.
size_t DXFHandleChars(uint64_t AHandle, char* ABuf, int AMinDigits) {
  char Digits[24];
  const auto R = std::to_chars(Digits, Digits + sizeof Digits, AHandle, 16);
  const size_t N = size_t(R.ptr - Digits);
  size_t At = 0;
  for (size_t K = N; K < size_t(std::clamp(AMinDigits, 1, 16)); ++K)
    ABuf[At++] = '0';
  for (size_t K = 0; K < N; ++K)
    ABuf[At++] = Digits[K] >= 'a' ? char(Digits[K] - 'a' + 'A') : Digits[K];
  return At;
}

size_t MicroUnitsToChars(double AValue, char* ABuf) {
  const double A = std::fabs(AValue);
  // Written as a negation so that NaN is refused as well; zero also goes to the general formatter.
  if (!(A >= 1e-4 && A < 1e9)) return 0;
  const uint64_t M = uint64_t(A * 1e6 + 0.5);
  // The decimal text of M millionths reads back as the value: below 1e9 no other number of
  // millionths lies within an ulp of it, and more digits are never shorter, so that text is the
  // shortest one, the one FloatToChars gives.
  if (double(M) / 1e6 != A) return 0;
  size_t At = 0;
  if (AValue < 0) ABuf[At++] = '-';
  At = size_t(std::to_chars(ABuf + At, ABuf + At + 12, M / 1000000).ptr - ABuf);
  // Trailing zeros are stripped first, then the digits are filled in from the right, which keeps
  // the zeros after the point: 0.001 has F = 1000, reduced to 1 with Digits 3, and gives "0.001".
  if (uint32_t F = uint32_t(M % 1000000)) {
    int Digits = 6;
    while (F % 10 == 0) {
      F /= 10;
      --Digits;
    }
    ABuf[At++] = '.';
    for (int K = Digits - 1; K >= 0; --K, F /= 10)
      ABuf[At + size_t(K)] = char('0' + F % 10);
    At += size_t(Digits);
  }
  return At;
}

size_t DXFRealChars(int32_t ACode, double AValue, char* ABuf) {
  // Raised before ABuf is touched.
  if (!std::isfinite(AValue)) {
    const char* What = std::isnan(AValue) ? "not a number" : "infinite";
    throw EDXFValueError("DXF group " + std::to_string(ACode) + ": the value is " + What +
                         ", which a DXF file cannot hold");
  }
  if (const size_t N = MicroUnitsToChars(AValue, ABuf)) return N;
  char Buf[FloatTextMax];
  const size_t N = FloatToChars(AValue, '.', Buf);
  std::memcpy(ABuf, Buf, N);
  return N;
}
