// Drawing pattern tiles of fills through a temporary picture (the model's fill hook).
#include <memory>

#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Fill.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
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

} // namespace

void InstallFillPictureHooks() {
  TkvFillPictureHooks H;
  H.DrawTile = &DrawFillTile;
  // Converting a fill into an image entity records a metafile of the picture, which the
  // picture cannot export yet: the conversion answers nothing until it can.
  SetFillPictureHooks(H);
}
