/*
 * Turns mesher callbacks into drawing entities: a segment opens a block in the blocks section and
 * puts an insert of it into the current parent, wires and isolines fill it, and the segment's end
 * cleans it up and loads it. Begins and ends must pair, because the enclosing block, topology and
 * insert wait on stacks and FSegmentOpened remembers which begins opened a block. Wires and
 * isolines pass through AddSegment and CreateEntity, which extends the parent's last entity where
 * it can; triangles go straight into the group they are given. The SAT creator changes the face
 * class and adjusts entities for reversed coedges.
 */
#include "model/kvBrepCreator.h"

#include <cmath>

#include "foundation/kvColors.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvNumberText.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Attrib.h"
#include "model/entities/Face3D.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"
#include "model/kvBrepConverter.h"
#include "platform/Numbers.h"

KV_ENTITY_CLASS_IMPL(TkvPolyline3D, TkvDXFSpline)

namespace {

// Serves both as the tolerance for joining a segment to the previous one and as the length below
// which an isoline counts as a point.
constexpr double cJoinEps = 1e-9;

// Replaces the listed characters by "$" and their hex code: "a b#1" becomes "a$20b$231". "$"
// itself is not escaped, so two names can come out equal; the running number added in BeginSegment
// keeps the block names apart.
std::string EscapeBlockName(std::string_view AName) {
  std::string S;
  for (char C : AName)
    if (C == '#' || C == '<' || C == '>' || C == ' ' || C == '/' || C == '?')
      S += "$" + IntToHex(uint8_t(C), 2);
    else
      S += C;
  return S;
}

// Segments with invalid or far-away ends are dropped.
bool UsableSegment(const TkvWireSegment& S) {
  const double A[6] = {S.First.X, S.First.Y, S.First.Z, S.Last.X, S.Last.Y, S.Last.Z};
  for (double V : A)
    if (!std::isfinite(V)) return false;
  // Drops a segment only when both ends are far out on the same axis: X from 1e10 to 1e10 goes, X
  // from 0 to 1e10 stays.
  for (int I = 0; I < 3; ++I)
    if (std::fabs(A[I]) >= 9e9 && std::fabs(A[I + 3]) >= 9e9) return false;
  return true;
}

TFPoint FromMesh(const TkvMeshPoint& P) {
  return {P.X, P.Y, P.Z};
}

// Adds up the distances between neighbouring fit points; none or one gives 0. The doubled points
// that CreateEntity stores add nothing: A, A, B, B measures 0 + AB + 0.
double FitPathLength(const TkvDXFSpline& S) {
  double L = 0;
  for (int32_t I = 1; I < S.FitCount(); ++I)
    L += std::sqrt(SquaredDistanceFPoint(S.Fit().GetItem(I - 1), S.Fit().GetItem(I)));
  return L;
}

std::string CommaNumber(double V) {
  return FloatToStr(V, ',');
}

} // namespace

// Index 0 means "by block" in DXF: the entity takes the colour of the insert showing its block,
// which is where BeginSegment puts the segment's colour.
TkvColorCAD BrepColorByBlock() {
  return TkvColorCAD{acIndexColor, 0, {}};
}

// ---- TkvCreatorEntityBase ----

TkvCreatorEntityBase::TkvCreatorEntityBase(TkvDXFConverter* AConv, TkvDXFEntity* ABase)
    : FConverter(AConv), FBase(ABase) {}

// With a block open, new entities go into its face if there is one, otherwise into the block; with
// none open they go into the base entity, which may be null.
TkvDXFEntity* TkvCreatorEntityBase::GetCurrentParent() const {
  if (FCurrentBlock) return FCurrentFace ? FCurrentFace : static_cast<TkvDXFEntity*>(FCurrentBlock);
  return FBase;
}

TkvDXFEntity* TkvCreatorEntityBase::AddEntity(TkvEntityPtr<> AEntity) {
  return DoAddEntity(std::move(AEntity));
}

