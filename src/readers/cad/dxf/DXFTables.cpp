#include "readers/cad/dxf/DXFTables.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "foundation/kvColors.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFEntityDictionary.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "model/kvHeaderFields.h"
#include "model/kvLines.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFObjectNames.h"
#include "readers/cad/dxf/DXFReader.h"

namespace {

// The tables the document keeps, by the name of their TABLE header.
struct TTableName {
  std::string_view Name;
  TConvSection Section;
};
constexpr TTableName TableNames[] = {{"BLOCK_RECORD", csBlockRecords},
                                     {"DIMSTYLE", csDimStyles},
                                     {"LTYPE", csLTypes},
                                     {"LAYER", csLayers},
                                     {"STYLE", csStyles},
                                     {"VPORT", csVPorts}};

const TTableName* FindTableName(std::string_view AName) {
  for (const TTableName& T : TableNames)
    if (Utf8SameText(T.Name, AName)) return &T;
  return nullptr;
}

} // namespace

// ---- TABLE ----

bool TdxfTable::AddChild(TdxfObject* AChild) {
  // Entries only: the link pass reaches nothing else inside a table.
  TkvDXFEntity* E = AChild->GetEnt();
  if (!AChild->GetAdded() && !dynamic_cast<TkvDXFOwneredItem*>(E) &&
      !dynamic_cast<TkvDXFBlockRecord*>(E))
    return false;
  return TdxfObject::AddChild(AChild);
}

std::unique_ptr<TdxfObject> TdxfTable::CreateChild(TdxfReader& AReader, const std::string& AName) {
  // A stray object would sit where the link pass does not reach it (a dimension style in a table
  // of viewports keeps the reader's placeholders).
  const TdxfObjectName* Row = FindDXFObjectName(TrimView(AName));
  if (Row && Row->ModelClass && !Utf8SameText(TrimView(AName), TrimView(FTexts[1]))) {
    auto C = std::make_unique<TdxfEntity>();
    C->SetReader(&AReader);
    C->SetOwner(this);
    return C;
  }
  return TdxfObject::CreateChild(AReader, AName);
}

bool TdxfTable::IsTerminator(TdxfObject* AChild) {
  return dynamic_cast<TdxfEndTab*>(AChild) != nullptr;
}

void TdxfTable::Commit(TdxfReader& AReader) {
  TdxfObject::Commit(AReader);
  if (dynamic_cast<TkvDXFSection*>(FEnt)) {
    // A SECTION object met inside another object: its groups are read and dropped; what
    // follows it belongs to the object around it.
    SetEnt(nullptr, false);
    FComplex = false;
    return;
  }
  // Only the document's TABLES section holds its tables: a TABLE met in another section or
  // object, or in a TABLES object that another section holds (freed with it), is read and
  // dropped with its entries.
  TkvDXFConverter* Conv = AReader.Conv();
  if (!dynamic_cast<TdxfTables*>(FOwner) || !Conv ||
      FOwner->GetEnt() != Conv->GetSection(csTables)) {
    SetEnt(nullptr, false);
    return;
  }
  const std::string Name(TrimView(FTexts[1]));
  if (FEnt) FEnt->SetName(Name);
  const TTableName* T = FEnt && Conv ? FindTableName(Name) : nullptr;
  if (!T) return;
  // A table the document has already (its own empty one, or a second TABLE of the same name in
  // the file) takes the entries: the entries read before stay the document's.
  if (TkvDXFGroup* Old = Conv->GetSection(T->Section)) {
    if (Old->GetOwner() || T->Section == csBlockRecords) {
      SetEnt(Old, false);
      SetAdded(true);
      if (FHandle && Old->GetHandle() == 0) Old->SetHandle(FHandle);
      return;
    }
  }
  if (T->Section == csBlockRecords) {
    // The block records are a view of the blocks section.
    TkvDXFGroup* Tables = Conv->GetSection(csTables);
    TkvDXFEntity* R =
        Tables ? Conv->NewNamedEntity(Tables, &TkvDXFBlockRecords::StaticClass(), "BLOCK_RECORD")
               : nullptr;
    SetEnt(R, false);
    SetAdded(R != nullptr);
    if (R) R->SetHandle(FHandle);
    return;
  }
  // Placed at once: the document must not point at a table that a failed read frees.
  auto* G = dynamic_cast<TkvDXFTable*>(FEnt);
  if (!G || AddToOwner() < 0) return;
  FAdded = true;
  Conv->SetSection(T->Section, G);
}

