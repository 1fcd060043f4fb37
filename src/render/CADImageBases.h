#pragma once
// The two bases of the readers' pictures: pictures of files that give every object a handle
// (DXF, DWG), and pictures whose documents the engine builds from plot and vector files.
#include "render/CADImage.h"

// Documents built by the engine: no handles to check, line weights as they are, and plot
// settings made up from the drawing's box.
class TkvVectorImage : public TkvCADImage {
  KV_CADIMAGE_CLASS(TkvVectorImage)
public:
  // Entities made before the handle map existed get their handles.
  void Init() override;
  // Widths stay as they are.
  void ScaleLineWeight(double& AWidth) override {}
  double GetLineWeightFactor() const override { return 1.0; }
  // A standard paper chosen for each layout's box, index 0 first; with AOnlyEmpty only for
  // layouts whose paper has no size yet.
  void InitPlotSettings(bool AOnlyEmpty) override;
  void SetDefaultViewModePlotSettings() override;
};

// Pictures of solid models made of 3D faces (meshes): adds nothing but its class.
class Tkv3DSolidImage : public TkvVectorImage {
  KV_CADIMAGE_CLASS(Tkv3DSolidImage)
};

// Files that give every object a handle: the document checks and repairs them while loading.
class TkvImageWithHandles : public TkvCADImage {
  KV_CADIMAGE_CLASS(TkvImageWithHandles)
public:
  void GetConverterParams(TkvConverterParams& AParams) override;
};
