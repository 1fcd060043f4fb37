#pragma once
// The 256-entry CAD colour index palette.
#include "platform/Types.h"

// Colour values in TColor layout (red in the low byte). Index 0 is black, 7 white; 10..249 are
// 24 hue groups of ten, 250..255 greys.
extern const TColor ACIPalette[256];
