// The control objects of the symbol tables: the entry handles, the table that takes the place of
// the document's table of its section, and what each table needs once its entries are in.
#include <algorithm>
#include <string>

#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/TextStyle.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGTables.h"

// ---- every control ----

void TdwgCustomControl::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  TdwgControlFields F;
  F.Kind = ControlKind();
  TdwgRecordReadIO IO(C, Handles(), Strings(), Version());
  DescribeControl(IO, F);
  ReadOwnerHandles(Handles());
  DescribeControlHandles(IO, F);
  FSubEnts = F.Count;
  // Anything but a soft owner in the list is passed over.
  FChildren.reserve(F.Entries.size());
  for (const TkvDWGHandle& E : F.Entries)
    if (E.Code == 2) FChildren.push_back(E.Handle);
  TakeExtraHandles(F);
}

void TdwgCustomControl::AppendChild(uint64_t AHandle) {
  if (AHandle != 0 && std::find(FChildren.begin(), FChildren.end(), AHandle) == FChildren.end())
    FChildren.push_back(AHandle);
}

void TdwgCustomControl::AdoptSection() {
  TkvDXFConverter* Conv = FReader->Conv();
  auto* Table = dynamic_cast<TkvDXFTable*>(FEntity);
  if (!Table) return;
  if (!dynamic_cast<TkvDXFBlockRecords*>(Table)) Table->SetName(TableName());
  const int32_t S = TableSection();
  if (S < 0) return;
  TkvDXFGroup* Old = Conv->GetSection(TConvSection(S));
  if (Old == Table) return;
  if (Old) {
    if (TkvDXFEntity* Owner = Old->GetOwner()) Owner->RemoveEntity(Old);
    // Entries read before may still point at it: freed after the load.
    Conv->DeferFree(Old);
  }
  Conv->SetSection(TConvSection(S), Table);
}

void TdwgCustomControl::ResolveLinks() {
  // The entries reach the document through their table while they are read (the block records
  // are a view of the blocks section, dimension styles make their arrow blocks).
  if (FEntity) FEntity->SetConverter(FReader->Conv());
  TdwgObject::ResolveLinks();
  AdoptSection();
  CompleteTable();
}

TkvDXFEntity* TdwgCustomControl::GetOwnerGroup() {
  return FReader->Conv()->GetSection(csTables);
}

int32_t TdwgCustomControl::AddToOwner(TkvDXFEntity* AGroup) {
  const int32_t I = AGroup->IndexOfEntity(FEntity);
  return I >= 0 ? I : TdwgObject::AddToOwner(AGroup);
}

// ---- blocks ----

int32_t TdwgBlockControl::TableSection() const {
  return csBlockRecords;
}

void TdwgBlockControl::TakeExtraHandles(const TdwgControlFields& AFields) {
  FModel = ResolveHandleRef(AFields.First, FHandle);
  FPaper = ResolveHandleRef(AFields.Second, FHandle);
  // The document's own records stand in for handles the file leaves empty.
  auto RecordHandle = [](TkvDXFBlock* ABlock) {
    TkvDXFBlockRecord* R = ABlock ? ABlock->GetBlockRecord() : nullptr;
    return R ? R->GetHandle() : 0;
  };
  if (FModel == 0) FModel = RecordHandle(FReader->ModelBlock());
  if (FPaper == 0) FPaper = RecordHandle(FReader->PaperBlock());
  AppendChild(FModel);
  AppendChild(FPaper);
}

int32_t TdwgBlockControl::PositionOf(uint64_t AHandle) const {
  int32_t I = -1;
  return IndexOfChild(AHandle, I) ? I : -1;
}

TdwgObjectPtr TdwgBlockControl::CreateByType(int32_t AType, uint64_t AHandle) {
  TdwgObjectPtr O = TdwgObject::CreateByType(AType, AHandle);
  if (!O || !dynamic_cast<TkvDXFBlockRecord*>(O->Entity()) || AHandle == 0) return O;
  for (TkvDXFBlock* B : {FReader->ModelBlock(), FReader->PaperBlock()}) {
    TkvDXFBlockRecord* R = B ? B->GetBlockRecord() : nullptr;
    if (R && R->GetHandle() == AHandle) {
      ReplaceModel(*O, R);
      break;
    }
  }
  return O;
}

