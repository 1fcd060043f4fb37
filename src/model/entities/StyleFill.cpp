/*
 * Holds the fills that styles refer to: gradients made of color stops and patterns made of owned
 * entities. A fill may reference another of its kind, and a gradient without stops borrows them
 * along that chain. Stops are normalized to percent before their positions are handed out as
 * fractions. A pattern loads its entities to learn their box, then offers the tile rectangle and
 * the scale and offset that fit its content into a tile.
 */
#include "model/entities/StyleFill.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/kvConsts.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvLists.h"
#include "model/DXFEntityDocument.h"
#include "model/kvEntitySupportGeometry.h"

TkvCADStyleFill::~TkvCADStyleFill() = default;

std::unique_ptr<TkvCADStyleFill> TkvCADStyleFill::NewInstance() const {
  return std::make_unique<TkvCADStyleFill>();
}

void TkvCADStyleFill::Assign(const TkvCADStyleFill& AObj) {
  if (&AObj == this) return;
  FFlags = AObj.FFlags;
  FRef = nullptr;
  SetHRef(AObj.FRef);
  SetTransform(AObj.GetTransform());
  FValues = AObj.FValues;
}

TFMatrix TkvCADStyleFill::GetTransform() const {
  return FTransform ? *FTransform : IdentityMatrix;
}

void TkvCADStyleFill::SetTransform(const TFMatrix& Value) {
  // The identity is stored as no matrix at all, and GetTransform turns that back into the
  // identity.
  if (Value == IdentityMatrix)
    FTransform.reset();
  else if (FTransform)
    *FTransform = Value;
  else
    FTransform = std::make_unique<TFMatrix>(Value);
}

// ---- gradient ----

std::unique_ptr<TkvCADStyleFill> TkvCADStyleGradient::NewInstance() const {
  return std::make_unique<TkvCADStyleGradient>();
}

void TkvCADStyleGradient::SetHRef(TkvCADStyleFill* Value) {
  // A fill of another kind becomes null, so the chain of references holds gradients only.
  FRef = dynamic_cast<TkvCADStyleGradient*>(Value);
}

void TkvCADStyleGradient::Assign(const TkvCADStyleFill& AObj) {
  TkvCADStyleFill::Assign(AObj);
  if (auto* G = dynamic_cast<const TkvCADStyleGradient*>(&AObj); G && G != this) FStops = G->FStops;
}

TkvStyleGradSpreadMethod TkvCADStyleGradient::GetSpreadMethod() const {
  // With both bits set neither case matches and the result is pad; the setter leaves at most one
  // of them set.
  switch (FFlags & (cReflect | cRepeat)) {
  case cReflect:
    return smReflect;
  case cRepeat:
    return smRepeat;
  default:
    return smPad;
  }
}

void TkvCADStyleGradient::SetSpreadMethod(TkvStyleGradSpreadMethod Value) {
  SetFlag(cReflect, Value == smReflect);
  SetFlag(cRepeat, Value == smRepeat);
}

void TkvCADStyleGradient::AddStops(int32_t AColor, double AOffset) {
  FStops.push_back({AColor, float(AOffset)});
}

const std::vector<TkvCADStyleGradient::TStop>* TkvCADStyleGradient::GetEffectiveStops() const {
  // Remembers the gradients visited, so a loop such as A to B to A ends with null. The result
  // points into the gradient that owns the stops and is good only until those stops change.
  std::unordered_set<const TkvCADStyleGradient*> Seen;
  for (auto* G = this; G && Seen.insert(G).second;
       G = dynamic_cast<const TkvCADStyleGradient*>(G->FRef))
    if (!G->FStops.empty()) return &G->FStops;
  return nullptr;
}

bool TkvCADStyleGradient::HasStops() const {
  return GetEffectiveStops() != nullptr; // a stop is two values
}

