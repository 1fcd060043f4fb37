#pragma once
// The DWG picture: opens ".dwg", ".dwt" and ".gp2" files (R13 to R2013) into its document, or
// only the preview bitmap a file carries while the engine asks for previews only.
#include <cstdint>
#include <memory>
#include <string>

#include "render/CADImageBases.h"

class TBitmap;
class TdwgReader;

class TkvDWGImage : public TkvImageWithHandles {
  KV_CADIMAGE_CLASS(TkvDWGImage)
public:
  // Reads one drawing from the stream's position; an empty stream gives an empty picture. A
  // failure leaves the picture with what was read, its extents applied, and is raised afterwards;
  // a failure inside one object's data keeps every other object and is raised last as
  // "<Class>: Entity handle = $<hex>.".
  void LoadFromStream(TStream& AStream) override;
  // Loads the file with only its preview wanted (the engine's preview flag set for the load).
  void LoadPreviewFromFile(const std::string& AFileName);
  // A picture with a preview takes a copy of the preview; otherwise the drawing is shared.
  void Assign(const TGraphic& Source) override;
  // With a preview the bitmap is drawn and measured instead of the drawing.
  void Draw(TDC& DC, const TRect& Rect) override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  bool GetEmpty() const override;
  bool IsCADDrawing() const override { return true; }
  TkvDXFConverter* CreateConverter() override;
  // The preview bitmap, nullptr unless a preview-only load found one.
  TBitmap* GetPreview() const;

protected:
  // The reader of a version: R13 to R2013 only (R9 to R12 raise EdwgError).
  virtual std::unique_ptr<TdwgReader> CreateReader(TkvDWGVersion AVersion, TStream& AStream);
};

// The process's DWG clipboard format ("Brenmoor DWG Image").
uint16_t DWGClipboardFormat();
// Start-up: the clipboard format, the picture registry ("dwg", "dwt", "gp2") and the engine's
// extension registry; shut-down undoes them.
void DWGImageInitialization();
void DWGImageFinalization();
