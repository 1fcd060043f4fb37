/*
 * Places a block through a reference: it links the insert to a block record, keeps the attribute
 * values, builds the matrix and the box, and walks the block's contents. The record may start as a
 * placeholder; loading resolves it, loads the block when needed and only then derives matrix and
 * box from it. Setters that change the placement carry the attributes along where needed and clear
 * cMatrixReady, so a matrix built ahead is not kept; the new one comes with the next load. A walk
 * multiplies the matrix into the shared walk record, visits the block, then the attributes, and
 * puts the record back.
 */
#include "model/entities/Insert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/kvFunction.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/entities/Attrib.h"
#include "model/kvIterate.h"
#include "model/kvWalkState.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"

KV_ENTITY_CLASS_IMPL(TkvDXFInsert, TkvDXFCustomVertex)

namespace {

TkvDXFEntity* AsEntity(void* P) {
  return static_cast<TkvDXFEntity*>(P);
}

// Blocks whose on-demand load runs on this thread: a block that reaches itself through its own
// inserts is not loaded a second time.
thread_local std::vector<const TkvDXFEntity*> BlocksLoading;

void LoadBlockOnDemand(TkvDXFConverter* AConverter, TkvDXFBlock* ABlock) {
  if (!ABlock || ABlock->GetIsLoaded()) return;
  if (std::find(BlocksLoading.begin(), BlocksLoading.end(), ABlock) != BlocksLoading.end()) return;
  BlocksLoading.push_back(ABlock);
  // Pops on every way out, exceptions included. Nested loads finish before this one, so the last
  // entry is then ABlock again.
  struct Pop {
    ~Pop() { BlocksLoading.pop_back(); }
  } PopGuard;
  // A handler that answers true stands in for the normal load, which is then skipped.
  if (kvDoc::CallOnLoad(AConverter, ABlock)) return;
  if (AConverter)
    kvDoc::Loads(AConverter, ABlock);
  else
    ABlock->Loaded(nullptr);
}

// The insert whose walk has put ABlock's contents on the walk stack, when any: walking the
// block again from inside would never end.
bool IsBlockOnWalkStack(const TkvDXFInsert* AInsert, const TkvDXFBlock* ABlock) {
  int32_t Depth = 0;
  for (const TkvDXFInsert* I = AInsert; I; I = I->GetOwnerInsert()) {
    // More than 4096 inserts in the chain count as a repetition too, which also ends a chain of
    // owners that closes on itself. The caller then leaves the block's contents out.
    if (I->GetBlock() == ABlock || ++Depth > 4096) return true;
  }
  return false;
}

void MovePoint(TFPoint& P, const TFPoint& D) {
  P.X += D.X;
  P.Y += D.Y;
  P.Z += D.Z;
}

// Turns P about C in the XY plane by the angle with sine S and cosine Co, counter-clockwise, and
// keeps Z. With P (3, 1), C (1, 1) and 90 degrees, X = 2 and Y = 0 give (1, 3).
TFPoint RotateAbout(const TFPoint& P, const TFPoint& C, double S, double Co) {
  const double X = P.X - C.X, Y = P.Y - C.Y;
  return {Co * X - S * Y + C.X, S * X + Co * Y + C.Y, P.Z};
}

} // namespace

TkvDXFInsert::TkvDXFInsert() = default;

TkvDXFInsert::~TkvDXFInsert() = default;

// Keeps an attribute's owner in step with its place in the list, so the methods that change the
// list need not set it. Any notification other than lnAdded counts as leaving the list.
void TkvDXFInsert::AttribsNotify(void* P, TListNotification A) {
  TkvDXFEntity* E = AsEntity(P);
  if (!E) return;
  if (A == lnAdded) {
    ChildNotify(E, A);
    E->SetOwner(this);
  } else {
    E->SetOwner(nullptr);
    ChildNotify(E, A);
  }
}

// ---- block and record ----

TkvDXFBlock* TkvDXFInsert::GetBlock() const {
  auto* R = EntityCast<TkvDXFBlockRecord>(FBlockRecord);
  return R ? R->GetBlock() : nullptr;
}

