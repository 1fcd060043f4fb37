#pragma once
// The HATCH entity: a curve polygon filled with families of parallel, optionally dashed pattern
// lines, generated on load into ParsedLines; and the MPOLYGON, a hatch with a solid-fill flag, a
// fill colour and an offset.
#include "model/entities/CurvePolygon.h"
#include "model/entities/HatchPatternData.h"

class TkvCADHatch : public TkvCADCurvePolygon {
  KV_ENTITY_CLASS(TkvCADHatch)
public:
  KV_ENTITY_XML_FORM
  TkvCADHatch();

  TkvFillStyle GetFillStyle() const { return TkvFillStyle((FHatchStyles >> 8) & 0xFF); }
  // Nothing for the current style; otherwise the families of the style are built anew (fsCAD
  // keeps the families as they are).
  void SetFillStyle(TkvFillStyle Value);
  TkvHatchStyle GetHatchStyle() const { return TkvHatchStyle(FHatchStyles & 0xFF); }
  void SetHatchStyle(TkvHatchStyle Value) { FHatchStyles = (FHatchStyles & ~0xFF) | Value; }
  // The pattern data object; nullptr only after it was freed.
  TkvCADHatchPatternData* GetPatternData() const { return FHatchPatternData.get(); }
  // Its families (none without pattern data).
  const TkvCADHatchPatternData::TPatterns& GetHatchPatternData() const;
  // The generated segments as point pairs in object coordinates, Z 0; empty for simple fill
  // styles, when a limit was hit, and without families.
  const TFPointList& GetParsedLines() const { return FParsedLines; }
  double GetPatternAngle() const;
  // Rotates the families to AValue and switches to fsCAD.
  void SetPatternAngle(double AValue);
  double GetPatternScale() const;
  // Switches to fsCAD and scales the families to AValue; below 1e-6 ignored.
  void SetPatternScale(double AValue);

  PkvHatchPatternData AddPatternData(const TFPoint& ABasePoint, int32_t ASign, double AAngle);
  void ClearHatchPatternData();
  // The families, name, angle and scale of AHatch, and its styles.
  void CopyHatchPatternData(const TkvCADHatch& AHatch);
  // Replaces the families by those of a simple fill style from ABasePoint.
  void ApplyFillStyle(TkvFillStyle AStyle, const TFPoint& ABasePoint);

  TkvCADEntities GetEntType() const override { return ceHatch; }
  double GetLineWeight() const override { return FLineWeight; }
  void SetLineWeight(double Value) override { FLineWeight = Value; }
  double GetThickness() const override { return FLineWeight; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // Takes a pattern data object in place of the one held, or a boundary data object as the curve
  // polygon does; anything else is refused.
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  // Turns the families without changing PatternAngle; False for |AAngle| <= 1e-6.
  bool RotatePattern(double AAngle) override;
  // Scales the families without changing PatternScale; False for |AScale - 1| <= 1e-6.
  bool ScalePattern(double AScale) override;
  // The pattern name; the base's name when it is empty.
  std::string GetHatchName() const override;
  bool GetSolidFill() const override { return false; }
  // For fsCAD the pattern lines; a hit limit leaves none and loading goes on.
  void GenerateFill() override;
  // The last GenerateFill hit a limit: the pattern lines are left out.
  bool GetFillOverLimit() const { return FFillOverLimit; }
  void SetHatchName(const std::string& Value) override;

private:
  TkvEntityPtr<TkvCADHatchPatternData> FHatchPatternData;
  int32_t FHatchStyles = 0;
  TFPointList FParsedLines;
  double FLineWeight = -1;
  bool FFillOverLimit = false;
};

class TkvCADMPolygon : public TkvCADHatch {
  KV_ENTITY_CLASS(TkvCADMPolygon)
public:
  void Init() override;

  TkvCADEntities GetEntType() const override { return ceMPolygon; }
  void AssignEntity(const TkvDXFEntity* Source) override;
  // The curve polygon's matrix, preceded by the move by the offset.
  void CalcMatrix() override;
  // Bit 0 of the entity flags.
  bool GetSolidFill() const override { return (GetFlags() & 1) != 0; }
  void SetSolidFill(bool Value) override { SetFlags(Value ? GetFlags() | 1 : GetFlags() & ~1); }
  TkvColorCAD GetFillColor() const override { return FFillColor; }
  void SetFillColor(const TkvColorCAD& Value) override { FFillColor = Value; }
  TFPoint GetOffset() const override { return {FOffset.X, FOffset.Y, 0}; }
  void SetOffset(const TFPoint& Value) override { FOffset = {Value.X, Value.Y}; }
  bool NeedsOCSMatrix() const override { return true; }

private:
  TF2DPoint FOffset{};
  TkvColorCAD FFillColor;
};

// Enters the edge, path, curve polygon, hatch and MPOLYGON classes in the global type registry.
void RegisterHatchClasses();
