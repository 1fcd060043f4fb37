/*
 * Turns a stream of code and value groups into model objects. ReadObject collects one object's
 * groups up to the next code 0, commits them and, if the object is complex, reads its children the
 * same way; ReadChildObject then offers the child's model to its parent. Between objects the
 * stream stands on the group that names the next one, and the reading loops depend on that.
 * TdxfMain picks the section readers, which decide what children they accept and where these go.
 */
#include "readers/cad/dxf/DXFObjects.h"

#include <algorithm>
#include <typeinfo>

#include "foundation/kvColors.h"
#include "foundation/kvConsts.h"
#include "foundation/kvLineWeights.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Vertex.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFHeader.h"
#include "readers/cad/dxf/DXFObjectNames.h"
#include "readers/cad/dxf/DXFReader.h"

namespace {

// A section whose name no section reader knows: its objects are read and dropped up to its
// ENDSEC, so that the sections after it are recognised again.
class TdxfSkippedSection : public TdxfCustomSection {};

// Groups outside any section (a stray fragment of header variables, say): read and dropped up
// to their ENDSEC, or up to the next section when they have none.
class TdxfStrayGroups : public TdxfSkippedSection {
public:
  // A SECTION group ends the loop without being consumed, so that TdxfMain::ReadChildren finds it
  // as its current group.
  void ReadChildren(TdxfReader& AReader) override {
    while (!AReader.IsEOF()) {
      const std::string V = AReader.UValue();
      if (AReader.Code() == 0 && TrimView(V) == "SECTION") break;
      if (ReadChild(AReader, V)) break;
    }
  }
};

} // namespace

void FreeUnplacedModel(TkvDXFEntity* AEntity) {
  if (!AEntity) return;
  // A record that came with its block goes with it (the block owns the pair).
  if (auto* R = dynamic_cast<TkvDXFBlockRecord*>(AEntity))
    if (TkvDXFBlock* B = R->GetBlock(); B && !B->GetOwner()) AEntity = B;
  AEntity->Free();
}

// ---- TdxfObject ----

TdxfObject::~TdxfObject() {
  FObj.reset();
  SetEnt(nullptr, false);
}

void TdxfObject::SetEnt(TkvDXFEntity* AEnt, bool AOwned) {
  if (FOwnsEnt && FEnt && FEnt != AEnt) {
    TkvDXFEntity* Old = FEnt;
    FEnt = nullptr;
    // The reader must drop its pointers while the model still exists, hence before the free.
    if (FReader) FReader->ForgetModel(Old);
    FreeUnplacedModel(Old);
  }
  FEnt = AEnt;
  FOwnsEnt = AEnt && AOwned;
}

TkvDXFEntity* TdxfObject::Detach() {
  TkvDXFEntity* E = FEnt;
  FEnt = nullptr;
  FOwnsEnt = false;
  return E;
}

void TdxfObject::ApplyLayer(TdxfReader& AReader, const std::string& AName) {
  if (FEnt) FEnt->SetLayer(AReader.GetLayers(AName));
}

bool TdxfObject::AddChild(TdxfObject* AChild) {
  if (!FEnt) return false;
  if (AChild->GetAdded()) return true;
  return PlaceModel(FEnt, AChild) >= 0;
}

// Ownership leaves AChild before AddEntity is called, so the model never has two owners. After -1
// the caller looks at OwnsEnt: true means no container was tried and the model is left for the
// caller to free; false means there is nothing for it to free.
int32_t TdxfObject::PlaceModel(TkvDXFEntity* AOwner, TdxfObject* AChild) {
  TkvDXFEntity* E = AChild->GetEnt();
  if (!AOwner || !E || !AChild->OwnsEnt()) return -1;
  // Looked up before AddEntity, since a refused E no longer exists and could not be asked.
  TkvDXFEntity* Block = TdxfReader::PaperBlockOf(E);
  AChild->ReleaseEnt();
  const int32_t I = AOwner->AddEntity(TkvEntityPtr<>(E));
  if (I < 0) {
    // Refused and freed by the container.
    AChild->Detach();
    if (AChild->GetReader()) AChild->GetReader()->ForgetPointers(E, Block);
  }
  return I;
}

void TdxfObject::ApplyHandle(TkvDXFConverter* AConverter) {
  if (AConverter && FHandle > AConverter->GetMaxHandle()) AConverter->SetMaxHandle(FHandle);
  if (FEnt) FEnt->SetHandle(FHandle);
}

void TdxfObject::Commit(TdxfReader& AReader) {
  ApplyHandle(GetConverter());
}

