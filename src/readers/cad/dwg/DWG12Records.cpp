// The record framework of R9 to R12 files: reading records and their children, references
// between records, the load and link passes, the tables with their entries, blocks and the
// blocks section.
#include "readers/cad/dwg/DWG12Records.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/entities/Attrib.h"
#include "model/entities/Insert.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Vertex.h"
#include "model/kvLines.h"
#include "platform/ByteCursor.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWG12Reader.h"

namespace {

// Angles are stored in the file in radians, while the document objects take degrees; 0.5 becomes
// about 28.65.
constexpr double RecordsRadToDeg = 180.0 / std::numbers::pi;

// Removes one occurrence, searching from the back. A record that refers to the same target twice
// stands in the lists twice, so one call must undo one reference and leave the other in place.
void EraseLast(std::vector<Tdwg12Object*>& AList, const Tdwg12Object* AItem) {
  for (size_t I = AList.size(); I-- > 0;)
    if (AList[I] == AItem) {
      AList.erase(AList.begin() + std::ptrdiff_t(I));
      return;
    }
}

} // namespace

// ---- Tdwg12Object ----

Tdwg12Object::~Tdwg12Object() {
  // The targets must still be alive here. A target that dies first takes itself out of this list
  // through DropRefs, so records and their targets may be destroyed in either order.
  for (Tdwg12Object* T : FRefTargets)
    if (std::vector<Tdwg12Object*>* L = T->GetRefs()) EraseLast(*L, this);
}

// Cuts both sides of the link, so the referrers' destructors don't reach back into this record.
// Classes that hold a reference list must call it from their own destructor: in the base
// destructor GetRefs already answers nullptr.
void Tdwg12Object::DropRefs() {
  std::vector<Tdwg12Object*>* L = GetRefs();
  if (!L) return;
  for (Tdwg12Object* O : *L)
    EraseLast(O->FRefTargets, this);
  L->clear();
}

std::string Tdwg12Object::GetName() const {
  TkvDXFEntity* E = GetEntity();
  return E ? E->GetName() : std::string();
}

void Tdwg12Object::SetName(const std::string& AValue) {
  if (TkvDXFEntity* E = GetEntity()) E->SetName(AValue);
}

int32_t Tdwg12Object::GetPaperSpace() const {
  TkvDXFEntity* E = GetEntity();
  return E ? E->GetPaperSpace() : 0;
}

void Tdwg12Object::Read(Tdwg11Reader& R, int64_t& APos, int64_t AEnd) {
  R.SetRecordStart(APos);
  R.EnterRecord();
  // A guard object, so that LeaveRecord also runs when reading throws.
  struct TLeave {
    Tdwg11Reader& R;
    ~TLeave() { R.LeaveRecord(); }
  } Leave{R};
  const int64_t L = ReadHeader(R);
  ReadData(R);
  // The position moves by the length from the header, not by what ReadData consumed, so a record
  // whose data is read partly or not at all still leads to the next one. Children start right
  // after it and advance the same APos.
  APos += L;
  R.AddDone(L);
  ReadChildren(R, APos, 0, AEnd);
  // Runs after the children, so an elevation pushed by this record stays in force while they are
  // read.
  Finish(R);
}

int64_t Tdwg12Object::ReadHeader(Tdwg11Reader& R) {
  FFlags = R.ReadByte();
  const uint16_t L = R.ReadWord();
  // A zero length counts as 8; otherwise the position would stay put and the loop over the
  // children would read the same record forever.
  return L == 0 ? 8 : L;
}

void Tdwg12Object::Finish(Tdwg11Reader& R) {
  if (!Has(dwg12Elevation)) return;
  R.PopElevation();
  // Clearing the mark keeps push and pop paired: a second Finish pops nothing.
  Unmark(dwg12Elevation);
}

void Tdwg12Object::SkipData(Tdwg11Reader& R) {
  R.Skip(R.ReadWord());
}

void Tdwg12Object::PushElevation(Tdwg11Reader& R) {
  R.PushElevation();
  Mark(dwg12Elevation);
}

