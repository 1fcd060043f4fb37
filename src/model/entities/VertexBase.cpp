#include "model/entities/VertexBase.h"

#include <cmath>

#include "foundation/kvGeometryMatrix.h"

KV_ENTITY_CLASS_IMPL(TkvDXFCustomVertex, TkvDXFObjectEntityLineType)
KV_ENTITY_CLASS_IMPL(TkvDXFPenLine, TkvDXFCustomVertex)

TFRect TkvDXFCustomVertex::GetBox() const {
  TFPoint P = GetPoint();
  return {P.X, P.Y, P.Z, P.X, P.Y, P.Z};
}

void TkvDXFCustomVertex::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFObjectEntityLineType::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvDXFCustomVertex*>(Source)) SetPoint(S->GetPoint());
}

void TkvDXFPenLine::SetExtrusion(const TFPoint& Value) {
  if (IsEqualFPoints(Value, DefaultExtrusion, 1e-9)) {
    FExtrusion.reset();
    return;
  }
  if (!FExtrusion) FExtrusion = std::make_unique<TFPoint>();
  *FExtrusion = Value;
}

TFPoint TkvDXFPenLine::DoExtrusion(const TFPoint& P) const {
  TFPoint R = P;
  if (FExtrusion) OCSToWCS(R, *FExtrusion);
  return R;
}

void TkvDXFPenLine::ApplyExtrusion() {
  if (HasExtrusion()) FPoint = DoExtrusion(FPoint);
}

void TkvDXFPenLine::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFObjectEntityLineType::Loaded(AConverter);
  ApplyExtrusion();
}

void TkvDXFPenLine::SetLWeight(int32_t Value) {
  if (FLineWeight == -1.0) FLineWeight = Value / 100.0;
}

void TkvDXFPenLine::FreeOwnedData() {
  TkvDXFCustomVertex::FreeOwnedData();
  FExtrusion.reset();
}

void TkvDXFPenLine::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFCustomVertex::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvDXFPenLine*>(Source)) {
    FZThick = S->FZThick;
    if (S->FExtrusion)
      FExtrusion = std::make_unique<TFPoint>(*S->FExtrusion);
    else
      FExtrusion.reset();
  }
}