TkvDXFEntity* TkvDXFInsert::GetInsertBlock() const {
  return GetBlock();
}

void TkvDXFInsert::SetBlock(TkvDXFEntity* Value) {
  if (auto* B = EntityCast<TkvDXFBlock>(Value))
    SetBlockRecord(B->GetBlockRecord());
  else
    SetBlockRecord(Value);
}

void TkvDXFInsert::SetBlockRecord(TkvDXFEntity* Value) {
  if (Value == FBlockRecord) return;
  SetClassBit(cMatrixReady, false);
  // GetBlock reads through FBlockRecord, so the old block must drop this insert before the field
  // changes and the new one can list it only afterwards. With a placeholder GetBlock gives
  // nullptr, and no block counts the reference until the link is resolved.
  if (TkvDXFBlock* Old = GetBlock()) Old->RemoveReferenceOf(this);
  FBlockRecord = Value;
  if (TkvDXFBlock* New = GetBlock()) New->AddReference(this);
}

void TkvDXFInsert::ResolveBlockRecord(TkvDXFConverter* AConverter) {
  // Only a placeholder is worked on, so repeated calls cost nothing once the record is real.
  if (!FBlockRecord || !FBlockRecord->IsLinkObject() || !AConverter) return;
  // A document built without a reader has no record table; its blocks section answers then.
  TkvDXFGroup* Table = kvDoc::GetSection(AConverter, csBlockRecords);
  if (!Table) Table = kvDoc::GetSection(AConverter, csBlocks);
  if (!Table) return;
  TkvDXFEntity* Found = nullptr;
  try {
    Found = FBlockRecord->AsLinkObject()->GetObject(Table);
  } catch (const EListError&) {
    Found = nullptr; // an index beyond the table resolves to nothing
  }
  // The blocks section yields a block instead of a record; the insert keeps the block's record in
  // both cases.
  if (auto* B = dynamic_cast<TkvDXFBlock*>(Found)) Found = B->GetBlockRecord();
  // When nothing was found, this replaces the placeholder with nullptr, so the link is not tried
  // again later.
  SetBlockRecord(dynamic_cast<TkvDXFBlockRecord*>(Found));
}

TkvDXFBlock* TkvDXFInsert::FindBlock(TkvDXFConverter* AConverter, const std::string& AName) {
  return kvDoc::BlockByName(AConverter, AName);
}

std::string TkvDXFInsert::GetName() const {
  if (TkvDXFBlock* B = GetBlock()) return B->GetName();
  // Before the link is resolved the name comes from the placeholder: directly for a link by name,
  // by a lookup in the table for a link by handle. The placeholder itself stays in place.
  if (!FBlockRecord || !FBlockRecord->IsLinkObject()) return {};
  TkvLinkObject* L = FBlockRecord->AsLinkObject();
  if (L->GetLinkType() == lodtName) return L->GetName();
  if (L->GetLinkType() == lodtHandle) {
    TkvDXFConverter* Conv = GetConverter();
    TkvDXFGroup* Table = kvDoc::GetSection(Conv, csBlockRecords);
    if (!Table && Conv) Table = kvDoc::GetSection(Conv, csBlocks);
    if (Table && Table->GetCount() > 0)
      if (TkvDXFEntity* E = L->GetObject(Table)) return E->GetName();
  }
  return {};
}

TFPoint TkvDXFInsert::GetBlockOffset() const {
  TkvDXFBlock* B = GetBlock();
  if (!B) return {};
  TFPoint P = B->GetOffset();
  // An xref block sits at the referenced drawing's insertion base.
  if (B->IsBlockByXRef() && B->GetXref())
    if (TkvDXFConverter* D = B->GetXref()->GetXRefDocument()) {
      // Both points are added: a block offset of (10, 0, 0) and an insertion base of (5, 5, 0)
      // give (15, 5, 0), which BuildMatrix then subtracts.
      const TFPoint& Base = kvDoc::GetHeadVarStruct(D)->InsBase;
      P = {P.X + Base.X, P.Y + Base.Y, P.Z + Base.Z};
    }
  return P;
}

