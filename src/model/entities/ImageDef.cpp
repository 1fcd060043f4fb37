/*
 * Loads one picture from a file or web path and shares it with the image entities that register
 * here. They join through AddReference and leave through RemoveImageReference; the list holds
 * plain pointers and owns none of them. ReleaseLinks makes the entities let go, and has to run
 * before FreeOwnedData destroys the picture they may still point to.
 */
#include "model/entities/ImageDef.h"

#include <algorithm>
#include <exception>

#include "fonts/kvBitmap.h"
#include "model/entities/ImageEnt.h"
#include "model/kvEntitySupportPictures.h"
#include "model/kvEntitySupportText.h"
#include "platform/Bitmap.h"
#include "platform/Picture.h"

KV_ENTITY_CLASS_IMPL(TkvDXFImageDef, TkvDXFOwneredItem)

TkvDXFImageDef::TkvDXFImageDef() : FPicture(std::make_unique<TPicture>()) {}

TkvDXFImageDef::~TkvDXFImageDef() = default;

void TkvDXFImageDef::AddReference(TkvDXFImageEnt* AEntity) {
  // The list is sorted by address, so a binary search finds the place and registering the same
  // entity twice adds nothing.
  auto It = std::lower_bound(FReferences.begin(), FReferences.end(), AEntity);
  if (It == FReferences.end() || *It != AEntity) FReferences.insert(It, AEntity);
}

void TkvDXFImageDef::RemoveImageReference(TkvDXFImageEnt* AEntity) {
  auto It = std::lower_bound(FReferences.begin(), FReferences.end(), AEntity);
  if (It != FReferences.end() && *It == AEntity) FReferences.erase(It);
}

TFPoint TkvDXFImageDef::GetSize() const {
  if (!FPicture) return {};
  return {double(FPicture->GetWidth()), double(FPicture->GetHeight()), 0};
}

void TkvDXFImageDef::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFOwneredItem::Loaded(AConverter);
  if (!FPicture || FFileName.empty()) return;
  try {
    if (IsWebPath(FFileName))
      LoadPictureFromWeb(*FPicture, FFileName);
    else
      LoadPictureFile(*FPicture, FFileName);
    // B belongs to the picture, so its pixels are copied into a TkvBitmap before TakeGraphic
    // replaces it.
    if (auto B = dynamic_cast<TBitmap*>(FPicture->GetGraphic())) {
      auto Copy = std::make_unique<TkvBitmap>();
      Copy->Assign(*B);
      FPicture->TakeGraphic(std::move(Copy));
    }
  } catch (const std::exception&) {
    // An unreadable picture only leaves the frame to draw.
  }
}

void TkvDXFImageDef::ReleaseLinks() {
  TkvDXFOwneredItem::ReleaseLinks();
  while (!FReferences.empty()) {
    TkvDXFImageEnt* E = FReferences.back();
    const size_t Before = FReferences.size();
    // An image entity answers by calling RemoveImageReference, which shortens this list; an
    // iterator over it would not survive that.
    E->RemoveReference(this);
    // An entity that did not leave the list must not keep the loop going.
    if (FReferences.size() == Before) FReferences.pop_back();
  }
}

void TkvDXFImageDef::FreeOwnedData() {
  TkvDXFOwneredItem::FreeOwnedData();
  std::vector<TkvDXFImageEnt*>().swap(FReferences);
  FPicture.reset();
}

void TkvDXFImageDef::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFOwneredItem::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvDXFImageDef*>(Source)) FFileName = S->FFileName;
}

std::string TkvDXFImageDef::EntName() const {
  std::string N = FFileName;
  if (N.find('/') != std::string::npos) {
    N.erase(0, N.find_last_of("/:") + 1);
  } else {
    const size_t P = N.find_last_of("\\:");
    if (P != std::string::npos) N.erase(0, P + 1);
  }
  // Only the last extension goes: "plan.v2.png" gives "plan.v2", while ".png" leaves nothing and
  // falls back to the item's name.
  const size_t Dot = N.rfind('.');
  if (Dot != std::string::npos) N.erase(Dot);
  return N.empty() ? TkvDXFOwneredItem::EntName() : N;
}
