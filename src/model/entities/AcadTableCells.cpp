// Table cells, cell styles and table styles: what a cell resolves from its own formatting and
// what from its table's style.
#include <cmath>

#include "foundation/kvColors.h"
#include "foundation/kvHeadVars.h"
#include "model/DXFContainers.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/entities/AcadTable.h"
#include "model/entities/TextStyle.h"
#include "platform/Exception.h"

namespace {

// A holder's target resolved among a section's children when it is a placeholder.
void ResolveHolder(TkvTableItem* AHolder, TkvDXFConverter* AConverter, TConvSection ASection) {
  // A holder, a target or a converter that is missing leaves things as they are, and so does a
  // target that is already a real entity.
  TkvDXFEntity* Ref = AHolder ? AHolder->GetItem() : nullptr;
  if (!Ref || !Ref->IsLinkObject() || !AConverter) return;
  // The section can be absent, and then the holder is emptied just as when the placeholder finds
  // no match.
  TkvDXFGroup* G = kvDoc::GetSection(AConverter, ASection);
  // A placeholder goes with the reader: an unresolved one leaves nothing.
  AHolder->SetItem(G ? Ref->AsLinkObject()->GetObject(G) : nullptr);
}

} // namespace

// Each kind has its own group of four bits in the cell's override flag: kind 0 is colour, 1 line
// weight, 2 visibility. Within a group the shift picks the border, so index 4 of kind 1 gives 0x40
// << 4 = 0x400, then << 3 = 0x2000. Indexes 0 and 3 have no bit and give 0, as does anything out
// of range; callers read 0 as "cannot be overridden".
uint32_t BorderOverrideBit(int32_t AIndex, int32_t AKind) {
  static constexpr int32_t Shift[cBorderCount] = {-1, 1, 2, -1, 3, 0};
  if (AIndex < 0 || AIndex >= cBorderCount || Shift[AIndex] < 0 || AKind < 0 || AKind > 2) return 0;
  return (0x40u << (4 * AKind)) << Shift[AIndex];
}

// The flag is 1 shifted by the same amounts as in BorderOverrideBit, so the two tables have to
// change together. Indexes 0 and 3 again yield 0.
int32_t BorderEdgeFlag(int32_t AIndex) {
  static constexpr int32_t Flag[cBorderCount] = {0, 2, 4, 0, 8, 1};
  return AIndex >= 0 && AIndex < cBorderCount ? Flag[AIndex] : 0;
}

// ---- TkvAcadTableCellStyle ----

TkvAcadTableCellStyle::TkvAcadTableCellStyle(TkvDXFAcadTableStyle* AOwner,
                                             TkvAcadTableCellType AType)
    : FAcadTableStyle(AOwner), FCellType(AType), FFillColor(IndexToColorCAD(7)),
      FTextColor(IndexToColorCAD(0)), FTextHeight(DefaultHeadVarStruct.TextSize),
      FTextStyleItem(std::make_unique<TkvStyleItem>()) {
  // Borders start with the same colour as the text, whatever the default of TkvCellBorderParam is.
  for (TkvCellBorderParam& B : FBorderParams)
    B.Color = IndexToColorCAD(0);
}

TkvAcadTableCellStyle::~TkvAcadTableCellStyle() = default;

// The cell type stays too: a data style filled from a title style is still a data style.
void TkvAcadTableCellStyle::Assign(const TkvAcadTableCellStyle& Source) {
  // The owner stays: a copy must not point at the source's table style, which may go first.
  if (&Source == this) return;
  FBkColorOn = Source.FBkColorOn;
  FBorderParams = Source.FBorderParams;
  FCellAlignment = Source.FCellAlignment;
  FDataType = Source.FDataType;
  FFillColor = Source.FFillColor;
  // The marks travel with the values, so the copy treats the same properties as its own.
  FCellInitProps = Source.FCellInitProps;
  // Only the target is handed over, each style keeping its own holder. The raw reference is
  // passed, so a placeholder not yet resolved is copied as well.
  SetTextStyle(Source.GetTextStyleRef());
  FTextColor = Source.FTextColor;
  FTextHeight = Source.FTextHeight;
  FUnitType = Source.FUnitType;
}

void TkvAcadTableCellStyle::ResolveLinks(TkvDXFConverter* AConverter) {
  ResolveHolder(FTextStyleItem.get(), AConverter, csStyles);
}

