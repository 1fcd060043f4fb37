#include "model/DXFEntityDocument.h"

#include "foundation/kvStringLists.h"

// The document lands in its own module; until it is there, every object behaves as one
// without a document.
#if __has_include("model/DXFConv.h")
#include "model/DXFConv.h"
#include "model/kvIterate.h"
#define KV_MODEL_HAS_DOCUMENT 1
#else
#define KV_MODEL_HAS_DOCUMENT 0
#endif

namespace kvDoc {

#if KV_MODEL_HAS_DOCUMENT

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

#else

TkvEntityDictionary* GetEntityDictionary(TkvDXFConverter*) {
  return nullptr;
}
void AssignHandle(TkvDXFConverter*, TkvDXFEntity*) {}
bool GetImportViewPortCut(TkvDXFConverter*, TFRect&, TFMatrix&) {
  return false;
}
void EntityChildNotify(TkvDXFConverter*, TkvDXFEntity*, TListNotification) {}
TkvDXFLineType* LTypeByName(TkvDXFConverter*, const std::string&) {
  return nullptr;
}
TkvDXFLayer* LayerByName(TkvDXFConverter*, const std::string&) {
  return nullptr;
}
TkvDXFGroup* GetSection(TkvDXFConverter*, TConvSection) {
  return nullptr;
}
bool RemoveFromGeneratedList(TkvDXFConverter*, TkvDXFEntity*) {
  return false;
}
void AddToGeneratedList(TkvDXFConverter*, TkvDXFEntity*) {}
void Loads(TkvDXFConverter*, TkvDXFEntity*) {}
TkvDXFConverter* GetRootConverter(TkvDXFConverter* C) {
  return C;
}
TkvDXFConverter* GetOwnerConverter(TkvDXFConverter*) {
  return nullptr;
}
std::vector<TkvDXFEntity*>* GetXRefs(TkvDXFConverter*) {
  return nullptr;
}
bool CallOnLoad(TkvDXFConverter*, TkvDXFEntity*) {
  return false;
}
std::string GetFileName(TkvDXFConverter*) {
  return {};
}
const TkvStringList* GetXRefSearchPaths(TkvDXFConverter*) {
  return nullptr;
}
TkvDXFEntity* GetModelLayout(TkvDXFConverter*) {
  return nullptr;
}
uint64_t GetMaxHandle(TkvDXFConverter*) {
  return 0;
}
void SetMaxHandle(TkvDXFConverter*, uint64_t) {}

#endif

} // namespace kvDoc
