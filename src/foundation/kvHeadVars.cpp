/*
 * Holds the preset header variable sets and the function that fills a header from them. One
 * constexpr builder makes both constant sets, so a field added there reaches both.
 * InitHeadVarStruct always copies the metric set and, on request, overwrites its size fields for a
 * drawing in smaller units.
 */
#include "foundation/kvHeadVars.h"

namespace {

// The metric header differs from the imperial one in its sizes and units only.
constexpr TkvHeadVarStruct MakeHeadVarStruct(bool M) {
  // Designated initialisers must follow the declaration order of TkvHeadVarStruct and TkvDimStyle,
  // so a new field goes to the same place in both.
  return TkvHeadVarStruct{
      .CEColor = {acIndexColor, 256, {}},
      .CLayer = "0",
      .CELType = "BYLAYER",
      .CELTScale = 1.0,
      .CELWeight = -1.0,
      .CodePage = 0,
      .DimStyle = "STANDARD",
      .DimTextStyle = "STANDARD",
      .DimProps =
          {
              .Alt = false,
              .AltF = 1.0,
              .APost = {},
              .Asz = M ? 2.5 : 0.18,
              .Sah = false,
              .Arrows = {0, 0, 0, 0},
              .Cen = 0.09,
              .ClrD = {acIndexColor, 0, {}},
              .ClrE = {acIndexColor, 0, {}},
              .ClrT = {acIndexColor, 0, {}},
              .SD1 = false,
              .SD2 = false,
              .SE1 = false,
              .SE2 = false,
              .Dec = M ? 2 : 4,
              .Exe = M ? 2.5 : 0.18,
              .Exo = M ? 0.868 : 0.0625,
              .Gap = M ? 0.868 : 0.0625,
              .LFac = 1.0,
              .LwD = -1.0,
              .LwE = -1.0,
              .Post = {},
              .Scale = 1.0,
              .Tad = 0,
              .Tih = !M,
              .Tix = 0,
              .Toh = !M,
              .Txt = M ? 2.5 : 0.18,
              .DSep = ',',
          },
      .ExtMim = {0, 0, 0},
      .ExtMax = {0, 0, 0},
      .TextStyle = "STANDARD",
      .FilletRadius = 0.5,
      .InsUnits = M ? 6 : 4,
      .LTScale = 1.0,
      .Measurement = M,
      .PointDisplayMode = 0,
      .PointDisplaySize = 0.0,
      .TextSize = M ? 2.5 : 0.18,
      .TileMode = 1,
      .UCSORG = {0, 0, 0},
      .UCSXDir = {1, 0, 0},
      .UCSYDir = {0, 1, 0},
      .Version = acR09,
      .InsBase = {0, 0, 0},
      .AttMode = attNormal,
  };
}

} // namespace

// Constant-initialised, so that they are valid before any code runs.
KV_CONSTINIT_STRING const TkvHeadVarStruct DefaultHeadVarStruct = MakeHeadVarStruct(false);
KV_CONSTINIT_STRING const TkvHeadVarStruct MetricHeadVarStruct = MakeHeadVarStruct(true);

// Holds the member defaults, zeros and empty texts for the most part, until it is filled; code
// that runs earlier sees those.
TkvHeadVarStruct SampleHeadVarStruct;

// Every field of AHead is replaced, so earlier settings are lost. With AMetric false the result is
// still the metric set, not DefaultHeadVarStruct.
void InitHeadVarStruct(bool AMetric, TkvHeadVarStruct& AHead) {
  AHead = MetricHeadVarStruct;
  if (!AMetric) return;
  AHead.CELTScale = 1000;
  AHead.FilletRadius = 250;
  AHead.TextSize = 250;
  AHead.InsUnits = 4;
  AHead.PointDisplaySize = 50;
  // Measured lengths are shown a thousand times smaller, so 2500 drawing units read as 2.5.
  AHead.DimProps.LFac = 0.001;
  // Copied from TextSize, which therefore has to be set first.
  AHead.DimProps.Txt = AHead.TextSize;
  AHead.DimProps.Asz = 250;
  AHead.DimProps.Exe = 250;
  AHead.DimProps.Exo = 80;
  AHead.DimProps.Gap = 80;
}
