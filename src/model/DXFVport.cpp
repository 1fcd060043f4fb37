/*
 * Keeps the view direction non-zero, reports to the converter on load that a viewport entry
 * exists, and copies the view and UCS fields from another entry of this class.
 */
#include "model/DXFVport.h"

#include "model/DXFConv.h"

KV_ENTITY_CLASS_IMPL(TkvDXFVport, TkvDXFPenTableItem)

void TkvDXFVport::SetViewDirection(const TFPoint& Value) {
  // Only an exact zero vector is replaced; a tiny one is stored as given, without normalising.
  if (Value.X == 0 && Value.Y == 0 && Value.Z == 0)
    FViewDirection = {0, 0, 1};
  else
    FViewDirection = Value;
}

void TkvDXFVport::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFPenTableItem::Loaded(AConverter);
  if (AConverter) AConverter->SetIsHaveActiveVPort(true);
}

void TkvDXFVport::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFPenTableItem::AssignEntity(Source);
  // From a source of another class only the base class fields are taken.
  auto* V = dynamic_cast<const TkvDXFVport*>(Source);
  if (!V) return;
  FCircleZoomPercent = V->FCircleZoomPercent;
  FViewAspectRatio = V->FViewAspectRatio;
  FViewCenterPoint = V->FViewCenterPoint;
  FViewDirection = V->FViewDirection;
  FViewHeight = V->FViewHeight;
  FViewTarget = V->FViewTarget;
  FViewTwistAngle = V->FViewTwistAngle;
  FUCSOrigin = V->FUCSOrigin;
  FUCSYDir = V->FUCSYDir;
  FUCSXDir = V->FUCSXDir;
  FUCSVP = V->FUCSVP;
}
