/*
 * Gives a text a tag and a value and decides which of the two it displays. The tag is the name of
 * an owned named item, which also holds the owner, so both are gone once FreeOwnedData has run.
 * During a draw, DoIterate filters by the flags and may swap the displayed text before the text
 * class draws it.
 */
#include "model/entities/Attrib.h"

#include "model/DXFEntityDocument.h"
#include "model/DXFTableItems.h"
#include "model/kvIterate.h"

KV_ENTITY_CLASS_IMPL(TkvDXFAttdef, TkvDXFText)
KV_ENTITY_CLASS_IMPL(TkvDXFAttrib, TkvDXFAttdef)

TkvDXFAttdef::TkvDXFAttdef() : FTagItem(std::make_unique<TkvNamedItem>(this)) {}

TkvDXFAttdef::~TkvDXFAttdef() = default;

TkvDXFEntity* TkvDXFAttdef::GetOwner() const {
  return FTagItem ? FTagItem->GetOwner() : nullptr;
}

void TkvDXFAttdef::SetOwner(TkvDXFEntity* AOwner) {
  TkvDXFText::SetOwner(AOwner);
  if (FTagItem) FTagItem->SetOwner(AOwner);
}

std::string TkvDXFAttdef::GetTag() const {
  return FTagItem ? FTagItem->GetName() : std::string();
}

// The tag is read back from the text, so it equals what SetText stored.
void TkvDXFAttdef::SetTag(const std::string& Value) {
  SetText(Value);
  if (FTagItem) FTagItem->SetName(GetText());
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
  // The exact class is tested because attributes derive from definitions but must not take this
  // branch; for them only the invisible flag counts.
  if (&GetClass() == &TkvDXFAttdef::StaticClass()) {
    const TkvCADIterate* R = kvDoc::GetParams(AConverter);
    if (R && R->Insert) {
      // Inside an insert only constant and preset definitions show, with their default value.
      if (FFlags == 0 || GetNotAppear() || (FFlags & 0x04)) return 0;
      // The mark works once: it suppresses one pass inside an insert and is cleared, so the next
      // pass draws.
      if (FHasChanging) {
        FHasChanging = false;
        return 0;
      }
      // Loading again rebuilds the text's geometry, needed only when the displayed string differs
      // from the default value.
      if (FText != FValue) {
        SetRawText(FValue);
        Loaded(AConverter);
      }
    }
  } else if (GetNotAppear())
    return 0;
  return TkvDXFText::DoIterate(AConverter, Proc, FinishProc);
}

void TkvDXFAttdef::FreeOwnedData() {
  TkvDXFText::FreeOwnedData();
  FTagItem.reset();
}

void TkvDXFAttdef::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFText::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFAttdef*>(Source);
  if (!S || S == this) return;
  FFlags = S->FFlags;
  FHasChanging = false;
  // These calls are virtual. A definition ends up displaying its tag, even if the source was
  // showing its default value; an attribute displays the value set last.
  SetTag(S->GetTag());
  SetValue(S->GetValue());
  FLockPosition = S->FLockPosition;
}

std::string TkvDXFAttdef::EntName() const {
  std::string S = TkvDXFText::EntName();
  const size_t Blank = S.find(' ');
  const std::string Insert = GetTag() + " = ";
  if (Blank == std::string::npos) return S + " " + Insert;
  return S.insert(Blank + 1, Insert);
}
