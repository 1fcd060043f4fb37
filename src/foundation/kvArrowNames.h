#pragma once
// The arrow kinds of dimensions and leaders and the names of their blocks.
#include <cstdint>
#include <string>
#include <string_view>

// The arrow kind of a block name ("dot" and "_DOT" give 3); ADefault for an empty name, 19
// (user arrow) for a name not in the list.
int32_t GetArrowTypeByName(std::string_view AName, int32_t ADefault);
std::string GetArrowBlockName(int32_t AKind);
