// MATERIAL objects: colours and the seven maps of a material.
#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "model/entities/DocumentObjects.h"
#include "model/entities/Material.h"
#include "readers/cad/dwg/DWGDictionaries.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

// The BL form of a true colour: high byte 0xC1 by block, 0xC2 RGB (red and blue exchanged), 0xC3
// an index, anything else by layer.
TkvColorCAD MaterialTrueColor(uint32_t AValue) {
  // For example 0xC3000007 gives index 7, and 0xC2FF8000 gives the RGB value 0x0080FF.
  switch (AValue >> 24) {
  case 0xC1:
    return {acIndexColor, 0, {}};
  case 0xC2:
    return {acRGBColor, SwapRedBlue(AValue & 0xFFFFFF), {}};
  case 0xC3:
    return {acIndexColor, AValue & 0xFFFFFF, {}};
  default:
    return {acIndexColor, 256, {}};
  }
}

// The map source that has further texture data after the common map fields.
constexpr int32_t MaterialProcedural = 2;

} // namespace

void TdwgMaterial::SetOwnerDictionary(TdwgDictionary* ADictionary, TkvDXFEntity* AOwner,
                                      uint64_t AHandle) {
  // Gives the material its owner from outside the record; ReadData reads no owner handle itself.
  FOwnerDictionary = ADictionary;
  FOwnerObject = AOwner;
  FOwner = AHandle;
}

void TdwgMaterial::ResolveOwner() {
  // An owner given with its dictionary stands; looking the handle up again would replace
  // FOwnerObject with what the map finds.
  if (FOwnerDictionary) return;
  if (FOwner != 0) TdwgObject::ResolveOwner();
}

void TdwgMaterial::ReadColor(TdwgBitCursor& C, TkvCustomMaterialColor& AColor) {
  const int32_t Method = C.ReadRC();
  const double Factor = C.ReadBD();
  AColor.SetMethod(Method);
  AColor.SetFactor(Factor);
  // Only an overriding colour carries its value.
  if (Method & 1) AColor.SetColor(MaterialTrueColor(uint32_t(C.ReadBL())));
}

// Returns true for a procedural source, which tells ReadData to read the texture data that follow
// the diffuse map.
bool TdwgMaterial::ReadMap(TdwgBitCursor& C, TkvMaterialMap& AMap) {
  AMap.SetBlend(C.ReadBD());
  // Three one-byte fields are stepped over.
  C.Skip(24); // projection, tiling, auto-transform
  TkvMaterialMapper* Mapper = AMap.GetMapper();
  for (int32_t I = 0; I < 4; ++I)
    for (int32_t J = 0; J < 4; ++J) {
      // All 16 values are read even without a mapper, so that the source byte is found after them.
      const double D = C.ReadBD();
      if (Mapper) Mapper->SetMatrix(I, J, float(D));
    }
  const int32_t Source = C.ReadRC();
  AMap.SetMapSource(Source);
  // Only source 1 has a file name; reading one for another source would take the next text of the
  // record.
  if (Source == 1) AMap.SetFileName(Strings().ReadText());
  return Source == MaterialProcedural;
}

void TdwgMaterial::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  auto* M = dynamic_cast<TkvDXFMaterial*>(FEntity);
  if (!M) {
    // SafeReadData then returns false and ReadRecord drops the object.
    SetIncorrect();
    return;
  }
  M->SetName(Strings().ReadText());
  Strings().ReadText(); // the description
  TkvDiffuseMaterialMap& Diffuse = *M->GetDiffuse();
  ReadColor(C, *M->GetAmbient()->GetMaterialColor());
  ReadColor(C, *Diffuse.GetMaterialColor());
  if (ReadMap(C, Diffuse)) {
    // Two bits choose the texture: 1 has two colours and 2 has the other set; 0 and 3 read nothing
    // more.
    const int32_t Kind = C.ReadBB();
    if (Kind == 1) {
      TkvDXFXRecord* X = NewEntity<TkvDXFXRecord>();
      // The map gets the record before it is filled, so it already holds it if a later read
      // raises. The three numbers are all kept as doubles under their own codes.
      Diffuse.SetXrecord(X);
      X->GetData()->AddDouble(277, C.ReadRC(), 1040);
      ReadColor(C, *Diffuse.GetNormal1());
      ReadColor(C, *Diffuse.GetNormal2());
      X->GetData()->AddDouble(466, C.ReadBD(), 1040);
      X->GetData()->AddDouble(467, C.ReadBD(), 1040);
    } else if (Kind == 2) {
      ReadColor(C, *Diffuse.GetBleed());
      ReadColor(C, *Diffuse.GetIndirectDump());
      Diffuse.SetReflectanceScale(C.ReadBD());
      Diffuse.SetTransmittanceScale(C.ReadBD());
      Diffuse.SetLuminance(C.ReadBD());
    }
  }
  TkvSpecularMaterialMap& Specular = *M->GetSpecular();
  ReadColor(C, *Specular.GetMaterialColor());
  ReadMap(C, Specular);
  // The order is the record's: the gloss follows its map, while the opacity percentage and the
  // refraction index come before theirs.
  Specular.SetGloss(C.ReadBD());
  ReadMap(C, *M->GetReflection());
  M->GetOpacity()->SetPercent(C.ReadBD());
  ReadMap(C, *M->GetOpacity());
  ReadMap(C, *M->GetBump());
  M->GetRefraction()->SetIndex(C.ReadBD());
  ReadMap(C, *M->GetRefraction());
}
