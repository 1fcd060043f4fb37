/*
 * Handles flat figures of up to four corners kept in object coordinates. Box and flag code read
 * the corners through one routine that folds repeated ones and, on request, adds thickness and
 * applies the extrusion matrix. That matrix is built on first need and cached, so whatever changes
 * the extrusion has to drop the cache. The walk puts it in front of the current matrix only while
 * the callback runs.
 */
#include "model/entities/Solid.h"

#include <algorithm>
#include <cmath>

#include "foundation/kvGeometryBox.h"
#include "model/DXFEntityDocument.h"
#include "model/kvIterate.h"
#include "platform/ScopeExit.h"

KV_ENTITY_CLASS_IMPL(TkvDXFSolid, TkvDXFLine)

int32_t TkvDXFSolid::GetPoints(TkvPoints4& P, bool AAddZThick, bool AExtruding) const {
  int32_t Count = 4;
  P = {GetPoint(), FPoint1, FPoint2, FPoint3};
  // A repeated corner moves to the end, so that callers can read just the first Count entries: {A,
  // B, B, C} becomes {A, B, C, B} with count 3, and {A, B, A, C} becomes {A, B, C, A}.
  if (IsEqualFPoints(P[1], P[2], 1e-9)) {
    std::swap(P[2], P[3]);
    --Count;
  }
  if (IsEqualFPoints(P[0], P[3], 1e-9)) --Count;
  if (IsEqualFPoints(P[0], P[2], 1e-9)) {
    std::swap(P[2], P[3]);
    --Count;
  }
  // Added before the matrix is applied, so thickness runs along the object Z axis.
  if (AAddZThick && GetZThick() != 0)
    for (TFPoint& Q : P)
      Q.Z += GetZThick();
  if (AExtruding && HasExtrusion()) {
    TFMatrix M;
    GetOCSMatrix(M);
    for (TFPoint& Q : P)
      Q = TransformVector(Q, M);
  }
  return Count;
}

void TkvDXFSolid::UpdateShapeFlags() {
  TkvPoints4 P;
  GetPoints(P, false, false);
  const TFPoint N1 = CrossFPoint(SubFPoint(P[1], P[0]), SubFPoint(P[2], P[0]));
  const TFPoint N2 = CrossFPoint(SubFPoint(P[2], P[0]), SubFPoint(P[3], P[0]));
  // Only bit 0x02 of the old flags survives, so a repeated call leaves no stale shape bits.
  uint8_t Flags = GetInternalFlags() & 0x02;
  // A triangle is clockwise when its normal points to negative Z: corners (0,0), (0,1), (1,0) give
  // Z = -1 and set 0x10. The clamp keeps rounding from pushing acos out of its range.
  auto Turn = [&](const TFPoint& N, uint8_t Clockwise, uint8_t Degenerate) {
    const double L = FPointLength(N);
    if (L <= 1e-9)
      Flags |= Degenerate;
    else if (std::fabs(std::acos(std::clamp(-N.Z / L, -1.0, 1.0))) < M_PI / 2)
      Flags |= Clockwise;
  };
  Turn(N1, 0x10, 0x40);
  Turn(N2, 0x20, 0x80);
  SetInternalFlags(Flags);
}

void TkvDXFSolid::GetOCSMatrix(TFMatrix& M) const {
  if (!HasExtrusion()) {
    M = IdentityMatrix;
    return;
  }
  // The matrix is cached beside the extrusion, in the extra block that holds it.
  TkvEntityExtra* X = CacheExtra();
  if (!X) {
    M = ExtrusionToMatrix(GetExtrusion());
    return;
  }
  if (!X->OCSMatrix) X->OCSMatrix = std::make_unique<TFMatrix>(ExtrusionToMatrix(GetExtrusion()));
  M = *X->OCSMatrix;
}

void TkvDXFSolid::ForgetOCSMatrix() {
  if (TkvEntityExtra* X = Extra()) X->OCSMatrix.reset();
}

void TkvDXFSolid::SetExtrusion(const TFPoint& Value) {
  TkvDXFLine::SetExtrusion(Value);
  ForgetOCSMatrix();
}

void TkvDXFSolid::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFLine::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvDXFSolid*>(Source)) {
    FPoint2 = S->FPoint2;
    FPoint3 = S->FPoint3;
    // The base copy can bring another extrusion, which a matrix cached earlier would not match.
    ForgetOCSMatrix();
  }
}

void TkvDXFSolid::FreeOwnedData() {
  TkvDXFLine::FreeOwnedData();
  ForgetOCSMatrix();
}

TFRect TkvDXFSolid::BoxOf(bool AExtruding) const {
  TkvPoints4 P;
  TFRect R = BadFRect;
  const int32_t Count = GetPoints(P, false, AExtruding);
  for (int32_t I = 0; I < Count; ++I)
    ExpandFRect(R, P[size_t(I)]);
  if (GetZThick() != 0) {
    // Folding looks at the unshifted corners, so Count from the first call holds here too.
    GetPoints(P, true, AExtruding);
    for (int32_t I = 0; I < Count; ++I)
      ExpandFRect(R, P[size_t(I)]);
  }
  return R;
}

TFRect TkvDXFSolid::GetBox() const {
  return BoxOf(HasExtrusion());
}

bool TkvDXFSolid::GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const {
  const TFRect B = BoxOf(false);
  if (IsBadFRect(B) || !AProc) return true;
  AProc({B.Left, B.Bottom, B.Z1});
  AProc({B.Right, B.Top, B.Z2});
  if (AFull) {
    AProc({B.Right, B.Bottom, B.Z1});
    AProc({B.Right, B.Top, B.Z1});
    AProc({B.Left, B.Top, B.Z1});
    AProc({B.Left, B.Bottom, B.Z2});
    AProc({B.Right, B.Bottom, B.Z2});
    AProc({B.Left, B.Top, B.Z2});
  }
  return true;
}

int32_t TkvDXFSolid::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                               const TkvCADEntityProc& FinishProc) {
  if (!IsInClipArea(AConverter)) return 0;
  PkvCADIterate Params = kvDoc::GetParams(AConverter);
  if (!HasExtrusion() || !Params) return Proc ? Proc(this) : 0;
  const TFMatrix Saved = Params->Matrix;
  TFMatrix M;
  GetOCSMatrix(M);
  Params->Matrix = MultiplyMatrices(M, Saved);
  // Runs on every way out, an exception from Proc included, so the next entity finds the saved
  // matrix.
  TScopeExit Restore([&] { Params->Matrix = Saved; });
  return Proc ? Proc(this) : 0;
}

void TkvDXFSolid::Loaded(TkvDXFConverter* AConverter) {
  UpdateShapeFlags();
}