// An unknown name, or one without a reader, gets a plain TdxfEntity with no model: its groups are
// read and dropped, and as Commit clears FComplex, what follows is read by the parent.
std::unique_ptr<TdxfObject> TdxfObject::CreateChild(TdxfReader& AReader, const std::string& AName) {
  const TdxfObjectName* Row = FindDXFObjectName(AName);
  std::unique_ptr<TdxfObject> C;
  if (!Row || !Row->Reader) {
    C = std::make_unique<TdxfEntity>();
  } else {
    C = Row->Reader();
    // A section named inside another object is no section of the document: what it holds would
    // be freed with it while the reader still knew it (its tables, its paper-space blocks).
    const bool Skipped = C->IsSection() && !dynamic_cast<TdxfMain*>(this);
    if (Skipped) C = std::make_unique<TdxfSkippedSection>();
    // Set before the model, so that SetEnt can tell the reader to forget it if this child is
    // destroyed early.
    C->SetReader(&AReader);
    if (Row->ModelClass && !Skipped) {
      const TkvEntityClassInfo& Cls = Row->ModelClass();
      TkvDXFEntity* E = nullptr;
      if (&Cls == &TkvDXFBlockRecord::StaticClass()) {
        // Every block record read comes with its block.
        auto* B = NewEntity<TkvDXFBlock>();
        // The child holds the record, not the block; FreeUnplacedModel reaches the block through
        // it if nobody takes the pair.
        E = B->GetBlockRecord();
      } else
        E = Cls.Create();
      C->SetEnt(E, true);
      if (E)
        if (TkvDXFConverter* Conv = AReader.Conv()) Conv->DoCreate(E);
    }
  }
  C->SetReader(&AReader);
  C->SetOwner(this);
  return C;
}

void TdxfObject::FreeChild() {
  FObj.reset();
}

bool TdxfObject::IsTerminator(TdxfObject* AChild) {
  return AChild && typeid(*AChild) == typeid(TdxfSeqend);
}

TkvDXFConverter* TdxfObject::GetConverter() {
  return FOwner ? FOwner->GetConverter() : nullptr;
}

int32_t TdxfObject::AddToOwner() {
  if (!FOwner) return -1;
  return PlaceModel(FOwner->GetEnt(), this);
}

// No Next here: the child's ReadProperties leaves the stream on the group that names the next
// object.
void TdxfObject::ReadChildren(TdxfReader& AReader) {
  while (!AReader.IsEOF())
    if (ReadChild(AReader, AReader.UValue())) break;
}

bool TdxfObject::ReadChild(TdxfReader& AReader, const std::string& AName) {
  return ReadChildObject(AReader, CreateChild(AReader, AName), false);
}

bool TdxfObject::ReadChildObject(TdxfReader& AReader, std::unique_ptr<TdxfObject> AChild,
                                 bool AChildrenOnly) {
  AReader.EnterObject(AChild ? AChild->GetEnt() : nullptr);
  // Runs on an exception too, so that EnterObject is matched by LeaveObject and a half-read child
  // is freed.
  TScopeExit Leave([this, &AReader] {
    FreeChild();
    AReader.LeaveObject();
  });
  FObj = std::move(AChild);
  if (AChildrenOnly)
    FObj->ReadChildren(AReader);
  else
    FObj->ReadObject(AReader);
  const bool Result = IsTerminator(FObj.get());
  if (FObj->GetEnt()) {
    if (AddChild(FObj.get())) {
      if (!FObj->GetAdded()) FObj->ReleaseEnt();
    } else if (FObj->OwnsEnt()) {
      // Refused before it reached a container.
      TkvDXFEntity* E = FObj->Detach();
      // Not reached after a refusal by the container itself, as PlaceModel has then cleared the
      // child's ownership; the model is freed once.
      AReader.ForgetModel(E);
      FreeUnplacedModel(E);
    }
  }
  return Result;
}

// Steps past the group that named the object, then runs to the next code 0. That last group goes
// through ReadProperty as well, so overrides must tolerate code 0. Groups 66 and 67 are taken here
// and do not reach ReadProperty.
void TdxfObject::ReadProperties(TdxfReader& AReader) {
  do {
    AReader.Next();
    switch (AReader.Code()) {
    case 66:
      FComplex = AReader.IntValue() != 0;
      break;
    case 67:
      FPaperSpace = AReader.IntValue() != 0 ? 1 : 0;
      break;
    default:
      ReadProperty(AReader);
      break;
    }
  } while (AReader.Code() != 0);
}

