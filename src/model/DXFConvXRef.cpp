// Attaching another drawing as an external reference: a block that holds the reference entity,
// and an insert of that block.
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "platform/Paths.h"
#include "platform/ScopeExit.h"

// Filled in from elsewhere. InsertClass and PlaceInsert are required for attaching a drawing; the
// picture hooks are optional and tested before each use.
TkvXRefHooks XRefHooks;

namespace {

std::string XRefBlockName(const std::string& AName) {
  // A path ending in "plan.dwg" gives "plan", so drawings of the same file name in different
  // folders share one block name.
  return ChangeFileExt(ExtractFileName(AName), "");
}

TkvDXFEntityClass XRefClass() {
  TkvDXFEntityClass C = GetXrefClass();
  return C ? C : &TkvDXFXrefBase::StaticClass();
}

} // namespace

TkvDXFEntity* TkvDXFConverter::AddXRef(void* ACADFile, const std::string& AName,
                                       const TFPoint& APos, const TFPoint& AScale, float ARotation,
                                       TkvDXFLayout* ALayout) {
  // Tested before anything is made, so this failure leaves the document as it was.
  if (!XRefHooks.InsertClass || !XRefHooks.PlaceInsert || !FBlocksSection) return nullptr;
  // Destroyed in reverse: the block (with what it holds) goes last.
  auto BlockOwn = MakeEntity<TkvDXFBlock>();
  TkvEntityPtr<> XOwn(XRefClass()->Create()), InsOwn(XRefHooks.InsertClass->Create());
  if (!XOwn || !InsOwn) return nullptr;
  // Plain pointers are kept because the owners are moved from further down while the objects are
  // still needed.
  TkvDXFBlock* Block = BlockOwn.get();
  TkvDXFEntity* X = XOwn.get();
  TkvDXFEntity* Ins = InsOwn.get();
  X->SetConverter(this);
  // The insert takes the current layer, or "0" when none is set; the block and the reference then
  // follow the insert.
  Ins->SetLayer(LayerByName(FHeadVarStruct.CLayer.empty() ? "0" : FHeadVarStruct.CLayer));
  Block->SetLayer(Ins->GetLayer());
  X->SetLayer(Block->GetLayer());
  DoCreate(Ins);
  DoCreate(Block);
  DoCreate(X);
  if (XRefHooks.PictureDocument)
    if (TkvDXFConverter* Doc = XRefHooks.PictureDocument(ACADFile)) {
      if (XRefHooks.SetXRefPicture) XRefHooks.SetXRefPicture(X, ACADFile);
      LinkXRefConverter(Doc, this, X);
    }
  X->SetName(AName);
  // Loading goes from the inside out: the reference, then the block that holds it, then the insert
  // that shows the block. Each can then rely on what it contains.
  X->BindAndLoad(this);
  Block->SetName(XRefBlockName(AName));
  XRefHooks.PlaceInsert(Ins, Block, APos, AScale, ARotation);
  // Bound first, so that the block records its reference in the document's list.
  Block->SetConverter(this);
  Block->AddEntity(std::move(XOwn));
  Block->BindAndLoad(this);
  Block->SetXrefPath(AName);
  Block->SetFlags(4);
  Ins->BindAndLoad(this);
  if (FBlocksSection->AddEntity(std::move(BlockOwn)) < 0) return nullptr;
  // Fetched before GetPaperSpaceBlock, so that the comparison below can tell a block the layout
  // already had from one it hands out only now.
  TkvDXFBlock* Target = ALayout ? ALayout->PeekPaperSpaceBlock() : nullptr;
  if (ALayout) {
    TkvDXFBlock* PS = ALayout->GetPaperSpaceBlock();
    if (!PS) return nullptr;
    // The block keeps its loaded mark across the reload of its contents.
    const bool WasLoaded = Target == PS && Target->GetIsLoaded();
    TScopeExit Keep([PS, WasLoaded] { PS->SetIsLoaded(WasLoaded); });
    // Cleared so that the load below goes through the contents again and takes in the new insert.
    PS->SetIsLoaded(false);
    TkvDXFEntity* Added = AddChild(PS, std::move(InsOwn));
    PS->BindAndLoad(this);
    ALayout->SetBox(PS->GetBox());
    return Added;
  }
  // Without a layout the insert goes into model space, which is not reloaded here.
  return AddChild(GetModelSpaceBlock(), std::move(InsOwn));
}

