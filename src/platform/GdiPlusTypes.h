/*
 * Defines the constants and plain records exchanged with the vector graphics layer; the only
 * functions written out are the identifier comparison and the constructor of the metafile header
 * union. The enumerations fix their underlying type, so a field of such a type has a known size.
 * Default member values give a new record defined contents, not a valid one: sizes, counts and
 * signatures are left to whoever builds it. Pointers inside the records are raw, and nothing here
 * frees what they point at. The bitmap and metafile headers mirror blocks of bytes, so field
 * order, widths and packing must stay as they are.
 */
#pragma once
// Values, records and enumerations of the vector graphics layer (the stand-in for the platform's
// second 2D graphics library). Colours are 32-bit ARGB: alpha in the high byte, blue in the low.
#include <cstdint>

// Success is zero, so a Status used directly as a condition is true on failure; compare with Ok
// instead.
enum Status : int32_t {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20
};

// For two nested squares drawn in the same direction, a ray from the centre crosses two edges:
// alternate sees an even count and leaves a hole, winding sums to 2 and fills.
enum FillMode : int32_t { FillModeAlternate = 0, FillModeWinding = 1 };
enum CompositingMode : int32_t { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };
enum CoordinateSpace : int32_t {
  CoordinateSpaceWorld = 0,
  CoordinateSpacePage = 1,
  CoordinateSpaceDevice = 2
};
// The flips act as bits, FlipX 1 with FlipY 2 giving FlipXY 3, but Clamp is a separate value and
// must be compared whole.
enum WrapMode : int32_t {
  WrapModeTile = 0,
  WrapModeTileFlipX = 1,
  WrapModeTileFlipY = 2,
  WrapModeTileFlipXY = 3,
  WrapModeClamp = 4
};
// The styles run from 0 without gaps, so a valid style is at least 0 and below HatchStyleTotal.
// The total is a count, not a pattern, and has to move up when a style is added.
enum HatchStyle : int32_t {
  HatchStyleHorizontal = 0,
  HatchStyleVertical = 1,
  HatchStyleForwardDiagonal = 2,
  HatchStyleBackwardDiagonal = 3,
  HatchStyleCross = 4,
  HatchStyleDiagonalCross = 5,
  HatchStyle05Percent = 6,
  HatchStyle10Percent = 7,
  HatchStyle20Percent = 8,
  HatchStyle25Percent = 9,
  HatchStyle30Percent = 10,
  HatchStyle40Percent = 11,
  HatchStyle50Percent = 12,
  HatchStyle60Percent = 13,
  HatchStyle70Percent = 14,
  HatchStyle75Percent = 15,
  HatchStyle80Percent = 16,
  HatchStyle90Percent = 17,
  HatchStyleLightDownwardDiagonal = 18,
  HatchStyleLightUpwardDiagonal = 19,
  HatchStyleDarkDownwardDiagonal = 20,
  HatchStyleDarkUpwardDiagonal = 21,
  HatchStyleWideDownwardDiagonal = 22,
  HatchStyleWideUpwardDiagonal = 23,
  HatchStyleLightVertical = 24,
  HatchStyleLightHorizontal = 25,
  HatchStyleNarrowVertical = 26,
  HatchStyleNarrowHorizontal = 27,
  HatchStyleDarkVertical = 28,
  HatchStyleDarkHorizontal = 29,
  HatchStyleDashedDownwardDiagonal = 30,
  HatchStyleDashedUpwardDiagonal = 31,
  HatchStyleDashedHorizontal = 32,
  HatchStyleDashedVertical = 33,
  HatchStyleSmallConfetti = 34,
  HatchStyleLargeConfetti = 35,
  HatchStyleZigZag = 36,
  HatchStyleWave = 37,
  HatchStyleDiagonalBrick = 38,
  HatchStyleHorizontalBrick = 39,
  HatchStyleWeave = 40,
  HatchStylePlaid = 41,
  HatchStyleDivot = 42,
  HatchStyleDottedGrid = 43,
  HatchStyleDottedDiamond = 44,
  HatchStyleShingle = 45,
  HatchStyleTrellis = 46,
  HatchStyleSphere = 47,
  HatchStyleSmallGrid = 48,
  HatchStyleSmallCheckerBoard = 49,
  HatchStyleLargeCheckerBoard = 50,
  HatchStyleOutlinedDiamond = 51,
  HatchStyleSolidDiamond = 52,
  HatchStyleTotal = 53
};
enum DashStyle : int32_t {
  DashStyleSolid = 0,
  DashStyleDash = 1,
  DashStyleDot = 2,
  DashStyleDashDot = 3,
  DashStyleDashDotDot = 4,
  DashStyleCustom = 5
};
enum LineJoin : int32_t {
  LineJoinMiter = 0,
  LineJoinBevel = 1,
  LineJoinRound = 2,
  LineJoinMiterClipped = 3
};
enum WarpMode : int32_t { WarpModePerspective = 0, WarpModeBilinear = 1 };
enum LinearGradientMode : int32_t {
  LinearGradientModeHorizontal = 0,
  LinearGradientModeVertical = 1,
  LinearGradientModeForwardDiagonal = 2,
  LinearGradientModeBackwardDiagonal = 3
};
// With an existing span 0 to 10 and a new one 5 to 15, Intersect gives 5 to 10, Union 0 to 15, Xor
// both outer parts, Exclude 0 to 5 and Complement 10 to 15. The last two are not symmetric, so
// swapping the operands swaps their meaning.
enum CombineMode : int32_t {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5
};
enum ImageType : int32_t { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };
enum PenAlignment : int32_t { PenAlignmentCenter = 0, PenAlignmentInset = 1 };
enum BrushType : int32_t {
  BrushTypeSolidColor = 0,
  BrushTypeHatchFill = 1,
  BrushTypeTextureFill = 2,
  BrushTypePathGradient = 3,
  BrushTypeLinearGradient = 4
};
// Prepend makes the new transform act before the existing one. With an existing scale by 2 and a
// new shift by 10, the point 1 becomes (1 + 10) * 2 = 22 when prepended and 1 * 2 + 10 = 12 when
// appended.
enum MatrixOrder : int32_t { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum TextRenderingHint : int32_t {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5
};
enum MetafileType : int32_t {
  MetafileTypeInvalid = 0,
  MetafileTypeWmf = 1,
  MetafileTypeWmfPlaceable = 2,
  MetafileTypeEmf = 3,
  MetafileTypeEmfPlusOnly = 4,
  MetafileTypeEmfPlusDual = 5
};
// The values 3 to 5 equal the matching MetafileType members, so a cast between the two keeps the
// kind; renumbering one means renumbering the other.
enum EmfType : int32_t { EmfTypeEmfOnly = 3, EmfTypeEmfPlusOnly = 4, EmfTypeEmfPlusDual = 5 };
enum EmfToWmfBitsFlags : int32_t {
  EmfToWmfBitsFlagsDefault = 0,
  EmfToWmfBitsFlagsEmbedEmf = 1,
  EmfToWmfBitsFlagsIncludePlaceable = 2,
  EmfToWmfBitsFlagsNoXORClip = 4
};
// Values 2 to 6 are the same numbers as the Unit codes from UnitPixel to UnitMillimeter. Zero and
// 1 are absent, so a zeroed field is not a valid frame unit.
enum MetafileFrameUnit : int32_t {
  MetafileFrameUnitPixel = 2,
  MetafileFrameUnitPoint = 3,
  MetafileFrameUnitInch = 4,
  MetafileFrameUnitDocument = 5,
  MetafileFrameUnitMillimeter = 6,
  MetafileFrameUnitGdi = 7
};
enum StringTrimming : int32_t {
  StringTrimmingNone = 0,
  StringTrimmingCharacter = 1,
  StringTrimmingWord = 2,
  StringTrimmingEllipsisCharacter = 3,
  StringTrimmingEllipsisWord = 4,
  StringTrimmingEllipsisPath = 5
};
enum StringDigitSubstitute : int32_t {
  StringDigitSubstituteUser = 0,
  StringDigitSubstituteNone = 1,
  StringDigitSubstituteNational = 2,
  StringDigitSubstituteTraditional = 3
};
// For the text "&Open", None draws the ampersand, Show drops it and underlines the O, and Hide
// drops it without underlining.
enum HotkeyPrefix : int32_t { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };
// Near and Far follow the reading direction: Near is the left edge for left-to-right text and the
// right edge for right-to-left text.
enum StringAlignment : int32_t {
  StringAlignmentNear = 0,
  StringAlignmentCenter = 1,
  StringAlignmentFar = 2
};
enum FlushIntention : int32_t { FlushIntentionFlush = 0, FlushIntentionSync = 1 };
// These are indexes despite the name and must not be combined: M | Y is 1 | 2 = 3, which is K.
enum ColorChannelFlags : int32_t {
  ColorChannelFlagsC = 0,
  ColorChannelFlagsM = 1,
  ColorChannelFlagsY = 2,
  ColorChannelFlagsK = 3,
  ColorChannelFlagsLast = 4
};
enum ColorMatrixFlags : int32_t {
  ColorMatrixFlagsDefault = 0,
  ColorMatrixFlagsSkipGrays = 1,
  ColorMatrixFlagsAltGray = 2
};
// Count is the number of kinds before it, 0 to 4, and so fits as an array size. Any lies beyond
// Count and must not index such an array.
enum ColorAdjustType : int32_t {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
  ColorAdjustTypeCount = 5,
  ColorAdjustTypeAny = 6
};

// Plain integer codes of the layer.
enum : int32_t {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6,
  UnitGdiCompatible = 7
};
// The Invalid value of -1, here and in the next two sets, needs a signed underlying type; with
// uint32_t the enumerator would not compile.
enum : int32_t {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4
};
enum : int32_t {
  InterpolationModeInvalid = -1,
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7
};
enum : int32_t {
  PixelOffsetModeInvalid = -1,
  PixelOffsetModeDefault = 0,
  PixelOffsetModeHighSpeed = 1,
  PixelOffsetModeHighQuality = 2,
  PixelOffsetModeNone = 3,
  PixelOffsetModeHalf = 4
};
enum : int32_t {
  CompositingQualityDefault = 0,
  CompositingQualityHighSpeed = 1,
  CompositingQualityHighQuality = 2,
  CompositingQualityGammaCorrected = 3,
  CompositingQualityAssumeLinear = 4
};
// The anchor caps have bit 0x10 set, but so has LineCapCustom (0xFF), so test for Custom before
// testing that bit.
enum : int32_t {
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  LineCapNoAnchor = 0x10,
  LineCapSquareAnchor = 0x11,
  LineCapRoundAnchor = 0x12,
  LineCapDiamondAnchor = 0x13,
  LineCapArrowAnchor = 0x14,
  LineCapCustom = 0xFF
};
// The numbers match the line caps of the same shape; 1 is left out because LineCapSquare has no
// dash counterpart here.
enum : int32_t { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };
// Styles combine as bits: BoldItalic is just 1 | 2, and bold underlined text is 1 | 4 = 5. Test a
// single style with a mask, not with equality.
enum : int32_t {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8
};
// Pixel formats: index, bits per pixel in bits 8-15, flags above.
enum : int32_t {
  // This is a flag rather than a format, with no index or depth of its own. Masking with it is
  // nonzero for just the 1, 4 and 8 bit formats below, those whose pixels need a palette.
  PixelFormatIndexed = 0x00010000,
  PixelFormat1bppIndexed = 0x00030101,
  PixelFormat4bppIndexed = 0x00030402,
  PixelFormat8bppIndexed = 0x00030803,
  PixelFormat16bppGrayScale = 0x00101004,
  PixelFormat16bppRGB555 = 0x00021005,
  PixelFormat16bppRGB565 = 0x00021006,
  PixelFormat16bppARGB1555 = 0x00061007,
  PixelFormat24bppRGB = 0x00021808,
  PixelFormat32bppRGB = 0x00022009,
  // Taken apart, 0x0026200A has index 0x0A = 10, depth 0x20 = 32 bits and flags 0x26 above. Depth
  // alone does not identify a format, since RGB, ARGB and PARGB share 32.
  PixelFormat32bppARGB = 0x0026200A,
  PixelFormat32bppPARGB = 0x000E200B,
  // 16 bits a channel, linear light with 8192 as full intensity.
  PixelFormat48bppRGB = 0x0010300C,
  PixelFormat64bppARGB = 0x0034400D,
  PixelFormat64bppPARGB = 0x001A400E
};
enum : uint32_t { PaletteFlagsHasAlpha = 1, PaletteFlagsGrayScale = 2, PaletteFlagsHalftone = 4 };
// Point types of path data.
enum : uint8_t {
  PathPointTypeStart = 0,
  PathPointTypeLine = 1,
  PathPointTypeBezier = 3,
  // Mask a point's type before comparing it, because flags share the byte: 0x83 & 7 = 3 is a
  // Bezier point, and its 0x80 bit closes the subpath.
  PathPointTypePathTypeMask = 7,
  PathPointTypePathMarker = 0x20,
  PathPointTypeCloseSubpath = 0x80
};

struct TkvGPoint {
  int32_t X = 0;
  int32_t Y = 0;
};
struct TkvGPointF {
  float X = 0;
  float Y = 0;
};
// Holds an origin and an extent, unlike TRectL, which holds four edges: X 10 with Width 5 ends at
// 15. Copying fields across by position would turn an edge into a size.
struct TkvGRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};
struct TkvGRectF {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;
};
struct TkvGSizeF {
  float Width = 0;
  float Height = 0;
};
using PkvGPoint = TkvGPoint*;
using PkvGPointF = TkvGPointF*;
using PkvGRect = TkvGRect*;
using PkvGRectF = TkvGRectF*;
using PkvColor = uint32_t*;
using PARGB = uint32_t*;

