// The colour, layer and line weight an entity draws with.
#include "model/kvEntitySupportResolve.h"

#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/Insert.h"

namespace {

// Insert chains come from walks and are short; the cap only stops a corrupt cycle.
constexpr int32_t cMaxInsertDepth = 4096;

// A missing layer is not layer "0", so a negated test is true for nullptr as well; callers check
// the pointer first.
bool IsLayerZero(const TkvDXFLayer* L) {
  return L && L->NameView() == "0";
}

} // namespace

// The host layer replaces the entity's own before the test for "0", so inside an insert it is the
// host layer's name that decides whether the insert's layer takes over.
TkvDXFLayer* GetEntityRealLayer(const TkvDXFEntity* AEntity, const TkvDXFInsert* AInsert) {
  if (!AEntity) return nullptr;
  TkvDXFLayer* L = AEntity->GetLayer();
  if (L)
    if (TkvDXFLayer* H = L->GetHostLayer()) L = H;
  if (!AInsert) return L;
  if (L && !IsLayerZero(L)) return L;
  return AInsert->RealLayer();
}

namespace {

// ARealLayer() gives GetEntityRealLayer(AEntity, AInsert), asked at most once.
template <class TRealLayer>
TColor RealColor(const TkvDXFEntity* AEntity, const TkvDXFInsert* AInsert,
                 TRealLayer&& ARealLayer) {
  if (!AEntity) return ColorSentinelDefault;
  TColor C = AEntity->GetColor();
  if (int32_t(C) < 0) return C;
  auto Unresolved = [&C] { return C == ColorSentinelByLayer || C == ColorSentinelByBlock; };
  TkvDXFLayer* L;
  if (AInsert && Unresolved()) {
    L = ARealLayer();
    if (!L) return C;
    if (C == ColorSentinelByLayer && !IsLayerZero(L)) C = L->GetColor();
    // Layer "0" inside a block stands for the layer of the insert, so by-layer on it needs the
    // insert chain just as by-block does.
    if (C == ColorSentinelByBlock || (C == ColorSentinelByLayer && IsLayerZero(L))) {
      TkvDXFLayer* E = nullptr;
      int32_t Depth = 0;
      for (const TkvDXFInsert* I = AInsert; I && Depth < cMaxInsertDepth;
           I = I->GetOwnerInsert(), ++Depth) {
        // By-block is handled before by-layer because the insert's colour may itself be by-layer,
        // which the same pass then resolves. For example, a by-block entity in a by-layer insert
        // on layer "A" takes the colour of "A" and the walk ends.
        if (C == ColorSentinelByBlock) C = I->GetColor();
        E = GetEntityRealLayer(I, nullptr);
        if (C == ColorSentinelByLayer && E && !IsLayerZero(E)) C = E->GetColor();
        if (!Unresolved()) break;
        // An insert that is its own owner ends the walk at once instead of running up to the depth
        // cap.
        if (I->GetOwnerInsert() == I) break;
      }
      // Still by-layer here means the last insert visited gave no colour of its own, as when it
      // lies on layer "0"; that layer's colour then applies.
      if (C == ColorSentinelByLayer && E) C = E->GetColor();
    }
  } else {
    L = AEntity->GetLayer();
    if (!L) C = ColorSentinelDefault;
  }
  if (C == ColorSentinelByLayer && L) C = L->GetColor();
  if (Unresolved()) C = ColorSentinelDefault;
  return C;
}

} // namespace

// The layer is passed as a lambda, so an entity with an explicit colour costs no layer lookup.
TColor GetEntityRealColor(const TkvDXFEntity* AEntity, const TkvDXFInsert* AInsert) {
  return RealColor(AEntity, AInsert, [&] { return GetEntityRealLayer(AEntity, AInsert); });
}

TColor GetEntityRealColorOn(const TkvDXFEntity* AEntity, const TkvDXFInsert* AInsert,
                            TkvDXFLayer* ARealLayer) {
  return RealColor(AEntity, AInsert, [ARealLayer] { return ARealLayer; });
}

// Weights of 0 and above are final. Of the negative ones, -1 is by-layer and -2 is by-block;
// anything lower ends as 0.
double GetEntityRealLineWeight(const TkvDXFEntity* AEntity, const TkvDXFInsert* AInsert) {
  if (!AEntity || !AEntity->UsesLineWeight()) return 0;
  double W = AEntity->GetLineWeight();
  if (W >= 0) return W;
  if (W < -2) W = 0;
  const TkvDXFLayer* L = AEntity->GetLayer();
  // Without a layer nothing resolves a by-layer or by-block weight: draw with the default.
  if (!L) return W < 0 ? 0 : W;
  // Fractional negatives such as -0.5 or -1.5 are treated as by-layer, so the exact comparisons
  // below meet only -1, -2 or a weight that is settled.
  if (W < 0 && W != -2) W = -1;
  if (W == -1 && !IsLayerZero(L)) W = L->GetLineWeight();
  if ((W == -1 || W == -2) && AInsert) {
    if (W == -1 && !IsLayerZero(L)) {
      W = L->GetLineWeight();
    } else {
      int32_t Depth = 0;
      for (const TkvDXFInsert* I = AInsert; I && Depth < cMaxInsertDepth;
           I = I->GetOwnerInsert(), ++Depth) {
        if (W == -2) {
          W = I->GetLineWeight();
        } else {
          const TkvDXFLayer* IL = I->GetLayer();
          if (IL && !IsLayerZero(IL)) W = IL->GetLineWeight();
        }
        // Any other value stops the walk, including a negative one such as -3 from an insert or
        // its layer, which becomes 0 at the end.
        if (W != -1 && W != -2) break;
        if (I->GetOwnerInsert() == I) break;
      }
    }
  }
  // By-layer is still open for an entity on layer "0" at the top level, or when no insert in the
  // chain settled it; the weight of the entity's own layer is the last resort.
  if (W == -1) W = L->GetLineWeight();
  if (W < 0) W = 0; // -1, -2, -3 and any other sentinel left
  return W;
}