TkvDXFEntity* TkvDXFConverter::AddXRefEx(void* ACADFile, const std::string& AName,
                                         const TFPoint& APos, const TFPoint& AScale,
                                         float ARotation, TkvDXFLayout* ALayout,
                                         bool AddXrefLayers) {
  // Differs from AddXRef in four ways: a layout is required, a block of the same name is reused,
  // the drawing's layers can be copied in, and an exception undoes the additions and gives null.
  if (!ALayout || !XRefHooks.InsertClass || !XRefHooks.PlaceInsert || !FBlocksSection)
    return nullptr;
  const std::string BlockName = XRefBlockName(AName);
  // Declared outside the try block because the handler reads these to learn how far the work got.
  TkvDXFBlock* NewBlock = nullptr;
  TkvDXFBlock* PS = nullptr;
  std::vector<TkvDXFEntity*> NewLayers;
  TkvDXFConverter* Doc = nullptr;
  TkvDXFBlock* XOwner = nullptr;
  TkvEntityPtr<> XOwn, InsOwn;
  TkvDXFEntity* X = nullptr;
  TkvDXFEntity* Ins = nullptr;
  bool InsAdded = false;
  try {
    InsOwn.reset(XRefHooks.InsertClass->Create());
    if (!(Ins = InsOwn.get())) return nullptr;
    Ins->SetLayer(LayerByName(FHeadVarStruct.CLayer.empty() ? "0" : FHeadVarStruct.CLayer));
    TkvDXFBlock* Block = BlockByName(BlockName);
    if (Block) {
      // A reused block is emptied first. NewBlock stays null in this case, so the handler will not
      // remove a block that was there before.
      Block->SetXrefPath({});
      Block->Clear(true);
    } else {
      auto B = MakeEntity<TkvDXFBlock>();
      B->SetName(BlockName);
      B->SetFlags(0);
      if (!(NewBlock = Block = AddChild(FBlocksSection, std::move(B)))) return nullptr;
    }
    Block->SetLayer(Ins->GetLayer());
    XOwn.reset(XRefClass()->Create());
    if (!(X = XOwn.get())) throw EInvalidCast("No external-reference class");
    X->SetConverter(this);
    X->SetLayer(Block->GetLayer());
    DoCreate(Ins);
    DoCreate(Block);
    DoCreate(X);
    Doc = XRefHooks.PictureDocument ? XRefHooks.PictureDocument(ACADFile) : nullptr;
    if (Doc) {
      if (XRefHooks.SetXRefPicture) XRefHooks.SetXRefPicture(X, ACADFile);
      LinkXRefConverter(Doc, this, X);
    }
    X->SetName(AName);
    X->BindAndLoad(this);
    if (Doc && AddXrefLayers && Doc->GetSection(csLayers)) {
      TkvDXFGroup* Source = Doc->GetSection(csLayers);
      for (int32_t I = 0; I < Source->GetCount(); ++I) {
        TkvDXFEntity* SL = Source->GetEntity(I);
        // Layer "0" is not copied. Other layers get the block name in front: "Walls" from
        // "plan.dwg" becomes "plan|Walls" and cannot clash with a local "Walls".
        if (SL->GetName() == "0") continue;
        TkvDXFTable* Layers = FLayers ? FLayers : NewDefaultTable(csLayers);
        if (!Layers) break;
        auto Layer = MakeEntity<TkvDXFLayer>();
        Layer->AssignEntity(SL);
        Layer->DoSetName(BlockName + "|" + SL->GetName());
        Layer->SetXrefLink(true);
        Layer->BindAndLoad(this);
        // Only layers the table accepted are noted, as these are the ones the handler has to
        // remove.
        if (TkvDXFLayer* L = AddChild(Layers, std::move(Layer))) NewLayers.push_back(L);
      }
    }
    XRefHooks.PlaceInsert(Ins, Block, APos, AScale, ARotation);
    // A reused block may still be marked as loaded, which would stand in the way of loading its
    // new contents.
    Block->SetIsLoaded(false);
    XOwner = AddChild(Block, std::move(XOwn)) ? Block : nullptr;
    Block->BindAndLoad(this);
    Block->SetXrefPath(AName);
    Block->SetFlags(4);
    Ins->BindAndLoad(this);
    PS = ALayout->GetPaperSpaceBlock();
    // Thrown rather than returned, so that the handler takes back the block, the layers and the
    // link.
    if (!PS) throw EInvalidCast("Layout without block");
    PS->SetIsLoaded(false);
    InsAdded = PS->AddEntity(std::move(InsOwn)) >= 0;
    PS->BindAndLoad(this);
    ALayout->SetBox(PS->GetBox());
    return InsAdded ? Ins : nullptr;
  } catch (...) {
    // What was added goes again: the insert, a new block (with the reference) and the layers.
    if (PS && InsAdded) {
      // The list gives the insert up without freeing it; the owner then takes it back and frees it
      // when the function ends.
      PS->RemoveEntity(Ins);
      InsOwn.reset(Ins);
    }
    if (XOwner && XOwner != NewBlock) { // with a new block the reference goes with it
      XOwner->RemoveEntity(X);
      XOwn.reset(X);
    }
    if (NewBlock) {
      FBlocksSection->RemoveEntity(NewBlock);
      NewBlock->Free();
    }
    // The link is cut only if it leads to this document, so one that belongs to another document
    // is left alone.
    if (Doc && Doc->GetOwnerConverter() == this) LinkXRefConverter(Doc, nullptr, nullptr);
    for (TkvDXFEntity* L : NewLayers) {
      // Taken out of the table before it is freed, so that the table keeps no pointer to a freed
      // layer.
      if (FLayers) FLayers->RemoveEntity(L);
      L->Free();
    }
    return nullptr;
  }
}
