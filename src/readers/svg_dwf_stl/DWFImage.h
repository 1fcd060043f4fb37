#pragma once
// The DWF picture: a classic DWF (one W2D stream behind the "(DWF V00.55)" header or an older
// one) or a DWF or DWFX package, each listed sheet or model read into a layout of its own.
#include <cstdint>
#include <string>

#include "render/CADImageBases.h"

class TkvDWFUnzip;
class TMemoryStream;
class TkvDXFLayout;
class TwxdParser;

class TkvDWFImage : public TkvVectorImage {
  KV_CADIMAGE_CLASS(TkvDWFImage)
public:
  void Init() override;
  // Every section is read; the first error (a parser's, an entry that cannot be extracted)
  // propagates after the others were read and the extents computed.
  void LoadFromStream(TStream& S) override;
  void ScaleLineWeight(double& AWidth) override { AWidth *= 0.25; }

private:
  // A command error names the file read (ASourceName) and where its data lie: from ADataStart
  // in the file, or in APart, the package's entry.
  void ParseIntoLayout(TwxdParser& AParser, TkvDXFLayout* ALayout, TMemoryStream& AData,
                       const std::string& ASourceName, int64_t ADataStart,
                       const std::string& APart = {});

  double FCoef = 1.0;
  int32_t FPercent = 0;
  int64_t FSize = 0;
};

// A stream starting with "(DWF V" and a version of 0.55 or below; the position is kept.
bool IsClassicDWF(TStream& S);

// The process's DWF clipboard format ("DWF Image").
uint16_t DWFClipboardFormat();
// Start-up: the clipboard format and the file formats DWF and DWFX in the picture registry (not
// in the engine's extension registry). Shut-down takes the class out again.
void DWFImageInitialization();
void DWFImageFinalization();