void TkvCADStyleGradient::GetPositionColors(TkvSingleList& APos, TkvIntegerList& AColor) const {
  // Without stops both lists stay untouched, not emptied.
  if (!HasStops()) return;
  const std::vector<TStop>& S = *GetEffectiveStops();
  const int32_t N = int32_t(S.size());
  APos.SetCount(N);
  AColor.SetCount(N);
  for (int32_t I = 0; I < N; ++I) {
    APos.SetItem(I, S[size_t(I)].Offset * 0.01f);
    // For a non-linear gradient the colors run backwards while the positions keep their order: red
    // at 0 and blue at 100 give positions 0 and 1 with blue first.
    AColor.SetItem(I, S[size_t(GetLinear() ? I : N - 1 - I)].Color);
  }
}

void TkvCADStyleGradient::CheckParams() {
  if (FStops.size() < 2) return;
  // Exchange sort: a stop moves only past strictly smaller offsets, as the files expect.
  for (size_t I = 0; I < FStops.size(); ++I)
    for (size_t J = I + 1; J < FStops.size(); ++J)
      if (FStops[J].Offset < FStops[I].Offset) std::swap(FStops[I], FStops[J]);
  // Relies on the sort, which puts the largest offset last. Below 10 the offsets are taken as
  // fractions: 0.2 and 0.8 become 20 and 80, and end stops at 0 and 100 then repeat the outer
  // colors. A second run finds 100 at the end and changes nothing.
  const bool Percent = FStops.back().Offset >= 10;
  for (TStop& S : FStops)
    S.Offset = std::clamp(Percent ? S.Offset : S.Offset * 100.0f, 0.0f, 100.0f);
  if (FStops.front().Offset > 0) FStops.insert(FStops.begin(), {FStops.front().Color, 0.0f});
  if (FStops.back().Offset < 100) FStops.push_back({FStops.back().Color, 100.0f});
}

// ---- pattern ----

TkvCADStylePattern::~TkvCADStylePattern() = default;

std::unique_ptr<TkvCADStyleFill> TkvCADStylePattern::NewInstance() const {
  return std::make_unique<TkvCADStylePattern>();
}

void TkvCADStylePattern::SetHRef(TkvCADStyleFill* Value) {
  FRef = dynamic_cast<TkvCADStylePattern*>(Value);
}

void TkvCADStylePattern::Assign(const TkvCADStyleFill& AObj) {
  TkvCADStyleFill::Assign(AObj);
  auto* P = dynamic_cast<const TkvCADStylePattern*>(&AObj);
  if (!P || P == this) return;
  FEntities.clear();
  for (const TkvEntityPtr<>& E : P->FEntities) {
    // Each entity is cloned through its own class, so the two patterns never share one; a class
    // that creates nothing is skipped.
    TkvEntityPtr<> Copy(E->GetClass().Create());
    if (!Copy) continue;
    Copy->AssignEntity(E.get());
    FEntities.push_back(std::move(Copy));
  }
}

void TkvCADStylePattern::AddEntity(TkvEntityPtr<> AEntity) {
  if (AEntity) FEntities.push_back(std::move(AEntity));
}

std::vector<TkvDXFEntity*> TkvCADStylePattern::GetEntities() const {
  // The pointers are borrowed; the pattern keeps ownership.
  std::vector<TkvDXFEntity*> R;
  R.reserve(FEntities.size());
  for (const TkvEntityPtr<>& E : FEntities)
    R.push_back(E.get());
  return R;
}

void TkvCADStylePattern::Loaded(TkvDXFConverter* AConverter) {
  FBox = BadFRect;
  for (const TkvEntityPtr<>& E : FEntities) {
    if (AConverter)
      kvDoc::Loads(AConverter, E.get());
    else
      E->Loaded(nullptr);
    // Asked for only after loading, since an entity may compute its box while it loads.
    ExpandBoxByRect(FBox, E->GetBox());
  }
}

void TkvCADStylePattern::Iterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                                 const TkvCADEntityProc& FinishProc) {
  for (const TkvEntityPtr<>& E : FEntities)
    E->DoIterate(AConverter, Proc, FinishProc);
}