// ---- attributes ----

int32_t TkvDXFInsert::GetCount() const {
  return FAttribs ? FAttribs->GetCount() : 0;
}

TkvDXFEntity* TkvDXFInsert::GetEntity(int32_t AIndex) const {
  return FAttribs ? AsEntity(FAttribs->GetItem(AIndex)) : nullptr;
}

void TkvDXFInsert::SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) {
  if (FAttribs && GetEntity(AIndex) != AEntity) FAttribs->SetItem(AIndex, AEntity);
}

bool TkvDXFInsert::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  // A refused entity remains with AEntity; the list never holds anything but attributes through
  // this way in.
  if (!AEntity || AEntity->GetEntType() != ceAttrib) return false;
  // Most references have no attributes: the list is made for the first.
  if (!FAttribs)
    FAttribs = std::make_unique<TListNotify>(
        [this](void* P, TListNotification A) { AttribsNotify(P, A); });
  FAttribs->Insert(AIndex, AEntity.get());
  // Ownership is given up only once the list has the pointer, so an exception from Insert does not
  // lose the entity.
  AEntity.release();
  return true;
}

// Takes the attribute out without freeing it: the caller gets it and must free it or pass it on.
// The list's notification clears its owner.
TkvDXFEntity* TkvDXFInsert::DeleteEntity(int32_t AIndex) {
  if (!FAttribs) return nullptr;
  TkvDXFEntity* E = GetEntity(AIndex);
  FAttribs->Delete(AIndex);
  return E;
}

int32_t TkvDXFInsert::IndexOfEntity(const TkvDXFEntity* AEntity) const {
  return FAttribs ? FAttribs->IndexOf(const_cast<TkvDXFEntity*>(AEntity)) : -1;
}

bool TkvDXFInsert::HasAttribs() const {
  return FAttribs && FAttribs->GetCount() > 0;
}

TkvDXFAttrib* TkvDXFInsert::GetAttrib(int32_t AIndex) const {
  return dynamic_cast<TkvDXFAttrib*>(GetEntity(AIndex));
}

TkvDXFAttrib* TkvDXFInsert::Attrib(const std::string& S, TFPoint& P) const {
  for (int32_t I = 0; I < GetCount(); ++I)
    if (TkvDXFAttrib* A = GetAttrib(I); A && A->GetTag() == S) {
      P = A->GetPoint();
      return A;
    }
  return nullptr;
}

void TkvDXFInsert::AssignAttrib(TkvDXFAttrib* ADest, const TkvDXFAttrib* ASource) {
  ADest->AssignEntity(ASource);
}

void TkvDXFInsert::AssignAttribs(const TkvDXFInsert* ASource) {
  if (!ASource || ASource == this) return;
  for (int32_t I = 0; I < ASource->GetCount(); ++I) {
    const TkvDXFAttrib* S = ASource->GetAttrib(I);
    if (!S) continue;
    // Created from the source's own class, so that a class derived from TkvDXFAttrib is copied as
    // itself.
    TkvEntityPtr<> Copy(S->GetClass().Create());
    auto* A = dynamic_cast<TkvDXFAttrib*>(Copy.get());
    if (!A) continue;
    AssignAttrib(A, S);
    InsertEntity(GetCount(), std::move(Copy));
  }
  // Bit 0x01 says that attributes wait to be loaded; LoadReference clears it and loads them.
  const uint8_t F = GetInternalFlags();
  SetInternalFlags(HasAttribs() ? uint8_t(F | 0x01) : uint8_t(F & ~0x01));
}

void TkvDXFInsert::LoadAttribs(TkvDXFConverter* AConverter) {
  for (int32_t I = 0; I < GetCount(); ++I)
    GetEntity(I)->BindAndLoad(AConverter);
}

