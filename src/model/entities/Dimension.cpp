/*
 * Gives a dimension its variables, its arrow types and its block. The variable getters go through
 * GetProperties just as the setters do, so even a read can create the override object;
 * GetTextStyleItem and GetExtData use GetPropertiesIfAny and create nothing. Loaded supplies
 * STANDARD when there is no style and, outside a file load, has a missing or generated block
 * built. Generated blocks are known by name alone, so GetNewBlockName and IsGeneratedName must
 * agree on the text kvDim.
 */
#include "model/entities/Dimension.h"

#include <string>

#include "foundation/ExtData.h"
#include "foundation/Properties.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/entities/Leader.h"
#include "model/entities/TextStyle.h"

KV_ENTITY_CLASS_IMPL(TkvDXFDimension, TkvDXFInsert)

TkvStyleItem* TkvDXFDimension::GetDimStyleItem() const {
  return FStyles.GetStyleItem();
}

TkvStyleItem* TkvDXFDimension::GetTextStyleItem() const {
  // GetPropsHolder finds whichever object supplies the text style, the override object or the
  // style behind it. Passing false keeps the lookup from counting as an override.
  if (TkvDXFDimensionProperties* P = GetPropertiesIfAny())
    return P->GetPropsHolder(vnDIMTXSTY, false)->GetTextStyleItem();
  TkvDXFDimensionStyle* S = GetStyle();
  return S ? S->GetTextStyleItem() : nullptr;
}

// ---- variables ----

