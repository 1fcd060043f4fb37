#pragma once
// Draws a picture stretched into a rectangle of a target: a device context, a bitmap, a
// metafile (recorded, then completed), the printer (one job around the drawing, painted in bands
// at the printer's resolution; a file printed to is replaced only by a complete job) or the
// metafile-to-DXF converter (recorded and played into it).
#include <variant>

#include "platform/Types.h"

class QPrinter;
class TBitmap;
class TDC;
class TGraphic;
class TMetafile;
class TkvDXFExport;

using TkvDrawTarget = std::variant<TDC*, TBitmap*, TMetafile*, QPrinter*, TkvDXFExport*>;

// Does nothing without a picture or a target. Errors of the drawing reach the caller after the
// target is completed (the print job closed, the recording handed over).
void DrawGraphicOn(const TkvDrawTarget& ATarget, const TRect& ARect, TGraphic* AGraphic);

// Pixels of one band of a printed page at most: a page of any size is painted in pieces.
inline constexpr int64_t PrintBandPixels = int64_t(1) << 23;
