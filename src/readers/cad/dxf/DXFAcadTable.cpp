/*
 * Fills tables and table styles from DXF groups, one group per ReadProperty call. The meaning of a
 * table's group depends on its place, so the reader keeps a row index, a column index and a flag
 * that ends the common part. Counts must come first, then row heights and column widths, then the
 * cells, each opened by group 171. In a table style, group 7 moves on to the next cell type in the
 * same way. Both readers share ReadCellStyleGroup for cell formatting, and the table's Commit
 * looks up its style and block record by handle.
 */
#include "readers/cad/dxf/DXFAcadTable.h"

#include <algorithm>
#include <string>

#include "foundation/kvColors.h"
#include "foundation/kvLineWeights.h"
#include "model/DXFConv.h"
#include "model/entities/AcadTable.h"
#include "model/entities/Field.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFReader.h"

namespace {

// The cell-style groups that tables and table styles share; False for any other group.
bool ReadCellStyleGroup(TdxfReader& AReader, TkvAcadTableCellStyle& AStyle) {
  // Borders are numbered 0 to 5 from the first code of each range: group 276 with value 50 gives
  // border 2 a weight of 0.5 mm, and group 286 sets the visibility of that same border.
  const int32_t Code = AReader.Code();
  if (Code >= 274 && Code <= 279)
    AStyle.SetBorderLineWeight(Code - 274, HundredthsToMillimetres(AReader.IntValue()));
  else if (Code >= 284 && Code <= 289)
    AStyle.SetBorderVisible(Code - 284, AReader.IntValue() == 1);
  else if (Code == 140)
    AStyle.SetTextHeight(AReader.FloatValue());
  else if (Code == 170)
    AStyle.SetCellAlignment(AReader.IntValue());
  else if (Code == 283)
    AStyle.SetBkColorOn(AReader.IntValue() == 1);
  else
    return false;
  return true;
}

} // namespace

// ---- ACAD_TABLE ----

TkvAcadTableCell* TdxfAcadTable::Cell() {
  auto* T = dynamic_cast<TkvDXFAcadTable*>(FEnt);
  // Cell groups of a table without rows or columns have no cell to go to.
  if (!T || T->GetNumRows() == 0 || T->GetNumCols() == 0) return nullptr;
  // The column comes first in this call. Callers test the result for null.
  return T->GetCell(FColIndex, FRowIndex);
}

