/*
 * Keeps the clip rectangle in step with its insert, so that box, copy and move treat both as one.
 */
#include "model/entities/ClipInsert.h"

#include <algorithm>

KV_ENTITY_CLASS_IMPL(TkvCADClipInsert, TkvDXFInsert)

TFRect TkvCADClipInsert::GetBox() const {
  TFRect R = TkvDXFInsert::GetBox();
  R.Left = std::max(R.Left, FClipBox.Left);
  R.Right = std::min(R.Right, FClipBox.Right);
  // Top is the larger Y: a box from 0 to 10 and a clip from 4 to 20 give 4 to 10.
  R.Top = std::min(R.Top, FClipBox.Top);
  R.Bottom = std::max(R.Bottom, FClipBox.Bottom);
  return R;
}

void TkvCADClipInsert::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFInsert::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvCADClipInsert*>(Source)) FClipBox = S->FClipBox;
}

void TkvCADClipInsert::SetPoint(const TFPoint& Value) {
  // Read before the base call, or the shift would be zero.
  const TFPoint Old = GetPoint();
  const double DX = Value.X - Old.X, DY = Value.Y - Old.Y, DZ = Value.Z - Old.Z;
  TkvDXFInsert::SetPoint(Value);
  FClipBox.Left += DX;
  FClipBox.Right += DX;
  FClipBox.Top += DY;
  FClipBox.Bottom += DY;
  FClipBox.Z1 += DZ;
  FClipBox.Z2 += DZ;
}
