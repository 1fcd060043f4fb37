#pragma once
// Reader of HATCH and MPOLYGON: the boundary paths are built while the groups arrive, since one
// code means different things for each kind of edge.
#include <cstdint>

#include "readers/cad/dxf/DXFObjects.h"

class Tkv2DBoundaryList;
class Tkv2DCurve;
struct TkvHatchPatternData;

class TdxfHatch : public TdxfEntity {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  // The last edge of the last path, or nullptr.
  Tkv2DCurve* CurrentEdge() const;
  // The last pattern line, or nullptr before the first 53.
  TkvHatchPatternData* CurrentPatternLine() const;
  void ReadPoint(TdxfReader& AReader, bool AIsX);
  void AddEdge(TdxfReader& AReader, int32_t AKind);
  void AddGradientIndexColor(int32_t AValue);

  int32_t FBoundNum = 0;
  int32_t FBoundType = 0;
  Tkv2DBoundaryList* FCurType = nullptr;
  int32_t FNumberOfFitData = -2;
  int32_t FPointCount = 0;
  bool FIsSolid = false;
  uint8_t FCurentIndexColor = 0;
  uint8_t FCurentIndexColorCAD = 0;
};
