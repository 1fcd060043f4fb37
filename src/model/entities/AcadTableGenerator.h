#pragma once
// Builds the block a table is drawn with: a solid under each cell with a background, an MText
// per cell with text, and the border lines, where collinear borders of equal appearance become
// one line and the grid lines inside merged cells are left out.
#include <cstdint>
#include <vector>

#include "foundation/kvRecords.h"
#include "platform/Types.h"

class TkvAcadTableCell;
class TkvDXFAcadTable;
class TkvDXFBlock;
class TkvDXFConverter;
class TkvDXFEntity;

class TkvAcadTableGenerator {
public:
  // A range of cells: Start and Finish as (column, row).
  struct TRange {
    TPoint Start, Finish;
  };
  TkvAcadTableGenerator(TkvDXFConverter* AConv, TkvDXFAcadTable* ATable);
  TkvAcadTableGenerator(TkvDXFConverter* AConv, TkvDXFAcadTable* ATable, const TRange& ARange);
  // The table's block emptied and filled again (the same object, name and handle kept), or a
  // new "*TkvTbl" block; nullptr when the table has no grid or no block could be made.
  TkvDXFBlock* GenerateBlock();

private:
  struct TEdge {
    int32_t Id = 0; // 0 no line, -1 invisible border, 1.. a visible run
    TkvAcadTableCell* Cell = nullptr;
    int32_t Border = 0;
    int32_t Span = 0;
  };
  void AddCellEntities(TkvAcadTableCell* ACell, std::vector<TkvDXFEntity*>& AFills,
                       std::vector<TkvDXFEntity*>& ATexts);
  TkvDXFEntity* MakeCellText(TkvAcadTableCell* ACell);
  void EdgePass(int32_t P, std::vector<TkvDXFEntity*>& ALines);

  TkvDXFAcadTable* FAcadTable;
  TkvDXFConverter* FConv;
  std::vector<std::vector<TEdge>> FData;
  TRange FRange;
  std::vector<double> FColX, FRowY; // prefix sums of the sizes
};
