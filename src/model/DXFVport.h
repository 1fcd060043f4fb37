#pragma once
// A VPORT table entry: a saved view of model space (centre, height, direction, target, twist)
// with an optional user coordinate system. The document builds its view matrix and the model
// layout's UCS from the entry "*ACTIVE".
#include <cstdint>

#include "model/DXFTableItems.h"

class TkvDXFVport : public TkvDXFPenTableItem {
  KV_ENTITY_CLASS(TkvDXFVport)
public:
  KV_ENTITY_XML_FORM
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;

  int32_t GetCircleZoomPercent() const { return FCircleZoomPercent; }
  void SetCircleZoomPercent(int32_t Value) { FCircleZoomPercent = Value; }
  double GetViewAspectRatio() const { return FViewAspectRatio; }
  void SetViewAspectRatio(double Value) { FViewAspectRatio = Value; }
  const TFPoint& GetViewCenterPoint() const { return FViewCenterPoint; }
  void SetViewCenterPoint(const TFPoint& Value) { FViewCenterPoint = Value; }
  const TFPoint& GetViewDirection() const { return FViewDirection; }
  // The zero vector is stored as (0, 0, 1).
  void SetViewDirection(const TFPoint& Value);
  double GetViewHeight() const { return FViewHeight; }
  void SetViewHeight(double Value) { FViewHeight = Value; }
  const TFPoint& GetViewTarget() const { return FViewTarget; }
  void SetViewTarget(const TFPoint& Value) { FViewTarget = Value; }
  double GetViewTwistAngle() const { return FViewTwistAngle; }
  void SetViewTwistAngle(double Value) { FViewTwistAngle = Value; }
  const TFPoint& GetUCSOrigin() const { return FUCSOrigin; }
  void SetUCSOrigin(const TFPoint& Value) { FUCSOrigin = Value; }
  const TFPoint& GetUCSXDir() const { return FUCSXDir; }
  void SetUCSXDir(const TFPoint& Value) { FUCSXDir = Value; }
  const TFPoint& GetUCSYDir() const { return FUCSYDir; }
  void SetUCSYDir(const TFPoint& Value) { FUCSYDir = Value; }
  bool GetUCSVP() const { return FUCSVP; }
  void SetUCSVP(bool Value) { FUCSVP = Value; }

private:
  int32_t FCircleZoomPercent = 100;
  double FViewAspectRatio = 1;
  TFPoint FViewCenterPoint{};
  TFPoint FViewDirection{0, 0, 1};
  double FViewHeight = 0;
  TFPoint FViewTarget{};
  double FViewTwistAngle = 0;
  TFPoint FUCSOrigin{0, 0, 1};
  TFPoint FUCSYDir{0, 1, 0};
  TFPoint FUCSXDir{1, 0, 0};
  bool FUCSVP = false;
};
