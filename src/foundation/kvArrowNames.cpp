/*
 * Finds an arrow kind by scanning the block name table without regard to case, and gives a kind's
 * name by direct index.
 */
#include "foundation/kvArrowNames.h"

#include "foundation/kvConsts.h"
#include "platform/Text.h"

int32_t GetArrowTypeByName(std::string_view AName, int32_t ADefault) {
  if (AName.empty()) return ADefault;
  std::string name = Utf8UpperCase(AName);
  if (name[0] != '_') name.insert(name.begin(), '_');
  for (int32_t k = TkvArrowBlockNames::First; k <= TkvArrowBlockNames::Last; ++k)
    if (ArrowBlockNames[k] == name) return k;
  return 19;
}

// AKind is used as the index unchecked, so it must be a valid kind.
std::string GetArrowBlockName(int32_t AKind) {
  return std::string(ArrowBlockNames[AKind]);
}
