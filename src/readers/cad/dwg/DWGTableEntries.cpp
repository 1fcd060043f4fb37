// The entries of the symbol tables: block records with their BLOCK entity, layers, text styles,
// line types, VPORT entries and application ids.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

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
#include "readers/cad/dwg/DWGStrings.h"
#include "readers/cad/dwg/DWGTables.h"

namespace {

constexpr double EntryRadToDeg = 180.0 / std::numbers::pi;

// The entry's owner (its table), else the document's table of ASection.
TkvDXFEntity* OwnerOrSection(TkvDXFEntity* AOwner, TdwgReader* AReader, TConvSection ASection) {
  return AOwner ? AOwner : AReader->Conv()->GetSection(ASection);
}

// The text of a line-type element in the text area: 8-bit text before R2007, UTF-16 after, from
// AOffset (bytes or units) up to a NUL; from the area's start when AOffset lies outside it.
std::string LineTypeText(const std::vector<uint8_t>& AArea, int32_t AOffset, bool AWide,
                         uint16_t ACodePage) {
  if (AWide) {
    const size_t Units = AArea.size() / 2;
    size_t I = AOffset >= 0 && size_t(AOffset) < Units ? size_t(AOffset) : 0;
    std::u16string W;
    for (; I < Units; ++I) {
      const char16_t U = char16_t(AArea[2 * I] | AArea[2 * I + 1] << 8);
      if (U == 0) break;
      W.push_back(U);
    }
    return Utf16ToUtf8(W);
  }
  size_t I = AOffset >= 0 && size_t(AOffset) < AArea.size() ? size_t(AOffset) : 0;
  size_t End = I;
  while (End < AArea.size() && AArea[End] != 0)
    ++End;
  std::string S;
  CodePageToWideString(std::string_view(reinterpret_cast<const char*>(AArea.data()) + I, End - I),
                       ACodePage, S);
  return S;
}

} // namespace

// ---- BLOCK ----

void TdwgBlock::ReadEntityData(TdwgBitCursor& ACursor) {
  Strings().ReadText(); // the block's name: its record has it
}

void TdwgBlock::BindTo(TkvDXFEntity* ABlock) {
  FEntity = ABlock;
}

TkvDXFEntity* TdwgBlock::GetOwnerGroup() {
  return FReader->Conv()->GetSection(csBlocks);
}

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
  if (C.ReadB()) FFlags |= 1;
  if (C.ReadB()) FFlags |= 2;
  if (C.ReadB()) FFlags |= 4;
  if (C.ReadB()) FFlags |= 8;
  std::string Name = FEntryName;
  CompleteName(Name);
  auto* R = dynamic_cast<TkvDXFBlockRecord*>(FEntity);
  TkvDXFBlock* Block = R ? R->GetBlock() : nullptr;
  if (!Block) {
    SetIncorrect();
    return;
  }
  FBlock->BindTo(Block);
  R->SetName(Name);
  if (V >= acR2000) C.ReadB();
  if (V >= acR2004 && !(FFlags & (4 | 8))) FSubEnts = C.ReadBL();
  Block->SetFlags(FFlags);
  Block->SetOffset(C.Read3BD());
  Block->SetXrefPath(Strings().ReadText());
  int32_t Inserts = 0;
  if (V >= acR2000) {
    while (C.ReadRC() != 0)
      ++Inserts;
    Strings().ReadText(); // description
    const int32_t Preview = C.ReadBL();
    C.Skip(uint64_t(C.CheckCount(Preview, 8)) * 8);
    if (V >= acR2007) {
      C.ReadBS(); // units
      C.ReadB();  // explodable
      C.ReadRC(); // scaling
    }
  }
  TdwgBitCursor& H = Handles();
  ReadOwnerHandles(H);
  FBlock->SetHandle(ReadHandleRef(H, FHandle));
  ReadChildHandles(H, FFlags);
  FBlockEnd = ReadHandleRef(H, FHandle);
  if (V >= acR2000) {
    for (size_t I = 0, N = H.CheckCount(Inserts, 8); I < N; ++I)
      ReadHandleRef(H, FHandle);
    FLayout = ReadHandleRef(H, FHandle);
  }
}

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
  const int32_t I = AGroup->IndexOfEntity(FEntity);
  return I >= 0 ? I : TdwgObject::AddToOwner(AGroup);
}

// ---- layers ----

TdwgLayer::TdwgLayer(TdwgReader* AReader) : TdwgTableItem(AReader) {
  FLineWeight = -3.0;
}

void TdwgLayer::ReadData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  TdwgTableItem::ReadData(C);
  if (V <= acR14) {
    if (C.ReadB()) FFlags |= 1;
    FVisible = !C.ReadB();
    if (C.ReadB()) FFlags |= 2;
    if (C.ReadB()) FFlags |= 4;
  } else {
    const uint16_t Bits = uint16_t(C.ReadBS());
    if (Bits & 1) FFlags |= 1;
    FVisible = !(Bits & 2);
    if (Bits & 4) FFlags |= 2;
    if (Bits & 8) FFlags |= 4;
    FIsPlotting = (Bits & 16) != 0;
    SetLineWeightIndex((Bits >> 5) & 0x1F);
  }
  ReadCMC(C, V, Strings(), FColor);
  // A negative index is the colour of a layer that is off.
  if (FColor.Active == acIndexColor && int16_t(FColor.Color) < 0) {
    FColor.Color = uint32_t(-int16_t(FColor.Color));
    FVisible = false;
  }
  TdwgBitCursor& H = Handles();
  ReadOwnerHandles(H);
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
  if (C.ReadB()) FFlags |= 1;
  if (C.ReadB()) FFlags |= 8;
  S->SetFlags(FFlags);
  S->SetFixedHeight(C.ReadBD());
  S->SetWidthFactor(C.ReadBD());
  S->SetObliqueAngle(C.ReadBD() * EntryRadToDeg);
  S->SetTextGenFlags(C.ReadRC());
  S->SetLastHeightUsed(C.ReadBD());
  S->SetPrimaryFont(Strings().ReadText());
  S->SetBigFont(Strings().ReadText());
  ReadOwnerHandles(Handles());
}

