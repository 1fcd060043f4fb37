#pragma once
// The common ground of the writers that write each primitive as one element of a document in a
// stream (SVG, CGM): the stream of the save in progress, the version string, and the edge and
// interior of the element being written with their colours. Saved and restored device states
// write nothing.
#include <string>

#include "export/CADExportSimple.h"

class TStream;

class TkvElementExport : public TkvSimpleExport {
public:
  const std::string& GetVersion() const { return FVersion; }
  void SetVersion(const std::string& AValue) { FVersion = AValue; }

  void ExpSaveDC() override {}
  void ExpRestoreDC() override {}

protected:
  TkvElementExport() = default;

  TStream* FStream = nullptr; // during a save
  std::string FVersion = "1.0";
  bool FHasLine = false;
  bool FHasFill = false;
  TColor FLineColor = 0;
  TColor FFillColor = 0;
};
