/*
 * Turns a DWG line-weight index into millimetres through the table of standard weights, so that 25
 * hundredths give 0.25, while negative codes pass unscaled.
 */
#include "readers/cad/dwg/DWGLineWeights.h"

#include "foundation/kvDWGHelpers.h"

double HundredthsToMillimetres(double AValue) {
  return AValue > 0 ? AValue * 0.01 : AValue;
}

double DWGLineWeightOfIndex(int32_t AIndex) {
  if (AIndex < 0) return AIndex;
  if (AIndex < int32_t(LineWeights.size()))
    return HundredthsToMillimetres(LineWeights[size_t(AIndex)]);
  if (AIndex <= 29) return -1;
  if (AIndex == 30) return -2;
  if (AIndex == 31) return -3;
  return DWGDefaultLineWeight;
}
