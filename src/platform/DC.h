#pragma once
// TDC: a device context with the drawing state and calls of the classic 2D graphics interface,
// drawing onto a Cairo image surface. Colours are TColor; integer coordinates name pixel centres.
#include "platform/Region.h"
#include "platform/SettingScope.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// Pen style flags (one style, one end cap, one join, cosmetic or geometric).
enum : uint32_t {
  PS_SOLID = 0,
  PS_DASH = 1,
  PS_DOT = 2,
  PS_DASHDOT = 3,
  PS_DASHDOTDOT = 4,
  PS_NULL = 5,
  PS_INSIDEFRAME = 6,
  PS_USERSTYLE = 7,
  PS_ALTERNATE = 8,
  PS_STYLE_MASK = 0x0000000F,
  PS_ENDCAP_ROUND = 0x00000000,
  PS_ENDCAP_SQUARE = 0x00000100,
  PS_ENDCAP_FLAT = 0x00000200,
  PS_ENDCAP_MASK = 0x00000F00,
  PS_JOIN_ROUND = 0x00000000,
  PS_JOIN_BEVEL = 0x00001000,
  PS_JOIN_MITER = 0x00002000,
  PS_JOIN_MASK = 0x0000F000,
  PS_COSMETIC = 0x00000000,
  PS_GEOMETRIC = 0x00010000,
  PS_TYPE_MASK = 0x000F0000,
};

enum TBrushStyle : int32_t { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3 };
enum THatchStyle : int32_t {
  HS_HORIZONTAL = 0,
  HS_VERTICAL = 1,
  HS_FDIAGONAL = 2,
  HS_BDIAGONAL = 3,
  HS_CROSS = 4,
  HS_DIAGCROSS = 5
};

enum TBkMode : int32_t { TRANSPARENT = 1, OPAQUE = 2 };

// Binary raster operations of pens and brushes.
enum TRop2 : int32_t {
  R2_BLACK = 1,
  R2_NOTCOPYPEN = 4,
  R2_NOT = 6,
  R2_XORPEN = 7,
  R2_NOP = 11,
  R2_NOTXORPEN = 10,
  R2_COPYPEN = 13,
  R2_WHITE = 16
};

// Ternary raster operations of block transfers (any of the 256 codes is accepted).
enum : uint32_t {
  SRCCOPY = 0x00CC0020,
  SRCPAINT = 0x00EE0086,
  SRCAND = 0x008800C6,
  SRCINVERT = 0x00660046,
  NOTSRCCOPY = 0x00330008,
  DSTINVERT = 0x00550009,
  PATCOPY = 0x00F00021,
  PATINVERT = 0x005A0049,
  BLACKNESS = 0x00000042,
  WHITENESS = 0x00FF0062,
};

enum : uint32_t {
  TA_NOUPDATECP = 0,
  TA_UPDATECP = 1,
  TA_LEFT = 0,
  TA_RIGHT = 2,
  TA_CENTER = 6,
  TA_TOP = 0,
  TA_BOTTOM = 8,
  TA_BASELINE = 24,
};

enum : uint32_t { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };

enum TMapMode : int32_t { MM_TEXT = 1, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8 };
enum TArcDirection : int32_t { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };
enum TStretchMode : int32_t { COLORONCOLOR = 3, HALFTONE = 4 };
enum TWorldTransformMode : int32_t {
  MWT_IDENTITY = 1,
  MWT_LEFTMULTIPLY = 2,
  MWT_RIGHTMULTIPLY = 3
};

enum TDeviceCap : int32_t {
  TECHNOLOGY = 2,
  HORZSIZE = 4,
  VERTSIZE = 6,
  HORZRES = 8,
  VERTRES = 10,
  BITSPIXEL = 12,
  PLANES = 14,
  NUMCOLORS = 24,
  LOGPIXELSX = 88,
  LOGPIXELSY = 90,
  PHYSICALWIDTH = 110,
  PHYSICALHEIGHT = 111,
  PHYSICALOFFSETX = 112,
  PHYSICALOFFSETY = 113,
};
constexpr int32_t DT_RASDISPLAY = 1;
constexpr TColor CLR_INVALID = 0xFFFFFFFF;

