/*
 * Converts lineweights between hundredths of a millimetre and millimetres using one table of
 * standard widths; negative values are never scaled.
 */
#include "foundation/kvLineWeights.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>

const std::array<int32_t, 24> LineWeights{0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                          53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

bool LineWeightToMM(int32_t AValue, double& AMM) {
  if (AValue >= -3 && AValue <= -1) {
    AMM = AValue;
    return true;
  }
  if (std::find(LineWeights.begin(), LineWeights.end(), AValue) == LineWeights.end()) return false;
  AMM = AValue / 100.0;
  return true;
}

double HundredthsToMillimetres(double AValue) {
  return AValue <= 0 ? AValue : AValue * 0.01;
}

int32_t MMToLineWeight(double AWidth) {
  if (std::isnan(AWidth)) return 0;
  if (AWidth <= 0) return static_cast<int32_t>(Round(std::max(AWidth, -1e9)));
  // Rounding precedes the table search, so 0.349 mm counts as 35 and gives 35, while 0.34 mm gives
  // 30.
  const int64_t r = std::min<int64_t>(Round(std::min(AWidth, 1e9) * 100), 211);
  int32_t result = 0;
  // The last match wins, so the table must stay in ascending order.
  for (int32_t w : LineWeights)
    if (w <= r) result = w;
  return result;
}
