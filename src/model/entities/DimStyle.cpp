// The dimension style.
#include "model/entities/DimStyle.h"

#include "foundation/kvArrowNames.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/entities/TextStyle.h"
#include "model/kvEntitySupportArrows.h"

KV_ENTITY_CLASS_IMPL(TkvDXFDimensionStyle, TkvDXFPenTableItem)

namespace {

// Gives 0 to 3 for both FBlks and Arrows.Blks. It relies on the four slot names being consecutive
// in the enum, and the caller has to make sure that AVal is a slot.
int SlotIndex(TkvDimNameVal AVal) {
  return int(AVal) - int(vnDIMBLK);
}

bool IsSlot(TkvDimNameVal AVal) {
  return AVal >= vnDIMBLK && AVal <= vnDIMLRBLK;
}

uint8_t ArrowTypeOf(TkvDXFEntity* E) {
  if (!E) return 0;
  if (E->IsLinkObject()) {
    const TkvLinkObjectData& D = E->AsLinkObject()->GetData();
    if (D.LinkType == lodtDimArrow) return D.ArrowType;
    // A placeholder that carries neither an arrow type nor a name can't tell its type yet and gets
    // 19; UpdateSlot works the type out again once the link is resolved.
    if (D.LinkType != lodtName) return 19;
    return uint8_t(GetArrowTypeByName(D.Name, 19));
  }
  return uint8_t(GetArrowTypeByName(E->GetName(), 19));
}

} // namespace

void TkvDXFDimensionStyle::Init() {
  TkvDXFPenTableItem::Init();
  FTextStyleItem = std::make_unique<TkvStyleItem>();
  SetName("STANDARD");
  InitProps(nullptr);
}

void TkvDXFDimensionStyle::InitProps(const TkvHeadVarStruct* AHeader) {
  // Replaces the stored arrow types along with the other values, but leaves the entities in FBlks
  // alone.
  FDimProps = (AHeader ? *AHeader : DefaultHeadVarStruct).DimProps;
  if (FTextStyleItem) FTextStyleItem->SetItem(nullptr); // its own, overriding nothing
}

TkvDXFDimensionStyle* TkvDXFDimensionStyle::GetPropsHolder(TkvDimNameVal, bool) {
  return this;
}

void TkvDXFDimensionStyle::SetArrowSize(double Value) {
  // A negative size is ignored and the old one stays; 0 is accepted.
  if (Value >= 0) Change(vnDIMASZ).Asz = Value;
}

TkvDXFStyle* TkvDXFDimensionStyle::GetTextStyle() {
  TkvStyleItem* I = GetPropsHolder(vnDIMTXSTY, false)->FTextStyleItem.get();
  return I ? dynamic_cast<TkvDXFStyle*>(I->GetItem()) : nullptr;
}

void TkvDXFDimensionStyle::SetTextStyle(TkvDXFEntity* Value) {
  if (TkvStyleItem* I = GetPropsHolder(vnDIMTXSTY, true)->FTextStyleItem.get()) I->SetItem(Value);
}

// ---- arrow slots ----

TkvDXFEntity* TkvDXFDimensionStyle::GetArrowBlock(TkvDimNameVal AVal) {
  if (!IsSlot(AVal)) return nullptr;
  return GetPropsHolder(AVal, false)->FBlks[SlotIndex(AVal)];
}

void TkvDXFDimensionStyle::SetArrowBlock(TkvDimNameVal AVal, TkvDXFEntity* ABlock) {
  // UpdateSlot runs on the holder, so it is the holder that the block records as its user.
  if (IsSlot(AVal)) GetPropsHolder(AVal, true)->UpdateSlot(AVal, ABlock);
}

TkvDXFEntity* TkvDXFDimensionStyle::SlotOrCommon(TkvDimNameVal AVal) {
  TkvDXFEntity* E = GetArrowBlock(AVal);
  return E ? E : GetDIMBLK();
}

// Puts an entity into a slot of this very object, keeps the block's reference to this style in
// step and derives the stored type from the new content. An emptied slot gets type 0.
void TkvDXFDimensionStyle::UpdateSlot(TkvDimNameVal AVal, TkvDXFEntity* AEntity) {
  const int I = SlotIndex(AVal);
  // A record stands for its block.
  if (AEntity && &AEntity->GetClass() == &TkvDXFBlockRecord::StaticClass())
    AEntity = static_cast<TkvDXFBlockRecord*>(AEntity)->GetBlock();
  TkvDXFEntity* Old = FBlks[I];
  if (AEntity != Old) {
    FBlks[I] = AEntity;
    if (auto* B = dynamic_cast<TkvDXFBlock*>(Old)) {
      // The slot is overwritten before this scan, or it would count as a holder itself. With one
      // block in DIMBLK1 and DIMBLK2, clearing the first keeps the reference and clearing the
      // second removes it.
      bool HeldElsewhere = false;
      for (TkvDXFEntity* S : FBlks)
        HeldElsewhere = HeldElsewhere || S == Old;
      if (!HeldElsewhere) B->RemoveReferenceOf(this);
    }
    if (auto* B = dynamic_cast<TkvDXFBlock*>(AEntity)) B->AddReference(this);
  }
  FDimProps.Arrows.Blks(I) = ArrowTypeOf(FBlks[I]);
}

