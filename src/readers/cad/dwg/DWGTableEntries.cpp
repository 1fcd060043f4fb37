// The entries of the symbol tables: block records with their BLOCK entity, layers, text styles,
// line types, VPORT entries and application ids.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "formats/dwg/DWGAppIdRecord.h"
#include "formats/dwg/DWGBlockRecordRecord.h"
#include "formats/dwg/DWGLTypeRecord.h"
#include "formats/dwg/DWGLayerRecord.h"
#include "formats/dwg/DWGStyleRecord.h"
#include "formats/dwg/DWGVPortRecord.h"
#include "foundation/ExtData.h"
#include "foundation/kvConsts.h"
#include "foundation/kvEscapes.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/entities/TextStyle.h"
#include "model/kvLines.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"
#include "readers/cad/dwg/DWGTables.h"

namespace {

constexpr double EntryRadToDeg = 180.0 / std::numbers::pi;

// The entry's owner (its table), else the document's table of ASection.
TkvDXFEntity* OwnerOrSection(TkvDXFEntity* AOwner, TdwgReader* AReader, TConvSection ASection) {
  // Null when the entry has no owner and the document lacks the section.
  return AOwner ? AOwner : AReader->Conv()->GetSection(ASection);
}

// The text of a line-type element in the text area: 8-bit text before R2007, UTF-16 after, from
// AOffset (bytes or units) up to a NUL; from the area's start when AOffset lies outside it. Its
// "\U+" escapes stand for what the code page lacks, as in the drawing's other texts.
std::string LineTypeText(const std::vector<uint8_t>& AArea, int32_t AOffset, bool AWide,
                         uint16_t ACodePage) {
  std::string S;
  if (AWide) {
    // An odd last byte belongs to no unit: an area of 5 bytes holds 2 units.
    const size_t Units = AArea.size() / 2;
    size_t I = AOffset >= 0 && size_t(AOffset) < Units ? size_t(AOffset) : 0;
    std::u16string W;
    for (; I < Units; ++I) {
      // The low byte comes first: bytes 41 00 (hex) give "A".
      const char16_t U = char16_t(AArea[2 * I] | AArea[2 * I + 1] << 8);
      if (U == 0) break;
      W.push_back(U);
    }
    S = Utf16ToUtf8(W);
  } else {
    size_t I = AOffset >= 0 && size_t(AOffset) < AArea.size() ? size_t(AOffset) : 0;
    size_t End = I;
    while (End < AArea.size() && AArea[End] != 0)
      ++End;
    CodePageToWideString(std::string_view(reinterpret_cast<const char*>(AArea.data()) + I, End - I),
                         ACodePage, S);
  }
  std::string R;
  DecodeUnicodeEscapes(S, 3, R);
  return R;
}

} // namespace

// ---- BLOCK ----

void TdwgBlock::ReadEntityData(TdwgBitCursor& ACursor) {
  // The fields are read and dropped. The block's flags, base point and external path are set by
  // TdwgBlockRecord::ReadData.
  TdwgBlockFields F;
  TdwgRecordReadIO IO(ACursor, Handles(), Strings(), Version(), true);
  DescribeBlock(IO, F);
}

// Takes no ownership: the block stays with its record, and the record reader's destructor unbinds
// it again.
void TdwgBlock::BindTo(TkvDXFEntity* ABlock) {
  FEntity = ABlock;
}

TkvDXFEntity* TdwgBlock::GetOwnerGroup() {
  return FReader->Conv()->GetSection(csBlocks);
}

// Returns the block's index in the group. If the block is not there but one of the same name is,
// that one's index is returned and nothing is added; without an owner object or an entity the
// result is -1.
int32_t TdwgBlock::AddToOwner(TkvDXFEntity* AGroup) {
  if (!FOwnerObject || !FEntity) return -1;
  int32_t I = AGroup->IndexOfEntity(FEntity);
  if (I < 0 && !FEntity->GetName().empty())
    if (TkvDXFEntity* Same = AGroup->FindEntByName(FEntity->GetName()))
      I = AGroup->IndexOfEntity(Same);
  return I >= 0 ? I : TdwgObject::AddToOwner(AGroup);
}