// Texts are stored at code - 1: the line type name of group 6 is FTexts[5], the layer name of
// group 8 is FTexts[7]. Group 5 is the handle, so slot 4 is not filled here.
void TdxfObject::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  switch (Code) {
  case 1:
  case 2:
  case 3:
  case 4:
  case 6:
  case 7:
  case 8:
  case 9:
    AReader.UValueTo(FTexts[size_t(Code - 1)]);
    break;
  case 5:
    FHandle = AReader.HandleValue();
    break;
  // A 102 group flips the state, the opening bracket on and the closing one off. In the sequence
  // 102, 330, 102, 330 the first 330 goes to the reactors, the second to FSoftOwnerIDs.
  case 102:
    FReactorsRead = !FReactorsRead;
    break;
  case 330:
    (FReactorsRead ? Reactors().Soft : FSoftOwnerIDs).push_back(AReader.HandleValue());
    break;
  case 331:
    (FReactorsRead ? Reactors().Soft : *FPointerIDs).push_back(AReader.HandleValue());
    break;
  case 350:
    FLinkSoftIDs.push_back(AReader.HandleValue());
    break;
  case 360:
    (FReactorsRead ? Reactors().Hard : FHardOwnerIDs).push_back(AReader.HandleValue());
    break;
  default:
    break;
  }
}

TdxfObject::TReactors& TdxfObject::Reactors() {
  if (!FReactors) FReactors = std::make_unique<TReactors>();
  return *FReactors;
}

const std::vector<uint64_t>& TdxfObject::RctrsSoftIDs() const {
  static const std::vector<uint64_t> None;
  return FReactors ? FReactors->Soft : None;
}

const std::vector<uint64_t>& TdxfObject::RctrsHardIDs() const {
  static const std::vector<uint64_t> None;
  return FReactors ? FReactors->Hard : None;
}

// The order matters: the commit needs all the groups, and it precedes the children because they
// are placed in the committed model and because Commit may still change FComplex.
void TdxfObject::ReadObject(TdxfReader& AReader) {
  ReadProperties(AReader);
  // A copy cut short inside this object's groups: the object is not taken half read.
  if (AReader.CutInsideObject())
    throw EReadError("The file is cut short: it ends inside an object");
  Commit(AReader);
  if (TkvDXFConverter* Conv = AReader.Conv()) {
    Conv->SetLoading(true, AReader.Cursor());
    if (Conv->OnRead()) Conv->OnRead()(Conv);
  }
  if (FComplex) ReadChildren(AReader);
}

// ---- TdxfEntity ----

bool IsDrawableChild(TdxfObject* AChild) {
  const TkvDXFEntity* E = AChild->GetEnt();
  return AChild->GetAdded() || !E || E->IsGraphicEntity() ||
         E->GetClass().InheritsFrom(TkvDXFVertex::StaticClass());
}

TdxfEntity::TdxfEntity() {
  // Defaults for groups a file may omit, at code - 40 and code - 60: group 48, the line type
  // scale, is 1, and group 62, the colour index, is 256, BYLAYER in DXF.
  FFloats[8] = 1.0;
  FInts[2] = 256;
}

bool TdxfEntity::AddChild(TdxfObject* AChild) {
  return IsDrawableChild(AChild) && TdxfObject::AddChild(AChild);
}

// A point is spread over three codes: 11, 21 and 31 fill X, Y and Z of FPoints[1]. Codes 38 and 39
// are elevation and thickness, so points 8 and 9 keep Z at 0.
void TdxfEntity::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  if (Code >= 10 && Code <= 18)
    FPoints[size_t(Code - 10)].X = AReader.FloatValue();
  else if (Code >= 20 && Code <= 29)
    FPoints[size_t(Code - 20)].Y = AReader.FloatValue();
  else if (Code >= 30 && Code <= 37)
    FPoints[size_t(Code - 30)].Z = AReader.FloatValue();
  else if (Code == 19)
    FPoints[9].X = AReader.FloatValue();
  else if (Code == 38)
    FElevation = AReader.FloatValue();
  else if (Code == 39)
    FZThick = AReader.FloatValue();
  else if (Code >= 40 && Code <= 59)
    FFloats[size_t(Code - 40)] = AReader.FloatValue();
  else if (Code >= 60 && Code <= 79)
    FInts[size_t(Code - 60)] = AReader.IntValue();
  else if (Code == 210)
    FExtrusion.X = AReader.FloatValue();
  else if (Code == 220)
    FExtrusion.Y = AReader.FloatValue();
  else if (Code == 230)
    FExtrusion.Z = AReader.FloatValue();
  else if (Code == 370)
    FLineWeight = AReader.IntValue();
  else if (Code == 420)
    FIntsRGBColor = SwapRedBlue(TColor(uint32_t(AReader.IntValue())));
  else if (Code == 999)
    AReader.AddComment();
  else
    TdxfObject::ReadProperty(AReader);
}

