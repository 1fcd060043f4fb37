/*
 * Gives a body one pen for its colour, extrusion and line style, and fills a substitute group with
 * triangles when a face is asked for them. An index face's FillGroup prepares a triangle request,
 * GetMeshBrep adds the deviation and the global modes, and the virtual BuildMesh runs the job.
 * FillGroupFromChildren then binds the triangles and appends the children's members without owning
 * them. FLastGroupIndex marks the border between the two, and ClearGroup relies on it. Children of
 * a file-based body mesh through their owner's context.
 */
#include "model/entities/BrepEntity.h"

#include <cmath>

#include "model/DXFEntityDocument.h"
#include "model/entities/VertexBase.h"
#include "model/kvBrepCreator.h"
#include "model/kvIterate.h"

KV_ENTITY_CLASS_IMPL(TkvBrepEntity, TkvDXFGroup)
KV_ENTITY_CLASS_IMPL(TkvDXFACISIndexFace, TkvBrepEntity)
KV_ENTITY_CLASS_IMPL(TkvBrepGroup, TkvBrepEntity)
KV_ENTITY_CLASS_IMPL(TkvBrepGroupChild, TkvBrepGroup)
KV_ENTITY_CLASS_IMPL(TkvBrepIndexFace, TkvBrepGroupChild)
KV_ENTITY_CLASS_IMPL(TkvBrepObjectTopology, TkvBrepGroupChild)

// ---- TkvBrepEntity ----

TkvBrepEntity::TkvBrepEntity() : FPen(MakeEntity<TkvDXFPenLine>()) {}
TkvBrepEntity::~TkvBrepEntity() = default;

TkvColorCAD TkvBrepEntity::GetColorCAD() const {
  // The pen is gone once FreeOwnedData has run, so these getters fall back to neutral values.
  return FPen ? FPen->GetColorCAD() : TkvColorCAD{};
}
TFPoint TkvBrepEntity::GetExtrusion() const {
  return FPen ? FPen->GetExtrusion() : DefaultExtrusion;
}
TkvLines* TkvBrepEntity::GetLines() const {
  return FPen ? FPen->GetLines() : nullptr;
}
TkvDXFLineType* TkvBrepEntity::GetLineType() const {
  return FPen ? FPen->GetLineType() : nullptr;
}
double TkvBrepEntity::GetLineTypeScale() const {
  return FPen ? FPen->GetLineTypeScale() : 1.0;
}

void TkvBrepEntity::SetColorCAD(const TkvColorCAD& Value) {
  if (FPen) FPen->SetColorCAD(Value);
  for (TkvDXFEntity* E : *this)
    E->SetColorCAD(Value);
}

// Unlike the colour, the line type stays on the pen and is not passed to the children.
void TkvBrepEntity::SetLineType(TkvDXFEntity* Value) {
  if (FPen) FPen->SetLineType(Value);
}

void TkvBrepEntity::SetLineTypeScale(double Value) {
  if (FPen) FPen->SetLineTypeScale(std::fabs(Value));
}

// Walks from the end so that a removal does not shift the indexes still to be visited, and runs
// before the base ClearGroup so that the children's members are out of the group by then.
void TkvBrepEntity::ClearGroup() {
  // The members after FLastGroupIndex belong to the children: removed, not freed.
  if (IsGroupNeeded())
    if (TkvDXFGroup* G = GetGroup())
      for (int32_t I = G->GetCount() - 1; I > FLastGroupIndex && I >= 0; --I)
        G->DeleteEntity(I);
  FLastGroupIndex = 0;
  TkvDXFGroup::ClearGroup();
}

int32_t TkvBrepEntity::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                                 const TkvCADEntityProc& FinishProc) {
  return IterateWithChildren(this, AConverter, Proc, FinishProc);
}

void TkvBrepEntity::ReleaseLinks() {
  TkvDXFGroup::ReleaseLinks();
  if (FPen) FPen->ReleaseLinks();
}