// Links both ways: the target learns its referrer for later notifications, and this record learns
// its target for its destructor. The table has to be filled before this call, because an index not
// below its current count gives no link.
Tdwg12Object* Tdwg12Object::AddRef(Tdwg11Reader& R, int32_t AKind, int32_t AIndex) {
  Tdwg12Object* T = R.TableOf(AKind);
  if (!T || AIndex < 0 || AIndex >= T->GetCount()) return nullptr;
  Tdwg12Object* Item = T->GetItem(AIndex);
  std::vector<Tdwg12Object*>* L = Item ? Item->GetRefs() : nullptr;
  if (!L) return nullptr;
  L->push_back(this);
  FRefTargets.push_back(Item);
  return Item;
}

void Tdwg12Object::NotifyRefs(Tdwg11Reader& R, Tdwg12Notify AKind) {
  std::vector<Tdwg12Object*>* L = GetRefs();
  if (!L) return;
  std::vector<Tdwg12Object*> Refs;
  // The list is emptied before anyone is notified, so a reference is served once and changes to
  // the list during a notification don't disturb the loop. With referrers A, B, A, record A is
  // notified twice and loses one target entry each time.
  Refs.swap(*L);
  for (Tdwg12Object* O : Refs) {
    EraseLast(O->FRefTargets, this);
    O->Notify(R, this, AKind);
  }
}

// Reacts to a change in ATarget. For dwg12CreateChild this record is the owner and ATarget its new
// child; for the layer, line type and style kinds this record is the referrer and ATarget the
// table entry. Missing document objects on either side are tolerated.
void Tdwg12Object::Notify(Tdwg11Reader& R, Tdwg12Object* ATarget, Tdwg12Notify AKind) {
  TkvDXFEntity* E = GetEntity();
  TkvDXFEntity* T = ATarget ? ATarget->GetEntity() : nullptr;
  switch (AKind) {
  case dwg12CreateChild:
    if (T) R.Conv()->DoCreate(T);
    break;
  case dwg12Layer:
    if (E && T) E->SetLayer(T);
    break;
  case dwg12LType:
    if (E && T) E->SetLineType(T);
    break;
  case dwg12Style:
    Mark(dwg12Style);
    if (auto* X = dynamic_cast<TkvDXFText*>(E); X && T) X->SetStyleWithoutNotify(T);
    break;
  default:
    break;
  }
}

// ---- Tdwg12Entity ----

Tdwg12Entity::Tdwg12Entity(TkvEntityPtr<> AEntity)
    : FEntity(AEntity.get()), FOwned(std::move(AEntity)) {}

Tdwg12Entity::~Tdwg12Entity() = default;

// FEntity keeps pointing at the object after the move, so the record can still fill, link and load
// it once the document owns it. That pointer must be cleared when the new owner frees the object.
TkvEntityPtr<> Tdwg12Entity::TakeEntity() {
  return std::move(FOwned);
}

void Tdwg12Entity::ReplaceEntity(TkvEntityPtr<> AEntity) {
  // The raw pointer is taken first, since AEntity is empty after the move.
  FEntity = AEntity.get();
  FOwned = std::move(AEntity);
}

void Tdwg12Entity::LoseEntity() {
  ReplaceEntity(nullptr);
  // Without the mark LoadSelf passes this record over, and an enclosing group doesn't make it
  // forget its object again.
  Unmark(dwg12Add);
}

void Tdwg12Entity::LoadSelf(Tdwg11Reader& R) {
  if (FEntity && Has(dwg12Add)) R.Conv()->Loads(FEntity);
}

void Tdwg12Entity::LoadPass(Tdwg11Reader& R, Tdwg12Object* AOwner) {
  // A record without an owner, or refused by it, stays unmarked, and its object is then not handed
  // to the converter in the link pass.
  if (AOwner && AOwner->AttachChild(R, this)) Mark(dwg12Add);
}

void Tdwg12Entity::LinkPass(Tdwg11Reader& R, Tdwg12Object* AOwner) {
  LinkPassAt(R, 0);
}

void Tdwg12Entity::LinkPassAt(Tdwg11Reader& R, int32_t ADepth) {
  if (Has(dwg12Load)) return;
  // Marked before the children are visited, so a block that contains an insert of itself, directly
  // or through other blocks, ends the recursion here. The children come before LoadSelf, so the
  // contents are loaded before their container.
  Mark(dwg12Load);
  LinkChildren(R, ADepth);
  LoadSelf(R);
}

// ---- Tdwg12Group ----

Tdwg12Object* Tdwg12Group::GetItem(int32_t AIndex) const {
  return AIndex >= 0 && size_t(AIndex) < FItems.size() ? FItems[size_t(AIndex)].get() : nullptr;
}