// Shifts by a difference, not to a position. The second point is moved only where an attribute has
// one, as otherwise it would be set by the move.
void TkvDXFInsert::MoveAttribs(const TFPoint& D) {
  for (int32_t I = 0; I < GetCount(); ++I) {
    TkvDXFAttrib* A = GetAttrib(I);
    if (!A) continue;
    TFPoint P = A->GetPoint();
    MovePoint(P, D);
    A->SetPoint(P);
    if (A->HasPoint1()) {
      TFPoint P1 = A->GetPoint1();
      MovePoint(P1, D);
      A->SetPoint1(P1);
    }
  }
}

void TkvDXFInsert::SetPoint(const TFPoint& Value) {
  SetClassBit(cMatrixReady, false);
  // The old point is needed before the base class stores the new one: going from (1, 1, 0) to (4,
  // 3, 0) moves the attributes by (3, 2, 0).
  const TFPoint Old = GetPoint();
  MoveAttribs({Value.X - Old.X, Value.Y - Old.Y, Value.Z - Old.Z});
  TkvDXFCustomVertex::SetPoint(Value);
}

void TkvDXFInsert::SetAngle(double Value) {
  if (!ReduceAngle(Value)) return;
  SetClassBit(cMatrixReady, false);
  // The attributes already stand at the old angle, so they turn by the difference only: from 30 to
  // 90 degrees that is 60. It has to be taken before FAngle is overwritten.
  const double D = Value - FAngle;
  FAngle = float(Value);
  if (GetCount() == 0) return; // no attributes to turn
  const double R = D * DegToRadFactor;
  const double S = std::sin(R), C = std::cos(R);
  const TFPoint Ins = GetPoint();
  for (int32_t I = 0; I < GetCount(); ++I) {
    TkvDXFAttrib* A = GetAttrib(I);
    if (!A) continue;
    A->SetPoint(RotateAbout(A->GetPoint(), Ins, S, C));
    if (A->HasPoint1()) A->SetPoint1(RotateAbout(A->GetPoint1(), Ins, S, C));
    // The text turns by the same difference as its points, which keeps any rotation the attribute
    // has relative to the insert.
    A->SetRotation(float(A->GetRotation() + D));
  }
}

void TkvDXFInsert::SetScale(const TFPoint& Value) {
  SetClassBit(cMatrixReady, false);
  if (HasAttribs()) {
    // An axis whose old factor is 0 has no ratio: the attributes keep that axis as it is.
    auto Ratio = [](double New, double Old) { return Old == 0 ? 1.0 : New / Old; };
    const double R[3] = {Ratio(Value.X, FScale.X), Ratio(Value.Y, FScale.Y),
                         Ratio(Value.Z, FScale.Z)};
    const TFPoint Ins = GetPoint();
    // Stretches the distance from the insertion point axis by axis: with the insertion point at X
    // 10, an attribute at X 12 and a ratio of 3, the new X is 16.
    auto ScalePoint = [&](TFPoint P) {
      for (int i = 0; i < 3; ++i)
        P[i] = Ins[i] + (P[i] - Ins[i]) * R[i];
      return P;
    };
    for (int32_t I = GetCount() - 1; I >= 0; --I) {
      TkvDXFAttrib* A = GetAttrib(I);
      if (!A) continue;
      const double H = A->GetHeight();
      A->SetHeight(H * R[1]);
      const double NewH = A->GetHeight();
      // The height follows the Y ratio, so the width factor is corrected for it and then takes the
      // X ratio. With height 2, factor 1 and ratios 3 and 2, the height becomes 4 and the factor 2
      // / 4 x 1 x 3 = 1.5; height times factor goes from 2 to 6, three times as wide. The height
      // is read back so that the correction uses what the attribute really holds.
      A->SetScale((NewH != 0 ? H / NewH : H) * A->GetScale() * R[0]);
      A->SetPoint(ScalePoint(A->GetPoint()));
      if (A->HasPoint1()) A->SetPoint1(ScalePoint(A->GetPoint1()));
    }
  }
  // Stored last, because the ratios above need the old factors.
  FScale = Value;
}

