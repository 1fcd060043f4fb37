/*
 * Reads a dimension as an insert of its drawn block plus the dimension's own points, text, style
 * and overrides. Extended data come in pairs, a key in a 1070 group and then its value; pairs that
 * name a dimension variable go to FProperties, and the rest is left to the insert reader. Commit
 * runs the insert's Commit first, on rearranged slots, and then fills in the dimension's own
 * values.
 */
#include "readers/cad/dxf/DXFDimension.h"

#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Dimension.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFReader.h"
#include "readers/cad/dxf/DXFTables.h"

TkvDXFDimensionStyle* TdxfDimension::GetProperties() const {
  return FProperties.get();
}

TkvDXFEntity* TdxfDimension::StyleOf(TdxfReader& AReader) const {
  std::string Name(TrimView(FTexts[2]));
  TkvDXFConverter* Conv = AReader.Conv();
  if (Name.empty() && Conv) Name = Conv->GetHeadVarStruct().DimStyle;
  // The header's style replaces only an empty name, not a name that is not found.
  return Name.empty() ? nullptr : AReader.GetDimStyles(Name);
}

bool TdxfDimension::ReadOverride(TdxfReader& AReader) {
  const int32_t Group = AReader.Code();
  if (!FProperties) {
    // The overrides start from the header's values and its text style; the dimension's own
    // override object takes only those read (Commit).
    TkvDXFConverter* Conv = GetConverter() ? GetConverter() : AReader.Conv();
    TkvEntityPtr<TkvDXFDimensionProperties> P(NewEntity<TkvDXFDimensionProperties>());
    P->InitProps(Conv ? &Conv->GetHeadVarStruct() : nullptr);
    if (Conv)
      if (TkvDXFGroup* Styles = Conv->GetSection(csStyles))
        P->SetTextStyle(Styles->FindEntByName(Conv->GetHeadVarStruct().DimTextStyle));
    // P stays local until a first override is accepted, so pairs with other keys leave FProperties
    // null.
    if (!ApplyDimVariable(AReader, *P, FExtCode, Group)) return false;
    FProperties = std::move(P);
    return true;
  }
  return ApplyDimVariable(AReader, *FProperties, FExtCode, Group);
}

void TdxfDimension::ReadProperty(TdxfReader& AReader) {
  const int32_t Group = AReader.Code();
  // Tried before a 1070 is taken as a key, since values can be 1070 groups too. After 1070 = 77, a
  // 1070 = 1 is offered as the value of 77; if refused, 1 becomes the key.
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
  // The insert reader places the block at slot 0, which is lent to FPoints[2] for that call and
  // then given back to the definition point.
  const TFPoint Def = FPoints[0];
  FPoints[0] = FPoints[2];
  TdxfInsert::Commit(AReader);
  FPoints[0] = Def;
  auto* D = dynamic_cast<TkvDXFDimension*>(FEnt);
  if (!D) return;
  // A block this system generated is never taken from a file.
  TkvDXFEntity* Record = D->GetBlockRecord();
  D->SetBlockRecord(nullptr);
  D->SetBlockRecordLink(Record);
  D->SetFlags(FInts[10]);
  D->SetDefPoint(FPoints[0]);
  D->SetMiddlePoint(FPoints[1]);
  D->SetLinDefPoint1(FPoints[3]);
  D->SetLinDefPoint2(FPoints[4]);
  D->SetRadDefPoint(FPoints[5]);
  D->SetArcDefPoint(FPoints[6]);
  D->SetTextOverride(std::string(FTexts[0]));
  D->SetTextRotation(FFloats[13]);
  D->SetStyle(StyleOf(AReader));
  if (FProperties) {
    TkvDXFDimensionProperties* P = D->GetProperties();
    P->AssignEntity(FProperties.get());
    // Needs the style reference, so SetStyle has to come before this block.
    P->FollowStyle(D->GetStyleRef());
  }
}
