// The document's frame settings, held by two small objects of the OBJECTS section.
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/CADVariables.h"

namespace {

// An object of that name but of another class gives null, the same as a missing name or a missing
// section.
TkvCADWipeoutVariables* FindVariables(const TkvDXFConverter& C, const char* AName) {
  TkvDXFGroup* Objects = C.GetSection(csObjects);
  return Objects ? dynamic_cast<TkvCADWipeoutVariables*>(Objects->FindEntByName(AName)) : nullptr;
}

// The named object of the OBJECTS section, created and loaded when missing.
TkvCADWipeoutVariables* RequireVariables(TkvDXFConverter& C, const char* AName,
                                         TkvDXFEntityClass AClass) {
  if (TkvCADWipeoutVariables* V = FindVariables(C, AName)) return V;
  // Only the setters come this way, so reading a setting never adds an object to the drawing.
  TkvDXFEntity* E = C.NewNamedEntity(C.GetSection(csObjects), AClass, AName);
  auto* V = dynamic_cast<TkvCADWipeoutVariables*>(E);
  if (V) C.Loads(V);
  return V;
}

} // namespace

bool TkvDXFConverter::GetDisplayImageFrame() const {
  const TkvCADWipeoutVariables* V = FindVariables(*this, "RASTERVARIABLES");
  // Without the object the frame counts as displayed; GetHideWipeouts answers false in the same
  // case, so both defaults show frames.
  return !V || V->GetDisplayImageFrame();
}

void TkvDXFConverter::SetDisplayImageFrame(bool AValue) {
  if (auto* V = RequireVariables(*this, "RASTERVARIABLES", &TkvCADRasterVariables::StaticClass()))
    V->SetDisplayImageFrame(AValue);
}

bool TkvDXFConverter::GetHideWipeouts() const {
  const TkvCADWipeoutVariables* V = FindVariables(*this, "WIPEOUTVARIABLES");
  // The object stores whether the frame is displayed, the opposite of hiding, so the flag is
  // inverted here and again in SetHideWipeouts.
  return V && !V->GetDisplayImageFrame();
}

void TkvDXFConverter::SetHideWipeouts(bool AValue) {
  if (auto* V = RequireVariables(*this, "WIPEOUTVARIABLES", &TkvCADWipeoutVariables::StaticClass()))
    V->SetDisplayImageFrame(!AValue);
}
