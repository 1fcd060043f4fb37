#include "readers/cad/dxf/DXFHeader.h"

#include <optional>
#include <variant>

#include "foundation/kvConsts.h"
#include "model/DXFConv.h"
#include "model/kvHeaderFields.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFReader.h"

int32_t FindHeaderVariable(const std::string& AName) {
  return HeadVarFields().IndexOf(Utf8UpperCase(AName));
}

void TdxfHeader::ReadProperty(TdxfReader& AReader) {
  TdxfEntity::ReadProperty(AReader);
  if (AReader.Code() == 9)
    FHeadVarIndex = FindHeaderVariable(std::string(TrimView(FTexts[8])));
  else
    ApplyVariable(AReader);
}

// The value of a variable as the slots shared by all variables hold it now.
std::optional<TkvDXFValue> TdxfHeader::SlotValue(int32_t ACode, TkvFieldKind AKind) const {
  switch (DXFValueIndex(AKind)) {
  case 1:
    if (ACode >= 40 && ACode <= 59) return FFloats[size_t(ACode - 40)];
    break;
  case 2:
    if (ACode >= 1 && ACode <= 9) return FTexts[size_t(ACode - 1)];
    break;
  case 3:
    if (ACode >= 10 && ACode <= 18) return FPoints[size_t(ACode - 10)];
    break;
  case 4:
    return FHandle;
  default:
    if (ACode == 370) return int32_t(FLineWeight);
    if (ACode >= 60 && ACode <= 79) return FInts[size_t(ACode - 60)];
    break;
  }
  return std::nullopt;
}

// Runs after every group of the variable from the slots shared by all variables.
void TdxfHeader::ApplyVariable(TdxfReader& AReader) {
  if (FHeadVarIndex < 0) return;
  const TkvHeadVarField& F = HeadVarFields()[size_t(FHeadVarIndex)];
  TkvDXFConverter* C = GetConverter();
  switch (F.Kind) {
  case fkHandle:
    // The handle seed goes to the document at once.
    if (C) C->SetMaxHandle(FHandle);
    return;
  case fkVersion:
    if (C) {
      TkvDWGVersion Ver = TkvDWGVersion(FHeadVars.Version);
      const int32_t R = C->CheckFileVersion(FTexts[0], Ver);
      // A version newer than any known reads by the rules of the newest one (UTF-8 texts).
      if (R == 0)
        FHeadVars.Version = Ver;
      else if (R == 3)
        FHeadVars.Version = acR2013;
    }
    return;
  default:
    break;
  }
  const std::optional<TkvDXFValue> Slot = SlotValue(F.Code, F.Kind);
  if (!Slot || !F.Set) return;
  // No value (an empty code-page name) keeps the variable.
  const TkvFieldValue V = FieldFromDXF(F.Kind, F.Flags, *Slot);
  if (!std::holds_alternative<std::monostate>(V)) F.Set(FHeadVars, V);
}

void TdxfHeader::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  if (TkvDXFConverter* C = GetConverter()) C->SetHeadVarStruct(FHeadVars);
}

bool TdxfHeader::IsTerminator(TdxfObject* AChild) {
  return dynamic_cast<TdxfEndSeq*>(AChild) != nullptr;
}
