/*
 * Places entities at one point and, for pen lines, turns that point from object to world
 * coordinates after loading. Extrusion and thickness sit in an optional extra record, made when a
 * value other than the default has to be kept. Readers take a missing record as the default
 * direction and zero thickness.
 */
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
    if (TkvEntityExtra* X = Extra()) X->HasExtrusion = false;
    return;
  }
  TkvEntityExtra& X = MakeExtra();
  X.Extrusion = Value;
  X.HasExtrusion = true;
}

TFPoint TkvDXFPenLine::DoExtrusion(const TFPoint& P) const {
  TFPoint R = P;
  const TkvEntityExtra* X = Extra();
  if (X && X->HasExtrusion) OCSToWCS(R, X->Extrusion);
  return R;
}

void TkvDXFPenLine::ApplyExtrusion() {
  // The extrusion stays set afterwards, so a second call would turn the point again.
  if (HasExtrusion()) FPoint = DoExtrusion(FPoint);
}

void TkvDXFPenLine::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFObjectEntityLineType::Loaded(AConverter);
  ApplyExtrusion();
}

void TkvDXFPenLine::SetLWeight(int32_t Value) {
  // Value counts hundredths, so 25 becomes 0.25. A weight other than -1.0 has been set already and
  // wins.
  if (FLineWeight == -1.0) FLineWeight = Value / 100.0;
}

void TkvDXFPenLine::SetZThick(double Value) {
  // A negative zero is kept as set.
  if (Value != 0 || std::signbit(Value))
    MakeExtra().ZThick = Value;
  else if (TkvEntityExtra* X = Extra())
    X->ZThick = Value;
}

void TkvDXFPenLine::FreeOwnedData() {
  TkvDXFCustomVertex::FreeOwnedData();
  // Dropping the flag is enough, because the direction is read only while it is set; the thickness
  // in the same record stays.
  if (TkvEntityExtra* X = Extra()) X->HasExtrusion = false;
}

void TkvDXFPenLine::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFCustomVertex::AssignEntity(Source);
  if (auto S = dynamic_cast<const TkvDXFPenLine*>(Source)) {
    SetZThick(S->GetZThick());
    const TkvEntityExtra* SX = S->Extra();
    if (SX && SX->HasExtrusion) {
      TkvEntityExtra& X = MakeExtra();
      X.Extrusion = SX->Extrusion;
      X.HasExtrusion = true;
    } else if (TkvEntityExtra* X = Extra()) {
      X->HasExtrusion = false;
    }
  }
}