void TdxfTable::ReadChildren(TdxfReader& AReader) {
  TdxfObject::ReadChildren(AReader);
  if (!FEnt || !Utf8SameText(TrimView(FTexts[1]), "STYLE")) return;
  for (int32_t I = 0; I < FEnt->GetCount(); ++I)
    if (auto* S = dynamic_cast<TkvDXFStyle*>(FEnt->GetEntity(I))) {
      AReader.AddStyleByFont(S->GetPrimaryFontName(), S);
      AReader.AddStyleByFont(S->GetFontName(), S);
    }
}

// ---- entries ----

std::string TdxfPenTableItem::TrimmedName() const {
  return std::string(TrimView(FTexts[1]));
}

void TdxfPenTableItem::ReadProperty(TdxfReader& AReader) {
  TdxfEntity::ReadProperty(AReader);
  if (AReader.Code() != 2 || !FOwner) return;
  TkvDXFEntity* Table = FOwner->GetEnt();
  TkvDXFEntity* Same = Table ? Table->FindEntByName(TrimmedName()) : nullptr;
  FPenTableItemWithSameNameAlreadyExistsInOwnerTable = dynamic_cast<TkvDXFPenTableItem*>(Same);
  // The first entry of a name wins: a later one is read and freed with its reader.
  if (Same && Same != FEnt) FAdded = true;
}

void TdxfPenTableItem::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  if (!FEnt) return;
  if (auto* L = dynamic_cast<TkvDXFLayer*>(FEnt))
    TkvDXFConverter::SetLayerNameUnchecked(L, TrimmedName());
  else
    FEnt->SetName(TrimmedName());
  FEnt->SetFlags(FInts[10]);
}

void TdxfLayer::ReadProperty(TdxfReader& AReader) {
  if (AReader.Code() == 290)
    FPlotting = AReader.IntValue() != 0 ? 1 : 0;
  else
    TdxfPenTableItem::ReadProperty(AReader);
}

void TdxfLayer::Commit(TdxfReader& AReader) {
  TdxfPenTableItem::Commit(AReader);
  auto* L = dynamic_cast<TkvDXFLayer*>(FEnt);
  if (!L) return;
  if (FPlotting >= 0) L->SetIsPlotting(FPlotting != 0);
  L->SetVisible(FInts[2] >= 0);
  // Handle 0 names no dictionary.
  if (!RctrsHardIDs().empty() && RctrsHardIDs().back() != 0 && !FAdded)
    if (TkvEntityDictionary* D = AReader.Conv()->GetEntityDictionary()) {
      // The extension dictionary by its handle: the document finds it after reading.
      FDictHandle = RctrsHardIDs().back();
      FDictLayer = L;
      D->Add(FDictHandle, std::make_unique<TkvDictionaryItem>(L));
    }
}

TdxfLayer::~TdxfLayer() {
  // A layer that no table kept is freed, by its reader or by the table that refused it: its
  // dictionary link goes with it. The layer is only compared, never followed.
  if (!FDictLayer || !FReader || (FEnt && !OwnsEnt())) return;
  TkvEntityDictionary* D = FReader->Conv()->GetEntityDictionary();
  if (TkvDictionaryItem* I = D ? D->Find(FDictHandle) : nullptr; I && I->GetEntity() == FDictLayer)
    D->Remove(FDictHandle);
}

TkvLTypeElement* TdxfLType::Element(bool ANew) {
  if (FElement && !ANew) return FElement;
  TkvLines* Lines = FEnt ? FEnt->GetLines() : nullptr;
  if (!Lines) return nullptr;
  auto E = std::make_unique<TkvLTypeElement>();
  FElement = E.get();
  Lines->Add(std::move(E));
  return FElement;
}

