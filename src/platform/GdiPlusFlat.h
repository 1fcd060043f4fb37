/*
 * Declares a C-style drawing interface shaped like the flat GDI+ API: matrices, paths, regions,
 * brushes, pens, images, metafiles, graphics, fonts and text. Handles start in a create, clone or
 * load call, are adjusted by setters, and meet at a graphics object, whose draw calls take them as
 * arguments. Results come back through pointers, so a caller checks the Status before reading
 * them. Variable-length data is read in two steps, first a count or size, then the contents into a
 * buffer the caller supplies. Handle types stay incomplete here, so code that includes this can
 * pass their pointers around but cannot look inside.
 */
#pragma once
// Flat calls of the vector graphics stand-in, on Cairo. Every call answers a Status and writes
// its results through out-parameters; objects are created and deleted only through these calls.
#include "platform/GdiPlusTypes.h"
#include "platform/SettingScope.h"

#include <cstdint>

// These names are declared without their definitions, which is enough for pointers in signatures
// and keeps the drawing layer's headers out of this one. Code that calls methods on a TDC or
// TStream must include the defining header itself.
class TDC;
class TBitmap;
class TStream;
class Region;
class TMetafile;
class TWindowsMetafile;
struct TFontSpec;
// The native handle types are incomplete to users of this header: sizeof, copying by value and
// member access do not compile. Applying C++ delete to such a pointer could skip its destructor,
// so use the matching delete or dispose call.
struct TNativeGraphics;
struct TNativePath;
struct TNativeRegion;
struct TNativeMatrix;
struct TNativePen;
struct TNativeBrush;
struct TNativeCap;
struct TNativeImage;
struct TNativeImageAttr;
struct TNativeFont;
struct TNativeFamily;
struct TNativeFontCollection;
struct TNativeFormat;

// --- Library presence (a switch for tests of the plain drawing road) and start-up ---
// The error code a failed library load answers.
constexpr int32_t GdiPlusErrorModuleNotFound = 126;
// This setter and the getter after it are template arguments of TGdiPlusLibraryScope, so a change
// to either signature also has to suit TGetSetScope.
void GdiPlusSetLibraryPresent(bool Present);
bool GdiPlusLibraryPresent();
using TGdiPlusLibraryScope = TGetSetScope<GdiPlusLibraryPresent, GdiPlusSetLibraryPresent>;
// The defaults ask for version 1 with no callback and nothing suppressed, so a default-constructed
// value is a complete request. Field order and widths matter if the struct is shared as plain
// memory: with 8-byte pointers the callback usually sits at offset 8, after 4 bytes of padding,
// and the whole takes 24 bytes.
struct GdiplusStartupInput {
  uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  // The two switches are 32-bit integers and not bool, the width of a Windows BOOL; zero means
  // off.
  int32_t SuppressBackgroundThread = 0;
  int32_t SuppressExternalCodecs = 0;
};
// Both hooks start null, so a caller can test them before use even when start-up left them alone.
// In the GDI+ contract they matter when the background thread is suppressed.
struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};
// Token receives the value that GdiplusShutdown later takes, so the caller has to keep it for the
// whole session. By the GDI+ contract this call comes before other drawing calls.
Status GdiplusStartup(uintptr_t* Token, const GdiplusStartupInput* Input,
                      GdiplusStartupOutput* Output);
// Takes the token by value, so the caller's copy still holds the old number afterwards and must
// not be used for a second shutdown. Delete graphics, images and other handles first, as GDI+
// requires.
void GdiplusShutdown(uintptr_t Token);

// --- Matrices ---
Status GdipCreateMatrix(TNativeMatrix** Matrix);
// Six numbers of an affine map, in the GDI+ row-vector convention: x' = x*M11 + y*M21 + Dx and y'
// = x*M12 + y*M22 + Dy. With 2, 0, 0, 3, 10, 20 the point (1, 1) goes to (12, 23). Swapping M12
// and M21 turns a rotation the other way.
Status GdipCreateMatrix2(float M11, float M12, float M21, float M22, float Dx, float Dy,
                         TNativeMatrix** Matrix);
// Builds the map that carries Rect onto a parallelogram. No count is passed, so DstPlg must point
// at three points: the images of the upper-left, upper-right and lower-left corners. Rect (0, 0,
// 10, 10) with points (0, 0), (20, 0), (0, 10) doubles x and leaves y alone. A Rect without width
// or height has no such map.
Status GdipCreateMatrix3(const TkvGRectF* Rect, const TkvGPointF* DstPlg, TNativeMatrix** Matrix);
Status GdipCreateMatrix3I(const TkvGRect* Rect, const TkvGPoint* DstPlg, TNativeMatrix** Matrix);
// The clone is a handle of its own: it needs its own GdipDeleteMatrix, and later changes to one
// matrix do not show in the other.
Status GdipCloneMatrix(TNativeMatrix* Matrix, TNativeMatrix** Clone);
Status GdipDeleteMatrix(TNativeMatrix* Matrix);
Status GdipSetMatrixElements(TNativeMatrix* Matrix, float M11, float M12, float M21, float M22,
                             float Dx, float Dy);
// Out6 carries no length, so it must have room for six floats. They come in the order
// GdipSetMatrixElements takes them: M11, M12, M21, M22, Dx, Dy.
Status GdipGetMatrixElements(const TNativeMatrix* Matrix, float* Out6);
// Order decides which map a point meets first. Take a matrix that moves x by 10 and combine it
// with a doubling: prepended, the doubling acts first and 1 becomes 2, then 12; appended, it acts
// last and 1 becomes 11, then 22. The same holds for the translate, scale, rotate and shear calls.
Status GdipMultiplyMatrix(TNativeMatrix* Matrix, const TNativeMatrix* Other, MatrixOrder Order);
Status GdipTranslateMatrix(TNativeMatrix* Matrix, float OffsetX, float OffsetY, MatrixOrder Order);
Status GdipScaleMatrix(TNativeMatrix* Matrix, float ScaleX, float ScaleY, MatrixOrder Order);
// Angle is in degrees, as elsewhere in GDI+, not in radians. The turn is about the origin; to turn
// about another point, translate it to the origin, rotate, and translate back.
Status GdipRotateMatrix(TNativeMatrix* Matrix, float Angle, MatrixOrder Order);
Status GdipShearMatrix(TNativeMatrix* Matrix, float ShearX, float ShearY, MatrixOrder Order);
// Replaces the matrix by its inverse in place, so clone it first if the forward map is still
// needed. A matrix with a zero determinant has none: 2, 4, 1, 2 gives 2*2 - 4*1 = 0.
// GdipIsMatrixInvertible answers this beforehand.
Status GdipInvertMatrix(TNativeMatrix* Matrix);
// Points are overwritten with their images, so calling it twice applies the map twice. Keep a copy
// when the source coordinates are needed again.
Status GdipTransformMatrixPoints(TNativeMatrix* Matrix, TkvGPointF* Pts, int32_t Count);
// The integer form has to bring results back to whole numbers: halving 3 gives 1.5, which a
// TkvGPoint cannot hold. For chains of transforms use the float form and convert once at the end.
Status GdipTransformMatrixPointsI(TNativeMatrix* Matrix, TkvGPoint* Pts, int32_t Count);
// Treats the values as vectors, so Dx and Dy take no part. With a doubling and an offset of (10,
// 20), the vector (1, 1) becomes (2, 2), while GdipTransformMatrixPoints makes the point (12, 22).
// Use it for sizes and directions.
Status GdipVectorTransformMatrixPoints(TNativeMatrix* Matrix, TkvGPointF* Pts, int32_t Count);
Status GdipVectorTransformMatrixPointsI(TNativeMatrix* Matrix, TkvGPoint* Pts, int32_t Count);
// The answer is in Result, as zero or non-zero; the Status tells only whether the question could
// be answered. Testing the Status alone mistakes a successful call for a yes.
Status GdipIsMatrixInvertible(const TNativeMatrix* Matrix, int32_t* Result);
Status GdipIsMatrixIdentity(const TNativeMatrix* Matrix, int32_t* Result);
Status GdipIsMatrixEqual(const TNativeMatrix* Matrix, const TNativeMatrix* Other, int32_t* Result);

// --- Paths ---
Status GdipCreatePath(FillMode Mode, TNativePath** Path);
// Points and Types are parallel arrays sharing Count: the type byte at an index says how the point
// there is reached. A closed triangle is three points typed start, line, and line with the close
// flag. A Bezier segment uses three successive entries of Bezier type.
Status GdipCreatePath2(const TkvGPointF* Points, const uint8_t* Types, int32_t Count, FillMode Mode,
                       TNativePath** Path);
Status GdipCreatePath2I(const TkvGPoint* Points, const uint8_t* Types, int32_t Count, FillMode Mode,
                        TNativePath** Path);
