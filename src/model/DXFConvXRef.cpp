// Attaching another drawing as an external reference: a block that holds the reference entity,
// and an insert of that block.
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "platform/Paths.h"

TkvXRefHooks XRefHooks;

namespace {

std::string XRefBlockName(const std::string& AName) {
  return ChangeFileExt(ExtractFileName(AName), "");
}

TkvDXFEntityClass XRefClass() {
  TkvDXFEntityClass C = GetXrefClass();
  return C ? C : &TkvDXFXrefBase::StaticClass();
}

// Frees what it holds unless an owner took it (Added).
struct TOwnedUntilAdded {
  TkvDXFEntity* E = nullptr;
  bool Added = false;
  ~TOwnedUntilAdded() {
    if (E && !Added) E->Free();
  }
};

// Keeps a block's loaded mark across a reload of its contents.
struct TLoadedMarkKeeper {
  TkvDXFBlock* B;
  bool Old;
  ~TLoadedMarkKeeper() { B->SetIsLoaded(Old); }
};

} // namespace

TkvDXFEntity* TkvDXFConverter::AddXRef(void* ACADFile, const std::string& AName,
                                       const TFPoint& APos, const TFPoint& AScale, float ARotation,
                                       TkvDXFLayout* ALayout) {
  if (!XRefHooks.InsertClass || !XRefHooks.PlaceInsert || !FBlocksSection) return nullptr;
  // Destroyed in reverse: the block (with what it holds) goes last.
  TOwnedUntilAdded Blk{::NewEntity<TkvDXFBlock>()}, X{XRefClass()->Create()},
      Ins{XRefHooks.InsertClass->Create()};
  if (!X.E || !Ins.E) return nullptr;
  auto* Block = static_cast<TkvDXFBlock*>(Blk.E);
  X.E->SetConverter(this);
  Ins.E->SetLayer(LayerByName(FHeadVarStruct.CLayer.empty() ? "0" : FHeadVarStruct.CLayer));
  Block->SetLayer(Ins.E->GetLayer());
  X.E->SetLayer(Block->GetLayer());
  DoCreate(Ins.E);
  DoCreate(Block);
  DoCreate(X.E);
  if (XRefHooks.PictureDocument)
    if (TkvDXFConverter* Doc = XRefHooks.PictureDocument(ACADFile)) {
      if (XRefHooks.SetXRefPicture) XRefHooks.SetXRefPicture(X.E, ACADFile);
      LinkXRefConverter(Doc, this, X.E);
    }
  X.E->SetName(AName);
  X.E->BindAndLoad(this);
  Block->SetName(XRefBlockName(AName));
  XRefHooks.PlaceInsert(Ins.E, Block, APos, AScale, ARotation);
  X.Added = Block->AddEntity(X.E) >= 0;
  Block->BindAndLoad(this);
  Block->SetXrefPath(AName);
  Block->SetFlags(4);
  Ins.E->BindAndLoad(this);
  Blk.Added = FBlocksSection->AddEntity(Block) >= 0;
  TkvDXFBlock* Target = ALayout ? ALayout->PeekPaperSpaceBlock() : nullptr;
  if (ALayout) {
    TkvDXFBlock* PS = ALayout->GetPaperSpaceBlock();
    if (!PS) return nullptr;
    TLoadedMarkKeeper Keep{PS, Target == PS && Target->GetIsLoaded()};
    PS->SetIsLoaded(false);
    Ins.Added = PS->AddEntity(Ins.E) >= 0;
    PS->BindAndLoad(this);
    ALayout->SetBox(PS->GetBox());
  } else if (TkvDXFBlock* MS = GetModelSpaceBlock())
    Ins.Added = MS->AddEntity(Ins.E) >= 0;
  return Ins.Added ? Ins.E : nullptr;
}