// ---- block records ----

TdwgBlockRecord::TdwgBlockRecord(TdwgReader* AReader)
    : TdwgTableItem(AReader), FBlock(std::make_unique<TdwgBlock>(AReader)) {}

TdwgBlockRecord::~TdwgBlockRecord() {
  // The block belongs to its record, not to the BLOCK reader.
  if (FBlock) FBlock->BindTo(nullptr);
}

// Makes the stored name distinct by adding the record's position in the block control: "*D" at
// position 7 becomes "*D7" and gets flag 1. A paper-space name stays as it is if the handle is
// that of the document's own paper record, which then replaces this reader's entity. Without a
// known position no number is added.
void TdwgBlockRecord::CompleteName(std::string& AName) {
  const bool Anonymous = (FFlags & 1) || AName == "*D" || AName == "*E";
  auto* Control = dynamic_cast<TdwgBlockControl*>(FReader->BlockControlReader());
  const int32_t Position = Control ? Control->PositionOf(FHandle) : -1;
  if (Anonymous) {
    if (Position >= 0) {
      AName += std::to_string(Position);
      FFlags |= 1;
    }
    return;
  }
  if (GetLayoutIndexByName(AName) != 1) return;
  TkvDXFBlock* Paper = FReader->PaperBlock();
  TkvDXFBlockRecord* Own = Paper ? Paper->GetBlockRecord() : nullptr;
  if (Own && FHandle == Own->GetHandle()) {
    // The document's paper-space record stands for it.
    if (FEntity != Own) ReplaceModel(*this, Own);
  } else if (Position >= 0)
    AName += std::to_string(Position);
}

void TdwgBlockRecord::ReadData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  TdwgTableItem::ReadData(C);
  TdwgBlockRecordFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), V, true);
  DescribeBlockRecord(IO, F);
  // Set before CompleteName, which tests bit 1 for anonymous blocks. An anonymous block with
  // attributes gets 1 | 2 = 3.
  FFlags |=
      (F.Anonymous ? 1 : 0) | (F.HasAttributes ? 2 : 0) | (F.Xref ? 4 : 0) | (F.Overlaid ? 8 : 0);
  std::string Name = FEntryName;
  CompleteName(Name);
  // FEntity is looked at only after CompleteName, which may have exchanged it for the document's
  // paper-space record.
  auto* R = dynamic_cast<TkvDXFBlockRecord*>(FEntity);
  TkvDXFBlock* Block = R ? R->GetBlock() : nullptr;
  if (!Block) {
    SetIncorrect();
    return;
  }
  FBlock->BindTo(Block);
  R->SetName(Name);
  // The owned count is kept only from R2004 on, and not for external references or overlays.
  if (V >= acR2004 && !(FFlags & (4 | 8))) FSubEnts = F.OwnedCount;
  Block->SetFlags(FFlags);
  Block->SetOffset(F.BasePoint);
  Block->SetXrefPath(F.XrefPath);
  const int32_t Inserts = F.InsertCount;
  TdwgBitCursor& H = Handles();
  // From here the handles must be read in stored order: owner, BLOCK entity, children, block end,
  // then the inserts and the layout.
  ReadOwnerHandles(H);
  FBlock->SetHandle(ReadHandleRef(H, FHandle));
  ReadChildHandles(H, FFlags);
  FBlockEnd = ReadHandleRef(H, FHandle);
  if (V >= acR2000) {
    // The insert handles are not kept but have to be read past; otherwise FLayout would receive
    // the first of them. CheckCount tests the count against the stream at 8 bits or more per
    // handle.
    for (size_t I = 0, N = H.CheckCount(Inserts, 8); I < N; ++I)
      ReadHandleRef(H, FHandle);
    FLayout = ReadHandleRef(H, FHandle);
  }
}

