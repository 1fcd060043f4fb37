/*
 * Forwards calls from entity code to the document, so that an entity without a document needs no
 * test of its own. Each function checks the document pointer first and, for nullptr, does nothing
 * or answers a fixed neutral result; otherwise the call goes on to the document's own method. A
 * few do more than forward: the viewport cut combines several settings, the load hook is tested
 * before it is run, and the hatch counter is adjusted in place. Nothing is stored here, so all
 * state belongs to the document passed in.
 */
#include "model/DXFEntityDocument.h"

#include <algorithm>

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
// Every condition is tested before anything is written, so ARect and AMatrix keep the caller's
// values when the answer is False.
bool GetImportViewPortCut(TkvDXFConverter* C, TFRect& ARect, TFMatrix& AMatrix) {
  if (!C || C->GetImportMode() != imImport || !C->GetViewPortCut()) return false;
  ARect = C->GetViewPortRect();
  // The walk record exists only during an iteration; outside one the matrix is a
  // default-constructed TFMatrix.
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
// AMatrix is left untouched when there is no document, so the caller must give it a usable value
// beforehand.
TkvDXFConverter* GetRootTransform3d(TkvDXFConverter* C, TFMatrix& AMatrix) {
  return C ? C->GetRootTransform3d(AMatrix) : nullptr;
}
TkvDXFEntity* GetContainerXref(TkvDXFConverter* C) {
  return C ? C->GetContainerXref() : nullptr;
}
// The address of the document's own list, not a copy: changes made through it change the document,
// and it must not be kept longer than the document.
std::vector<TkvDXFEntity*>* GetXRefs(TkvDXFConverter* C) {
  return C ? &C->GetXRefs() : nullptr;
}
// The hook is tested before the call because invoking an empty std::function throws. True means
// that the hook ran, not that it accepted the block.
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
// Zero stands for no document here, while SetMaxHandle then drops the value without notice.
uint64_t GetMaxHandle(TkvDXFConverter* C) {
  return C ? C->GetMaxHandle() : 0;
}
void SetMaxHandle(TkvDXFConverter* C, uint64_t AHandle) {
  if (C) C->SetMaxHandle(AHandle);
}
TConvStatus GetStatus(const TkvDXFConverter* C) {
  return C ? C->GetStatus() : stDefault;
}

TkvDXFBlock* BlockByName(TkvDXFConverter* C, const std::string& AName) {
  return C ? C->BlockByName(AName) : nullptr;
}
TkvDXFEntity* StyleByName(TkvDXFConverter* C, const std::string& AName) {
  return C ? C->StyleByName(AName) : nullptr;
}
TkvDXFEntity* DimensionStyleByName(TkvDXFConverter* C, const std::string& AName) {
  return C ? C->DimensionStyleByName(AName) : nullptr;
}
TkvDXFEntity* TableItemByName(TkvDXFConverter* C, const std::string& AName, TConvSection AIndex) {
  return C ? C->TableItemByName(AName, AIndex) : nullptr;
}
TkvDXFEntity* NewNamedEntity(TkvDXFConverter* C, TkvDXFEntity* AOwner, TkvDXFEntityClass AClass,
                             const std::string& AName) {
  return C ? C->NewNamedEntity(AOwner, AClass, AName) : nullptr;
}
void DoCreate(TkvDXFConverter* C, TkvDXFEntity* E) {
  if (C) C->DoCreate(E);
}
// Answers a pointer to the counter itself, so a caller can read the number and advance it in one
// place. The caller must test for nullptr before using it.
int32_t* AddedDimensionsCount(TkvDXFConverter* C) {
  return C ? &C->AddedDimensionsCount() : nullptr;
}
int32_t* AddedTablesCount(TkvDXFConverter* C) {
  return C ? &C->AddedTablesCount() : nullptr;
}
// Keeps a running count, so a hatch should report only when its state changes, once each way. Two
// hatches going over the limit take the count from 0 to 2, and one recovering brings it to 1. The
// lower bound of 0 absorbs a recovery that was never counted: from 0, False leaves 0.
void NoteHatchOverLimit(TkvDXFConverter* C, bool AOver) {
  if (!C) return;
  int32_t& N = C->HatchesOverLimit();
  N = AOver ? N + 1 : std::max(N - 1, 0);
}
TkvDXFEntity* AddXRef(TkvDXFConverter* C, void* ACADFile, const std::string& AName,
                      const TFPoint& APos, const TFPoint& AScale, float ARotation,
                      TkvDXFLayout* ALayout) {
  return C ? C->AddXRef(ACADFile, AName, APos, AScale, ARotation, ALayout) : nullptr;
}

// A view of the document's live record: later changes to the header variables show through the
// pointer. GetPHeadVarStruct is the writable counterpart.
const TkvHeadVarStruct* GetHeadVarStruct(const TkvDXFConverter* C) {
  return C ? &C->GetHeadVarStruct() : nullptr;
}
TkvHeadVarStruct* GetPHeadVarStruct(TkvDXFConverter* C) {
  return C ? C->GetPHeadVarStruct() : nullptr;
}
int32_t GetCodePage(const TkvDXFConverter* C) {
  return C ? C->GetCodePage() : 0;
}
// The fallback of 1 is neutral when the result is used as a factor.
double GetLTScale(const TkvDXFConverter* C) {
  return C ? C->GetLTScale() : 1.0;
}
int32_t GetPointDisplayMode(const TkvDXFConverter* C) {
  return C ? C->GetPointDisplayMode() : 0;
}
void SetPointDisplayMode(TkvDXFConverter* C, int32_t AValue) {
  if (C) C->SetPointDisplayMode(AValue);
}
int32_t GetNumberOfPartsInCircle(const TkvDXFConverter* C) {
  return C ? C->GetNumberOfPartsInCircle() : 0;
}
int32_t GetNumberOfPartsInSpline(const TkvDXFConverter* C) {
  return C ? C->GetNumberOfPartsInSpline() : 0;
}
double GetMeshQuality(const TkvDXFConverter* C) {
  return C ? C->GetMeshQuality() : 0.01;
}
TkvImportMode GetImportMode(const TkvDXFConverter* C) {
  return C ? C->GetImportMode() : imView;
}
bool IsPlainTextMode(const TkvDXFConverter* C) {
  return C && C->IsPlainTextMode();
}
bool GetAllArcsAsCurves(const TkvDXFConverter* C) {
  return C && C->GetAllArcsAsCurves();
}
bool GetAutoInsert(const TkvDXFConverter* C) {
  return C && C->GetAutoInsert();
}
void SetAutoInsert(TkvDXFConverter* C, bool AValue) {
  if (C) C->SetAutoInsert(AValue);
}
bool GetIsCrossoverMatrix(const TkvDXFConverter* C) {
  return C && C->GetIsCrossoverMatrix();
}
bool GetUseSHXFonts(const TkvDXFConverter* C) {
  return C && C->GetUseSHXFonts();
}
TkvSHXFontList* GetSHXFonts(const TkvDXFConverter* C) {
  return C ? C->GetSHXFonts() : nullptr;
}
// The hook is only tested for being set, not called, so a caller can skip preparing a substitution
// that nobody would answer.
bool HasFindFontHook(const TkvDXFConverter* C) {
  return C && C->GetOnFindFont();
}
// Without a document AFontNameNew is not written, so it keeps what the caller put there.
void DoFindFont(TkvDXFConverter* C, TkvDXFEntity* AText, bool ABigFont, std::string& AFontNameNew,
                const std::string& AFontName) {
  if (C) C->DoFindFont(AText, ABigFont, AFontNameNew, AFontName);
}
// nullptr has two causes, no document or no running iteration, and the caller cannot tell them
// apart from the result.
TkvCADIterate* GetParams(const TkvDXFConverter* C) {
  return C ? C->GetParams() : nullptr;
}
TkvConverterXMLState* GetXMLState(const TkvDXFConverter* C) {
  return C ? C->GetXMLState() : nullptr;
}

} // namespace kvDoc