void TdxfAcadTable::ReadProperty(TdxfReader& AReader) {
  auto* T = dynamic_cast<TkvDXFAcadTable*>(FEnt);
  // For an entity of another class every group is left to the insert reader.
  if (!T) {
    TdxfInsert::ReadProperty(AReader);
    return;
  }
  const int32_t Code = AReader.Code();
  // Every grid item takes one group of at least four bytes: counts beyond the data left are
  // the file's error, not an allocation.
  const int64_t Room = int64_t(AReader.BytesLeft() / 4);
  switch (Code) {
  case 1:
  case 3:
    // Long text arrives in several groups, so each piece is appended to what the cell already has.
    if (TkvAcadTableCell* C = Cell()) C->SetText(C->GetText() + AReader.UValue());
    return;
  case 7:
    if (TkvAcadTableCell* C = Cell())
      C->GetCellProps().SetTextStyle(AReader.GetStyles(AReader.UValue()));
    return;
  case 40:
    T->Properties().SetHorzCellMargin(AReader.FloatValue());
    return;
  case 41:
    T->Properties().SetVertCellMargin(AReader.FloatValue());
    return;
  case 63:
    if (TkvAcadTableCell* C = Cell())
      C->GetCellProps().SetFillColor(IndexToColorCAD(AReader.IntValue()));
    return;
  case 64:
    if (TkvAcadTableCell* C = Cell())
      C->GetCellProps().SetTextColor(IndexToColorCAD(AReader.IntValue()));
    return;
  case 65:
  case 66:
  case 67:
  case 68:
  case 69:
    // Groups 65 to 69 give borders 1 to 5. Group 64 is the text colour here, while in a table
    // style it is border 0.
    if (TkvAcadTableCell* C = Cell())
      C->GetCellProps().SetBorderColor(Code - 64, IndexToColorCAD(AReader.IntValue()));
    return;
  case 70:
    T->Properties().SetFlowDirection(AReader.IntValue());
    return;
  case 90:
    T->SetFlags(AReader.IntValue());
    return;
  case 91:
    // Once the last column width is read, 91 to 96 no longer describe the grid, so a later 91
    // among the cells cannot resize it.
    if (!FEofCommon) {
      // Columns may not be known yet and then count as one. A negative count becomes 0.
      const int64_t Cols = std::max(T->GetNumCols(), 1);
      T->SetNumRows(int32_t(std::clamp<int64_t>(AReader.IntValue(), 0, Room / Cols)));
    }
    return;
  case 92:
    // Group 92 is a column count only under the table's own subclass marker.
    if (FIsTableSubClass && !FEofCommon) {
      const int64_t Rows = std::max(T->GetNumRows(), 1);
      // With 4000 bytes left Room is 1000, so a table of 10 rows gets at most 100 columns.
      T->SetNumCols(int32_t(std::clamp<int64_t>(AReader.IntValue(), 0, Room / Rows)));
    }
    return;
  case 93:
  case 94:
  case 95:
  case 96:
    if (!FEofCommon)
      T->SetOverrideFlags(uint8_t(T->GetOverrideFlags() | (AReader.IntValue() << (Code - 93))));
    return;
  case 100:
    FIsTableSubClass = AReader.RawValue() == "AcDbTable";
    return;
  case 141:
    if (FRowIndex >= 0 && FRowIndex < T->GetNumRows())
      T->SetRowHeight(FRowIndex, AReader.FloatValue());
    // The index returns to 0 after the last row, which leaves it at the first row when the cells
    // begin.
    if (++FRowIndex >= T->GetNumRows()) FRowIndex = 0;
    return;
  case 142:
    if (FColIndex >= 0 && FColIndex < T->GetNumCols())
      T->SetColWidth(FColIndex, AReader.FloatValue());
    if (++FColIndex >= T->GetNumCols()) {
      // Column -1 makes the first 171 land on column 0. In a table of 2 rows and 3 columns, the
      // first three 171 groups visit columns 0, 1 and 2 of row 0, and the fourth goes to column 0
      // of row 1.
      FColIndex = -1;
      FEofCommon = true;
    }
    return;
  case 171:
    if (++FColIndex >= T->GetNumCols()) {
      FColIndex = 0;
      ++FRowIndex;
    }
    // The index has to move before this, since Cell() and every cell group up to the next 171
    // refer to the new position.
    if (TkvAcadTableCell* C = Cell()) C->SetIsTextType(AReader.IntValue() == 1);
    return;
  case 331:
    if (TkvAcadTableCell* C = Cell()) C->SetAttdefHandle(AReader.HandleValue());
    return;
  case 340:
    if (TkvAcadTableCell* C = Cell()) C->SetBlockRecordHandle(AReader.HandleValue());
    return;
  case 342:
    // Both handles are only noted here and looked up in Commit.
    FTableStyleHandle = AReader.HandleValue();
    return;
  case 343:
    FBlockRecordHandle = AReader.HandleValue();
    return;
  case 344:
    if (TkvAcadTableCell* C = Cell())
      C->SetField(dynamic_cast<TkvDXFField*>(AReader.GetHFields(AReader.HandleValue())));
    return;
  case 280:
    T->Properties().SetTitleSuppressed(AReader.IntValue() == 1);
    return;
  case 281:
    T->Properties().SetHeaderSuppressed(AReader.IntValue() == 1);
    return;
  default:
    break;
  }
  TkvAcadTableCell* C = nullptr;
  // These codes belong to cells even when there is no cell to take them, so they are dropped
  // rather than passed to the insert reader, which might read them as its own.
  const bool CellGroup = (Code >= 140 && Code <= 179 && Code != 141 && Code != 142) ||
                         Code == 283 || (Code >= 274 && Code <= 279) ||
                         (Code >= 284 && Code <= 289) || Code == 300;
  if (!CellGroup) {
    TdxfInsert::ReadProperty(AReader);
    return;
  }
  C = Cell();
  // The shared formatting groups are tried first, so 140, 170, 283 and the border ranges do not
  // reach the switch below.
  if (!C || ReadCellStyleGroup(AReader, C->GetCellProps())) return;
  switch (Code) {
  case 144:
    C->SetBlockScale(AReader.FloatValue());
    break;
  case 145:
    C->SetRotation(AReader.FloatValue());
    break;
  case 172:
    C->SetFlags(AReader.IntValue());
    break;
  case 173:
    C->SetMergedValue(AReader.IntValue());
    break;
  case 174:
    C->SetAutoFit(AReader.IntValue() == 1);
    break;
  case 175:
    C->SetMergedWidth(AReader.IntValue());
    break;
  case 176:
    C->SetMergedHeight(AReader.IntValue());
    break;
  case 177:
    C->SetOverrideFlag(AReader.IntValue());
    break;
  case 178:
    C->SetVirtualEgdeFlag(AReader.IntValue() == 1);
    break;
  case 179:
    C->SetNumAttdefs(AReader.IntValue());
    break;
  case 300:
    C->SetAttdefValue(AReader.UValue());
    break;
  default:
    break;
  }
}