TFPoint TkvCADStylePattern::GetContainerSize() const {
  if (IsBadFRect(FBox)) return {};
  return {FBox.Right - FBox.Left, FBox.Top - FBox.Bottom, 0};
}

void TkvCADStylePattern::SetViewBox(const TkvViewBox& Value) {
  // A size of zero or less removes the view box, so GetContentMap can divide by its width and
  // height.
  if (Value.Width > 0 && Value.Height > 0)
    FViewBox = std::make_unique<TkvViewBox>(Value);
  else
    FViewBox.reset();
}

TkvViewBox TkvCADStylePattern::GetViewBox() const {
  return FViewBox ? *FViewBox : TkvViewBox{};
}

TFRect TkvCADStylePattern::GetContainerBox() const {
  if (!FViewBox) return FBox;
  const TkvViewBox& V = *FViewBox;
  // Top is the larger Y.
  return {V.X, V.Y + V.Height, 0, V.X + V.Width, V.Y, 0};
}

TFRect TkvCADStylePattern::GetTileRect(const TFRect& AFillBox) const {
  double X = GetX1(), Y = GetY1(), W = GetWidth(), H = GetHeight();
  // Here the four values are percentages of the filled box: for a box 200 wide starting at 50, X =
  // 10 and width 25 give a tile from 70 to 120.
  if (GetUnits() == sfObjectBoundingBox) {
    const double BW = AFillBox.Right - AFillBox.Left, BH = AFillBox.Top - AFillBox.Bottom;
    X = AFillBox.Left + X * BW / 100;
    Y = AFillBox.Bottom + Y * BH / 100;
    W = W * BW / 100;
    H = H * BH / 100;
  }
  return {X, Y + H, 0, X + W, Y, 0};
}

TkvCADStylePattern::TContentMap TkvCADStylePattern::GetContentMap(double ATileWidth,
                                                                  double ATileHeight,
                                                                  double ABoxWidth,
                                                                  double ABoxHeight) const {
  // Content maps to the tile as x * SX + DX, and likewise for Y.
  TContentMap M;
  if (FViewBox) {
    const TkvViewBox& V = *FViewBox;
    M.SX = ATileWidth / V.Width;
    M.SY = ATileHeight / V.Height;
    // Modes: 0 stretches; 1 to 9 align x min, mid, max within y min, mid, max; 10 more slices.
    const int Align = V.Mode % 10;
    double AX = 0, AY = 0;
    if (Align != 0) {
      // One scale for both axes keeps proportions: the smaller shows everything, the larger fills
      // the tile. For a 100 by 50 view box at the origin in a 200 by 200 tile, mode 5 gives scale
      // 2 and DY = 50, while mode 15 gives scale 4 and DX = -100.
      M.SX = M.SY = V.Mode >= 10 ? std::max(M.SX, M.SY) : std::min(M.SX, M.SY);
      AX = 0.5 * ((Align - 1) % 3);
      AY = 0.5 * ((Align - 1) / 3);
    }
    M.DX = -V.X * M.SX + AX * (ATileWidth - V.Width * M.SX);
    M.DY = -V.Y * M.SY + AY * (ATileHeight - V.Height * M.SY);
  } else if (GetContentUnits() == sfObjectBoundingBox) {
    // Content is given in fractions of the filled box, so its size is the scale.
    M.SX = ABoxWidth;
    M.SY = ABoxHeight;
  }
  return M;
}

TFRect TkvCADStylePattern::TileContentBox(const TContentMap& AMap, double ATileWidth,
                                          double ATileHeight) {
  // The inverse of the content map applied to the tile's edges; both scales must be nonzero. The
  // mode 5 example yields X from 0 to 100 and Y from -25 to 75.
  return {-AMap.DX / AMap.SX,
          (ATileHeight - AMap.DY) / AMap.SY,
          0,
          (ATileWidth - AMap.DX) / AMap.SX,
          -AMap.DY / AMap.SY,
          0};
}
