// The model's fill hooks: pattern tiles and whole fills drawn through a temporary picture.
#include <algorithm>
#include <memory>

#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Fill.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/Numbers.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"

namespace {

// Lists the lent entities in the block and takes them out again on every path, so that the
// block never frees them.
class TLentEntities {
public:
  TLentEntities(TkvDXFBlock& ABlock, const std::vector<TkvDXFEntity*>& AEntities) : FBlock(ABlock) {
    for (TkvDXFEntity* E : AEntities)
      if (E && FBlock.AddUnowned(E) >= 0) FLent.push_back(E);
  }
  ~TLentEntities() {
    for (auto It = FLent.rbegin(); It != FLent.rend(); ++It) {
      const int32_t I = FBlock.IndexOfEntity(*It);
      if (I >= 0) FBlock.DeleteEntity(I);
    }
  }
  TLentEntities(const TLentEntities&) = delete;
  TLentEntities& operator=(const TLentEntities&) = delete;

private:
  TkvDXFBlock& FBlock;
  std::vector<TkvDXFEntity*> FLent;
};

// Tiles drawn inside tiles on this thread: a pattern that holds a fill of itself would
// otherwise never end.
thread_local int TileDepth = 0;
constexpr int MaxTileDepth = 4;

bool DrawFillTile(const std::vector<TkvDXFEntity*>& AEntities, const TFRect& ABox,
                  TkvCADImageClass AClass, TColor ABackground, TBitmap& ABitmap) {
  if (TileDepth >= MaxTileDepth) return false;
  ++TileDepth;
  TScopeExit Depth([] { --TileDepth; });
  std::unique_ptr<TkvCADImage> P(AClass && AClass->Create ? AClass->Create()
                                                          : NewCADImage<TkvCADImage>().release());
  TkvDXFConverter* C = P ? P->GetConverter() : nullptr;
  if (!C) return false;
  C->InitializeSectionsBegin();
  C->InitializeSectionsEnd();
  P->GetExtents();
  TkvDXFLayout* L = P->GetLayout(0);
  TkvDXFBlock* B = L ? L->GetPaperSpaceBlock() : nullptr;
  if (!B) return false;
  P->SetCurrentLayout(L);
  TLentEntities Lent(*B, AEntities);
  L->SetBox(ABox);
  B->SetBox(ABox);
  B->SetIsLoaded(true);
  P->SetTransparent(true);
  P->SetBorderSize(0);
  P->SetBackgroundColor(ABackground);
  P->SetCurrentLayout(L);
  P->SetStretch(true);
  P->GetExtents();
  P->SetExtents(ABox, false);
  P->Draw(ABitmap.GetCanvas(), TRect{0, 0, ABitmap.GetWidth(), ABitmap.GetHeight()});
  ABitmap.FreeCanvas();
  return true;
}

// The longest side, in screen pixels, of the metafile a fill becomes.
constexpr double MaxFillMetafileSide = 2048;

std::unique_ptr<TGraphic> ExportFillToMetafile(TkvDXFEntity* AEntity, int32_t AWidth,
                                               int32_t AHeight) {
  // The metafile keeps the shape asked for but no more pixels than MaxFillMetafileSide a side:
  // gradients and patterns record into it as pixels, and a picture holds at most 2^28 of them.
  // The image entity is stretched over the fill's box whatever the metafile's size.
  const TDeviceMetrics Screen = GetScreenMetrics();
  const double Side = std::max(AWidth / (Screen.MmPerPixelX() * 100),
                               AHeight / (Screen.MmPerPixelY() * 100));
  if (Side > MaxFillMetafileSide) {
    const double K = MaxFillMetafileSide / Side;
    AWidth = std::max(1, RoundToInt(AWidth * K));
    AHeight = std::max(1, RoundToInt(AHeight * K));
  }
  std::unique_ptr<TkvCADImage> P = NewCADImage<TkvCADImage>();
  TkvDXFConverter* C = P->GetConverter();
  if (!AEntity || !C) return nullptr;
  C->InitializeSectionsBegin();
  C->InitializeSectionsEnd();
  P->GetExtents();
  TkvDXFLayout* L = P->GetLayout(0);
  TkvDXFBlock* B = L ? L->GetPaperSpaceBlock() : nullptr;
  if (!B) return nullptr;
  P->SetCurrentLayout(L);
  P->SetTransparent(true);
  P->SetBorderType(btGlobal);
  P->SetBorderSize(0);
  P->SetIsWithoutBorder(true);
  TLentEntities Lent(*B, {AEntity});
  const TFRect Box = AEntity->GetBox();
  L->SetBox(Box);
  B->SetBox(Box);
  B->SetIsLoaded(true);
  P->SetStretch(true);
  P->GetExtents();
  P->SetExtents(Box, false);
  return P->ExportToMetafile(AWidth, AHeight);
}

} // namespace

void InstallFillPictureHooks() {
  TkvFillPictureHooks H;
  H.DrawTile = &DrawFillTile;
  H.ExportToMetafile = &ExportFillToMetafile;
  SetFillPictureHooks(H);
}
