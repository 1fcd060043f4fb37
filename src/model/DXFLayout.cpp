/*
 * Presents a layout's child list as that of the block it points to: list calls are forwarded
 * there, and the link runs both ways, kept in step by SetPaperSpaceBlock. Adding, inserting,
 * deleting and searching go through GetPaperSpaceBlock, which may create the block and clears its
 * loaded mark; counting, reading, replacing and clearing use the pointer as it stands. The box is
 * separate state in FBox, settled by Loaded or UpdateBox and not touched by the forwarding methods
 * themselves.
 */
#include "model/DXFLayout.h"

#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/PlotSettings.h"
#include "model/View.h"

KV_ENTITY_CLASS_IMPL(TkvDXFLayout, TkvDXFOwneredItem)

namespace {

// No layer counts as shown, so a caller that gets false may use L without a null test.
bool IsShownLayer(const TkvDXFLayer* L) {
  return !L || (L->GetVisible() && !L->GetFrozen());
}

// A child whose layer exists, is visible and is frozen neither globally nor by a viewport.
bool HasVisibleEntity(const TkvDXFEntity* ABlock) {
  for (int32_t I = 0; I < ABlock->GetCount(); ++I) {
    const TkvDXFLayer* L = ABlock->GetEntity(I)->GetLayer();
    // Unlike in IsShownLayer, a child without a layer does not count as visible here.
    if (L && L->GetVisible() && !L->GetIsFrozenByViewPort() && !L->GetFrozen()) return true;
  }
  return false;
}

} // namespace

void TkvDXFLayout::Init() {
  TkvDXFOwneredItem::Init();
  // UpdateBox starts from the same rectangle, so an unmeasured layout looks like one in which
  // nothing counted.
  GetBadRect(FBox);
  SetName("Model");
  FCADSpace = cs3D;
  FRotMatrix = IdentityMatrix;
  if (!FPlotSettings) FPlotSettings = MakeEntity<TkvDXFPlotSettings>();
}

TkvDXFLayout::TkvDXFLayout() = default;
TkvDXFLayout::~TkvDXFLayout() = default;

void TkvDXFLayout::SetPlotSettings(const TkvDXFPlotSettings* Value) {
  // Once FreeOwnedData has dropped the settings there is nothing to copy into, and the call does
  // nothing.
  if (Value && FPlotSettings && Value != FPlotSettings.get()) FPlotSettings->AssignEntity(Value);
}

bool TkvDXFLayout::UsingPlotSettings() const {
  if (!FPlotSettings) return false;
  const TF2DPoint& S = FPlotSettings->GetPlotPaperSize();
  // One zero side is enough to make the product zero: 210 by 0 is no sheet, 210 by 297 is one.
  return S.X * S.Y != 0;
}

TkvView* TkvDXFLayout::GetView() {
  if (!FView) FView = MakeEntity<TkvView>();
  return FView.get();
}

void TkvDXFLayout::ClearView() {
  if (FView) FView->ClearView();
}

void TkvDXFLayout::FreeOwnedData() {
  TkvDXFOwneredItem::FreeOwnedData();
  FPlotSettings.reset();
  FView.reset();
}

TkvDXFBlockRecord* GetLayoutBlockRecord(const TkvDXFLayout* ALayout) {
  TkvDXFBlock* B = ALayout ? ALayout->PeekPaperSpaceBlock() : nullptr;
  return B ? B->GetBlockRecord() : nullptr;
}

TkvDXFConverter* TkvDXFLayout::GetConverter() const {
  return FConverter ? FConverter : TkvDXFOwneredItem::GetConverter();
}

int32_t TkvDXFLayout::GetIndex() const {
  TkvDXFConverter* Conv = GetConverter();
  TkvDXFGroup* T = Conv ? Conv->GetSection(csLayouts) : nullptr;
  return T ? T->IndexOfEntity(this) : -1;
}

bool TkvDXFLayout::IsModel() const {
  TkvDXFConverter* Conv = GetConverter();
  // A layout without a document counts as model space.
  return !Conv || Conv->GetLayout(0) == this;
}

