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
  // The fill rule of the nearest SVG element of what is drawn: winding unless it says evenodd.
  TPolyFillMode GetPolyFillMode() const override;
  // The stroke's own width, scaled with the drawing unless it is a non-scaling stroke.
  void ApplyLineWeight(TkvDXFEntity* AEntity) override;
  // A group with a view box or clip outlines clips what it holds; the clip before it comes back
  // when it is finished.
  int32_t DoDraw(TkvDXFEntity* AEntity) override;
  int32_t DoFinish(TkvDXFEntity* AEntity) override;
  // The element's colour, else that of the nearest insert that has one, else black. Black
  // draws in the default colour and white in the background colour (whatever their
  // transparency), so that a drawing on a dark background keeps its contrast; the black draw
  // mode turns every other colour to the default colour too.
  TColor GetEntityColor(TkvDXFEntity* AEntity, TkvDXFInsert* AInsert) override;
  // SVG texts carry no upside-down or backward flags: only a matrix that turns X left, keeps Y
  // up on the device, or otherwise mirrors the text counts.
  bool IsTextReversed(const TkvTextOrientation& AText, const TFMatrix& AMatrix) const override;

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
