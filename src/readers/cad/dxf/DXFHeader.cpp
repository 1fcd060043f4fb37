#include "readers/cad/dxf/DXFHeader.h"

#include <string_view>
#include <unordered_map>

#include "foundation/kvCodePages.h"
#include "foundation/kvColors.h"
#include "foundation/kvConsts.h"
#include "foundation/kvDWGHelpers.h"
#include "model/DXFConv.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFReader.h"

namespace {

// In the order of their indexes.
constexpr std::string_view HeaderVariables[] = {
    "$HANDSEED",    "$DIMALT",   "$DIMALTF",   "$DIMAPOST", "$DIMCLRD",     "$DIMCLRE",
    "$DIMCLRT",     "$DIMEXE",   "$DIMEXO",    "$DIMGAP",   "$DIMLFAC",     "$DIMPOST",
    "$MEASUREMENT", "$UCSORG",   "$UCSXDIR",   "$UCSYDIR",  "$DWGCODEPAGE", "$PDMODE",
    "$TILEMODE",    "$LTSCALE",  "$DIMASZ",    "$DIMSCALE", "$DIMSTYLE",    "$PDSIZE",
    "$ACADVER",     "$CECOLOR",  "$CLAYER",    "$CELTYPE",  "$CELTSCALE",   "$CELWEIGHT",
    "$DIMDEC",      "$DIMTAD",   "$DIMTIH",    "$DIMTIX",   "$DIMTOH",      "$DIMBLK",
    "$DIMBLK1",     "$DIMBLK2",  "$DIMLDRBLK", "$DIMTXT",   "$TEXTSIZE",    "$FILLETRAD",
    "$INSUNITS",    "$DIMTXSTY", "$TEXTSTYLE", "$EXTMIN",   "$EXTMAX",      "$INSBASE",
    "$ATTMODE",     "$DIMSE1",   "$DIMSE2",    "$DIMSD1",   "$DIMSD2",      "$DIMLWD",
    "$DIMLWE",      "$DIMSAH"};
static_assert(std::size(HeaderVariables) == 56);

} // namespace

int32_t FindHeaderVariable(const std::string& AName) {
  static const std::unordered_map<std::string_view, int32_t> Index = [] {
    std::unordered_map<std::string_view, int32_t> M;
    for (size_t I = 0; I < std::size(HeaderVariables); ++I)
      M.emplace(HeaderVariables[I], int32_t(I));
    return M;
  }();
  auto It = Index.find(Utf8UpperCase(AName));
  return It == Index.end() ? -1 : It->second;
}

void TdxfHeader::ReadProperty(TdxfReader& AReader) {
  TdxfEntity::ReadProperty(AReader);
  if (AReader.Code() == 9)
    FHeadVarIndex = FindHeaderVariable(std::string(TrimView(FTexts[8])));
  else
    ApplyVariable(AReader);
}

// Runs after every group of the variable from the slots shared by all variables.
void TdxfHeader::ApplyVariable(TdxfReader& AReader) {
  TkvHeadVarStruct& H = FHeadVars;
  TkvDimStyle& D = H.DimProps;
  const int32_t V70 = FInts[10];
  const double V40 = FFloats[0];
  switch (FHeadVarIndex) {
  case 0:
    if (TkvDXFConverter* C = GetConverter()) C->SetMaxHandle(FHandle);
    break;
  case 1:
    D.Alt = V70 != 0;
    break;
  case 2:
    D.AltF = V40;
    break;
  case 3:
    D.APost = FTexts[0];
    break;
  case 4:
    D.ClrD = IndexToColorCAD(V70);
    break;
  case 5:
    D.ClrE = IndexToColorCAD(V70);
    break;
  case 6:
    D.ClrT = IndexToColorCAD(V70);
    break;
  case 7:
    D.Exe = V40;
    break;
  case 8:
    D.Exo = V40;
    break;
  case 9:
    D.Gap = V40;
    break;
  case 10:
    D.LFac = V40;
    break;
  case 11:
    D.Post = FTexts[0];
    break;
  case 12:
    H.Measurement = V70 != 0;
    break;
  case 13:
    H.UCSORG = FPoints[0];
    break;
  case 14:
    H.UCSXDir = FPoints[0];
    break;
  case 15:
    H.UCSYDir = FPoints[0];
    break;
  case 16:
    if (!FTexts[2].empty()) H.CodePage = DWGCodePageToCodePage(FTexts[2]);
    break;
  case 17:
    H.PointDisplayMode = V70;
    break;
  case 18:
    H.TileMode = V70;
    break;
  case 19:
    H.LTScale = V40 == 0 ? 1.0 : V40;
    break;
  case 20:
    D.Asz = V40;
    break;
  case 21:
    D.Scale = V40;
    break;
  case 22:
    H.DimStyle = std::string(TrimView(FTexts[1]));
    break;
  case 23:
    H.PointDisplaySize = V40;
    break;
  case 24:
    if (TkvDXFConverter* C = GetConverter()) {
      TkvDWGVersion Ver = TkvDWGVersion(H.Version);
      const int32_t R = C->CheckFileVersion(FTexts[0], Ver);
      // A version newer than any known reads by the rules of the newest one (UTF-8 texts).
      if (R == 0)
        H.Version = Ver;
      else if (R == 3)
        H.Version = acR2013;
    }
    break;
  case 25:
    H.CEColor = IndexToColorCAD(FInts[2]);
    break;
  case 26:
    H.CLayer = FTexts[7];
    break;
  case 27:
    H.CELType = FTexts[5];
    break;
  case 28:
    H.CELTScale = V40;
    break;
  case 29:
    H.CELWeight = HundredthsToMillimetres(FLineWeight);
    break;
  case 30:
    D.Dec = V70;
    break;
  case 31:
    D.Tad = V70;
    break;
  case 32:
    D.Tih = V70 == 1;
    break;
  case 33:
    D.Tix = V70;
    break;
  case 34:
    D.Toh = V70 == 1;
    break;
  case 35:
  case 36:
  case 37:
  case 38:
    D.Arrows.Blks(FHeadVarIndex - 35) = uint8_t(GetArrowTypeByName(FTexts[0], 0));
    break;
  case 39:
    D.Txt = V40;
    break;
  case 40:
    H.TextSize = V40;
    break;
  case 41:
    H.FilletRadius = V40;
    break;
  case 42:
    H.InsUnits = V70;
    break;
  case 43:
    H.DimTextStyle = FTexts[6];
    break;
  case 44:
    H.TextStyle = FTexts[6];
    break;
  case 45:
    H.ExtMim = FPoints[0];
    break;
  case 46:
    H.ExtMax = FPoints[0];
    break;
  case 47:
    H.InsBase = FPoints[0];
    break;
  case 48:
    H.AttMode = IntToAttributeMode(V70);
    break;
  case 49:
    D.SE1 = V70 == 1;
    break;
  case 50:
    D.SE2 = V70 == 1;
    break;
  case 51:
    D.SD1 = V70 == 1;
    break;
  case 52:
    D.SD2 = V70 == 1;
    break;
  case 53:
    D.LwD = HundredthsToMillimetres(V70);
    break;
  case 54:
    D.LwE = HundredthsToMillimetres(V70);
    break;
  case 55:
    D.Sah = V70 == 1;
    break;
  default:
    break;
  }
}

void TdxfHeader::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  if (TkvDXFConverter* C = GetConverter()) C->SetHeadVarStruct(FHeadVars);
}

bool TdxfHeader::IsTerminator(TdxfObject* AChild) {
  return dynamic_cast<TdxfEndSeq*>(AChild) != nullptr;
}
