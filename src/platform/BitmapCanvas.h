#pragma once
// Private to the bitmap: the canvas state it keeps beside its rows.
#include "platform/Bitmap.h"

// Nothing yet: the canvas comes with the device context.
struct TBitmapCanvas {};
