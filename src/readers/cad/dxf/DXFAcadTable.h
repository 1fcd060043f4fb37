#pragma once
// Readers of ACAD_TABLE entities (inserts of the table's block, with the grid's sizes and then
// every cell in row order behind a cursor) and of TABLESTYLE objects (three cell styles).
#include <cstdint>

#include "readers/cad/dxf/DXFBlocks.h"

class TkvAcadTableCell;

class TdxfAcadTable : public TdxfInsert {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

protected:
  bool MakesArrays() const override { return false; }

private:
  // The cell under the cursor (clamped into the grid); nullptr in a table without rows or
  // columns.
  TkvAcadTableCell* Cell();

  int32_t FColIndex = 0;
  int32_t FRowIndex = 0;
  // The sizes, heights and widths are over.
  bool FEofCommon = false;
  bool FIsTableSubClass = false;
  uint64_t FTableStyleHandle = 0;
  uint64_t FBlockRecordHandle = 0;
};

class TdxfAcadTableStyle : public TdxfEntity {
public:
  void ApplyLayer(TdxfReader& AReader, const std::string& AName) override {}
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  // Data, title, header in the order of their group 7; 255 before the first.
  uint8_t FCellTypeIndex = 255;
};
