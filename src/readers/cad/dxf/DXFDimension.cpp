#include "readers/cad/dxf/DXFDimension.h"

#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Insert.h"
#include "readers/cad/dxf/DXFReader.h"
#include "readers/cad/dxf/DXFTables.h"

bool TdxfDimension::ReadOverride(TdxfReader& AReader) {
  const int32_t Group = AReader.Code();
  if (!FProperties) {
    // The overrides start from the header's values and its text style.
    TkvDXFConverter* Conv = GetConverter() ? GetConverter() : AReader.Conv();
    TkvEntityPtr<TkvDXFDimensionStyle> P(NewEntity<TkvDXFDimensionStyle>());
    P->InitProps(Conv ? &Conv->GetHeadVarStruct() : nullptr);
    if (Conv)
      if (TkvDXFGroup* Styles = Conv->GetSection(csStyles))
        P->SetTextStyle(Styles->FindEntByName(Conv->GetHeadVarStruct().DimTextStyle));
    if (!ApplyDimVariable(AReader, *P, FExtCode, Group)) return false;
    FProperties = std::move(P);
    return true;
  }
  return ApplyDimVariable(AReader, *FProperties, FExtCode, Group);
}

void TdxfDimension::ReadProperty(TdxfReader& AReader) {
  const int32_t Group = AReader.Code();
  if ((Group == 1005 || Group == 1040 || Group == 1070) && FExtCode != 0 && ReadOverride(AReader)) {
    FExtHandled = true;
    FExtCode = 0;
    return;
  }
  if (Group == 1070) FExtCode = AReader.IntValue();
  TdxfInsert::ReadProperty(AReader);
}

void TdxfDimension::Commit(TdxfReader& AReader) {
  // The block is inserted without the dimension's own rotation and scale.
  FFloats[10] = FFloats[14];
  FFloats[1] = FFloats[2] = FFloats[3] = 1.0;
  const TFPoint Def = FPoints[0];
  FPoints[0] = FPoints[2];
  TdxfInsert::Commit(AReader);
  FPoints[0] = Def;
}
