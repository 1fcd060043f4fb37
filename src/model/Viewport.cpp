/*
 * Shows model space through a window in a paper layout. Loaded derives the paper rectangle and the
 * model-to-paper matrix from the centre, size and view fields; DoIterate later uses both to walk
 * the model layout with a clip rectangle and the viewport's own frozen layers. Whether that
 * happens is decided by IsViewActive, from the off flag, the owner, the order index and the
 * status. Other methods resolve the clipping boundary and write the view as extended data.
 */
#include "model/Viewport.h"

#include <unordered_set>
#include <utility>

#include "foundation/ExtData.h"
#include "foundation/kvFunction.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/entities/BasePolyline.h"
#include "model/entities/BrepEntity.h"
#include "model/kvIterate.h"
#include "model/kvWalkState.h"
#include "platform/ScopeExit.h"

KV_ENTITY_CLASS_IMPL(TkvDXFViewport, TkvDXFPenEntity)

namespace {

constexpr int32_t cNonRectangular = 0x10000;
constexpr int32_t cViewportOff = 0x20000;

// Sets or clears the frozen-by-viewport mark of the document's layers listed by handle.
void MarkFrozenLayers(TkvDXFConverter* AConverter, const TkvInt64List& AHandles, bool AValue) {
  if (AHandles.GetCount() == 0) return;
  std::unordered_set<uint64_t> Handles;
  for (int32_t I = 0; I < AHandles.GetCount(); ++I)
    Handles.insert(uint64_t(AHandles[I]));
  for (int32_t I = 0, N = AConverter->GetCount(csLayers); I < N; ++I)
    if (auto* L = dynamic_cast<TkvDXFLayer*>(AConverter->GetLayer(I)))
      if (Handles.count(L->GetHandle())) L->SetIsFrozenByViewPort(AValue);
}

} // namespace

TkvDXFViewport::TkvDXFViewport()
    : FFrozenLayers(std::make_unique<TkvInt64List>()),
      FOwnerItem(std::make_unique<TkvOwneredItem>()) {}

TkvDXFViewport::~TkvDXFViewport() = default;

TkvDXFEntity* TkvDXFViewport::GetOwner() const {
  return FOwnerItem ? FOwnerItem->GetOwner() : nullptr;
}

void TkvDXFViewport::SetOwner(TkvDXFEntity* AOwner) {
  TkvDXFPenEntity::SetOwner(AOwner);
  // GetOwner reads only FOwnerItem, so the owner has to reach it as well as the base class.
  if (FOwnerItem) FOwnerItem->SetOwner(AOwner);
}

bool TkvDXFViewport::IsInModelSpaceBlock() const {
  auto* B = dynamic_cast<const TkvDXFBlock*>(GetOwner());
  return B && B->IsModalSpaceBlock();
}

bool TkvDXFViewport::GetIsOff() const {
  return (FFlags & cViewportOff) != 0 || IsInModelSpaceBlock();
}

void TkvDXFViewport::SetIsOff(bool AOff) {
  const bool Off = AOff || IsInModelSpaceBlock();
  // Flag and status move together: status 0 goes with off and -1 with on. Model space overrides
  // the request.
  FFlags = Off ? (FFlags | cViewportOff) : (FFlags & ~cViewportOff);
  FStatusField = Off ? 0 : -1;
}

bool TkvDXFViewport::IsViewActive() const {
  if (GetIsOff()) return false;
  // An owned viewport goes by its order index alone. Without an owner the defaults, status 1, ID 1
  // and index -1, give inactive; another ID or a positive index would activate it.
  if (GetOwner()) return FOrdIndex > 0;
  return FStatusField > 0 && (FThisID != 1 || FOrdIndex > 0);
}

TFRect TkvDXFViewport::GetBox() const {
  return (IsViewActive() || FStatusField == 0) ? FBox : BadFRect;
}

void TkvDXFViewport::SetVisibleBoundary(bool Value) {
  FVisibleBoundary = Value && !IsInModelSpaceBlock();
}

