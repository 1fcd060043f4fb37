#pragma once
// The W2D picture: a bare W2D stream read into the model space.
#include <cstdint>
#include <string>

#include "render/CADImageBases.h"

class TkvW2DImage : public TkvVectorImage {
  KV_CADIMAGE_CLASS(TkvW2DImage)
public:
  void Init() override;
  void LoadFromFile(const std::string& AFileName) override;
  // Parser errors propagate after the entities read before them were added and the extents
  // were computed.
  void LoadFromStream(TStream& S) override;
  void ScaleLineWeight(double& AWidth) override { AWidth *= 0.25; }

  // The file name of the last LoadFromFile.
  const std::string& GetLayoutName() const { return FLayoutName; }
  void SetLayoutName(const std::string& AValue) { FLayoutName = AValue; }

  // The model space takes at most this many entities; the file info counts those dropped.
  static constexpr int32_t cMaxEntities = 500000;

private:
  std::string FLayoutName;
};

// The process's W2D clipboard format ("Brenmoor W2D Image").
uint16_t W2DClipboardFormat();
// Start-up: the clipboard format and the picture registry (not the engine's extension
// registry: external references never load W2D). Shut-down takes the class out again.
void W2DImageInitialization();
void W2DImageFinalization();