// ---- layers ----

int32_t TdwgLayerControl::TableSection() const {
  return csLayers;
}

void TdwgLayerControl::CompleteTable() {
  auto* T = dynamic_cast<TkvDXFTable*>(FEntity);
  if (!T) return;
  T->SortByHandle();
  TkvDXFEntity* Zero = nullptr;
  for (int32_t I = 0; I < T->GetCount() && !Zero; ++I)
    if (TkvDXFEntity* L = T->GetEntity(I); L && L->GetName() == "0") Zero = L;
  if (Zero) {
    if (T->GetEntity(0) == Zero) return;
    T->RemoveEntity(Zero);
    T->InsertEntity(0, TkvEntityPtr<>(Zero));
    return;
  }
  TkvEntityPtr<TkvDXFLayer> L(NewEntity<TkvDXFLayer>());
  FReader->Conv()->DoCreate(L.get());
  TkvDXFConverter::SetLayerNameUnchecked(L.get(), "0");
  FReader->Conv()->AssignHandle(L.get());
  T->InsertEntity(0, std::move(L));
}

// ---- text styles ----

int32_t TdwgStyleControl::TableSection() const {
  return csStyles;
}

void TdwgStyleControl::CompleteTable() {
  auto* T = dynamic_cast<TkvDXFTable*>(FEntity);
  if (!T) return;
  for (int32_t I = 0; I < T->GetCount(); ++I) {
    auto* S = dynamic_cast<TkvDXFStyle*>(T->GetEntity(I));
    if (!S) continue;
    FReader->AddStyleByFont(ExtractFileName(S->GetPrimaryFont()), S);
    FReader->AddStyleByFont(S->GetFontName(), S);
    if (!S->GetName().empty()) continue;
    // Shape files may come without a name: the first free "SHAPE<n>".
    for (int32_t N = 0;; ++N) {
      const std::string Name = "SHAPE" + std::to_string(N);
      if (!T->FindEntByName(Name)) {
        S->SetName(Name);
        break;
      }
    }
  }
}

// ---- line types ----

int32_t TdwgLTControl::TableSection() const {
  return csLTypes;
}

void TdwgLTControl::TakeExtraHandles(const TdwgControlFields& AFields) {
  FByBlock = ResolveHandleRef(AFields.First, FHandle);
  FByLayer = ResolveHandleRef(AFields.Second, FHandle);
  AppendChild(FReader->GetLTContinious());
  AppendChild(FByBlock);
  AppendChild(FByLayer);
}

void TdwgLTControl::CompleteTable() {
  auto* T = dynamic_cast<TkvDXFTable*>(FEntity);
  if (!T) return;
  T->SortByHandle();
  // Entities take BYBLOCK, BYLAYER and CONTINUOUS by position: 0, 1 and 2.
  for (uint64_t H : {FReader->GetLTContinious(), FByLayer, FByBlock}) {
    if (H == 0) continue;
    TkvDXFEntity* LT = nullptr;
    for (int32_t I = 0; I < T->GetCount() && !LT; ++I)
      if (T->GetEntity(I)->GetHandle() == H) LT = T->GetEntity(I);
    if (!LT || T->GetEntity(0) == LT) continue;
    T->RemoveEntity(LT);
    T->InsertEntity(0, TkvEntityPtr<>(LT));
  }
}

// ---- view ports, application ids ----

int32_t TdwgVPortControl::TableSection() const {
  return csVPorts;
}

void TdwgAppIDControl::CompleteTable() {
  TkvDXFEntity* T = FEntity;
  if (!T) return;
  for (int32_t I = 0; I < T->GetCount(); ++I) {
    TkvDXFEntity* A = T->GetEntity(I);
    const std::string Name = A->GetName();
    if (Utf8SameText(Name, "ACAD"))
      FReader->SetACADAppID(A->GetHandle());
    else if (Utf8SameText(Name, "AcadAnnotative"))
      FReader->SetAnnotativeAppID(A->GetHandle());
    // The engine's own application has no name: no entry stands for it.
  }
}

// ---- dimension styles ----

int32_t TdwgDimStyleControl::TableSection() const {
  return csDimStyles;
}
