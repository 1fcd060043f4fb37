/*
 * Defines plain value records that carry geometry, plot settings, versions, snap results and log
 * data between subsystems. Their own numbers, flags and pointers start at zero, false or null, so
 * a fresh record is in a known state before it is filled. None has a destructor, so the raw
 * pointers in some of them are borrowed: whoever fills the record keeps the object alive and frees
 * it. Two records also pack their bytes into one integer and back, using shifts instead of
 * overlaid memory, so the result does not depend on the host's byte order.
 */
#pragma once
// The small records that subsystems hand to each other.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvRecords.h"
#include "platform/Types.h"

// Compile-time initialisation of objects holding std::string. Clang before 15 cannot evaluate
// the standard library's strings at compile time; there these are initialised at start-up.
#if defined(__clang__) && __clang_major__ < 15
#define KV_CONSTINIT_STRING
#else
// With constinit the compiler rejects an initialiser that it cannot evaluate at compile time, so
// such an object is ready before any start-up code reads it.
#define KV_CONSTINIT_STRING constinit
#endif

// A forward declaration is enough because TSnapData holds only pointers to it.
class TkvDXFEntity;

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
};

struct TkvArcR {
  TFPoint Center;
  double Radius = 0;
  double AngleS = 0; // degrees
  double AngleE = 0;
};

struct TkvViewBox {
  uint8_t Mode = 0;
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;
  constexpr TF2DPoint Point() const { return {X, Y}; }
  constexpr TF2DPoint Size() const { return {Width, Height}; }
  // Compares the doubles exactly, without a tolerance, and includes Mode.
  friend constexpr bool operator==(const TkvViewBox&, const TkvViewBox&) = default;
};

struct TkvLineState {
  TFPoint Point1;
  TFPoint Point2;
  int32_t State = 0;
};

struct TkvClipping {
  int32_t ClipMode = 0;
  TFRect ClipRect;
};

struct TkvPlotScale {
  // Both parts start at 0, so the scale must be filled in, or the divisor tested, before dividing.
  double Numerator = 0;
  double Denomenator = 0;
};

struct TkvVersion {
  int32_t Major = 0;
  int32_t Minor = 0;
  friend constexpr bool operator==(const TkvVersion&, const TkvVersion&) = default;
};

// Four bytes that are also read as two words or one integer (little-endian).
struct TkvParametrs {
  uint8_t Param1 = 0;
  uint8_t Param2 = 0;
  uint8_t Param3 = 0;
  uint8_t Param4 = 0;
  constexpr uint16_t FirstTwoParams() const { return uint16_t(Param1 | (Param2 << 8)); }
  constexpr uint16_t LastTwoParams() const { return uint16_t(Param3 | (Param4 << 8)); }
  // Param1 is the lowest byte: 1, 2, 3, 4 give the words 0x0201 and 0x0403 and the integer
  // 0x04030201. The words are widened to unsigned before the shift so that a high bit in Param4
  // cannot disturb the result.
  constexpr int32_t Parametrs() const {
    return int32_t(uint32_t(FirstTwoParams()) | (uint32_t(LastTwoParams()) << 16));
  }
  // The inverse of Parametrs(). Going through uint32_t keeps the bits of negative values: -2 is
  // stored as FE FF FF FF and reads back as -2.
  constexpr void SetParametrs(int32_t V) {
    const auto U = uint32_t(V);
    Param1 = uint8_t(U);
    Param2 = uint8_t(U >> 8);
    Param3 = uint8_t(U >> 16);
    Param4 = uint8_t(U >> 24);
  }
};

// Arrow kinds of a dimension style: common, first, second, leader.
struct TkvArrows {
  uint8_t Blk = 0;
  uint8_t Blk1 = 0;
  uint8_t Blk2 = 0;
  uint8_t LrBlk = 0;
  // Returns a reference, so a kind can be assigned by index. Any index other than 0, 1 or 2
  // reaches LrBlk, negative ones included.
  constexpr uint8_t& Blks(int I) { return I == 0 ? Blk : I == 1 ? Blk1 : I == 2 ? Blk2 : LrBlk; }
  constexpr uint8_t Blks(int I) const {
    return I == 0 ? Blk : I == 1 ? Blk1 : I == 2 ? Blk2 : LrBlk;
  }
  friend constexpr bool operator==(const TkvArrows&, const TkvArrows&) = default;
};

struct TkvEntClass {
  TkvGroupType EG = gtCAD;
  TkvEntityTypeEx ET;
  // Both bytes as one word, group in the low byte.
  constexpr uint16_t Id() const { return uint16_t(EG | (ET.Val << 8)); }
  // Undoes Id(): gtBTI (1) with btiElement (6) packs to 0x0601, and 0x0601 splits back into the
  // same pair. Neither byte is checked against the known groups or kinds.
  constexpr void SetId(uint16_t V) {
    EG = TkvGroupType(V & 0xFF);
    ET.Val = uint8_t(V >> 8);
  }
  friend constexpr bool operator==(const TkvEntClass&, const TkvEntClass&) = default;
};