// Answers true to stop a long image operation.
using ImageAbort = bool (*)(void* Data);
// The fields add up to 4 + 2 + 2 + 8 = 16 bytes with no padding between them.
struct TkvGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0, D3 = 0;
  uint8_t D4[8] = {};
};

// Encoders of Save: the picture formats the platform's codecs write.
inline constexpr TkvGUID EncoderPng{0x6B7A0001, 0x4750, 0x4E47, {'k', 'v', 'p', 'n', 'g', 0, 0, 1}};
inline constexpr TkvGUID EncoderJpeg{
    0x6B7A0002, 0x4A50, 0x4547, {'k', 'v', 'j', 'p', 'g', 0, 0, 2}};
inline constexpr TkvGUID EncoderBmp{0x6B7A0003, 0x424D, 0x5020, {'k', 'v', 'b', 'm', 'p', 0, 0, 3}};
// The JPEG encoder's quality, 0 to 100 (a long value).
inline constexpr TkvGUID EncoderQuality{
    0x6B7A0004, 0x5155, 0x4C41, {'k', 'v', 'q', 'u', 'a', 'l', 0, 4}};
inline constexpr TkvGUID FrameDimensionPage{
    0x6B7A0010, 0x4652, 0x4D45, {'k', 'v', 'p', 'a', 'g', 'e', 0, 0}};
