// The table entity: its grid of rows, columns and cells, merges, its style and the block the
// generator builds for it.
#include "model/entities/AcadTable.h"

#include <algorithm>

#include "foundation/Properties.h"
#include "foundation/kvHeadVars.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFLinks.h"
#include "model/entities/AcadTableGenerator.h"
#include "model/entities/Field.h"
#include "model/entities/Tolerance.h"
#include "platform/Exception.h"

KV_ENTITY_CLASS_IMPL(TkvDXFAcadTable, TkvDXFInsert)

namespace {

constexpr std::string_view cTableBlockPrefix = "*TkvTbl";

// Searching backwards from position 0 can only match at the start, so a name with the prefix
// further in does not count.
bool IsTableBlockName(const std::string& AName) {
  return AName.rfind(cTableBlockPrefix, 0) == 0;
}

void CheckIndex(int32_t AIndex, size_t ACount) {
  if (AIndex < 0 || size_t(AIndex) >= ACount) throw EListError("List index out of bounds");
}

} // namespace

TkvDXFAcadTable::TkvDXFAcadTable()
    : FProperties(MakeEntity<TkvDXFAcadTableStyle>()),
      FStyleItem(std::make_unique<TkvTableItem>()) {}

TkvDXFAcadTable::~TkvDXFAcadTable() = default;

// The type is given by position when a cell is created: row 0 is the title, row 1 the header and
// the rest are data.
TkvAcadTableCellType TkvDXFAcadTable::TypeOfRow(int32_t ARow) {
  return ARow == 0 ? cttTitle : ARow == 1 ? cttHeader : cttData;
}

double TkvDXFAcadTable::DefaultTextSize() const {
  const TkvHeadVarStruct* H = kvDoc::GetHeadVarStruct(GetConverter());
  return H ? H->TextSize : DefaultHeadVarStruct.TextSize;
}

// ---- grid ----

TkvAcadTableCell* TkvDXFAcadTable::GetCell(int32_t ACol, int32_t ARow) {
  // Clamping needs at least one row and one column, as an empty grid would give an upper bound of
  // -1.
  if (FRows.empty() || FColWidth.empty()) throw EListError("List index out of bounds");
  ARow = std::clamp(ARow, 0, GetNumRows() - 1);
  ACol = std::clamp(ACol, 0, GetNumCols() - 1);
  // The clamped position is used for both lookup and creation: in a grid of 3 columns and 2 rows,
  // a request for column 9, row 9 yields the cell at column 2, row 1. Cells are held by pointer,
  // so one already handed out stays valid while rows or columns are inserted, until its own is
  // deleted or the grid is cleared.
  auto& Slot = FRows[size_t(ARow)][size_t(ACol)];
  if (!Slot) Slot = std::make_unique<TkvAcadTableCell>(this, ACol, ARow, TypeOfRow(ARow));
  return Slot.get();
}

TkvAcadTableCell* TkvDXFAcadTable::FindCell(int32_t ACol, int32_t ARow) const {
  if (ARow < 0 || size_t(ARow) >= FRows.size()) return nullptr;
  const TRow& R = FRows[size_t(ARow)];
  return ACol >= 0 && size_t(ACol) < R.size() ? R[size_t(ACol)].get() : nullptr;
}

void TkvDXFAcadTable::SetCell(int32_t ACol, int32_t ARow, const TkvAcadTableCell& AValue) {
  // The position is clamped by GetCell, so one outside the grid writes to the nearest edge cell.
  GetCell(ACol, ARow)->Assign(AValue);
}

TkvAcadTableCell* TkvDXFAcadTable::GetBaseCell(int32_t ACol, int32_t ARow) {
  return GetCell(ACol, ARow)->GetBaseCell();
}

double TkvDXFAcadTable::GetColWidth(int32_t AIndex) const {
  if (AIndex < 0) return 0;
  // Without columns the width comes from the text size: 2.5 gives 10 * 2.62 = 26.2.
  if (FColWidth.empty()) return 10 * (DefaultTextSize() + 0.12);
  // Past the end the last width is repeated, which InsertCol relies on when it appends. The setter
  // throws for such an index instead.
  return size_t(AIndex) < FColWidth.size() ? FColWidth[size_t(AIndex)] : FColWidth.back();
}