void TkvBrepEntity::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFGroup::ResolveLinks(AConverter);
  if (!FPen) return;
  FPen->ResolveLinks(AConverter);
  // The pen is no member of the document: it takes no handle of its own.
  FPen->SetConverter(nullptr);
}

void TkvBrepEntity::FreeOwnedData() {
  TkvDXFGroup::FreeOwnedData();
  FPen.reset();
}

void TkvBrepEntity::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFGroup::Loaded(AConverter);
  if (!GetLayerRef() && AConverter) SetLayer(kvDoc::LayerByName(AConverter, "0"));
}

void TkvBrepEntity::AssignEntity(const TkvDXFEntity* Source) {
  // Calls the TkvDXFObjectEntity version directly, past TkvDXFGroup; TkvBrepGroup copies the
  // children itself, and only between equal classes.
  TkvDXFObjectEntity::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvBrepEntity*>(Source); S && S->FPen && FPen)
    FPen->AssignEntity(S->FPen.get());
}

void TkvBrepEntity::BuildMesh(const TkvMeshParserParams&, const TkvInitMeshBuilderData&) {
  SetColorCAD(GetColorCAD());
}

void TkvBrepEntity::GetMeshBrep(const TkvInitMeshBuilderData& AData, double ADeviation) {
  if (!IsMeshBuilderAvailable()) return;
  TkvMeshParserParams P;
  P.Self = AData.Self;
  P.Creator = AData.Creator;
  P.DrawWireFunc = AData.DrawWireFunc;
  P.DrawISOFunc = AData.DrawISOFunc;
  P.DrawTestFunc = AData.DrawTestFunc;
  P.StopFunc = AData.StopFunc;
  P.Deviation = ADeviation;
  // The two modes come from global settings, not from the request, so they are read anew for each
  // job.
  P.MassProperties = GetBrepMassPropertiesMode();
  P.SecondSwitch = GetBrepSecondMode();
  BuildMesh(P, AData);
}

bool TkvBrepEntity::FillGroupFromChildren(TkvDXFConverter* AConverter) {
  TkvDXFGroup* G = GetGroup();
  if (!G) return false;
  for (TkvDXFEntity* E : *G)
    E->BindAndLoad(AConverter);
  // Taken after the own triangles are bound and before the children are added. With 12 triangles
  // it is 11; five child members then take indexes 12 to 16, and ClearGroup removes just those.
  FLastGroupIndex = G->GetCount() - 1;
  for (TkvDXFEntity* E : *this) {
    // A child without need of a group is added itself; otherwise its group's members stand in for
    // it. A child whose group cannot be made adds nothing, and the call still returns true.
    if (!E->IsGroupNeeded()) {
      G->AddUnowned(E);
    } else if (E->CreateGroup(AConverter)) {
      if (TkvDXFGroup* Sub = E->GetGroup())
        for (TkvDXFEntity* M : *Sub)
          G->AddUnowned(M);
    }
  }
  return true;
}

TkvInitMeshBuilderData TkvBrepEntity::PrepareTriangleRequest(TkvDXFGroup** ACell, int32_t AIndex) {
  TkvInitMeshBuilderData D;
  D.TriangleFunc = &TkvCreatorEntityBase::Triangles;
  // This is the address of the caller's variable, which must outlive the job; both FillGroup
  // methods keep it in their own frame until GetMeshBrep returns.
  D.MeshParam = ACell;
  D.IndexFaceMap = AIndex;
  return D;
}

// ---- index faces ----

bool TkvDXFACISIndexFace::FillGroup(TkvDXFConverter* AConverter) {
  TkvDXFGroup* Cell = GetGroup();
  if (!Cell) return false;
  // Triangles land in this face's substitute group, ahead of the children's members.
  if (FOwner && Cell->GetCount() == 0)
    FOwner->GetMeshBrep(PrepareTriangleRequest(&Cell, FIndexFaceMap),
                        kvDoc::GetMeshQuality(AConverter));
  return FillGroupFromChildren(AConverter);
}