int32_t Tdwg12Group::Add(std::unique_ptr<Tdwg12Object> AChild) {
  // Dummies are freed here on return, so skipped records take no memory after they are read and
  // don't shift the indexes of the kept ones.
  if (!AChild || AChild->IsDummy()) return -1;
  FItems.push_back(std::move(AChild));
  return int32_t(FItems.size()) - 1;
}

bool Tdwg12Group::IsEndOfChildren(Tdwg11Reader& R) const {
  return R.IsStopped();
}

void Tdwg12Group::ReadKind(Tdwg11Reader& R) {
  FSubEntKindRead = R.ReadByte();
}

std::unique_ptr<Tdwg12Object> Tdwg12Group::NewItem(Tdwg11Reader& R, int64_t ALength) {
  std::unique_ptr<Tdwg12Object> O = NewDWG12Record(FSubEntKindRead, ALength);
  Notify(R, O.get(), dwg12CreateChild);
  return O;
}

// Reads records until the end test or AEnd stops it. The closing record is itself read as a child:
// its kind stays in FSubEntKindRead, its Read moves APos past it, and then IsEndOfChildren ends
// the loop. The enclosing group so continues behind the closing record.
void Tdwg12Group::ReadChildren(Tdwg11Reader& R, int64_t& APos, int64_t ALength, int64_t AEnd) {
  AEnd -= GetEndMargin();
  while (!IsEndOfChildren(R) && APos < AEnd) {
    R.Seek(APos);
    R.SetRecordStart(APos);
    ReadKind(R);
    std::unique_ptr<Tdwg12Object> Child = NewItem(R, ALength);
    Child->Read(R, APos, AEnd);
    Add(std::move(Child));
  }
}

bool Tdwg12Group::AttachChild(Tdwg11Reader& R, Tdwg12Object* AChild) {
  auto* C = dynamic_cast<Tdwg12Entity*>(AChild);
  // A BLOCK record among entity records makes no block of the document.
  if (!FEntity || !C || !C->GetEntity() || dynamic_cast<TkvDXFBlock*>(C->GetEntity())) return false;
  // Ownership can be handed over once. A second attempt finds nothing to take and answers false.
  TkvEntityPtr<> E = C->TakeEntity();
  if (!E) return false;
  // A refused object is freed by the container, together with the objects of its children.
  if (FEntity->AddEntity(std::move(E)) >= 0) return true;
  C->LoseEntity();
  return false;
}

void Tdwg12Group::LoseEntity() {
  // Children without the mark were not attached, so their objects were not freed along with this
  // one and must not be forgotten.
  for (const auto& I : FItems)
    if (auto* E = dynamic_cast<Tdwg12Entity*>(I.get()); E && E->Has(dwg12Add)) E->LoseEntity();
  Tdwg12Entity::LoseEntity();
}

void Tdwg12Group::LoadPass(Tdwg11Reader& R, Tdwg12Object* AOwner) {
  // Children are attached first, so a group is already complete when it goes to its own owner.
  for (const auto& I : FItems)
    I->LoadPass(R, this);
  Tdwg12Entity::LoadPass(R, AOwner);
}

void Tdwg12Group::LinkChildren(Tdwg11Reader& R, int32_t ADepth) {
  for (size_t I = 0; I < FItems.size() && !R.IsStopped(); ++I)
    if (auto* E = dynamic_cast<Tdwg12Entity*>(FItems[I].get()))
      E->LinkPassAt(R, ADepth);
    else
      FItems[I]->LinkPass(R, this);
}

// ---- tables ----

Tdwg12Table::Tdwg12Table(TkvDXFEntity* ATable, int32_t AKind) : Tdwg12Group(nullptr) {
  FEntity = ATable;
  // The kind is fixed here because entries of a plain table carry no kind byte; NewItem uses it
  // for all of them.
  FSubEntKindRead = uint16_t(AKind);
}

Tdwg12Table::~Tdwg12Table() = default;

std::unique_ptr<Tdwg12Object> Tdwg12Table::NewItem(Tdwg11Reader& R, int64_t ALength) {
  std::unique_ptr<Tdwg12Object> O = NewDWG12Record(FSubEntKindRead, ALength);
  Notify(R, O.get(), dwg12CreateChild);
  return O;
}

