#include "foundation/kvHeadVars.h"

// Constant-initialised, so that they are valid before any code runs.
constinit const TkvHeadVarStruct DefaultHeadVarStruct{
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
            .Asz = 0.18,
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
            .Dec = 4,
            .Exe = 0.18,
            .Exo = 0.0625,
            .Gap = 0.0625,
            .LFac = 1.0,
            .LwD = -1.0,
            .LwE = -1.0,
            .Post = {},
            .Scale = 1.0,
            .Tad = 0,
            .Tih = true,
            .Tix = 0,
            .Toh = true,
            .Txt = 0.18,
        },
    .ExtMim = {0, 0, 0},
    .ExtMax = {0, 0, 0},
    .TextStyle = "STANDARD",
    .FilletRadius = 0.5,
    .InsUnits = 4,
    .LTScale = 1.0,
    .Measurement = false,
    .PointDisplayMode = 0,
    .PointDisplaySize = 0.0,
    .TextSize = 0.18,
    .TileMode = 1,
    .UCSORG = {0, 0, 0},
    .UCSXDir = {1, 0, 0},
    .UCSYDir = {0, 1, 0},
    .Version = acR09,
    .InsBase = {0, 0, 0},
    .AttMode = attNormal,
};

constinit const TkvHeadVarStruct MetricHeadVarStruct{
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
            .Asz = 2.5,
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
            .Dec = 2,
            .Exe = 2.5,
            .Exo = 0.868,
            .Gap = 0.868,
            .LFac = 1.0,
            .LwD = -1.0,
            .LwE = -1.0,
            .Post = {},
            .Scale = 1.0,
            .Tad = 0,
            .Tih = false,
            .Tix = 0,
            .Toh = false,
            .Txt = 2.5,
        },
    .ExtMim = {0, 0, 0},
    .ExtMax = {0, 0, 0},
    .TextStyle = "STANDARD",
    .FilletRadius = 0.5,
    .InsUnits = 6,
    .LTScale = 1.0,
    .Measurement = true,
    .PointDisplayMode = 0,
    .PointDisplaySize = 0.0,
    .TextSize = 2.5,
    .TileMode = 1,
    .UCSORG = {0, 0, 0},
    .UCSXDir = {1, 0, 0},
    .UCSYDir = {0, 1, 0},
    .Version = acR09,
    .InsBase = {0, 0, 0},
    .AttMode = attNormal,
};

TkvHeadVarStruct SampleHeadVarStruct;

void InitHeadVarStruct(bool AMetric, TkvHeadVarStruct& AHead) {
  AHead = MetricHeadVarStruct;
  if (!AMetric) return;
  AHead.CELTScale = 1000;
  AHead.FilletRadius = 250;
  AHead.TextSize = 250;
  AHead.InsUnits = 4;
  AHead.PointDisplaySize = 50;
  AHead.DimProps.LFac = 0.001;
  AHead.DimProps.Txt = AHead.TextSize;
  AHead.DimProps.Asz = 250;
  AHead.DimProps.Exe = 250;
  AHead.DimProps.Exo = 80;
  AHead.DimProps.Gap = 80;
}
