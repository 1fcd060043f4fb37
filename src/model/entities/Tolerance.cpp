// The feature-control frame: dimension-style defaults around the MText's load, and the frame
// boxes of the parser's cell mode added to the block.
#include "model/entities/Tolerance.h"

#include <cmath>
#include <optional>

#include "foundation/ExtData.h"
#include "foundation/Properties.h"
#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "platform/ScopeExit.h"
#include "platform/SettingScope.h"

KV_ENTITY_CLASS_IMPL(TkvDXFTolerance, TkvDXFMText)

TkvDXFTolerance::TkvDXFTolerance() : FDimStyleItem(std::make_unique<TkvStyleItem>()) {
  FDimlineColor.Color = 256;
}

TkvDXFTolerance::~TkvDXFTolerance() = default;

// May return a link object that ResolveLinks has not replaced yet, so callers that need a real
// style use GetDimStyle. It is null once FreeOwnedData has dropped the item.
TkvDXFEntity* TkvDXFTolerance::GetDimStyleRef() const {
  return FDimStyleItem ? FDimStyleItem->GetItem() : nullptr;
}

TkvDXFDimensionStyle* TkvDXFTolerance::GetDimStyle() const {
  return dynamic_cast<TkvDXFDimensionStyle*>(GetDimStyleRef());
}

// Takes null, a link object or a dimension style. Any other entity is ignored and the previous
// link stays.
void TkvDXFTolerance::SetDimStyle(TkvDXFEntity* Value) {
  if (!FDimStyleItem) return;
  if (Value && !Value->IsLinkObject() && !dynamic_cast<TkvDXFDimensionStyle*>(Value)) return;
  FDimStyleItem->SetItem(Value);
}

// The tolerance's own gap comes first, then the text offset of its dimension style, then 0.
double TkvDXFTolerance::GetGAP() const {
  if (FGAP) return *FGAP;
  if (TkvDXFDimensionStyle* S = GetDimStyle()) return S->GetTextOffset();
  return 0;
}

// A value within 1e-6 of zero removes the own gap, so GetGAP falls back to the style instead of
// returning 0.
void TkvDXFTolerance::SetGAP(double Value) {
  if (std::abs(Value) <= 1e-6)
    FGAP.reset();
  else
    FGAP = Value;
}

// Opens a brace that EndExtData closes; the two calls must stay paired around the data.
bool TkvDXFTolerance::BeginExtData(TkvCADExtendedData* AData) {
  if (!AData) return false;
  AData->AddString(1001, "ACAD", 1001);
  AData->AddString(1000, "DSTYLE", 1000);
  AData->AddString(1002, "{", 1002);
  return true;
}

void TkvDXFTolerance::EndExtData(TkvCADExtendedData* AData) {
  if (AData) AData->AddString(1002, "}", 1002);
}

bool TkvDXFTolerance::GetExtData(TkvCADExtendedData* AData) {
  if (!AData || !BeginExtData(AData)) return false;
  // Each override is a pair: its number under 1070, then its value under the group that suits the
  // type, here 1070 again, 1005 for a handle and 1040 for a real number.
  AData->AddInt16(1070, 176, 1070);
  AData->AddInt16(1070, int16_t(ColorCADToIndexEx(FDimlineColor, false)), 1070);
  // A style without a handle cannot be referred to, so its whole pair is left out.
  if (const TkvDXFStyle* S = GetStyle(); S && S->GetHandle() != 0) {
    AData->AddInt16(1070, 340, 1070);
    AData->AddInt64(1005, int64_t(S->GetHandle()), 1005);
  }
  AData->AddInt16(1070, 40, 1070);
  AData->AddDouble(1040, FDimScaleOverall, 1040);
  AData->AddInt16(1070, 140, 1070);
  AData->AddDouble(1040, GetHeight(), 1040);
  EndExtData(AData);
  return AData->GetDataCount() > 0;
}

void TkvDXFTolerance::ReleaseLinks() {
  TkvDXFMText::ReleaseLinks();
  SetDimStyle(nullptr);
}

void TkvDXFTolerance::FreeOwnedData() {
  TkvDXFMText::FreeOwnedData();
  FGAP.reset();
  FDimStyleItem.reset();
}