Status GdipClonePath(TNativePath* Path, TNativePath** Clone);
Status GdipDeletePath(TNativePath* Path);
Status GdipResetPath(TNativePath* Path);
Status GdipGetPathFillMode(TNativePath* Path, FillMode* Mode);
Status GdipSetPathFillMode(TNativePath* Path, FillMode Mode);
// Data points at {Count, Points, Types}; Count gives the room of both arrays.
struct TGpPathData {
  // Set before the call to the number of elements allocated in both arrays. The usual order is
  // GdipGetPointCount, allocate, fill in the three fields, then GdipGetPathData.
  int32_t Count = 0;
  // The caller provides this memory and frees it; the struct has no destructor that would do so.
  TkvGPointF* Points = nullptr;
  uint8_t* Types = nullptr;
};
Status GdipGetPathData(TNativePath* Path, TGpPathData* Data);
// Begins a new figure and leaves the previous one open. Without it, a line or arc added next is
// joined to the end of the current figure by a straight segment, as GDI+ paths work.
Status GdipStartPathFigure(TNativePath* Path);
// Closes the current figure with a line back to its start, whereas GdipClosePathFigures deals with
// the open figures of the whole path. The difference shows when stroking: a closed corner gets a
// line join, an open one gets two end caps.
Status GdipClosePathFigure(TNativePath* Path);
Status GdipClosePathFigures(TNativePath* Path);
Status GdipSetPathMarker(TNativePath* Path);
Status GdipClearPathMarkers(TNativePath* Path);
// Turns the order of the points round, so start and end trade places. For a winding fill this also
// flips the direction in which a figure counts.
Status GdipReversePath(TNativePath* Path);
Status GdipGetPathLastPoint(TNativePath* Path, TkvGPointF* Point);
Status GdipAddPathLine(TNativePath* Path, float X1, float Y1, float X2, float Y2);
Status GdipAddPathLine2(TNativePath* Path, const TkvGPointF* Points, int32_t Count);
// The box describes the full ellipse and the angles, in degrees, pick a part of it, clockwise from
// the x axis with y growing downwards. Box (0, 0, 100, 100) with Start 0 and Sweep 90 runs from
// (100, 50) to (50, 100). The second angle is an extent, not an end angle.
Status GdipAddPathArc(TNativePath* Path, float X, float Y, float W, float H, float Start,
                      float Sweep);
Status GdipAddPathBezier(TNativePath* Path, float X1, float Y1, float X2, float Y2, float X3,
                         float Y3, float X4, float Y4);
// Neighbouring curves share an end point, so Count has to be one more than a multiple of three: 4
// points give one curve, 7 give two.
Status GdipAddPathBeziers(TNativePath* Path, const TkvGPointF* Points, int32_t Count);
// A cardinal spline through part of the points; Offset is the index where it starts and Segments
// the number of spans drawn. Five points have four spans, so Offset 1 with Segments 2 runs from
// point 1 to point 3. Offset plus Segments must stay below Count. Tension 0 gives straight lines.
Status GdipAddPathCurve3(TNativePath* Path, const TkvGPointF* Points, int32_t Count, int32_t Offset,
                         int32_t Segments, float Tension);
// Also joins the last point to the first, so n points give n spans where the open curve has n - 1.
Status GdipAddPathClosedCurve2(TNativePath* Path, const TkvGPointF* Points, int32_t Count,
                               float Tension);
Status GdipAddPathRectangle(TNativePath* Path, float X, float Y, float W, float H);
Status GdipAddPathRectangles(TNativePath* Path, const TkvGRectF* Rects, int32_t Count);
Status GdipAddPathEllipse(TNativePath* Path, float X, float Y, float W, float H);
// Takes the same box and angles as GdipAddPathArc, but adds the two straight edges to the centre
// and so makes a closed wedge.
Status GdipAddPathPie(TNativePath* Path, float X, float Y, float W, float H, float Start,
                      float Sweep);
Status GdipAddPathPolygon(TNativePath* Path, const TkvGPointF* Points, int32_t Count);
// A non-zero Connect asks for the first figure of Adding to continue the last open figure of Path;
// zero keeps them apart. A closed figure cannot be continued.
Status GdipAddPathPath(TNativePath* Path, const TNativePath* Adding, int32_t Connect);
// Takes family, style and em size separately instead of a TNativeFont, and no graphics, so there
// is no device resolution here to convert Size with. The text becomes ordinary outlines that can
// be transformed, widened or clipped to like other figures.
Status GdipAddPathString(TNativePath* Path, const char16_t* Text, int32_t Length,
                         const TNativeFamily* Family, int32_t Style, float Size,
                         const TkvGRectF* Layout, const TNativeFormat* Format);
Status GdipTransformPath(TNativePath* Path, const TNativeMatrix* Matrix);
// The matrix and pen affect the measured box, not the path. A pen makes the box larger because a
// stroke reaches beyond its line, so leave it out when measuring for a fill.
Status GdipGetPathWorldBounds(TNativePath* Path, TkvGRectF* Bounds, const TNativeMatrix* Matrix,
                              const TNativePen* Pen);
// Replaces curves by line segments inside the path itself, so the curves cannot be recovered;
// clone first to keep them. Flatness is the largest distance allowed between curve and segment: a
// smaller value follows more closely and yields more points.
Status GdipFlattenPath(TNativePath* Path, const TNativeMatrix* Matrix, float Flatness);
// Turns the path into the outline of the stroke the pen would draw, so filling the result looks
// like stroking the original. The point count changes, and sizes fetched earlier no longer fit.
Status GdipWidenPath(TNativePath* Path, const TNativePen* Pen, const TNativeMatrix* Matrix,
                     float Flatness);
Status GdipWindingModeOutline(TNativePath* Path, const TNativeMatrix* Matrix, float Flatness);
// Maps the source rectangle onto Points, whose number Count gives: four corners make a free
// quadrilateral, three a parallelogram. With three, the last corner follows as upper-right +
// lower-left - upper-left: (10, 0) + (0, 5) - (0, 0) = (10, 5). The path is changed in place.
Status GdipWarpPath(TNativePath* Path, const TNativeMatrix* Matrix, const TkvGPointF* Points,
                    int32_t Count, float SrcX, float SrcY, float SrcW, float SrcH, WarpMode Mode,
                    float Flatness);
// Gives the length for the arrays passed to GdipGetPathTypes and GdipGetPathPoints. Ask again
// after adding, flattening or widening, since those change it.
Status GdipGetPointCount(TNativePath* Path, int32_t* Count);
Status GdipGetPathTypes(TNativePath* Path, uint8_t* Types, int32_t Count);
Status GdipGetPathPoints(TNativePath* Path, TkvGPointF* Points, int32_t Count);
// Tests the filled area, so the path's fill mode matters: inside overlapping figures the answer
// can differ between alternate and winding.
Status GdipIsVisiblePathPoint(TNativePath* Path, float X, float Y, TNativeGraphics* G,
                              int32_t* Result);
// Tests the stroke instead of the fill, so the pen's width decides how far from the line a hit
// still counts. The centre of a large circle is inside the path, yet not on its outline.
Status GdipIsOutlineVisiblePathPoint(TNativePath* Path, float X, float Y, TNativePen* Pen,
                                     TNativeGraphics* G, int32_t* Result);

