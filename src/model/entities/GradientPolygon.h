#pragma once
// A poly-polygon filled with a two-colour gradient of a named type (the gradient of hatches);
// the curve polygon and the hatch derive from it.
#include <array>
#include <string>

#include "foundation/kvConstsEnums.h"
#include "model/entities/PolyPolygon.h"

class TkvCADGradientPolygon : public TkvCADPolyPolygon {
  KV_ENTITY_CLASS(TkvCADGradientPolygon)
public:
  TkvCADGradientPolygon();

  // Colour 0 or 1; any higher index answers the index colour 7.
  TkvColorCAD GetGradientColorCAD(uint8_t AIndex) const;
  TColor GetGradientColor(uint8_t AIndex) const;
  // Other indexes are ignored.
  void SetGradientColorCAD(uint8_t AIndex, const TkvColorCAD& Value);
  double GetGradientAngle() const { return FGradientAngle; }
  // Stored reduced to one turn (sign kept); a magnitude of 2147483647 or more is ignored.
  void SetGradientAngle(double Value);
  bool GetGradientUseCenter() const { return FGradientUseCenter; }
  void SetGradientUseCenter(bool Value) { FGradientUseCenter = Value; }
  TkvGradientType GetGradientType() const { return FType; }
  void SetGradientType(TkvGradientType Value) { FType = Value; }
  // Empty for gtNone, "UNKNOWN" for gtOther.
  std::string GetGradientName() const;
  // Trailing NULs cut; empty gives gtNone, a known name (any case) its type, anything else
  // (also "UNKNOWN") gtOther.
  void SetGradientName(std::string Value);

  TkvCADEntities GetEntType() const override { return ceGradientPolygon; }
  void AssignEntity(const TkvDXFEntity* Source) override;
  std::string GetHatchName() const override;

private:
  std::array<TkvColorCAD, 2> FGradientColor;
  double FGradientAngle = 0;
  bool FGradientUseCenter = true;
  TkvGradientType FType = gtNone;
};