// Formats an image answers from GetRawFormat: the picture it was read from, or a bitmap made in
// memory.
inline constexpr TkvGUID ImageFormatUndefined{};
// The image formats and the encoders are separate sets of identifiers. ImageFormatBMP differs from
// EncoderBmp, so an image's raw format has to be mapped to an encoder before saving, not passed
// on.
inline constexpr TkvGUID ImageFormatMemoryBMP{
    0x6B7A0020, 0x4D42, 0x4D50, {'k', 'v', 'm', 'b', 'm', 'p', 0, 0}};
inline constexpr TkvGUID ImageFormatBMP{
    0x6B7A0021, 0x4D42, 0x5020, {'k', 'v', 'b', 'm', 'p', 0, 0, 0}};
inline constexpr TkvGUID ImageFormatEMF{
    0x6B7A0022, 0x4D45, 0x4620, {'k', 'v', 'e', 'm', 'f', 0, 0, 0}};
inline constexpr TkvGUID ImageFormatJPEG{
    0x6B7A0023, 0x504A, 0x4745, {'k', 'v', 'j', 'p', 'e', 'g', 0, 0}};
inline constexpr TkvGUID ImageFormatPNG{
    0x6B7A0024, 0x4E50, 0x2047, {'k', 'v', 'p', 'n', 'g', 0, 0, 0}};
