/*
 * Keeps the stored line families in step with the pattern's overall angle and scale. DoAngle and
 * DoScale take absolute values, work out the change from the stored one, pass it to RotatePatterns
 * or ScalePatterns and only then store the new value. SetAngle and SetScale leave the families
 * alone, so they suit families already at that angle and scale.
 */
#include "model/entities/HatchPatternData.h"

#include <cmath>

#include "foundation/kvGeometryMatrix.h"

KV_ENTITY_CLASS_IMPL(TkvCADHatchPatternData, TkvDXFEntity)

PkvHatchPatternData TkvCADHatchPatternData::AddPatternData(const TFPoint& ABasePoint, double Angle,
                                                           int32_t ASign) {
  auto P = std::make_unique<TkvHatchPatternData>();
  P->LineAngle = Angle;
  P->BaseP = ABasePoint;
  P->Offset = {1, double(ASign), 0};
  FPatterns.push_back(std::move(P));
  // The pointer survives growth of the list, which moves only the owning pointers, and dies when
  // the families are cleared.
  return FPatterns.back().get();
}

void TkvCADHatchPatternData::ClearPatterns(bool AClearCapacity) {
  FAngle = 0;
  FName.clear();
  FScale = 1.0;
  // The list keeps its capacity whatever the argument.
  FPatterns.clear();
}

void TkvCADHatchPatternData::CopyPatterns(const TkvCADHatchPatternData& APatterns) {
  // Appending the list to itself would grow the vector while the loop walks it.
  if (&APatterns == this) return;
  FName = APatterns.FName;
  FAngle = APatterns.FAngle;
  FScale = APatterns.FScale;
  for (const auto& P : APatterns.FPatterns)
    if (P) FPatterns.push_back(std::make_unique<TkvHatchPatternData>(*P));
}

void TkvCADHatchPatternData::DoAngle(double AValue) {
  if (!ReduceAngle(AValue)) return;
  RotatePatterns(AValue - FAngle);
  FAngle = AValue;
}

void TkvCADHatchPatternData::DoScale(double AValue) {
  // With FScale 2 and AValue 6 the families grow by 3; the near-zero case avoids dividing by it.
  ScalePatterns(FScale <= 1e-6 ? AValue : AValue / FScale);
  FScale = AValue;
}

void TkvCADHatchPatternData::RotatePatterns(double AAngle) {
  if (AAngle == 0) return;
  for (auto It = FPatterns.rbegin(); It != FPatterns.rend(); ++It) {
    TkvHatchPatternData& P = **It;
    P.LineAngle += AAngle;
    P.BaseP = RotateFPoint2D(P.BaseP, AAngle);
    P.Offset = RotateFPoint2D(P.Offset, AAngle);
  }
}

void TkvCADHatchPatternData::ScalePatterns(double AScale) {
  if (AScale == 1) return;
  for (auto It = FPatterns.rbegin(); It != FPatterns.rend(); ++It) {
    TkvHatchPatternData& P = **It;
    P.BaseP = {P.BaseP.X * AScale, P.BaseP.Y * AScale, 0};
    P.Offset = {P.Offset.X * AScale, P.Offset.Y * AScale, 0};
    if (P.IsDash)
      for (double& D : P.Lines)
        D *= AScale;
  }
}

void TkvCADHatchPatternData::ReleaseLinks() {
  TkvDXFEntity::ReleaseLinks();
  FPatterns.clear();
}

void TkvCADHatchPatternData::FreeOwnedData() {
  TkvDXFEntity::FreeOwnedData();
  // Unlike clear, the swap also gives up the list's capacity.
  TPatterns().swap(FPatterns);
}

void TkvCADHatchPatternData::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFEntity::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvCADHatchPatternData*>(Source);
  if (!S || S == this) return;
  // CopyPatterns appends, so the old families must go first.
  ClearPatterns(true);
  CopyPatterns(*S);
}
