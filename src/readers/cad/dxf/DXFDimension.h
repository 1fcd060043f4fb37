#pragma once
// The reader of dimensions. Until the document has a dimension entity, a dimension is kept as
// the reference to its block (the picture the file made of it), inserted at its block's place.
#include <cstdint>

#include "model/DXFEntity.h"
#include "readers/cad/dxf/DXFBlocks.h"

class TkvDXFDimensionStyle;

class TdxfDimension : public TdxfInsert {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

  // The overrides read from the extended data, or nullptr when there were none.
  TkvDXFDimensionStyle* GetProperties() const { return FProperties.get(); }

protected:
  bool MakesArrays() const override { return false; }

private:
  // Applies an override of the current key; False when the key is not one for this group.
  bool ReadOverride(TdxfReader& AReader);

  bool FExtHandled = false;
  int32_t FExtCode = 0;
  TkvEntityPtr<TkvDXFDimensionStyle> FProperties;
};