void TkvDXFAcadTable::SetColWidth(int32_t AIndex, double Value) {
  CheckIndex(AIndex, FColWidth.size());
  FColWidth[size_t(AIndex)] = Value;
}

double TkvDXFAcadTable::GetRowHeight(int32_t AIndex) const {
  if (AIndex < 0) return 0;
  if (FRowHeight.empty()) return DefaultTextSize() + 0.12;
  return size_t(AIndex) < FRowHeight.size() ? FRowHeight[size_t(AIndex)] : FRowHeight.back();
}

void TkvDXFAcadTable::SetRowHeight(int32_t AIndex, double Value) {
  CheckIndex(AIndex, FRowHeight.size());
  FRowHeight[size_t(AIndex)] = Value;
}

double TkvDXFAcadTable::GetSizes(bool ANeedRowSize, int32_t AIndex) const {
  return ANeedRowSize ? GetRowHeight(AIndex) : GetColWidth(AIndex);
}

void TkvDXFAcadTable::SetSizes(bool ANeedRowSize, int32_t AIndex, double Value) {
  if (ANeedRowSize)
    SetRowHeight(AIndex, Value);
  else
    SetColWidth(AIndex, Value);
}

// FRows and FRowHeight must grow and shrink together, because GetNumRows counts the heights while
// cell access indexes the rows. An index outside the grid is clamped, and one equal to the row
// count appends.
void TkvDXFAcadTable::InsertRow(int32_t AIndex) {
  AIndex = std::clamp(AIndex, 0, GetNumRows());
  // Read before the insert: the new row copies the height of the row it pushes down, or of the
  // last row when appended.
  const double H = GetRowHeight(AIndex);
  TRow Row;
  Row.resize(FColWidth.size());
  FRows.insert(FRows.begin() + AIndex, std::move(Row));
  FRowHeight.insert(FRowHeight.begin() + AIndex, H);
  // Cells below move down one row.
  for (size_t R = size_t(AIndex) + 1; R < FRows.size(); ++R)
    for (auto& C : FRows[R])
      if (C) C->FRow = int32_t(R);
}

void TkvDXFAcadTable::InsertCol(int32_t AIndex) {
  AIndex = std::clamp(AIndex, 0, GetNumCols());
  const double W = GetColWidth(AIndex);
  // Each row keeps one slot per column, even if no cell was created there, so every row has to be
  // widened along with FColWidth.
  for (TRow& Row : FRows) {
    Row.insert(Row.begin() + AIndex, nullptr);
    for (size_t C = size_t(AIndex) + 1; C < Row.size(); ++C)
      if (Row[C]) Row[C]->FCol = int32_t(C);
  }
  FColWidth.insert(FColWidth.begin() + AIndex, W);
}

int32_t TkvDXFAcadTable::AddRow() {
  InsertRow(GetNumRows());
  return GetNumRows() - 1;
}

int32_t TkvDXFAcadTable::AddCol() {
  InsertCol(GetNumCols());
  return GetNumCols() - 1;
}

void TkvDXFAcadTable::DeleteRow(int32_t AIndex) {
  CheckIndex(AIndex, FRows.size());
  // Removing the row destroys its cells. Merge sizes and spans of the cells that stay are not
  // recalculated.
  FRows.erase(FRows.begin() + AIndex);
  FRowHeight.erase(FRowHeight.begin() + AIndex);
  for (size_t R = size_t(AIndex); R < FRows.size(); ++R)
    for (auto& C : FRows[R])
      if (C) C->FRow = int32_t(R);
}

void TkvDXFAcadTable::DeleteCol(int32_t AIndex) {
  CheckIndex(AIndex, FColWidth.size());
  for (TRow& Row : FRows) {
    Row.erase(Row.begin() + AIndex);
    for (size_t C = size_t(AIndex); C < Row.size(); ++C)
      if (Row[C]) Row[C]->FCol = int32_t(C);
  }
  FColWidth.erase(FColWidth.begin() + AIndex);
}

void TkvDXFAcadTable::DeleteRows(int32_t AFrom, int32_t ATo) {
  // Going from the end keeps the lower indexes valid. An ATo past the last row throws before
  // anything is removed, and AFrom above ATo removes nothing.
  for (int32_t I = ATo; I >= AFrom; --I)
    DeleteRow(I);
}

