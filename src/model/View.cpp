/*
 * Keeps a draw matrix and a flat integer stack of view rectangles, four integers per view.
 * PushView and SetActiveView lean on each other: the first adds room and lets the second write it,
 * while the second calls the first when no stack exists.
 */
#include "model/View.h"

KV_ENTITY_CLASS_IMPL(TkvView, TkvDXFEntity)

namespace {

constexpr size_t MaxStackIntegers = 1024; // 256 views

} // namespace

void TkvView::Init() {
  TkvDXFEntity::Init();
  Clear(false);
}

void TkvView::Clear(bool ADoFree) {
  TkvDXFEntity::Clear(ADoFree);
  FInternalFlags = 0;
  FMatrix = IdentityMatrix;
  ClearView();
}

void TkvView::FreeOwnedData() {
  TkvDXFEntity::FreeOwnedData();
  ClearView();
}

void TkvView::SetDrawMatrix(const TFMatrix& Value) {
  FMatrix = Value;
  FInternalFlags |= 0x01;
}

void TkvView::PushView(const TRect& ARect) {
  if (!FStackView) FStackView = std::make_unique<std::vector<int32_t>>();
  // The check precedes the insertion, so 1024 integers still grow to 1028; after that each push
  // drops integers 4 to 7, the oldest view above the base.
  if (FStackView->size() > MaxStackIntegers)
    FStackView->erase(FStackView->begin() + 4, FStackView->begin() + 8);
  FStackView->insert(FStackView->end(), 4, 0);
  SetActiveView(ARect);
}

TRect TkvView::GetActiveView() const {
  if (!FStackView || FStackView->size() < 4) return {};
  const int32_t* V = FStackView->data() + FStackView->size() - 4;
  // Bottom is stored before Right, hence the crossed indexes.
  return {V[0], V[1], V[3], V[2]};
}

void TkvView::SetActiveView(const TRect& Value) {
  if (!FStackView || FStackView->size() < 4) {
    PushView(Value);
    return;
  }
  int32_t* V = FStackView->data() + FStackView->size() - 4;
  V[0] = Value.Left;
  V[1] = Value.Top;
  V[2] = Value.Bottom;
  V[3] = Value.Right;
}

TRect TkvView::PopView() {
  if (!FStackView) return {};
  const TRect R = GetActiveView();
  if (FStackView->size() > 4) FStackView->resize(FStackView->size() - 4);
  return R;
}

void TkvView::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFEntity::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvView*>(Source);
  // Self-assignment must stop here, because ClearView would destroy the stack about to be copied.
  if (!S || S == this) return;
  FInternalFlags = S->FInternalFlags;
  FMatrix = S->FMatrix;
  ClearView();
  if (S->FStackView) FStackView = std::make_unique<std::vector<int32_t>>(*S->FStackView);
}
