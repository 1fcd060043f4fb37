#pragma once
// The HPGL/2 picture: opens plot files (plain, gzip, zip or UTF-16, with PJL and PCL parts) under
// eighteen extensions into a document of millimetres, one paper layout per plotted page.
#include <cstdint>
#include <string>

#include "render/CADImageBases.h"

class TkvHPGLReader;

// The document of a plot file: the seventeen HPGL line types and a "STANDARD" text style in
// Courier New; it knows the reader loading into it, so that a stop request reaches the reader.
class TkvHPGLConverter : public TkvDXFConverter {
  KV_OBJECT_CLASS(TkvHPGLConverter)
public:
  TkvHPGLConverter() = default;
  void DoInitialize() override;
  void StopLoading() override;
  TkvHPGLReader* GetHPGLReader() const { return FHPGLReader; }
  void SetHPGLReader(TkvHPGLReader* AReader) { FHPGLReader = AReader; }

private:
  TkvHPGLReader* FHPGLReader = nullptr;
};

class TkvHPGLImage : public TkvVectorImage {
  KV_CADIMAGE_CLASS(TkvHPGLImage)
public:
  void Init() override;
  void Assign(const TGraphic& Source) override;
  void LoadFromStream(TStream& S) override;
  void ScaleLineWeight(double& AWidth) override;
  TkvDXFConverter* CreateConverter() override;
  void SetExtents(const TFRect& ABox, bool AIs3D) override;
  TFPoint CommonToInternalUnits(const TFPoint& Pt) override { return ConvertMMToHPGLSteps(Pt); }
  TFPoint InternalToCommonUnits(const TFPoint& Pt) override { return ConvertHPGLStepsToMM(Pt); }
  TkvMeasurement Measurement() const override;
  void SetDefaultViewModePlotSettings() override;
  std::string GetLoadError() const override { return FLoadError; }

  // Hundredths of a millimetre.
  int32_t GetMMWidth() const { return FMMWidth < 0 ? -FMMWidth : FMMWidth; }
  int32_t GetMMHeight() const { return FMMHeight < 0 ? -FMMHeight : FMMHeight; }
  bool GetUsePSInstruction() const { return FUsePSInstr; }
  void SetUsePSInstruction(bool AValue);
  // The page size of the last load (plotter units, or inches after PS).
  const TFPoint& GetPage() const { return FPage; }

  // Within the box of the current layout: drawing units to millimetres of the plot and back.
  TFPoint ConvertHPGLStepsToMM(const TFPoint& P) const;
  TFPoint ConvertMMToHPGLSteps(const TFPoint& P) const;

private:
  // ASourceName: the name of the file read, for the messages.
  void ReadDocument(TStream& S, const std::string& ASourceName);
  void UpdateMillimetres();
  TFRect LayoutBox() const;

  TFPoint FPage{8128, 10160, 0};
  int32_t FMMWidth = 21000;
  int32_t FMMHeight = 29200;
  bool FUsePSInstr = false;
  std::string FLoadError;
};

// The process's HPGL clipboard format ("Brenmoor HPGL Image").
uint16_t HPGLClipboardFormat();
// Start-up: the clipboard format, the picture registry and the engine's extension registry for
// the eighteen extensions. Shut-down takes the picture class out of the picture registry.
void HPGLImageInitialization();
void HPGLImageFinalization();