// Answers the parent that took the entity, not the entity itself; null means there was no parent
// or it refused. The entity is moved away in the call, so a caller that needs it later must keep a
// raw pointer beforehand.
TkvDXFEntity* TkvCreatorEntityBase::DoAddEntity(TkvEntityPtr<> AEntity) {
  TkvDXFEntity* Parent = GetCurrentParent();
  return Parent && Parent->AddEntity(std::move(AEntity)) >= 0 ? Parent : nullptr;
}

TkvEntityPtr<> TkvCreatorEntityBase::NewDefaultEntity(TkvDXFEntityClass AClass) const {
  TkvEntityPtr<> E(AClass->Create());
  if (!E) return E;
  E->SetConverter(FConverter);
  if (FBase) {
    E->SetLineTypeScale(FBase->GetLineTypeScale());
    E->SetLineType(FBase->GetLineType());
    E->SetLayer(FBase->GetLayer());
    // Only an entity placed directly in the base copies its colour; inside a block it stays "by
    // block", so that the insert's colour shows through.
    E->SetColorCAD(GetCurrentParent() == FBase ? FBase->GetColorCAD() : BrepColorByBlock());
  }
  if (auto* I = dynamic_cast<TkvDXFInsert*>(E.get())) I->SetSceneElement(1);
  return E;
}

TkvEntityPtr<> TkvCreatorEntityBase::CreateIndexFace(int32_t AIndex) {
  auto F = MakeEntity<TkvBrepIndexFace>();
  if (FBase) F->AssignEntity(FBase);
  F->SetColorCAD(BrepColorByBlock());
  F->SetIndexFaceMap(AIndex);
  F->SetReferenceToTopology(FCurrentTopology);
  return TkvEntityPtr<>(F.release());
}

TkvEntityPtr<TkvBrepObjectTopology> TkvCreatorEntityBase::CreateTopology(const TFPoint& ACenterMass,
                                                                         const std::string& AName,
                                                                         double AArea,
                                                                         double AVolume) {
  auto T = MakeEntity<TkvBrepObjectTopology>();
  if (FBase) T->AssignEntity(FBase);
  T->SetColorCAD(BrepColorByBlock());
  T->FCenterMass = ACenterMass;
  T->FOriginalName = AName;
  T->FVolume = AVolume;
  T->FArea = AArea;
  return T;
}

void TkvCreatorEntityBase::SetFaceArea(double AArea) {
  if (auto* F = dynamic_cast<TkvBrepIndexFace*>(FCurrentFace)) F->SetArea(AArea);
}

