#pragma once
// The reader of dimensions: definition points, flags, text override, style and the overrides of
// its extended data, and the block the writing program drew (a block this system generated
// before is made anew when the dimension is loaded outside a file load).
#include <cstdint>

#include "model/DXFEntity.h"
#include "readers/cad/dxf/DXFBlocks.h"

class TkvDXFDimensionStyle;
class TkvDXFDimensionProperties;

class TdxfDimension : public TdxfInsert {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

  // The overrides read from the extended data (each marked as set) over the header's values, or
  // nullptr when there were none.
  TkvDXFDimensionStyle* GetProperties() const;

protected:
  bool MakesArrays() const override { return false; }

private:
  // Applies an override of the current key; False when the key is not one for this group.
  bool ReadOverride(TdxfReader& AReader);
  // The style named by group 3, the header's dimension style when there is none.
  TkvDXFEntity* StyleOf(TdxfReader& AReader) const;

  bool FExtHandled = false;
  int32_t FExtCode = 0;
  TkvEntityPtr<TkvDXFDimensionProperties> FProperties;
};
