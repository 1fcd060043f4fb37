#pragma once
// The HEADER section: the 56 header variables of HeadVarFields (model/kvHeaderFields.h) go into a
// copy of the document's header record, which replaces the document's when the section's
// variables end; $HANDSEED goes to the document at once. Every other variable is read and dropped.
#include <optional>
#include <string>

#include "foundation/kvHeadVars.h"
#include "model/kvFieldTable.h"
#include "readers/cad/dxf/DXFObjects.h"

// The index of a variable name (any letter case) in HeadVarFields, -1 for others.
int32_t FindHeaderVariable(const std::string& AName);

class TdxfHeader : public TdxfEntity {
public:
  TdxfHeader() { FComplex = true; }
  // Group 8 is the variable $CLAYER, not a layer of the section.
  void ApplyLayer(TdxfReader& AReader, const std::string& AName) override {}
  void ReadProperty(TdxfReader& AReader) override;
  void Commit(TdxfReader& AReader) override;
  bool IsTerminator(TdxfObject* AChild) override;
  bool IsSection() const override { return true; }
  // Objects inside the section are read and dropped.
  bool AddChild(TdxfObject* AChild) override { return AChild->GetAdded(); }
  void SetHeadVars(const TkvHeadVarStruct& AValue) { FHeadVars = AValue; }
  const TkvHeadVarStruct& GetHeadVars() const { return FHeadVars; }

private:
  void ApplyVariable(TdxfReader& AReader);
  std::optional<TkvDXFValue> SlotValue(int32_t ACode, TkvFieldKind AKind) const;
  int32_t FHeadVarIndex = -1;
  TkvHeadVarStruct FHeadVars;
};