void TdxfEntity::Commit(TdxfReader& AReader) {
  TdxfObject::Commit(AReader);
  // Without a model there is nowhere to put children, so none are read.
  FComplex = FComplex && FEnt;
  if (!FEnt) return;
  ApplyLayer(AReader, FTexts[7]);
  FEnt->SetLineType(AReader.GetLTypes(FTexts[5]));
  FEnt->SetLineTypeScale(FFloats[8]);
  FEnt->SetVisibility(FInts[0] == 0);
  // The index colour is the fallback; a true colour from group 420 replaces it, unless the field
  // still holds its initial value.
  TkvColorCAD C = IndexToColorCAD(FInts[2]);
  if (FIntsRGBColor != 0x1FFFFFFF) MakeColorCAD(acRGBColor, FIntsRGBColor, C);
  FEnt->SetColorCAD(C);
  FComplex = FComplex || FEnt->GetComplex();
  FEnt->SetLineWeight(HundredthsToMillimetres(FLineWeight));
}

// ---- the root ----

TdxfMain::TdxfMain(TdxfReader& AReader, TkvDXFConverter* AConv) : FConv(AConv) {
  FReader = &AReader;
  FComplex = true;
  SetEnt(AConv ? AConv->GetMain() : nullptr, false);
}

bool TdxfMain::AddChild(TdxfObject* AChild) {
  // A SECTION object met outside a section header is no section of the document.
  if (!AChild->GetAdded() &&
      (!AChild->IsSection() || !dynamic_cast<TkvDXFSection*>(AChild->GetEnt())))
    return false;
  return TdxfObject::AddChild(AChild);
}

std::unique_ptr<TdxfObject> TdxfMain::CreateChild(TdxfReader& AReader, const std::string& AName) {
  std::unique_ptr<TdxfObject> C = TdxfEntity::CreateChild(AReader, AName);
  if (C->GetEnt()) C->GetEnt()->SetName(AName);
  if (!FConv) return C;
  // Makes the child stand for a container the document already has. SetEnt frees the model
  // CreateChild gave it, if any, and the added flag makes AddChild accept it without placing it
  // again.
  auto UseSection = [&C](TkvDXFEntity* ASection) {
    C->SetEnt(ASection, false);
    C->SetAdded(ASection != nullptr);
  };
  auto EnsureBlockRecords = [this] {
    if (FConv->GetSection(csBlockRecords)) return;
    if (TkvDXFGroup* Tables = FConv->GetSection(csTables))
      FConv->NewNamedEntity(Tables, &TkvDXFBlockRecords::StaticClass(), "BLOCK_RECORD");
  };
  if (auto* H = dynamic_cast<TdxfHeader*>(C.get())) {
    H->SetHeadVars(FConv->GetHeadVarStruct());
  } else if (dynamic_cast<TdxfEntities*>(C.get())) {
    // ENTITIES has no container of its own: TdxfEntities places its children in the blocks of
    // Papers, indexed by group 67, so model space and paper space are set up before the first
    // entity is read.
    C->SetEnt(nullptr, false);
    EnsureBlockRecords();
    std::vector<TkvDXFBlock*>& Papers = AReader.Papers();
    TkvDXFGroup* Blocks = FConv->GetSection(csBlocks);
    auto NewBlock = [this, Blocks, &AReader](const char* AName) {
      if (!Blocks) return;
      auto* B = dynamic_cast<TkvDXFBlock*>(
          FConv->NewNamedEntity(Blocks, &TkvDXFBlock::StaticClass(), AName));
      if (B) AReader.RegisterPaperBlock(B);
    };
    // A file may define paper space without model space (its record under another name).
    if (Papers.empty() || GetLayoutIndexByName(Papers[0]->GetName()) != 0) NewBlock("*MODEL_SPACE");
    if (Papers.size() <= 1) NewBlock("*PAPER_SPACE");
  } else if (dynamic_cast<TdxfBlocks*>(C.get())) {
    UseSection(FConv->GetSection(csBlocks));
    EnsureBlockRecords();
  } else if (dynamic_cast<TdxfTables*>(C.get())) {
    UseSection(FConv->GetSection(csTables));
  } else if (dynamic_cast<TdxfObjects*>(C.get())) {
    UseSection(FConv->GetSection(csObjects));
    FSectionObjects = C.get();
  }
  return C;
}

