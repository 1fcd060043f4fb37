#pragma once
// A hatch pattern: a named list of families of parallel lines with an overall angle and scale,
// and the generator that lays the families across a boundary as visible segments.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvLists.h"
#include "model/DXFEntity.h"
#include "model/kvHatch.h"
#include "platform/Exception.h"

KV_DECLARE_EXCEPTION(EkvLimitMemoryUsesException, Exception);
KV_DECLARE_EXCEPTION(EkvLimitTimeUsesException, Exception);

// One family of pattern lines.
struct TkvHatchPatternData {
  // Direction of the lines in degrees.
  double LineAngle = 0;
  // A point on one line of the family (Z ignored).
  TFPoint BaseP{};
  // From one line of the family to the next (Z ignored).
  TFPoint Offset{};
  // The number of dash entries as read.
  int32_t DashNum = 0;
  // > 0 a dash, < 0 a gap of that magnitude, 0 a dot.
  std::vector<double> Lines;
  // The dashes are applied; otherwise the lines are continuous.
  bool IsDash = false;
};
using PkvHatchPatternData = TkvHatchPatternData*;

// Bounds of one generation run.
struct TkvHatchLimits {
  // Bytes of generated data counted as the run goes.
  int64_t Memory = 33554432;
  // Milliseconds of the platform clock.
  uint32_t Time = 600000;
  // Points in the result after a family.
  int32_t Points = 1398101;
};

class TkvCADHatchPatternData : public TkvDXFEntity {
  KV_ENTITY_CLASS(TkvCADHatchPatternData)
public:
  KV_ENTITY_XML_FORM
  using TPatterns = std::vector<std::unique_ptr<TkvHatchPatternData>>;

  double GetAngle() const { return FAngle; }
  void SetAngle(double Value) { FAngle = Value; }
  double GetScale() const { return FScale; }
  void SetScale(double Value) { FScale = Value; }
  const TPatterns& GetPatterns() const { return FPatterns; }
  TPatterns& Patterns() { return FPatterns; }
  const TkvHatchLimits& GetLimits() const { return FLimits; }
  void SetLimits(const TkvHatchLimits& Value) { FLimits = Value; }

  // Appends a family with offset (1, ASign, 0), no dashes; answers it.
  PkvHatchPatternData AddPatternData(const TFPoint& ABasePoint, double Angle, int32_t ASign);
  // Angle 0, no name, scale 1, no families.
  void ClearPatterns(bool AClearCapacity);
  // Name, angle and scale, and a copy of every family appended.
  void CopyPatterns(const TkvCADHatchPatternData& APatterns);
  // Rotates the families by the difference to the current angle, which becomes AValue reduced to
  // one turn; a magnitude of 2147483647 or more is ignored.
  void DoAngle(double AValue);
  // Scales the families by AValue / Scale (by AValue when Scale is 1e-6 or less); Scale becomes
  // AValue.
  void DoScale(double AValue);
  // Every family's angle, base point and offset turned by AAngle degrees.
  void RotatePatterns(double AAngle);
  // Every family's base point and offset (and its dashes, when applied) times AScale.
  void ScalePatterns(double AScale);

  // Replaces AParsedLines by the visible segments of every family as point pairs (Z 0) inside
  // ABoundaryPolylines (closed polygons, even-odd), ABox their box; answers the direction summary
  // starting from AHatchStyle. Raises EkvLimitMemoryUsesException or EkvLimitTimeUsesException
  // when a limit is passed, leaving the partial result.
  TkvHatchStyle GenerateLines(TFPointList& AParsedLines, TkvHatchBoundaries ABoundaryPolylines,
                              const TFRect& ABox, TkvHatchStyle AHatchStyle);
  // Appends the dash pieces of the segment AStart-AEnd as point pairs (a dot as two equal points),
  // phased from ABase on the same line; the segment whole when it is shorter than 1e-4 or needs
  // more than MaxPatternRepeats pattern repeats. Odd dash counts use the even part.
  static void ApplyDashes(std::span<const double> ADashes, const TF2DPoint& AStart,
                          const TF2DPoint& AEnd, const TF2DPoint& ABase, TFPointList& APoints);

  // The pattern name.
  std::string GetName() const override { return FName; }
  void SetName(const std::string& Value) override { FName = Value; }
  void GetXMLNodeName(std::string& AName) const override { AName = "Pattrens"; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  double FAngle = 0;
  std::string FName;
  double FScale = 1.0;
  TPatterns FPatterns;
  TkvHatchLimits FLimits;
};