TkvDXFEntity* TkvDXFViewport::GetBoundary(TkvDXFConverter* AConverter) {
  if (FClippingBoundary || !AConverter || FClippingBoundaryHandle == 0) return FClippingBoundary;
  // A hit in the owner is cached and its handle cleared; a miss keeps the handle for a later try.
  // The model space search below, used without an owner, caches nothing.
  if (TkvDXFEntity* O = GetOwner()) {
    const int32_t I = O->IndexOfHandle(FClippingBoundaryHandle);
    if (I < 0) return nullptr;
    FClippingBoundary = O->GetEntity(I);
    FClippingBoundaryHandle = 0;
    return FClippingBoundary;
  }
  TkvDXFBlock* MS = AConverter->GetModelSpaceBlock();
  if (!MS) return nullptr;
  const int32_t I = MS->IndexOfHandle(FClippingBoundaryHandle);
  return I < 0 ? nullptr : MS->GetEntity(I);
}

void TkvDXFViewport::SetBoundary(TkvDXFEntity* ABoundary) {
  FClippingBoundary = ABoundary;
  FFlags |= cNonRectangular;
}

TkvDXFEntity* TkvDXFViewport::GetValidBoundary(TkvDXFConverter* AConverter) {
  TkvDXFEntity* B = GetBoundary(AConverter);
  if (auto* P = dynamic_cast<TkvCADBasePolyline*>(B)) return P->PointCount() > 2 ? P : nullptr;
  // A region bounds by the loops of its children.
  auto* G = dynamic_cast<TkvDXFGroup*>(B);
  // The mask drops the high bit of the type before the comparison.
  return G && (G->GetEntType() & 0x7F) == ceRegion && G->GetCount() > 0 ? G : nullptr;
}

std::vector<std::vector<TFPoint>>
TkvDXFViewport::GetBoundariesAsPoints(TkvDXFConverter* AConverter) {
  TkvDXFEntity* B = GetValidBoundary(AConverter);
  if (auto* R = dynamic_cast<TkvDXFRegion*>(B)) return R->GetOutlines();
  if (auto* P = dynamic_cast<TkvCADBasePolyline*>(B)) {
    std::vector<TFPoint> L(P->GetPolyPoints().begin(), P->GetPolyPoints().end());
    L.push_back(L.front());
    return {std::move(L)};
  }
  const TFRect& R = FRect;
  return {{{R.Left, R.Top, R.Z1},
           {R.Right, R.Top, 0},
           {R.Right, R.Bottom, R.Z2},
           {R.Left, R.Bottom, 0},
           {R.Left, R.Top, R.Z1}}};
}

bool TkvDXFViewport::BeginExtData(TkvCADExtendedData* AData) {
  if (!AData) return false;
  AData->AddString(1001, "ACAD", 1001);
  AData->AddString(1000, "MVIEW", 1000);
  AData->AddString(1002, "{", 1002);
  return true;
}

void TkvDXFViewport::EndExtData(TkvCADExtendedData* AData) {
  if (AData) AData->AddString(1002, "}", 1002);
}

bool TkvDXFViewport::GetExtData(TkvCADExtendedData* AData) {
  if (!AData) return false;
  // The group codes repeat, so values that share a code are told apart only by position, and the
  // order of these calls must stay as it is.
  BeginExtData(AData);
  AData->AddInt16(1070, 16, 1070);
  AData->AddPoint(1010, FViewTarget, 1010);
  AData->AddPoint(1010, FViewDirection, 1010);
  AData->AddDouble(1040, FViewTwistAngle, 1040);
  AData->AddDouble(1040, FMSpaceHeight, 1040);
  AData->AddDouble(1040, FMSpaceCenter.X, 1040);
  AData->AddDouble(1040, FMSpaceCenter.Y, 1040);
  AData->AddDouble(1040, 50.0, 1040); // the lens length: views are parallel projections
  AData->AddDouble(1040, FFrontClipPlane, 1040);
  AData->AddDouble(1040, FBackClipPlane, 1040);
  // The rest of the record readers expect: view mode, circle zoom, fast zoom, UCS icon, snap
  // and grid switches and settings, the plot switch, then the frozen layers by name.
  AData->AddInt16(1070, 0, 1070);
  AData->AddInt16(1070, 1000, 1070);
  AData->AddInt16(1070, 1, 1070);
  AData->AddInt16(1070, 3, 1070);
  for (int I = 0; I < 4; ++I)
    AData->AddInt16(1070, 0, 1070);
  for (double V : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0})
    AData->AddDouble(1040, V, 1040);
  AData->AddInt16(1070, 0, 1070);
  // The brace pair is written even with no frozen layers, and handles that resolve to nothing are
  // skipped.
  AData->AddString(1002, "{", 1002);
  if (TkvDXFConverter* C = GetConverter(); C && FFrozenLayers)
    for (int32_t I = 0; I < FFrozenLayers->GetCount(); ++I)
      if (TkvDXFEntity* L = C->FindEntityByHandle(uint64_t(FFrozenLayers->GetItem(I))))
        AData->AddString(1003, L->GetName(), 1003);
  AData->AddString(1002, "}", 1002);
  EndExtData(AData);
  return AData->GetDataCount() > 0;
}