std::string TkvDXFLayout::GetBlockName() const {
  const int32_t I = GetIndex();
  if (I < 0) return "*[" + GetName() + "]";
  if (I == 0) return "*MODEL_SPACE";
  if (I == 1) return "*PAPER_SPACE";
  // Index 2 gives "*PAPER_SPACE0" and index 3 gives "*PAPER_SPACE1", because index 1 has the name
  // without a number.
  return "*PAPER_SPACE" + std::to_string(I - 2);
}

TkvDXFBlock* TkvDXFLayout::GetPaperSpaceBlock() {
  if (!FPaperSpaceBlock) {
    TkvDXFConverter* Conv = GetConverter();
    TkvDXFGroup* Blocks = Conv ? Conv->GetSection(csBlocks) : nullptr;
    if (Blocks) {
      // The block is named after the layout's position at this moment; a layout not yet in the
      // table gets the bracketed form.
      TkvDXFEntity* E = Conv->NewNamedEntity(Blocks, &TkvDXFBlock::StaticClass(), GetBlockName());
      if (auto* B = dynamic_cast<TkvDXFBlock*>(E)) {
        Conv->AssignHandle(B);
        if (B->GetBlockRecord()) Conv->AssignHandle(B->GetBlockRecord());
        SetPaperSpaceBlock(B);
      }
    }
  }
  if (FPaperSpaceBlock) FPaperSpaceBlock->SetIsLoaded(false);
  return FPaperSpaceBlock;
}

void TkvDXFLayout::SetPaperSpaceBlock(TkvDXFEntity* Value) {
  if (Value == FPaperSpaceBlock) return;
  // If Value is the record of the current block, the test above does not match: the block is
  // unlinked here and linked again at the end.
  if (FPaperSpaceBlock) FPaperSpaceBlock->SetLayout(nullptr);
  if (auto* R = dynamic_cast<TkvDXFBlockRecord*>(Value)) Value = R->GetBlock();
  // An entity that is neither a block nor a record becomes null here, which acts as a detach.
  FPaperSpaceBlock = dynamic_cast<TkvDXFBlock*>(Value);
  if (!FPaperSpaceBlock) return;
  // A block belongs to one layout: one that held it lets it go (and never reaches it again).
  if (auto* Old = dynamic_cast<TkvDXFLayout*>(FPaperSpaceBlock->GetLayout());
      Old && Old != this && Old->FPaperSpaceBlock == FPaperSpaceBlock)
    Old->FPaperSpaceBlock = nullptr;
  // Must come after the check above, which still needs the block's previous layout.
  FPaperSpaceBlock->SetLayout(this);
}

int32_t TkvDXFLayout::GetCount() const {
  // Counting does not create a block, so IsEmpty leaves the document unchanged.
  return FPaperSpaceBlock ? FPaperSpaceBlock->GetCount() : 0;
}

TkvDXFEntity* TkvDXFLayout::GetEntity(int32_t AIndex) const {
  return FPaperSpaceBlock ? FPaperSpaceBlock->GetEntity(AIndex) : nullptr;
}

void TkvDXFLayout::SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) {
  if (FPaperSpaceBlock) FPaperSpaceBlock->SetEntity(AIndex, AEntity);
}

int32_t TkvDXFLayout::AddEntity(TkvEntityPtr<> AEntity) {
  TkvDXFBlock* B = GetPaperSpaceBlock();
  return B ? B->AddEntity(std::move(AEntity)) : -1;
}

bool TkvDXFLayout::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  TkvDXFBlock* B = GetPaperSpaceBlock();
  return B && B->InsertEntity(AIndex, std::move(AEntity));
}

TkvDXFEntity* TkvDXFLayout::DeleteEntity(int32_t AIndex) {
  TkvDXFBlock* B = GetPaperSpaceBlock();
  return B ? B->DeleteEntity(AIndex) : nullptr;
}

int32_t TkvDXFLayout::IndexOfEntity(const TkvDXFEntity* AEntity) const {
  // The search is const for its callers, yet it can create the block and clears its loaded mark.
  TkvDXFBlock* B = const_cast<TkvDXFLayout*>(this)->GetPaperSpaceBlock();
  return B ? B->IndexOfEntity(AEntity) : -1;
}