struct TkvFontParams {
  double Above = 0;
  double Below = 0;
  double Width = 0;
  double Height = 0;
  double Left = 0;
  double Bottom = 0;
  double Right = 0;
  double Top = 0;
  double After = 0;
  double DY = 0;
  double DX = 0;
};

struct TkvHashItem {
  uint64_t HashCode = 0;
  void* Data = nullptr;
};
using PkvHashItem = TkvHashItem*;

struct TkvHTTPProxyInfo {
  std::string ProxyHost;
  int32_t ProxyPort = 0;
  bool ProxyNeedPass = false;
  std::string ProxyUser;
  std::string ProxyPass;
};

struct TkvImageProperties {
  TF2DPoint DPI;
  TPoint Size;
};

struct TkvDWGHandle {
  uint64_t Handle = 0;
  uint8_t Code = 0;
  // Code takes part too: two records with the same Handle but different codes are not equal.
  friend constexpr bool operator==(const TkvDWGHandle&, const TkvDWGHandle&) = default;
};

struct TkvInt64 {
  int32_t Lo = 0;
  int32_t Hi = 0;
};

struct TkvCustomSelectMode {
  TkvEntityModes Mode;
  TColor Color = 0;
  int32_t LineWidth = 0;
  uint8_t PenStyle = 0; // ordinal of the platform pen style
};

struct TkvLogParam {
  TkvLogOperation Operation = loOtherAction;
  uint64_t Id = 0;
  void* Obj = nullptr;
  std::string Info;
};

// Dimension values that override a style; InitFlags tells which of them are set.
struct TkvLittleHeadVarStruct {
  // A value of 0 below does not mean unset, since 0 can be a genuine override; test the flag
  // before using the field.
  TkvDimNameVals InitFlags;
  int32_t DimDec = 0;
  double DimLFac = 0;
  double DimTxt = 0;
  uint8_t DimTextAlign = 0;
  TkvColorCAD DimClrT;
  double DimGap = 0;
};

struct TkvPlotSettingsData {
  // The defaults are the zero ordinals: inches, no rotation, last screen display. Both parts of
  // the custom print scale start at 0 as well, so they cannot be divided until set.
  std::string PageSetupName{};
  std::string PrintOrConfigName{};
  TkvPlotLayoutFlags PlotLayoutFlags{};
  TkvPlotPaperUnits PlotPaperUnits = ppuInches;
  uint8_t StandardScaleType = 0;
  double NumeratorOfCustomPrintScale = 0;
  double DenominatorOfCustomPrintScale = 0;
  std::string PaperSize{};
  std::string PlotViewName{};
  TF2DRect UnprintableMargin{};
  TF2DPoint PlotPaperSize{};
  TF2DPoint PlotOrigin{};
  TF2DPoint PlotWindowAreaMin{};
  TF2DPoint PlotWindowAreaMax{};
  TkvPlotRotation PlotRotation = prNoRotation;
  TkvPlotType PlotType = ptLastScreenDisplay;
  std::string CurrentStyleSheet{};
  int32_t ShadePlotMode = 0;
  int32_t ShadePlotResolutionLevel = 0;
  int32_t ShadePlotCustomDPI = 0;
  double FloatingPointScaleFactor = 0;
  TF2DPoint PaperImageOrigin{};
};

struct TSnapData {
  // Null pointers mean that no entity was recorded. SnapType cannot show this, because its
  // default, osInsert, is also a real mode.
  TkvDXFEntity* Entity = nullptr;
  TkvDXFEntity* EntityIntersected = nullptr;
  uint8_t SnapMode = 0; // ordinal of the viewer's snap state
  TObjectSnapMode SnapType = osInsert;
  TFPoint CADPoint;
  TFPoint CADPointInUCS;
  TkvDXFEntity* Insert = nullptr;
};

struct TPaperFormat {
  std::string Name;
  int32_t Index = 0;
  TF2DPoint PaperSize;
  bool IsXMLFormat = false;
  TF2DRect Margins;
  TkvPlotPaperUnits Units = ppuInches;
};

struct TkvSATFileHeader {
  int32_t Version = 0;
  int32_t VersionOriginal = 0;
  int32_t TotalNumRecords = 0;
  int32_t CountNumOfEnt = 0;
  int32_t LeastSignBit = 0;
  std::string FileProducerInfo;
  double MillimetersByEachUnit = 0;
  double Resabs = 0;
  double Resnor = 0;
};

// Compares two items given by address: negative, zero or positive.
using TkvObjProcCompare = std::function<int32_t(const void* A, const void* B)>;
using TkvObjProcGetFPoint = std::function<TFPoint(const void* APointer)>;
using TkvObjProcBool = std::function<bool()>;