// Entries have a fixed size, so the position comes from the entry scope and no kind is read. An
// entry is read while more than 32 bytes remain before AEnd: three entries of 40 bytes from 1000
// give the end 1120, lowered to 1088, and those at 1000, 1040 and 1080 are read.
void Tdwg12Table::ReadChildren(Tdwg11Reader& R, int64_t& APos, int64_t ALength, int64_t AEnd) {
  AEnd -= GetEndMargin();
  while (!IsEndOfChildren(R) && APos < AEnd) {
    R.SetRecordStart(APos);
    std::unique_ptr<Tdwg12Object> Child = NewItem(R, ALength);
    {
      Tdwg11Reader::TEntryScope Entry(R, APos, ALength);
      Child->Read(R, APos, AEnd);
    }
    Add(std::move(Child));
  }
}

void Tdwg12Table::ReadTable(Tdwg11Reader& R, int32_t ASize, int32_t ACount, int64_t AStart) {
  int64_t Pos = AStart;
  // Widened before multiplying, so a large size and count don't overflow 32 bits. A size or count
  // of zero or less reads nothing.
  const int64_t End = AStart + int64_t(ASize) * ACount;
  if (ASize <= 0 || ACount <= 0) return;
  ReadChildren(R, Pos, ASize, End);
}

bool Tdwg12Table::Find(const std::string& AName, int32_t& AIndex) const {
  // The output parameter is the loop variable itself, which is why it holds the count after a
  // failed search.
  for (AIndex = 0; AIndex < GetCount(); ++AIndex)
    if (Utf8SameText(GetItem(AIndex)->GetName(), AName)) return true;
  return false;
}

void Tdwg12Table::LoadPass(Tdwg11Reader& R, Tdwg12Object* AOwner) {
  for (int32_t I = 0; I < GetCount(); ++I)
    GetItem(I)->LoadPass(R, this);
  // The table object already belongs to the document, so it is marked without being attached to
  // AOwner.
  Mark(dwg12Add);
}

// Links the entries but, unlike a group, doesn't load the table's own document object.
void Tdwg12Table::LinkPassAt(Tdwg11Reader& R, int32_t ADepth) {
  if (Has(dwg12Load)) return;
  Mark(dwg12Load);
  for (int32_t I = 0; I < GetCount() && !R.IsStopped(); ++I)
    if (auto* E = dynamic_cast<Tdwg12Entity*>(GetItem(I)))
      E->LinkPassAt(R, ADepth);
    else
      GetItem(I)->LinkPass(R, this);
}

// ---- table entries ----

Tdwg12NamedEntity::Tdwg12NamedEntity(TkvEntityPtr<> AEntity, int64_t ALength)
    : FEntity(AEntity.get()), FOwned(std::move(AEntity)), FLength(ALength) {}

Tdwg12NamedEntity::~Tdwg12NamedEntity() {
  DropRefs();
}

TkvEntityPtr<> Tdwg12NamedEntity::TakeEntity() {
  return std::move(FOwned);
}

int64_t Tdwg12NamedEntity::ReadHeader(Tdwg11Reader& R) {
  FFlags = R.ReadByte();
  FName = R.ReadName();
  // An entry stores no length of its own; the table's entry size serves as one.
  return FLength;
}

// Name and flags are handed over after ReadData, because a derived entry may still change FName
// there, as the BLOCK-table entry does.
void Tdwg12NamedEntity::Finish(Tdwg11Reader& R) {
  Tdwg12Object::Finish(R);
  if (!FEntity) return;
  FEntity->SetFlags(FFlags);
  FEntity->SetName(FName);
}

void Tdwg12NamedEntity::LoadPass(Tdwg11Reader& R, Tdwg12Object* AOwner) {
  if (!AOwner || !AOwner->AttachChild(R, this)) return;
  Mark(dwg12Add);
  // Sent after the attachment, when the entry's object has its final owner. A refused entry
  // returns earlier, so its referrers are never pointed at a freed object.
  if (AttachNotify() != dwg12Add) NotifyRefs(R, AttachNotify());
}

void Tdwg12NamedEntity::LinkPass(Tdwg11Reader& R, Tdwg12Object* AOwner) {
  if (Has(dwg12Load)) return;
  Mark(dwg12Load);
  if (FEntity && Has(dwg12Add)) R.Conv()->Loads(FEntity);
}