inline constexpr TkvGUID ImageFormatWMF{
    0x6B7A0025, 0x4D57, 0x4620, {'k', 'v', 'w', 'm', 'f', 0, 0, 0}};
// TkvGUID defines no equality operator, so identifiers are compared through this function. The
// number fields decide first, and the eight bytes are looked at just when all three agree.
inline bool SameGUID(const TkvGUID& A, const TkvGUID& B) {
  if (A.D1 != B.D1 || A.D2 != B.D2 || A.D3 != B.D3) return false;
  for (int i = 0; i < 8; ++i)
    if (A.D4[i] != B.D4[i]) return false;
  return true;
}
// Quarter turns clockwise in the low two bits, then a mirror across the vertical axis.
enum RotateFlipType : int32_t {
  // The value splits as turns = value & 3 and mirror = value & 4, so 7 is three quarter turns,
  // then a mirror. Odd values swap width and height. A top-to-bottom flip has no name of its own:
  // it is Rotate180FlipX, as the half turn negates both axes and the mirror restores x.
  RotateNoneFlipNone = 0,
  Rotate90FlipNone = 1,
  Rotate180FlipNone = 2,
  Rotate270FlipNone = 3,
  RotateNoneFlipX = 4,
  Rotate90FlipX = 5,
  Rotate180FlipX = 6,
  Rotate270FlipX = 7
};