void TkvDXFInsert::SetExtrusion(const TFPoint& Value) {
  SetClassBit(cMatrixReady, false);
  // A zero vector has no direction and stands for the default extrusion.
  const TFPoint E = (Value.X == 0 && Value.Y == 0 && Value.Z == 0) ? DefaultExtrusion : Value;
  // Most references face the default way: only another direction takes the extra block.
  if (std::memcmp(&E, &DefaultExtrusion, sizeof(TFPoint)) != 0) {
    TkvEntityExtra& X = MakeExtra();
    X.Extrusion = E;
    X.HasExtrusion = true;
  } else if (TkvEntityExtra* X = Extra())
    X->HasExtrusion = false;
}

// ---- matrix, box, load ----

void TkvDXFInsert::ResetMatrix() {
  FMatrix.Set(IdentityMatrix);
}

void TkvDXFInsert::BuildMatrix() {
  // The block's base point is negated so that it lands on the insertion point, with scale and
  // rotation acting about it.
  const TFPoint B = GetBlockOffset();
  FMatrix.Set(BuildInsertMatrix(IdentityMatrix, {-B.X, -B.Y, -B.Z}, FScale, GetExtrusion(), FAngle,
                                GetPoint()));
}

bool TkvDXFInsert::PrepareMatrix() {
  // Cleared first, so that each refusal below leaves the matrix to be built by Loaded.
  SetClassBit(cMatrixReady, false);
  // The exact class is compared: derived inserts may place their block in their own way and are
  // left out.
  if (&GetClass() != &StaticClass()) return false;
  const TkvDXFBlock* B = GetBlock();
  // The last condition mirrors PrepareBlock: with an empty block and no attributes the load
  // returns before it places anything, so a matrix would be of no use.
  if (!B || !B->GetIsLoaded() || B->IsBlockByXRef() || (B->GetCount() == 0 && !HasAttribs()))
    return false;
  BuildMatrix();
  SetClassBit(cMatrixReady, true);
  return true;
}

bool TkvDXFInsert::ExtractParamsFromMatrix2D(TFPoint& P, TFPoint& S, double& A) const {
  return ExtractInsertParams(FMatrix.Get(), P, S, A);
}

// Resolving comes first, since without a real record there is no block to load. An empty block
// still counts when the insert has attributes to show.
bool TkvDXFInsert::PrepareBlock(TkvDXFConverter* AConverter) {
  ResolveBlockRecord(AConverter);
  TkvDXFBlock* B = GetBlock();
  if (!B) return false;
  LoadBlockOnDemand(AConverter, B);
  return B->GetCount() > 0 || HasAttribs();
}

void TkvDXFInsert::Loaded(TkvDXFConverter* AConverter) {
  LoadReference(AConverter, true);
}

void TkvDXFInsert::LoadReference(TkvDXFConverter* AConverter, bool APlace) {
  // A matrix built ahead serves one load only: the bit is read here and cleared at once, so the
  // next load builds the matrix again.
  const bool Ready = ClassBit(cMatrixReady);
  SetClassBit(cMatrixReady, false);
  TkvDXFCustomVertex::Loaded(AConverter);
  // The box starts out as bad, so an insert with nothing to place reports no extent.
  GetBadRect(FBox);
  if (!PrepareBlock(AConverter)) return;
  if (APlace) {
    TkvDXFBlock* B = GetBlock();
    // The block's box is in block coordinates and is brought to the insert's place by the matrix.
    // A bad box is left untransformed, as its marker values would no longer be recognised.
    FBox = B->GetBox();
    if (!Ready) BuildMatrix();
    if (B->GetCount() > 0 && !IsBadFRect(FBox)) TransformBox(FBox, FMatrix.Get());
  }
  if (GetInternalFlags() & 0x01) {
    // Cleared before loading, so the attributes are loaded once for each time the bit is set.
    SetInternalFlags(uint8_t(GetInternalFlags() & ~0x01));
    LoadAttribs(AConverter);
  }
  // Attributes stand in the owner's coordinates, not the block's, so their boxes join after the
  // transformation. Those marked as not appearing do not enlarge the box.
  for (int32_t I = 0; APlace && I < GetCount(); ++I) {
    TkvDXFAttrib* A = GetAttrib(I);
    if (!A || A->GetNotAppear()) continue;
    const TFRect R = A->GetBox();
    if (IsBadFRect(R)) continue;
    ExpandFRect(FBox, R.TopLeft());
    ExpandFRect(FBox, R.BottomRight());
  }
  if (!GetLayerRef() && AConverter) SetLayer(kvDoc::LayerByName(AConverter, "0"));
}

