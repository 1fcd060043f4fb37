#include "model/entities/Attrib.h"

#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/kvIterate.h"

KV_ENTITY_CLASS_IMPL(TkvDXFAttdef, TkvDXFObjectEntityLineType)
KV_ENTITY_CLASS_IMPL(TkvDXFAttrib, TkvDXFAttdef)

namespace {

const TkvCADIterate* WalkRecord(TkvDXFConverter* AConverter) {
  return AConverter ? AConverter->GetParams() : nullptr;
}

} // namespace

TkvDXFAttdef::TkvDXFAttdef() : FTagItem(std::make_unique<TkvNamedItem>(this)) {}

TkvDXFAttdef::~TkvDXFAttdef() = default;

TFRect TkvDXFAttdef::GetBox() const {
  const TFPoint P = GetPoint();
  return TFRect{P.X, P.Y, P.Z, P.X, P.Y, P.Z};
}

void TkvDXFAttdef::SetExtrusion(const TFPoint& Value) {
  FExtrusion = (Value.X == 0 && Value.Y == 0 && Value.Z == 0) ? DefaultExtrusion : Value;
}

TkvDXFEntity* TkvDXFAttdef::GetOwner() const {
  return FTagItem ? FTagItem->GetOwner() : nullptr;
}

void TkvDXFAttdef::SetOwner(TkvDXFEntity* AOwner) {
  TkvDXFObjectEntityLineType::SetOwner(AOwner);
  if (FTagItem) FTagItem->SetOwner(AOwner);
}

std::string TkvDXFAttdef::GetTag() const {
  return FTagItem ? FTagItem->GetName() : std::string();
}

void TkvDXFAttdef::SetTag(const std::string& Value) {
  FText = Value;
  if (FTagItem) FTagItem->SetName(FText);
}

void TkvDXFAttrib::SetTag(const std::string& Value) {
  if (TkvNamedItem* H = GetNamedItem()) H->SetName(Value);
}

void TkvDXFAttrib::SetValue(const std::string& Value) {
  SetText(Value);
  TkvDXFAttdef::SetValue(GetText());
}

int32_t TkvDXFAttdef::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                                const TkvCADEntityProc& FinishProc) {
  if (&GetClass() == &TkvDXFAttdef::StaticClass()) {
    const TkvCADIterate* R = WalkRecord(AConverter);
    if (R && R->Insert) {
      if (FFlags == 0 || GetNotAppear() || (FFlags & 0x04)) return 0;
      if (FHasChanging) {
        FHasChanging = false;
        return 0;
      }
      if (FText != FValue) {
        FText = FValue;
        Loaded(AConverter);
      }
    }
  } else if (GetNotAppear())
    return 0;
  return TkvDXFObjectEntityLineType::DoIterate(AConverter, Proc, FinishProc);
}

void TkvDXFAttdef::FreeOwnedData() {
  TkvDXFObjectEntityLineType::FreeOwnedData();
  FTagItem.reset();
}

void TkvDXFAttdef::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFObjectEntityLineType::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFAttdef*>(Source);
  if (!S) return;
  FPoint = S->GetPoint();
  FPoint1 = S->FPoint1;
  FExtrusion = S->FExtrusion;
  FHeight = S->FHeight;
  FScale = S->FScale;
  FRotation = S->FRotation;
  FText = S->FText;
  FFlags = S->FFlags;
  FHasChanging = false;
  SetTag(S->GetTag());
  SetValue(S->GetValue());
  FLockPosition = S->FLockPosition;
}

std::string TkvDXFAttdef::EntName() const {
  std::string Type = EntNameOfClass(GetClass().GetClassName());
  return Type + " " + GetTag() + " = " + FText;
}
