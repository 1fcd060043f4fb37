#pragma once
// The transparent colour of a PNG picture.
#include "platform/Types.h"

class TGraphic;

// A PNG picture's transparent colour, with ATransparent set to its transparency flag; any other
// graphic (or none) gives Default and leaves ATransparent as it was.
TColor GetPngTransparentColor(const TGraphic* Graphic, bool& ATransparent, TColor Default);