void TkvDXFTolerance::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFMText::AssignEntity(Source);
  const auto* S = dynamic_cast<const TkvDXFTolerance*>(Source);
  if (!S || S == this) return;
  FDimlineColor = S->FDimlineColor;
  FDimScaleOverall = S->FDimScaleOverall;
  // Copies the raw reference, so a link that is still unresolved is carried over as well.
  SetDimStyle(S->GetDimStyleRef());
  FGAP = S->FGAP;
}

// Replaces a link object by the entry it finds in the dimension-style table. If the table or the
// entry is missing, the link object stays.
void TkvDXFTolerance::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFMText::ResolveLinks(AConverter);
  TkvDXFEntity* Ref = GetDimStyleRef();
  if (!Ref || !Ref->IsLinkObject() || !AConverter) return;
  TkvDXFGroup* Styles = kvDoc::GetSection(AConverter, csDimStyles);
  if (TkvDXFEntity* Found = Styles ? Ref->AsLinkObject()->GetObject(Styles) : nullptr)
    SetDimStyle(Found);
}

// The dimension style has to be settled first, because a missing text style and a zero height are
// taken from it.
void TkvDXFTolerance::Loaded(TkvDXFConverter* AConverter) {
  if (AConverter && !GetDimStyle())
    SetDimStyle(kvDoc::DimensionStyleByName(AConverter, "STANDARD"));
  TkvDXFDimensionStyle* D = GetDimStyle();
  if (!GetStyle() && AConverter) {
    TkvDXFStyle* T = D ? D->GetTextStyle() : nullptr;
    SetStyle(T ? static_cast<TkvDXFEntity*>(T) : kvDoc::StyleByName(AConverter, "STANDARD"));
  }
  if (GetHeight() == 0 && D) SetHeight(D->GetTextHeight());
  // The frame is generated at the overall scale, its first line hanging from the point.
  const double Stored = GetHeight();
  const TFPoint Point = GetPoint();
  // Height and point are changed only while the base class loads, and the guard puts both back on
  // leaving. With scale 2, height 2.5 and Y 10, the text is generated at height 5 and Y 15, then
  // 2.5 and 10 return.
  TScopeExit Back([this, Stored, Point] {
    SetHeight(Stored);
    SetPoint(Point);
  });
  const double H = FDimScaleOverall * Stored;
  SetHeight(H);
  SetPoint({Point.X, Point.Y + H, Point.Z});
  TkvDXFMText::Loaded(AConverter);
}

// A caller that passes its own cell list gets the plain base behaviour and keeps the cells.
// Otherwise the cells are collected here and moved into the text block.
bool TkvDXFTolerance::GenerateTextBlock(TkvDXFConverter* AConverter,
                                        std::vector<TkvDXFEntity*>* ACells, double ACellSize,
                                        const TkvColorCAD& ACellColor) {
  if (ACells) return TkvDXFMText::GenerateTextBlock(AConverter, ACells, ACellSize, ACellColor);
  std::vector<TkvDXFEntity*> Cells;
  bool Result;
  {
    // The frames of this kind of text always take the later gaps: an R14 document is presented
    // as a later one while the parser runs.
    TkvHeadVarStruct* Head = kvDoc::GetPHeadVarStruct(AConverter);
    // Optional, because the version is replaced only for an R14 header; the enclosing braces end
    // the replacement before the cells are added.
    std::optional<TSettingScope<uint8_t>> Later;
    if (Head && Head->Version == acR14) Later.emplace(Head->Version, uint8_t(acR2000));
    try {
      // During Loaded the height already includes the overall scale: a stored 2.5 at scale 2 gives
      // a cell size of 10.
      Result = TkvDXFMText::GenerateTextBlock(AConverter, &Cells, 2 * GetHeight(), FDimlineColor);
    } catch (...) {
      // The cells belong to no block yet, so they must be freed here before the exception goes on.
      for (TkvDXFEntity* E : Cells)
        E->Free();
      throw;
    }
  }
  TkvDXFBlock* B = GetTextBlock();
  // The block takes ownership of each cell; without a block the cells are freed.
  for (TkvDXFEntity* E : Cells)
    if (B)
      B->AddEntity(TkvEntityPtr<>(E));
    else
      E->Free();
  return Result;
}