// x' = x*eM11 + y*eM21 + eDx, y' = x*eM12 + y*eM22 + eDy.
struct TXForm {
  double eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
  friend bool operator==(const TXForm&, const TXForm&) = default;
};
// A then B.
TXForm MultiplyXForm(const TXForm& A, const TXForm& B);

// A block of 32-bit pixels, each 0xAARRGGBB in a native word (blue is the first byte in memory).
// Bits points at the top row; a negative Stride walks a bottom-up image.
struct TPixelView {
  const uint8_t* Bits = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Stride = 0;
  bool UseAlpha = false; // premultiplied alpha is honoured; otherwise the pixels are opaque
};

struct TPenSpec {
  uint32_t Style = PS_SOLID; // style | cap | join | type
  double Width = 0;          // device pixels when cosmetic, logical units when geometric
  TColor Color = clBlack;
  std::vector<double> UserDash; // on, off, on ... for PS_USERSTYLE
  friend bool operator==(const TPenSpec&, const TPenSpec&) = default;
};

struct TPatternImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels; // 0xAARRGGBB, rows top down, alpha ignored
};

struct TBrushSpec {
  TBrushStyle Style = BS_SOLID;
  THatchStyle Hatch = HS_HORIZONTAL;
  TColor Color = clWhite;
  std::shared_ptr<const TPatternImage> Pattern;
  static TBrushSpec Solid(TColor C) { return {BS_SOLID, HS_HORIZONTAL, C, nullptr}; }
  static TBrushSpec Clear() { return {BS_NULL, HS_HORIZONTAL, clWhite, nullptr}; }
  static TBrushSpec Hatched(THatchStyle H, TColor C) { return {BS_HATCHED, H, C, nullptr}; }
  // Copies the pixels of View.
  static TBrushSpec FromPattern(const TPixelView& View);
  friend bool operator==(const TBrushSpec&, const TBrushSpec&) = default;
};

struct TFontSpec {
  int32_t Height = 0;     // > 0 cell height, < 0 em height, 0 default; logical units
  int32_t Width = 0;      // average character width, 0 = natural
  int32_t Escapement = 0; // tenths of a degree, counter-clockwise
  int32_t Orientation = 0;
  int32_t Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint8_t CharSet = 1;
  std::string FaceName = "DejaVu Sans";
  friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};

struct TTextMetric {
  int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0,
          tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0;
  bool tmItalic = false, tmUnderlined = false, tmStruckOut = false;
};

class TFontFace;
struct TFigure;
class TMetafile;
class TMetafileCanvas;
struct TDCRecordState;
class TBandRaster;
struct TPaintState;

// A device's size in pixels and in millimetres: the screen, or the reference of a recording.
struct TDeviceMetrics {
  TSize Pixels{1920, 1080};
  TSize Millimetres{508, 286}; // 96 pixels per inch
  double MmPerPixelX() const { return Pixels.cx > 0 ? double(Millimetres.cx) / Pixels.cx : 0; }
  double MmPerPixelY() const { return Pixels.cy > 0 ? double(Millimetres.cy) / Pixels.cy : 0; }
};
// The screen as the engine sees it; the viewer states the real one. Set answers the previous.
TDeviceMetrics GetScreenMetrics();
TDeviceMetrics SetScreenMetrics(const TDeviceMetrics& AValue);
// States the screen for its lifetime and puts the previous one back afterwards.
class TScreenMetricsScope {
public:
  explicit TScreenMetricsScope(const TDeviceMetrics& A) : FSaved(SetScreenMetrics(A)) {}
  ~TScreenMetricsScope() { SetScreenMetrics(FSaved); }
  TScreenMetricsScope(const TScreenMetricsScope&) = delete;
  TScreenMetricsScope& operator=(const TScreenMetricsScope&) = delete;

private:
  TDeviceMetrics FSaved;
};