bool Tdwg12Table::AttachChild(Tdwg11Reader& R, Tdwg12Object* AChild) {
  auto* N = dynamic_cast<Tdwg12NamedEntity*>(AChild);
  if (!FEntity || !N || !N->GetEntity()) return false;
  TkvEntityPtr<> E = N->TakeEntity();
  if (!E) return false;
  if (FEntity->AddEntity(std::move(E)) >= 0) return true;
  // The refusing container has freed the object, so the raw pointer must go too.
  N->ForgetEntity();
  return false;
}

void Tdwg12Layer::ReadData(Tdwg11Reader& R) {
  const int32_t Color = R.ReadSmallInt();
  const int32_t LType = R.ReadSmallInt();
  if (auto* L = dynamic_cast<TkvDXFLayer*>(FEntity)) {
    // The sign of the colour carries the visibility and its absolute value the index: -7 is a
    // hidden layer with colour 7.
    L->SetVisible(Color >= 0);
    TkvColorCAD C;
    MakeColorCAD(acIndexColor, uint32_t(std::abs(Color)), C);
    L->SetColorCAD(C);
  }
  // The line type itself is set later, when its entry is attached and notifies this layer. The
  // line type table must be read before the layers, or the index is dropped.
  AddRef(R, dwg12TableLTypes, LType);
}

// Bypasses the finish of the other table entries, so the name reaches the layer through the
// converter's unchecked setter instead of SetName.
void Tdwg12Layer::Finish(Tdwg11Reader& R) {
  Tdwg12Object::Finish(R);
  auto* L = dynamic_cast<TkvDXFLayer*>(FEntity);
  if (!L) return;
  L->SetFlags(FFlags);
  TkvDXFConverter::SetLayerNameUnchecked(L, FName);
}

void Tdwg12LType::ReadData(Tdwg11Reader& R) {
  R.Skip(49);
  // At most 12 ticks are taken, whatever the count byte says; the rest of the entry is passed over
  // by the entry size.
  const int32_t N = std::min<int32_t>(R.ReadByte(), 12);
  if (N <= 0) return;
  R.ReadDouble(); // the pattern length
  TkvLines* Lines = FEntity ? FEntity->GetLines() : nullptr;
  for (int32_t I = 0; I < N; ++I) {
    const double D = R.ReadDouble();
    if (Lines) Lines->AddTick(D);
  }
}

void Tdwg12Style::ReadData(Tdwg11Reader& R) {
  const double Fixed = R.ReadDouble();
  const double Width = R.ReadDouble();
  const double Oblique = R.ReadDouble();
  const uint8_t Gen = R.ReadByte();
  const double Last = R.ReadDouble();
  const std::string Font = R.ReadFixedName(128);
  // The cast comes after the reads because the fields are sequential, and the font name can be
  // reached only by reading past the ones before it.
  auto* S = dynamic_cast<TkvDXFStyle*>(FEntity);
  if (!S) return;
  S->SetFixedHeight(Fixed);
  S->SetWidthFactor(Width);
  S->SetObliqueAngle(Oblique * RecordsRadToDeg);
  S->SetTextGenFlags(Gen);
  S->SetLastHeightUsed(Last);
  S->SetPrimaryFont(Font);
}

void Tdwg12VPort::ReadData(Tdwg11Reader& R) {
  // Offsets below count from the end of the entry's name. Both helpers seek first, so the order of
  // the calls doesn't matter: the target fills bytes 32 to 55, the direction 56 to 79, and the
  // twist angle starts at 80.
  TByteCursor C(R.Take(216), "DWG R12 VPORT entry");
  auto Point = [&C](size_t AAt, bool A3D) {
    C.Seek(AAt);
    TFPoint P;
    P.X = C.F64LE();
    P.Y = C.F64LE();
    P.Z = A3D ? C.F64LE() : 0.0;
    return P;
  };
  auto Double = [&C](size_t AAt) {
    C.Seek(AAt);
    return C.F64LE();
  };
  auto* V = dynamic_cast<TkvDXFVport*>(FEntity);
  if (!V) return;
  V->SetViewTarget(Point(32, true));
  V->SetViewDirection(Point(56, true));
  V->SetViewTwistAngle(Double(80) * RecordsRadToDeg);
  V->SetViewHeight(Double(88));
  V->SetViewCenterPoint(Point(96, false));
  V->SetViewAspectRatio(Double(112));
  C.Seek(146);
  V->SetCircleZoomPercent(C.U8());
}

