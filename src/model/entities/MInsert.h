#pragma once
// An insert repeated in a grid of rows and columns. The grid turns with the insert's rotation:
// columns run along the rotated X axis, rows along the rotated Y axis of the object coordinate
// system.
#include <cstdint>

#include "model/entities/Insert.h"

class TkvCADMInsert : public TkvDXFInsert {
  KV_ENTITY_CLASS(TkvCADMInsert)
public:
  KV_ENTITY_XML_FORM
  // The box of one reference grown by the same box at the far cells of the grid.
  TFRect GetBox() const override;
  // Walks the block once per cell; the insertion point is the same afterwards. A walk that
  // draws to pixels leaves out cells less than a pixel from one it walks.
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  void AssignEntity(const TkvDXFEntity* Source) override;

  int32_t GetNumCols() const { return FNumCols; }
  // Only 1 to 65535 is taken.
  void SetNumCols(int32_t Value);
  int32_t GetNumRows() const { return FNumRows; }
  void SetNumRows(int32_t Value);
  double GetColSpacing() const { return FColSpacing; }
  void SetColSpacing(double Value) { FColSpacing = Value; }
  double GetRowSpacing() const { return FRowSpacing; }
  void SetRowSpacing(double Value) { FRowSpacing = Value; }
  // The offset of a cell from the insertion point, in the object coordinate system.
  TFPoint CellOffset(int32_t ACol, int32_t ARow) const;

private:
  // The cells a walk visits: every ColStride-th column and RowStride-th row, from the first to
  // the last of each given (inclusive; none when a first lies past its last).
  struct TCellPlan {
    int32_t ColStride = 1, RowStride = 1;
    int32_t FirstCol = 0, LastCol = 0, FirstRow = 0, LastRow = 0;
  };
  TCellPlan PlanCells(TkvDXFConverter* AConverter) const;

  uint16_t FNumCols = 1;
  uint16_t FNumRows = 1;
  double FColSpacing = 0;
  double FRowSpacing = 0;
};
