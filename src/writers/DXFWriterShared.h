#pragma once

#include <cmath>

#include "foundation/kvRecords.h"

// What the writers of DXF and of direct exports put in every file they make.
inline constexpr char cProducerComment[] = "Created by Brenmoor Ltd.";

// A box worth writing: ordered corners within the range a DXF reader parses.
inline bool IsGoodBox(const TFRect& B) {
  return B.Left <= B.Right && B.Bottom <= B.Top && std::fabs(B.Left) < 1e300 &&
         std::fabs(B.Right) < 1e300 && std::fabs(B.Top) < 1e300 && std::fabs(B.Bottom) < 1e300;
}