// The border accessors below all come through here or through the const overload, so a bad index
// throws before anything is read or written.
TkvCellBorderParam& TkvAcadTableCellStyle::Border(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= cBorderCount) throw EListError("List index out of bounds");
  return FBorderParams[size_t(AIndex)];
}

const TkvCellBorderParam& TkvAcadTableCellStyle::Border(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= cBorderCount) throw EListError("List index out of bounds");
  return FBorderParams[size_t(AIndex)];
}

const TkvColorCAD& TkvAcadTableCellStyle::GetBorderColor(int32_t AIndex) const {
  return Border(AIndex).Color;
}
void TkvAcadTableCellStyle::SetBorderColor(int32_t AIndex, const TkvColorCAD& Value) {
  Border(AIndex).Color = Value;
}
double TkvAcadTableCellStyle::GetBorderLineWeight(int32_t AIndex) const {
  return Border(AIndex).LineWeight;
}
void TkvAcadTableCellStyle::SetBorderLineWeight(int32_t AIndex, double Value) {
  Border(AIndex).LineWeight = Value;
}
bool TkvAcadTableCellStyle::GetBorderVisible(int32_t AIndex) const {
  return Border(AIndex).Visible;
}
void TkvAcadTableCellStyle::SetBorderVisible(int32_t AIndex, bool Value) {
  Border(AIndex).Visible = Value;
}

// AProp is a bit number: property 3 is set with 0x08 and cleared with the mask 0xF7. The cast to
// eight bits means that a property numbered 8 or above could not be recorded.
void TkvAcadTableCellStyle::SetInitProp(TkvCellProp AProp, bool AOn) {
  if (AOn)
    FCellInitProps |= uint8_t(1u << AProp);
  else
    FCellInitProps &= uint8_t(~(1u << AProp));
}

// Gives whatever is held, possibly a placeholder; GetTextStyle is the one that answers with a real
// style.
TkvDXFEntity* TkvAcadTableCellStyle::GetTextStyleRef() const {
  return FTextStyleItem ? FTextStyleItem->GetItem() : nullptr;
}

// Null both when nothing is held and while the reference is still a placeholder.
TkvDXFStyle* TkvAcadTableCellStyle::GetTextStyle() const {
  return dynamic_cast<TkvDXFStyle*>(GetTextStyleRef());
}

// Null clears the reference, and placeholders are let in for ResolveLinks to replace. An entity of
// another kind is ignored and the former style stays.
void TkvAcadTableCellStyle::SetTextStyle(TkvDXFEntity* Value) {
  if (!FTextStyleItem) return;
  if (Value && !Value->IsLinkObject() && !dynamic_cast<TkvDXFStyle*>(Value)) return;
  FTextStyleItem->SetItem(Value);
}

// ---- TkvAcadTableCell ----

TkvAcadTableCell::TkvAcadTableCell(TkvDXFAcadTable* ATable, int32_t ACol, int32_t ARow,
                                   TkvAcadTableCellType AType)
    : FAcadTable(ATable), FCellProps(std::make_unique<TkvAcadTableCellStyle>(
                              ATable ? &ATable->Properties() : nullptr, AType)),
      FCellType(AType), FCol(ACol), FRow(ARow) {}

TkvAcadTableCell::~TkvAcadTableCell() = default;

// The table and the stored cell type are kept, but column and row are taken over, so GetRect and
// GetCellType then work from the source's position within this cell's own table.
void TkvAcadTableCell::Assign(const TkvAcadTableCell& Source) {
  if (&Source == this) return;
  FAutoFit = Source.FAutoFit;
  FBlockRecordHandle = Source.FBlockRecordHandle;
  FBlockScale = Source.FBlockScale;
  FField = Source.FField;
  FFlags = Source.FFlags;
  FIsTextType = Source.FIsTextType;
  FMergedHeight = Source.FMergedHeight;
  FMergedValue = Source.FMergedValue;
  FMergedWidth = Source.FMergedWidth;
  FNumAttdefs = Source.FNumAttdefs;
  FOverrideFlag = Source.FOverrideFlag;
  FRotation = Source.FRotation;
  FText = Source.FText;
  FAttdefHandle = Source.FAttdefHandle;
  FVirtualEgdeFlag = Source.FVirtualEgdeFlag;
  FCol = Source.FCol;
  FRow = Source.FRow;
  FSpanX = Source.FSpanX;
  FSpanY = Source.FSpanY;
  FCellProps->Assign(*Source.FCellProps);
  // Has to come last: the edge flags copied with FFlags were worked out against the source's table
  // style, and this cell's table may have another style or none.
  UpdateEdgeFlags();
}