void TdxfAcadTable::Commit(TdxfReader& AReader) {
  TdxfInsert::Commit(AReader);
  FComplex = false;
  auto* T = dynamic_cast<TkvDXFAcadTable*>(FEnt);
  if (!T) return;
  T->SetStyle(AReader.GetHTableStyles(FTableStyleHandle));
  // The link is set only if group 343 gave a handle, whereas the style lookup above runs even for
  // handle 0.
  if (FBlockRecordHandle != 0) T->SetBlockRecordLink(AReader.GetHBlockRecords(FBlockRecordHandle));
}

// ---- TABLESTYLE ----

void TdxfAcadTableStyle::ReadProperty(TdxfReader& AReader) {
  auto* S = dynamic_cast<TkvDXFAcadTableStyle*>(FEnt);
  if (!S) {
    TdxfEntity::ReadProperty(AReader);
    return;
  }
  const int32_t Code = AReader.Code();
  if (Code == 7) {
    // Data, title, header; a fourth stays with the header.
    FCellTypeIndex = FCellTypeIndex == 255 ? uint8_t(cttData)
                                           : uint8_t(std::min<int>(FCellTypeIndex + 1, cttHeader));
    if (TkvDXFConverter* Conv = AReader.Conv())
      S->GetCellStyle(TkvAcadTableCellType(FCellTypeIndex))
          ->SetTextStyle(Conv->StyleByName(std::string(TrimView(AReader.UValue()))));
    return;
  }
  // Groups ahead of the first group 7 go to the data cells. The index stays 255 meanwhile, so that
  // first group 7 still selects data and not title.
  TkvAcadTableCellStyle& Cell = *S->GetCellStyle(
      TkvAcadTableCellType(FCellTypeIndex == 255 ? uint8_t(cttData) : FCellTypeIndex));
  if (ReadCellStyleGroup(AReader, Cell)) return;
  // Margins, flow direction, flags and the title and header switches belong to the whole style.
  // The colours and the data and unit types go to the current cell type.
  switch (Code) {
  case 40:
    S->SetHorzCellMargin(AReader.FloatValue());
    break;
  case 41:
    S->SetVertCellMargin(AReader.FloatValue());
    break;
  case 62:
    Cell.SetTextColor(IndexToColorCAD(AReader.IntValue()));
    break;
  case 63:
    Cell.SetFillColor(IndexToColorCAD(AReader.IntValue()));
    break;
  case 64:
  case 65:
  case 66:
  case 67:
  case 68:
  case 69:
    Cell.SetBorderColor(Code - 64, IndexToColorCAD(AReader.IntValue()));
    break;
  case 70:
    S->SetFlowDirection(AReader.IntValue());
    break;
  case 71:
    S->SetFlags(AReader.IntValue());
    break;
  case 90:
    Cell.SetDataType(AReader.IntValue());
    break;
  case 91:
    Cell.SetUnitType(AReader.IntValue());
    break;
  case 280:
    S->SetTitleSuppressed(AReader.IntValue() == 1);
    break;
  case 281:
    S->SetHeaderSuppressed(AReader.IntValue() == 1);
    break;
  default:
    // Groups not known here still reach the base class.
    TdxfEntity::ReadProperty(AReader);
    break;
  }
}

void TdxfAcadTableStyle::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  auto* S = dynamic_cast<TkvDXFAcadTableStyle*>(FEnt);
  if (!S) return;
  // The name is trimmed, like the text style name in group 7, while the description is kept with
  // its spaces.
  S->SetName(std::string(TrimView(FTexts[1])));
  S->SetDescription(FTexts[2]);
}
