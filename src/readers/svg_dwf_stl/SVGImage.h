#pragma once
// The SVG picture: opens SVG and gzip-packed SVGZ files (a stream that starts with the gzip
// magic is unpacked whatever its name) into a document of SVG pixels, Y up.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Region.h"
#include "render/CADImageBases.h"

class TkvSVGGroup;

class TkvSVGImage : public TkvVectorImage {
  KV_CADIMAGE_CLASS(TkvSVGImage)
public:
  void Init() override;
  TkvDXFConverter* CreateConverter() override;
  // Raises EsvgParsedError or EsvgLoadError; what was built stays.
  void LoadFromStream(TStream& S) override;
  TPolyFillMode GetPolyFillMode() const override { return WINDING; }
  // The stroke's own width, scaled with the drawing unless it is a non-scaling stroke.
  void ApplyLineWeight(TkvDXFEntity* AEntity) override;
  // A group with a view box or clip outlines clips what it holds; the clip before it comes back
  // when it is finished.
  int32_t DoDraw(TkvDXFEntity* AEntity) override;
  int32_t DoFinish(TkvDXFEntity* AEntity) override;

private:
  struct TSVGClipState {
    int32_t SavedDC = 0;
    bool Applied = false;
    std::optional<Region> Previous;
  };
  // The device region of the group's view box or outlines (exclusive or of several).
  Region GroupClipRegion(const TkvSVGGroup& AGroup);

  std::vector<TSVGClipState> FRegions;
};

// The process's SVG clipboard format ("Brenmoor SVG Image").
uint16_t SVGClipboardFormat();
// Start-up: the clipboard format, the picture formats SVG and SVGZ, the engine's extensions
// and the sixteen SVG element classes. Shut-down takes the picture class out of the registry.
void SVGImageInitialization();
void SVGImageFinalization();