// --- Regions ---
Status GdipCreateRegion(TNativeRegion** Rgn);
Status GdipCreateRegionRect(const TkvGRectF* Rect, TNativeRegion** Rgn);
Status GdipCreateRegionRectI(const TkvGRect* Rect, TNativeRegion** Rgn);
Status GdipCreateRegionPath(const TNativePath* Path, TNativeRegion** Rgn);
// Reads back the bytes GdipGetRegionData wrote. Size is signed here but unsigned in the calls that
// produce the data, so a conversion is needed between them.
Status GdipCreateRegionRgnData(const uint8_t* Data, int32_t Size, TNativeRegion** Rgn);
// The pixel region of the drawing layer.
Status GdipCreateRegionHrgn(const Region* HRgn, TNativeRegion** Rgn);
Status GdipCloneRegion(TNativeRegion* Rgn, TNativeRegion** Clone);
Status GdipDeleteRegion(TNativeRegion* Rgn);
// Infinite and empty are opposite starting points for combining. Intersecting an infinite region
// with a shape gives the shape, and so does uniting an empty one with it; swapped, the first stays
// empty and the second stays infinite.
Status GdipSetInfinite(TNativeRegion* Rgn);
Status GdipSetEmpty(TNativeRegion* Rgn);
// Size is in bytes. Ask, allocate, then call GdipGetRegionData, with no change to the region in
// between, since a combine can alter the length.
Status GdipGetRegionDataSize(TNativeRegion* Rgn, uint32_t* Size);
Status GdipGetRegionData(TNativeRegion* Rgn, uint8_t* Buffer, uint32_t Size, uint32_t* Filled);
// The result replaces Rgn, which is the left operand, and that matters for the uneven modes. For
// spans 0 to 10 in Rgn and 5 to 15 in Rect, intersect leaves 5 to 10, exclude leaves 0 to 5, and
// complement leaves 10 to 15.
Status GdipCombineRegionRect(TNativeRegion* Rgn, const TkvGRectF* Rect, CombineMode Mode);
Status GdipCombineRegionRectI(TNativeRegion* Rgn, const TkvGRect* Rect, CombineMode Mode);
Status GdipCombineRegionPath(TNativeRegion* Rgn, const TNativePath* Path, CombineMode Mode);
Status GdipCombineRegionRegion(TNativeRegion* Rgn, const TNativeRegion* Other, CombineMode Mode);
Status GdipTranslateRegion(TNativeRegion* Rgn, float Dx, float Dy);
Status GdipTransformRegion(TNativeRegion* Rgn, const TNativeMatrix* Matrix);
// The graphics is needed because a region is held in world coordinates, and the same shape covers
// different device pixels under another transform or page unit.
Status GdipGetRegionBounds(TNativeRegion* Rgn, TNativeGraphics* G, TkvGRectF* Rect);
Status GdipGetRegionBoundsI(TNativeRegion* Rgn, TNativeGraphics* G, TkvGRect* Rect);
// A new pixel region the caller deletes.
Status GdipGetRegionHRgn(TNativeRegion* Rgn, TNativeGraphics* G, Region** HRgn);
// Emptiness is asked in relation to a graphics. The answer is written to Result, so a Status of
// success does not mean that the region is empty.
Status GdipIsEmptyRegion(TNativeRegion* Rgn, TNativeGraphics* G, int32_t* Result);
Status GdipIsInfiniteRegion(TNativeRegion* Rgn, TNativeGraphics* G, int32_t* Result);
Status GdipIsEqualRegion(TNativeRegion* Rgn, TNativeRegion* Other, TNativeGraphics* G,
                         int32_t* Result);
Status GdipIsVisibleRegionPoint(TNativeRegion* Rgn, float X, float Y, TNativeGraphics* G,
                                int32_t* Result);
Status GdipIsVisibleRegionRect(TNativeRegion* Rgn, float X, float Y, float W, float H,
                               TNativeGraphics* G, int32_t* Result);
// The number of rectangles that make up the region under Matrix. An L shape, for instance, needs
// at least two. Count is a uint32_t here and an int32_t in GdipGetRegionScans, so one variable
// cannot serve both calls without a conversion.
Status GdipGetRegionScansCount(TNativeRegion* Rgn, uint32_t* Count, const TNativeMatrix* Matrix);
// No separate buffer size is passed, so allocate Rects from GdipGetRegionScansCount with the same
// matrix; another matrix can split the region into a different number of rectangles.
Status GdipGetRegionScans(TNativeRegion* Rgn, TkvGRectF* Rects, int32_t* Count,
                          const TNativeMatrix* Matrix);
Status GdipGetRegionScansI(TNativeRegion* Rgn, TkvGRect* Rects, int32_t* Count,
                           const TNativeMatrix* Matrix);

// --- Brushes ---
Status GdipCloneBrush(TNativeBrush* Brush, TNativeBrush** Clone);
// One call deletes brushes of whatever kind, as solid, hatch, texture and gradient brushes share
// the TNativeBrush handle.
Status GdipDeleteBrush(TNativeBrush* Brush);
// The shared handle type means the compiler does not stop a hatch call on a gradient brush. Ask
// for the type before using calls meant for one kind.
Status GdipGetBrushType(TNativeBrush* Brush, BrushType* Type);
// Color is packed ARGB with alpha in the top byte: 0x80FF0000 is red at about half opacity, 128 of
// 255. A value such as 0x00FF0000, without alpha, is fully transparent.
Status GdipCreateSolidFill(uint32_t Color, TNativeBrush** Brush);
Status GdipSetSolidFillColor(TNativeBrush* Brush, uint32_t Color);
Status GdipGetSolidFillColor(TNativeBrush* Brush, uint32_t* Color);
Status GdipCreateHatchBrush(HatchStyle Style, uint32_t Fore, uint32_t Back, TNativeBrush** Brush);
Status GdipGetHatchStyle(TNativeBrush* Brush, HatchStyle* Style);
Status GdipGetHatchForegroundColor(TNativeBrush* Brush, uint32_t* Color);
Status GdipGetHatchBackgroundColor(TNativeBrush* Brush, uint32_t* Color);
Status GdipCreateTexture(TNativeImage* Image, WrapMode Wrap, TNativeBrush** Brush);
// The rectangle picks the part of the image that becomes the tile. How tiles repeat or mirror
// beyond it is set by Wrap.
Status GdipCreateTexture2(TNativeImage* Image, WrapMode Wrap, float X, float Y, float W, float H,
                          TNativeBrush** Brush);
Status GdipCreateTextureIA(TNativeImage* Image, const TNativeImageAttr* Attr, float X, float Y,
                           float W, float H, TNativeBrush** Brush);
Status GdipGetTextureImage(TNativeBrush* Brush, TNativeImage** Image);
Status GdipSetTextureWrapMode(TNativeBrush* Brush, WrapMode Wrap);
Status GdipGetTextureWrapMode(TNativeBrush* Brush, WrapMode* Wrap);
// Colour changes along the line from P1 to P2 and stays constant across it. A point projecting
// halfway between them gets an even mix of the two colours; beyond the ends Wrap decides.
// Coinciding points give no direction.
Status GdipCreateLineBrush(const TkvGPointF* P1, const TkvGPointF* P2, uint32_t Color1,
                           uint32_t Color2, WrapMode Wrap, TNativeBrush** Brush);
Status GdipCreateLineBrushFromRect(const TkvGRectF* Rect, uint32_t Color1, uint32_t Color2,
                                   LinearGradientMode Mode, WrapMode Wrap, TNativeBrush** Brush);
// Angle is in degrees. With a non-zero IsAngleScalable the angle is adapted to the rectangle's
// proportions, so on a rectangle that is not square the visible slope differs from the number
// given.
Status GdipCreateLineBrushFromRectWithAngle(const TkvGRectF* Rect, uint32_t Color1, uint32_t Color2,
                                            float Angle, int32_t IsAngleScalable, WrapMode Wrap,
                                            TNativeBrush** Brush);
Status GdipSetLineColors(TNativeBrush* Brush, uint32_t Color1, uint32_t Color2);
// Despite taking one pointer it writes two colours, first and second, so Colors2 must address an
// array of two.
Status GdipGetLineColors(TNativeBrush* Brush, uint32_t* Colors2);
Status GdipGetLineRect(TNativeBrush* Brush, TkvGRectF* Rect);
Status GdipSetLineGammaCorrection(TNativeBrush* Brush, int32_t Use);
Status GdipGetLineGammaCorrection(TNativeBrush* Brush, int32_t* Use);
Status GdipGetLineBlendCount(TNativeBrush* Brush, int32_t* Count);
// Parallel arrays: at each position, from 0 at the start to 1 at the end, the factor tells the
// share of the second colour. Factors 0, 1, 0 at positions 0, 0.5, 1 go to the second colour at
// the middle and back. Positions must rise, beginning with 0 and ending with 1.
Status GdipSetLineBlend(TNativeBrush* Brush, const float* Factors, const float* Positions,
                        int32_t Count);
// Count is the room in both arrays; take it from GdipGetLineBlendCount.
Status GdipGetLineBlend(TNativeBrush* Brush, float* Factors, float* Positions, int32_t Count);
Status GdipGetLinePresetBlendCount(TNativeBrush* Brush, int32_t* Count);
// Gives whole colours at the positions instead of shares of two, which allows more than two
// colours. These have their own count, GdipGetLinePresetBlendCount, separate from that of the
// factor blend.
Status GdipSetLinePresetBlend(TNativeBrush* Brush, const uint32_t* Colors, const float* Positions,
                              int32_t Count);
Status GdipGetLinePresetBlend(TNativeBrush* Brush, uint32_t* Colors, float* Positions,
                              int32_t Count);
// Focus is the position of the peak and Scale how much of the second colour is reached there.
// Focus 0.5 and Scale 1 peak fully at the middle. This form follows a bell-shaped curve,
// GdipSetLineLinearBlend straight ramps.
Status GdipSetLineSigmaBlend(TNativeBrush* Brush, float Focus, float Scale);
Status GdipSetLineLinearBlend(TNativeBrush* Brush, float Focus, float Scale);
Status GdipSetLineWrapMode(TNativeBrush* Brush, WrapMode Wrap);
Status GdipGetLineWrapMode(TNativeBrush* Brush, WrapMode* Wrap);
// Colours run from the boundary given by the points inward to a centre. The centre and the
// boundary have separate colours, set by GdipSetPathGradientCenterColor and
// GdipSetPathGradientSurroundColorsWithCount.
Status GdipCreatePathGradient(const TkvGPointF* Points, int32_t Count, WrapMode Wrap,
                              TNativeBrush** Brush);