// Reads the BLOCK record, whose handle ReadData stored, into FBlock. Nothing happens if the handle
// is zero or not in the map, or if the map shows the record as read already.
void TdwgBlockRecord::ResolveLinks() {
  TdwgTableItem::ResolveLinks();
  const uint64_t H = FBlock->GetHandle();
  if (H == 0 || !FBlock->Entity()) return;
  TkvObjectsMap& Map = FReader->ObjectMap();
  const int32_t I = Map.IndexOfHandle(H);
  if (I < 0 || Map.GetMapElement(I).Obj || Map.GetObjectLoaded(I)) return;
  if (ReadRecordInto(Map.GetMapElement(I).Location, *FBlock, I)) FBlock->ResolveLinks();
}

TkvDXFEntity* TdwgBlockRecord::GetOwnerGroup() {
  return OwnerOrSection(FOwnerObject, FReader, csBlockRecords);
}

int32_t TdwgBlockRecord::AddToOwner(TkvDXFEntity* AGroup) {
  // A record already in the group keeps its place, so it is not added twice.
  const int32_t I = AGroup->IndexOfEntity(FEntity);
  return I >= 0 ? I : TdwgObject::AddToOwner(AGroup);
}

// ---- layers ----

TdwgLayer::TdwgLayer(TdwgReader* AReader) : TdwgTableItem(AReader) {
  // Stays in force for files before R2000, where ReadData sets no line weight.
  FLineWeight = -3.0;
}

// Collects the values in this reader's fields only; ResolveLinks writes them to the layer.
void TdwgLayer::ReadData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  TdwgTableItem::ReadData(C);
  TdwgLayerFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), V, true);
  DescribeLayer(IO, F);
  FFlags |= (F.Frozen ? 1 : 0) | (F.FrozenInNew ? 2 : 0) | (F.Locked ? 4 : 0);
  FVisible = !F.Off;
  if (V >= acR2000) {
    FIsPlotting = F.Plotting;
    SetLineWeightIndex(F.LineWeightIndex);
  }
  FColor = F.Color;
  // A negative index is the colour of a layer that is off.
  if (FColor.Active == acIndexColor && int16_t(FColor.Color) < 0) {
    // Index -7 becomes 7 and hides the layer, even if the record's own off flag is clear.
    FColor.Color = uint32_t(-int16_t(FColor.Color));
    FVisible = false;
  }
  TdwgBitCursor& H = Handles();
  ReadOwnerHandles(H);
  // This handle and the next are read only to reach the line type's, which follows them.
  if (V >= acR2000) ReadHandleRef(H, FHandle); // plot style
  if (V >= acR2007) ReadHandleRef(H, FHandle); // material
  FLType = ReadHandleRef(H, FHandle);
}

void TdwgLayer::ResolveLinks() {
  TdwgTableItem::ResolveLinks();
  auto* L = dynamic_cast<TkvDXFLayer*>(FEntity);
  if (!L) return;
  TkvDXFConverter::SetLayerNameUnchecked(L, FEntryName);
  L->SetLineWeight(FLineWeight);
  L->SetIsPlotting(FIsPlotting);
  L->SetVisible(FVisible);
  L->SetColorCAD(FColor);
  L->SetFlags(FFlags);
  // FindObject checks the class, so a handle leading to something other than a line type passes
  // null here.
  L->SetLineType(FReader->FindObject(&TkvDXFLineType::StaticClass(), FLType));
}

TkvDXFEntity* TdwgLayer::GetOwnerGroup() {
  return OwnerOrSection(FOwnerObject, FReader, csLayers);
}

// ---- text styles ----