int32_t TkvDXFLayout::IndexOfName(const std::string& AName) const {
  TkvDXFBlock* B = const_cast<TkvDXFLayout*>(this)->GetPaperSpaceBlock();
  return B ? B->IndexOfName(AName) : -1;
}

void TkvDXFLayout::Clear(bool ADoFree) {
  if (FPaperSpaceBlock) FPaperSpaceBlock->Clear(ADoFree);
}

void TkvDXFLayout::Loaded(TkvDXFConverter* AConverter) {
  // A layout bound to a named page setup takes its values.
  if (FPlotSettings && !FPlotSettings->GetPageSetupName().empty() && AConverter)
    if (TkvDXFGroup* Objects = AConverter->GetSection(csObjects))
      if (auto* Named = dynamic_cast<TkvDXFPlotSettings*>(
              Objects->FindEntByName(FPlotSettings->GetPageSetupName()));
          Named && Named != FPlotSettings.get())
        FPlotSettings->AssignEntity(Named);
  // A walked box serves one load: it is taken and dropped. The loaded mark is cleared here because
  // UpdateBox, which otherwise does it, is skipped.
  if (FShareWalk && FWalkedBox) {
    if (FPaperSpaceBlock) FPaperSpaceBlock->SetIsLoaded(false);
    FBox = *FWalkedBox;
    FWalkedBox.reset();
  } else
    UpdateBox();
  TkvDXFOwneredItem::Loaded(AConverter);
}

void TkvDXFLayout::ReleaseLinks() {
  TkvDXFOwneredItem::ReleaseLinks();
  // Going through the setter also clears the block's pointer back to this layout.
  SetPaperSpaceBlock(nullptr);
  ClearView();
}

void TkvDXFLayout::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFOwneredItem::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFLayout*>(Source);
  // Self-assignment has to stop here, since the reset below would destroy the view that is to be
  // copied.
  if (!S || S == this) return;
  FView.reset();
  if (S->FView) GetView()->AssignEntity(S->FView.get());
  SetPlotSettings(S->FPlotSettings.get());
}

bool TkvDXFLayout::IsExcludedFromBox(const TkvDXFEntity* E) const {
  const TkvCADEntities T = E->GetEntType();
  if (T == ceEntity || !E->GetVisibility()) return true;
  if (T == cePoint) {
    TkvDXFConverter* Conv = GetConverter();
    // Points are left out when the document's display mode is 1; without a document they are
    // judged like other entities.
    if (Conv && Conv->GetPointDisplayMode() == 1) return true;
  }
  // Tested before the layer, so a visible viewport counts even on a hidden or frozen layer.
  if (T == ceViewport) return false;
  const TkvDXFLayer* L = E->GetLayer();
  if (IsShownLayer(L)) return false;
  // An insert on a hidden (not frozen) layer still shows what its block draws on shown layers.
  if (E->IsInsert() && !L->GetFrozen())
    if (const TkvDXFEntity* B = E->GetInsertBlock()) return !HasVisibleEntity(B);
  return true;
}

void TkvDXFLayout::UpdateBox() {
  // Uses the pointer directly, so measuring never creates a block.
  if (FPaperSpaceBlock) FPaperSpaceBlock->SetIsLoaded(false);
  GetBadRect(FBox);
  for (int32_t I = 0; I < GetCount(); ++I) {
    const TkvDXFEntity* E = GetEntity(I);
    if (!IsExcludedFromBox(E)) ExpandFRectByBox(FBox, E->GetBox());
  }
}

void TkvDXFLayout::Iterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                           const TkvCADEntityProc& FinishProc) {
  if (!AConverter) return;
  // Resets the shared record so that values left by an earlier walk do not carry into this one.
  if (PkvCADIterate P = AConverter->GetParams()) {
    P->Insert = nullptr;
    P->ConvertMatrixCurrentIndertToWCS = IdentityMatrix;
    P->Color = clIterateDefaultColor;
    P->XScale = 0;
    P->YScale = 0;
    P->LType = GetDefaultLines();
  }
  if (TkvDXFBlock* B = GetPaperSpaceBlock()) B->Iterate(AConverter, Proc, FinishProc);
}