// Sums the sizes of the columns and rows before the cell, with Y going down from 0. With columns
// 10 and 20 wide and rows 5 and 8 high, the cell at column 1, row 1 gets Left 10, Right 30, Top
// -5, Bottom -13.
TFRect TkvAcadTableCell::GetRect() const {
  TFRect R{};
  if (!FAcadTable) return R;
  for (int32_t I = 0; I < FCol; ++I)
    R.Left += FAcadTable->GetColWidth(I);
  R.Right = R.Left + FAcadTable->GetColWidth(FCol);
  for (int32_t I = 0; I < FRow; ++I)
    R.Top -= FAcadTable->GetRowHeight(I);
  R.Bottom = R.Top - FAcadTable->GetRowHeight(FRow);
  return R;
}

// Only a merged base cell grows; a covered cell gets its own grid rectangle. The loops start at 1
// because GetRect already counts the cell's own column and row.
TFRect TkvAcadTableCell::GetMergedRect() const {
  TFRect R = GetRect();
  if (!FAcadTable || !GetIsBaseCell() || !GetMerged()) return R;
  for (int32_t I = 1; I < FMergedWidth; ++I)
    R.Right += FAcadTable->GetColWidth(FCol + I);
  for (int32_t I = 1; I < FMergedHeight; ++I)
    R.Bottom -= FAcadTable->GetRowHeight(FRow + I);
  return R;
}

// Never returns null: a cell without a covering base answers with itself. For the cell at column
// 2, row 1, a base at column 1, row 0 merged 2 by 2 qualifies, since 1 + 2 > 2 and 0 + 2 > 1.
TkvAcadTableCell* TkvAcadTableCell::GetBaseCell() {
  if (GetIsBaseCell() || !FAcadTable) return this;
  // The nearest base cell up and to the left whose merge covers this cell.
  for (int32_t R = FRow; R >= 0; --R)
    for (int32_t C = FCol; C >= 0; --C) {
      TkvAcadTableCell* B = FAcadTable->FindCell(C, R);
      if (B && B->GetIsBaseCell() && C + B->FMergedWidth > FCol && R + B->FMergedHeight > FRow)
        return B;
    }
  return this;
}

TRect TkvAcadTableCell::GetBaseCellRange() {
  if (GetIsBaseCell()) return GetCellRange();
  const TkvAcadTableCell* B = GetBaseCell();
  // The far corner is the base's position plus its spans: a base at column 1, row 0 with spans 1
  // and 2 gives {1, 0, 2, 2}.
  return {B->FCol, B->FRow, B->FCol + B->FSpanX, B->FRow + B->FSpanY};
}

// Compares the resolved values, so a border inherited from the style matches one set on the cell
// itself. Line weights must be exactly equal. The generator joins neighbouring edges into one line
// on this answer.
bool TkvAcadTableCell::BordersMatch(int32_t AIndex, const TkvAcadTableCell& AOther,
                                    int32_t AOtherIndex) const {
  return GetBorderVisible(AIndex) == AOther.GetBorderVisible(AOtherIndex) &&
         IsEqualColorCAD(GetBorderColor(AIndex), AOther.GetBorderColor(AOtherIndex)) &&
         GetBorderLineWeight(AIndex) == AOther.GetBorderLineWeight(AOtherIndex);
}

// Null when the cell has no table, the table has no style, or the style has no entry for this
// type. The getters and setters below treat all three alike: the cell stands on its own values.
const TkvAcadTableCellStyle* TkvAcadTableCell::StyleCell() const {
  const TkvDXFAcadTableStyle* S = FAcadTable ? FAcadTable->GetStyle() : nullptr;
  return S ? S->GetCellStyle(GetCellType()) : nullptr;
}

// False guarantees that StyleCell() is not null, which is why the getters can dereference it
// without a test. Keep the two conditions together.
bool TkvAcadTableCell::FromOwn(TkvCellProp AProp) const {
  return FCellProps->HasInitProp(AProp) || !StyleCell();
}