Status GdipCreatePathGradientFromPath(const TNativePath* Path, TNativeBrush** Brush);
Status GdipGetPathGradientCenterColor(TNativeBrush* Brush, uint32_t* Color);
Status GdipSetPathGradientCenterColor(TNativeBrush* Brush, uint32_t Color);
Status GdipGetPathGradientPointCount(TNativeBrush* Brush, int32_t* Count);
Status GdipGetPathGradientSurroundColorCount(TNativeBrush* Brush, int32_t* Count);
// Count goes by pointer although this is a setter: it brings the number of colours in and can be
// written on return. Pass a variable that may change, and do not give more colours than the
// boundary has points.
Status GdipSetPathGradientSurroundColorsWithCount(TNativeBrush* Brush, const uint32_t* Colors,
                                                  int32_t* Count);
Status GdipGetPathGradientSurroundColorsWithCount(TNativeBrush* Brush, uint32_t* Colors,
                                                  int32_t* Count);
// Path is a single pointer, so it must already be a created path that this call fills. Calls with
// a double pointer make a new object instead.
Status GdipGetPathGradientPath(TNativeBrush* Brush, TNativePath* Path);
Status GdipSetPathGradientPath(TNativeBrush* Brush, const TNativePath* Path);
Status GdipGetPathGradientCenterPoint(TNativeBrush* Brush, TkvGPointF* Point);
Status GdipSetPathGradientCenterPoint(TNativeBrush* Brush, const TkvGPointF* Point);
Status GdipGetPathGradientRect(TNativeBrush* Brush, TkvGRectF* Rect);
Status GdipSetPathGradientGammaCorrection(TNativeBrush* Brush, int32_t Use);
Status GdipGetPathGradientGammaCorrection(TNativeBrush* Brush, int32_t* Use);
Status GdipGetPathGradientBlendCount(TNativeBrush* Brush, int32_t* Count);
Status GdipGetPathGradientBlend(TNativeBrush* Brush, float* Factors, float* Positions,
                                int32_t Count);
Status GdipSetPathGradientBlend(TNativeBrush* Brush, const float* Factors, const float* Positions,
                                int32_t Count);
Status GdipGetPathGradientPresetBlendCount(TNativeBrush* Brush, int32_t* Count);
Status GdipSetPathGradientPresetBlend(TNativeBrush* Brush, const uint32_t* Colors,
                                      const float* Positions, int32_t Count);
Status GdipGetPathGradientPresetBlend(TNativeBrush* Brush, uint32_t* Colors, float* Positions,
                                      int32_t Count);
Status GdipSetPathGradientSigmaBlend(TNativeBrush* Brush, float Focus, float Scale);
Status GdipSetPathGradientLinearBlend(TNativeBrush* Brush, float Focus, float Scale);
// The scales size an inner area that has the centre colour throughout, relative to the boundary.
// At 0 and 0 it shrinks to the centre point; at 0.5 and 0.5 it is half as wide and half as high as
// the boundary.
Status GdipGetPathGradientFocusScales(TNativeBrush* Brush, float* X, float* Y);
Status GdipSetPathGradientFocusScales(TNativeBrush* Brush, float X, float Y);
Status GdipGetPathGradientWrapMode(TNativeBrush* Brush, WrapMode* Wrap);
Status GdipSetPathGradientWrapMode(TNativeBrush* Brush, WrapMode Wrap);
// The transform of texture, linear-gradient and path-gradient brushes (one set for the three).
Status GdipSetBrushTransform(TNativeBrush* Brush, const TNativeMatrix* Matrix);
// Writes into an existing matrix, so create one with GdipCreateMatrix first and delete it
// afterwards.
Status GdipGetBrushTransform(TNativeBrush* Brush, TNativeMatrix* Matrix);
Status GdipResetBrushTransform(TNativeBrush* Brush);
// Prepend and append work as in GdipMultiplyMatrix. This moves the pattern inside the shape being
// filled, not the shape.
Status GdipMultiplyBrushTransform(TNativeBrush* Brush, const TNativeMatrix* Matrix,
                                  MatrixOrder Order);
Status GdipTranslateBrushTransform(TNativeBrush* Brush, float Dx, float Dy, MatrixOrder Order);
Status GdipScaleBrushTransform(TNativeBrush* Brush, float Sx, float Sy, MatrixOrder Order);
Status GdipRotateBrushTransform(TNativeBrush* Brush, float Angle, MatrixOrder Order);

// --- Pens and line caps ---
Status GdipCreatePen1(uint32_t Color, float Width, int32_t Unit, TNativePen** Pen);
// Unit is a plain integer here and not an enum type, so the compiler accepts an unrelated number.
// It says what Width is measured in.
Status GdipCreatePen2(const TNativeBrush* Brush, float Width, int32_t Unit, TNativePen** Pen);
Status GdipClonePen(TNativePen* Pen, TNativePen** Clone);
Status GdipDeletePen(TNativePen* Pen);
Status GdipSetPenWidth(TNativePen* Pen, float Width);
Status GdipGetPenWidth(TNativePen* Pen, float* Width);
// Sets three caps in one call: the two ends of the line, and the ends of the dashes inside it. The
// separate setters change one and leave the others.
Status GdipSetPenLineCap197819(TNativePen* Pen, int32_t Start, int32_t End, int32_t Dash);
Status GdipSetPenStartCap(TNativePen* Pen, int32_t Cap);
Status GdipSetPenEndCap(TNativePen* Pen, int32_t Cap);
Status GdipSetPenDashCap197819(TNativePen* Pen, int32_t Cap);
Status GdipGetPenStartCap(TNativePen* Pen, int32_t* Cap);
Status GdipGetPenEndCap(TNativePen* Pen, int32_t* Cap);
Status GdipGetPenDashCap197819(TNativePen* Pen, int32_t* Cap);
Status GdipSetPenLineJoin(TNativePen* Pen, LineJoin Join);
Status GdipGetPenLineJoin(TNativePen* Pen, LineJoin* Join);
Status GdipSetPenCustomStartCap(TNativePen* Pen, const TNativeCap* Cap);
Status GdipSetPenCustomEndCap(TNativePen* Pen, const TNativeCap* Cap);
// A new cap (a copy) the caller deletes.
Status GdipGetPenCustomStartCap(TNativePen* Pen, TNativeCap** Cap);
// As for the start cap, free the result with GdipDeleteCustomLineCap.
Status GdipGetPenCustomEndCap(TNativePen* Pen, TNativeCap** Cap);
// Limits how far a sharp mitred corner sticks out, as a ratio of miter length to pen width. The
// ratio is 1 / sin(angle / 2): a 90 degree corner needs about 1.41, a 60 degree one 2. A limit of
// 10 is passed at angles below roughly 11.5 degrees.
Status GdipSetPenMiterLimit(TNativePen* Pen, float Limit);
Status GdipGetPenMiterLimit(TNativePen* Pen, float* Limit);
Status GdipSetPenMode(TNativePen* Pen, PenAlignment Mode);
Status GdipGetPenMode(TNativePen* Pen, PenAlignment* Mode);
// Shapes the pen's tip and not the path: scaling x alone gives strokes that are thicker in one
// direction than in the other, while the line's course stays where it was.
Status GdipSetPenTransform(TNativePen* Pen, const TNativeMatrix* Matrix);
Status GdipGetPenTransform(TNativePen* Pen, TNativeMatrix* Matrix);
Status GdipResetPenTransform(TNativePen* Pen);
Status GdipMultiplyPenTransform(TNativePen* Pen, const TNativeMatrix* Matrix, MatrixOrder Order);
Status GdipTranslatePenTransform(TNativePen* Pen, float Dx, float Dy, MatrixOrder Order);
Status GdipScalePenTransform(TNativePen* Pen, float Sx, float Sy, MatrixOrder Order);
Status GdipRotatePenTransform(TNativePen* Pen, float Angle, MatrixOrder Order);
// Tells what the pen paints with, as an integer. Check it before GdipGetPenColor, since a pen made
// from a gradient or texture has no single colour.
Status GdipGetPenFillType(TNativePen* Pen, int32_t* Type);
Status GdipSetPenColor(TNativePen* Pen, uint32_t Color);
Status GdipGetPenColor(TNativePen* Pen, uint32_t* Color);
Status GdipSetPenBrushFill(TNativePen* Pen, const TNativeBrush* Brush);
// A new brush (a copy) the caller deletes.
Status GdipGetPenBrushFill(TNativePen* Pen, TNativeBrush** Brush);
Status GdipGetPenDashStyle(TNativePen* Pen, DashStyle* Style);
Status GdipSetPenDashStyle(TNativePen* Pen, DashStyle Style);
Status GdipGetPenDashOffset(TNativePen* Pen, float* Offset);
Status GdipSetPenDashOffset(TNativePen* Pen, float Offset);
// Alternating lengths of dash and gap, measured in pen widths. With a pen 2 wide, 3 and 1 draw 6
// units and skip 2. Changing the width therefore changes the pattern's length too.
Status GdipSetPenDashArray(TNativePen* Pen, const float* Dashes, int32_t Count);
Status GdipGetPenDashCount(TNativePen* Pen, int32_t* Count);
// Count is the room in Dashes and comes from GdipGetPenDashCount.
Status GdipGetPenDashArray(TNativePen* Pen, float* Dashes, int32_t Count);
// Splits the stroke into parallel lines. The values are rising fractions of the width from 0 to 1,
// read in pairs as start and end of a line. For a width of 8, the values 0, 0.25, 0.75, 1 give two
// lines of 2 with a gap of 4.
Status GdipSetPenCompoundArray(TNativePen* Pen, const float* Values, int32_t Count);
Status GdipGetPenCompoundCount(TNativePen* Pen, int32_t* Count);
Status GdipGetPenCompoundArray(TNativePen* Pen, float* Values, int32_t Count);
// The cap's shape comes either from an area to fill or from lines to stroke. BaseInset shortens
// the line where it meets the cap, so that it does not show through or beyond the shape.
Status GdipCreateCustomLineCap(const TNativePath* FillPath, const TNativePath* StrokePath,
                               int32_t BaseCap, float BaseInset, TNativeCap** Cap);