class TDC {
public:
  // A white opaque surface of its own.
  TDC(int32_t Width, int32_t Height);
  // Draws on premultiplied 0xAARRGGBB pixels of the caller, rows Stride bytes apart (a positive
  // multiple of 4, at least 4 x Width). The memory must outlive the device context; call Flush
  // before reading it while the context lives, and MarkDirty after writing it.
  TDC(uint8_t* Bits, int32_t Width, int32_t Height, int32_t Stride);
  // A recording device context: nothing is painted; every drawing call is written into Dest as
  // metafile records, with the state it draws in. Width x Height device pixels of the Reference
  // device (the screen when a metafile is made for it) are the page; the records reach Dest when
  // recording is finished (or the context is destroyed).
  TDC(TMetafile& Dest, int32_t Width, int32_t Height, const TDeviceMetrics& Reference);
  ~TDC();
  TDC(const TDC&) = delete;
  TDC& operator=(const TDC&) = delete;

  // What draws on the surface itself comes after every call before: banded painting ends here.
  cairo_surface_t* GetSurface() const;
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  // The pixels as a view (flushed).
  TPixelView GetPixels() const;
  // Call after writing pixels of the surface directly.
  void MarkDirty();
  // Completes pending drawing into the pixels.
  void Flush();
  bool IsRecording() const { return FRecorder != nullptr; }
  // Hands the records to the metafile; later drawing records nothing more.
  void FinishRecording();
  // Writes the pixels as a PNG file; False when the file cannot be written.
  bool SaveToPngFile(const std::string& AFileName) const;

  // --- State ---
  void SetAntialias(bool On) { FAntialias = On; }
  bool GetAntialias() const { return FAntialias; }
  void SetPen(const TPenSpec& Pen) { FState.Pen = Pen; }
  const TPenSpec& GetPen() const { return FState.Pen; }
  void SetPenColor(TColor C) { FState.Pen.Color = C; }
  void SetBrush(const TBrushSpec& Brush) { FState.Brush = Brush; }
  const TBrushSpec& GetBrush() const { return FState.Brush; }
  void SetFont(const TFontSpec& Font) { FState.Font = Font; }
  const TFontSpec& GetFont() const { return FState.Font; }
  TColor SetTextColor(TColor C);
  TColor GetTextColor() const { return FState.TextColor; }
  TColor SetBkColor(TColor C);
  TColor GetBkColor() const { return FState.BkColor; }
  TBkMode SetBkMode(TBkMode M);
  TBkMode GetBkMode() const { return FState.BkMode; }
  uint32_t SetTextAlign(uint32_t Align);
  uint32_t GetTextAlign() const { return FState.TextAlign; }
  TRop2 SetROP2(TRop2 Rop);
  TRop2 GetROP2() const { return FState.Rop2; }
  TPolyFillMode SetPolyFillMode(TPolyFillMode M);
  TPolyFillMode GetPolyFillMode() const { return FState.FillMode; }
  TArcDirection SetArcDirection(TArcDirection D);
  TStretchMode SetStretchBltMode(TStretchMode M);
  TStretchMode GetStretchBltMode() const { return FState.StretchMode; }
  double SetMiterLimit(double Limit);
  double GetMiterLimit() const { return FState.MiterLimit; }
  void SetBrushOrg(int32_t X, int32_t Y) { FState.BrushOrg = {X, Y}; }

