// The dimension variables of a DIMSTYLE entry: the writer's order, each variable written with the
// group code, kind and value of its row in the dimension variables' field table.
#include "model/DXFContainersBlock.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "model/kvHeaderFields.h"
#include "platform/Text.h"
#include "writers/CADtoDXF.h"

namespace {

constexpr std::string_view DimStyleOrder[] = {
    "DIMSCALE", "DIMASZ",    "DIMEXO",  "DIMEXE",  "DIMTIH",  "DIMTOH", "DIMSE1",
    "DIMSE2",   "DIMTAD",    "DIMTXT",  "DIMCEN",  "DIMLFAC", "DIMGAP", "DIMSAH",
    "DIMTIX",   "DIMCLRD",   "DIMCLRE", "DIMCLRT", "DIMSD1",  "DIMSD2", "DIMDEC",
    "DIMTXSTY", "DIMLDRBLK", "DIMBLK",  "DIMBLK1", "DIMBLK2", "DIMLWD", "DIMLWE"};

} // namespace

void TkvCADtoDXF::WriteDimStyleVariables(TkvDXFDimensionStyle* S) {
  const TkvDimVarTable& Fields = DimVarFields();
  const TkvDimStyle& Props = S->GetDimProps();
  for (std::string_view Name : DimStyleOrder) {
    const TkvDimVarField* F = Fields.Find(Name);
    if (!F || F->Code == 0) continue;
    if (F->Kind != fkHandle) {
      WriteDXFValue(F->Code, FieldToDXF(F->Kind, F->Get(Props)));
      continue;
    }
    // The text style and the arrow blocks by their handles; the default arrow is left out.
    TkvDXFEntity* Ref = Name == "DIMTXSTY" ? static_cast<TkvDXFEntity*>(S->GetTextStyle())
                                           : S->GetArrowBlock(TkvDimNameVal(F->Val));
    if (!Ref || Ref->IsLinkObject()) continue;
    if (Name != "DIMTXSTY" && Utf8SameText(Ref->GetName(), "_CLOSEDFILLED")) continue;
    WriteHandle(F->Code, HandleOf(Ref));
  }
}