// ---- the BLOCK table ----

Tdwg12BlockRecord::Tdwg12BlockRecord(TkvDXFEntity* ARecord, int64_t ALength, Tdwg12Block* ABlock)
    : Tdwg12NamedEntity(nullptr, ALength), FBlock(ABlock) {
  // Set without FOwned, as the document block owns its block record; TakeEntity on this entry
  // therefore yields nothing.
  FEntity = ARecord;
}

void Tdwg12BlockRecord::ReadData(Tdwg11Reader& R) {
  // The mask drops the top two bits, so 0x40000100 becomes 0x100. The result is never negative and
  // can't be confused with the -1 of an entry without an offset.
  FOffset = R.ReadInteger() & 0x3FFFFFFF;
  if (Utf8SameText(FName, "$MODEL_SPACE") || Utf8SameText(FName, "$PAPER_SPACE")) FName[0] = '*';
  // The entry joins the table after it is read, so the count equals its own index and makes the
  // name unique. With three entries present, flag 0x80 gives "*U3" whatever name was stored, and
  // flag 0x01 turns "*D" into "*D3".
  const std::string Count = std::to_string(R.TableOf(dwg12TableBlockRecords)->GetCount());
  if (FFlags & 0x80)
    FName = "*U" + Count;
  else if (FFlags & 0x01)
    FName += Count;
}

void Tdwg12BlockRecord::Finish(Tdwg11Reader& R) {
  Tdwg12NamedEntity::Finish(R);
  if (FBlock) FBlock->TakeEntryName();
}

Tdwg12BlockRecords::Tdwg12BlockRecords(TkvDXFEntity* ATable, Tdwg12Blocks* ABlocks)
    : Tdwg12Table(ATable, dwg12KindBlockRecord), FBlocks(ABlocks) {}

Tdwg12Object* Tdwg12BlockRecords::GetItem(int32_t AIndex) const {
  return GetEntry(AIndex);
}

Tdwg12BlockRecord* Tdwg12BlockRecords::GetEntry(int32_t AIndex) const {
  return AIndex >= 0 && size_t(AIndex) < FEntries.size() ? FEntries[size_t(AIndex)] : nullptr;
}

int32_t Tdwg12BlockRecords::AddBlock(std::unique_ptr<Tdwg12Block> ABlock) {
  // Fetched before the move, after which ABlock is empty. The entry stays valid because the block,
  // now held by the blocks object, owns it.
  Tdwg12BlockRecord* E = ABlock->GetBlockRecord();
  if (FBlocks->Add(std::move(ABlock)) < 0) return -1;
  FEntries.push_back(E);
  return int32_t(FEntries.size()) - 1;
}

void Tdwg12BlockRecords::ReadChildren(Tdwg11Reader& R, int64_t& APos, int64_t ALength,
                                      int64_t AEnd) {
  AEnd -= GetEndMargin();
  while (!IsEndOfChildren(R) && APos < AEnd) {
    R.SetRecordStart(APos);
    // The whole block is made from its table entry, with its contents still empty; Tdwg12Blocks
    // fills them later by offset.
    auto B = std::make_unique<Tdwg12Block>(ALength);
    R.Conv()->DoCreate(B->GetEntity());
    {
      Tdwg11Reader::TEntryScope Entry(R, APos, ALength);
      B->GetBlockRecord()->Read(R, APos, AEnd);
    }
    AddBlock(std::move(B));
  }
}

// Attaches the entry's block to the blocks section, not the entry to the table. On refusal the
// document block and its block record are gone together, so both records forget their objects.
bool Tdwg12BlockRecords::AttachChild(Tdwg11Reader& R, Tdwg12Object* AChild) {
  auto* E = dynamic_cast<Tdwg12BlockRecord*>(AChild);
  Tdwg12Block* B = E ? E->GetBlock() : nullptr;
  TkvDXFGroup* Section = R.Conv()->GetSection(csBlocks);
  if (!B || !Section || !B->GetEntity()) return false;
  TkvEntityPtr<> Owned = B->TakeEntity();
  // Already handed over: the answer repeats the earlier outcome.
  if (!Owned) return B->Has(dwg12Add);
  if (Section->AddEntity(std::move(Owned)) < 0) {
    B->LoseEntity();
    E->ForgetEntity();
    return false;
  }
  B->Mark(dwg12Add);
  return true;
}