// Borders with no override bit read from the cell itself. As in FromOwn, a False result guarantees
// a style cell.
bool TkvAcadTableCell::BorderFromOwn(int32_t AIndex, int32_t AKind) const {
  const uint32_t Bit = BorderOverrideBit(AIndex, AKind);
  return Bit == 0 || (uint32_t(FOverrideFlag) & Bit) || !StyleCell();
}

// Setting a property to the value the style already has removes the mark, so the cell goes back to
// inheriting and follows later changes of the style. Without a style the property is marked as
// own.
void TkvAcadTableCell::SetOwnProp(TkvCellProp AProp, bool AEqualsStyle) {
  FCellProps->SetInitProp(AProp, !(StyleCell() && AEqualsStyle));
}

// An edge flag is on when at least one of the border's colour, line weight or visibility comes
// from the cell. Without a style cell this holds for every edge that has a flag, so all four are
// switched on.
void TkvAcadTableCell::UpdateEdgeFlags() {
  for (int32_t I = 0; I < cBorderCount; ++I) {
    const int32_t Flag = BorderEdgeFlag(I);
    if (!Flag) continue;
    const bool Over = BorderFromOwn(I, 0) || BorderFromOwn(I, 1) || BorderFromOwn(I, 2);
    FFlags = Over ? (FFlags | Flag) : (FFlags & ~Flag);
  }
}

// The border counterpart of SetOwnProp, with the mark kept in FOverrideFlag. For indexes 0 and 3
// there is no bit to change, and only the edge flags are refreshed.
void TkvAcadTableCell::SetBorderOverride(int32_t AIndex, int32_t AKind, bool AEqualsStyle) {
  const uint32_t Bit = BorderOverrideBit(AIndex, AKind);
  if (Bit) {
    if (StyleCell() && AEqualsStyle)
      FOverrideFlag = int32_t(uint32_t(FOverrideFlag) & ~Bit);
    else
      FOverrideFlag = int32_t(uint32_t(FOverrideFlag) | Bit);
  }
  UpdateEdgeFlags();
}

// With a table style the row alone decides, and the stored type counts only without one. Moving a
// cell to another row can therefore change everything it inherits.
TkvAcadTableCellType TkvAcadTableCell::GetCellType() const {
  if (!FAcadTable || !FAcadTable->GetStyle()) return FCellType;
  return FRow == 0 ? cttTitle : FRow == 1 ? cttHeader : cttData;
}

// The pattern of the getters that follow: the cell's value if it is marked as own or there is no
// style, otherwise the style's value for this cell type.
int32_t TkvAcadTableCell::GetCellAlignment() const {
  return FromOwn(cpAlignment) ? FCellProps->GetCellAlignment() : StyleCell()->GetCellAlignment();
}

// The value is stored even when it equals the style's; only the mark decides which of the two is
// read.
void TkvAcadTableCell::SetCellAlignment(int32_t Value) {
  FCellProps->SetCellAlignment(Value);
  const TkvAcadTableCellStyle* S = StyleCell();
  SetOwnProp(cpAlignment, S && S->GetCellAlignment() == Value);
}

bool TkvAcadTableCell::GetBkColorOn() const {
  return FromOwn(cpBkColorOn) ? FCellProps->GetBkColorOn() : StyleCell()->GetBkColorOn();
}

// SetOwnProp is not used because it would mark either value as own when there is no style. Here
// False without a style leaves the mark off, yet reading still gives the cell's value, since
// FromOwn is true then.
void TkvAcadTableCell::SetBkColorOn(bool Value) {
  FCellProps->SetBkColorOn(Value);
  const TkvAcadTableCellStyle* S = StyleCell();
  // Without a table style the background is off unless a cell switches it on.
  FCellProps->SetInitProp(cpBkColorOn, (S ? S->GetBkColorOn() : false) != Value);
}

TkvDXFStyle* TkvAcadTableCell::GetTextStyle() const {
  return FromOwn(cpTextStyle) ? FCellProps->GetTextStyle() : StyleCell()->GetTextStyle();
}

void TkvAcadTableCell::SetTextStyle(TkvDXFEntity* Value) {
  FCellProps->SetTextStyle(Value);
  const TkvAcadTableCellStyle* S = StyleCell();
  // Compares what was really stored, not Value, because the cell's properties may have refused the
  // entity. The raw references are compared, so two placeholders match only if they are the same
  // object.
  SetOwnProp(cpTextStyle, S && S->GetTextStyleRef() == FCellProps->GetTextStyleRef());
}