  // --- Coordinate spaces: world transform, then window to viewport ---
  TMapMode SetMapMode(TMapMode M);
  TMapMode GetMapMode() const { return FState.MapMode; }
  TPoint SetWindowOrgEx(int32_t X, int32_t Y);
  TSize SetWindowExtEx(int32_t X, int32_t Y);
  TPoint SetViewportOrgEx(int32_t X, int32_t Y);
  TSize SetViewportExtEx(int32_t X, int32_t Y);
  TPoint GetWindowOrg() const { return FState.WindowOrg; }
  TSize GetWindowExt() const { return FState.WindowExt; }
  TPoint GetViewportOrg() const { return FState.ViewportOrg; }
  TSize GetViewportExt() const { return FState.ViewportExt; }
  bool SetWorldTransform(const TXForm& X);
  bool ModifyWorldTransform(const TXForm& X, TWorldTransformMode Mode);
  const TXForm& GetWorldTransform() const { return FState.World; }
  // Logical to device and back, through the whole chain.
  TXForm GetLogicalToDevice() const;
  void LPtoDP(TPoint* Points, size_t Count) const;
  void DPtoLP(TPoint* Points, size_t Count) const;

  // --- Save and restore of the whole state ---
  // Answers the new depth (1 for the first save).
  int32_t SaveDC();
  // Level > 0: back to the state saved at that depth; < 0: that many levels up.
  bool RestoreDC(int32_t Level);

  // --- Clipping (regions in device coordinates; rectangles in logical ones) ---
  // nullptr removes clipping.
  TRegionKind SelectClipRgn(const Region* Rgn);
  TRegionKind ExtSelectClipRgn(const Region* Rgn, TRegionOp Op);
  TRegionKind IntersectClipRect(int32_t L, int32_t T, int32_t R, int32_t B);
  TRegionKind ExcludeClipRect(int32_t L, int32_t T, int32_t R, int32_t B);
  TRegionKind OffsetClipRgn(int32_t DX, int32_t DY);
  // The clip region, or nothing when the whole surface is open.
  const std::optional<Region>& GetClipRgn() const { return FState.Clip; }
  // The box of what can be drawn, in logical coordinates.
  TRegionKind GetClipBox(TRect& Box) const;

  // --- Lines and shapes (logical coordinates) ---
  TPoint MoveToEx(int32_t X, int32_t Y);
  TPoint GetCurrentPosition() const { return FState.Pos; }
  bool LineTo(int32_t X, int32_t Y);
  bool Polyline(const TPoint* Points, size_t Count);
  bool PolylineTo(const TPoint* Points, size_t Count);
  bool PolyPolyline(const TPoint* Points, const int32_t* Counts, size_t PolyCount);
  bool Polygon(const TPoint* Points, size_t Count);
  bool PolyPolygon(const TPoint* Points, const int32_t* Counts, size_t PolyCount);
  // Count = 1 + 3n: a start point and n (control, control, end) triples.
  bool PolyBezier(const TPoint* Points, size_t Count);
  bool PolyBezierTo(const TPoint* Points, size_t Count);
  bool Rectangle(int32_t L, int32_t T, int32_t R, int32_t B);
  bool Ellipse(int32_t L, int32_t T, int32_t R, int32_t B);
  // The ellipse of the box, from the ray through (XS, YS) to the ray through (XE, YE).
  bool Arc(int32_t L, int32_t T, int32_t R, int32_t B, int32_t XS, int32_t YS, int32_t XE,
           int32_t YE);

  // --- Paths ---
  bool BeginPath();
  bool EndPath();
  bool AbortPath();
  bool CloseFigure();
  bool StrokePath();
  bool FillPath();
  bool StrokeAndFillPath();

  // --- Pixels and fills ---
  TColor SetPixel(int32_t X, int32_t Y, TColor C);
  TColor GetPixel(int32_t X, int32_t Y) const;
  bool FillRect(const TRect& R, const TBrushSpec& Brush);
  // Region in logical coordinates.
  bool FillRgn(const Region& Rgn, const TBrushSpec& Brush);
  bool PaintRgn(const Region& Rgn) { return FillRgn(Rgn, FState.Brush); }
  // Two colours across the rectangle, left to right or top to bottom.
  bool GradientFillRect(const TRect& R, TColor From, TColor To, bool Vertical);