void TkvDXFAcadTable::DeleteCols(int32_t AFrom, int32_t ATo) {
  for (int32_t I = ATo; I >= AFrom; --I)
    DeleteCol(I);
}

// Negative counts are taken as 0. Cells inside the new bounds survive, and added rows and columns
// repeat the last height and width, or the defaults if there was none.
void TkvDXFAcadTable::Resize(int32_t AColCount, int32_t ARowCount) {
  AColCount = std::max(AColCount, 0);
  ARowCount = std::max(ARowCount, 0);
  // Whole rows at the end go at once (no per-row shifting).
  if (ARowCount < GetNumRows()) {
    FRows.resize(size_t(ARowCount));
    FRowHeight.resize(size_t(ARowCount));
  }
  while (GetNumRows() < ARowCount)
    AddRow();
  if (AColCount < GetNumCols()) {
    for (TRow& Row : FRows)
      Row.resize(size_t(AColCount));
    FColWidth.resize(size_t(AColCount));
  }
  while (GetNumCols() < AColCount)
    AddCol();
}

void TkvDXFAcadTable::SetNumCols(int32_t Value) {
  if (Value != GetNumCols()) Resize(Value, GetNumRows());
}

void TkvDXFAcadTable::SetNumRows(int32_t Value) {
  if (Value != GetNumRows()) Resize(GetNumCols(), Value);
}

void TkvDXFAcadTable::MergeCells(int32_t ACol, int32_t ARow, int32_t ASpanX, int32_t ASpanY) {
  if (ACol < 0 || ARow < 0 || ACol >= GetNumCols() || ARow >= GetNumRows()) return;
  // A merge reaching past the grid is clipped to it.
  ASpanX = std::clamp(ASpanX, 0, GetNumCols() - 1 - ACol);
  // Spans count the extra cells beyond the first: with 4 columns, a merge at column 2 with span 5
  // is cut to span 1 and covers columns 2 and 3.
  ASpanY = std::clamp(ASpanY, 0, GetNumRows() - 1 - ARow);
  for (int32_t R = ARow; R <= ARow + ASpanY; ++R)
    for (int32_t C = ACol; C <= ACol + ASpanX; ++C) {
      TkvAcadTableCell* Cell = GetCell(C, R);
      if (C == ACol && R == ARow) {
        Cell->SetIsBaseCell(true);
        // Only the base cell carries the full size, which is the span plus one.
        Cell->FMergedWidth = ASpanX + 1;
        Cell->FMergedHeight = ASpanY + 1;
        Cell->FSpanX = ASpanX;
        Cell->FSpanY = ASpanY;
      } else {
        Cell->SetIsBaseCell(false);
        Cell->FMergedWidth = 1;
        Cell->FMergedHeight = 1;
        // A covered cell stores how far the merge still reaches to its right and below. For a
        // merge at column 1 with span 2, column 2 gets 1 and column 3 gets 0.
        Cell->FSpanX = ACol + ASpanX - C;
        Cell->FSpanY = ARow + ASpanY - R;
      }
    }
}

void TkvDXFAcadTable::SplitCells(int32_t ACol, int32_t ARow) {
  if (FRows.empty() || FColWidth.empty()) return;
  // Any cell of a merge will do as the argument, since the range leads back to its base cell.
  const TRect Range = GetCell(ACol, ARow)->GetBaseCellRange();
  TkvAcadTableCell* Base = GetCell(Range.Left, Range.Top);
  // Both limits are worked out before the loop, because the base cell is the first one reset and
  // its size is lost then. A base at column 1 with width 3 gives Right = 3.
  const int32_t Right = std::min(Range.Left + Base->FMergedWidth - 1, GetNumCols() - 1);
  const int32_t Bottom = std::min(Range.Top + Base->FMergedHeight - 1, GetNumRows() - 1);
  for (int32_t R = Range.Top; R <= Bottom; ++R)
    for (int32_t C = Range.Left; C <= Right; ++C) {
      TkvAcadTableCell* Cell = GetCell(C, R);
      Cell->SetIsBaseCell(true);
      Cell->FMergedWidth = 1;
      Cell->FMergedHeight = 1;
      Cell->FSpanX = 0;
      Cell->FSpanY = 0;
    }
}

