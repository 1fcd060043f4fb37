#pragma once
// The view state of one layout: an optional saved draw matrix and a stack of view rectangles in
// screen coordinates. The first rectangle pushed is the base view, which popping never removes.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/DXFEntity.h"
#include "platform/Types.h"

class TkvView : public TkvDXFEntity {
  KV_ENTITY_CLASS(TkvView)
public:
  void Init() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // Drops the stack and the stored draw matrix.
  void Clear(bool ADoFree) override;
  uint8_t GetInternalFlags() const override { return uint8_t(FInternalFlags); }
  void SetInternalFlags(uint8_t Value) override { FInternalFlags = Value; }

  const TFMatrix& GetDrawMatrix() const { return FMatrix; }
  void SetDrawMatrix(const TFMatrix& Value);
  bool HasDrawMatrix() const { return (FInternalFlags & 0x01) != 0; }
  bool HasBaseView() const { return FStackView != nullptr; }
  // More than the base view.
  bool HasView() const { return FStackView && FStackView->size() > 4; }
  // Past 256 views the oldest one after the base view goes.
  void PushView(const TRect& ARect);
  // The current view, removed unless it is the base view; (0, 0, 0, 0) without a stack.
  TRect PopView();
  // The newest view; (0, 0, 0, 0) without a stack.
  TRect GetActiveView() const;
  // Overwrites the newest view; without a stack it starts one.
  void SetActiveView(const TRect& Value);
  void ClearView() { FStackView.reset(); }
  int32_t GetViewCount() const { return FStackView ? int32_t(FStackView->size() / 4) : 0; }

private:
  int32_t FInternalFlags = 0;
  TFMatrix FMatrix = IdentityMatrix;
  // Four integers per view in the order Left, Top, Bottom, Right; the newest last.
  std::unique_ptr<std::vector<int32_t>> FStackView;
};