  // --- Text ---
  bool TextOut(int32_t X, int32_t Y, std::string_view Utf8);
  bool TextOutW(int32_t X, int32_t Y, std::u16string_view Text);
  // Dx: one advance per character in logical units, or nullptr.
  bool ExtTextOutW(int32_t X, int32_t Y, uint32_t Options, const TRect* Rect,
                   std::u16string_view Text, const int32_t* Dx);
  TSize GetTextExtentPoint32W(std::u16string_view Text) const;
  TTextMetric GetTextMetrics() const;
  // The face the current font resolves to.
  std::shared_ptr<TFontFace> GetFontFace() const;

  // --- Images and block transfers (device-independent pixel blocks) ---
  // Source rectangle of View onto the destination rectangle (logical), with a ternary operation.
  bool StretchPixels(const TRect& Dest, const TPixelView& View, const TRect& Src, uint32_t Rop);
  bool StretchBlt(int32_t X, int32_t Y, int32_t W, int32_t H, const TDC& Source, int32_t SX,
                  int32_t SY, int32_t SW, int32_t SH, uint32_t Rop);
  bool BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, const TDC& Source, int32_t SX, int32_t SY,
              uint32_t Rop);
  // The brush against the destination (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS ...).
  bool PatBlt(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Rop);

  // --- Device ---
  int32_t GetDeviceCaps(TDeviceCap Index) const;
  void SetResolution(double DpiX, double DpiY);

  // The whole drawing state as a value, for a caller that must leave the context as a drawing
  // left it; the saved states and an open path are not part of it.
  struct TState;
  const TState& GetState() const { return FState; }
  void SetState(const TState& AState);
  int32_t GetSaveDepth() const { return int32_t(FSaved.size()); }
  bool IsPathOpen() const { return FPathOpen; }

  struct TState {
    TPenSpec Pen;
    TBrushSpec Brush;
    TFontSpec Font;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    TBkMode BkMode = OPAQUE;
    uint32_t TextAlign = TA_LEFT | TA_TOP;
    TRop2 Rop2 = R2_COPYPEN;
    TPolyFillMode FillMode = ALTERNATE;
    TArcDirection ArcDir = AD_COUNTERCLOCKWISE;
    TStretchMode StretchMode = COLORONCOLOR;
    double MiterLimit = 10;
    TPoint BrushOrg;
    TMapMode MapMode = MM_TEXT;
    TPoint WindowOrg, ViewportOrg;
    TSize WindowExt{1, 1}, ViewportExt{1, 1};
    TXForm World;
    TPoint Pos;
    std::optional<Region> Clip;
    friend bool operator==(const TState&, const TState&) = default;
  };