// Either extends the parent's last entity, with IsCreated False, or makes a new one that the
// caller owns and must add, with IsCreated True. Null means that the class could not be created.
TkvDXFEntity* TkvCreatorEntityBase::CreateEntity(TkvDXFEntityClass AClass,
                                                 const TFPoint* AFirstPoint,
                                                 const TFPoint* ALastPoint, bool& IsCreated) {
  IsCreated = false;
  const bool IsPoly3D = AClass == &TkvPolyline3D::StaticClass();
  // An isoline is asked for as TkvPolyline3D but stored as a plain spline through fit points, and
  // the exact class test below must compare with that class.
  if (IsPoly3D) AClass = &TkvDXFSpline::StaticClass();
  TkvDXFEntity* Parent = GetCurrentParent();
  if (Parent && AFirstPoint && Parent->GetCount() > 0) {
    TkvDXFEntity* Last = nullptr;
    // Inserts are skipped, so a nested segment placed in between does not stop a wire from being
    // continued.
    for (int32_t I = Parent->GetCount() - 1; I >= 0 && !Last; --I)
      if (TkvDXFEntity* E = Parent->GetEntity(I); E && !E->IsInsert()) Last = E;
    if (Last && &Last->GetClass() == AClass) {
      if (auto* S = dynamic_cast<TkvDXFSpline*>(Last)) {
        // A joined isoline grows by its new end, stored twice like the others: A to B gives A, A,
        // B, B, and B to C makes it A, A, B, B, C, C. A gap leads to a new spline below.
        if (S->FitCount() > 0 && IsEqualFPoints(S->Fit().GetLast(), *AFirstPoint, cJoinEps) &&
            ALastPoint) {
          S->Fit().Add(*ALastPoint);
          S->Fit().Add(*ALastPoint);
          return S;
        }
      } else if (auto* F = dynamic_cast<TkvFlatPoly3D*>(Last)) {
        // A wire entity is reused even across a gap, which starts a new part in it: A to B, B to
        // C, D to E become the parts A, B, C and D, E.
        const bool NewPart =
            F->PCount() == 0 || !IsEqualFPoints(F->GetXYLast(), *AFirstPoint, cJoinEps);
        if (NewPart) F->AddSegmentPoint(*AFirstPoint, true);
        if (ALastPoint) F->AddSegmentPoint(*ALastPoint, false);
        return F;
      }
    }
  }
  TkvEntityPtr<> E = NewDefaultEntity(AClass);
  if (!E) return nullptr;
  if (auto* S = dynamic_cast<TkvDXFSpline*>(E.get())) {
    S->SetFlagsExtented(1);
    if (AFirstPoint && ALastPoint)
      for (const TFPoint* P : {AFirstPoint, AFirstPoint, ALastPoint, ALastPoint})
        S->Fit().Add(*P);
  } else if (auto* F = dynamic_cast<TkvFlatPoly3D*>(E.get())) {
    if (AFirstPoint) F->AddSegmentPoint(*AFirstPoint, true);
    if (ALastPoint) F->AddSegmentPoint(*ALastPoint, false);
  }
  IsCreated = true;
  return E.release();
}

void TkvCreatorEntityBase::BeginSegment(const TkvColorCAD& AColor, int32_t AIndexFaceMap,
                                        const std::string& AName) {
  TkvDXFGroup* Blocks = FConverter ? FConverter->GetSection(csBlocks) : nullptr;
  if (!Blocks) return;
  auto B = MakeEntity<TkvDXFBlock>();
  B->SetColorCAD(BrepColorByBlock());
  // Saved before any of the three changes; EndSegment pops them in a matching way.
  FStackBlock.Push(FCurrentBlock);
  FStackTopology.Push(FCurrentTopology);
  FStackInsert.Push(FCurrentInsert);
  // Numbered by the document, so that names never depend on addresses.
  B->SetName("kvBrepBlock_" + EscapeBlockName(AName) + "_" +
             std::to_string(++FConverter->TotalACISLoading()));
  B->SetConverter(FConverter);
  TkvDXFBlock* Block = AddChild(Blocks, std::move(B));
  TkvEntityPtr<> I = NewDefaultEntity(&TkvDXFInsert::StaticClass());
  auto* Insert = static_cast<TkvDXFInsert*>(I.get());
  if (Block) Insert->SetBlock(Block);
  Insert->SetColorCAD(AColor);
  // Must run before FCurrentBlock changes, since the insert belongs to the enclosing parent and
  // not to the block it shows. If the parent refuses it, the pointer is cleared because the entity
  // is no longer ours.
  if (!AddEntity(std::move(I))) Insert = nullptr;
  FCurrentBlock = Block;
  FCurrentInsert = Insert;
  // -2 leaves the current face as it was. Other negative values clear it, so entities go directly
  // into the block, while 0 and above open a new face carrying that index.
  if (AIndexFaceMap == -2 || !Block) return;
  FCurrentFace = nullptr;
  if (AIndexFaceMap >= 0) FCurrentFace = AddChild(Block, CreateIndexFace(AIndexFaceMap));
}

