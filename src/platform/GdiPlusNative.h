#pragma once
// The objects behind the flat calls of the vector graphics stand-in. Only the stand-in's own
// sources include this; callers hold the objects by pointer.
#include "platform/GdiPlusTypes.h"
#include "platform/Region.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;
class TDC;
class TFontFace;
class TMetafile;
class TBitmap;
class TIccOutputProfile;
struct TPng16;
class TStream;

// x' = x*M11 + y*M21 + Dx, y' = x*M12 + y*M22 + Dy; single precision as the layer keeps it.
struct TNativeMatrix {
  float M[6] = {1, 0, 0, 1, 0, 0};
};

struct TNativePath {
  std::vector<TkvGPointF> Points;
  std::vector<uint8_t> Types;
  FillMode Mode = FillModeAlternate;
  bool StartNew = true;
};

// A resolution-independent area: a start (everything, nothing or a path) combined step by step
// with paths or other regions.
struct TNativeRegion {
  enum TKind : uint8_t { rkInfinite, rkEmpty, rkPath, rkRegion };
  struct TStep {
    CombineMode Mode = CombineModeReplace;
    TKind Kind = rkInfinite;
    TNativePath Path;
    std::shared_ptr<TNativeRegion> Sub;
  };
  std::vector<TStep> Steps{TStep{}};
};

// A counted reference to an ARGB32 (premultiplied) Cairo image surface.
class TSurfaceRef {
public:
  TSurfaceRef() = default;
  explicit TSurfaceRef(cairo_surface_t* Adopted) : FSurface(Adopted) {}
  TSurfaceRef(const TSurfaceRef& Other);
  TSurfaceRef& operator=(const TSurfaceRef& Other);
  ~TSurfaceRef();
  cairo_surface_t* Get() const { return FSurface; }
  // A new surface holding a copy of the pixels.
  TSurfaceRef DeepCopy() const;

private:
  cairo_surface_t* FSurface = nullptr;
};

struct TMetafileRecording;

struct TNativeImage {
  ImageType Type = ImageTypeBitmap;
  TSurfaceRef Surface;
  // A metafile image plays these (shared by clones; owning only when the handle was handed over).
  std::shared_ptr<const TMetafile> Metafile;
  // Its bounds in device pixels: frame left and top.
  int32_t X = 0, Y = 0;
  TkvGUID RawFormat = ImageFormatMemoryBMP;
  // While the metafile is enumerated: the records the callback played.
  std::vector<uint8_t>* Played = nullptr;
  uint32_t RasterizationLimit = 0;
  // A metafile turned or mirrored keeps its records and maps the image's pixel space (relative
  // to X, Y) onto the picture's as x' = A x + C y + E, y' = B x + D y + F.
  double Orient[6] = {1, 0, 0, 1, 0, 0};
  // The header of the classic metafile that the records were read from.
  std::optional<MetafileHeaderRecord> Classic;
  // While the metafile is recorded: where its drawing goes.
  std::shared_ptr<TMetafileRecording> Recording;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t PixelFormat = PixelFormat32bppARGB;
  float DpiX = 96;
  float DpiY = 96;
  std::vector<uint32_t> Palette;
  uint32_t PaletteFlags = 0;
  // The pixels of an indexed or a 16-bit-a-channel bitmap as its format lays them out, rows of
  // RawStride bytes, top first; Surface is what they look like.
  std::vector<uint8_t> Raw;
  int32_t RawStride = 0;
};

struct TNativeBrush {
  BrushType Type = BrushTypeSolidColor;
  uint32_t Color = 0xFF000000;
  // Hatch
  HatchStyle Hatch = HatchStyleHorizontal;
  uint32_t Fore = 0xFF000000, Back = 0xFFFFFFFF;
  // Texture and the gradients
  TSurfaceRef Texture;
  TkvGRectF TextureRect;
  WrapMode Wrap = WrapModeTile;
  TNativeMatrix Transform;
  // Linear gradient: the colours run from P1 to P2; Rect is the brush rectangle.
  TkvGPointF P1, P2;
  TkvGRectF Rect;
  uint32_t Colors[2] = {0, 0};
  bool Gamma = false;
  std::vector<float> BlendFactors, BlendPositions;
  std::vector<uint32_t> PresetColors;
  std::vector<float> PresetPositions;
  // Path gradient: boundary figure (points and types), centre and surround colours.
  TNativePath Boundary;
  uint32_t CenterColor = 0xFFFFFFFF;
  TkvGPointF Center;
  std::vector<uint32_t> Surround;
  float FocusX = 0, FocusY = 0;
};