double TkvDXFDimension::GetArrowSize() {
  return GetProperties()->GetArrowSize();
}
void TkvDXFDimension::SetArrowSize(double Value) {
  GetProperties()->SetArrowSize(Value);
}
TkvDXFEntity* TkvDXFDimension::GetDIMBLK() {
  return GetProperties()->GetDIMBLK();
}
void TkvDXFDimension::SetDIMBLK(TkvDXFEntity* Value) {
  GetProperties()->SetArrowBlock(vnDIMBLK, Value);
}
TkvDXFEntity* TkvDXFDimension::GetDimBlk1() {
  return GetProperties()->GetDimBlk1();
}
void TkvDXFDimension::SetDimBlk1(TkvDXFEntity* Value) {
  GetProperties()->SetArrowBlock(vnDIMBLK1, Value);
}
TkvDXFEntity* TkvDXFDimension::GetDimBlk2() {
  return GetProperties()->GetDimBlk2();
}
void TkvDXFDimension::SetDimBlk2(TkvDXFEntity* Value) {
  GetProperties()->SetArrowBlock(vnDIMBLK2, Value);
}
TkvDXFEntity* TkvDXFDimension::GetDIMLDRBLK() {
  return GetProperties()->GetDIMLDRBLK();
}
void TkvDXFDimension::SetDIMLDRBLK(TkvDXFEntity* Value) {
  GetProperties()->SetArrowBlock(vnDIMLRBLK, Value);
}
TkvColorCAD TkvDXFDimension::GetDIMCLRD() {
  return GetProperties()->GetDIMCLRD();
}
void TkvDXFDimension::SetDIMCLRD(const TkvColorCAD& Value) {
  GetProperties()->SetDIMCLRD(Value);
}
TkvColorCAD TkvDXFDimension::GetDIMCLRE() {
  return GetProperties()->GetDIMCLRE();
}
void TkvDXFDimension::SetDIMCLRE(const TkvColorCAD& Value) {
  GetProperties()->SetDIMCLRE(Value);
}
TkvColorCAD TkvDXFDimension::GetDIMCLRT() {
  return GetProperties()->GetDIMCLRT();
}
void TkvDXFDimension::SetDIMCLRT(const TkvColorCAD& Value) {
  GetProperties()->SetDIMCLRT(Value);
}
double TkvDXFDimension::GetDIMLWD() {
  return GetProperties()->GetDIMLWD();
}
void TkvDXFDimension::SetDIMLWD(double Value) {
  GetProperties()->SetDIMLWD(Value);
}
double TkvDXFDimension::GetDIMLWE() {
  return GetProperties()->GetDIMLWE();
}
void TkvDXFDimension::SetDIMLWE(double Value) {
  GetProperties()->SetDIMLWE(Value);
}
// SetArrowType1 and SetArrowType2 turn this flag on themselves, after copying the common type to
// the other arrow.
bool TkvDXFDimension::GetDIMSAH() {
  return GetProperties()->GetDIMSAH();
}
void TkvDXFDimension::SetDIMSAH(bool Value) {
  GetProperties()->SetDIMSAH(Value);
}
bool TkvDXFDimension::GetDIMSD1() {
  return GetProperties()->GetDIMSD1();
}
void TkvDXFDimension::SetDIMSD1(bool Value) {
  GetProperties()->SetDIMSD1(Value);
}
bool TkvDXFDimension::GetDIMSD2() {
  return GetProperties()->GetDIMSD2();
}
void TkvDXFDimension::SetDIMSD2(bool Value) {
  GetProperties()->SetDIMSD2(Value);
}
bool TkvDXFDimension::GetDIMSE1() {
  return GetProperties()->GetDIMSE1();
}
void TkvDXFDimension::SetDIMSE1(bool Value) {
  GetProperties()->SetDIMSE1(Value);
}
bool TkvDXFDimension::GetDIMSE2() {
  return GetProperties()->GetDIMSE2();
}
void TkvDXFDimension::SetDIMSE2(bool Value) {
  GetProperties()->SetDIMSE2(Value);
}
// Text inside the extension lines and text outside them are kept horizontal by separate flags;
// DIMTOH is the outside one.
bool TkvDXFDimension::GetDIMTIH() {
  return GetProperties()->GetDIMTIH();
}
void TkvDXFDimension::SetDIMTIH(bool Value) {
  GetProperties()->SetDIMTIH(Value);
}
bool TkvDXFDimension::GetDIMTOH() {
  return GetProperties()->GetDIMTOH();
}
void TkvDXFDimension::SetDIMTOH(bool Value) {
  GetProperties()->SetDIMTOH(Value);
}
double TkvDXFDimension::GetExtLineExt() {
  return GetProperties()->GetExtLineExt();
}
void TkvDXFDimension::SetExtLineExt(double Value) {
  GetProperties()->SetExtLineExt(Value);
}
double TkvDXFDimension::GetExtLineOffset() {
  return GetProperties()->GetExtLineOffset();
}
void TkvDXFDimension::SetExtLineOffset(double Value) {
  GetProperties()->SetExtLineOffset(Value);
}
int32_t TkvDXFDimension::GetForceText() {
  return GetProperties()->GetDIMTIX();
}
void TkvDXFDimension::SetForceText(int32_t Value) {
  GetProperties()->SetDIMTIX(Value);
}
// DIMLFAC multiplies the measured length shown as text: at 2.0 a length of 5 reads 10. The drawn
// size does not change.
double TkvDXFDimension::GetMeasurementsScale() {
  return GetProperties()->GetDimLFac();
}
void TkvDXFDimension::SetMeasurementsScale(double Value) {
  GetProperties()->SetDimLFac(Value);
}
int32_t TkvDXFDimension::GetPrecision() {
  return GetProperties()->GetDIMDEC();
}
void TkvDXFDimension::SetPrecision(int32_t Value) {
  GetProperties()->SetDIMDEC(Value);
}
int32_t TkvDXFDimension::GetTextAlign() {
  return GetProperties()->GetTextAlign();
}
void TkvDXFDimension::SetTextAlign(int32_t Value) {
  GetProperties()->SetTextAlign(Value);
}
double TkvDXFDimension::GetTextHeight() {
  return GetProperties()->GetTextHeight();
}
void TkvDXFDimension::SetTextHeight(double Value) {
  GetProperties()->SetTextHeight(Value);
}
double TkvDXFDimension::GetTextOffset() {
  return GetProperties()->GetTextOffset();
}
void TkvDXFDimension::SetTextOffset(double Value) {
  GetProperties()->SetTextOffset(Value);
}
TkvDimTextPosVert TkvDXFDimension::GetTextPosVert() {
  return GetProperties()->GetTextPosVert();
}
void TkvDXFDimension::SetTextPosVert(TkvDimTextPosVert Value) {
  GetProperties()->SetTextPosVert(Value);
}
TkvDXFStyle* TkvDXFDimension::GetTextStyle() {
  return GetProperties()->GetTextStyle();
}
void TkvDXFDimension::SetTextStyle(TkvDXFEntity* Value) {
  GetProperties()->SetTextStyle(Value);
}

