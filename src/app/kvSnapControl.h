#pragma once
// The object snap's controller as far as the viewer needs it today: the snap mask, handed to the
// drawing picture the view shows so that its draws record the snap points of those kinds. The
// search for a snap point and its glyph come with the object snap. No toolkit header here.
#include "foundation/kvConstsEnums.h"
#include "foundation/kvSet.h"

class TkvCADImage;

using TObjectSnapState = TkvSet<TObjectSnapMode>;

class TSnapControl {
public:
  TObjectSnapState GetSnapMask() const { return FSnapMask; }
  // Stores the mask and gives it to the bound picture.
  void SetSnapMask(TObjectSnapState Value);
  TkvCADImage* GetImg() const { return FImg; }
  // Binds the view's drawing picture (nullptr: none); a bound picture gets the mask unless it
  // holds osDisabled.
  void SetImg(TkvCADImage* AImg);

private:
  void ApplyMask();
  TObjectSnapState FSnapMask;
  TkvCADImage* FImg = nullptr;
};
