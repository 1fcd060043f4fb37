#include "model/entities/Field.h"

#include <algorithm>

#include "foundation/ExtData.h"
#include "foundation/Properties.h"
#include "foundation/kvNumberTextEdit.h"
#include "platform/Text.h"

// ---- TkvDXFField ----

KV_ENTITY_CLASS_IMPL(TkvDXFField, TkvDXFOwneredItem)

TkvDXFField::TkvDXFField()
    : FCache(std::make_unique<TkvCADExtendedData>()),
      FDataSet(std::make_unique<TkvCADExtendedData>()) {}

TkvDXFField::~TkvDXFField() = default;

void TkvDXFField::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFOwneredItem::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFField*>(Source);
  if (!S || S == this) return;
  if (FCache && S->FCache) FCache->AssignData(*S->FCache);
  if (FDataSet && S->FDataSet) FDataSet->AssignData(*S->FDataSet);
  // Child copies belong to the source's owner; without one nobody would own them.
  FChildFields.clear();
  if (TkvDXFEntity* Owner = S->GetOwner())
    for (const TkvDXFField* C : S->FChildFields) {
      TkvEntityPtr<TkvDXFField> Copy = MakeEntity<TkvDXFField>();
      Copy->AssignEntity(C);
      TkvDXFField* Raw = Copy.get();
      if (Owner->AddEntity(TkvEntityPtr<>(Copy.release())) >= 0) FChildFields.push_back(Raw);
    }
  FEvaluatorID = S->FEvaluatorID;
  FExpression = S->FExpression;
  FFieldCode = S->FFieldCode;
  FFormat2Digits = S->FFormat2Digits;
  FObjectIDs.Assign(S->FObjectIDs);
  FOverflowFieldCode = S->FOverflowFieldCode;
}

void TkvDXFField::ReleaseLinks() {
  TkvDXFOwneredItem::ReleaseLinks();
  FChildFields.clear();
  if (FCache) FCache->ClearData();
  if (FDataSet) FDataSet->ClearData();
  FObjectIDs.Clear();
}

void TkvDXFField::FreeOwnedData() {
  TkvDXFOwneredItem::FreeOwnedData();
  FChildFields.clear();
  FCache.reset();
  FDataSet.reset();
  FObjectIDs.Clear();
}

std::string TkvDXFField::EntName() const {
  return TkvDXFOwneredItem::EntName() + " " + FFieldCode;
}

void TkvDXFField::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFOwneredItem::Loaded(AConverter);
  if (FFieldCode.empty()) {
    std::string C;
    if (FEvaluatorID.rfind("Ac", 0) == 0) C = "\\" + FEvaluatorID + " ";
    C += FEvaluatorID == "AcExpr" ? FExpression : "(" + FExpression + ")";
    if (FFormat2Digits) C += " \\f";
    if (!FOverflowFieldCode.empty()) C += " \"" + FOverflowFieldCode + "\"";
    FFieldCode = C;
    return;
  }
  auto TrimRight = [](std::string& S) {
    while (!S.empty() && uint8_t(S.back()) <= ' ')
      S.pop_back();
  };
  std::string E(TrimView(FFieldCode));
  if (!FOverflowFieldCode.empty())
    if (size_t P = E.find("\"" + FOverflowFieldCode + "\""); P != std::string::npos) {
      E.erase(P);
      TrimRight(E);
    }
  if (E.size() >= 2 && E.compare(E.size() - 2, 2, "\\f") == 0) {
    E.erase(E.size() - 2);
    TrimRight(E);
    FFormat2Digits = true;
  }
  if (!FEvaluatorID.empty())
    if (size_t P = E.find(FEvaluatorID); P != std::string::npos) {
      E.erase(0, P + FEvaluatorID.size());
      E.erase(0, std::min(E.size(), E.find_first_not_of(" \t")));
    }
  StripParentheses(E, FExpression);
  FExpression = std::string(TrimView(FExpression));
}

// ---- TkvDXFFieldList ----

KV_ENTITY_CLASS_IMPL(TkvDXFFieldList, TkvDXFDictionary)

void TkvDXFFieldList::ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  TkvDXFDictionary::ChildNotify(AEntity, AAction);
  if (AAction != lnExtracted && AAction != lnDeleted) return;
  for (int32_t I = GetCount() - 1; I >= 0; --I)
    if (auto* F = dynamic_cast<TkvDXFField*>(GetEntity(I)))
      std::erase(F->GetChildFields(), AEntity);
}

void RegisterFieldClasses() {
  TkvGlobalkvTypes& Types = GlobalkvTypes();
  Types.AddClass(TkvDXFField::StaticClassInfo());
  Types.AddClass(TkvDXFFieldList::StaticClassInfo());
}
