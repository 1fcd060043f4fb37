#include "model/DXFEntityDocument.h"

#include "foundation/kvStringLists.h"
#include "model/DXFConv.h"
#include "model/kvIterate.h"

namespace kvDoc {

TkvEntityDictionary* GetEntityDictionary(TkvDXFConverter* C) {
  return C ? C->GetEntityDictionary() : nullptr;
}
void AssignHandle(TkvDXFConverter* C, TkvDXFEntity* E) {
  if (C) C->AssignHandle(E);
}
bool GetImportViewPortCut(TkvDXFConverter* C, TFRect& ARect, TFMatrix& AMatrix) {
  if (!C || C->GetImportMode() != imImport || !C->GetViewPortCut()) return false;
  ARect = C->GetViewPortRect();
  AMatrix = C->GetParams() ? C->GetParams()->Matrix : TFMatrix();
  return true;
}
void EntityChildNotify(TkvDXFConverter* C, TkvDXFEntity* E, TListNotification A) {
  if (C) C->EntityChildNotify(E, A);
}
TkvDXFLineType* LTypeByName(TkvDXFConverter* C, const std::string& AName) {
  return C ? C->LTypeByName(AName) : nullptr;
}
TkvDXFLayer* LayerByName(TkvDXFConverter* C, const std::string& AName) {
  return C ? C->LayerByName(AName) : nullptr;
}
TkvDXFGroup* GetSection(TkvDXFConverter* C, TConvSection AKind) {
  return C ? C->GetSection(AKind) : nullptr;
}
bool RemoveFromGeneratedList(TkvDXFConverter* C, TkvDXFEntity* E) {
  return C && C->RemoveFromGeneratedList(E);
}
void AddToGeneratedList(TkvDXFConverter* C, TkvDXFEntity* E) {
  if (C) C->AddToGeneratedList(E);
}
void Loads(TkvDXFConverter* C, TkvDXFEntity* E) {
  if (C) C->Loads(E);
}
TkvDXFConverter* GetRootConverter(TkvDXFConverter* C) {
  return C ? C->GetRootConverter() : nullptr;
}
TkvDXFConverter* GetOwnerConverter(TkvDXFConverter* C) {
  return C ? C->GetOwnerConverter() : nullptr;
}
TkvDXFEntity* GetContainerXref(TkvDXFConverter* C) {
  return C ? C->GetContainerXref() : nullptr;
}
std::vector<TkvDXFEntity*>* GetXRefs(TkvDXFConverter* C) {
  return C ? &C->GetXRefs() : nullptr;
}
bool CallOnLoad(TkvDXFConverter* C, TkvDXFEntity* ABlock) {
  if (!C || !C->GetOnLoad()) return false;
  C->GetOnLoad()(ABlock);
  return true;
}
std::string GetFileName(TkvDXFConverter* C) {
  return C ? C->GetFileName() : std::string();
}
const TkvStringList* GetXRefSearchPaths(TkvDXFConverter* C) {
  return C ? C->GetXRefSearchPaths() : nullptr;
}
TkvDXFEntity* GetModelLayout(TkvDXFConverter* C) {
  return C ? static_cast<TkvDXFEntity*>(C->GetModelLayout()) : nullptr;
}
uint64_t GetMaxHandle(TkvDXFConverter* C) {
  return C ? C->GetMaxHandle() : 0;
}
void SetMaxHandle(TkvDXFConverter* C, uint64_t AHandle) {
  if (C) C->SetMaxHandle(AHandle);
}

} // namespace kvDoc
