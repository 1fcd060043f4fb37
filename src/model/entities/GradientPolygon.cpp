/*
 * Holds a polygon's gradient fill and translates its type to and from a text name. The type also
 * decides the hatch name: anything but gtNone overrides the base's name. Both directions of the
 * name translation need GradientNames to stay in the enum's order from gtCurved on.
 */
#include "model/entities/GradientPolygon.h"

#include <algorithm>
#include <cctype>

#include "foundation/kvColors.h"
#include "foundation/kvConstsTexts.h"
#include "foundation/kvGeometry.h"

KV_ENTITY_CLASS_IMPL(TkvCADGradientPolygon, TkvCADPolyPolygon)

TkvCADGradientPolygon::TkvCADGradientPolygon() {
  // TColor is BGR: blue (0, 0, 255) and white.
  MakeColorCAD(acRGBColor, 0xFF0000, FGradientColor[0]);
  MakeColorCAD(acRGBColor, 0xFFFFFF, FGradientColor[1]);
}

TkvColorCAD TkvCADGradientPolygon::GetGradientColorCAD(uint8_t AIndex) const {
  if (AIndex < 2) return FGradientColor[AIndex];
  TkvColorCAD C;
  MakeColorCAD(acIndexColor, 7, C);
  return C;
}

TColor TkvCADGradientPolygon::GetGradientColor(uint8_t AIndex) const {
  return ColorCADToColor(GetGradientColorCAD(AIndex));
}

void TkvCADGradientPolygon::SetGradientColorCAD(uint8_t AIndex, const TkvColorCAD& Value) {
  if (AIndex < 2) FGradientColor[AIndex] = Value;
}

void TkvCADGradientPolygon::SetGradientAngle(double Value) {
  // ReduceAngle changes Value in place; when it answers false the old angle stays.
  if (ReduceAngle(Value)) FGradientAngle = Value;
}

std::string TkvCADGradientPolygon::GetGradientName() const {
  if (FType == gtNone) return {};
  if (FType == gtOther) return "UNKNOWN";
  return std::string(GradientNames[FType - gtCurved]);
}

void TkvCADGradientPolygon::SetGradientName(std::string Value) {
  while (!Value.empty() && Value.back() == '\0')
    Value.pop_back();
  if (Value.empty()) {
    FType = gtNone;
    return;
  }
  // The comparison below is exact, so the name is first brought to upper case.
  std::transform(Value.begin(), Value.end(), Value.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  // This stands unless a name matches, so "UNKNOWN" comes back as gtOther.
  FType = gtOther;
  for (size_t I = 0; I < GradientNames.size(); ++I)
    if (GradientNames[I] == Value) FType = TkvGradientType(gtCurved + I);
}

void TkvCADGradientPolygon::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADPolyPolygon::AssignEntity(Source);
  auto S = dynamic_cast<const TkvCADGradientPolygon*>(Source);
  // A source of another class passes on only what the base copied.
  if (!S || S == this) return;
  FGradientColor = S->FGradientColor;
  FType = S->FType;
  FGradientAngle = S->FGradientAngle;
  FGradientUseCenter = S->FGradientUseCenter;
}

std::string TkvCADGradientPolygon::GetHatchName() const {
  return FType != gtNone ? "GRADIENT" : TkvCADPolyPolygon::GetHatchName();
}
