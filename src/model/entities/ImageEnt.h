#pragma once
// The raster image entity (IMAGE): places a picture, its definition's or its own, by the
// wipeout's insertion point, pixel vectors and size, optionally clipped.
#include <memory>
#include <string>

#include "model/entities/PolyPolygonWipeout.h"
#include "platform/Types.h"

class TGraphic;
class TMemoryStream;
class TPicture;
class TkvCADImage;
class TkvDXFImageDef;
class TkvGDIPlusImage;

class TkvDXFImageEnt : public TkvCADWipeout {
  KV_ENTITY_CLASS(TkvDXFImageEnt)
public:
  KV_ENTITY_XML_FORM
  TkvDXFImageEnt();
  ~TkvDXFImageEnt() override;
  void Init() override;

  // The definition, or nullptr (also while a link placeholder stands in for it).
  TkvDXFImageDef* GetImageDef() const;
  // The definition or its placeholder.
  TkvDXFEntity* GetImageDefRef() const { return FImageDef; }
  // Takes a definition, a placeholder or nullptr (anything else counts as nullptr). A real
  // definition lists this entity and lends its picture unless that picture is empty.
  void SetImageDef(TkvDXFEntity* Value);
  // The picture drawn: the definition's (not owned) or an own one; nullptr for none.
  TPicture* GetPicture() const { return FPicture; }
  bool OwnsPicture() const { return FOwnPicture != nullptr; }
  // The entity takes an own copy of AImage, leaving any definition's picture.
  void SetImage(const TGraphic* AImage);

  bool GetIsMonoChrome() const { return (FFlagsEx & 1) != 0; }
  // Bit 0: monochrome; bit 1: left out of picking.
  uint8_t GetFlagsEx() const { return FFlagsEx; }
  bool GetTransparency() const { return (GetFlags() & cTransparencyOn) != 0; }
  void SetTransparency(bool Value);
  TColor GetTransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor Value) { FTransparentColor = Value; }
  const TkvImageProperties* GetImageProperties() const { return FImageProperties.get(); }
  void SetImageProperties(const TkvImageProperties* Value);
  // Set by the writers before exporting.
  TkvDXFImageDef* GetImageDefExport() const { return FImageDefExport; }
  void SetImageDefExport(TkvDXFImageDef* Value) { FImageDefExport = Value; }
  bool GetDirectExportConvertImageToOLE() const { return FDirectExportConverImageToOLE; }
  void SetDirectExportConvertImageToOLE(bool Value) { FDirectExportConverImageToOLE = Value; }
  int32_t GetDirectExportImageFileIndex() const { return FDirectExportImageFileIndex; }
  void SetDirectExportImageFileIndex(int32_t Value) { FDirectExportImageFileIndex = Value; }

  // Ends of the bottom edge, of the left edge, and the corner opposite Point.
  TFPoint GetPoint1() const { return PixelToPoint(GetSize().X, 0); }
  TFPoint GetPoint2() const { return PixelToPoint(0, GetSize().Y); }
  TFPoint GetPoint3() const { return PixelToPoint(GetSize().X, GetSize().Y); }
  double GetRotate() const { return 0; }

  // Turns the raster by whole quarter turns of AAngle degrees (counter-clockwise) about its
  // centre: the pixels (an own bitmap copy), the pixel vectors and the size. False for less than
  // a quarter turn. With a document the entity is loaded again.
  bool RotateQuarterTurns(TkvDXFConverter* AConverter, double AAngle);

  void UpdateMonochrome();
  // White; then a PNG (AGraphic, or with a definition its picture) gives its transparent colour
  // and transparency flag.
  void UpdateTransparentColor(const TGraphic* AGraphic, const TkvDXFImageDef* ADef);

  TkvCADEntities GetEntType() const override { return ceImageEnt; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void RemoveReference(TkvDXFEntity* AEntity) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // "IMAGEENT", with a picture followed by its size ("IMAGEENT 640 x 480").
  std::string EntName() const override;
  bool GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const override;
  bool IsOnePixelOptimisationValid() const override { return false; }
  void CalcPolyBox() override;

  // ---- render caches, dropped by every load, copy and change of picture ----
  // Makes the picture's graphic an engine bitmap when it is none.
  virtual void ConvertPictureToBitmap();
  // Whether the GDI+ image is opened from the picture's saved bytes.
  virtual bool UseGDIPlusImage() const { return false; }
  // The DWG writer's call before writing the entity (and with nullptr after).
  virtual bool PrepareExport(TkvCADImage* AImage) { return false; }
  // The picture as a GDI+ image (a metafile stays one); none when GDI+ fails.
  void CreateGDIPImage();
  TkvGDIPlusImage* GetGDIPImage() const { return FGDIPImage.get(); }
  void ReleaseGDIData();
  // A reduced copy of a picture of more than 1.2 x 16777216 pixels, drawn with the longer side
  // 4096; a monochrome picture only for AMode 4 or 8, as a quarter or an eighth of its size.
  void UpdateDisplayBitmap(int32_t AMode);
  TGraphic* GetDisplayBitmap() const { return FBitMap.get(); }
  // 4 or 8 when the display bitmap is a reduction of a monochrome picture, else 0.
  int32_t GetScaleMode() const { return FScaleMode; }

  // ---- tiles for the writers ----
  // How many tiles of under 7 MB the picture is written in; 0 without a picture and for
  // metafiles under that size.
  int32_t GetExportTileCount() const;
  // An image without a file of its own that needs more than one tile.
  bool IsGroupNeeded() const override;
  bool IsGroupOwner() const override { return true; }
  // One point per tile.
  bool FillGroup(TkvDXFConverter* AConverter) override;

private:
  // Lets go of the picture: a definition's is dropped, an own one freed.
  void DropPicture();
  void TakeOwnPicture(const TGraphic* AGraphic);
  void DropCaches();

  uint8_t FFlagsEx = 0;
  TPicture* FPicture = nullptr;
  std::unique_ptr<TPicture> FOwnPicture;
  TkvDXFEntity* FImageDef = nullptr;
  TkvDXFImageDef* FImageDefExport = nullptr;
  TColor FTransparentColor = clWhite;
  std::unique_ptr<TkvImageProperties> FImageProperties;
  bool FDirectExportConverImageToOLE = false;
  int32_t FDirectExportImageFileIndex = -1;
  std::unique_ptr<TGraphic> FBitMap;
  int32_t FScaleMode = 0;
  std::unique_ptr<TMemoryStream> FGDIData;
  std::unique_ptr<TkvGDIPlusImage> FGDIPImage;
};

// The image rotation of the rotate-image tool.
inline bool RotateImageEnt90(TkvDXFImageEnt* AImage, TkvDXFConverter* AConverter, double AAngle) {
  return AImage && AImage->RotateQuarterTurns(AConverter, AAngle);
}