private:
  friend class TBitmap;
  friend class TBandedPaintScope;
  // Draws on an ARGB32 or RGB24 image surface of the bitmap (a reference is taken).
  explicit TDC(cairo_surface_t* Surface);

  void Init();
  void AdjustIsotropic();
  // Paints a figure (logical coordinates) with the brush and the pen; the stroke has its own
  // figure because closed shapes outline one pixel inside their fill box. UseRop2 applies the
  // raster operation of the state; otherwise the colours are copied.
  void Paint(const TFigure& Fill, const TFigure& Stroke, bool DoFill, bool DoStroke,
             const TBrushSpec& Brush, bool UseRop2);
  void PaintOn(cairo_t* Cr, const TFigure& Fill, const TFigure& Stroke, bool DoFill, bool DoStroke,
               const TBrushSpec& Brush) const;
  // Adds to the open path, or paints with the state's pen and brush.
  bool Emit(const TFigure& Fill, const TFigure& Stroke, bool DoFill, bool DoStroke);
  bool EmitPath(bool Fill, bool Stroke); // draws and empties the closed path
  // The state a fill with Brush or a stroke paints in.
  TPaintState PaintStateOf(const TBrushSpec& Brush) const;
  void ApplyClip(cairo_t* Cr) const;
  // Rectangle of the surface (device) that the clip leaves open; empty when nothing is.
  TRect DeviceClipBox() const;
  bool DrawTextRun(int32_t X, int32_t Y, uint32_t Options, const TRect* Rect,
                   const std::u32string& Text, const int32_t* Dx);
  // Writes the state that differs from what the records hold (before a drawing call).
  void SyncRecorder();
  // The recorded forms of fills that do not draw with the state's pen and brush.
  bool RecordFill(const Region& Rgn, const TBrushSpec& Brush, TRop2 Rop = R2_COPYPEN);
  bool RecordGradient(const TRect& R, TColor From, TColor To, bool Vertical);
  bool RecordPatBlt(const TRect& R, uint32_t Rop);
  // Applies a ternary raster operation over Dest (device, clipped); Src pixels map 1:1 onto
  // Dest from (0, 0) of Src, or there is no source.
  void CombinePixels(const TRect& Dest, const TPixelView* Src, uint32_t Rop, TColor Pattern);

  // FCairo, or a fresh context over the same pixels when a drawing it could not do left it
  // unusable (cairo keeps an error once it has one). Banded painting is waited for first.
  cairo_t* LiveCairo();
  void StartBands(int32_t Bands);
  // Waits until the band workers have painted every call so far (rethrowing a failure).
  void SyncBands() const;
  void StopBands() const;
  // Ends the banding once the workers have painted what was asked or AGraceMs have passed: what
  // they have not painted by then is dropped.
  void AbandonBands(uint32_t AGraceMs) const;

  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCairo = nullptr;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  double FDpiX = 96, FDpiY = 96;
  bool FAntialias = true;
  bool FClipDirty = true;
  TState FState;
  std::vector<TState> FSaved;
  // The figure built between BeginPath and EndPath, kept until it is painted.
  std::unique_ptr<TFigure> FPath;
  bool FPathOpen = false;
  // Recording contexts only.
  std::unique_ptr<TMetafileCanvas> FRecorder;
  std::unique_ptr<TDCRecordState> FRecorded;
  // Banded painting, while a TBandedPaintScope lives.
  mutable std::unique_ptr<TBandRaster> FBands;
  uint64_t FClipSerial = 0; // grows whenever the clip region changes
};

// While it lives, the fills, strokes and pixels of a raster device context are painted by worker
// threads, each over its own band of rows, while the caller goes on; a call that reads the pixels
// or paints them otherwise waits for the workers first. The pixels come out as painted one call at
// a time. Bands 0 takes one a core, at most 8; fewer than 2 paints as usual.
class TBandedPaintScope {
public:
  explicit TBandedPaintScope(TDC& DC, int32_t Bands = 0);
  ~TBandedPaintScope();
  TBandedPaintScope(const TBandedPaintScope&) = delete;
  TBandedPaintScope& operator=(const TBandedPaintScope&) = delete;
  // Waits for the workers and ends the banding; throws what a worker failed with.
  void Finish();
  // Ends the banding within AGraceMs: what the workers have not painted by then is dropped (a
  // stopped draw, which shows what was painted and does not wait for the rest).
  void Abandon(uint32_t AGraceMs);

private:
  TDC& FDC;
};

// Tests stand painters too busy to keep up in for the band painters: while on, a painter paints a
// call only once the caller waits for it (for room in the queue, for the pixels, within the grace
// of an abandon), so that the queue is as full as it can be on any machine. Read when a banding
// starts. Answers the setting before.
bool SetBandPaintersLag(bool ALag);
using TBandPaintersLagScope = TExchangeScope<SetBandPaintersLag>;