uint8_t TkvDXFDimension::GetArrowType() {
  return GetProperties()->GetArrowType();
}
void TkvDXFDimension::SetArrowType(uint8_t Value) {
  GetProperties()->ApplyArrowType(ArrowTypeToByte(Value));
}
uint8_t TkvDXFDimension::GetArrowType1() {
  return GetProperties()->GetFirstArrowType();
}
void TkvDXFDimension::SetArrowType1(uint8_t Value) {
  SetArrowTypeSeparately(true, Value);
}
uint8_t TkvDXFDimension::GetArrowType2() {
  return GetProperties()->GetSecondArrowType();
}
void TkvDXFDimension::SetArrowType2(uint8_t Value) {
  SetArrowTypeSeparately(false, Value);
}
uint8_t TkvDXFDimension::GetArrowTypeL() {
  return GetProperties()->GetArrowTypeL();
}
void TkvDXFDimension::SetArrowTypeL(uint8_t Value) {
  GetProperties()->ApplyArrowTypeL(ArrowTypeToByte(Value));
}

// Say the common type is 3 and the first arrow is to become 5. The second arrow is given 3, then
// DIMSAH goes on, then the first gets 5. The flag must go on after the test, or the second arrow
// would miss its copy. When DIMSAH is on from the start, the other arrow is left alone.
void TkvDXFDimension::SetArrowTypeSeparately(bool AFirst, uint8_t Value) {
  TkvDXFDimensionProperties* P = GetProperties();
  const uint8_t T = ArrowTypeToByte(Value);
  // The other arrow keeps what it showed while both were the common one.
  if (!P->GetDIMSAH()) {
    if (AFirst)
      P->ApplyArrowType2(P->GetArrowType());
    else
      P->ApplyArrowType1(P->GetArrowType());
  }
  P->SetDIMSAH(true);
  if (AFirst) {
    P->ApplyArrowType1(T);
    // When the first arrow then reads 0, the common type is set to 0 as well; otherwise it stays
    // as it was.
    if (P->GetArrowType1() == 0) P->ApplyArrowType(0);
  } else {
    P->ApplyArrowType2(T);
    if (P->GetArrowType2() == 0) P->ApplyArrowType(0);
  }
}

double TkvDXFDimension::GetActualTextHeight() {
  double H = 0;
  // The height comes back through the argument, so the result is 0 if the call leaves H untouched.
  GetProperties()->GetActualTextHeight(H);
  return H;
}

// ---- block ----

void TkvDXFDimension::GetNewBlockName(TkvDXFConverter* AConverter, std::string& AName) {
  if (!AConverter) return;
  // The reference makes each try advance the document's own counter, so a name once tried is not
  // tried again by the next call. With the counter at 4 and "*kvDim4" taken, the result is
  // "*kvDim5" and the counter is left at 6.
  int32_t& Counter = *kvDoc::AddedDimensionsCount(AConverter);
  do
    AName = "*kvDim" + std::to_string(Counter++);
  while (kvDoc::BlockByName(AConverter, AName));
}

namespace {

// The text counts anywhere in the name, in this exact case: "*kvDim7" and "A-kvDim" both match,
// "*KVDIM7" does not.
bool IsGeneratedName(const std::string& AName) {
  return AName.find("kvDim") != std::string::npos;
}

} // namespace

