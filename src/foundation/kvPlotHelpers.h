#pragma once
// Plot settings' helpers: the layout flags as files keep them, the paper for a drawing, the plot
// scale and the screen the drawing is shown on.
#include "foundation/kvConsts.h"

#include <cstdint>
#include <string>

TkvPlotLayoutFlags IntToPlotLayoutFlags(int32_t AN);
int32_t PlotLayoutFlagsToInt(TkvPlotLayoutFlags AFlags);

// The paper for a drawing box: "A4", 210 x 297 mm, margins 3.2 mm (when AMargins is given).
void GetPaperFormatBySize(const TFRect& ARect, std::string& AName, TF2DRect* AMargins,
                          TF2DPoint& ASize);
// The custom plot scale (1, drawing units per paper unit) that fits the box on the paper.
void CalcPlotWindowArea(const TFRect& ARect, const TF2DRect& AMargins, const TF2DPoint& APaperSize,
                        bool ARotated, bool AMillimetres, TF2DPoint& AScale);
// The screen is a fixed 1920 x 1080 pixel display at 96 pixels per inch, 32 bits per pixel.
int32_t GetScreenDeviceCaps(int32_t AIndex);
double GetScreenMMPerPixel();
void GetScreenResolution(TPoint& ASize);