TFRect TkvDXFInsert::GetBox() const {
  // A box asked for before the links are resolved triggers resolving and loading. Afterwards
  // FBlockRecord is no longer a placeholder, so later calls return the stored box at once.
  if (FBlockRecord && FBlockRecord->IsLinkObject()) {
    auto* Self = const_cast<TkvDXFInsert*>(this);
    TkvDXFConverter* Conv = GetConverter();
    Self->ResolveBlockRecord(Conv);
    if (TkvDXFBlock* B = GetBlock()) {
      LoadBlockOnDemand(Conv, B);
      Self->Loaded(Conv);
    }
  }
  return FBox;
}

// ---- links and lifetime ----

void TkvDXFInsert::ReleaseLinks() {
  TkvDXFCustomVertex::ReleaseLinks();
  // Goes through the setter so that the block drops this insert from its references.
  SetBlockRecord(nullptr);
  FOwnerInsert = nullptr;
}

void TkvDXFInsert::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFCustomVertex::ResolveLinks(AConverter);
  ResolveBlockRecord(AConverter);
}

void TkvDXFInsert::RemoveReference(TkvDXFEntity* AEntity) {
  TkvDXFCustomVertex::RemoveReference(AEntity);
  if (AEntity && AEntity == GetBlock()) SetBlock(nullptr);
}

void TkvDXFInsert::FreeOwnedData() {
  TkvDXFCustomVertex::FreeOwnedData();
  if (TkvDXFBlock* B = GetBlock()) {
    // The owner is read while the link still stands. The count can reach 0 only after
    // SetBlockRecord has taken this insert off the block's references, so the order of these steps
    // decides whether the block is freed.
    TkvDXFEntity* Owner = B->GetOwner();
    SetBlockRecord(nullptr);
    // A block of its own goes with the insert; one that another reference still uses stays.
    if ((!Owner || Owner == this) && B->ReferenceCount() == 0) B->Free();
  }
  if (FAttribs) {
    // The callback is switched off first, so that destroying the list does not call back into this
    // insert.
    FAttribs->SetOnNotify(nullptr);
    FAttribs.reset();
  }
}

void TkvDXFInsert::Clear(bool ADoFree) {
  TkvDXFCustomVertex::Clear(ADoFree);
  if (!FAttribs) return;
  // Works from the end, so nothing has to shift. Each attribute is freed only after it has left
  // the list, since the notification still uses it; without ADoFree it is merely let go.
  while (FAttribs->GetCount() > 0) {
    const int32_t I = FAttribs->GetCount() - 1;
    TkvDXFEntity* E = GetEntity(I);
    FAttribs->Delete(I);
    if (ADoFree && E) E->Free();
  }
}

void TkvDXFInsert::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFCustomVertex::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFInsert*>(Source);
  // Assigning an insert to itself must stop here, or Clear would free the attributes that are to
  // be copied.
  if (!S || S == this) return;
  FSceneElement = S->FSceneElement;
  // AssignAttribs only appends, so the old attributes have to go first.
  Clear(true);
  AssignAttribs(S);
  SetBlockRecord(S->FBlockRecord);
  // Angle and scale are set as fields, not through SetAngle and SetScale: the copied attributes
  // already stand turned and scaled, and the setters would move them a second time.
  FAngle = S->FAngle;
  SetExtrusion(S->GetExtrusion());
  FMatrix = S->FMatrix;
  FOwnerInsert = S->FOwnerInsert;
  FScale = S->FScale;
}