Status GdipCloneCustomLineCap(TNativeCap* Cap, TNativeCap** Clone);
Status GdipDeleteCustomLineCap(TNativeCap* Cap);
Status GdipSetCustomLineCapStrokeCaps(TNativeCap* Cap, int32_t Start, int32_t End);
Status GdipGetCustomLineCapStrokeCaps(TNativeCap* Cap, int32_t* Start, int32_t* End);
Status GdipSetCustomLineCapStrokeJoin(TNativeCap* Cap, LineJoin Join);
Status GdipGetCustomLineCapStrokeJoin(TNativeCap* Cap, LineJoin* Join);
Status GdipSetCustomLineCapBaseCap(TNativeCap* Cap, int32_t BaseCap);
Status GdipGetCustomLineCapBaseCap(TNativeCap* Cap, int32_t* BaseCap);
Status GdipSetCustomLineCapBaseInset(TNativeCap* Cap, float Inset);
Status GdipGetCustomLineCapBaseInset(TNativeCap* Cap, float* Inset);
// Multiplies the pen width when the cap is sized: with a scale of 2, a pen 3 wide gets the cap of
// one 6 wide.
Status GdipSetCustomLineCapWidthScale(TNativeCap* Cap, float Scale);
Status GdipGetCustomLineCapWidthScale(TNativeCap* Cap, float* Scale);

// --- Images, bitmaps, metafiles and image attributes ---
Status GdipLoadImageFromFile(const char16_t* FileName, TNativeImage** Image);
// The stream is passed on its own, without a length or position, so place it at the start of the
// picture before the call.
Status GdipLoadImageFromStream(TStream* Stream, TNativeImage** Image);
Status GdipCloneImage(TNativeImage* Image, TNativeImage** Clone);
// Images are released by this call, bitmaps and metafiles alike, since they share the TNativeImage
// handle.
Status GdipDisposeImage(TNativeImage* Image);
// Distinguishes bitmaps from metafiles, which the handle type does not. Ask before calls that need
// one of them, such as GdipBitmapGetPixel or GdipGetMetafileHeaderFromMetafile.
Status GdipGetImageType(TNativeImage* Image, ImageType* Type);
Status GdipGetImageDimension(TNativeImage* Image, float* Width, float* Height);
// Unit tells what Rect is measured in and has to be read with it; a metafile's bounds need not
// start at zero.
Status GdipGetImageBounds(TNativeImage* Image, TkvGRectF* Rect, int32_t* Unit);
Status GdipGetImageWidth(TNativeImage* Image, uint32_t* Width);
Status GdipGetImageHeight(TNativeImage* Image, uint32_t* Height);
Status GdipGetImageHorizontalResolution(TNativeImage* Image, float* Dpi);
Status GdipGetImageVerticalResolution(TNativeImage* Image, float* Dpi);
Status GdipGetImageFlags(TNativeImage* Image, uint32_t* Flags);
Status GdipGetImagePixelFormat(TNativeImage* Image, int32_t* Format);
// Size is in bytes, not entries. In the GDI+ layout of two 32-bit words followed by the colours,
// 256 entries take 8 + 256*4 = 1032 bytes. Allocate that much, since ColorPalette by itself does
// not have room for a full table.
Status GdipGetImagePaletteSize(TNativeImage* Image, int32_t* Size);
Status GdipGetImagePalette(TNativeImage* Image, ColorPalette* Palette, int32_t Size);
Status GdipSetImagePalette(TNativeImage* Image, const ColorPalette* Palette);
// Thumb is a new image with a disposal of its own. Data belongs to the caller and is meant for
// Callback, through which a long operation can be stopped.
Status GdipGetImageThumbnail(TNativeImage* Image, uint32_t Width, uint32_t Height,
                             TNativeImage** Thumb, ImageAbort Callback, void* Data);
// Changes the image itself. A quarter turn swaps the sides, 40 by 30 becoming 30 by 40, so widths
// and heights read earlier are out of date.
Status GdipImageRotateFlip(TNativeImage* Image, int32_t Type);
// PNG, JPEG or BMP by the encoder's identifier (a metafile as its picture at its size); JPEG
// drops the alpha channel and takes EncoderQuality (a long of 0 to 100).
Status GdipSaveImageToStream(TNativeImage* Image, TStream* Stream, const TkvGUID* Encoder,
                             const EncoderParameters* Params);
Status GdipSaveImageToFile(TNativeImage* Image, const char16_t* FileName, const TkvGUID* Encoder,
                           const EncoderParameters* Params);
// Start of the chain for images of several frames: number of dimensions, their identifiers, frames
// in one dimension, then selection. An animation counts frames by time and a multipage file by
// page, hence the identifier.
Status GdipImageGetFrameDimensionsCount(TNativeImage* Image, uint32_t* Count);
Status GdipImageGetFrameDimensionsList(TNativeImage* Image, TkvGUID* Ids, uint32_t Count);
Status GdipImageGetFrameCount(TNativeImage* Image, const TkvGUID* Id, uint32_t* Count);
// Index counts from zero, so it must be below the number from GdipImageGetFrameCount for the same
// Id. Later reads and draws use the selected frame.
Status GdipImageSelectActiveFrame(TNativeImage* Image, const TkvGUID* Id, uint32_t Index);
// The encoders write one frame, so nothing can be added to a file: WrongState.
Status GdipSaveAdd(TNativeImage* Image, const EncoderParameters* Params);
Status GdipSaveAddImage(TNativeImage* Image, TNativeImage* NewImage,
                        const EncoderParameters* Params);
// The settings an encoder takes (the values follow the list in the same buffer).
Status GdipGetEncoderParameterListSize(TNativeImage* Image, const TkvGUID* Encoder, uint32_t* Size);
// Size comes from the call before, for the same encoder. As the values lie behind the list,
// sizeof(EncoderParameters) is too small, and the buffer must stay alive while the list is in use.
Status GdipGetEncoderParameterList(TNativeImage* Image, const TkvGUID* Encoder, uint32_t Size,
                                   EncoderParameters* Buffer);
Status GdipCreateBitmapFromFile(const char16_t* FileName, TNativeImage** Image);
Status GdipCreateBitmapFromStream(TStream* Stream, TNativeImage** Image);
Status GdipCreateBitmapFromHBITMAP(const TBitmap* Bitmap, const void* Palette,
                                   TNativeImage** Image);
// Stride is the distance in bytes between rows, which can exceed the pixel data: 5 pixels of 24
// bits take 15 bytes, and rows padded to 4 bytes take 16. Computing it as width times pixel size
// slants the picture.
Status GdipCreateBitmapFromScan0(int32_t Width, int32_t Height, int32_t Stride, int32_t Format,
                                 uint8_t* Scan0, TNativeImage** Image);
// Info: a header followed by its colour table; Bits: the rows, bottom-up unless the height
// is negative.
Status GdipCreateBitmapFromGdiDib(const TBitmapInfoHeader* Info, const void* Bits,
                                  TNativeImage** Image);
// Straight ARGB of one pixel (for tests and callers that check results).
Status GdipBitmapGetPixel(TNativeImage* Image, int32_t X, int32_t Y, uint32_t* Color);
// The picture format the image was read from (ImageFormatMemoryBMP for bitmaps made in memory).
Status GdipGetImageRawFormat(TNativeImage* Image, TkvGUID* Format);

