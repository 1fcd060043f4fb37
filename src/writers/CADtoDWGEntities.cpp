// The DWG writer's entity records: the walk of a layout and the type-specific data of each
// record kind.
#include <cmath>

#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/entities/TextStyle.h"
#include "writers/CADtoDWG.h"

void TkvCADtoDWG::WriteLayoutEntities(TkvDXFLayout* ALayout, uint8_t AEntMode) {
  TkvDXFBlock* B = ALayout ? ALayout->GetPaperSpaceBlock() : nullptr;
  if (!B) return;
  const uint64_t Owner = GetSpaceBlockHandle(AEntMode == 1);
  for (int32_t I = 0, N = B->GetCount(); I < N; ++I) {
    TkvDirectExportData D = MakeDirectExportData(Owner, AEntMode, GetPrevGroupHandle(B, I),
                                                 GetNextGroupHandle(B, I), 0, nullptr, 0);
    ExportEntity(B->GetEntity(I), &D, false);
  }
}

uint64_t TkvCADtoDWG::GetTextStyleHandle(TkvDXFEntity* AStyle, bool AIsDimStyle) {
  const std::string Name = AStyle ? AStyle->GetName() : std::string();
  TkvDXFGroup* G = GetConverter()->GetSection(AIsDimStyle ? csDimStyles : csStyles);
  TkvDXFEntity* S = G && !Name.empty() ? G->FindEntByName(Name) : nullptr;
  if (!S && !AIsDimStyle)
    for (TkvDXFEntity* E : FStyleEntries)
      if (Name.empty() ? E->GetName() == "STANDARD" : E->GetName() == Name) S = E;
  return S ? HandleOf(S, false) : 0;
}

namespace {

double ThicknessOf(const TkvDXFEntity* E) {
  auto* P = dynamic_cast<const TkvDXFPenLine*>(E);
  return P ? P->GetZThick() : 0.0;
}

} // namespace

bool TkvCADtoDWG::WriteEntityData(TkvDXFEntity* AEntity, TkvDWGBits& ABits, uint16_t ACode,
                                  const TkvDirectExportData& AData,
                                  std::vector<TkvDWGHandle>& AHandles) {
  (void)AData;
  (void)AHandles;
  switch (ACode) {
  case 19: {
    auto* L = dynamic_cast<TkvDXFLine*>(AEntity);
    if (!L) return false;
    const TFPoint P = L->GetPoint(), Q = L->GetPoint1();
    const bool ZeroZ = P.Z == 0 && Q.Z == 0;
    ABits.WriteBit(ZeroZ);
    ABits.WriteRD(P.X);
    ABits.WriteDD(Q.X, P.X);
    ABits.WriteRD(P.Y);
    ABits.WriteDD(Q.Y, P.Y);
    if (!ZeroZ) {
      ABits.WriteRD(P.Z);
      ABits.WriteDD(Q.Z, P.Z);
    }
    ABits.WriteBT(ThicknessOf(L));
    ABits.WriteBE(L->GetExtrusion());
    return true;
  }
  case 27: {
    auto* P = dynamic_cast<TkvDXFCustomVertex*>(AEntity);
    ABits.Write3BD(P ? P->GetPoint() : TFPoint{0, 0, 0});
    ABits.WriteBT(ThicknessOf(AEntity));
    ABits.WriteBE(AEntity->GetExtrusion());
    ABits.WriteBD(0);
    return true;
  }
  default:
    return false;
  }
}