void TdwgStyle::ReadData(TdwgBitCursor& C) {
  TdwgTableItem::ReadData(C);
  auto* S = dynamic_cast<TkvDXFStyle*>(FEntity);
  if (!S) {
    SetIncorrect();
    return;
  }
  S->SetName(FEntryName);
  TdwgStyleFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), Version(), true);
  DescribeStyle(IO, F);
  // Added to the flags that the table item already holds, then passed on as a whole.
  FFlags |= (F.Shape ? 1 : 0) | (F.Vertical ? TkvDXFStyle::cFlagVertical : 0);
  S->SetFlags(FFlags);
  S->SetFixedHeight(F.FixedHeight);
  S->SetWidthFactor(F.WidthFactor);
  // The record holds radians, the style degrees: about 0.2618 becomes 15.
  S->SetObliqueAngle(F.ObliqueAngle * EntryRadToDeg);
  S->SetTextGenFlags(F.TextGenFlags);
  S->SetLastHeightUsed(F.LastHeightUsed);
  S->SetPrimaryFont(F.PrimaryFont);
  S->SetBigFont(F.BigFont);
  ReadOwnerHandles(Handles());
}

// Also lets through data of the application that IsExtDataOwnerApp recognises, which ApplyExtData
// below turns into font settings.
bool TdwgStyle::AcceptsExtData(uint64_t AAppHandle) {
  return TdwgTableItem::AcceptsExtData(AAppHandle) ||
         (AAppHandle != 0 && FReader->IsExtDataOwnerApp(AAppHandle));
}

// The base class goes first, and what it handles is finished. Otherwise code 1071 supplies bold
// and italic, and code 1000 the font name; with several 1000 items the last one stands.
bool TdwgStyle::ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) {
  if (TdwgTableItem::ApplyExtData(AData, AAppHandle)) return true;
  auto* S = dynamic_cast<TkvDXFStyle*>(FEntity);
  if (!S || !FReader->IsExtDataOwnerApp(AAppHandle)) return false;
  // Item 0 is left out; the font values are looked for from item 1 on.
  for (int32_t I = 1; I < AData.GetDataCount(); ++I) {
    const int32_t Code = AData.GetDataCode(I);
    if (Code == 1071) {
      const uint32_t V = uint32_t(AData.GetDataInt(I));
      TmvFontStyles F = S->GetFontStyle();
      // 0x03000000 switches on both styles. The bits only add: a clear bit leaves a style that is
      // already set.
      if (V & 0x02000000) F.Include(fmBold);
      if (V & 0x01000000) F.Include(fmItalic);
      S->SetFontStyle(F);
    } else if (Code == 1000)
      S->SetFontName(AData.GetDataString(I));
  }
  return true;
}

TkvDXFEntity* TdwgStyle::GetOwnerGroup() {
  return OwnerOrSection(FOwnerObject, FReader, csStyles);
}

// ---- line types ----

void TdwgLType::ReadData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  TdwgTableItem::ReadData(C);
  auto* LT = dynamic_cast<TkvDXFLineType*>(FEntity);
  TkvLines* Lines = LT ? LT->GetLines() : nullptr;
  if (!Lines) {
    SetIncorrect();
    return;
  }
  LT->SetName(FEntryName);
  LT->SetFlags(FFlags);
  TdwgLTypeFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), V, true);
  DescribeLType(IO, F);
  // Plain pointers for the second pass below, where text and style handles are filled in. Lines
  // owns the elements.
  std::vector<TkvLTypeElement*> Elements;
  for (const TdwgLTypeElementFields& R : F.Elements) {
    auto E = std::make_unique<TkvLTypeElement>();
    E->Dash = R.Dash;
    E->ShapeNumber = uint16_t(R.ShapeNumber);
    E->XOffset = R.XOffset;
    E->YOffset = R.YOffset;
    E->Scale = R.Scale;
    E->Rotation = R.Rotation * EntryRadToDeg;
    E->ComplexType = uint8_t(R.ComplexType);
    // Must come before the move on the next line, which leaves E empty.
    Elements.push_back(E.get());
    Lines->Add(std::move(E));
  }
  const std::vector<uint8_t>& Area = F.TextArea;
  TdwgBitCursor& H = Handles();
  ReadOwnerHandles(H);
  const uint16_t CodePage = uint16_t(FReader->Conv()->GetCodePage());
  for (TkvLTypeElement* E : Elements) {
    // Bit 2 marks an element with text; the other elements keep their shape number.
    if (E->ComplexType & 2) {
      // The shape-number field holds where the element's text starts in the area.
      E->Text = LineTypeText(Area, E->ShapeNumber, V >= acR2007, CodePage);
      // Cleared so that the text offset is not taken for a shape number later.
      E->ShapeNumber = 0;
    }
    // Read for every element, with text or without, as the handles follow the order of the
    // elements; leaving one out would shift all later styles.
    E->HStyle = ReadHandleRef(H, FHandle);
  }
}