struct TNativeCap {
  TNativePath FillPath, StrokePath;
  int32_t BaseCap = LineCapFlat;
  float BaseInset = 0;
  int32_t StartCap = LineCapFlat, EndCap = LineCapFlat;
  LineJoin Join = LineJoinMiter;
  float WidthScale = 1;
};

struct TNativePen {
  TNativeBrush Brush;
  float Width = 1;
  int32_t Unit = UnitWorld;
  int32_t StartCap = LineCapFlat, EndCap = LineCapFlat, DashCap = DashCapFlat;
  LineJoin Join = LineJoinMiter;
  float MiterLimit = 10;
  PenAlignment Alignment = PenAlignmentCenter;
  TNativeMatrix Transform;
  DashStyle Dash = DashStyleSolid;
  float DashOffset = 0;
  std::vector<float> DashArray;
  std::vector<float> Compound;
  std::unique_ptr<TNativeCap> CustomStart, CustomEnd;
};

struct TNativeImageAttr {
  struct TSettings {
    bool NoOp = false;
    bool KeyOn = false;
    uint32_t KeyLow = 0, KeyHigh = 0;
    bool MatrixOn = false;
    ColorMatrix Matrix;
    bool GrayOn = false; // pixels with equal red, green and blue take GrayMatrix
    ColorMatrix GrayMatrix;
    bool SkipGrays = false;
    std::vector<ColorMap> Remap;
    bool ThresholdOn = false;
    float Threshold = 0;
    bool GammaOn = false;
    float Gamma = 1;
    bool ChannelOn = false;
    ColorChannelFlags Channel = ColorChannelFlagsC;
    // The inks of the output channel come from this profile when one is set.
    std::shared_ptr<const TIccOutputProfile> Profile;
    bool Any() const {
      return NoOp || KeyOn || MatrixOn || !Remap.empty() || ThresholdOn || GammaOn || ChannelOn;
    }
  };
  TSettings Types[ColorAdjustTypeCount];
  WrapMode Wrap = WrapModeClamp;
  uint32_t WrapColor = 0;
};

struct TNativeGraphics {
  struct TState {
    TNativeMatrix World;
    int32_t PageUnit = UnitDisplay;
    float PageScale = 1;
    int32_t Smoothing = SmoothingModeNone;
    int32_t Interpolation = InterpolationModeBilinear;
    int32_t PixelOffset = PixelOffsetModeDefault;
    int32_t CompositingQuality = CompositingQualityDefault;
    CompositingMode Compositing = CompositingModeSourceOver;
    TextRenderingHint TextHint = TextRenderingHintSystemDefault;
    uint32_t TextContrast = 4;
    int32_t OriginX = 0, OriginY = 0;
    std::optional<Region> Clip; // device pixels; none: unclipped
  };
  TSurfaceRef Surface;
  cairo_t* Cr = nullptr;
  TDC* DC = nullptr;
  TDC* LentDC = nullptr; // a device context over an image's pixels, while it is lent out
  TNativeImage* Image = nullptr;
  std::shared_ptr<TMetafileRecording> Recording; // the metafile it records, if any
  int32_t Width = 0, Height = 0;
  double DpiX = 96, DpiY = 96;
  std::optional<Region> BaseClip; // the device context's own clip
  TState State;
  std::vector<std::pair<uint32_t, TState>> Saved;
  uint32_t NextSave = 1;
};

// A family answers for the installed face of its name (fontconfig), or for the faces that a
// private collection read from its files.
struct TNativeFamily {
  std::string Name;   // as the family answers it
  std::string Lookup; // what the installed fonts are asked for
  std::vector<std::shared_ptr<TFontFace>> Private;
};

// A font: a family, an em size in its unit, a style and the face that draws it; the glyphs come
// from the face's cache, which the device context's text shares.
struct TNativeFont {
  TNativeFamily Family;
  float Size = 0;
  int32_t Style = FontStyleRegular;
  int32_t Unit = UnitPoint;
  std::shared_ptr<TFontFace> Face;
};