bool TdwgStyle::AcceptsExtData(uint64_t AAppHandle) {
  return TdwgTableItem::AcceptsExtData(AAppHandle) ||
         (AAppHandle != 0 && FReader->IsExtDataOwnerApp(AAppHandle));
}

bool TdwgStyle::ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) {
  if (TdwgTableItem::ApplyExtData(AData, AAppHandle)) return true;
  auto* S = dynamic_cast<TkvDXFStyle*>(FEntity);
  if (!S || !FReader->IsExtDataOwnerApp(AAppHandle)) return false;
  for (int32_t I = 1; I < AData.GetDataCount(); ++I) {
    const int32_t Code = AData.GetDataCode(I);
    if (Code == 1071) {
      const uint32_t V = uint32_t(AData.GetDataInt(I));
      TmvFontStyles F = S->GetFontStyle();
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
  Strings().ReadText(); // description
  C.ReadBD();           // pattern length
  C.ReadRC();           // alignment
  // Each element takes at least 138 bits: the count must fit in what is left.
  const size_t N = C.CheckCount(C.ReadRC(), 138);
  std::vector<TkvLTypeElement*> Elements;
  for (size_t I = 0; I < N; ++I) {
    auto E = std::make_unique<TkvLTypeElement>();
    E->Dash = C.ReadBD();
    E->ShapeNumber = uint16_t(C.ReadBS());
    E->XOffset = C.ReadRD();
    E->YOffset = C.ReadRD();
    E->Scale = C.ReadBD();
    E->Rotation = C.ReadBD() * EntryRadToDeg;
    E->ComplexType = uint8_t(C.ReadBS());
    Elements.push_back(E.get());
    Lines->Add(std::move(E));
  }
  // The text area: 256 bytes before R2007; from R2007 512 bytes of UTF-16, only when an element
  // has a text.
  bool Texts = V < acR2007;
  for (const TkvLTypeElement* E : Elements)
    Texts = Texts || (E->ComplexType & 2);
  std::vector<uint8_t> Area = Texts ? C.ReadBytes(V < acR2007 ? 256 : 512) : std::vector<uint8_t>();
  TdwgBitCursor& H = Handles();
  ReadOwnerHandles(H);
  const uint16_t CodePage = uint16_t(FReader->Conv()->GetCodePage());
  for (TkvLTypeElement* E : Elements) {
    if (E->ComplexType & 2) {
      // The shape-number field holds where the element's text starts in the area.
      E->Text = LineTypeText(Area, E->ShapeNumber, V >= acR2007, CodePage);
      E->ShapeNumber = 0;
    }
    E->HStyle = ReadHandleRef(H, FHandle);
  }
}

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
  P->SetName(Utf8UpperCase(FEntryName));
  const double Height = C.ReadBD();
  const double Width = C.ReadBD();
  P->SetViewHeight(Height);
  P->SetViewAspectRatio(Height != 0 ? Width / Height : Width);
  P->SetViewCenterPoint(C.Read2RD());
  P->SetViewTarget(C.Read3BD());
  P->SetViewDirection(C.Read3BD());
  P->SetViewTwistAngle(C.ReadBD() * EntryRadToDeg);
  static constexpr TdwgSkipCode Lens[] = {skBD, skBD, skBD, skB, skB, skB, skB};
  SkipFields(C, Lens);
  if (V >= acR2000) C.ReadRC();
  if (V >= acR2007) {
    static constexpr TdwgSkipCode Lights[] = {skB, skRC, skBD, skBD};
    SkipFields(C, Lights);
    TkvColorCAD Ambient;
    ReadCMC(C, V, Strings(), Ambient);
  }
  static constexpr TdwgSkipCode Corners[] = {sk2RD, sk2RD, skB};
  SkipFields(C, Corners);
  P->SetCircleZoomPercent(C.ReadBS());
  static constexpr TdwgSkipCode Grid[] = {skB, skB,  skB,  skB,   sk2RD, skB,
                                          skB, skBS, skBD, sk2RD, sk2RD};
  SkipFields(C, Grid);
  if (V >= acR2000) {
    C.ReadB();
    P->SetUCSVP(C.ReadB() != 0);
    P->SetUCSOrigin(C.Read3BD());
    P->SetUCSXDir(C.Read3BD());
    P->SetUCSYDir(C.Read3BD());
    C.ReadBD();
    C.ReadBS();
    if (V >= acR2007) {
      C.ReadBS();
      C.ReadBS();
    }
  }
  ReadOwnerHandles(Handles());
}

void TdwgVPort::ResolveLinks() {
  TdwgTableItem::ResolveLinks();
  if (FReader->GetActiveViewport() == 0 && Utf8SameText(FEntryName, "*ACTIVE"))
    FReader->SetActiveViewport(FHandle);
}

TkvDXFEntity* TdwgVPort::GetOwnerGroup() {
  return OwnerOrSection(FOwnerObject, FReader, csVPorts);
}

// ---- application ids ----

void TdwgAppID::ReadData(TdwgBitCursor& C) {
  TdwgTableItem::ReadData(C);
  if (FEntity) {
    FEntity->SetName(FEntryName);
    FEntity->SetFlags(FFlags);
  }
  C.ReadRC();
  ReadOwnerHandles(Handles());
}