// Replaces the block in every slot that holds it. A null ABlockPrev matches the empty slots.
bool TkvDXFDimensionStyle::ReplaceBlock(TkvDXFEntity* ABlockPrev, TkvDXFEntity* ABlockNew) {
  bool Found = false;
  for (TkvDimNameVal V : {vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK})
    if (FBlks[SlotIndex(V)] == ABlockPrev) {
      SetArrowBlock(V, ABlockNew);
      Found = true;
    }
  return Found;
}

void TkvDXFDimensionStyle::ApplyArrow(TkvDimNameVal AVal, uint8_t AType) {
  // These two values are stored as they are, with no block looked up or made for them.
  if (AType == 255 || AType == 19) {
    GetPropsHolder(AVal, true)->FDimProps.Arrows.Blks(SlotIndex(AVal)) = AType;
    return;
  }
  TkvDXFConverter* Conv = GetConverter();
  const std::string N = GetArrowBlockName(AType);
  // Without a document or a block name for the type nothing changes, the stored type included.
  if (!Conv || N.empty()) return;
  TkvDXFBlock* B = kvDoc::BlockByName(Conv, N);
  // The document's block of that name is shared. A missing one is created and gets its entities
  // before it is loaded.
  if (!B) {
    B = dynamic_cast<TkvDXFBlock*>(kvDoc::NewNamedEntity(Conv, kvDoc::GetSection(Conv, csBlocks),
                                                         &TkvDXFBlock::StaticClass(), N));
    if (!B) return;
    AddArrowEntities(Conv, B, AType);
    kvDoc::Loads(Conv, B);
  }
  // Writes the stored type too, worked out from the block's name.
  SetArrowBlock(AVal, B);
}

uint8_t TkvDXFDimensionStyle::GetArrowType() const {
  const uint8_t B = ByteToArrowType(FDimProps.Arrows.Blk);
  return B == 255 ? 0 : B;
}

uint8_t TkvDXFDimensionStyle::GetArrowType1() const {
  // A converted value of 255 means that the slot has no arrow of its own, so the common arrow
  // answers; GetArrowType in turn makes 0 of 255.
  const uint8_t B = ByteToArrowType(FDimProps.Arrows.Blk1);
  return B == 255 ? GetArrowType() : B;
}

uint8_t TkvDXFDimensionStyle::GetArrowType2() const {
  const uint8_t B = ByteToArrowType(FDimProps.Arrows.Blk2);
  return B == 255 ? GetArrowType() : B;
}

uint8_t TkvDXFDimensionStyle::GetArrowTypeL() const {
  const uint8_t B = ByteToArrowType(FDimProps.Arrows.LrBlk);
  return B == 255 ? GetArrowType() : B;
}

// The SetArrowType methods take the numbering that the GetArrowType methods return, while the
// ApplyArrowType methods take the stored byte. A value of one kind must not be passed to the
// other.
void TkvDXFDimensionStyle::SetArrowType(uint8_t Value) {
  ApplyArrowType(ArrowTypeToByte(Value));
}
void TkvDXFDimensionStyle::SetArrowType1(uint8_t Value) {
  ApplyArrowType1(ArrowTypeToByte(Value));
}
void TkvDXFDimensionStyle::SetArrowType2(uint8_t Value) {
  ApplyArrowType2(ArrowTypeToByte(Value));
}
void TkvDXFDimensionStyle::SetArrowTypeL(uint8_t Value) {
  ApplyArrowTypeL(ArrowTypeToByte(Value));
}

void TkvDXFDimensionStyle::ApplyOwnArrows() {
  // Works on a copy, since each call below may write to Arrows. The leader slot is not touched.
  const TkvArrows A = FDimProps.Arrows;
  ApplyArrowType(A.Blk);
  ApplyArrowType1(A.Blk1);
  ApplyArrowType2(A.Blk2);
}

void TkvDXFDimensionStyle::ApplyFirstArrowType(uint8_t AType) {
  // Changes only the stored values, possibly of more than one slot, so the blocks of all three
  // dimension slots are brought into line afterwards.
  SetArrow1Type(AType, FDimProps);
  ApplyOwnArrows();
}

