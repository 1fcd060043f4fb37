#pragma once
// The save command's format codes and the open dialog's filters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The export format code of an extension with its dot (any case); 0 when unknown.
int32_t GetFormatCodeByExt(std::string_view AExt);
// The first extension (in sorted order) with the code; "" when none.
std::string GetExtByFormatCode(int32_t ACode);

// One entry of an open-dialog filter: its description and its extensions with their dots, sorted
// ignoring case without duplicates; Positions holds each extension's place in the pattern list.
struct TkvFilterItem {
  std::string Description;
  std::vector<std::string> Exts;
  std::vector<int32_t> Positions;
};
// "Drawings|*.dxf;*.dwg|All files|*.*" gives two entries.
void ParseFilterToExtLists(std::string_view AFilter, std::vector<TkvFilterItem>& AItems);
// The 1-based number of the last entry listing AExt, 0 when none.
int32_t IndexOfExtInFilter(const std::vector<TkvFilterItem>& AItems, std::string_view AExt);
