#include "readers/svg_dwf_stl/STLImage.h"

#include <exception>

#include "foundation/kvColors.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/ExtensionRegistry.h"
#include "platform/Picture.h"
#include "platform/PictureClipboard.h"
#include "platform/ScopeExit.h"

KV_CADIMAGE_CLASS_IMPL(TkvSTLImage, Tkv3DSolidImage)

uint16_t STLClipboardFormat() {
  static const uint16_t Format = RegisterClipboardFormat("Brenmoor STL Image");
  return Format;
}

void STLImageInitialization() {
  TPicture::RegisterClipboardFormat(STLClipboardFormat(), &TkvSTLImage::ClassInfo);
  TPicture::RegisterFileFormat("stl", "STL image", &TkvSTLImage::ClassInfo);
  RegisterXRefFormat("stl", &TkvSTLImage::ImageClassInfo);
}

void STLImageFinalization() {
  // The extension registry keeps its entry: external references may still name it.
  TPicture::UnregisterGraphicClass(&TkvSTLImage::ClassInfo);
}

void TkvSTLImage::Init() {
  Tkv3DSolidImage::Init();
  SetCBFormat(STLClipboardFormat());
}

void TkvSTLImage::LoadFromStream(TStream& S) {
  Tkv3DSolidImage::LoadFromStream(S);
  FStlFile.Clear();
  // An STL opened as an external reference while another drawing loads leaves that load
  // running: the slot holds this picture for its own load and then the other one again.
  TLoadingPictureSlot::TScope Loading(this);
  TkvDXFConverter* C = GetConverter();
  C->SetLoading(true);
  TScopeExit LoadingEnd([C] { C->SetLoading(false); });
  TkvDXFLayout* Model = C->GetLayout(0);
  SetCurrentLayout(Model);
  if (Model && Model->GetHandle() == 0) {
    uint64_t Handle = 0;
    C->CheckHandle(Handle);
    Model->SetHandle(Handle);
  }
  FLayer = C->LayerByName("0");
  TkvColorCAD Grey;
  RGBToColorCAD(0x808080, Grey);
  FLayer->SetColorCAD(Grey);
  // The facets read before an error are shown: the picture is set up around them all the same.
  std::exception_ptr Failure;
  try {
    ReadFacets(S);
  } catch (...) {
    Failure = std::current_exception();
  }
  GetExtents();
  bool Flat = true;
  if (TkvDXFLayout* L = C->GetLayout(0)) ApplyDefaultView(L->GetBox(), Flat);
  InitPlotSettings(false);
  if (Failure) std::rethrow_exception(Failure);
}
