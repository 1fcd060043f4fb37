/*
 * Reads what drawing entities have in common and ties it to the model. ReadData takes the common
 * fields, has the type read its own data through ReadEntityData, then reads the handles those
 * fields call for and keeps them as numbers. ResolveOwner and ResolveLinks later turn the numbers
 * into owner, line type, layer and colour. Table entries get their flags, name and owner handles
 * here.
 */
#include "readers/cad/dwg/DWGEntity.h"

#include <utility>

#include "formats/dwg/DWGEntityCommonRecord.h"
#include "formats/dwg/DWGHandleStreamRecord.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntity.h"
#include "model/DXFTableItems.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"

// ---- entities ----

void TdwgEntity::SkipGraphics(TdwgBitCursor& ACursor) {
  const uint64_t Bytes = Version() >= acR2010 ? ACursor.ReadBLL() : uint32_t(ACursor.ReadRL());
  // Dividing the bits left avoids Bytes * 8, which could wrap for a huge size and pass the test.
  if (Bytes > ACursor.GetBitsLeft() / 8) ACursor.Skip(ACursor.GetBitsLeft() + 1); // raises
  ACursor.Skip(Bytes * 8);
}

void TdwgEntity::ReadData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  TdwgEntityCommonFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), V);
  DescribeEntityCommon(IO, F, [&] { SkipGraphics(C); });
  if (V <= acR14) {
    SetBitSize(F.BitSize);
    // Up to R14 the handles begin where the data end, so this must precede any handle read.
    StartHandlesAt(F.BitSize);
  }
  FMode = F.Mode;
  FReactorsCount = F.ReactorsCount;
  // An RGB colour of the extended data stays.
  if (FColor.Active != acRGBColor) FColor = std::move(F.Color);
  FLineTypeScale = F.LineTypeScale;
  if (V >= acR2000) FStandardLType = F.LTypeFlags;
  FVisibility = F.Invisibility != 1;
  if (V >= acR2000) SetLineWeightIndex(F.LineWeight);
  ReadEntityData(C);
  if (!FCorrectData) return;
  TdwgEntityHandleFields H;
  H.ReactorsCount = FReactorsCount;
  // Entities read no flag of a missing dictionary: from R2004 they have none.
  H.NoXDictionary = !FXDicHandlePresent;
  H.Mode = F.Mode;
  H.ByLayerLType = F.ByLayerLType;
  H.NoLinks = F.NoLinks;
  H.BookColor = F.BookColor;
  H.LTypeFlags = F.LTypeFlags;
  H.PlotStyleFlags = F.PlotStyleFlags;
  H.MaterialFlags = F.MaterialFlags;
  TdwgRecordReadIO HandleIO(C, Handles(), Strings(), V);
  DescribeEntityHandles(HandleIO, H);
  // Only entities owned by handle store their owner.
  if (FMode == 0) FOwner = ResolveHandleRef(H.Owner, FHandle);
  KeepReactorHandles(H);
  // Handles left out read as 0.
  FLayer = ResolveHandleRef(H.Layer, FHandle);
  FLType = ResolveHandleRef(H.LineType, FHandle);
  // Without links the next entity has the following handle: 0x1F gives 0x20.
  FSibling = F.NoLinks ? FHandle + 1 : ResolveHandleRef(H.Next, FHandle);
  FDbColor = ResolveHandleRef(H.ColorBook, FHandle);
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
  // R13-R14 count as flag 0: the handle decides, and a zero handle gives standard line type -1.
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
  // A book colour wins; if its object is not found, the entity's own colour stays.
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
  // Read just to move past it, so that the handles a table entry reads next are in place.
  ReadHandleRef(ACursor, FHandle);
}