// --- Metafiles: images that play enhanced metafile records ---
// From a metafile picture: with DeleteEmf the image takes it over and deletes it, otherwise it
// borrows it and the caller keeps it alive while the image (and its clones) live.
Status GdipCreateMetafileFromEmf(const TMetafile* Emf, int32_t DeleteEmf, TNativeImage** Metafile);
// Enhanced metafile bytes, checked by the platform's metafile reader.
Status GdipCreateMetafileFromFile(const char16_t* FileName, TNativeImage** Metafile);
Status GdipCreateMetafileFromStream(TStream* Stream, TNativeImage** Metafile);
// A classic metafile, translated into enhanced records now (a handed-over one is freed at once),
// over the box of the placeable header, or of its own window records when that is null.
Status GdipCreateMetafileFromWmf(const TWindowsMetafile* Wmf, int32_t DeleteWmf,
                                 const WmfPlaceableFileHeader* Header, TNativeImage** Metafile);
// A classic metafile file; a placeable header given replaces the file's own.
Status GdipCreateMetafileFromWmfFile(const char16_t* FileName, const WmfPlaceableFileHeader* Header,
                                     TNativeImage** Metafile);
// Writes the header into a record the caller provides. The variants for a picture, file or stream
// read the same kind of header without first making an image.
Status GdipGetMetafileHeaderFromMetafile(TNativeImage* Metafile, MetafileHeaderRecord* Header);
Status GdipGetMetafileHeaderFromWmf(const TWindowsMetafile* Wmf,
                                    const WmfPlaceableFileHeader* Placeable,
                                    MetafileHeaderRecord* Header);
// The classic metafile of an enhanced one (its picture as a bitmap of the frame at 96 pixels per
// inch) written to Buffer: its size (the size needed when Buffer is null), 0 on failure or when
// the buffer is too small.
uint32_t GdipEmfToWmfBits(const TMetafile* Emf, uint32_t BufferSize, uint8_t* Buffer,
                          int32_t MapMode, int32_t Flags);
Status GdipGetMetafileHeaderFromEmf(const TMetafile* Emf, MetafileHeaderRecord* Header);
Status GdipGetMetafileHeaderFromFile(const char16_t* FileName, MetafileHeaderRecord* Header);
Status GdipGetMetafileHeaderFromStream(TStream* Stream, MetafileHeaderRecord* Header);
// A new metafile picture of the image's records, owned by the caller.
Status GdipGetHemfFromMetafile(TNativeImage* Metafile, TMetafile** Emf);
Status GdipSetMetafileDownLevelRasterizationLimit(TNativeImage* Metafile, uint32_t Dpi);
Status GdipGetMetafileDownLevelRasterizationLimit(TNativeImage* Metafile, uint32_t* Dpi);
// Answers false to stop an enumeration.
using EnumerateMetafileProc = bool (*)(int32_t RecordType, uint32_t Flags, uint32_t DataSize,
                                       const uint8_t* Data, void* CallbackData);
// Hands each record (its type, and its bytes after the type and size words) to the callback.
// The records the callback plays with GdipPlayMetafileRecord are drawn, when the enumeration
// ends, as the metafile would be onto the parallelogram of the points (Count 3) with the source
// rectangle (the whole image when null, else in SrcUnit) and the attributes.
Status GdipEnumerateMetafileSrcRectDestPoints(TNativeGraphics* G, TNativeImage* Metafile,
                                              const TkvGPointF* Points, int32_t Count,
                                              const TkvGRectF* Src, int32_t SrcUnit,
                                              EnumerateMetafileProc Callback, void* CallbackData,
                                              const TNativeImageAttr* Attr);
// Plays one record during an enumeration of the metafile; WrongState outside one.
Status GdipPlayMetafileRecord(TNativeImage* Metafile, int32_t RecordType, uint32_t Flags,
                              uint32_t DataSize, const uint8_t* Data);

// A metafile recorded by drawing on a graphics of it (GdipGetImageGraphicsContext, once); the
// recording ends when that graphics is deleted (or the image disposed of before one was made),
// and the file or stream, which must live until then, receives the picture. The reference
// device gives the resolution; the frame (in MetafileFrameUnit) is the box of what was drawn
// when null. What is drawn is kept as the reference device's pixels, blended over what the
// picture is played on, so every type gives an enhanced metafile without extended records.
Status GdipRecordMetafile(TDC* Ref, EmfType Type, const TkvGRectF* Frame, int32_t FrameUnit,
                          const char16_t* Description, TNativeImage** Metafile);
// Differs from the float form in the type of Frame; the recording works the same way.
Status GdipRecordMetafileI(TDC* Ref, EmfType Type, const TkvGRect* Frame, int32_t FrameUnit,
                           const char16_t* Description, TNativeImage** Metafile);
// The file name comes first here and Ref second. Keep the order in mind when switching from the
// form without a file.
Status GdipRecordMetafileFileName(const char16_t* FileName, TDC* Ref, EmfType Type,
                                  const TkvGRectF* Frame, int32_t FrameUnit,
                                  const char16_t* Description, TNativeImage** Metafile);
Status GdipRecordMetafileFileNameI(const char16_t* FileName, TDC* Ref, EmfType Type,
                                   const TkvGRect* Frame, int32_t FrameUnit,
                                   const char16_t* Description, TNativeImage** Metafile);
Status GdipRecordMetafileStream(TStream* Stream, TDC* Ref, EmfType Type, const TkvGRectF* Frame,
                                int32_t FrameUnit, const char16_t* Description,
                                TNativeImage** Metafile);
Status GdipRecordMetafileStreamI(TStream* Stream, TDC* Ref, EmfType Type, const TkvGRect* Frame,
                                 int32_t FrameUnit, const char16_t* Description,
                                 TNativeImage** Metafile);

Status GdipCreateImageAttributes(TNativeImageAttr** Attr);
Status GdipCloneImageAttributes(const TNativeImageAttr* Attr, TNativeImageAttr** Clone);
Status GdipDisposeImageAttributes(TNativeImageAttr* Attr);
// The settings are kept apart by ColorAdjustType. Identity makes a type pass colours unchanged,
// even where the default type has adjustments; GdipResetImageAttributes clears the type so that it
// follows the default again.
Status GdipSetImageAttributesToIdentity(TNativeImageAttr* Attr, ColorAdjustType Type);
Status GdipResetImageAttributes(TNativeImageAttr* Attr, ColorAdjustType Type);
// Zero in Enable switches this adjustment off for the type. Gray is a second matrix for grey
// shades, and Flags decides whether it is used.
Status GdipSetImageAttributesColorMatrix(TNativeImageAttr* Attr, ColorAdjustType Type,
                                         int32_t Enable, const ColorMatrix* Matrix,
                                         const ColorMatrix* Gray, ColorMatrixFlags Flags);
// Cuts channels to their extremes: with 0.5, a value of 200 of 255 (0.78) becomes 255 and 100
// (0.39) becomes 0.
Status GdipSetImageAttributesThreshold(TNativeImageAttr* Attr, ColorAdjustType Type, int32_t Enable,
                                       float Threshold);
// An exponent on channel values from 0 to 1. Gamma 2 takes 0.5 to 0.25 and darkens; 1 changes
// nothing; values below 1 brighten.
Status GdipSetImageAttributesGamma(TNativeImageAttr* Attr, ColorAdjustType Type, int32_t Enable,
                                   float Gamma);
Status GdipSetImageAttributesNoOp(TNativeImageAttr* Attr, ColorAdjustType Type, int32_t Enable);
// Makes a range of colours transparent. Low and High are compared channel by channel, so a colour
// falls in the range when its red, green and blue lie between the matching bytes; keep each byte
// of Low at or below that of High.
Status GdipSetImageAttributesColorKeys(TNativeImageAttr* Attr, ColorAdjustType Type, int32_t Enable,
                                       uint32_t Low, uint32_t High);
Status GdipSetImageAttributesOutputChannel(TNativeImageAttr* Attr, ColorAdjustType Type,
                                           int32_t Enable, ColorChannelFlags Flags);
Status GdipSetImageAttributesOutputChannelColorProfile(TNativeImageAttr* Attr, ColorAdjustType Type,
                                                       int32_t Enable, const char16_t* FileName);
// MapSize counts pairs of old and new colour, not bytes.
Status GdipSetImageAttributesRemapTable(TNativeImageAttr* Attr, ColorAdjustType Type,
                                        int32_t Enable, uint32_t MapSize, const ColorMap* Map);
// Governs what is read outside the image's edges. Color is for the clamp mode, where the
// surroundings are one colour instead of repeated tiles.
Status GdipSetImageAttributesWrapMode(TNativeImageAttr* Attr, WrapMode Wrap, uint32_t Color,
                                      int32_t Clamp);