// A new matrix is all zeros, not the identity; set the five diagonal entries to 1 before changing
// single coefficients, or the other channels are lost.
struct ColorMatrix {
  float m[5][5] = {};
};
struct ColorMap {
  uint32_t ColorOld = 0;
  uint32_t ColorNew = 0;
};
using PColorMap = ColorMap*;
// A header for a block of variable length. Copying the struct by value takes along just the first
// entry, so a palette has to be copied as a whole block.
struct ColorPalette {
  uint32_t Flags = 0;
  uint32_t Count = 0;
  // First of Count colours lying one after another. The block needs 8 + Count * 4 bytes, so 256
  // colours take 1032; sizeof covers a single entry.
  uint32_t Entries[1] = {};
};
using PColorPalette = ColorPalette*;
// The length counts bytes at value, not elements, and type_ tells how to read them. Copies of the
// record share the same pointer.
struct PropertyItem {
  uint32_t id = 0;
  uint32_t length = 0;
  uint16_t type_ = 0;
  void* value = nullptr;
};
// A setting handed to an encoder: its identifier and values of one type.
enum EncoderParameterValueType : uint32_t {
  EncoderParameterValueTypeByte = 1,
  EncoderParameterValueTypeASCII = 2,
  EncoderParameterValueTypeShort = 3,
  EncoderParameterValueTypeLong = 4,
  EncoderParameterValueTypeRational = 5,
  EncoderParameterValueTypeLongRange = 6,
  EncoderParameterValueTypeUndefined = 7,
  EncoderParameterValueTypeRationalRange = 8
};
// For a JPEG quality of 90, Guid is EncoderQuality, NumberOfValues is 1, Type is
// EncoderParameterValueTypeLong and Value points at a long holding 90. That variable must outlive
// the call that reads it.
struct EncoderParameter {
  TkvGUID Guid;
  uint32_t NumberOfValues = 0;
  uint32_t Type = 0;
  void* Value = nullptr;
};
// One parameter fits in place; more need a larger block, as with ColorPalette. Count starts at 0,
// so filling Parameter[0] is not enough without setting Count to 1.
struct EncoderParameters {
  uint32_t Count = 0;
  EncoderParameter Parameter[1];
};
// Flags combine as bits, NoWrap | NoClip being 0x5000. The result of | is an integer and needs a
// cast back to this type.
enum StringFormatFlags : int32_t {
  StringFormatFlagsDirectionRightToLeft = 0x0001,
  StringFormatFlagsDirectionVertical = 0x0002,
  StringFormatFlagsNoFitBlackBox = 0x0004,
  StringFormatFlagsDisplayFormatControl = 0x0020,
  StringFormatFlagsNoFontFallback = 0x0400,
  StringFormatFlagsMeasureTrailingSpaces = 0x0800,
  StringFormatFlagsNoWrap = 0x1000,
  StringFormatFlagsLineLimit = 0x2000,
  StringFormatFlagsNoClip = 0x4000
};
enum DriverStringOptions : int32_t {
  DriverStringOptionsCmapLookup = 1,
  DriverStringOptionsVertical = 2,
  DriverStringOptionsRealizedAdvance = 4,
  DriverStringOptionsLimitSubpixel = 8
};
// At most this many character ranges are measured at once.
constexpr int32_t MaxCharacterRanges = 32;
// Covers First up to but not including First + Length: First 3 with Length 4 means positions 3 to
// 6.
struct TCharacterRange {
  int32_t First = 0;
  int32_t Length = 0;
};

