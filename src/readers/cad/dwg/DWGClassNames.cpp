#include "readers/cad/dwg/DWGClassNames.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace {

constexpr auto ClassNames = [] {
  std::array<std::pair<std::string_view, int32_t>, 27> T{{
      {"ACAD_TABLE", 84},
      {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", 97},
      {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", 97},
      {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", 97},
      {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", 97},
      {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", 97},
      {"ACIDBLOCKREFERENCE", 7},
      {"DBCOLOR", 89},
      {"DICTIONARYVAR", 93},
      {"HATCH", 78},
      {"IMAGE", 54},
      {"IMAGEDEF", 55},
      {"LAYOUT", 82},
      {"LWPOLYLINE", 77},
      {"MATERIAL", 96},
      {"MESH", 94},
      {"MPOLYGON", 87},
      {"OLE2FRAME", 74},
      {"PLOTSETTINGS", 92},
      {"RASTERVARIABLES", 91},
      {"SCALE", 95},
      {"SORTENTSTABLE", 58},
      {"SURFACE", 88},
      {"TABLESTYLE", 90},
      {"WIPEOUT", 85},
      {"WIPEOUTVARIABLES", 86},
      {"XRECORD", 79},
  }};
  std::sort(T.begin(), T.end());
  return T;
}();

} // namespace

int32_t DWGClassNameType(std::string_view AName) {
  if (AName.size() > 64) return -1;
  std::string Upper(AName);
  for (char& C : Upper)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  auto It = std::lower_bound(ClassNames.begin(), ClassNames.end(), std::string_view(Upper),
                             [](const auto& E, std::string_view N) { return E.first < N; });
  return It != ClassNames.end() && It->first == Upper ? It->second : -1;
}