void TkvDXFViewport::Offset(const TFPoint& P) {
  // FMatrix does not follow until Loaded computes it again.
  FMSpaceCenter.X += P.X;
  FMSpaceCenter.Y += P.Y;
}

TFMatrix TkvDXFViewport::CalcViewMatrix() {
  // Zero heights must not reach the division: a zero model height takes the paper height, which
  // makes the scale 1. A height of 100 on paper over 5000 in the model gives 0.02.
  double S = FPSpaceHeight;
  if (S == 0) S = 1;
  double M = FMSpaceHeight;
  if (M == 0) M = S;
  const double K = S / M;
  if (FViewDirection.X == 0 && FViewDirection.Y == 0 && FViewDirection.Z == 0)
    FViewDirection = {0, 0, 1};
  const TFMatrix R = MakeViewMatrix(FViewDirection, FViewTwistAngle);
  const TFPoint T = TransformFPoint(FViewTarget, R);
  // The offset puts the view centre on the paper centre. With the target at 0, K 0.02, model
  // centre 1000 and paper centre 150, D.X is 150 - 20 = 130, and 1000 * 0.02 + 130 is 150 again.
  const TFPoint D{FPSpaceCenter.X - (T.X + FMSpaceCenter.X) * K,
                  FPSpaceCenter.Y - (T.Y + FMSpaceCenter.Y) * K, FPSpaceCenter.Z - T.Z * K};
  return MultiplyMatrices(R, MakeScaleOffsetMatrix({K, K, K}, D));
}

void TkvDXFViewport::Loaded(TkvDXFConverter* AConverter) {
  FBox = {FPSpaceCenter.X - FPSpaceWidth / 2, FPSpaceCenter.Y + FPSpaceHeight / 2, 0,
          FPSpaceCenter.X + FPSpaceWidth / 2, FPSpaceCenter.Y - FPSpaceHeight / 2, 0};
  // Copied before the model space branch below makes FBox invalid, since GetBoundariesAsPoints
  // still needs the rectangle.
  FRect = FBox;
  FMatrix = CalcViewMatrix();
  if (IsInModelSpaceBlock()) {
    SetIsOff(true);
    FVisibleBoundary = false;
    FBox = BadFRect;
  }
  TkvDXFPenEntity::Loaded(AConverter);
}

