/*
 * Resets the converter's hatch counter before a load and afterwards turns a positive count into
 * one warning on the picture, worded for one or several; without a converter both functions do
 * nothing.
 */
#include "readers/cad/common/LoadNotices.h"

#include <string>

#include "model/DXFConv.h"
#include "render/CADImage.h"

void StartHatchLimitCount(TkvDXFConverter* AConverter) {
  if (AConverter) AConverter->HatchesOverLimit() = 0;
}

void AddHatchLimitWarning(TkvCADImage& APicture) {
  TkvDXFConverter* C = APicture.GetConverter();
  const int32_t N = C ? C->HatchesOverLimit() : 0;
  if (N <= 0) return;
  APicture.AddLoadWarning(std::to_string(N) +
                          (N == 1 ? " pattern hatch is left empty: its pattern lines lie"
                                  : " pattern hatches are left empty: their pattern lines lie") +
                          " too close together to draw (a larger pattern scale draws them)");
}
