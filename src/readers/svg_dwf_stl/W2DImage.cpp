/*
 * Loads a bare W2D stream into the model space and registers the picture class for its file and
 * clipboard formats. The parser collects entities first; they are then moved one by one into the
 * entities section, created and loaded there. Warnings and the count of dropped entities follow,
 * then the extents, and last the rethrow of a parse error held back until then.
 */
#include "readers/svg_dwf_stl/W2DImage.h"

#include <cmath>
#include <exception>

#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "platform/Picture.h"
#include "platform/PictureClipboard.h"
#include "platform/ReadPlace.h"
#include "platform/ScopeExit.h"
#include "readers/svg_dwf_stl/W2DParser.h"

KV_CADIMAGE_CLASS_IMPL(TkvW2DImage, TkvVectorImage)

uint16_t W2DClipboardFormat() {
  static const uint16_t Format = RegisterClipboardFormat("Brenmoor W2D Image");
  return Format;
}

void W2DImageInitialization() {
  TPicture::RegisterClipboardFormat(W2DClipboardFormat(), &TkvW2DImage::ClassInfo);
  TPicture::RegisterFileFormat("W2D", "W2D image", &TkvW2DImage::ClassInfo);
}

void W2DImageFinalization() {
  TPicture::UnregisterGraphicClass(&TkvW2DImage::ClassInfo);
}

void TkvW2DImage::Init() {
  TkvVectorImage::Init();
  SetCBFormat(W2DClipboardFormat());
}

void TkvW2DImage::LoadFromFile(const std::string& AFileName) {
  FLayoutName = AFileName;
  TkvVectorImage::LoadFromFile(AFileName);
}

void TkvW2DImage::LoadFromStream(TStream& S) {
  TkvVectorImage::LoadFromStream(S);
  TkvDXFConverter* C = GetConverter();
  Tw2dParser Parser;
  Parser.SetOnProgress([this](TwxdParser*, double APercent) {
    DoProgress(psRunning, int32_t(std::lround(APercent)), 100);
  });
  DoProgress(psStarting, 0, 100);
  TScopeExit Ending([this] { DoProgress(psEnding, 100, 100); });
  // What was read before an error is kept: the error comes after the entities and extents.
  std::exception_ptr Error;
  try {
    Parser.LoadFromStream(C, S);
  } catch (ECmndError& E) {
    // The message is extended through the reference before the exception is captured, so the one
    // rethrown at the end carries the place in the source.
    E.SetMessage(E.GetMessage() + OffsetPlace(ReadSourceName(S), E.Addr));
    Error = std::current_exception();
  } catch (const Exception&) {
    Error = std::current_exception();
  }
  C->InitializeSectionsBegin();
  C->InitializeSectionsEnd();
  TkvDXFEntity* Model = C->GetSection(csEntities);
  int64_t Dropped = 0;
  for (TkvEntityPtr<>& E : Parser.Entities()) {
    // Without an entities section, or once it holds 500000, the rest are freed and only counted.
    if (!Model || Model->GetCount() >= cMaxEntities) {
      ++Dropped;
      E.reset();
      continue;
    }
    // The raw pointer is taken before the move empties E, because the converter still needs the
    // entity.
    TkvDXFEntity* Added = E.get();
    if (Model->AddEntity(std::move(E)) < 0) continue;
    C->DoCreate(Added);
    C->Loads(Added);
  }
  Parser.Entities().clear();
  for (const std::string& W : Parser.Warnings())
    AddLoadWarning(W);
  if (Dropped > 0)
    SetFileInfo(std::to_string(Dropped) + " entities beyond the first " +
                std::to_string(cMaxEntities) + " were not loaded");
  GetExtents();
  if (Error) std::rethrow_exception(Error);
}
