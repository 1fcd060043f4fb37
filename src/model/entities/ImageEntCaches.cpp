// The image entity's render caches (display bitmap, GDI+ image) and its export tiles.
#include <exception>

#include "fonts/GDIPLUSImage.h"
#include "fonts/kvBitmap.h"
#include "fonts/kvImageHelpers.h"
#include "foundation/kvRasterTiles.h"
#include "model/DXFContainers.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Point.h"
#include "model/kvEntitySupportPictures.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

namespace {

// Pictures up to this many pixels are drawn as they are.
constexpr double cDirectPixels = 1.2 * 16777216;

// Both bitmap classes are asked, because a picture may hold the platform's bitmap or the engine's.
// Other graphics, metafiles among them, count as not one-bit.
bool IsOneBit(const TGraphic* G) {
  if (auto* B = dynamic_cast<const TBitmap*>(G)) return B->GetPixelFormat() == pf1bit;
  if (auto* K = dynamic_cast<const TkvBitmap*>(G)) return K->GetPixelFormat() == pf1bit;
  return false;
}

} // namespace

// Swaps the graphic inside FPicture, so with a definition's picture the change reaches everything
// that shares it. A graphic pointer fetched before the call must be fetched again afterwards. When
// the conversion yields no engine bitmap, the old graphic stays.
void TkvDXFImageEnt::ConvertPictureToBitmap() {
  TGraphic* G = FPicture ? FPicture->GetGraphic() : nullptr;
  if (!G || dynamic_cast<TkvBitmap*>(G)) return;
  std::unique_ptr<TGraphic> K = ConvertGraphicToBitmap(*G, false);
  if (K && dynamic_cast<TkvBitmap*>(K.get())) FPicture->TakeGraphic(std::move(K));
}

void TkvDXFImageEnt::ReleaseGDIData() {
  // The image goes before the stream it was opened from, since GDI+ may read from the stream for
  // as long as the image lives.
  FGDIPImage.reset();
  FGDIData.reset();
}

void TkvDXFImageEnt::CreateGDIPImage() {
  TGraphic* G = FPicture ? FPicture->GetGraphic() : nullptr;
  // An image already built is kept, so a changed picture shows up only after ReleaseGDIData.
  if (FGDIPImage || !G) return;
  try {
    if (UseGDIPlusImage()) {
      FGDIData = std::make_unique<TMemoryStream>();
      G->SaveToStream(*FGDIData);
      // Saving leaves the position at the end of the data; the reader has to start at the first
      // byte.
      FGDIData->SetPosition(0);
      FGDIPImage = std::make_unique<TkvGDIPlusBitmap>(*FGDIData);
    } else if (auto* M = dynamic_cast<const TMetafile*>(G)) {
      // The GDI+ metafile takes a copy over, so that the picture may change under it.
      auto Copy = std::make_unique<TMetafile>();
      Copy->Assign(*M);
      FGDIPImage = std::make_unique<TkvGDIPlusMetaFile>(Copy.release(), true);
    }
    // An image GDI+ rejects is dropped, and the bitmap route below gets its turn.
    if (FGDIPImage && FGDIPImage->GetStatusOfFunction() != Ok) ReleaseGDIData();
    if (FGDIPImage) return;
    // Noted before the conversion, after which the graphic would be an engine bitmap in either
    // case.
    const bool WasEngineBitmap = dynamic_cast<TkvBitmap*>(G) != nullptr;
    ConvertPictureToBitmap();
    auto* K = FPicture ? dynamic_cast<TkvBitmap*>(FPicture->GetGraphic()) : nullptr;
    if (!K) return;
    TBitmap Bits;
    K->AssignTo(Bits);
    const TPixelFormat F = Bits.GetPixelFormat();
    if (F == pfDevice || F == pfCustom) Bits.SetPixelFormat(pf24bit);
    // F still holds the format from before the 24-bit change, so only bitmaps that were one-bit
    // from the start get this table: index 0 white, index 1 black.
    if (F == pf1bit && WasEngineBitmap && K->GetROPCode() != SRCCOPY) {
      const TRGBQuad BlackWhite[2] = {RGBQuadOf(clWhite), RGBQuadOf(clBlack)};
      Bits.SetColorTable(BlackWhite);
    }
    FGDIPImage = std::make_unique<TkvGDIPlusBitmap>(&Bits, nullptr);
    if (FGDIPImage->GetStatusOfFunction() != Ok) ReleaseGDIData();
  } catch (const std::exception&) {
    ReleaseGDIData();
  }
}

void TkvDXFImageEnt::UpdateDisplayBitmap(int32_t AMode) {
  // Both results are cleared first, so that each early return below means "draw the picture
  // itself".
  FScaleMode = 0;
  FBitMap.reset();
  TGraphic* G = FPicture ? FPicture->GetGraphic() : nullptr;
  if (!G || G->GetEmpty()) return;
  // The product is taken in double, as two large sides could overflow 32 bits. The limit is
  // 20132659.2 pixels: 5000 x 4000 is drawn directly, 5000 x 4100 is reduced.
  if (double(G->GetWidth()) * double(G->GetHeight()) <= cDirectPixels) return;
  try {
    if (IsOneBit(G)) {
      ConvertPictureToBitmap();
      if (AMode != 4 && AMode != 8) return;
      // The graphic is read anew because the conversion above may have replaced the one G points
      // to.
      FBitMap = CreateReducedBitmap(*FPicture->GetGraphic(), AMode);
      if (FBitMap) FScaleMode = AMode;
    } else {
      FBitMap = CreateReducedBitmap(*G, 1);
    }
  } catch (const std::exception&) {
    FBitMap.reset();
    FScaleMode = 0;
  }
  if (FBitMap) FBitMap->SetTransparent(GetTransparency());
}

int32_t TkvDXFImageEnt::GetExportTileCount() const {
  const TGraphic* G = FPicture ? FPicture->GetGraphic() : nullptr;
  if (!G || G->GetEmpty()) return 0;
  if (auto* M = dynamic_cast<const TMetafile*>(G))
    if (IsMetafileSizeAllowed(M->GetData().data(), M->GetData().size())) return 0;
  // Graphics that are no bitmaps are exported as 24-bit bitmaps.
  TPixelFormat F = GetGraphicPixelFormat(*G);
  if (F == pfCustom || F == pfDevice) F = pf24bit;
  TPoint TileSize, Last;
  CalcImageTiles(G->GetWidth(), G->GetHeight(), F, TileSize, Last);
  // Last holds the column and row index of the last tile, counted from 0: (2, 1) means 3 x 2 = 6
  // tiles. A negative index means there is nothing to write.
  if (Last.X < 0 || Last.Y < 0) return 0;
  return (Last.X + 1) * (Last.Y + 1);
}

bool TkvDXFImageEnt::IsGroupNeeded() const {
  return GetImageExportMode(this, FDirectExportImageFileIndex, FDirectExportConverImageToOLE) ==
             1 &&
         GetExportTileCount() > 1;
}

bool TkvDXFImageEnt::FillGroup(TkvDXFConverter* AConverter) {
  TkvDXFGroup* Group = GetGroup();
  if (!Group || !AConverter) return false;
  // The count is read once before the loop, and each point is bound and loaded before the group
  // takes it over.
  for (int32_t I = 0, N = GetExportTileCount(); I < N; ++I) {
    auto P = MakeEntity<TkvDXFPoint>();
    P->BindAndLoad(AConverter);
    Group->AddEntity(std::move(P));
  }
  return Group->GetCount() > 0;
}