// The header of a device-independent bitmap block; the colour table follows it in memory.
struct TBitmapInfoHeader {
  // Equals the size of this header, 40 bytes, and tells a reader where the colour table begins.
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  // The sign carries the row order: positive means the bottom row is stored first, negative the
  // top row first. Take the absolute value before using it as a size.
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  // Rows are padded to four bytes, so a row takes (biWidth * biBitCount + 31) / 32 * 4 bytes: 3
  // pixels of 24 bits give 103 / 32 = 3, hence 12 bytes rather than 9.
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  // Zero means a full table for depths up to 8 bits, so 256 entries at 8 bits, not an empty one.
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

// The enhanced-metafile header without its optional tail (88 bytes).
struct TRectL {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct ENHMETAHEADER3 {
  uint32_t iType = 0;
  uint32_t nSize = 0;
  // Because the edges are inclusive, the width is Right - Left + 1: 0 to 99 is 100 pixels.
  TRectL rclBounds; // device pixels of the reference device, inclusive
  TRectL rclFrame;  // 0.01 mm
  uint32_t dSignature = 0;
  uint32_t nVersion = 0;
  uint32_t nBytes = 0;
  uint32_t nRecords = 0;
  uint16_t nHandles = 0;
  uint16_t sReserved = 0;
  uint32_t nDescription = 0;
  uint32_t offDescription = 0;
  uint32_t nPalEntries = 0;
  // Together with szlMillimeters this gives the resolution: 1920 pixels over 508 mm is 1920 * 25.4
  // / 508 = 96 per inch. Both start at zero, so check the millimetres before dividing.
  int32_t szlDevice[2] = {};      // reference device pixels
  int32_t szlMillimeters[2] = {}; // reference device millimetres
};
// The layout must match the stored header byte for byte; a field added or widened stops the build
// here.
static_assert(sizeof(ENHMETAHEADER3) == 88);
// The classic metafile header.
#pragma pack(push, 2)
struct TMetaHeader {
  // Packing to two bytes puts mtSize at offset 6 and makes the header 18 bytes; natural alignment
  // would move it to 8 and grow the struct to 24.
  uint16_t mtType = 0, mtHeaderSize = 0, mtVersion = 0;
  uint32_t mtSize = 0;
  uint16_t mtNoObjects = 0;
  uint32_t mtMaxRecord = 0;
  uint16_t mtNoParameters = 0;
};
#pragma pack(pop)
#pragma pack(push, 1)
// The placeable header of a classic metafile file: the picture's box and units per inch.
struct WmfPlaceableFileHeader {
  uint32_t Key = 0;
  uint16_t Hmf = 0;
  int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  // Divides the box into inches: a box 2880 units wide at 1440 per inch is 2 inches. It starts at
  // zero, so check it before dividing.
  uint16_t Inch = 0;
  uint32_t Reserved = 0;
  // Ends the 22-byte header; without the packing, two bytes of padding would follow and reading by
  // sizeof would run into the next header.
  uint16_t Checksum = 0;
};
#pragma pack(pop)
union TMetafileHeaderEx {
  // The members have default values, so the union gets no usable default constructor by itself and
  // MetafileHeaderRecord could not be created without this one. It makes the larger EmfHeader the
  // active member, zeroed.
  TMetafileHeaderEx() : EmfHeader() {}
  TMetaHeader WmfHeader;
  ENHMETAHEADER3 EmfHeader;
};
// What the layer reports of a metafile: kind, size, resolution, bounds in device pixels and the
// header of the file.
struct MetafileHeaderRecord {
  // The union in Header does not record which member is in use, so look at this kind before
  // reading it.
  MetafileType Type_ = MetafileTypeInvalid;
  uint32_t Size = 0;
  uint32_t Version = 0;
  uint32_t EmfPlusFlags = 0;
  float DpiX = 0, DpiY = 0;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  TMetafileHeaderEx Header;
  int32_t EmfPlusHeaderSize = 0;
  int32_t LogicalDpiX = 0, LogicalDpiY = 0;
};
