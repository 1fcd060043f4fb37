#include "readers/cad/dwg/DWGEntity.h"

#include "model/DXFContainersBlock.h"
#include "model/DXFEntity.h"
#include "model/DXFTableItems.h"
#include "readers/cad/dwg/DWGReader.h"

// ---- entities ----

void TdwgEntity::SkipGraphics(TdwgBitCursor& ACursor) {
  const uint64_t Bytes = Version() >= acR2010 ? ACursor.ReadBLL() : uint32_t(ACursor.ReadRL());
  if (Bytes > ACursor.GetBitsLeft() / 8) ACursor.Skip(ACursor.GetBitsLeft() + 1); // raises
  ACursor.Skip(Bytes * 8);
}

void TdwgEntity::ReadData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  if (C.ReadB()) SkipGraphics(C);
  if (V <= acR14) {
    const uint32_t Bits = C.ReadRL();
    SetBitSize(Bits);
    StartHandlesAt(Bits);
  }
  FMode = C.ReadBB();
  FReactorsCount = C.ReadBL();
  const bool ByLayerLType = V <= acR14 && C.ReadB();
  const bool NoLinks = C.ReadB();
  if (V >= acR2013) C.ReadB();
  // Before R2004 the colour is a plain index; from R2004 its word carries the flags of a true
  // colour, a transparency and a colour-book handle.
  const uint16_t Word = uint16_t(C.ReadBS());
  TkvColorCAD Color{acIndexColor, uint32_t(int16_t(Word)), {}};
  bool BookColor = false;
  if (V >= acR2004) {
    ReadENC(Word, C, Color);
    BookColor = Word & 0x4000;
  }
  // An RGB colour of the extended data stays.
  if (FColor.Active != acRGBColor) FColor = Color;
  FLineTypeScale = C.ReadBD();
  uint8_t MaterialFlags = 0, PlotStyleFlags = 0;
  if (V >= acR2000) FStandardLType = C.ReadBB();
  if (V >= acR2007) {
    MaterialFlags = C.ReadBB();
    C.ReadRC(); // shadow flags
  }
  if (V >= acR2000) PlotStyleFlags = C.ReadBB();
  if (V >= acR2010)
    for (int I = 0; I < 3; ++I)
      if (C.ReadB()) ReadHandle(); // full, face and edge visual style
  FVisibility = C.ReadBS() != 1;
  if (V >= acR2000) SetLineWeightIndex(C.ReadRC());
  ReadEntityData(C);
  if (!FCorrectData) return;
  ReadOwnerHandles(Handles());
  if (V <= acR14) {
    FLayer = ReadHandle();
    if (!ByLayerLType) FLType = ReadHandle();
  }
  if (!NoLinks) {
    if (V < acR2004) ReadHandle(); // the previous entity
    FSibling = ReadHandle();
  } else
    FSibling = FHandle + 1;
  if (BookColor) FDbColor = ReadHandle();
  if (V >= acR2000) {
    FLayer = ReadHandle();
    if (FStandardLType == 3) FLType = ReadHandle();
  }
  if (PlotStyleFlags == 3) ReadHandle();
  if (MaterialFlags == 3) ReadHandle();
}

void TdwgEntity::ReadOwnerHandles(TdwgBitCursor& ACursor) {
  // Only entities owned by handle store their owner; FXDicHandlePresent stays False, so from
  // R2004 no extension dictionary is read here.
  if (FMode == 0) FOwner = ReadHandleRef(ACursor, FHandle);
  ReadReactorHandles(ACursor);
}

void TdwgEntity::ResolveOwner() {
  switch (FMode) {
  case 1:
    FOwnerObject = FReader->PaperBlock();
    break;
  case 2:
    FOwnerObject = FReader->ModelBlock();
    break;
  default:
    TdwgObject::ResolveOwner();
  }
}

void TdwgEntity::ResolveLinks() {
  TdwgObject::ResolveLinks();
  TkvDXFEntity* E = FEntity;
  if (!E) return;
  E->SetLineWeight(FLineWeight);
  E->SetVisibility(FVisibility);
  E->SetLineTypeScale(FLineTypeScale);
  TkvDXFEntity* LType = nullptr;
  switch (Version() <= acR14 ? 0 : FStandardLType) {
  case 1:
    LType = FReader->GetStandardLType(-2);
    break;
  case 2:
    LType = FReader->GetStandardLType(0);
    break;
  case 3:
    LType = FReader->FindObject(&TkvDXFLineType::StaticClass(), FLType);
    break;
  default:
    LType = FLType ? FReader->FindObject(&TkvDXFLineType::StaticClass(), FLType)
                   : FReader->GetStandardLType(-1);
  }
  E->SetLType(LType);
  E->SetLayer(FReader->FindObject(&TkvDXFLayer::StaticClass(), FLayer));
  if (TkvDXFEntity* Book = FDbColor ? FReader->FindObject(nullptr, FDbColor) : nullptr)
    E->SetColorCAD(Book->GetColorCAD());
  else
    E->SetColorCAD(FColor);
}

// ---- table entries ----

void TdwgTableItem::ReadData(TdwgBitCursor& ACursor) {
  ReadTableItemCommon(ACursor, FFlags, FEntryName);
}

void TdwgTableItem::ReadOwnerHandles(TdwgBitCursor& ACursor) {
  TdwgObject::ReadOwnerHandles(ACursor);
  ReadHandleRef(ACursor, FHandle);
}