void TdxfLType::ReadProperty(TdxfReader& AReader) {
  TdxfPenTableItem::ReadProperty(AReader);
  switch (AReader.Code()) {
  case 49:
    if (TkvLTypeElement* E = Element(true)) E->Dash = AReader.FloatValue();
    break;
  case 74:
    if (TkvLTypeElement* E = Element(false)) E->ComplexType = uint8_t(AReader.IntValue());
    break;
  case 75:
    if (TkvLTypeElement* E = Element(false)) E->ShapeNumber = uint16_t(AReader.IntValue());
    break;
  case 340:
    if (TkvLTypeElement* E = Element(false)) {
      E->HStyle = AReader.HandleValue();
      E->Style = AReader.GetHStyles(E->HStyle);
    }
    break;
  case 46:
    if (TkvLTypeElement* E = Element(false)) E->Scale = AReader.FloatValue();
    break;
  case 50:
    if (TkvLTypeElement* E = Element(false)) E->Rotation = AReader.FloatValue();
    break;
  case 44:
    if (TkvLTypeElement* E = Element(false)) E->XOffset = AReader.FloatValue();
    break;
  case 45:
    if (TkvLTypeElement* E = Element(false)) E->YOffset = AReader.FloatValue();
    break;
  case 9:
    if (TkvLTypeElement* E = Element(false)) E->Text = FTexts[8];
    break;
  default:
    break;
  }
}

void TdxfStyle::ReadProperty(TdxfReader& AReader) {
  auto* S = dynamic_cast<TkvDXFStyle*>(FEnt);
  switch (AReader.Code()) {
  case 1000:
    if (S) S->SetFontName(std::string(TrimView(AReader.StrValue())));
    break;
  case 1071:
    if (S) {
      const uint32_t V = uint32_t(AReader.IntValue());
      if (V & 0x01000000) S->SetFontStyle(TmvFontStyles{fmItalic});
      if (V & 0x02000000) {
        TmvFontStyles F = S->GetFontStyle();
        F.Include(fmBold);
        S->SetFontStyle(F);
      }
    }
    break;
  default:
    if (AReader.Code() == 3) FHasPrimaryFont = true;
    TdxfPenTableItem::ReadProperty(AReader);
    break;
  }
}

void TdxfStyle::Commit(TdxfReader& AReader) {
  TdxfPenTableItem::Commit(AReader);
  auto* S = dynamic_cast<TkvDXFStyle*>(FEnt);
  if (!S) return;
  S->SetFixedHeight(FFloats[0]);
  S->SetWidthFactor(FFloats[1]);
  S->SetLastHeightUsed(FFloats[2]);
  S->SetObliqueAngle(FFloats[10]);
  S->SetTextGenFlags(uint8_t(FInts[11]));
  if (FHasPrimaryFont) {
    std::string Primary(TrimView(FTexts[2]));
    S->SetPrimaryFont(Primary.empty() ? SHXDefaultFont : Primary);
  }
  S->SetBigFont(std::string(TrimView(FTexts[3])));
}

bool ApplyDimVariable(TdxfReader& AReader, TkvDXFDimensionStyle& AStyle, int32_t AKey,
                      int32_t AXDataGroup) {
  const TkvDimVarField* F = DimVarFields().FindCode(AKey);
  if (!F) return false;
  // Extended data carries each kind of value in its own group.
  const int32_t Group = F->Kind == fkDouble ? 1040 : F->Kind == fkHandle ? 1005 : 1070;
  if (AXDataGroup != 0 && AXDataGroup != Group) return false;
  if (F->Kind == fkHandle) {
    const uint64_t H = AReader.HandleValue();
    if (F->Val == vnDIMTXSTY)
      AStyle.SetTextStyle(AReader.GetHStyles(H));
    else
      AStyle.SetArrowBlock(TkvDimNameVal(F->Val), AReader.GetHBlockRecords(H));
    return true;
  }
  TkvDXFValue V;
  if (F->Kind == fkDouble) {
    const double D = AReader.FloatValue();
    V = AXDataGroup != 0 && F->Flags.Contains(ffAbsOverride) ? std::abs(D) : D;
  } else {
    V = AReader.IntValue();
  }
  ApplyDimVar(AStyle, *F, FieldFromDXF(F->Kind, F->Flags, V));
  return true;
}