TkvDXFEntity* TkvDXFConverter::AddXRefEx(void* ACADFile, const std::string& AName,
                                         const TFPoint& APos, const TFPoint& AScale,
                                         float ARotation, TkvDXFLayout* ALayout,
                                         bool AddXrefLayers) {
  if (!ALayout || !XRefHooks.InsertClass || !XRefHooks.PlaceInsert || !FBlocksSection)
    return nullptr;
  const std::string BlockName = XRefBlockName(AName);
  TkvDXFBlock* NewBlock = nullptr;
  TkvDXFBlock* PS = nullptr;
  std::vector<TkvDXFEntity*> NewLayers;
  TkvDXFConverter* Doc = nullptr;
  TkvDXFBlock* XOwner = nullptr;
  TOwnedUntilAdded X, Ins;
  try {
    Ins.E = XRefHooks.InsertClass->Create();
    if (!Ins.E) return nullptr;
    Ins.E->SetLayer(LayerByName(FHeadVarStruct.CLayer.empty() ? "0" : FHeadVarStruct.CLayer));
    TkvDXFBlock* Block = BlockByName(BlockName);
    if (Block) {
      Block->SetXrefPath({});
      Block->Clear(true);
    } else {
      NewBlock = Block = ::NewEntity<TkvDXFBlock>();
      Block->SetName(BlockName);
      Block->SetFlags(0);
      if (FBlocksSection->AddEntity(Block) < 0) {
        NewBlock->Free();
        return nullptr;
      }
    }
    Block->SetLayer(Ins.E->GetLayer());
    X.E = XRefClass()->Create();
    if (!X.E) throw EInvalidCast("No external-reference class");
    X.E->SetConverter(this);
    X.E->SetLayer(Block->GetLayer());
    DoCreate(Ins.E);
    DoCreate(Block);
    DoCreate(X.E);
    Doc = XRefHooks.PictureDocument ? XRefHooks.PictureDocument(ACADFile) : nullptr;
    if (Doc) {
      if (XRefHooks.SetXRefPicture) XRefHooks.SetXRefPicture(X.E, ACADFile);
      LinkXRefConverter(Doc, this, X.E);
    }
    X.E->SetName(AName);
    X.E->BindAndLoad(this);
    if (Doc && AddXrefLayers && Doc->GetSection(csLayers)) {
      TkvDXFGroup* Source = Doc->GetSection(csLayers);
      for (int32_t I = 0; I < Source->GetCount(); ++I) {
        TkvDXFEntity* SL = Source->GetEntity(I);
        if (SL->GetName() == "0") continue;
        TkvDXFTable* Layers = FLayers ? FLayers : NewDefaultTable(csLayers);
        if (!Layers) break;
        TOwnedUntilAdded L{::NewEntity<TkvDXFLayer>()};
        auto* Layer = static_cast<TkvDXFLayer*>(L.E);
        Layer->AssignEntity(SL);
        Layer->DoSetName(BlockName + "|" + SL->GetName());
        Layer->SetXrefLink(true);
        Layer->BindAndLoad(this);
        L.Added = Layers->AddEntity(Layer) >= 0;
        if (L.Added) NewLayers.push_back(Layer);
      }
    }
    XRefHooks.PlaceInsert(Ins.E, Block, APos, AScale, ARotation);
    Block->SetIsLoaded(false);
    XOwner = Block->AddEntity(X.E) >= 0 ? Block : nullptr;
    X.Added = XOwner != nullptr;
    Block->BindAndLoad(this);
    Block->SetXrefPath(AName);
    Block->SetFlags(4);
    Ins.E->BindAndLoad(this);
    PS = ALayout->GetPaperSpaceBlock();
    if (!PS) throw EInvalidCast("Layout without block");
    PS->SetIsLoaded(false);
    Ins.Added = PS->AddEntity(Ins.E) >= 0;
    PS->BindAndLoad(this);
    ALayout->SetBox(PS->GetBox());
    return Ins.Added ? Ins.E : nullptr;
  } catch (...) {
    // What was added goes again: the insert, a new block (with the reference) and the layers.
    if (PS && Ins.Added) {
      PS->RemoveEntity(Ins.E);
      Ins.Added = false;
    }
    if (XOwner) {
      if (XOwner == NewBlock)
        X.E = nullptr; // goes with the block
      else {
        XOwner->RemoveEntity(X.E);
        X.Added = false;
      }
    }
    if (NewBlock) {
      FBlocksSection->RemoveEntity(NewBlock);
      NewBlock->Free();
    }
    if (Doc && Doc->GetOwnerConverter() == this) LinkXRefConverter(Doc, nullptr, nullptr);
    for (TkvDXFEntity* L : NewLayers) {
      if (FLayers) FLayers->RemoveEntity(L);
      L->Free();
    }
    return nullptr;
  }
}