void TkvCreatorEntityBase::EndSegment() {
  // The face is not kept on a stack: after a nested segment ends, entities go into the enclosing
  // block itself until another face is opened.
  FCurrentFace = nullptr;
  TkvDXFBlock* B = FCurrentBlock;
  TkvDXFInsert* I = FCurrentInsert;
  FCurrentBlock = static_cast<TkvDXFBlock*>(FStackBlock.Pop());
  FCurrentTopology = static_cast<TkvBrepObjectTopology*>(FStackTopology.Pop());
  FCurrentInsert = static_cast<TkvDXFInsert*>(FStackInsert.Pop());
  if (!B || FCurrentBlock == B) return;
  FinishBlock(B);
  // In this mode the insert receives the mass data of the first topology entity in its block as
  // attributes; a volume that is not positive is left out.
  if (I && GetBrepMassPropertiesMode() == 1 && I->GetBlock())
    for (TkvDXFEntity* E : *I->GetBlock())
      if (auto* T = dynamic_cast<TkvBrepObjectTopology*>(E)) {
        std::string P;
        FPointToStrWithSep(T->FCenterMass, ',', P);
        AddAttrib(I, "CenterMass", P);
        if (T->FVolume > 0) AddAttrib(I, "Volume", CommaNumber(T->FVolume));
        AddAttrib(I, "Area", CommaNumber(T->FArea));
        AddAttrib(I, "OriginalName", T->FOriginalName);
        break;
      }
  // Comes last, when empty faces and inserts are gone and the block's content is final.
  FConverter->Loads(B);
}

// Removes what stayed empty and loads the rest. K moves on only past an entity that is kept,
// because a deletion shifts the next one into place K. Nested segments end first, so an inner
// block emptied here makes its insert vanish from the enclosing block, which may then be empty in
// turn.
void TkvCreatorEntityBase::FinishBlock(TkvDXFBlock* B) {
  for (int32_t K = 0; K < B->GetCount();) {
    TkvDXFEntity* E = B->GetEntity(K);
    const bool IsFace =
        &E->GetClass() == &TkvBrepIndexFace::StaticClass() || dynamic_cast<TkvDXFACISIndexFace*>(E);
    if (IsFace) {
      if (E->GetCount() == 0) {
        B->DeleteEntity(K);
        E->Free();
        continue;
      }
      for (int32_t C = 0; C < E->GetCount(); ++C) {
        TkvDXFEntity* Child = E->GetEntity(C);
        auto* S = dynamic_cast<TkvDXFSpline*>(Child);
        if (S && S->FitCount() > 0 && FitPathLength(*S) < cJoinEps) {
          // A zero-length isoline becomes a zero-length line at the same place.
          auto L = NewDefaultEntity(&TkvDXFLine::StaticClass());
          auto* Line = static_cast<TkvDXFLine*>(L.get());
          Line->SetPoint(S->Fit().GetFirst());
          Line->SetPoint1(S->Fit().GetFirst());
          Line->SetColorCAD(S->GetColorCAD());
          FConverter->Loads(Line);
          // The line takes over the same index, so order and count hold for the loop. The spline
          // is freed only after its point and colour have been copied.
          E->DeleteEntity(C);
          E->InsertEntity(C, std::move(L));
          S->Free();
        } else {
          FConverter->Loads(Child);
        }
      }
    } else if (auto* Ins = dynamic_cast<TkvDXFInsert*>(E)) {
      TkvDXFBlock* IB = Ins->GetBlock();
      if (!IB || IB->GetCount() == 0) {
        B->DeleteEntity(K);
        // The insert lets go of the block before either is freed, and the block leaves the blocks
        // section before its own release, so neither keeps a pointer to a freed entity.
        Ins->SetBlock(nullptr);
        Ins->Free();
        if (IB) {
          if (TkvDXFGroup* Blocks = FConverter->GetSection(csBlocks)) {
            const int32_t J = Blocks->IndexOfEntity(IB);
            if (J >= 0) Blocks->DeleteEntity(J);
          }
          IB->Free();
        }
        continue;
      }
      // The first face found in the inserted block supplies the area; further faces are not looked
      // at.
      if (GetBrepMassPropertiesMode() == 1)
        for (TkvDXFEntity* F : *IB) {
          double Area = 0;
          if (auto* A = dynamic_cast<TkvBrepIndexFace*>(F))
            Area = A->GetArea();
          else if (auto* C = dynamic_cast<TkvDXFACISIndexFace*>(F))
            Area = C->GetArea();
          else
            continue;
          AddAttrib(Ins, "Area", CommaNumber(Area));
          break;
        }
    }
    FConverter->Loads(E);
    ++K;
  }
}

