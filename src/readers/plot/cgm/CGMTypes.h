#pragma once
// The enumerations and records of the CGM readers' state.
#include <cstdint>

enum TkvCgmIntPrecision : uint8_t {
  ip0,
  ipShortInt,
  ipByte,
  ipSmallInt,
  ipWord,
  ipInt24,
  ipInteger,
  ipCardinal
};
enum TkvCgmRealPrecision : uint8_t { rp0, rpSingle, rpDouble, rpFixed, rpFixed64 };
enum TkvCgmVDCType : uint8_t { vdcInteger, vdcReal };
enum TkvCgmScalingMode : uint8_t { smAbstract, smMetric };
enum TkvCgmColorMode : uint8_t { cmIndexed, cmDirect };
enum TkvCgmColorModel : uint8_t {
  cmlRGB,
  cmlCIELAB,
  cmlCIELUV,
  cmlCMYK,
  cmlRGBRelated,
  cmlReserved,
  cmlIndexes
};
enum TkvCgmWidthSpecMode : uint8_t { wsmAbsolute, wsmScaled, wsmFractional, wsmMM };
enum TkvCgmCharacterCodingAnnouncer : uint8_t { ccaBasic7, ccaBasic8, ccaExtended7, ccaExtended8 };
enum TkvCGMReaderType : uint8_t { crtUnknown, crtTxt, crtBin };
enum TkvCgmElementsList : uint8_t {
  elDrawing,
  elDrawingPlusControl,
  elVersion2,
  elExtendedPrimitives,
  elVersion2gksm,
  elVersion3,
  elVersion4
};
enum TkvCgmGroupElements : uint8_t { geNone, geLine, geMarker, geEdge, geText };
enum TkvTextPrecision : uint8_t { tpString, tpCharacter, tpStroke };
enum TkvCgmTextHorizontalAlignment : uint8_t {
  thaNormal,
  thaLeft,
  thaCentre,
  thaRight,
  thaContinuous
};
enum TkvCgmTextVerticalAlignment : uint8_t {
  tvaNormal,
  tvaTop,
  tvaCap,
  tvaHalf,
  tvaBase,
  tvaBottom,
  tvaContinuous
};
enum TkvCgmInteriorStyle : uint8_t {
  isHollow,
  isSolid,
  isPattern,
  isHatch,
  isEmpty,
  isPeometricPattern,
  isInterpolated
};

// Bytes of one value of each integer and real precision.
inline constexpr int32_t IntPrecisionByteCount[] = {2, 1, 1, 2, 2, 3, 4, 4};
inline constexpr int32_t RealPrecisionByteCount[] = {4, 4, 8, 4, 8};

// 1 ipByte, 2 ipWord, 3 ipInt24, 4 ipCardinal, anything else ip0.
constexpr TkvCgmIntPrecision ByteCountToIntPrecision(int32_t ACount) {
  switch (ACount) {
  case 1:
    return ipByte;
  case 2:
    return ipWord;
  case 3:
    return ipInt24;
  case 4:
    return ipCardinal;
  default:
    return ip0;
  }
}

// A colour as the file gives it: an index (first value) or the components of its model (R, G,
// B or C, M, Y, K; unsigned).
struct TkvCgmColor {
  TkvCgmColorModel Model = cmlIndexes;
  uint32_t Values[4] = {0, 0, 0, 0};

  static TkvCgmColor Index(uint32_t AIndex) {
    TkvCgmColor C;
    C.Values[0] = AIndex;
    return C;
  }
  bool operator==(const TkvCgmColor&) const = default;
};

struct TkvCgmColorScaledComponent {
  double Scale = 0;
  double Offset = 0;
};
