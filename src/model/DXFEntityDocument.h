#pragma once
// The document services that the entity classes call, in one place: each takes the document
// first and answers the no-document result for nullptr.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/kvListsCollection.h"
#include "model/DXFEntity.h"

class TkvStringList;
class TkvEntityDictionary;

namespace kvDoc {
TkvEntityDictionary* GetEntityDictionary(TkvDXFConverter* C);
void AssignHandle(TkvDXFConverter* C, TkvDXFEntity* E);
// True while the document clips to a viewport in import mode; ARect and AMatrix then hold the
// clip rectangle and the walk's current matrix.
bool GetImportViewPortCut(TkvDXFConverter* C, TFRect& ARect, TFMatrix& AMatrix);
void EntityChildNotify(TkvDXFConverter* C, TkvDXFEntity* E, TListNotification A);
TkvDXFLineType* LTypeByName(TkvDXFConverter* C, const std::string& AName);
TkvDXFLayer* LayerByName(TkvDXFConverter* C, const std::string& AName);
TkvDXFGroup* GetSection(TkvDXFConverter* C, TConvSection AKind);
bool RemoveFromGeneratedList(TkvDXFConverter* C, TkvDXFEntity* E);
void AddToGeneratedList(TkvDXFConverter* C, TkvDXFEntity* E);
void Loads(TkvDXFConverter* C, TkvDXFEntity* E);
TkvDXFConverter* GetRootConverter(TkvDXFConverter* C);
TkvDXFConverter* GetOwnerConverter(TkvDXFConverter* C);
// The host's external-reference entity that loaded C; nullptr for a document of its own.
TkvDXFEntity* GetContainerXref(TkvDXFConverter* C);
// The external-reference objects of the document; nullptr without one.
std::vector<TkvDXFEntity*>* GetXRefs(TkvDXFConverter* C);
// Runs the block-load hook on ABlock; False when the document has none.
bool CallOnLoad(TkvDXFConverter* C, TkvDXFEntity* ABlock);
std::string GetFileName(TkvDXFConverter* C);
const TkvStringList* GetXRefSearchPaths(TkvDXFConverter* C);
TkvDXFEntity* GetModelLayout(TkvDXFConverter* C);
uint64_t GetMaxHandle(TkvDXFConverter* C);
void SetMaxHandle(TkvDXFConverter* C, uint64_t AHandle);
} // namespace kvDoc
