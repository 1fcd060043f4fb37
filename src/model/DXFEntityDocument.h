#pragma once
// The document services that the entity classes call, in one place: each takes the document
// first and answers the no-document result for nullptr.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/kvHeadVars.h"
#include "foundation/kvListsCollection.h"
#include "model/DXFConvHooks.h"
#include "model/DXFEntity.h"

class TkvStringList;
class TkvEntityDictionary;
class TkvSHXFontList;
class TkvDXFBlock;
class TkvDXFLayout;
struct TkvCADIterate;
struct TkvConverterXMLState;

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
// The root document of the external-reference chain, AMatrix the chain's 3D transform.
TkvDXFConverter* GetRootTransform3d(TkvDXFConverter* C, TFMatrix& AMatrix);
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
TConvStatus GetStatus(const TkvDXFConverter* C); // stDefault without a document

// ---- entries: the ...ByName lookups create a missing entry as the document does ----
TkvDXFBlock* BlockByName(TkvDXFConverter* C, const std::string& AName);
TkvDXFEntity* StyleByName(TkvDXFConverter* C, const std::string& AName);
TkvDXFEntity* DimensionStyleByName(TkvDXFConverter* C, const std::string& AName);
TkvDXFEntity* TableItemByName(TkvDXFConverter* C, const std::string& AName, TConvSection AIndex);
TkvDXFEntity* NewNamedEntity(TkvDXFConverter* C, TkvDXFEntity* AOwner, TkvDXFEntityClass AClass,
                             const std::string& AName);
// Raises the document's OnCreate for an entity engine code has just made.
void DoCreate(TkvDXFConverter* C, TkvDXFEntity* E);
// The counters that number the blocks generated for dimensions and tables; nullptr without one.
int32_t* AddedDimensionsCount(TkvDXFConverter* C);
int32_t* AddedTablesCount(TkvDXFConverter* C);
// A hatch whose pattern lines a limit left out (AOver), or one that has them again.
void NoteHatchOverLimit(TkvDXFConverter* C, bool AOver);
TkvDXFEntity* AddXRef(TkvDXFConverter* C, void* ACADFile, const std::string& AName,
                      const TFPoint& APos, const TFPoint& AScale, float ARotation,
                      TkvDXFLayout* ALayout);

// ---- header variables and settings ----
// nullptr without a document.
const TkvHeadVarStruct* GetHeadVarStruct(const TkvDXFConverter* C);
TkvHeadVarStruct* GetPHeadVarStruct(TkvDXFConverter* C);
int32_t GetCodePage(const TkvDXFConverter* C); // 0 without a document
double GetLTScale(const TkvDXFConverter* C);   // 1 without a document
int32_t GetPointDisplayMode(const TkvDXFConverter* C);
void SetPointDisplayMode(TkvDXFConverter* C, int32_t AValue);
int32_t GetNumberOfPartsInCircle(const TkvDXFConverter* C); // 0 without a document
int32_t GetNumberOfPartsInSpline(const TkvDXFConverter* C); // 0 without a document
double GetMeshQuality(const TkvDXFConverter* C);            // 0.01 without a document
TkvImportMode GetImportMode(const TkvDXFConverter* C);      // imView without a document
bool IsPlainTextMode(const TkvDXFConverter* C);
bool GetAllArcsAsCurves(const TkvDXFConverter* C);
bool GetAutoInsert(const TkvDXFConverter* C);
void SetAutoInsert(TkvDXFConverter* C, bool AValue);
bool GetIsCrossoverMatrix(const TkvDXFConverter* C);
bool GetUseSHXFonts(const TkvDXFConverter* C);
TkvSHXFontList* GetSHXFonts(const TkvDXFConverter* C);
// A font-substitution hook is set on the document.
bool HasFindFontHook(const TkvDXFConverter* C);
void DoFindFont(TkvDXFConverter* C, TkvDXFEntity* AText, bool ABigFont, std::string& AFontNameNew,
                const std::string& AFontName);
// The walk record of the running iteration; nullptr outside one.
TkvCADIterate* GetParams(const TkvDXFConverter* C);
TkvConverterXMLState* GetXMLState(const TkvDXFConverter* C);
} // namespace kvDoc
