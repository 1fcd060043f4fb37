#pragma once
// Entity lookups and list helpers: the registry of live entities, external-reference owners of
// dependent table entries, child search by name, handle clearing and notifying-list clearing.
#include <cstdint>
#include <string>

class TkvDXFEntity;
class TkvDXFConverter;
class TkvDXFPenTableItem;
class TListNotify;

// The registry of live entities: the entity base enters every entity it constructs and removes it
// when it is freed, so that a pointer of unknown origin can be tested without touching it.
void RegisterLiveEntity(const TkvDXFEntity* AEntity);
void UnregisterLiveEntity(const TkvDXFEntity* AEntity);
// True when P is a live entity (any descendant of the base); False for anything else, freed
// entities included.
bool IsDXFEntityObject(const void* P);
// Frees the registry's memory, at the model's shut-down, when no other thread uses entities.
// Entities freed later are no longer looked after (nor found live).
void LiveEntitiesFinalize();

// The block record that owns an external-reference dependent entry ("XREF|NAME"): the first block
// record named, ignoring case, like the part before the first "|". nullptr when either argument
// is nullptr, the name is not dependent, that part is empty or no record matches.
TkvDXFEntity* FindXRefBlockRecord(const TkvDXFPenTableItem* AItem, TkvDXFConverter* AConverter);

// Searches the children from the last to the first by EntName, so that the last of equally named
// children wins. AIndex is -1 when none matches.
bool FindChildIndexByName(const TkvDXFEntity* AGroup, const std::string& AName, bool ACaseSensitive,
                          int32_t& AIndex);
// Handle 0 on the entity and, recursively, on all its children.
void ClearEntityHandles(TkvDXFEntity* AEntity, TkvDXFConverter* AConverter);
// Empties a notifying list of entities; its handler sees every removal, and with ADoFree each
// removed entity is freed afterwards (once, even when the list held it twice).
void ClearListNotify(TListNotify* AList, bool ADoFree);
void ClearGroupListNotify(TListNotify* AList, bool ADoFree);
// A curve polygon always; with ACircles the polyline family, otherwise the spline family.
bool IsCurveOfFamily(const TkvDXFEntity* AEntity, bool ACircles);
// A gradient polygon (hatches included) whose gradient type is not gtNone.
bool IsGradientFill(const TkvDXFEntity* AEntity);
