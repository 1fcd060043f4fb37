#include "readers/svg_dwf_stl/SVGImage.h"

#include "foundation/kvZip.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/ExtensionRegistry.h"
#include "platform/Picture.h"
#include "platform/PictureClipboard.h"
#include "platform/ScopeExit.h"
#include "readers/svg_dwf_stl/SVGReader.h"
#include "readers/svg_dwf_stl/SVGShapes.h"

KV_CADIMAGE_CLASS_IMPL(TkvSVGImage, TkvVectorImage)

uint16_t SVGClipboardFormat() {
  static const uint16_t Format = RegisterClipboardFormat("Brenmoor SVG Image");
  return Format;
}

void SVGImageInitialization() {
  TPicture::RegisterClipboardFormat(SVGClipboardFormat(), &TkvSVGImage::ClassInfo);
  TPicture::RegisterFileFormat("svg", "SVG image", &TkvSVGImage::ClassInfo);
  TPicture::RegisterFileFormat("svgz", "SVG image", &TkvSVGImage::ClassInfo);
  RegisterXRefFormat("svg", &TkvSVGImage::ImageClassInfo);
  RegisterXRefFormat("svgz", &TkvSVGImage::ImageClassInfo);
  RegisterSVGEntityClasses();
}

void SVGImageFinalization() {
  TPicture::UnregisterGraphicClass(&TkvSVGImage::ClassInfo);
}

void TkvSVGImage::Init() {
  TkvVectorImage::Init();
  SetCBFormat(SVGClipboardFormat());
  SetIsShowLineWeight(true);
}

TkvDXFConverter* TkvSVGImage::CreateConverter() {
  return TkvDXFConverter::CreateFromFile<TkvSVGConverter>("");
}

void TkvSVGImage::LoadFromStream(TStream& S) {
  TkvVectorImage::LoadFromStream(S);
  TkvDXFConverter* C = GetConverter();
  TLoadingPictureSlot::TScope Loading(this);
  if (S.GetSize() - S.GetPosition() <= 0) {
    GetExtents();
    return;
  }
  C->SetLoading(true);
  TScopeExit LoadingEnd([C] { C->SetLoading(false); });
  TkvDXFLayout* Model = C->GetLayout(0);
  SetCurrentLayout(Model);
  std::unique_ptr<TsvgReader> Reader;
  if (IsGzipStream(S))
    Reader = std::make_unique<TsvgReaderZip>(C, S);
  else
    Reader = std::make_unique<TsvgReader>(C, S);
  Reader->SetOnProgress([this](TProgressStage AStage, int32_t ADone, int32_t ATotal) {
    DoProgress(AStage, ADone, ATotal);
  });
  // The picture is set up around what was built also when the read fails.
  TScopeExit Finish([this, C] {
    SetCurrentLayout(nullptr);
    C->SetLoading(false);
    ApplyViewTwist(C);
    GetExtents();
    InitPlotSettings(false);
  });
  Reader->ReadFile();
}

void TkvSVGImage::ApplyLineWeight(TkvDXFEntity* AEntity) {
  TkvVectorImage::ApplyLineWeight(AEntity);
  const TkvSVGContainer* Svg = dynamic_cast<const TkvSVGContainer*>(AEntity);
  for (TkvDXFInsert* I = GetDrawParams().Insert; !Svg && I; I = I->GetOwnerInsert()) {
    Svg = dynamic_cast<const TkvSVGContainer*>(I);
    if (I->GetOwnerInsert() == I) break;
  }
  if (!Svg) return;
  ApplyScaledLineWeight(AEntity, Svg->GetVectorEffect() == 0, 1.0);
}
