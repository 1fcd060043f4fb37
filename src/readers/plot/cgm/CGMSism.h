#pragma once
// Seismic sections of two generalized drawing primitives: -4 sets the display parameters, -5
// carries one trace, drawn as a wiggle line, variable-area fills and colour bands made of flat
// entities in the picture's current block.
#include <cstdint>
#include <vector>

#include "foundation/kvConsts.h"
#include "foundation/kvRecords.h"
#include "readers/plot/cgm/CGMTypes.h"

class TkvCGMImage;
class TkvDXFBlock;
class TkvFlatPoly;
class TkvFlatHatch;

class TkvSism {
public:
  explicit TkvSism(TkvCGMImage* AImage);
  ~TkvSism();
  TkvSism(const TkvSism&) = delete;
  TkvSism& operator=(const TkvSism&) = delete;

  // The block that was current when this object was made.
  TkvDXFBlock* GetActiveSection() const { return FActiveSection; }
  // The trace count and samples go; the wiggle line set stays.
  void Clear();
  // The rest of a -4 element.
  void ReadTraceParameters();
  // The rest of a -5 element: one trace, drawn.
  void ReadTrace();
  int32_t GetTrace() const { return FTrace; }

  // The Y at which the line from sample I to sample I + 1 reaches AValue.
  double CrossingY(int32_t I, double AValue) const;

private:
  double SampleY(int32_t I) const;
  double BaseX() const;
  void DrawWiggle();
  void DrawVariableArea(int32_t ABit);
  void DrawColorBands();
  void NewFlatHatch(const TkvColorCAD& AColor);
  void AddFillPolygon(const TFPoint* APoints, int32_t ACount, const TkvColorCAD& AColor,
                      bool APairs);
  TkvColorCAD SampleColor(int32_t I) const;

  TkvCGMImage* FImage;
  TkvDXFBlock* FActiveSection;
  TFPoint FTraceStartPoint, FBaseDirection, FAmpDirection, FTraceDirection;
  double FBaseScaleFactor = 0, FAmplitudeScaleFactor = 0, FTraceStepFactor = 0;
  double FVAOffset = 0;
  double FPositiveClippingLimit = 0, FNegativeClippingLimit = 0;
  int32_t FTraceDisplayMode = 0;
  int32_t FSampleType = 0;
  int32_t FNumberOfSamples = 0;
  double FPositiveBackFillBoundary = 0, FNegativeBackFillBoundary = 0;
  int32_t FWiggleTraceModulus = 0, FNullColorIndex = 0, FNumberTracesPerLocation = 0;
  std::vector<double> FSampleD;
  std::vector<TkvCgmColor> FCoind;    // empty unless the samples carry colours
  TkvFlatPoly* FFlatPoly = nullptr;   // the block owns it
  TkvFlatHatch* FFlatHatch = nullptr; // the block owns it
  TFRect FFlatHatchBox = BadFRect;
  int32_t FFlatHatchCount = 0;
  int32_t FFlatHatchSumCounts = 0;
  int32_t FTrace = 0;
};