struct TNativeFontCollection {
  bool Installed = true;
  std::vector<std::shared_ptr<TFontFace>> Faces; // of a private collection
};

struct TNativeFormat {
  int32_t Flags = 0;
  uint16_t Language = 0;
  StringAlignment Align = StringAlignmentNear;
  StringAlignment LineAlign = StringAlignmentNear;
  HotkeyPrefix Hotkey = HotkeyPrefixNone;
  float FirstTabOffset = 0;
  std::vector<float> TabStops;
  uint16_t DigitLanguage = 0;
  StringDigitSubstitute DigitSubstitute = StringDigitSubstituteUser;
  StringTrimming Trimming = StringTrimmingCharacter;
  std::vector<TCharacterRange> Ranges;
};

// --- Shared helpers of the stand-in ---
namespace gpi {
struct TAffine {
  double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0; // x' = A x + C y + E, y' = B x + D y + F
};
TAffine ToAffine(const TNativeMatrix& M);
TNativeMatrix FromAffine(const TAffine& A);
// First then Second.
TAffine Then(const TAffine& First, const TAffine& Second);
// Op applied to M before (MatrixOrderPrepend) or after its own transform.
inline Status Order(TNativeMatrix& M, const TAffine& Op, MatrixOrder O) {
  const TAffine Cur = ToAffine(M);
  M = FromAffine(O == MatrixOrderPrepend ? Then(Op, Cur) : Then(Cur, Op));
  return Ok;
}
// A new object holding Value in *Out.
template <class T> Status CreateObj(T** Out, T Value) {
  if (!Out) return InvalidParameter;
  *Out = new (std::nothrow) T(std::move(Value));
  return *Out ? Ok : OutOfMemory;
}
bool Invert(const TAffine& M, TAffine& Out);
void Apply(const TAffine& M, double& X, double& Y);
// Device from world: world, page unit and scale, pixel offset.
TAffine WorldToDevice(const TNativeGraphics& G);
// Polygons of a path (curves flattened) after a transform; Closed tells which figures close.
struct TPolygon {
  std::vector<std::pair<double, double>> Points;
  // For each point, the (fractional) index of the path point it comes from.
  std::vector<double> Source;
  bool Closed = false;
};
std::vector<TPolygon> Flatten(const TNativePath& Path, const TAffine& M, double Tolerance = 0.25);
// Pixel area of a region under a transform.
// Device pixels, of rows FirstRow .. LastRow - 1 only when given.
Region Rasterize(const TNativeRegion& R, const TAffine& M, int32_t FirstRow = INT32_MIN,
                 int32_t LastRow = INT32_MAX);
Region PathToPixels(const TNativePath& Path, const TAffine& M, int32_t FirstRow = INT32_MIN,
                    int32_t LastRow = INT32_MAX);
Region InfinitePixels();
// Adds the figures of the path to Cairo's current path (user coordinates).
void AddPathToCairo(cairo_t* Cr, const TNativePath& Path);
// Cairo pattern painting the brush in the current user space of Cr; the caller destroys it.
cairo_pattern_t* MakePattern(cairo_t* Cr, const TNativeBrush& Brush, const TNativeGraphics* G);
// Prepares Cr for a drawing call (transform, clip, antialias, operator); undo with cairo_restore.
void Begin(TNativeGraphics& G);
void End(TNativeGraphics& G);
void AppendEllipse(TNativePath& P, double X, double Y, double W, double H);
void AppendArc(TNativePath& P, double X, double Y, double W, double H, double Start, double Sweep,
               bool LineToStart);
void AppendPoint(TNativePath& P, float X, float Y, uint8_t Type);
// Pens that Cairo's stroker cannot draw (different or anchor caps, custom caps, compound lines,
// a pen transform) are drawn as the fill of the widened path.
// A copy of the image with the bitmap adjustments of the attributes applied, or null when they
// change nothing; the caller destroys it.
cairo_surface_t* AdjustedImage(cairo_surface_t* Src, const TNativeImageAttr* Attr);
bool NeedsWidening(const TNativePen& Pen);
TNativePath WidenPath(const TNativePath& Path, const TNativePen& Pen, const TAffine& M,
                      double Tolerance);
// A metafile image from its bytes (checked by the platform's reader).
Status MetafileFromBytes(std::vector<uint8_t> Bytes, TNativeImage** Image);
// Plays the metafile image's source rectangle (its pixel space) onto the graphics through a
// source-to-world transform, with the bitmap adjustments of the attributes.
Status DrawMetafile(TNativeGraphics& G, const TNativeImage& Image, const TAffine& SrcToWorld,
                    const TkvGRectF& Src, const TNativeImageAttr* Attr);
// The device pixels (left, top, right, bottom) of the box of four device points within the
// graphics; false when there are none or a point is not finite.
bool DevicePixelsUnder(const TNativeGraphics& G, const double X[4], const double Y[4], int32_t& L,
                       int32_t& T, int32_t& R, int32_t& B);
// The projective map of the unit square onto four corners (upper-left, upper-right, lower-left,
// lower-right): x = (A u + B v + C) / w, y = (D u + E v + F) / w, w = G u + H v + 1. False when
// the corners are degenerate.
struct THomography {
  double A = 1, B = 0, C = 0, D = 0, E = 1, F = 0, G = 0, H = 0;
};
bool SquareToQuad(const double Q[4][2], THomography& Out);
// Four destination points (upper-left, upper-right, lower-left, lower-right) that make a
// parallelogram, drawn as its first three.
bool IsParallelogram(const TkvGPointF* Points);
// The source rectangle of the image mapped in perspective onto any other four points.
Status DrawImageQuad(TNativeGraphics& G, const TNativeImage& Image, const TkvGPointF* Points,
                     const TkvGRectF& Src, const TNativeImageAttr* Attr);
// Indexed and 16-bit-a-channel bitmaps: their pixels are kept as given and shown through the
// surface. Bits of a pixel format; whether a format is kept so.
int32_t FormatBits(int32_t Format);
bool KeepsRaw(int32_t Format);
// A bitmap of such a format from the caller's rows (zero pixels without them).
Status RawBitmap(int32_t Width, int32_t Height, int32_t Stride, int32_t Format,
                 const uint8_t* Scan0, TNativeImage& I);
// Redraws the surface from the kept pixels and the palette.
Status ShowRaw(TNativeImage& I);
// Moves the kept pixels as a rotate-flip type says (the width and height are the old ones).
void TurnRaw(TNativeImage& I, int32_t Type);
// Before something draws on the surface: it is the pixels from then on.
void ReleaseRaw(TNativeImage& I);
// The kept pixels as a platform bitmap of the same layout, when one holds them all.
bool RawToBitmap(const TNativeImage& I, TBitmap& B);
// A 16-bit-a-channel bitmap of a 16-bit PNG picture.
Status RawFromPng16(const TPng16& P, TNativeImage& I);
// 16-bit PNG of a 16-bit-a-channel bitmap.
void WritePng16(const TNativeImage& I, TStream& Out);
// Turns or mirrors a metafile image as a rotate-flip type says; its records stay as they are.
void TurnMetafile(TNativeImage& Image, int32_t Type);
// The whole metafile image stretched over a bitmap image's surface.
Status RenderMetafile(const TNativeImage& Image, TNativeImage& Target);
// A graphics drawing on an image surface.
Status NewGraphics(TNativeGraphics** Out, cairo_surface_t* Surface);
// A graphics that records into the metafile image; one per recording.
Status RecordingGraphics(TNativeImage& Image, TNativeGraphics** G);
// Ends the recording of the graphics: the metafile image, when it still lives, becomes the
// picture, and the file or stream of the recording receives its bytes.
Status RecordingGraphicsDeleted(TMetafileRecording& R);
Status AddRecordingComment(TMetafileRecording& R, const uint8_t* Data, uint32_t Size);
// The recording of an image that is disposed of: it ends unless its graphics still draws.
void ReleaseRecording(TMetafileRecording& R);
// Pixels per world unit of the page (page unit and page scale; the world transform aside).
double PageToPixels(const TNativeGraphics& G);
// Pixels per unit of a measure at a resolution (a world unit counts as a pixel).
double UnitToPixels(int32_t Unit, double Dpi);
// The face of the family that draws a style.
std::shared_ptr<TFontFace> FaceOf(const TNativeFamily& F, int32_t Style);
// The em height of the font in world units of the graphics.
double FontEmInWorld(const TNativeFont& Font, const TNativeGraphics& G);
// Line spacing of the face in design units.
double LineSpacing(const TFontFace& Face);
} // namespace gpi
