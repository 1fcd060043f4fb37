#pragma once
// Line weights as DWG records store them: an index into the standard weights, or a count of
// hundredths of a millimetre.
#include <cstdint>

// What an index above 31 gives: the engine's default line weight (by layer).
inline constexpr double DWGDefaultLineWeight = -1.0;

// Millimetres of a DWG line-weight index: 0 .. 23 the standard weights, 24 .. 29 -1 (by layer),
// 30 -2 (by block), 31 -3 (default); zero and negative indexes as they are.
double DWGLineWeightOfIndex(int32_t AIndex);
// AValue x 0.01 when positive; by layer, by block and default (0 and below) unchanged.
double HundredthsToMillimetres(double AValue);
