#pragma once
// What the document asks of modules built after it: the hooks and classes they fill at start-up.
// Entity modules include this rather than the document.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/kvRecords.h"
#include "model/DXFEntityTypes.h"

class TkvDXFBlock;

// What the document asks of the sort-entities tables; their module fills these at start-up.
struct TkvSortEntsHooks {
  // The object a table applies to (a block or a block record), or nullptr.
  TkvDXFEntity* (*GetSortObject)(TkvDXFEntity* ATable) = nullptr;
  // Reorders ABlock's children by the table's handle pairs; False when ABlock is no group.
  bool (*SortEntities)(TkvDXFEntity* ATable, TkvDXFEntity* ABlock) = nullptr;
};
extern TkvSortEntsHooks SortEntsHooks;

// What attaching another drawing needs from modules built later: the insert class and the
// picture class fill these at start-up; AddXRef and AddXRefEx answer nullptr until then.
struct TkvXRefHooks {
  TkvDXFEntityClass InsertClass = nullptr;
  // Points AInsert at ABlock and places it.
  void (*PlaceInsert)(TkvDXFEntity* AInsert, TkvDXFBlock* ABlock, const TFPoint& APos,
                      const TFPoint& AScale, float ARotation) = nullptr;
  // The document of a drawing picture; nullptr for anything else.
  TkvDXFConverter* (*PictureDocument)(void* ACADFile) = nullptr;
  // Makes ACADFile the picture of the external-reference entity.
  void (*SetXRefPicture)(TkvDXFEntity* AXRef, void* ACADFile) = nullptr;
};
extern TkvXRefHooks XRefHooks;

// One extended-data item of a round-trip record, as the layer-colour pass reads it.
enum TkvXRecItemKind : uint8_t { xkString, xkInt16, xkInt, xkOther };
struct TkvXRecItem {
  TkvXRecItemKind Kind = xkOther;
  int32_t Code = 0;
  std::string Text;
  int64_t Value = 0;
};
// Fills AItems with the extended data of an xrecord in order; False for anything else. The
// module of document objects sets it at start-up.
extern bool (*GetXRecordItems)(TkvDXFEntity* AXRecord, std::vector<TkvXRecItem>& AItems);

// The class of the entries created in a section when one is missing (LayerByName, StyleByName,
// ...). The entity modules register theirs at start-up; until then a plain named entry is made.
void SetConvSectionItemClass(TConvSection AIndex, TkvDXFEntityClass AClass);
TkvDXFEntityClass GetConvSectionItemClass(TConvSection AIndex);
