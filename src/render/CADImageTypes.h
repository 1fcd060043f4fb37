#pragma once
// What users of the drawing picture name without the picture class: its modes and view
// directions, the records its draw routines hand around, the export sinks an exporter's backend
// implements, the picture's events and the engine-wide defaults of a new picture.
#include <cstdint>
#include <functional>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"
#include "foundation/kvSet.h"
#include "platform/Types.h"

class TDC;
class TGraphic;
class TkvCADImage;
class TkvSHXFontList;
class TmvFont;

enum TkvDXFDrawMode : uint8_t { dmNormal, dmBlack, dmGray };
enum TkvTTFMode : uint8_t { ttfAuto, ttfGDI, ttfPolyPolyline, ttfPolyPolygon };
enum TkvSelectionMode : uint8_t { smDisabled, smEnabled, smMatrixOnly };
// ctBrushClear: the brush in the background colour with the clear style.
enum TkvColorType : uint8_t { ctPen, ctBrush, ctFont, ctBrushClear };
enum TkvTextType : uint8_t { ttTextOut, ttTextOutW, ttExTextOut, ttExtTextOutW };
enum TkvDXFViewDirection : uint8_t {
  vdDefault,
  vdTop,
  vdBottom,
  vdLeft,
  vdRight,
  vdFront,
  vdBack,
  vdSWIsometric,
  vdSEIsometric,
  vdNWIsometric,
  vdNEIsometric
};
enum TkvDistanceUnits : uint8_t { duNone, duInch, duMM };
enum TkvAngularUnits : uint8_t { auNone };

struct TkvMeasurement {
  TkvDistanceUnits DistanceUnits = duNone;
  TkvAngularUnits AngularUnits = auNone;
};

using TkvExternalFilesModes = TkvSet<TkvExternalFilesMode>;
using TObjectSnapState = TkvSet<TObjectSnapMode>;

// What the orientation test reads of a text.
struct TkvTextOrientation {
  bool UpsideDown = false;
  bool Backward = false;
  int32_t FontHeight = 0; // of the text's platform font
  double WidthFactor = 1;
  double PointZ = 0;
  bool HasPoint1 = false; // a second alignment point
  double Point1Z = 0;
};
// The text's font is huge, its width factor not 1, it lies off the drawing plane, or the matrix
// skews, mirrors or stretches it.
bool IsTextMirrored(const TkvTextOrientation& AText, const TFMatrix& AMatrix);

// The outline of a solid or trace in device points: the base and, with thickness, the top.
struct TkvSolidOutline {
  TPoint Points[5];
  TPoint TopPoints[5];
  int32_t Count = 0;
  bool IsThick = false;
};

// The colours and the platform's gradient entry (rectangles only here).
struct TTriVertex {
  int32_t X = 0;
  int32_t Y = 0;
  uint16_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
};
struct TGradientRect {
  uint32_t UpperLeft = 0;
  uint32_t LowerRight = 0;
};
enum : uint32_t { GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2 };
using TkvGradientFillProc = bool (*)(TDC& DC, const TTriVertex* AVertices, uint32_t ANumVertices,
                                     const TGradientRect* AMesh, uint32_t ANumMesh, uint32_t AMode);
// The entry in use: the platform's rectangle fill once the renderer started, else the flat
// fallback below.
extern TkvGradientFillProc GradientFill;
// Fills the rectangle of the first two vertices with the first vertex's colour; False with fewer
// than two vertices.
bool FlatGradientFill(TDC& DC, const TTriVertex* AVertices, uint32_t ANumVertices,
                      const TGradientRect* AMesh, uint32_t ANumMesh, uint32_t AMode);
// Makes GradientFill the device context's rectangle fill (renderer start-up).
void UseDeviceGradientFill();

// The 216-colour palette of the renderer: entry i is ((i mod 6) x 51, ((i div 6) mod 6) x 51,
// (i div 36) x 51).
struct TkvPaletteEntry {
  uint8_t Red = 0, Green = 0, Blue = 0, Flags = 0;
};
struct TkvLogPalette {
  uint16_t Version = 0x300;
  uint16_t NumEntries = 216;
  TkvPaletteEntry Entries[216];
};
const TkvLogPalette& GetRenderPalette();

// The export sinks.
using TkvExpPixel = std::function<void(const TPoint& APoint, TColor AColor)>;
using TkvExpPolyline = std::function<void(const TPoint* Points, int32_t Count)>;
using TkvExpPolygon = TkvExpPolyline;
using TkvExpPolyPolyline =
    std::function<void(const TPoint* Points, const int32_t* Counts, int32_t Count)>;
using TkvExpPolyPolygon = TkvExpPolyPolyline;
using TkvExpText = std::function<void(TkvTextType ATextType, int32_t X, int32_t Y, int32_t Options,
                                      const TRect* Rect, const char16_t* StrWideChar,
                                      const char* StrChar, int32_t Count, const int32_t* Dx)>;
using TkvExpArc = std::function<void(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3,
                                     int32_t Y3, int32_t X4, int32_t Y4)>;
using TkvExpFillRgn = std::function<void(const TRect* P, int32_t Count)>;
using TkvExpClipRgn = TkvExpFillRgn;
using TkvExpCloseFigure = std::function<void()>;
using TkvExpImage = std::function<void(const TRect& R, TGraphic& AImage)>;
using TkvExpImageUV =
    std::function<void(const TPoint& APoint1, const TPoint& APoint2, const TPoint& APoint3,
                       const TPoint& APoint4, TGraphic& AImage)>;
using TkvExpSaveDC = std::function<void()>;
using TkvExpRestoreDC = std::function<void()>;
using TkvExpProgress = std::function<void()>;
using TkvExpSetColor = std::function<void(TColor AColor, TkvColorType AColorType)>;
using TkvExpSetFont = std::function<void(const TmvFont& AFont)>;
using TkvExpSetStyle = std::function<void(int32_t AStyle, TkvColorType AColorType)>;
using TkvExpSetPenWidth = std::function<void(double AWidth)>;
using TkvExpSetPenMiterLimit = std::function<void(float ANewLimit)>;
using TkvExpSetPenGeometric = std::function<void(uint32_t AStyle)>;

class TkvCADImage;
using TkvImageNotifyEvent = std::function<void(TkvCADImage* Sender)>;
// May change the box handed to SetExtents.
using TkvGetBox = std::function<bool(TkvCADImage* Sender, TFRect& ABox)>;
using TkvSelectionModeGetter = std::function<TkvSelectionMode()>;
using TkvSelectionModeSetter = std::function<void(TkvSelectionMode)>;
using TkvSHXFontsProc = std::function<TkvSHXFontList*()>;

// The engine-wide defaults a new picture takes.
inline constexpr double DefaultBorderSize = 0.125;
inline constexpr TkvBorderType DefaultBorderType = btRatio;
inline constexpr TkvCachingRasterMode DefaultCachingRasterMode = crmCache;
inline constexpr double LineWeightFactor = 1.0;
// The largest scaled line weight, millimetres.
inline constexpr double MaxLineWeight = 8.875;
// Used by GetWidth and GetHeight: a drawing unit is one pixel, at most this many on a side.
inline constexpr double MaxPictureSide = 32767;
// The GUID of a picture when the platform gives none.
inline constexpr TGUID FallbackPictureGuid{
    0x346ED9BE, 0x02E0, 0x4FC2, {0x98, 0x31, 0x1E, 0x07, 0x71, 0x9E, 0x77, 0x96}};