void Tdwg12BlockRecords::LoadPass(Tdwg11Reader& R, Tdwg12Object* AOwner) {
  for (Tdwg12BlockRecord* E : FEntries)
    if (AttachChild(R, E)) E->Mark(dwg12Add);
  Mark(dwg12Add);
}

// Sets marks only. The blocks are linked and loaded by the walk over the blocks object.
void Tdwg12BlockRecords::LinkPassAt(Tdwg11Reader& R, int32_t ADepth) {
  Mark(dwg12Load);
  for (Tdwg12BlockRecord* E : FEntries)
    E->Mark(dwg12Load);
}

// ---- blocks ----

Tdwg12Blocks::Tdwg12Blocks(TkvDXFEntity* ASection) : Tdwg12Table(ASection, 12) {}

int32_t Tdwg12Blocks::Add(std::unique_ptr<Tdwg12Object> AChild) {
  if (const int32_t I = IndexOf(AChild.get()); I >= 0) {
    // AChild points at an object that FItems already owns; letting the parameter free it would
    // destroy the block twice.
    AChild.release(); // already ours
    return I;
  }
  return Tdwg12Group::Add(std::move(AChild));
}

int32_t Tdwg12Blocks::IndexOf(const Tdwg12Object* AItem) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].get() == AItem) return int32_t(I);
  return -1;
}

// Matches the records of the section to the blocks made from the BLOCK table. Offsets are relative
// to FBlocksStart: with a start of 0x1000, the record at 0x1080 belongs to the entry with offset
// 0x80. A record no entry points to is read as a dummy, so the contents of an unlisted block are
// passed over one record at a time.
void Tdwg12Blocks::ReadChildren(Tdwg11Reader& R, int64_t& APos, int64_t ALength, int64_t AEnd) {
  AEnd -= GetEndMargin();
  // The blocks by the offset of their BLOCK record (the first entry of an offset wins).
  std::unordered_map<int64_t, Tdwg12Block*> ByOffset;
  for (const auto& I : FItems)
    if (auto* B = dynamic_cast<Tdwg12Block*>(I.get()))
      if (B->GetBlockRecord()->GetOffset() >= 0)
        ByOffset.emplace(B->GetBlockRecord()->GetOffset(), B);
  while (!IsEndOfChildren(R) && APos < AEnd) {
    R.Seek(APos);
    R.SetRecordStart(APos);
    ReadKind(R);
    const auto It = ByOffset.find(APos - FBlocksStart);
    Tdwg12Object* B = nullptr;
    std::unique_ptr<Tdwg12Dummy> Skipped;
    if (It != ByOffset.end()) {
      B = It->second;
      // Removed once found, so a block's contents can't be read into it twice.
      ByOffset.erase(It);
    } else {
      Skipped = std::make_unique<Tdwg12Dummy>();
      B = Skipped.get();
    }
    // The reader's current block, owner and layout are set before Read, which also reads the
    // block's children. A block that is no layout gets paper index 0.
    R.SetBlock(B);
    R.SetOwner(B);
    R.SetPaperIndex(std::max(0, R.IndexOfLayout(B)));
    B->Read(R, APos, AEnd);
  }
}

// The block was handed to the section through its table entry, so this just confirms that it
// happened.
bool Tdwg12Blocks::AttachChild(Tdwg11Reader& R, Tdwg12Object* AChild) {
  return AChild && AChild->Has(dwg12Add);
}

Tdwg12Block::Tdwg12Block(int32_t AEntrySize)
    : Tdwg12Group(TkvEntityPtr<>(NewEntity<TkvDXFBlock>())) {
  FBlockRecord =
      std::make_unique<Tdwg12BlockRecord>(GetBlock()->GetBlockRecord(), AEntrySize, this);
}

Tdwg12Block::~Tdwg12Block() {
  // Referrers are cut off first, among them inserts of this block inside itself. The children go
  // next, while the block's entry is still alive for them to leave its reference list.
  DropRefs();
  FItems.clear();
  FBlockRecord.reset();
}

TkvDXFBlock* Tdwg12Block::GetBlock() const {
  return dynamic_cast<TkvDXFBlock*>(FEntity);
}

