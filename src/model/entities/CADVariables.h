/*
 * Keeps the settings as plain values, stored and returned without a range check; the raster class
 * inherits the frame flag from the wipeout class.
 */
#pragma once
// The WIPEOUTVARIABLES and RASTERVARIABLES objects: whether wipeout and image frames are shown.
#include "model/DXFTableItems.h"

class TkvCADWipeoutVariables : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvCADWipeoutVariables)
public:
  void Init() override;
  bool GetDisplayImageFrame() const { return FDisplayImageFrame; }
  void SetDisplayImageFrame(bool Value) { FDisplayImageFrame = Value; }

private:
  // The raster Init sets this to true again, undoing an earlier false, while the wipeout Init
  // leaves it alone.
  bool FDisplayImageFrame = true;
};

class TkvCADRasterVariables : public TkvCADWipeoutVariables {
  KV_ENTITY_CLASS(TkvCADRasterVariables)
public:
  void Init() override;
  bool GetImageDisplayQuality() const { return FImageDisplayQuality; }
  void SetImageDisplayQuality(bool Value) { FImageDisplayQuality = Value; }
  int32_t GetUnitsForInsertingImages() const { return FUnitsForInsertingImages; }
  void SetUnitsForInsertingImages(int32_t Value) { FUnitsForInsertingImages = Value; }

private:
  bool FImageDisplayQuality = false;
  int32_t FUnitsForInsertingImages = 0;
};
