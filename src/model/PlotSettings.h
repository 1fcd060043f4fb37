#pragma once
// How a layout goes on paper: the page-setup record, and the sheet rectangles, scale factor and
// orientation derived from it. Every layout owns one; PLOTSETTINGS objects are instances too.
#include <cstdint>
#include <string>

#include "model/DXFTableItems.h"

class TkvDXFPlotSettings : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFPlotSettings)
public:
  void Init() override;
  // Also names the page setup.
  void SetName(const std::string& Value) override;
  void AssignEntity(const TkvDXFEntity* Source) override;

  // The record, for in-place filling and reading by readers and writers.
  TkvPlotSettingsData* GetPData() { return &FData; }
  const TkvPlotSettingsData& GetData() const { return FData; }
  // The record at ADefaultValue, or the reset default for nullptr.
  void ResetForDefaultValue(const TkvPlotSettingsData* ADefaultValue = nullptr);

  const std::string& GetPageSetupName() const { return FData.PageSetupName; }
  void SetPageSetupName(const std::string& Value) { SetName(Value); }
  const std::string& GetPrintOrConfigName() const { return FData.PrintOrConfigName; }
  void SetPrintOrConfigName(const std::string& V) { FData.PrintOrConfigName = V; }
  TkvPlotLayoutFlags GetPlotLayoutFlags() const { return FData.PlotLayoutFlags; }
  void SetPlotLayoutFlags(TkvPlotLayoutFlags V) { FData.PlotLayoutFlags = V; }
  TkvPlotPaperUnits GetPlotPaperUnits() const { return FData.PlotPaperUnits; }
  void SetPlotPaperUnits(TkvPlotPaperUnits V) { FData.PlotPaperUnits = V; }
  uint8_t GetStandardScaleType() const { return FData.StandardScaleType; }
  void SetStandardScaleType(uint8_t V) { FData.StandardScaleType = V; }
  double GetNumeratorOfCustomPrintScale() const { return FData.NumeratorOfCustomPrintScale; }
  void SetNumeratorOfCustomPrintScale(double V) { FData.NumeratorOfCustomPrintScale = V; }
  double GetDenominatorOfCustomPrintScale() const { return FData.DenominatorOfCustomPrintScale; }
  void SetDenominatorOfCustomPrintScale(double V) { FData.DenominatorOfCustomPrintScale = V; }
  const std::string& GetPaperSize() const { return FData.PaperSize; }
  void SetPaperSize(const std::string& V) { FData.PaperSize = V; }
  const std::string& GetPlotViewName() const { return FData.PlotViewName; }
  void SetPlotViewName(const std::string& V) { FData.PlotViewName = V; }
  const TF2DRect& GetUnprintableMargin() const { return FData.UnprintableMargin; }
  void SetUnprintableMargin(const TF2DRect& V) { FData.UnprintableMargin = V; }
  const TF2DPoint& GetPlotPaperSize() const { return FData.PlotPaperSize; }
  void SetPlotPaperSize(const TF2DPoint& V) { FData.PlotPaperSize = V; }
  const TF2DPoint& GetPlotOrigin() const { return FData.PlotOrigin; }
  void SetPlotOrigin(const TF2DPoint& V) { FData.PlotOrigin = V; }
  const TF2DPoint& GetPlotWindowAreaMin() const { return FData.PlotWindowAreaMin; }
  void SetPlotWindowAreaMin(const TF2DPoint& V) { FData.PlotWindowAreaMin = V; }
  const TF2DPoint& GetPlotWindowAreaMax() const { return FData.PlotWindowAreaMax; }
  void SetPlotWindowAreaMax(const TF2DPoint& V) { FData.PlotWindowAreaMax = V; }
  TkvPlotRotation GetPlotRotation() const { return FData.PlotRotation; }
  void SetPlotRotation(TkvPlotRotation V) { FData.PlotRotation = V; }
  TkvPlotType GetPlotType() const { return FData.PlotType; }
  void SetPlotType(TkvPlotType V) { FData.PlotType = V; }
  const std::string& GetCurrentStyleSheet() const { return FData.CurrentStyleSheet; }
  void SetCurrentStyleSheet(const std::string& V) { FData.CurrentStyleSheet = V; }
  int32_t GetShadePlotMode() const { return FData.ShadePlotMode; }
  void SetShadePlotMode(int32_t V) { FData.ShadePlotMode = V; }
  int32_t GetShadePlotResolutionLevel() const { return FData.ShadePlotResolutionLevel; }
  void SetShadePlotResolutionLevel(int32_t V) { FData.ShadePlotResolutionLevel = V; }
  int32_t GetShadePlotCustomDPI() const { return FData.ShadePlotCustomDPI; }
  void SetShadePlotCustomDPI(int32_t V) { FData.ShadePlotCustomDPI = V; }
  double GetFloatingPointScaleFactor() const { return FData.FloatingPointScaleFactor; }
  void SetFloatingPointScaleFactor(double V) { FData.FloatingPointScaleFactor = V; }
  const TF2DPoint& GetPaperImageOrigin() const { return FData.PaperImageOrigin; }
  void SetPaperImageOrigin(const TF2DPoint& V) { FData.PaperImageOrigin = V; }

  TkvPlotScale GetCustomPrintScale() const;
  void SetCustomPrintScale(const TkvPlotScale& Value);
  // Drawing units per paper millimetre; 1 when the numerator is 0.
  double GetCustomPrintScaleKoef() const;
  bool GetLandScape() const;
  void SetLandScape(bool Value);
  // The margins as seen after the plot rotation.
  TF2DRect GetRotatedMargin() const;
  // The reverse turn of GetRotatedMargin, in drawing units.
  TF2DRect GetScaledMargins() const;
  TF2DPoint GetSheetOrigin() const;
  // The whole sheet, in drawing units.
  TFRect GetPlotPaperArea() const;
  // The sheet inside the margins; here Top holds the smaller Y.
  TFRect GetPlotMarginsArea() const;
  // The margins area; for a window plot its overlap with the plot window, with Top the larger
  // Y.
  TFRect GetPlotPrintableArea() const;
  TFRect GetPlotFrameArea() const;
  // Fills the record to plot ABox on a standard sheet; False when ABox is empty.
  bool SetDefaultValueByExtents(const TFRect& ABox);

private:
  bool IsQuarterTurn() const {
    return FData.PlotRotation == pr90DegreesCounterCW || FData.PlotRotation == pr90DegreesCW;
  }
  TkvPlotSettingsData FData;
};