Status GdipGetImageAttributesAdjustedPalette(TNativeImageAttr* Attr, ColorPalette* Palette,
                                             ColorAdjustType Type);

// --- Graphics ---
// A graphics object over the device context's surface, clipped by its clip region.
Status GdipCreateFromHDC(TDC* DC, TNativeGraphics** G);
Status GdipGetImageGraphicsContext(TNativeImage* Image, TNativeGraphics** G);
// Delete the graphics before the image or device context it draws on. For a metafile being
// recorded this also completes the picture, so the Status here can be the one that reports the
// outcome.
Status GdipDeleteGraphics(TNativeGraphics* G);
// Lends out a device context for plain drawing until GdipReleaseDC is given the same pointer. GDI+
// refuses calls on the graphics in between, so keep the pair close together, also on error paths.
Status GdipGetDC(TNativeGraphics* G, TDC** DC);
Status GdipReleaseDC(TNativeGraphics* G, TDC* DC);
Status GdipFlush(TNativeGraphics* G, FlushIntention Intention);
Status GdipSetRenderingOrigin(TNativeGraphics* G, int32_t X, int32_t Y);
Status GdipGetRenderingOrigin(TNativeGraphics* G, int32_t* X, int32_t* Y);
// Chooses between blending a source over what is there and replacing it. When replacing, a
// half-transparent colour is written with its alpha instead of being mixed.
Status GdipSetCompositingMode(TNativeGraphics* G, CompositingMode Mode);
Status GdipGetCompositingMode(TNativeGraphics* G, CompositingMode* Mode);
Status GdipSetCompositingQuality(TNativeGraphics* G, int32_t Quality);
Status GdipGetCompositingQuality(TNativeGraphics* G, int32_t* Quality);
Status GdipSetTextRenderingHint(TNativeGraphics* G, TextRenderingHint Hint);
Status GdipGetTextRenderingHint(TNativeGraphics* G, TextRenderingHint* Hint);
Status GdipSetTextContrast(TNativeGraphics* G, uint32_t Contrast);
Status GdipGetTextContrast(TNativeGraphics* G, uint32_t* Contrast);
Status GdipSetInterpolationMode(TNativeGraphics* G, int32_t Mode);
Status GdipGetInterpolationMode(TNativeGraphics* G, int32_t* Mode);
Status GdipSetSmoothingMode(TNativeGraphics* G, int32_t Mode);
Status GdipGetSmoothingMode(TNativeGraphics* G, int32_t* Mode);
Status GdipSetPixelOffsetMode(TNativeGraphics* G, int32_t Mode);
Status GdipGetPixelOffsetMode(TNativeGraphics* G, int32_t* Mode);
// First of two steps from drawing coordinates to pixels: the world transform leads to page
// coordinates, then page unit and scale lead to the device. Setting replaces the transform,
// whereas the multiply, translate, scale and rotate calls build on the current one.
Status GdipSetWorldTransform(TNativeGraphics* G, const TNativeMatrix* Matrix);
Status GdipResetWorldTransform(TNativeGraphics* G);
Status GdipMultiplyWorldTransform(TNativeGraphics* G, const TNativeMatrix* Matrix,
                                  MatrixOrder Order);
Status GdipTranslateWorldTransform(TNativeGraphics* G, float Dx, float Dy, MatrixOrder Order);
Status GdipScaleWorldTransform(TNativeGraphics* G, float Sx, float Sy, MatrixOrder Order);
Status GdipRotateWorldTransform(TNativeGraphics* G, float Angle, MatrixOrder Order);
Status GdipGetWorldTransform(TNativeGraphics* G, TNativeMatrix* Matrix);
// Says how long one page unit is. At 96 pixels per inch and scale 1, a unit of inches makes 1
// cover 96 pixels, and points make 72 cover 96. The page scale multiplies this further.
Status GdipSetPageUnit(TNativeGraphics* G, int32_t Unit);
Status GdipGetPageUnit(TNativeGraphics* G, int32_t* Unit);
Status GdipSetPageScale(TNativeGraphics* G, float Scale);
Status GdipGetPageScale(TNativeGraphics* G, float* Scale);
Status GdipGetDpiX(TNativeGraphics* G, float* Dpi);
Status GdipGetDpiY(TNativeGraphics* G, float* Dpi);
// Dest stands before Src, the reverse of a natural reading, and swapping them applies the inverse
// map without a compile error. Points are changed in place.
Status GdipTransformPoints(TNativeGraphics* G, CoordinateSpace Dest, CoordinateSpace Src,
                           TkvGPointF* Points, int32_t Count);
Status GdipTransformPointsI(TNativeGraphics* G, CoordinateSpace Dest, CoordinateSpace Src,
                            TkvGPoint* Points, int32_t Count);
// Color goes in as the wanted colour and comes back as the nearest one the surface can show, so it
// must be set before the call.
Status GdipGetNearestColor(TNativeGraphics* G, uint32_t* Color);
Status GdipGraphicsClear(TNativeGraphics* G, uint32_t Color);
// Outlines and fills of any figure go through a path.
Status GdipDrawPath(TNativeGraphics* G, const TNativePen* Pen, const TNativePath* Path);
Status GdipFillPath(TNativeGraphics* G, const TNativeBrush* Brush, const TNativePath* Path);
Status GdipFillRegion(TNativeGraphics* G, const TNativeBrush* Brush, const TNativeRegion* Rgn);
// Source rectangle of the image (in SrcUnit) onto the parallelogram of three points
// (upper-left, upper-right, lower-left). A metafile plays onto a transparent surface of the
// destination's pixels, which is then keyed and clipped like a bitmap.
Status GdipDrawImagePointsRect(TNativeGraphics* G, TNativeImage* Image, const TkvGPointF* Points,
                               int32_t Count, float SrcX, float SrcY, float SrcW, float SrcH,
                               int32_t SrcUnit, const TNativeImageAttr* Attr, ImageAbort Callback,
                               void* Data);
// Mode combines the new shape with the present clip, as in the region calls. Replace drops the old
// clip; intersect can only shrink it.
Status GdipSetClipGraphics(TNativeGraphics* G, TNativeGraphics* Src, CombineMode Mode);
Status GdipSetClipPath(TNativeGraphics* G, const TNativePath* Path, CombineMode Mode);
Status GdipSetClipRegion(TNativeGraphics* G, const TNativeRegion* Rgn, CombineMode Mode);
Status GdipSetClipHrgn(TNativeGraphics* G, const Region* HRgn, CombineMode Mode);
Status GdipResetClip(TNativeGraphics* G);
Status GdipTranslateClip(TNativeGraphics* G, float Dx, float Dy);
// Copies the clip into a region that already exists; this call does not create one.
Status GdipGetClip(TNativeGraphics* G, TNativeRegion* Rgn);
Status GdipGetClipBounds(TNativeGraphics* G, TkvGRectF* Rect);
Status GdipIsClipEmpty(TNativeGraphics* G, int32_t* Result);
// Also takes account of the surface's own limits, whereas GdipGetClipBounds reports the clip
// alone, which may reach far beyond the surface when no clip is set.
Status GdipGetVisibleClipBounds(TNativeGraphics* G, TkvGRectF* Rect);
Status GdipIsVisibleClipEmpty(TNativeGraphics* G, int32_t* Result);
Status GdipIsVisiblePoint(TNativeGraphics* G, float X, float Y, int32_t* Result);
Status GdipIsVisibleRect(TNativeGraphics* G, float X, float Y, float W, float H, int32_t* Result);
// State is a ticket for GdipRestoreGraphics. Saves nest: after saving A and then B, restoring A
// also discards B, whose ticket is then void.
Status GdipSaveGraphics(TNativeGraphics* G, uint32_t* State);
Status GdipRestoreGraphics(TNativeGraphics* G, uint32_t State);
// Opens a nested coordinate system that maps Src onto Dst; Unit measures Src. Src 100 by 100 onto
// Dst 200 by 50 scales x by 2 and y by 0.5. State goes to GdipEndContainer, which brings the outer
// settings back.
Status GdipBeginContainer(TNativeGraphics* G, const TkvGRectF* Dst, const TkvGRectF* Src,
                          int32_t Unit, uint32_t* State);
Status GdipBeginContainer2(TNativeGraphics* G, uint32_t* State);
Status GdipEndContainer(TNativeGraphics* G, uint32_t State);
Status GdipComment(TNativeGraphics* G, uint32_t Size, const uint8_t* Data);

// --- Font families, fonts, font collections and string formats ---
// Names are UTF-16; a family that is not installed answers FontFamilyNotFound. A null collection
// means the installed fonts.
Status GdipCreateFontFamilyFromName(const char16_t* Name, const TNativeFontCollection* Collection,
                                    TNativeFamily** Family);
