/*
 * Builds and copies the value objects of a material. Init makes each map with NewMaterialMap,
 * which constructs it and then lets a virtual factory choose the class of its colours. Copying
 * runs down the same tree: AssignEntity hands each map to its Assign, a derived map takes its
 * extra fields and passes the source on, and the base map copies the common part with its mapper
 * and colour. A source of an unsuitable class ends in the root Assign, which throws.
 */
#include "model/entities/Material.h"

#include "foundation/kvHeadVars.h"
#include "model/entities/DocumentObjects.h"
#include "platform/Exception.h"

// The end of the chain for a source no override accepts. ClassName is virtual, so the text names
// the real classes: a mapper given a stored colour reports "Cannot assign a TkvMaterialColor to a
// TkvMaterialMapper".
void TkvMaterialPersistent::Assign(const TkvMaterialPersistent& Source) {
  throw EConvertError("Cannot assign a " + std::string(Source.ClassName()) + " to a " +
                      std::string(ClassName()));
}

// ---- mapper ----

void TkvMaterialMapper::Assign(const TkvMaterialPersistent& Source) {
  auto* S = dynamic_cast<const TkvMaterialMapper*>(&Source);
  if (!S) return TkvMaterialPersistent::Assign(Source);
  FTransform = S->FTransform;
  FAutoTransform = S->FAutoTransform;
  FProjection = S->FProjection;
  FTiling = S->FTiling;
}

float TkvMaterialMapper::GetMatrix(int32_t I, int32_t J) const {
  if (I < 0 || I > 3 || J < 0 || J > 3) return 0;
  return FTransform.V[I][J];
}

void TkvMaterialMapper::SetMatrix(int32_t I, int32_t J, float Value) {
  if (I < 0 || I > 3 || J < 0 || J > 3) return;
  FTransform.V[I][J] = Value;
}

// ---- colours ----

void TkvCustomMaterialColor::Assign(const TkvMaterialPersistent& Source) {
  auto* S = dynamic_cast<const TkvCustomMaterialColor*>(&Source);
  if (!S) return TkvMaterialPersistent::Assign(Source);
  // Copying goes through the virtual accessors, so the two classes mix. A constant target drops
  // the values, while a TkvMaterialColor given a constant source receives the default colour,
  // factor 1 and method 0.
  SetColor(S->GetColor());
  SetFactor(S->GetFactor());
  SetMethod(S->GetMethod());
}

// Looks the default up at every call, whereas TkvMaterialColor copies it once, at construction.
TkvColorCAD TkvCustomMaterialColor::GetColor() const {
  return DefaultHeadVarStruct.CEColor;
}

TkvMaterialColor::TkvMaterialColor() : FColor(DefaultHeadVarStruct.CEColor) {}

// ---- maps ----

TkvMaterialMap::TkvMaterialMap()
    : FMapper(std::make_unique<TkvMaterialMapper>()),
      FXrecordItem(std::make_unique<TkvTableItem>()) {}

TkvMaterialMap::~TkvMaterialMap() {
  FMapper.reset();
  FMaterialColor.reset();
  // The destructor body runs before the members go, so the link still exists here and can let go
  // of the xrecord.
  if (FXrecordItem) FXrecordItem->SetItem(nullptr);
}

// Cannot move into the constructor: a virtual call there would reach this class's factory and not
// the derived one. Until Init has run the colour is null, and SetMaterialColor would dereference
// it.
void TkvMaterialMap::Init() {
  FMaterialColor = CreateMaterialColor();
}

std::unique_ptr<TkvCustomMaterialColor> TkvMaterialMap::CreateMaterialColor() {
  return std::make_unique<TkvCustomMaterialColor>();
}

void TkvMaterialMap::Assign(const TkvMaterialPersistent& Source) {
  auto* S = dynamic_cast<const TkvMaterialMap*>(&Source);
  if (!S) return TkvMaterialPersistent::Assign(Source);
  if (S == this) return;
  FBlend = S->FBlend;
  FFileName = S->FFileName;
  FMapSource = S->FMapSource;
  FMapper->Assign(*S->FMapper);
  // Each side keeps its own colour class. Assigning a reflection map to an ambient one therefore
  // resets the ambient colour to the defaults, and the opposite direction leaves the reflection
  // colour as it was.
  if (FMaterialColor && S->FMaterialColor) FMaterialColor->Assign(*S->FMaterialColor);
  SetXrecord(S->GetXrecord());
}