void TkvCreatorEntityBase::AddAttrib(TkvDXFInsert* AInsert, const std::string& ATag,
                                     const std::string& AText) {
  auto A = MakeEntity<TkvDXFAttrib>();
  A->SetConverter(FConverter);
  A->SetFlags(A->GetFlags() | 1); // invisible
  A->SetTag(ATag);
  A->SetText(AText);
  A->SetValue(AText);
  A->SetHeight(1);
  // Carrying the origin through the insert's matrix puts the attribute at the place where the
  // block's origin lands.
  A->SetPoint(TransformFPoint(TFPoint{0, 0, 0}, AInsert->GetMatrix()));
  TkvDXFAttrib* P = A.get();
  if (AInsert->InsertEntity(AInsert->GetCount(), TkvEntityPtr<>(A.release()))) FConverter->Loads(P);
}

void TkvCreatorEntityBase::AddSegment(TkvDXFEntityClass AClass, const TkvWireSegment& ASegment) {
  if (!UsableSegment(ASegment)) return;
  const TFPoint First = FromMesh(ASegment.First), Last = FromMesh(ASegment.Last);
  bool IsCreated = false;
  TkvDXFEntity* E = CreateEntity(AClass, &First, &Last, IsCreated);
  // An extended entity already sits in the parent; adding it again would give it two owners.
  if (E && IsCreated) AddEntity(TkvEntityPtr<>(E));
}

// ---- callbacks ----