void Tdwg12Block::TakeEntryName() {
  TkvDXFBlock* B = GetBlock();
  if (!B) return;
  B->SetName(FBlockRecord->GetName());
  B->SetFlags(FBlockRecord->FFlags);
}

bool Tdwg12Block::AttachChild(Tdwg11Reader& R, Tdwg12Object* AChild) {
  // A vertex or attribute outside its polyline or insert (after a record that has no class)
  // belongs to nothing drawn.
  TkvDXFEntity* E = AChild ? AChild->GetEntity() : nullptr;
  // An object turned away here stays owned by its record and is freed with it.
  if (EntityCast<TkvDXFVertex>(E) || EntityCast<TkvDXFAttrib>(E)) return false;
  return Tdwg12Group::AttachChild(R, AChild);
}

bool Tdwg12Block::IsEndOfChildren(Tdwg11Reader& R) const {
  return FSubEntKindRead == 13 || R.IsStopped();
}

void Tdwg12Block::ReadData(Tdwg11Reader& R) {
  ReadEntityHeader(R);
  // Applied again after the entity header, so the name and flags from the table entry are the ones
  // that stand on the document block.
  TakeEntryName();
  const TFPoint Base = R.ReadPoint(false);
  if (TkvDXFBlock* B = GetBlock()) B->SetOffset(Base);
  // At most one string is read. Options 4 without 2 means a string that is read and dropped; with
  // 2 set, alone or beside 4, it is taken as the path of an external reference.
  if ((FOptions & 6) == 4) {
    R.ReadCountedString();
  } else if (FOptions & 2) {
    const std::string Path = R.ReadCountedString();
    if (TkvDXFBlock* B = GetBlock(); B && !Path.empty() && Path[0] != '*' && B->IsBlockByXRef())
      B->SetXrefPath(Path);
  }
}

void Tdwg12Block::LinkPassAt(Tdwg11Reader& R, int32_t ADepth) {
  // Tested here as well as in the base, so a repeated call doesn't notify. In a circular reference
  // the inner call returns here, and the outer one notifies after the block is loaded.
  if (Has(dwg12Load)) return;
  Tdwg12Group::LinkPassAt(R, ADepth);
  NotifyRefs(R, dwg12BlockLoaded);
}

// ---- inserts and dimensions ----

void Tdwg12CustomInsert::ReadBlockIndex(Tdwg11Reader& R) {
  // An index outside the table leaves FBlock null, and the insert is then linked without a block.
  FBlock = dynamic_cast<Tdwg12Block*>(AddRef(R, dwg12TableBlocks, R.ReadWord()));
}

bool Tdwg12CustomInsert::IsEndOfChildren(Tdwg11Reader& R) const {
  // Without flag 0x80 the insert has no children, and the loop ends before reading one. With it,
  // children are read up to and including the record of kind 17.
  return (FFlags & 0x80) == 0 || FSubEntKindRead == 17 || R.IsStopped();
}

void Tdwg12CustomInsert::Notify(Tdwg11Reader& R, Tdwg12Object* ATarget, Tdwg12Notify AKind) {
  if (AKind != dwg12BlockLoaded) {
    Tdwg12Group::Notify(R, ATarget, AKind);
    return;
  }
  Mark(dwg12BlockLoaded);
  // The block is set before the link pass below, which loads the insert and needs it in place.
  if (auto* I = dynamic_cast<TkvDXFInsert*>(FEntity); I && ATarget && ATarget->GetEntity())
    I->SetBlock(ATarget->GetEntity());
  // Its own link pass, which reaches no further block.
  LinkPassAt(R, DWG12MaxLinkDepth);
}

// Links the referenced block first, so the insert is loaded with its block ready. An insert at
// depth 0 links its block at 1, and inserts inside that block link theirs at 2.
void Tdwg12CustomInsert::LinkPassAt(Tdwg11Reader& R, int32_t ADepth) {
  if (Has(dwg12Load)) return;
  // A chain of blocks deeper than the limit is linked by the walk over the blocks instead.
  if (FBlock && !Has(dwg12BlockLoaded) && ADepth < DWG12MaxLinkDepth)
    FBlock->LinkPassAt(R, ADepth + 1);
  // Linking the block notifies its referrers, this insert among them, which may already have run
  // this pass to its end.
  if (Has(dwg12Load)) return;
  Tdwg12Group::LinkPassAt(R, ADepth);
}
