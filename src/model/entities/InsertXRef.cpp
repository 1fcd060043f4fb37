#include "model/entities/InsertXRef.h"

#include <exception>

#include "model/DXFEntityDocument.h"
#include "model/DXFLayout.h"
#include "model/DXFXref.h"
#include "platform/Graphic.h"
#include "platform/Picture.h"

KV_ENTITY_CLASS_IMPL(TkvDXFInsertXRef, TkvDXFInsert)

void TkvDXFInsertXRef::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFInsert::Loaded(AConverter);
  auto* Layout = dynamic_cast<TkvDXFLayout*>(FOwnerLayout);
  // Attached once: a reload of the layout (which AddXRef itself runs) must not attach again.
  if (!Layout || !AConverter || FNameFile.empty() || FAttached) return;
  std::unique_ptr<TGraphic> Copy;
  try {
    TPicture Temporary;
    Temporary.LoadFromFile(FNameFile);
    const TGraphic* G = Temporary.GetGraphic();
    if (!G || !XRefHooks.PictureDocument || !XRefHooks.PictureDocument(const_cast<TGraphic*>(G)))
      return; // not a drawing: nothing to attach
    Copy = CloneGraphicOfClass(*G);
  } catch (const std::exception&) {
    return; // an unreadable file leaves a plain insert
  }
  FAttached = true;
  TkvDXFEntity* Ins =
      kvDoc::AddXRef(AConverter, Copy.get(), FNameFile, GetPoint(), GetScale(), GetAngle(), Layout);
  // The document keeps the picture when it attached it.
  if (XRefHoldsPicture(AConverter, Copy.get())) (void)Copy.release();
  FRealInsert = dynamic_cast<TkvDXFInsert*>(Ins);
}