void TkvDXFDimensionStyle::ApplySecondArrowType(uint8_t AType) {
  SetArrow2Type(AType, FDimProps);
  ApplyOwnArrows();
}

// ---- text ----

int32_t TkvDXFDimensionStyle::GetTextAlign() {
  // DIMTIH wins: when it is set, DIMTOH makes no difference to the answer.
  if (GetDIMTIH()) return 0;
  return GetDIMTOH() ? 2 : 1;
}

void TkvDXFDimensionStyle::SetTextAlign(int32_t AValue) {
  // 0 sets both flags, 1 clears both and 2 sets DIMTOH alone, so GetTextAlign returns each
  // unchanged. Any other value acts as 0.
  SetDIMTIH(AValue != 1 && AValue != 2);
  SetDIMTOH(AValue != 1);
}

bool TkvDXFDimensionStyle::GetActualTextHeight(double& AHeight) {
  const TkvDXFStyle* S = GetTextStyle();
  AHeight = S ? S->GetFixedHeight() : 0;
  // A height of 0 stands for no fixed height, which also covers a missing style. With fixed height
  // 0 and DIMTXT 2.5 the result is 2.5 and True; with fixed height 3 it is 3 and False.
  if (AHeight != 0) return false;
  AHeight = GetTextHeight();
  return true;
}

// ---- the entity's operations ----

void TkvDXFDimensionStyle::ReleaseLinks() {
  TkvDXFPenTableItem::ReleaseLinks();
  if (FTextStyleItem) FTextStyleItem->SetItem(nullptr);
  // Calls UpdateSlot directly, so that this object's own slots are emptied whatever GetPropsHolder
  // answers, and the blocks drop their references to it.
  for (TkvDimNameVal V : {vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK})
    UpdateSlot(V, nullptr);
}

void TkvDXFDimensionStyle::FreeOwnedData() {
  TkvDXFPenTableItem::FreeOwnedData();
  FTextStyleItem.reset();
}

void TkvDXFDimensionStyle::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFPenTableItem::Loaded(AConverter);
  if (!GetConverter()) return;
  // Slots already filled keep their block. Those with a stored type of 255 or 19 stay empty, as
  // ApplyArrow makes no block for them.
  for (TkvDimNameVal V : {vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK})
    if (!FBlks[SlotIndex(V)]) ApplyArrow(V, FDimProps.Arrows.Blks(SlotIndex(V)));
}

void TkvDXFDimensionStyle::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFPenTableItem::ResolveLinks(AConverter);
  // Answers nullptr when the converter, the table or the target is not there; the placeholder is
  // then dropped and its place left empty.
  auto Resolve = [AConverter](TkvDXFEntity* Ref, TConvSection ASection) -> TkvDXFEntity* {
    if (!AConverter) return nullptr;
    TkvDXFGroup* T = kvDoc::GetSection(AConverter, ASection);
    return T ? Ref->AsLinkObject()->GetObject(T) : nullptr;
  };
  if (TkvDXFEntity* Ref = FTextStyleItem ? FTextStyleItem->GetItem() : nullptr;
      Ref && Ref->IsLinkObject())
    FTextStyleItem->SetItem(Resolve(Ref, csStyles));
  // The lookup goes to the block records; UpdateSlot turns the record found into its block.
  for (TkvDimNameVal V : {vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK})
    if (TkvDXFEntity* Ref = FBlks[SlotIndex(V)]; Ref && Ref->IsLinkObject())
      SetArrowBlock(V, Resolve(Ref, csBlockRecords));
}

void TkvDXFDimensionStyle::RemoveReference(TkvDXFEntity* AEntity) {
  TkvDXFPenTableItem::RemoveReference(AEntity);
  // Empties every slot that holds the entity, so that no pointer to it stays behind.
  ReplaceBlock(AEntity, nullptr);
}

void TkvDXFDimensionStyle::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFPenTableItem::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFDimensionStyle*>(Source);
  if (!S || S == this) return;
  // The blocks are shared with the source, and UpdateSlot registers this style with them.
  // FDimProps has to be copied afterwards: for an empty slot with stored type 255 UpdateSlot
  // writes 0, and only the later copy brings back the 255 that stands for the common arrow.
  for (TkvDimNameVal V : {vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK})
    UpdateSlot(V, S->FBlks[SlotIndex(V)]);
  FDimProps = S->FDimProps;
  if (FTextStyleItem && S->FTextStyleItem) FTextStyleItem->SetItem(S->FTextStyleItem->GetItem());
}

void RegisterDimensionStyleClass() {
  SetConvSectionItemClass(csDimStyles, &TkvDXFDimensionStyle::StaticClass());
}