// Turns the style handles stored by ReadData into objects. An element with handle zero is passed
// over.
void TdwgLType::ResolveLinks() {
  TdwgTableItem::ResolveLinks();
  TkvLines* Lines = FEntity ? FEntity->GetLines() : nullptr;
  if (!Lines) return;
  for (const auto& E : Lines->Elements())
    if (E->HStyle) E->Style = FReader->FindObject(&TkvDXFStyle::StaticClass(), E->HStyle);
}

TkvDXFEntity* TdwgLType::GetOwnerGroup() {
  return OwnerOrSection(FOwnerObject, FReader, csLTypes);
}

// ---- VPORT entries ----

void TdwgVPort::ReadData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  TdwgTableItem::ReadData(C);
  auto* P = dynamic_cast<TkvDXFVport*>(FEntity);
  if (!P) {
    SetIncorrect();
    return;
  }
  // Only the model's name is upper-cased; FEntryName keeps the file's spelling, so ResolveLinks
  // compares without regard to case.
  P->SetName(Utf8UpperCase(FEntryName));
  TdwgVPortFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), V, true);
  DescribeVPort(IO, F);
  P->SetViewHeight(F.ViewHeight);
  // A width of 20 and a height of 10 give 2. With a height of zero the width itself is used, which
  // avoids the division.
  P->SetViewAspectRatio(F.ViewHeight != 0 ? F.ViewWidth / F.ViewHeight : F.ViewWidth);
  P->SetViewCenterPoint(F.Center);
  P->SetViewTarget(F.Target);
  P->SetViewDirection(F.Direction);
  P->SetViewTwistAngle(F.Twist * EntryRadToDeg);
  P->SetCircleZoomPercent(F.CircleZoom);
  // For older files the viewport keeps the UCS values it already has.
  if (V >= acR2000) {
    P->SetUCSVP(F.UCSPerViewport);
    P->SetUCSOrigin(F.UCSOrigin);
    P->SetUCSXDir(F.UCSXDir);
    P->SetUCSYDir(F.UCSYDir);
  }
  ReadOwnerHandles(Handles());
}

void TdwgVPort::ResolveLinks() {
  TdwgTableItem::ResolveLinks();
  // The first "*ACTIVE" entry wins, and only if no active viewport is set yet. ApplyActiveViewport
  // later looks the viewport up by this handle.
  if (FReader->GetActiveViewport() == 0 && Utf8SameText(FEntryName, "*ACTIVE"))
    FReader->SetActiveViewport(FHandle);
}

TkvDXFEntity* TdwgVPort::GetOwnerGroup() {
  return OwnerOrSection(FOwnerObject, FReader, csVPorts);
}

// ---- application ids ----

void TdwgAppID::ReadData(TdwgBitCursor& C) {
  TdwgTableItem::ReadData(C);
  // A missing entity is no error here: the rest of the record and its owner handles are read all
  // the same.
  if (FEntity) {
    FEntity->SetName(FEntryName);
    FEntity->SetFlags(FFlags);
  }
  TdwgAppIdFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), Version(), true);
  DescribeAppId(IO, F);
  ReadOwnerHandles(Handles());
}
