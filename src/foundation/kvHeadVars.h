#pragma once
// The header variables of a drawing and their default sets.
#include <cstdint>
#include <string>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"

struct TkvDimStyle {
  bool Alt = false;
  double AltF = 0;
  std::string APost;
  double Asz = 0;
  bool Sah = false;
  TkvArrows Arrows;
  double Cen = 0;
  TkvColorCAD ClrD;
  TkvColorCAD ClrE;
  TkvColorCAD ClrT;
  bool SD1 = false;
  bool SD2 = false;
  bool SE1 = false;
  bool SE2 = false;
  int32_t Dec = 0;
  double Exe = 0;
  double Exo = 0;
  double Gap = 0;
  double LFac = 0;
  double LwD = 0;
  double LwE = 0;
  std::string Post;
  double Scale = 0;
  int32_t Tad = 0;
  bool Tih = false;
  int32_t Tix = 0;
  bool Toh = false;
  double Txt = 0;
  char DSep = ','; // DIMDSEP, the decimal separator of measurements
  friend bool operator==(const TkvDimStyle&, const TkvDimStyle&) = default;
};

struct TkvHeadVarStruct {
  TkvColorCAD CEColor;
  std::string CLayer;
  std::string CELType;
  double CELTScale = 0;
  double CELWeight = 0;
  int32_t CodePage = 0;
  std::string DimStyle;
  std::string DimTextStyle;
  TkvDimStyle DimProps;
  TFPoint ExtMim; // so spelled
  TFPoint ExtMax;
  std::string TextStyle;
  double FilletRadius = 0;
  int32_t InsUnits = 0;
  double LTScale = 0;
  bool Measurement = false;
  int32_t PointDisplayMode = 0;
  double PointDisplaySize = 0;
  double TextSize = 0;
  int32_t TileMode = 0;
  TFPoint UCSORG;
  TFPoint UCSXDir;
  TFPoint UCSYDir;
  uint8_t Version = 0; // a TkvDWGVersion ordinal
  TFPoint InsBase;
  TkvAttributeMode AttMode = attDisable;
  friend bool operator==(const TkvHeadVarStruct&, const TkvHeadVarStruct&) = default;
};

// The inch-based header every new document starts from.
extern const TkvHeadVarStruct DefaultHeadVarStruct;
extern const TkvHeadVarStruct MetricHeadVarStruct;
// The header of an entity sample without a document; filled at start-up.
extern TkvHeadVarStruct SampleHeadVarStruct;

// AHead := the metric header; AMetric then scales it to millimetre drawings.
void InitHeadVarStruct(bool AMetric, TkvHeadVarStruct& AHead);
