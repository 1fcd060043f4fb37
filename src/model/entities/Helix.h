#pragma once
// HELIX: a spline whose fit points it computes from its start, radius, turns and turn height,
// about an axis through Point parallel to +Z.
#include "model/entities/Spline.h"

class TkvCADHelix : public TkvDXFSpline {
  KV_ENTITY_CLASS(TkvCADHelix)
public:
  KV_ENTITY_XML_FORM
  // The most fit points one helix makes (16 per turn).
  static constexpr int32_t cMaxFitPoints = 1 << 16;

  const TFPoint& GetStart() const { return FStart; }
  void SetStart(const TFPoint& Value) { FStart = Value; }
  double GetRadius() const { return FRadius; }
  void SetRadius(double Value) { FRadius = Value; }
  double GetTurns() const { return FTurns; }
  void SetTurns(double Value) { FTurns = Value; }
  double GetTurnHeight() const { return FTurnHeight; }
  void SetTurnHeight(double Value) { FTurnHeight = Value; }
  bool GetClockwise() const { return FClockwise; }
  void SetClockwise(bool Value) { FClockwise = Value; }

  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  TkvCADEntities GetEntType() const override { return ceHelix; }

private:
  TFPoint FStart;
  double FRadius = 0;
  double FTurns = 0;
  double FTurnHeight = 0;
  bool FClockwise = false;
};
