#include "render/kvRenderInitialize.h"

#include <memory>
#include <mutex>

#include "model/DXFContainersBlock.h"
#include "model/kvModelInitialize.h"
#include "render/CADImage.h"

// Lets fills draw their pattern tiles through a picture (CADImageFillHooks.cpp).
void InstallFillPictureHooks();

namespace {

// The model hands pictures around as graphics (void* in its hooks).
TkvDXFConverter* PictureDocument(void* ACADFile) {
  auto* P = dynamic_cast<TkvCADImage*>(static_cast<TGraphic*>(ACADFile));
  return P ? P->GetConverter() : nullptr;
}

void SetXRefPicture(TkvDXFEntity* AXRef, void* ACADFile) {
  if (auto* X = dynamic_cast<TkvDXFXrefBase*>(AXRef))
    X->SetCADImage(std::unique_ptr<TGraphic>(static_cast<TGraphic*>(ACADFile)));
}

TGraphic* AsGraphic(TkvCADImage* AImage) {
  return AImage;
}

} // namespace

void kvRenderInitialize() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    kvModelInitialize();
    XRefHooks.PictureDocument = &PictureDocument;
    XRefHooks.SetXRefPicture = &SetXRefPicture;
    CADImageHooks.BaseClass = &TkvCADImage::ImageClassInfo;
    CADImageHooks.AsGraphic = &AsGraphic;
    UseDeviceGradientFill();
    InstallFillPictureHooks();
  });
}