int32_t TkvDXFViewport::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                                  const TkvCADEntityProc& FinishProc) {
  // The model walk may reach this viewport again; without this stop it would recurse without end.
  if (FActive) return 0;
  if (!IsViewActive()) {
    // Status 0 still gets the callbacks but shows no model space; other inactive viewports are
    // skipped whole.
    if (FStatusField != 0) return 0;
    int32_t R = TkvDXFPenEntity::DoIterate(AConverter, Proc, FinishProc);
    if (FinishProc) R = FinishProc(this);
    return R;
  }
  int32_t Result = TkvDXFPenEntity::DoIterate(AConverter, Proc, FinishProc);
  TkvDXFLayout* Model = AConverter ? AConverter->GetModelLayout() : nullptr;
  if (Model) {
    TkvDXFConverter* Root = AConverter->GetRootConverter();
    TkvWalkStateScope Walk(AConverter, Root, MultiplyMatrices(FMatrix, Root->GetTransform3d()));
    const PkvCADIterate P = Walk.Record();
    const TkvCADIterate& Saved = Walk.Saved();
    // FBox is in paper coordinates, so it has to be transformed before P->Matrix takes in the
    // viewport's matrix. A turn can exchange corners, hence the normalising.
    TFRect Cut;
    Cut.SetTopLeft(TransformFPoint(FBox.TopLeft(), P->Matrix));
    Cut.SetBottomRight(TransformFPoint(FBox.BottomRight(), P->Matrix));
    NormalizeBox2D(Cut);
    // Everything goes back however the model walk ends.
    TScopeExit Restore([&] {
      FActive = false;
      AConverter->SetViewPortRect(BadFRect);
      AConverter->SetViewPortCut(false);
      MarkFrozenLayers(AConverter, *FFrozenLayers, false);
    });
    // Changes start only once Restore exists, so an exception in one of them is undone as well.
    AConverter->SetViewPortCut(true);
    AConverter->SetViewPortRect(Cut);
    // The marks sit on layer objects shared by the document, so left in place they would also
    // affect the paper layout and other viewports.
    MarkFrozenLayers(AConverter, *FFrozenLayers, true);

    // Points pass through the viewport's matrix first and the saved one second, from model to
    // paper to output.
    P->Matrix = MultiplyMatrices(FMatrix, Saved.Matrix);
    P->DrawMatrix = MultiplyMatrices(FMatrix, Saved.DrawMatrix);
    P->Additional = (IsComplexMatrix(P->Matrix, false) ? 1 : 0) & 0x7F;
    // The model is walked as top-level content, so nothing of an enclosing insert may carry over.
    P->Insert = nullptr;
    P->ConvertMatrixCurrentIndertToWCS = IdentityMatrix;
    P->XScale = 0;
    P->YScale = 0;
    P->LType = GetDefaultLines();
    FActive = true;
    Model->Iterate(AConverter, Proc, FinishProc);
  }
  // The closing call follows the model content, and its result replaces the earlier one.
  if (FinishProc) Result = FinishProc(this);
  return Result;
}

void TkvDXFViewport::ReleaseLinks() {
  TkvDXFPenEntity::ReleaseLinks();
  if (FFrozenLayers) FFrozenLayers->Clear();
  FClippingBoundary = nullptr;
  // A handle left here would let GetBoundary find the entity again.
  FClippingBoundaryHandle = 0;
}

void TkvDXFViewport::FreeOwnedData() {
  TkvDXFPenEntity::FreeOwnedData();
  // From here on GetOwner answers nullptr, and the list behind GetFrozenLayers is gone.
  FFrozenLayers.reset();
  FOwnerItem.reset();
}

void TkvDXFViewport::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFPenEntity::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFViewport*>(Source);
  if (!S || S == this) return;
  FBackClipPlane = S->FBackClipPlane;
  FFrontClipPlane = S->FFrontClipPlane;
  // Both viewports now point to the same boundary entity, which neither owns. FBox and FRect are
  // not copied here; Loaded derives them from the centre and size.
  FClippingBoundary = S->FClippingBoundary;
  FClippingBoundaryHandle = S->FClippingBoundaryHandle;
  FFlags = S->FFlags;
  if (FFrozenLayers && S->FFrozenLayers) FFrozenLayers->Assign(*S->FFrozenLayers);
  FMatrix = S->FMatrix;
  FMSpaceCenter = S->FMSpaceCenter;
  FMSpaceHeight = S->FMSpaceHeight;
  FOrdIndex = S->FOrdIndex;
  FPSpaceCenter = S->FPSpaceCenter;
  FPSpaceHeight = S->FPSpaceHeight;
  FPSpaceWidth = S->FPSpaceWidth;
  FStatusField = S->FStatusField;
  FThisID = S->FThisID;
  FViewDirection = S->FViewDirection;
  FViewTarget = S->FViewTarget;
  FViewTwistAngle = S->FViewTwistAngle;
  FVisibleBoundary = S->FVisibleBoundary;
  FXDataAppName = S->FXDataAppName;
}
