#pragma once
// The raster image entity (IMAGE): places a picture, its definition's or its own, by the
// wipeout's insertion point, pixel vectors and size, optionally clipped.
#include <memory>
#include <string>

#include "model/entities/PolyPolygonWipeout.h"
#include "platform/Types.h"

class TGraphic;
class TPicture;
class TkvDXFImageDef;

class TkvDXFImageEnt : public TkvCADWipeout {
  KV_ENTITY_CLASS(TkvDXFImageEnt)
public:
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

private:
  // Lets go of the picture: a definition's is dropped, an own one freed.
  void DropPicture();
  void TakeOwnPicture(const TGraphic* AGraphic);

  uint8_t FFlagsEx = 0;
  TPicture* FPicture = nullptr;
  std::unique_ptr<TPicture> FOwnPicture;
  TkvDXFEntity* FImageDef = nullptr;
  TkvDXFImageDef* FImageDefExport = nullptr;
  TColor FTransparentColor = clWhite;
  std::unique_ptr<TkvImageProperties> FImageProperties;
  bool FDirectExportConverImageToOLE = false;
  int32_t FDirectExportImageFileIndex = -1;
};

// The image rotation of the rotate-image tool.
inline bool RotateImageEnt90(TkvDXFImageEnt* AImage, TkvDXFConverter* AConverter, double AAngle) {
  return AImage && AImage->RotateQuarterTurns(AConverter, AAngle);
}
