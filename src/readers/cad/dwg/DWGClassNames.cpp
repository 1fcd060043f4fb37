/*
 * Finds the internal type of a custom class by its DXF record name, using a table sorted at
 * compile time and a binary search over an upper-case copy of the name.
 */
#include "readers/cad/dwg/DWGClassNames.h"

#include "formats/dwg/DWGTypes.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace {

constexpr auto ClassNames = [] {
  std::array<std::pair<std::string_view, int32_t>, 27> T{{
      {"ACAD_TABLE", dtAcadTable},
      {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", dtObjectContextData},
      {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", dtObjectContextData},
      {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", dtObjectContextData},
      {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", dtObjectContextData},
      {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", dtObjectContextData},
      {"ACIDBLOCKREFERENCE", dtInsert},
      {"DBCOLOR", dtDbColor},
      {"DICTIONARYVAR", dtDictionaryVar},
      {"HATCH", dtHatch},
      {"IMAGE", dtImage},
      {"IMAGEDEF", dtImageDef},
      {"LAYOUT", dtLayout},
      {"LWPOLYLINE", dtLWPolyline},
      {"MATERIAL", dtMaterial},
      {"MESH", dtMesh},
      {"MPOLYGON", dtMPolygon},
      {"OLE2FRAME", dtOle2Frame},
      {"PLOTSETTINGS", dtPlotSettings},
      {"RASTERVARIABLES", dtRasterVariables},
      {"SCALE", dtScale},
      {"SORTENTSTABLE", dtSortEntsTable},
      {"SURFACE", dtSurface},
      {"TABLESTYLE", dtTableStyle},
      {"WIPEOUT", dtWipeout},
      {"WIPEOUTVARIABLES", dtWipeoutVariables},
      {"XRECORD", dtXRecord},
  }};
  // The binary search below needs ascending keys, so a new row may go anywhere in the list. The
  // array size must grow with it.
  std::sort(T.begin(), T.end());
  return T;
}();

} // namespace

int32_t DWGClassNameType(std::string_view AName) {
  // No key is this long, so an oversized name is turned away before it is copied.
  if (AName.size() > 64) return -1;
  std::string Upper(AName);
  for (char& C : Upper)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  auto It = std::lower_bound(ClassNames.begin(), ClassNames.end(), std::string_view(Upper),
                             [](const auto& E, std::string_view N) { return E.first < N; });
  // The search yields the first key not less than the name: "IMAGED" lands on "IMAGEDEF", so
  // equality must still be checked.
  return It != ClassNames.end() && It->first == Upper ? It->second : -1;
}