void TkvCreatorEntityBase::SegmentBegin(void* AMeshParam, int32_t AIndex,
                                        const TkvSegmentInfo* AInfo) {
  // AMeshParam is the address of a variable holding a TkvCreatorEntityBase pointer, not the
  // creator itself; the variable must have exactly that type for the cast to hold.
  auto* Self = AMeshParam ? *static_cast<TkvCreatorEntityBase**>(AMeshParam) : nullptr;
  if (!Self) return;
  const std::string Name = AInfo && AInfo->Name ? AInfo->Name : "";
  if (AInfo && AInfo->TopologyKind > 0) {
    // A topology record opens no block; its end must not close the enclosing one.
    Self->FSegmentOpened.push_back(false);
    // -4 passes an area to the current face and -3 adds a topology entity that remembers its
    // container; other indexes add nothing here, though their end is still expected.
    if (AIndex == -4) {
      Self->SetFaceArea(AInfo->Area);
    } else if (AIndex == -3) {
      auto T = Self->CreateTopology(FromMesh(AInfo->CenterMass), Name, AInfo->Area, AInfo->Volume);
      TkvBrepObjectTopology* P = T.get();
      if (TkvDXFEntity* Parent = Self->AddEntity(TkvEntityPtr<>(T.release())))
        P->FReferenceToContainer = Parent;
    }
    return;
  }
  TkvColorCAD Color = BrepColorByBlock();
  if (AInfo && AInfo->HasColor) {
    // Maps 0 to 1 onto 0 to 255 with values outside clamped, then packs red into the lowest byte:
    // red 1, green 0.5, blue 0 gives 255, 128, 0, or 0x0080FF.
    auto Channel = [](double V) { return uint32_t(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
    RGBToColorCAD(Channel(AInfo->Red) | Channel(AInfo->Green) << 8 | Channel(AInfo->Blue) << 16,
                  Color);
  }
  Self->FSegmentOpened.push_back(true);
  Self->BeginSegment(Color, AIndex, Name);
}

void TkvCreatorEntityBase::SegmentEnd(void* AMeshParam) {
  auto* Self = AMeshParam ? *static_cast<TkvCreatorEntityBase**>(AMeshParam) : nullptr;
  if (!Self) return;
  // An end without a recorded begin is treated as closing a block; EndSegment then does nothing
  // further if no block was open.
  bool Opened = true;
  if (!Self->FSegmentOpened.empty()) {
    Opened = Self->FSegmentOpened.back();
    Self->FSegmentOpened.pop_back();
  }
  if (Opened) Self->EndSegment();
}

void TkvCreatorEntityBase::WireSegment(const TkvWireSegment* ASegment) {
  if (ASegment && ASegment->Creator)
    static_cast<TkvCreatorEntityBase*>(ASegment->Creator)
        ->AddSegment(&TkvFlatPoly3D::StaticClass(), *ASegment);
}

// Differs from WireSegment in the class asked for: isolines become splines through fit points,
// which FinishBlock can turn into lines when they have no length.
void TkvCreatorEntityBase::IsoSegment(const TkvWireSegment* ASegment) {
  if (ASegment && ASegment->Creator)
    static_cast<TkvCreatorEntityBase*>(ASegment->Creator)
        ->AddSegment(&TkvPolyline3D::StaticClass(), *ASegment);
}

void TkvCreatorEntityBase::Triangles(const TkvTriangleBatch* ABatch, void* AMeshParam) {
  // Here AMeshParam leads to a group and not to a creator as in the segment callbacks, so the two
  // kinds of parameter must not be mixed up.
  auto* Group = AMeshParam ? *static_cast<TkvDXFGroup**>(AMeshParam) : nullptr;
  if (!Group || !ABatch || !ABatch->Items) return;
  for (int32_t I = 0; I < ABatch->Count; ++I) {
    const TkvMeshTriangle& T = ABatch->Items[I];
    auto F = MakeEntity<TkvDXF3dFace>();
    F->SetFlags(15); // every edge invisible
    F->SetPoint(FromMesh(T.V[0]));
    F->SetPoint1(FromMesh(T.V[1]));
    F->SetPoint2(FromMesh(T.V[2]));
    // A 3D face has four corners; repeating the third makes it a triangle.
    F->SetPoint3(FromMesh(T.V[2]));
    F->SetColorCAD(BrepColorByBlock());
    F->SetLineType(Group->GetLineType());
    F->SetLayer(Group->GetLayer());
    AddChild(Group, std::move(F));
  }
}

// ---- TkvSatCreatorEntity ----

TkvSatCreatorEntity::TkvSatCreatorEntity(TkvSATParser* AOwner, TkvDXFEntity* ABase)
    : TkvCreatorEntityBase(AOwner->GetConverter(), ABase), FOwner(AOwner) {}

TkvDXFEntity* TkvSatCreatorEntity::AddEntity(TkvEntityPtr<> AEntity) {
  // Adjusted before the entity is moved on to its parent. Points that CreateEntity appends to an
  // existing entity do not pass through here.
  FOwner->AdjustForReversedCoEdge(AEntity.get());
  return TkvCreatorEntityBase::AddEntity(std::move(AEntity));
}

TkvEntityPtr<> TkvSatCreatorEntity::CreateIndexFace(int32_t AIndex) {
  auto F = MakeEntity<TkvDXFACISIndexFace>();
  if (GetBase()) F->AssignEntity(GetBase());
  F->SetColorCAD(BrepColorByBlock());
  // Null when the base is not an ACIS entity.
  F->SetOwnerBody(dynamic_cast<TkvDXFACISEntity*>(GetBase()));
  F->SetIndexFaceMap(AIndex);
  return TkvEntityPtr<>(F.release());
}

void TkvSatCreatorEntity::SetFaceArea(double AArea) {
  // Tests for the face class that this creator makes; with another face, or none, the area is
  // dropped.
  if (auto* F = dynamic_cast<TkvDXFACISIndexFace*>(CurrentFace())) F->SetArea(AArea);
}