std::string TkvDXFInsert::EntName() const {
  if (FSceneElement >= 1) return "SceneElement";
  std::string S = TkvDXFCustomVertex::EntName();
  if (TkvDXFBlock* B = GetBlock()) S += " " + B->GetName();
  return S;
}

// The owners of a reference walked outward in a loop: nesting thousands deep must not cost a stack
// frame a level. A chain that comes back to itself ends where it closes (the slow pointer meets
// the walk).
template <class TStop>
static const TkvDXFInsert* InsertOwnerWhere(const TkvDXFInsert* AInsert, TStop AStop) {
  const TkvDXFInsert* Slow = AInsert;
  for (bool Step = false; !AStop(AInsert); Step = !Step) {
    const TkvDXFInsert* Owner = AInsert->GetOwnerInsert();
    if (!Owner || Owner == AInsert) break;
    AInsert = Owner;
    if (Step) Slow = Slow->GetOwnerInsert();
    if (AInsert == Slow) break;
  }
  // The insert that met the condition, or the last one reached when none did; never nullptr for an
  // insert passed in, so callers may use it directly.
  return AInsert;
}

uint32_t TkvDXFInsert::RealColor(uint32_t AColor) const {
  // Only the by-block marker is looked up. When no insert in the chain has a colour of its own,
  // the marker itself comes back.
  if (AColor != clIterateDefaultColor) return AColor;
  return InsertOwnerWhere(
             this, [](const TkvDXFInsert* I) { return I->GetColor() != clIterateDefaultColor; })
      ->GetColor();
}

TkvDXFLayer* TkvDXFInsert::RealLayer() const {
  return InsertOwnerWhere(this,
                          [](const TkvDXFInsert* I) {
                            const TkvDXFLayer* L = I->GetLayer();
                            // An insert without a layer ends the search too, and the result is
                            // then nullptr.
                            return !L || L->NameView() != "0";
                          })
      ->GetLayer();
}

// ---- walk ----

int32_t TkvDXFInsert::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                                const TkvCADEntityProc& FinishProc) {
  return IterateOnce(AConverter, Proc, FinishProc);
}

