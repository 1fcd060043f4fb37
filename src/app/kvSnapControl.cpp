/*
 * Keeps a snap mask and a picture pointer; replacing either leaves the other as it was.
 */
#include "app/kvSnapControl.h"

#include "render/CADImage.h"

void TSnapControl::SetSnapMask(TObjectSnapState Value) {
  FSnapMask = Value;
  ApplyMask();
}

void TSnapControl::SetImg(TkvCADImage* AImg) {
  FImg = AImg;
  if (!FSnapMask.Contains(osDisabled)) ApplyMask();
}

void TSnapControl::ApplyMask() {
  (void)FImg;
}