TkvColorCAD TkvAcadTableCell::GetTextColor() const {
  return FromOwn(cpTextColor) ? FCellProps->GetTextColor() : StyleCell()->GetTextColor();
}

void TkvAcadTableCell::SetTextColor(const TkvColorCAD& Value) {
  FCellProps->SetTextColor(Value);
  const TkvAcadTableCellStyle* S = StyleCell();
  // Colours are compared with IsEqualColorCAD, and an equal one returns the cell to the style's
  // colour.
  SetOwnProp(cpTextColor, S && IsEqualColorCAD(S->GetTextColor(), Value));
}

int32_t TkvAcadTableCell::GetDataType() const {
  return FromOwn(cpDataType) ? FCellProps->GetDataType() : StyleCell()->GetDataType();
}

void TkvAcadTableCell::SetDataType(int32_t Value) {
  FCellProps->SetDataType(Value);
  const TkvAcadTableCellStyle* S = StyleCell();
  SetOwnProp(cpDataType, S && S->GetDataType() == Value);
}

TkvColorCAD TkvAcadTableCell::GetFillColor() const {
  return FromOwn(cpFillColor) ? FCellProps->GetFillColor() : StyleCell()->GetFillColor();
}

void TkvAcadTableCell::SetFillColor(const TkvColorCAD& Value) {
  FCellProps->SetFillColor(Value);
  const TkvAcadTableCellStyle* S = StyleCell();
  SetOwnProp(cpFillColor, S && IsEqualColorCAD(S->GetFillColor(), Value));
  // Colour index 7 switches the background off and any other colour switches it on. A caller that
  // wants a different combination must call SetBkColorOn after this.
  SetBkColorOn(!(Value.Active == acIndexColor && Value.Color == 7));
}

int32_t TkvAcadTableCell::GetUnitType() const {
  return FromOwn(cpUnitType) ? FCellProps->GetUnitType() : StyleCell()->GetUnitType();
}

void TkvAcadTableCell::SetUnitType(int32_t Value) {
  FCellProps->SetUnitType(Value);
  const TkvAcadTableCellStyle* S = StyleCell();
  SetOwnProp(cpUnitType, S && S->GetUnitType() == Value);
}

double TkvAcadTableCell::GetTextHeight() const {
  const TkvAcadTableCellStyle* S = StyleCell();
  // The height has its mark at 0x20 of FOverrideFlag, just below the border bits that start at
  // 0x40, and not among the init props.
  return (FOverrideFlag & 0x20) || !S ? FCellProps->GetTextHeight() : S->GetTextHeight();
}

// An exact match with the style clears the mark; without a style it is set. The other bits of
// FOverrideFlag hold the border overrides and must be left alone.
void TkvAcadTableCell::SetTextHeight(double Value) {
  FCellProps->SetTextHeight(Value);
  const TkvAcadTableCellStyle* S = StyleCell();
  if (S && S->GetTextHeight() == Value)
    FOverrideFlag &= ~0x20;
  else
    FOverrideFlag |= 0x20;
}

// Indexes 0 and 3 read the cell's own colour even when the table has a style.
TkvColorCAD TkvAcadTableCell::GetBorderColor(int32_t AIndex) const {
  return BorderFromOwn(AIndex, 0) ? FCellProps->GetBorderColor(AIndex)
                                  : StyleCell()->GetBorderColor(AIndex);
}

void TkvAcadTableCell::SetBorderColor(int32_t AIndex, const TkvColorCAD& Value) {
  // Comes first so that a bad index throws before an override bit or edge flag is touched.
  FCellProps->SetBorderColor(AIndex, Value);
  const TkvAcadTableCellStyle* S = StyleCell();
  SetBorderOverride(AIndex, 0, S && IsEqualColorCAD(S->GetBorderColor(AIndex), Value));
}

double TkvAcadTableCell::GetBorderLineWeight(int32_t AIndex) const {
  return BorderFromOwn(AIndex, 1) ? FCellProps->GetBorderLineWeight(AIndex)
                                  : StyleCell()->GetBorderLineWeight(AIndex);
}