// The OBJECTS reader is kept until the root goes. FSectionObjects still points at it, and a later
// child allocated at a freed address would compare equal to it.
void TdxfMain::FreeChild() {
  if (FObj && FObj.get() == FSectionObjects)
    FSectionObjectsHold = std::move(FObj);
  else
    FObj.reset();
}

void TdxfMain::ReadChildren(TdxfReader& AReader) {
  while (!AReader.IsEOF()) {
    const std::string V = AReader.UValue();
    const std::string_view T = TrimView(V);
    if (T == "SECTION") {
      // Steps from the SECTION group to group 2 with the section's name. If that is missing, no
      // section is read and the loop goes on from the current group.
      AReader.Next();
      if (AReader.Code() == 2 && !AReader.IsEOF()) {
        std::unique_ptr<TdxfObject> C = CreateChild(AReader, AReader.UValue());
        if (!C->IsSection()) {
          C = std::make_unique<TdxfSkippedSection>();
          C->SetReader(&AReader);
          C->SetOwner(this);
        }
        ReadChildObject(AReader, std::move(C), false);
      }
    } else if (T == "TABLE") {
      // Tables without their section header.
      ReadChildObject(AReader, CreateChild(AReader, "TABLES"), true);
    } else {
      // Children only: the current group is itself the first thing to read, not a header to step
      // over.
      auto C = std::make_unique<TdxfStrayGroups>();
      C->SetReader(&AReader);
      C->SetOwner(this);
      ReadChildObject(AReader, std::move(C), true);
    }
  }
}

// ---- sections ----

bool TdxfCustomSection::IsTerminator(TdxfObject* AChild) {
  // TdxfEndSeq is the ENDSEC reader; TdxfSeqend, with its similar name, does not end a section.
  return AChild && typeid(*AChild) == typeid(TdxfEndSeq);
}

bool TdxfTables::AddChild(TdxfObject* AChild) {
  if (!AChild->GetAdded() && !dynamic_cast<TkvDXFTable*>(AChild->GetEnt())) return false;
  return TdxfObject::AddChild(AChild);
}

std::unique_ptr<TdxfObject> TdxfTables::CreateChild(TdxfReader& AReader, const std::string& AName) {
  std::unique_ptr<TdxfObject> C = TdxfCustomSection::CreateChild(AReader, AName);
  // At a TABLE the stream already stands on group 2, which ReadProperties will step over, so the
  // table's name is stored here in the slot of that group.
  C->SetText(1, AReader.UValue());
  return C;
}

void TdxfTables::ReadChildren(TdxfReader& AReader) {
  TScopeExit Resume([&AReader, Was = AReader.PauseNameMemory()] { AReader.ResumeNameMemory(Was); });
  bool Done = false;
  while (!Done && !AReader.IsEOF()) {
    const std::string V = AReader.UValue();
    const std::string_view T = TrimView(V);
    if (T == "TABLE") {
      AReader.Next();
      if (AReader.Code() == 2 && !AReader.IsEOF()) Done = ReadChild(AReader, "TABLE");
    } else if (T == "ENDSEC")
      Done = ReadChild(AReader, "ENDSEC");
    else {
      TdxfCustomSection::ReadChildren(AReader);
      Done = true;
    }
  }
}

bool TdxfBlocks::AddChild(TdxfObject* AChild) {
  if (!AChild->GetAdded() && !dynamic_cast<TkvDXFBlock*>(AChild->GetEnt())) return false;
  return TdxfObject::AddChild(AChild);
}

bool TdxfEntities::AddChild(TdxfObject* AChild) {
  if (AChild->GetAdded()) return true;
  if (!IsDrawableChild(AChild)) return false;
  std::vector<TkvDXFBlock*>& Papers = FReader->Papers();
  if (Papers.empty()) return false;
  // Group 67 gives 0 or 1, limited to the blocks present: with one block, 1 becomes 0; with three,
  // it stays 1.
  const size_t I = std::min(size_t(AChild->GetPaperSpace()), Papers.size() - 1);
  return PlaceModel(Papers[I], AChild) >= 0;
}

bool TdxfObjects::AddChild(TdxfObject* AChild) {
  if (AChild->GetAdded()) return true;
  // The child chooses its place through the virtual AddToOwner; the default is this section's own
  // model.
  return AChild->AddToOwner() >= 0;
}
