#pragma once
// A window in a paper layout through which model space is shown at a scale and orientation.
// When the walk of a paper layout reaches an active viewport, the viewport installs its view
// transform and clip rectangle and walks the model layout once more.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kvLists.h"
#include "model/DXFContainers.h"
#include "model/DXFObjectEntity.h"

class TkvOwneredItem;

class TkvDXFViewport : public TkvDXFPenEntity, public IkvViewportOrder {
  KV_ENTITY_CLASS(TkvDXFViewport)
public:
  KV_ENTITY_XML_FORM
  TkvDXFViewport();
  ~TkvDXFViewport() override;

  bool IsGraphicEntity() const override { return true; }
  // Empty unless the viewport shows model space or its status is 0.
  TFRect GetBox() const override;
  TkvCADEntities GetEntType() const override { return ceViewport; }
  TkvDXFEntity* GetOwner() const override;
  void SetOwner(TkvDXFEntity* AOwner) override;
  int32_t GetFlags() const override { return FFlags; }
  void SetFlags(int32_t Value) override { FFlags = Value; }
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // The view record the writers store with the viewport.
  bool BeginExtData(TkvCADExtendedData* AData) override;
  void EndExtData(TkvCADExtendedData* AData) override;
  bool GetExtData(TkvCADExtendedData* AData) override;

  int32_t GetOrdIndex() const override { return FOrdIndex; }
  void SetOrdIndex(int32_t Value) override { FOrdIndex = Value; }

  // Model space to paper space: the view direction and twist, the scale of paper height over
  // model height, and the placement of the view centre at the paper centre.
  TFMatrix CalcViewMatrix();
  const TFMatrix& GetMatrix() const { return FMatrix; }
  bool IsInModelSpaceBlock() const;
  bool GetIsOff() const;
  void SetIsOff(bool AOff);
  // The viewport shows model space.
  bool IsViewActive() const;
  // The frame is drawn.
  bool IsDraw() const { return FVisibleBoundary || !GetIsOff(); }
  // The entity bounding a non-rectangular viewport, resolved from its handle on first use.
  TkvDXFEntity* GetBoundary(TkvDXFConverter* AConverter);
  void SetBoundary(TkvDXFEntity* ABoundary);
  // The boundary when it is a polyline of more than two points; nullptr otherwise.
  TkvDXFEntity* GetValidBoundary(TkvDXFConverter* AConverter);
  // The outline of the valid boundary, closed; without one, the closed rectangle of the viewport
  // as one list of five points.
  std::vector<std::vector<TFPoint>> GetBoundariesAsPoints(TkvDXFConverter* AConverter);
  // Moves the view centre.
  void Offset(const TFPoint& P);

  float GetBackClipPlane() const { return FBackClipPlane; }
  void SetBackClipPlane(float V) { FBackClipPlane = V; }
  float GetFrontClipPlane() const { return FFrontClipPlane; }
  void SetFrontClipPlane(float V) { FFrontClipPlane = V; }
  uint64_t GetClippingBoundaryHandle() const { return FClippingBoundaryHandle; }
  void SetClippingBoundaryHandle(uint64_t V) { FClippingBoundaryHandle = V; }
  TkvInt64List& GetFrozenLayers() { return *FFrozenLayers; }
  const TFPoint& GetMSpaceCenter() const { return FMSpaceCenter; }
  void SetMSpaceCenter(const TFPoint& V) { FMSpaceCenter = V; }
  double GetMSpaceHeight() const { return FMSpaceHeight; }
  void SetMSpaceHeight(double V) { FMSpaceHeight = V; }
  const TFPoint& GetPSpaceCenter() const { return FPSpaceCenter; }
  void SetPSpaceCenter(const TFPoint& V) { FPSpaceCenter = V; }
  double GetPSpaceHeight() const { return FPSpaceHeight; }
  void SetPSpaceHeight(double V) { FPSpaceHeight = V; }
  double GetPSpaceWidth() const { return FPSpaceWidth; }
  void SetPSpaceWidth(double V) { FPSpaceWidth = V; }
  const TFRect& GetRect() const { return FRect; }
  int32_t GetStatusField() const { return FStatusField; }
  void SetStatusField(int32_t V) { FStatusField = V; }
  int32_t GetThisID() const { return FThisID; }
  void SetThisID(int32_t V) { FThisID = V; }
  const TFPoint& GetViewDirection() const { return FViewDirection; }
  void SetViewDirection(const TFPoint& V) { FViewDirection = V; }
  const TFPoint& GetViewTarget() const { return FViewTarget; }
  void SetViewTarget(const TFPoint& V) { FViewTarget = V; }
  float GetViewTwistAngle() const { return FViewTwistAngle; }
  void SetViewTwistAngle(float V) { FViewTwistAngle = V; }
  bool GetVisibleBoundary() const { return FVisibleBoundary; }
  // Always False for a viewport in model space.
  void SetVisibleBoundary(bool Value);
  const std::string& GetXDataAppName() const { return FXDataAppName; }
  void SetXDataAppName(const std::string& V) { FXDataAppName = V; }
  bool GetActive() const { return FActive; }

private:
  float FBackClipPlane = 0;
  TFRect FBox = BadFRect;
  TkvDXFEntity* FClippingBoundary = nullptr; // not owned
  uint64_t FClippingBoundaryHandle = 0;
  int32_t FFlags = 0;
  float FFrontClipPlane = 0;
  std::unique_ptr<TkvInt64List> FFrozenLayers;
  TFMatrix FMatrix = IdentityMatrix;
  TFPoint FMSpaceCenter{};
  double FMSpaceHeight = 0;
  int32_t FOrdIndex = -1;
  std::unique_ptr<TkvOwneredItem> FOwnerItem;
  TFPoint FPSpaceCenter{};
  double FPSpaceHeight = 0;
  double FPSpaceWidth = 0;
  TFRect FRect = BadFRect;
  int32_t FStatusField = 1;
  int32_t FThisID = 1;
  TFPoint FViewDirection{0, 0, 1};
  TFPoint FViewTarget{};
  float FViewTwistAngle = 0;
  std::string FXDataAppName = "Quarnelworks";
  bool FVisibleBoundary = true;
  bool FActive = false;
};