void TkvDXFACISIndexFace::AssignEntity(const TkvDXFEntity* Source) {
  TkvBrepEntity::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvDXFACISIndexFace*>(Source)) {
    // The owner is a plain pointer, so the copy asks the same body for its triangles.
    FOwner = S->FOwner;
    FIndexFaceMap = S->FIndexFaceMap;
  }
}

bool TkvBrepIndexFace::FillGroup(TkvDXFConverter* AConverter) {
  TkvDXFGroup* Cell = GetGroup();
  if (!Cell) return false;
  // A group that already has members is not meshed again, which would double its triangles.
  if (Cell->GetCount() == 0) {
    TkvInitMeshBuilderData D = PrepareTriangleRequest(&Cell, GetIndexFaceMap());
    const TkvCADEntities K = GetEntType();
    // GetEntType is virtual, so a descendant can select another reader; this class itself reports
    // ceBrep, which gives 2.
    D.File3DType = K == ceIges ? 0 : K == ceStep ? 1 : K == ceBrep ? 2 : 4;
    // Points into this entity's own name, so the name must not change while the job runs.
    D.File3DName = GetFileName().c_str();
    GetMeshBrep(D, kvDoc::GetMeshQuality(AConverter));
  }
  return FillGroupFromChildren(AConverter);
}

void TkvBrepIndexFace::AssignEntity(const TkvDXFEntity* Source) {
  TkvBrepGroupChild::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvBrepIndexFace*>(Source)) FIndexFaceMap = S->FIndexFaceMap;
}

// ---- groups of bodies built by other readers ----

void TkvBrepGroup::FreeOwnedData() {
  TkvBrepEntity::FreeOwnedData();
  if (FContext.Context) {
    MeshFreeContext(&FContext);
    // A cleared context keeps a second call from freeing it twice.
    FContext = TkvContext{};
  }
}

void TkvBrepGroup::AssignEntity(const TkvDXFEntity* Source) {
  TkvBrepEntity::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvBrepGroup*>(Source);
  if (!S) return;
  FName = S->FName;
  // Only an exact class match replaces the children; otherwise just the name is taken over. The
  // mesh context is not copied.
  if (&S->GetClass() == &GetClass()) {
    Clear(true);
    AddCopiesOf(S, GetConverter());
  }
}

void TkvBrepGroup::BuildMesh(const TkvMeshParserParams& AParam,
                             const TkvInitMeshBuilderData& AData) {
  PkvContext C = GetContext();
  if (!C) return;
  // Initialised on the first job and then reused, while the parser parameters are set for every
  // job. An index face arrives here with its owner's context, or with nullptr, which ends the job
  // quietly.
  if (!C->Context) MeshInitContext(C);
  MeshInitParser(C, &AParam);
  const TkvMesh3DFileJob Job{AData.File3DType, AData.File3DName, AData.IndexFaceMap, AData.Self};
  // End holds the address of this local, so it is valid only during this call.
  void* Param = AData.MeshParam;
  const TkvMeshShapeEnd End{AData.TriangleFunc, &Param, AData.NewFaceGroupFunc, AData.BeginSegment,
                            AData.EndSegment};
  MeshFile3DVectFile(C, &Job, &End);
}

void TkvBrepGroupChild::AssignEntity(const TkvDXFEntity* Source) {
  TkvBrepGroup::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvBrepGroupChild*>(Source)) FOwner = S->FOwner;
}

PkvContext TkvBrepGroupChild::GetContext() {
  return FOwner ? FOwner->GetContext() : nullptr;
}

// ---- TkvStackObject ----

TkvDXFEntity* TkvStackObject::Pop() {
  // A pushed null also comes back as nullptr, so Count is what tells an empty stack. Popping does
  // not free the entity.
  if (FItems.empty()) return nullptr;
  TkvDXFEntity* E = FItems.back();
  FItems.pop_back();
  return E;
}

void TkvStackObject::Clear() {
  for (TkvDXFEntity* E : FItems)
    if (E) E->Free();
  FItems.clear();
}
