#pragma once
// The DXF record names of custom classes that the reader knows, with the internal object type
// each maps to.
#include <cstdint>
#include <string_view>

#include "formats/dwg/DWGTypes.h"

// The internal type of a class's DXF record name (any letter case); -1 for a name not known.
int32_t DWGClassNameType(std::string_view AName);
// The internal type of a proxy entity: unknown entity classes are read as one.
inline constexpr int32_t DWGProxyEntityType = dtProxy;
// The item class id of entity classes.
inline constexpr int32_t DWGEntityClassId = dtClassEntityItem;