bool TkvDXFDimension::NeedsGeneratedBlock() const {
  TkvDXFBlock* B = GetBlock();
  return !B || IsGeneratedName(B->GetName());
}

void TkvDXFDimension::SetBlockRecordLink(TkvDXFEntity* ALink) {
  // Ignoring the link leaves the current block in place, so a null link does not clear it. A
  // dimension that still has no block then meets NeedsGeneratedBlock in Loaded.
  if (!ALink || IsGeneratedName(ALink->GetName())) return;
  TkvDXFInsert::SetBlockRecordLink(ALink);
}

// ---- the entity's operations ----

bool TkvDXFDimension::BeginExtData(TkvCADExtendedData* AData) {
  return TkvDimStyleHolder::BeginExtData(AData);
}

void TkvDXFDimension::EndExtData(TkvCADExtendedData* AData) {
  TkvDimStyleHolder::EndExtData(AData);
}

bool TkvDXFDimension::GetExtData(TkvCADExtendedData* AData) {
  TkvDXFDimensionProperties* P = GetPropertiesIfAny();
  if (!P || !AData) return false;
  // The opening strings go in before it is known whether anything is overridden, so AData can
  // receive an empty pair of braces while the result is false.
  BeginExtData(AData);
  const bool Result = P->GetExtData(AData);
  EndExtData(AData);
  return Result;
}

void TkvDXFDimension::ReleaseLinks() {
  TkvDXFInsert::ReleaseLinks();
  FStyles.Release();
}

void TkvDXFDimension::FreeOwnedData() {
  TkvDXFInsert::FreeOwnedData();
  // Release empties the two items without destroying them, so it can run again after ReleaseLinks.
  FStyles.Release();
}

void TkvDXFDimension::SetConverter(TkvDXFConverter* AConverter) {
  TkvDXFInsert::SetConverter(AConverter);
  FStyles.SetConverter(AConverter);
}

void TkvDXFDimension::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFInsert::ResolveLinks(AConverter);
  FStyles.ResolveLinks(AConverter);
}

void TkvDXFDimension::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFInsert::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFDimension*>(Source);
  if (!S || S == this) return;
  FAssociated = S->FAssociated;
  FArcDefPoint = S->FArcDefPoint;
  FDefPoint = S->FDefPoint;
  FFlags = S->FFlags;
  FLinDefPoint1 = S->FLinDefPoint1;
  FLinDefPoint2 = S->FLinDefPoint2;
  FMiddlePoint = S->FMiddlePoint;
  FRadDefPoint = S->FRadDefPoint;
  FTextOverride = S->FTextOverride;
  FTextRotation = S->FTextRotation;
  // The copy gets an override object of its own, so later changes to its variables leave the
  // source as it is; the style itself is shared.
  FStyles.Assign(S->FStyles, GetConverter());
}

void TkvDXFDimension::Loaded(TkvDXFConverter* AConverter) {
  // GetStyle is also nullptr for an unresolved placeholder, so that gets STANDARD too. SetStyle
  // empties the set of overrides, so a style has to be given before the variables are.
  if (!GetStyle() && AConverter) SetStyle(kvDoc::DimensionStyleByName(AConverter, "STANDARD"));
  // Generation comes after the style is settled, so that variables without an override have an
  // owner to be read from.
  if (AConverter && kvDoc::GetStatus(AConverter) != stLoading && NeedsGeneratedBlock())
    GenerateBlock(AConverter);
  TkvDXFInsert::Loaded(AConverter);
}

// The leader is entered along with the dimension, so this one call covers both classes.
void RegisterDimensionClasses() {
  TkvGlobalkvTypes& Types = GlobalkvTypes();
  Types.AddClass(TkvDXFDimension::StaticClassInfo());
  Types.AddClass(TkvDXFLeader::StaticClassInfo());
}