void TdxfDimStyle::ReadProperty(TdxfReader& AReader) {
  TdxfPenTableItem::ReadProperty(AReader);
  auto* S = dynamic_cast<TkvDXFDimensionStyle*>(FEnt);
  if (!S) return;
  const int32_t Code = AReader.Code();
  if (Code == 2) {
    const TkvHeadVarStruct& H = AReader.Conv()->GetHeadVarStruct();
    if (Utf8SameText(TrimmedName(), H.DimStyle)) {
      S->SetDimProps(H.DimProps);
      S->SetTextStyle(AReader.GetStyles(H.DimTextStyle));
    }
  } else if (Code == 105)
    FHandle = AReader.HandleValue();
  else
    ApplyDimVariable(AReader, *S, Code, 0);
}

void TdxfDimStyle::Commit(TdxfReader& AReader) {
  TdxfPenTableItem::Commit(AReader);
  auto* S = dynamic_cast<TkvDXFDimensionStyle*>(FEnt);
  if (!S) return;
  // Missing arrows are the closed-filled one, generated after reading.
  for (TkvDimNameVal V : {vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK})
    if (!S->GetArrowBlock(V)) S->SetArrowBlock(V, AReader.GetDimStyles("_CLOSEDFILLED"));
}

void TdxfVport::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  switch (Code) {
  case 65:
    FUCSVP = AReader.IntValue();
    break;
  case 110:
  case 111:
  case 112:
    (Code == 110 ? FOrigin : Code == 111 ? FXDir : FYDir).X = AReader.FloatValue();
    break;
  case 120:
  case 121:
  case 122:
    (Code == 120 ? FOrigin : Code == 121 ? FXDir : FYDir).Y = AReader.FloatValue();
    break;
  case 130:
  case 131:
  case 132:
    (Code == 130 ? FOrigin : Code == 131 ? FXDir : FYDir).Z = AReader.FloatValue();
    break;
  default:
    TdxfEntity::ReadProperty(AReader);
    break;
  }
}

void TdxfVport::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  auto* V = dynamic_cast<TkvDXFVport*>(FEnt);
  if (!V) return;
  V->SetCircleZoomPercent(FInts[12]);
  V->SetUCSOrigin(FOrigin);
  V->SetUCSXDir(FXDir);
  V->SetUCSYDir(FYDir);
  V->SetUCSVP(FUCSVP == 1);
  V->SetViewAspectRatio(FFloats[1]);
  V->SetViewCenterPoint(FPoints[2]);
  V->SetViewDirection(FPoints[6]);
  V->SetViewTarget(FPoints[7]);
  V->SetViewHeight(FFloats[0]);
  V->SetViewTwistAngle(FFloats[11]);
  V->SetName(std::string(TrimView(FTexts[1])));
}

void TdxfBlockRecord::ReadProperty(TdxfReader& AReader) {
  if (AReader.Code() == 70)
    FFlags = AReader.IntValue();
  else
    TdxfObject::ReadProperty(AReader);
}

void TdxfBlockRecord::Commit(TdxfReader& AReader) {
  // Only its table keeps a record together with its block: anywhere else both are dropped.
  if (!dynamic_cast<TdxfTable*>(FOwner)) SetEnt(nullptr, false);
  TdxfObject::Commit(AReader);
  auto* R = dynamic_cast<TkvDXFBlockRecord*>(FEnt);
  if (!R) return;
  std::string Name(TrimView(FTexts[1]));
  if (Name.empty()) {
    char B[24];
    std::snprintf(B, sizeof(B), "*U$%llX", static_cast<unsigned long long>(FHandle));
    Name = B;
  } else if (Name.size() == 2 && Name[0] == '*') {
    TkvDXFGroup* Blocks = AReader.Conv() ? AReader.Conv()->GetSection(csBlocks) : nullptr;
    Name += std::to_string(Blocks ? Blocks->GetCount() : 0);
  }
  R->SetName(Name);
  R->SetFlags(FFlags);
  AReader.RegisterPaperBlock(R->GetBlock());
}