TkvDXFXRecord* TkvMaterialMap::GetXrecord() const {
  // Null when the link is empty and also when it holds an item of another class.
  return FXrecordItem ? dynamic_cast<TkvDXFXRecord*>(FXrecordItem->GetItem()) : nullptr;
}

void TkvMaterialMap::SetXrecord(TkvDXFXRecord* Value) {
  if (FXrecordItem) FXrecordItem->SetItem(Value);
}

std::unique_ptr<TkvCustomMaterialColor> TkvColoredMaterialMap::CreateMaterialColor() {
  return std::make_unique<TkvMaterialColor>();
}

void TkvDiffuseMaterialMap::Init() {
  // The inherited Init makes the main colour; the four made below come from the same factory, so
  // they keep what is written too.
  TkvColoredMaterialMap::Init();
  FBleed = CreateMaterialColor();
  FIndirectDump = CreateMaterialColor();
  FNormal1 = CreateMaterialColor();
  FNormal2 = CreateMaterialColor();
}

void TkvDiffuseMaterialMap::Assign(const TkvMaterialPersistent& Source) {
  // The extra fields are taken only from another diffuse map; any other map supplies just the
  // common part below. A source that is no map fails this cast, so nothing has changed when the
  // base throws.
  if (auto* S = dynamic_cast<const TkvDiffuseMaterialMap*>(&Source); S && S != this) {
    FBleed->Assign(*S->FBleed);
    FIndirectDump->Assign(*S->FIndirectDump);
    FNormal1->Assign(*S->FNormal1);
    FNormal2->Assign(*S->FNormal2);
    FReflectanceScale = S->FReflectanceScale;
    FLuminance = S->FLuminance;
    FTransmittanceScale = S->FTransmittanceScale;
  }
  TkvColoredMaterialMap::Assign(Source);
}

void TkvSpecularMaterialMap::Assign(const TkvMaterialPersistent& Source) {
  // No self test is needed for a single number; the base Assign makes its own.
  if (auto* S = dynamic_cast<const TkvSpecularMaterialMap*>(&Source)) FGloss = S->FGloss;
  TkvColoredMaterialMap::Assign(Source);
}

void TkvOpacityMaterialMap::Assign(const TkvMaterialPersistent& Source) {
  if (auto* S = dynamic_cast<const TkvOpacityMaterialMap*>(&Source)) FPercent = S->FPercent;
  TkvMaterialMap::Assign(Source);
}

void TkvRefractionMaterialMap::Assign(const TkvMaterialPersistent& Source) {
  if (auto* S = dynamic_cast<const TkvRefractionMaterialMap*>(&Source)) FIndex = S->FIndex;
  TkvMaterialMap::Assign(Source);
}

// ---- TkvDXFMaterial ----

KV_ENTITY_CLASS_IMPL(TkvDXFMaterial, TkvDXFOwneredItem)

void TkvDXFMaterial::Init() {
  TkvDXFOwneredItem::Init();
  // Creation through NewMaterialMap matters: a map made by its constructor alone would have no
  // colours to copy into.
  FAmbient = NewMaterialMap<TkvAmbientMaterialMap>();
  FDiffuse = NewMaterialMap<TkvDiffuseMaterialMap>();
  FSpecular = NewMaterialMap<TkvSpecularMaterialMap>();
  FReflection = NewMaterialMap<TkvReflectionMaterialMap>();
  FOpacity = NewMaterialMap<TkvOpacityMaterialMap>();
  FBump = NewMaterialMap<TkvBumpMaterialMap>();
  FRefraction = NewMaterialMap<TkvRefractionMaterialMap>();
}

// Afterwards the map getters return null and the map setters must not be called until Init has
// made the maps again.
void TkvDXFMaterial::FreeOwnedData() {
  TkvDXFOwneredItem::FreeOwnedData();
  FAmbient.reset();
  FDiffuse.reset();
  FSpecular.reset();
  FReflection.reset();
  FOpacity.reset();
  FBump.reset();
  FRefraction.reset();
}

void TkvDXFMaterial::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFOwneredItem::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFMaterial*>(Source);
  // FAmbient stands for all seven maps, because Init makes them and FreeOwnedData drops them
  // together. Source and target maps have the same class in each pair below, so the class check in
  // Assign succeeds.
  if (!S || S == this || !S->FAmbient || !FAmbient) return;
  FAmbient->Assign(*S->FAmbient);
  FDiffuse->Assign(*S->FDiffuse);
  FSpecular->Assign(*S->FSpecular);
  FReflection->Assign(*S->FReflection);
  FOpacity->Assign(*S->FOpacity);
  FBump->Assign(*S->FBump);
  FRefraction->Assign(*S->FRefraction);
}
