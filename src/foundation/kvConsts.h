#pragma once
// The vocabulary of the engine: geometry records, shared enumerations and records, typed
// constants, engine-wide settings, tables and the small routines that build and test records.
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/kvColorPalette.h"
#include "foundation/kvConstsEnums.h"
#include "foundation/kvConstsFree.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvConstsTexts.h"
#include "foundation/kvHeadVars.h"
#include "foundation/kvRecords.h"
#include "platform/Types.h"

// Colour values outside every index and RGB range, standing for index colours.
constexpr TColor ColorSentinelDefault = 0x1FFFFFFF; // no colour: the default foreground pen
constexpr TColor ColorSentinelByLayer = 0x2FFFFFFF; // also "not resolved yet" at a walk's top
constexpr TColor ColorSentinelByBlock = 0x3FFFFFFF;

constexpr double MaxDouble = 1.7976931348623157e308;

// Typed constants.
inline constexpr TFMatrix IdentityMatrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
inline constexpr TFMatrix MirrorYMatrix{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 0}};
inline constexpr TFPoint ZeroFPoint{0, 0, 0};
inline constexpr TF2DPoint ZeroF2DPoint{0, 0};
inline constexpr TFPoint OneFPoint{1, 1, 1};
inline constexpr TFPoint XAxisFPoint{1, 0, 0};
inline constexpr TFPoint YAxisFPoint{0, 1, 0};
inline constexpr TFPoint ZAxisFPoint{0, 0, 1};
inline constexpr TFPoint DefaultExtrusion{0, 0, 1};
inline constexpr TFPoint BadFPoint{MaxDouble, MaxDouble, MaxDouble};
inline constexpr TFRect BadFRect{1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
inline constexpr TF2DRect BadF2DRect{1e20, -1e20, -1e20, 1e20};
inline constexpr TRect BadIntRect{32767, 32767, -32767, -32767};
inline constexpr TRect BadIntRectLarge{134217727, 134217727, -134217727, -134217727};
// The single-precision bit pattern $D6AAAA00 read as a coordinate.
inline constexpr double UndefinedCoord = double(std::bit_cast<float>(uint32_t(0xD6AAAA00)));
inline constexpr TFPoint UndefinedFPoint{UndefinedCoord, UndefinedCoord, 0};
inline constexpr double RadToDegFactor = 57.29577951308232;
inline constexpr double DegToRadFactor = 0.017453292519943295;
inline constexpr double Fixed16Scale = 1.0 / 65536.0;
inline constexpr double Fixed32Scale = 1.0 / 4294967296.0;
inline constexpr double ZoomInFactor = 1.25;
inline constexpr double ZoomOutFactor = 0.8;

extern const TkvColorCAD ColorCADConsts[6];
extern const TGUID EngineModuleGuid;

inline constexpr std::array<std::string_view, 11> DWGVersionNames{
    "acR09",   "acR10",   "acR11",   "acR12",   "acR13",  "acR14",
    "acR2000", "acR2004", "acR2007", "acR2010", "acR2013"};

// The two page setups a plot-settings object starts from: on construction, and on a reset
// (an A4 sheet).
extern const TkvPlotSettingsData DefaultPlotSettingsData;
extern const TkvPlotSettingsData ResetPlotSettingsData;

// Engine-wide settings, read by every new document.
extern int32_t NumberOfPartsInCircleValue;
extern int32_t NumberOfPartsInSplineValue;
extern bool UseACADSupportPaths;
extern bool DefaultUseSHXFonts;
extern std::string SHXSearchPaths;
extern std::string SHXDefaultPath;
extern std::string SHXDefaultFont;
extern bool UseGDIPlusImages;
extern bool LoadPreviewOnly;
extern bool KeepSourceStream;

// Told of engine operations through DoLogOperation; nothing in the engine creates the list.
class TkvLogListener {
public:
  virtual ~TkvLogListener() = default;
  virtual void LogOperation(const TkvLogParam& AParam) = 0;
};
extern std::unique_ptr<std::vector<std::unique_ptr<TkvLogListener>>> LogListeners;

// DXF group-code value kinds, indexed by group code + 5 for the codes -5..1071.
enum : uint8_t { gckNone = 0, gckInteger = 1, gckFloat = 2, gckText = 4, gckHandle = 8 };
constexpr int GroupCodeKindsFirst = -5;
constexpr int GroupCodeKindsLast = 1071;
extern const std::array<uint8_t, 1077> GroupCodeKinds;
// The kind of a group code; 0 outside the table. Inline: asked several times per group read.
inline uint8_t GroupCodeKind(int ACode) {
  const unsigned I = unsigned(ACode - GroupCodeKindsFirst);
  return I < GroupCodeKinds.size() ? GroupCodeKinds[I] : uint8_t(gckNone);
}

// The XML property table: entry 0 is empty, 214 stands for a registered class name.
struct TkvXMLPropertyInfo {
  std::string_view Name;
  TkvDataType DataType;
  std::string_view Description;
};
constexpr int XMLPropertyCount = 215;
constexpr uint8_t XMLClassNameId = 214;
extern const std::array<TkvXMLPropertyInfo, XMLPropertyCount> XMLPropertyTable;

struct TkvDataTypeInfo {
  std::string_view Name;
  std::string_view Description;
};
extern const std::array<TkvDataTypeInfo, 31> DataTypeNames;

// Makers and converters.
constexpr TFPoint MakeFPoint(double X, double Y, double Z = 0) {
  return {X, Y, Z};
}
constexpr TF2DPoint MakeF2DPoint(double X, double Y) {
  return {X, Y};
}
constexpr TF2DPoint CopyF2DPoint(const TF2DPoint& P) {
  return P;
}
constexpr TFPoint F2DPointToFPoint(const TF2DPoint& P) {
  return {P.X, P.Y, 0};
}
constexpr TF2DPoint TPointToF2DPoint(const TPoint& P) {
  return {double(P.X), double(P.Y)};
}
constexpr TFPoint TPointToFPoint(const TPoint& P) {
  return {double(P.X), double(P.Y), 0};
}
constexpr TF2DRect MakeF2DRect(double Left, double Top, double Right, double Bottom) {
  return {Left, Top, Right, Bottom};
}
constexpr TFRect MakeFRect(double Left, double Top, double Z1, double Right, double Bottom,
                           double Z2) {
  return {Left, Top, Z1, Right, Bottom, Z2};
}
constexpr TFRect MakeFRect2D(double Left, double Top, double Right, double Bottom) {
  return {Left, Top, 0, Right, Bottom, 0};
}
constexpr TFRect MakeFRectByPoints(const TFPoint& TopLeft, const TFPoint& BottomRight) {
  return {TopLeft.X, TopLeft.Y, TopLeft.Z, BottomRight.X, BottomRight.Y, BottomRight.Z};
}
constexpr TF2DRect FRectToF2DRect(const TFRect& R) {
  return {R.Left, R.Top, R.Right, R.Bottom};
}
constexpr TFRect F2DRectToFRect(const TF2DRect& R) {
  return {R.Left, R.Top, 0, R.Right, R.Bottom, 0};
}
constexpr TkvLine MakeLine(const TFPoint& P1, const TFPoint& P2) {
  return {P1, P2};
}
constexpr TkvViewBox MakeViewBox(double X, double Y, double Width, double Height) {
  return {0, X, Y, Width, Height};
}
// Heap points for callbacks that hand out pointers; the caller deletes them.
TFPoint* NewFPoint(double X, double Y, double Z);
TFPoint* NewFPoint2D(double X, double Y);
inline void GetBadRect(TFRect& R) {
  R = BadFRect;
}
inline void SetBadPoint(TFPoint& P) {
  P = BadFPoint;
}
constexpr double GetMaxDouble() {
  return MaxDouble;
}

// Tolerance predicates; an Eps of exactly 0 means 1e-9.
bool IsZeroEps(double Value, double Eps);
bool FPointsEqual(const TFPoint& A, const TFPoint& B, double Eps);
bool IsEqualRelative(double A, double B, double Tol);
bool IsEqualRelativeExt(long double A, long double B, long double Tol);
// 0 when the squared distance is at most Eps.
double DistanceFPoint(const TFPoint& A, const TFPoint& B, double Eps);

// Small helpers.
void SwapInts(int32_t& A, int32_t& B);
void SwapCardinals(uint32_t& A, uint32_t& B);
std::string AddTrailingBackslash(const std::string& S);
TkvAttributeMode IntToAttributeMode(int32_t I);
TkvPlotRotation IntToPlotRotation(int32_t I);
constexpr uint8_t ByteToArrowType(uint8_t B) {
  return B;
}
constexpr uint8_t ArrowTypeToByte(uint8_t B) {
  return (B == 255 || B <= 20) ? B : 0;
}
void GetXDataAppName(std::string& S);
void DoLogOperation(const TkvLogParam& AParam);

// Engine settings.
int32_t GetDefaultNumberOfPartsInCircle();
int32_t GetDefaultNumberOfPartsInSpline();
void SetDefaultNumberOfPartsInCircle(int32_t V);
void SetDefaultNumberOfPartsInSpline(int32_t V);

// The process-wide decimal separator of number text. Text readers and writers bracket their work
// with SetDecimalSeparator('.') and restore the saved value in a guaranteed clean-up step.
char GetDecimalSeparator();
// Returns the previous separator.
char SetDecimalSeparator(char C);

// 0 for "*MODEL_SPACE", 1 for "*PAPER_SPACE", n + 2 for "*PAPER_SPACEn", -1 otherwise.
int32_t GetLayoutIndexByName(std::string_view Name);
// 0 with AVer set; 1 not a version text, 2 older unknown, 3 newer unknown, 255 read error.
uint8_t DWGVersionByACADVER(std::string_view AVersion, TkvDWGVersion& AVer);
// 1..213 in the XML property table, 0 when empty or unknown.
uint8_t GetXMLIdByName(std::string_view Name);

// Fills the tables and variables of this module; called once from kvInitialize.
void kvConstsInitialize();