// ---- style ----

TkvDXFEntity* TkvDXFAcadTable::GetStyleRef() const {
  return FStyleItem ? FStyleItem->GetItem() : nullptr;
}

TkvDXFAcadTableStyle* TkvDXFAcadTable::GetStyle() const {
  return dynamic_cast<TkvDXFAcadTableStyle*>(GetStyleRef());
}

void TkvDXFAcadTable::SetStyle(TkvDXFEntity* Value) {
  if (!FStyleItem || Value == GetStyleRef()) return;
  // A placeholder is accepted until ResolveLinks replaces it; an entity that is neither a
  // placeholder nor a table style is ignored.
  if (Value && !Value->IsLinkObject() && !dynamic_cast<TkvDXFAcadTableStyle*>(Value)) return;
  FStyleItem->SetItem(Value);
  const TkvDXFAcadTableStyle* S = GetStyle();
  // A placeholder has no cell styles to hand out, so the cells are updated only when the real
  // style is set.
  if (!S) return;
  for (TRow& Row : FRows)
    for (auto& C : Row)
      if (C && !C->FCellProps->HasInitProp(cpTextStyle))
        if (const TkvAcadTableCellStyle* CS = S->GetCellStyle(C->GetCellType()))
          C->FCellProps->SetTextStyle(CS->GetTextStyleRef());
}

// ---- block ----

bool TkvDXFAcadTable::IsGeneratedBlock() const {
  const TkvDXFBlock* B = GetBlock();
  // A table without a block counts as generated, which lets Loaded build its first one. A block
  // with another name is never replaced there.
  return !B || IsTableBlockName(B->GetName());
}

void TkvDXFAcadTable::SetBlockRecordLink(TkvDXFEntity* ALink) {
  // A refused link leaves the current block as it is, and so does null.
  if (!ALink || IsTableBlockName(ALink->GetName())) return;
  TkvDXFInsert::SetBlockRecordLink(ALink);
}

std::string TkvDXFAcadTable::NewTableBlockName(TkvDXFConverter* AConverter) {
  if (!AConverter) return std::string(cTableBlockPrefix) + "1";
  TkvDXFGroup* Blocks = kvDoc::GetSection(AConverter, csBlocks);
  // The counter is held by reference and raised before use, so numbers go on from one table to the
  // next. From 0 the first try is "*TkvTbl1", and names already in the section are passed over.
  int32_t& Counter = *kvDoc::AddedTablesCount(AConverter);
  std::string N;
  do {
    N = std::string(cTableBlockPrefix) + std::to_string(++Counter);
  } while (Blocks && Blocks->FindEntByName(N));
  return N;
}

TkvDXFBlock* TkvDXFAcadTable::CreateBlock(TkvDXFConverter* AConverter) {
  auto* B = NewEntity<TkvDXFBlock>();
  kvDoc::DoCreate(AConverter, B);
  B->SetName(NewTableBlockName(AConverter));
  TkvDXFGroup* Blocks = kvDoc::GetSection(AConverter, csBlocks);
  // If the section does not take the block, the table keeps the one it had.
  if (!AddChild(static_cast<TkvDXFEntity*>(Blocks), TkvEntityPtr<TkvDXFBlock>(B))) return nullptr;
  SetBlock(B);
  return B;
}

// ---- entity ----

void TkvDXFAcadTable::Clear(bool ADoFree) {
  TkvDXFInsert::Clear(ADoFree);
  FColWidth.clear();
  FRowHeight.clear();
  FRows.clear();
}

void TkvDXFAcadTable::ReleaseLinks() {
  TkvDXFInsert::ReleaseLinks();
  if (FStyleItem) FStyleItem->SetItem(nullptr);
}

void TkvDXFAcadTable::FreeOwnedData() {
  // Cells hold counted text styles: they go while the styles are still there.
  FRows.clear();
  FColWidth.clear();
  FRowHeight.clear();
  FProperties.reset();
  TkvDXFInsert::FreeOwnedData();
  // The style holder goes last, and the other methods test it for null because of this.
  FStyleItem.reset();
}

