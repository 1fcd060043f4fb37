#pragma once
// The DXF picture: opens ".dxf" files and the DXF clipboard format into its document, ASCII or
// binary, then applies the view twist of the active viewport and computes the extents.
#include <cstdint>
#include <vector>

#include "render/CADImageBases.h"

class TkvCADdxfImage : public TkvImageWithHandles {
  KV_CADIMAGE_CLASS(TkvCADdxfImage)
public:
  void Init() override;
  // Reads one DXF document from the stream's position. A read error leaves the picture with
  // what was read, its view twist and extents applied, and is raised afterwards.
  void LoadFromStream(TStream& AStream) override;
  // Only the DXF clipboard format, whose data are the clipboard's text.
  void LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) override;
  // The document's source bytes as text, while it still holds them; nothing after a load.
  void SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) override;
  bool IsCADDrawing() const override { return true; }
};

// The process's DXF clipboard format ("Brenmoor DXF Image").
uint16_t DXFClipboardFormat();
// Start-up: the clipboard format, the picture registry (extension "dxf" and the clipboard format)
// and the engine's extension registry. Shut-down undoes the registrations.
void DXFImageInitialization();
void DXFImageFinalization();
