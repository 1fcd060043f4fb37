// Arrow blocks: the arrow primitives made into entities of a block.
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Solid.h"
#include "model/entities/Vertex.h"
#include "model/kvEntitySupportArrows.h"

namespace {

// Returns a new entity that the caller must own, or nullptr for a kind without a case, which
// AddArrowEntities skips.
TkvDXFEntity* MakeArrowEntity(const TkvArrowPrimitive& A) {
  switch (A.Kind) {
  case apLine: {
    auto* L = NewEntity<TkvDXFLine>();
    L->SetPoint(A.P[0]);
    L->SetPoint1(A.P[1]);
    return L;
  }
  case apSolid: {
    auto* S = NewEntity<TkvDXFSolid>();
    S->SetPoint(A.P[0]);
    S->SetPoint1(A.P[1]);
    S->SetPoint2(A.P[2]);
    S->SetPoint3(A.P[3]);
    return S;
  }
  case apCircle: {
    auto* C = NewEntity<TkvDXFCircle>();
    C->SetPoint(A.P[0]);
    C->SetRadius(A.Radius);
    return C;
  }
  case apArc: {
    auto* C = NewEntity<TkvDXFArc>();
    C->SetPoint(A.P[0]);
    C->SetRadius(A.Radius);
    C->SetStartAngle(A.StartAngle);
    C->SetEndAngle(A.EndAngle);
    return C;
  }
  case apPolyline: {
    // The smart pointer owns the polyline while its vertices are made and added; release() then
    // hands it to the caller like the other cases.
    TkvEntityPtr<TkvDXFLWPolyline> P(NewEntity<TkvDXFLWPolyline>());
    P->SetClosed(true);
    P->SetGlobalWidth(A.Width);
    // Four is the most points a primitive holds here, so a larger Count cannot read further.
    for (int32_t I = 0; I < A.Count && I < 4; ++I) {
      auto V = MakeEntity<TkvDXFVertex>();
      V->SetPoint(A.P[I]);
      if (A.Bulge != 0) V->SetBulge(A.Bulge);
      P->AddEntity(std::move(V));
    }
    return P.release();
  }
  }
  return nullptr;
}

} // namespace

void AddArrowEntities(TkvDXFConverter* AConverter, TkvDXFBlock* ABlock, uint8_t AArrowType) {
  if (!ABlock) return;
  for (const TkvArrowPrimitive& A : GetArrowPrimitives(AArrowType)) {
    TkvEntityPtr<> E(MakeArrowEntity(A));
    if (!E) continue;
    if (AConverter) AConverter->DoCreate(E.get());
    // Ownership moves into the block here, so E must not be used afterwards and the remaining
    // steps go through Added.
    TkvDXFEntity* Added = AddChild(ABlock, std::move(E));
    if (!Added) continue;
    // In DXF, colour index 0 and line weight -2 both mean "by block", so the arrow takes its look
    // from whatever inserts the block.
    Added->SetColorCAD(TkvColorCAD{acIndexColor, 0, {}});
    Added->SetLineWeight(-2);
    // Loading comes last, once the entity has its geometry, parent, colour and line weight.
    Added->BindAndLoad(AConverter);
  }
}
