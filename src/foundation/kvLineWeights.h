#pragma once
// Lineweights: the standard widths and their forms in hundredths of a millimetre.
#include <array>
#include <cstdint>

// The 24 standard lineweights in hundredths of a millimetre; the index is the DWG index.
extern const std::array<int32_t, 24> LineWeights;
// -3, -2, -1 give themselves, a standard lineweight Value / 100; False for anything else.
bool LineWeightToMM(int32_t AValue, double& AMM);
// A lineweight as files keep it (hundredths of a millimetre) in millimetres; values <= 0 (-1 by
// layer, -2 by block, -3 default) stay as they are. Its inverse is MMToLineWeight.
double HundredthsToMillimetres(double AValue);
// The largest standard lineweight not above the width (in millimetres); widths <= 0 are only
// rounded.
int32_t MMToLineWeight(double AWidth);