void TkvDXFAcadTable::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFInsert::AssignEntity(Source);
  const auto* S = dynamic_cast<const TkvDXFAcadTable*>(Source);
  if (!S || S == this) return;
  // Set directly and not through SetStyle, which would push text styles into the cells; these are
  // copied with their own formatting below.
  if (FStyleItem) FStyleItem->SetItem(S->GetStyleRef());
  FProperties->AssignEntity(S->FProperties.get());
  FFlags = S->FFlags;
  FOverrideFlags = S->FOverrideFlags;
  // Resize must come before the sizes are copied, since it compares against the old counts to
  // bring FRows into step.
  Resize(S->GetNumCols(), S->GetNumRows());
  FColWidth = S->FColWidth;
  FRowHeight = S->FRowHeight;
  // Positions where the source never created a cell are skipped, so copying does not fill a sparse
  // grid.
  for (int32_t R = 0; R < GetNumRows(); ++R)
    for (int32_t C = 0; C < GetNumCols(); ++C)
      if (const TkvAcadTableCell* From = S->FindCell(C, R)) GetCell(C, R)->Assign(*From);
}

void TkvDXFAcadTable::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFInsert::ResolveLinks(AConverter);
  TkvDXFEntity* Ref = GetStyleRef();
  if (Ref && Ref->IsLinkObject() && AConverter) {
    TkvDXFGroup* Styles = kvDoc::GetSection(AConverter, csTableStyles);
    // The lookup goes through the placeholder, so it has to happen before the style holder lets go
    // of it.
    TkvDXFEntity* Found = Styles ? Ref->AsLinkObject()->GetObject(Styles) : nullptr;
    // A placeholder goes with the reader: an unresolved one leaves no style.
    FStyleItem->SetItem(nullptr);
    if (Found) SetStyle(Found);
  }
  // Cells come after the style because SetStyle may have just given them a text style that is
  // itself still a placeholder.
  for (TRow& Row : FRows)
    for (auto& C : Row)
      if (C) C->ResolveLinks(AConverter);
}

void TkvDXFAcadTable::Loaded(TkvDXFConverter* AConverter) {
  SetScale({1, 1, 1});
  SetAngle(0);
  // Merge sizes are applied again here so that covered cells get matching marks and spans.
  // FindCell is used so that plain positions do not create cells.
  for (int32_t R = 0; R < GetNumRows(); ++R)
    for (int32_t C = 0; C < GetNumCols();) {
      TkvAcadTableCell* Cell = FindCell(C, R);
      if (!Cell || !Cell->GetIsBaseCell()) {
        ++C;
        continue;
      }
      // A size of 0 or less counts as 1, which also guarantees that C moves forward.
      const int32_t W = std::max(Cell->GetMergedWidth(), 1);
      const int32_t H = std::max(Cell->GetMergedHeight(), 1);
      if (W > 1 || H > 1) MergeCells(C, R, W - 1, H - 1);
      // Jumps over the columns just merged. In the rows below, those cells are no longer base
      // cells and are passed over one by one.
      C += W;
    }
  for (TRow& Row : FRows)
    for (auto& C : Row)
      if (C) C->UpdateEdgeFlags();
  // The block is built only outside loading, when the table has none or one with the generated
  // prefix, and when generation is not locked.
  if (kvDoc::GetStatus(AConverter) != stLoading && IsGeneratedBlock() &&

      !FLockGenerateBlock && AConverter) {
    TkvAcadTableGenerator Generator(AConverter, this);
    if (TkvDXFBlock* B = Generator.GenerateBlock()) SetBlock(B);
  }
  // Runs last so that the insert already sees the block set above.
  TkvDXFInsert::Loaded(AConverter);
}

void RegisterTableClasses() {
  TkvGlobalkvTypes& Types = GlobalkvTypes();
  for (const TkvClassInfo* C :
       {&TkvDXFAcadTable::StaticClassInfo(), &TkvDXFAcadTableStyle::StaticClassInfo(),
        &TkvDXFField::StaticClassInfo(), &TkvDXFFieldList::StaticClassInfo(),
        &TkvDXFTolerance::StaticClassInfo()})
    Types.AddClass(*C);
  SetConvSectionItemClass(csTableStyles, &TkvDXFAcadTableStyle::StaticClass());
}