// The three generic calls need no name and so suit as a fallback after FontFamilyNotFound. Their
// result is a family handle to delete with GdipDeleteFontFamily.
Status GdipGetGenericFontFamilySansSerif(TNativeFamily** Family);
Status GdipGetGenericFontFamilySerif(TNativeFamily** Family);
Status GdipGetGenericFontFamilyMonospace(TNativeFamily** Family);
Status GdipCloneFontFamily(const TNativeFamily* Family, TNativeFamily** Clone);
Status GdipDeleteFontFamily(TNativeFamily* Family);
// Name receives at most 32 units, the last one zero.
Status GdipGetFamilyName(const TNativeFamily* Family, char16_t* Name, uint16_t Language);
Status GdipIsStyleAvailable(const TNativeFamily* Family, int32_t Style, int32_t* Result);
// Design units of the face of the style.
Status GdipGetEmHeight(const TNativeFamily* Family, int32_t Style, uint16_t* Value);
Status GdipGetCellAscent(const TNativeFamily* Family, int32_t Style, uint16_t* Value);
Status GdipGetCellDescent(const TNativeFamily* Family, int32_t Style, uint16_t* Value);
// Design units turn into a length through the em height of the same style: size * spacing / em.
// For a size of 16, a spacing of 2355 and an em of 2048, lines are about 18.4 apart.
Status GdipGetLineSpacing(const TNativeFamily* Family, int32_t Style, uint16_t* Value);

// EmSize has meaning only together with Unit: 12 points are 16 pixels at 96 per inch.
// GdipGetFontSize returns the bare number, so read GdipGetFontUnit with it.
Status GdipCreateFont(const TNativeFamily* Family, float EmSize, int32_t Style, int32_t Unit,
                      TNativeFont** Font);
// The device context's font, or the logical font given, in pixels.
Status GdipCreateFontFromDC(TDC* DC, TNativeFont** Font);
Status GdipCreateFontFromLogfont(TDC* DC, const TFontSpec* LogFont, TNativeFont** Font);
Status GdipCloneFont(const TNativeFont* Font, TNativeFont** Clone);
Status GdipDeleteFont(TNativeFont* Font);
// The logical font of the font at the graphics' resolution (96 per inch without graphics).
Status GdipGetLogFont(const TNativeFont* Font, const TNativeGraphics* G, TFontSpec* LogFont);
Status GdipGetFontStyle(const TNativeFont* Font, int32_t* Style);
Status GdipGetFontSize(const TNativeFont* Font, float* Size);
Status GdipGetFontUnit(const TNativeFont* Font, int32_t* Unit);
// Line spacing in the graphics' page unit (pixels without graphics), or in pixels at Dpi.
Status GdipGetFontHeight(const TNativeFont* Font, const TNativeGraphics* G, float* Height);
Status GdipGetFontHeightGivenDPI(const TNativeFont* Font, float Dpi, float* Height);
// A new family (the caller deletes it) of the font's family.
Status GdipGetFamily(const TNativeFont* Font, TNativeFamily** Family);

Status GdipNewInstalledFontCollection(TNativeFontCollection** Collection);
Status GdipNewPrivateFontCollection(TNativeFontCollection** Collection);
// Takes the address of the caller's pointer, unlike the other delete calls, which take the pointer
// itself.
Status GdipDeletePrivateFontCollection(TNativeFontCollection** Collection);
Status GdipPrivateAddFontFile(TNativeFontCollection* Collection, const char16_t* FileName);
// Gives the length for the Families array of GdipGetFontCollectionFamilyList, where it is passed
// as NumSought.
Status GdipGetFontCollectionFamilyCount(const TNativeFontCollection* Collection, int32_t* Count);
// New families (the caller deletes them), in name order.
Status GdipGetFontCollectionFamilyList(const TNativeFontCollection* Collection, int32_t NumSought,
                                       TNativeFamily** Families, int32_t* NumFound);

Status GdipCreateStringFormat(int32_t Flags, uint16_t Language, TNativeFormat** Format);
// New formats the caller deletes.
Status GdipStringFormatGetGenericDefault(TNativeFormat** Format);
Status GdipStringFormatGetGenericTypographic(TNativeFormat** Format);
Status GdipCloneStringFormat(const TNativeFormat* Format, TNativeFormat** Clone);
Status GdipDeleteStringFormat(TNativeFormat* Format);
Status GdipSetStringFormatFlags(TNativeFormat* Format, int32_t Flags);
Status GdipGetStringFormatFlags(const TNativeFormat* Format, int32_t* Flags);
// Placement along the reading direction; GdipSetStringFormatLineAlign handles the direction across
// the lines. In a format for vertical text the two therefore trade their visible axes.
Status GdipSetStringFormatAlign(TNativeFormat* Format, StringAlignment Align);
Status GdipGetStringFormatAlign(const TNativeFormat* Format, StringAlignment* Align);
Status GdipSetStringFormatLineAlign(TNativeFormat* Format, StringAlignment Align);
Status GdipGetStringFormatLineAlign(const TNativeFormat* Format, StringAlignment* Align);
// Decides how an ampersand is treated: as a plain character, as a mark that underlines the next
// one, or as a mark that is removed without underlining.
Status GdipSetStringFormatHotkeyPrefix(TNativeFormat* Format, HotkeyPrefix Prefix);
Status GdipGetStringFormatHotkeyPrefix(const TNativeFormat* Format, HotkeyPrefix* Prefix);
// The stops are distances from one to the next, not positions: a first offset of 0 with 50 and 30
// puts tabs at 50 and 80.
Status GdipSetStringFormatTabStops(TNativeFormat* Format, float FirstTabOffset, int32_t Count,
                                   const float* TabStops);
Status GdipGetStringFormatTabStopCount(const TNativeFormat* Format, int32_t* Count);
// Count comes before FirstTabOffset here, while the setter has them the other way round. Take
// Count from GdipGetStringFormatTabStopCount.
Status GdipGetStringFormatTabStops(const TNativeFormat* Format, int32_t Count,
                                   float* FirstTabOffset, float* TabStops);
Status GdipSetStringFormatDigitSubstitution(TNativeFormat* Format, uint16_t Language,
                                            StringDigitSubstitute Substitute);
// Either output may be null.
Status GdipGetStringFormatDigitSubstitution(const TNativeFormat* Format, uint16_t* Language,
                                            StringDigitSubstitute* Substitute);
Status GdipSetStringFormatTrimming(TNativeFormat* Format, StringTrimming Trimming);
Status GdipGetStringFormatTrimming(const TNativeFormat* Format, StringTrimming* Trimming);
// Ranges are stored in the format for later measuring. GdipMeasureCharacterRanges yields one
// region for each, so its RegionCount should come from
// GdipGetStringFormatMeasurableCharacterRangeCount.
Status GdipSetStringFormatMeasurableCharacterRanges(TNativeFormat* Format, int32_t Count,
                                                    const TCharacterRange* Ranges);
Status GdipGetStringFormatMeasurableCharacterRangeCount(const TNativeFormat* Format,
                                                        int32_t* Count);

// --- Text: glyph outlines of the font's face, laid out in the layout rectangle and filled with
// the brush. A negative Length reads up to a zero unit. A null format is the default format.
Status GdipDrawString(TNativeGraphics* G, const char16_t* Text, int32_t Length,
                      const TNativeFont* Font, const TkvGRectF* Layout, const TNativeFormat* Format,
                      const TNativeBrush* Brush);
// Besides the box it reports how much fitted into Layout. A fitted count below the text's length
// means that the rest was cut off; the next page or column can start from there.
Status GdipMeasureString(TNativeGraphics* G, const char16_t* Text, int32_t Length,
                         const TNativeFont* Font, const TkvGRectF* Layout,
                         const TNativeFormat* Format, TkvGRectF* BoundingBox,
                         int32_t* CodepointsFitted, int32_t* LinesFilled);
// One region per measurable character range of the format.
Status GdipMeasureCharacterRanges(TNativeGraphics* G, const char16_t* Text, int32_t Length,
                                  const TNativeFont* Font, const TkvGRectF* Layout,
                                  const TNativeFormat* Format, int32_t RegionCount,
                                  TNativeRegion** Regions);
// Glyphs (or characters with DriverStringOptionsCmapLookup) at baseline positions.
Status GdipDrawDriverString(TNativeGraphics* G, const uint16_t* Text, int32_t Length,
                            const TNativeFont* Font, const TNativeBrush* Brush,
                            const TkvGPointF* Positions, int32_t Flags,
                            const TNativeMatrix* Matrix);
// Pass the same Flags, Positions and Matrix as for GdipDrawDriverString, because they change where
// glyphs land and so the box. No layout rectangle is involved: the text is neither wrapped nor
// aligned.
Status GdipMeasureDriverString(TNativeGraphics* G, const uint16_t* Text, int32_t Length,
                               const TNativeFont* Font, const TkvGPointF* Positions, int32_t Flags,
                               const TNativeMatrix* Matrix, TkvGRectF* BoundingBox);