int32_t TkvDXFInsert::IterateOnce(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                                  const TkvCADEntityProc& FinishProc, const TFPoint* AAttribShift) {
  // Without a converter there is no walk record to work with, so only the insert itself is
  // reported.
  if (!AConverter) return Proc ? Proc(this) : 0;
  TkvDXFBlock* Block = GetBlock();
  bool Expand = kvDoc::GetAutoInsert(AConverter) && Block;
  int32_t R = 1;
  if (!Expand) {
    // Without automatic expansion Proc decides: 0 ends the visit at once, without FinishProc; 1
    // enters the block; any other answer leaves the block out, while the attributes are still
    // walked. With automatic expansion Proc is not called for the insert itself.
    R = Proc ? Proc(this) : 0;
    if (R == 0) return 0;
    Expand = R == 1;
  }

  // The owner insert stays known to FinishProc and is put back afterwards, so that no insert
  // keeps pointing at another once the walk is over.
  TScopeExit OwnerBack([this, Old = FOwnerInsert] { FOwnerInsert = Old; });
  {
    // A walk needs a record; a caller that installed none gets one for this walk only.
    TFMatrix Chain;
    TkvDXFConverter* Root = kvDoc::GetRootTransform3d(AConverter, Chain);
    const TFMatrix Own = FMatrix.Get();
    // The insert's own matrix is applied first, then the chain of the surrounding walk.
    TkvWalkStateScope Walk(AConverter, Root, MultiplyMatrices(Own, Chain));
    const PkvCADIterate P = Walk.Record();
    const TkvCADIterate& Saved = Walk.Saved();
    FOwnerInsert = Saved.Insert;
    // Walking this insert again deeper inside may change the owner. Declared after Walk, this runs
    // before Walk ends, while Saved can still be read.
    TScopeExit OwnerAfterWalk([&] { FOwnerInsert = Saved.Insert; });

    auto SetInsertFields = [this](TkvCADIterate& Q) {
      Q.Insert = this;
      Q.Color = GetColor();
      Q.XScale = 0;
      Q.YScale = 0;
      const TkvDXFLineType* LT = GetLineType();
      // A by-block line type leaves the record's current one in place, so the contents take it
      // from the surrounding reference.
      if (!LT || LT->GetName() != "BYBLOCK") Q.LType = GetLines();
    };

    TkvCADIterate Q;
    std::vector<TkvDXFEntity*> Attdefs;
    // The check starts at the surrounding insert, not at this one, whose block would match in any
    // case. A block that contains itself is thus not entered again.
    if (Expand && Block && !IsBlockOnWalkStack(Saved.Insert, Block)) {
      Q.DrawMatrix = Saved.DrawMatrix;
      Q.Matrix = MultiplyMatrices(Own, Saved.Matrix);
      Q.Additional = IsComplexMatrix(Q.Matrix, false) ? 1 : 0;
      Q.ConvertMatrixCurrentIndertToWCS =
          MultiplyMatrices(Own, Saved.ConvertMatrixCurrentIndertToWCS);
      Q.LType = Saved.LType;
      Q.PixelTarget = Saved.PixelTarget;
      Q.TargetArea = Saved.TargetArea;
      Q.Angle = 0;
      SetInsertFields(Q);
      *P = Q;
      // Attribute definitions are handed back instead of walked, because the attributes have to be
      // matched with them first.
      Attdefs = Block->IterateNonAttdefs(AConverter, Proc, FinishProc);
    }

    auto WalkDefinitions = [&](bool AOnlyConstant) {
      bool Any = false;
      for (TkvDXFEntity* D : Attdefs) {
        auto* Def = dynamic_cast<TkvDXFAttdef*>(D);
        if (AOnlyConstant && !(Def && Def->GetConstant())) continue;
        // The attributes may have been walked in between with another record, so the block's
        // record is put back before the first definition that is walked.
        if (!Any) *P = Q;
        Any = true;
        D->DoIterate(AConverter, Proc, FinishProc);
      }
    };

    if (HasAttribs()) {
      *P = Saved;
      // The record starts from the surrounding walk's, without the insert's own matrix, because
      // attributes stand in the owner's coordinates. Only the fields of this insert are set on
      // top.
      SetInsertFields(*P);
      if (AAttribShift) {
        // A repeated reference moves its attributes by a plain translation, applied before the
        // surrounding matrix.
        const TFMatrix Shift = MakeTranslationMatrixByPoint(*AAttribShift);
        P->Matrix = MultiplyMatrices(Shift, Saved.Matrix);
        P->ConvertMatrixCurrentIndertToWCS =
            MultiplyMatrices(Shift, Saved.ConvertMatrixCurrentIndertToWCS);
      }
      for (int32_t I = 0; I < GetCount(); ++I) {
        TkvDXFAttrib* A = GetAttrib(I);
        if (!A) continue;
        TkvDXFAttdef* Match = nullptr;
        // The first definition with the same tag counts; a later one with that tag is not marked
        // through this attribute.
        for (TkvDXFEntity* D : Attdefs)
          if (auto* Def = dynamic_cast<TkvDXFAttdef*>(D); Def && Def->GetTag() == A->GetTag()) {
            Match = Def;
            break;
          }
        if (Match) {
          // The mark has to be set before WalkDefinitions reaches the definition below. A matched
          // attribute is walked even when marked as not appearing; an unmatched one only when it
          // appears.
          if (!Match->GetConstant()) Match->SetHasChanging(true);
          A->DoIterate(AConverter, Proc, FinishProc);
        } else if (!A->GetNotAppear())
          A->DoIterate(AConverter, Proc, FinishProc);
      }
      WalkDefinitions(false);
    } else {
      // Constant definitions are part of the block's picture.
      WalkDefinitions(true);
    }
  } // the record, the owner insert and the transform are back from here on
  // FinishProc runs with the record restored and the owner insert still that of the surrounding
  // walk. Its answer replaces Proc's; with neither callback the result is 0, or 1 when the block
  // was expanded automatically.
  if (FinishProc) return FinishProc(this);
  return R;
}