void TkvAcadTableCell::SetBorderLineWeight(int32_t AIndex, double Value) {
  FCellProps->SetBorderLineWeight(AIndex, Value);
  const TkvAcadTableCellStyle* S = StyleCell();
  // Kind 1 selects the line weight bits; the number must agree with the one used in the getter.
  SetBorderOverride(AIndex, 1, S && S->GetBorderLineWeight(AIndex) == Value);
}

// Decides, with the span, whether the generator draws this edge as a real border.
bool TkvAcadTableCell::GetBorderVisible(int32_t AIndex) const {
  return BorderFromOwn(AIndex, 2) ? FCellProps->GetBorderVisible(AIndex)
                                  : StyleCell()->GetBorderVisible(AIndex);
}

void TkvAcadTableCell::SetBorderVisible(int32_t AIndex, bool Value) {
  FCellProps->SetBorderVisible(AIndex, Value);
  const TkvAcadTableCellStyle* S = StyleCell();
  // Hiding a border that the style shows counts as an override too, so its edge flag comes on.
  SetBorderOverride(AIndex, 2, S && S->GetBorderVisible(AIndex) == Value);
}

// ---- TkvDXFAcadTableStyle ----

KV_ENTITY_CLASS_IMPL(TkvDXFAcadTableStyle, TkvDXFOwneredItem)

TkvDXFAcadTableStyle::TkvDXFAcadTableStyle() {
  // Each cell style is owned here and points back to this table style.
  for (TkvAcadTableCellType T : {cttData, cttTitle, cttHeader})
    FCellStyle[T] = std::make_unique<TkvAcadTableCellStyle>(this, T);
}

TkvDXFAcadTableStyle::~TkvDXFAcadTableStyle() = default;

// Also null once FreeOwnedData has run, so callers have to test the result.
TkvAcadTableCellStyle* TkvDXFAcadTableStyle::GetCellStyle(TkvAcadTableCellType AIndex) const {
  return AIndex <= cttHeader ? FCellStyle[AIndex].get() : nullptr;
}

void TkvDXFAcadTableStyle::SetCellStyle(TkvAcadTableCellType AIndex,
                                        const TkvAcadTableCellStyle& Value) {
  if (TkvAcadTableCellStyle* S = GetCellStyle(AIndex)) S->Assign(Value);
}

// Drops only the references to text styles; the cell styles themselves live on until
// FreeOwnedData.
void TkvDXFAcadTableStyle::ReleaseLinks() {
  TkvDXFOwneredItem::ReleaseLinks();
  for (auto& S : FCellStyle)
    if (S) S->SetTextStyle(nullptr);
}

void TkvDXFAcadTableStyle::FreeOwnedData() {
  TkvDXFOwneredItem::FreeOwnedData();
  // Cells that look up their style after this find none and fall back on their own values.
  for (auto& S : FCellStyle)
    S.reset();
}

// Only a cell style with no reference at all gets the default. A placeholder still waiting to be
// resolved counts as a reference and is not overwritten.
void TkvDXFAcadTableStyle::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFOwneredItem::Loaded(AConverter);
  if (!AConverter) return;
  for (auto& S : FCellStyle)
    if (S && !S->GetTextStyleRef()) S->SetTextStyle(kvDoc::StyleByName(AConverter, "STANDARD"));
}

void TkvDXFAcadTableStyle::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFOwneredItem::ResolveLinks(AConverter);
  for (auto& S : FCellStyle)
    if (S) S->ResolveLinks(AConverter);
}

// The base part is copied from any source, the rest only from another table style.
void TkvDXFAcadTableStyle::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFOwneredItem::AssignEntity(Source);
  const auto* S = dynamic_cast<const TkvDXFAcadTableStyle*>(Source);
  if (!S || S == this) return;
  FFlags = S->FFlags;
  // Copied in place, so pointers obtained from GetCellStyle stay valid and each copy keeps this
  // object as owner. A slot empty on either side is skipped.
  for (size_t I = 0; I < FCellStyle.size(); ++I)
    if (FCellStyle[I] && S->FCellStyle[I]) FCellStyle[I]->Assign(*S->FCellStyle[I]);
  FHeaderSuppressed = S->FHeaderSuppressed;
  FDescription = S->FDescription;
  FFlowDirection = S->FFlowDirection;
  FHorzCellMargin = S->FHorzCellMargin;
  FTitleSuppressed = S->FTitleSuppressed;
  FVertCellMargin = S->FVertCellMargin;
}
