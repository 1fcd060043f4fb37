#pragma once
// Tables: a grid of cells drawn as an insert of a block that the table generator builds from the
// cells. A cell keeps its own formatting, which overrides the table style's per property; a
// table style holds the margins and one cell style per kind of cell (data, title, header).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/DXFTableItems.h"
#include "model/entities/Insert.h"

class TkvDXFAcadTable;
class TkvDXFAcadTableStyle;
class TkvDXFBlock;
class TkvDXFField;
class TkvDXFStyle;

enum TkvAcadTableCellType : uint8_t { cttData, cttTitle, cttHeader };

struct TkvCellBorderParam {
  TkvColorCAD Color;
  double LineWeight = -2;
  bool Visible = true;
};

// Border indexes: 1 right, 2 bottom, 4 left, 5 top; 0 and 3 have no edge of their own.
constexpr int32_t cBorderCount = 6;
// The override bit of border AIndex and property AKind (0 colour, 1 line weight, 2 visibility);
// 0 for borders 0 and 3.
uint32_t BorderOverrideBit(int32_t AIndex, int32_t AKind);
// The edge flag of a border in a cell's flags; 0 for borders 0 and 3.
int32_t BorderEdgeFlag(int32_t AIndex);

// Properties a cell may override (bits of its own style's InitProps).
enum TkvCellProp : uint8_t {
  cpAlignment,
  cpBkColorOn,
  cpTextStyle,
  cpTextColor,
  cpDataType,
  cpFillColor,
  cpUnitType
};

class TkvAcadTableCellStyle {
public:
  explicit TkvAcadTableCellStyle(TkvDXFAcadTableStyle* AOwner,
                                 TkvAcadTableCellType AType = cttData);
  ~TkvAcadTableCellStyle();
  TkvAcadTableCellStyle(const TkvAcadTableCellStyle&) = delete;
  TkvAcadTableCellStyle& operator=(const TkvAcadTableCellStyle&) = delete;
  // Everything but the cell type.
  void Assign(const TkvAcadTableCellStyle& Source);
  // A placeholder text style is resolved among the document's text styles.
  void ResolveLinks(TkvDXFConverter* AConverter);

  TkvDXFAcadTableStyle* GetAcadTableStyle() const { return FAcadTableStyle; }
  bool GetBkColorOn() const { return FBkColorOn; }
  void SetBkColorOn(bool Value) { FBkColorOn = Value; }
  int32_t GetBorderCount() const { return cBorderCount; }
  // AIndex 0..5; any other index throws EListError.
  const TkvColorCAD& GetBorderColor(int32_t AIndex) const;
  void SetBorderColor(int32_t AIndex, const TkvColorCAD& Value);
  double GetBorderLineWeight(int32_t AIndex) const;
  void SetBorderLineWeight(int32_t AIndex, double Value);
  bool GetBorderVisible(int32_t AIndex) const;
  void SetBorderVisible(int32_t AIndex, bool Value);
  int32_t GetCellAlignment() const { return FCellAlignment; }
  void SetCellAlignment(int32_t Value) { FCellAlignment = Value; }
  TkvAcadTableCellType GetCellType() const { return FCellType; }
  void SetCellType(TkvAcadTableCellType Value) { FCellType = Value; }
  int32_t GetDataType() const { return FDataType; }
  void SetDataType(int32_t Value) { FDataType = Value; }
  const TkvColorCAD& GetFillColor() const { return FFillColor; }
  void SetFillColor(const TkvColorCAD& Value) { FFillColor = Value; }
  uint8_t GetInitProps() const { return FCellInitProps; }
  void SetInitProps(uint8_t Value) { FCellInitProps = Value; }
  bool HasInitProp(TkvCellProp AProp) const { return FCellInitProps & (1u << AProp); }
  void SetInitProp(TkvCellProp AProp, bool AOn);
  const TkvColorCAD& GetTextColor() const { return FTextColor; }
  void SetTextColor(const TkvColorCAD& Value) { FTextColor = Value; }
  double GetTextHeight() const { return FTextHeight; }
  void SetTextHeight(double Value) { FTextHeight = Value; }
  // nullptr while none is set or a placeholder stands in for it.
  TkvDXFStyle* GetTextStyle() const;
  TkvDXFEntity* GetTextStyleRef() const;
  void SetTextStyle(TkvDXFEntity* Value);
  int32_t GetUnitType() const { return FUnitType; }
  void SetUnitType(int32_t Value) { FUnitType = Value; }

private:
  TkvCellBorderParam& Border(int32_t AIndex);
  const TkvCellBorderParam& Border(int32_t AIndex) const;

  TkvDXFAcadTableStyle* FAcadTableStyle;
  bool FBkColorOn = false;
  std::array<TkvCellBorderParam, cBorderCount> FBorderParams;
  int32_t FCellAlignment = 2;
  TkvAcadTableCellType FCellType;
  int32_t FDataType = 0;
  TkvColorCAD FFillColor;
  uint8_t FCellInitProps = 0;
  TkvColorCAD FTextColor;
  double FTextHeight;
  std::unique_ptr<TkvStyleItem> FTextStyleItem;
  int32_t FUnitType = 0;
};

class TkvAcadTableCell {
public:
  TkvAcadTableCell(TkvDXFAcadTable* ATable, int32_t ACol, int32_t ARow, TkvAcadTableCellType AType);
  ~TkvAcadTableCell();
  TkvAcadTableCell(const TkvAcadTableCell&) = delete;
  TkvAcadTableCell& operator=(const TkvAcadTableCell&) = delete;
  void Assign(const TkvAcadTableCell& Source);
  void ResolveLinks(TkvDXFConverter* AConverter) { FCellProps->ResolveLinks(AConverter); }

  TkvDXFAcadTable* GetAcadTable() const { return FAcadTable; }
  int32_t GetCol() const { return FCol; }
  int32_t GetRow() const { return FRow; }
  // In table coordinates: origin top-left, Y downwards as minus the row heights.
  TFRect GetRect() const;
  TFRect GetMergedRect() const;
  TkvAcadTableCell* GetBaseCell();
  TRect GetCellRange() const { return {FCol, FRow, FCol, FRow}; }
  TRect GetBaseCellRange();
  bool GetMerged() const { return FSpanX > 0 || FSpanY > 0; }
  // Border AIndex of this cell and border AOtherIndex of AOther look the same.
  bool BordersMatch(int32_t AIndex, const TkvAcadTableCell& AOther, int32_t AOtherIndex) const;
  // Sets or clears the edge flag of every border by whether it counts as overridden.
  void UpdateEdgeFlags();

  // ---- plain fields ----
  uint64_t GetAttdefHandle() const { return FAttdefHandle; }
  void SetAttdefHandle(uint64_t Value) { FAttdefHandle = Value; }
  const std::string& GetAttdefValue() const { return FAttdefValue; }
  void SetAttdefValue(const std::string& Value) { FAttdefValue = Value; }
  bool GetAutoFit() const { return FAutoFit; }
  void SetAutoFit(bool Value) { FAutoFit = Value; }
  uint64_t GetBlockRecordHandle() const { return FBlockRecordHandle; }
  void SetBlockRecordHandle(uint64_t Value) { FBlockRecordHandle = Value; }
  float GetBlockScale() const { return FBlockScale; }
  void SetBlockScale(double Value) { FBlockScale = float(Value); }
  // Not owned: fields are the document's.
  TkvDXFField* GetField() const { return FField; }
  void SetField(TkvDXFField* Value) { FField = Value; }
  int32_t GetFlags() const { return FFlags; }
  void SetFlags(int32_t Value) { FFlags = Value; }
  bool GetIsTextType() const { return FIsTextType; }
  void SetIsTextType(bool Value) { FIsTextType = Value; }
  int32_t GetMergedHeight() const { return FMergedHeight; }
  void SetMergedHeight(int32_t Value) { FMergedHeight = Value; }
  int32_t GetMergedValue() const { return FMergedValue; }
  void SetMergedValue(int32_t Value) { FMergedValue = Value; }
  int32_t GetMergedWidth() const { return FMergedWidth; }
  void SetMergedWidth(int32_t Value) { FMergedWidth = Value; }
  int32_t GetNumAttdefs() const { return FNumAttdefs; }
  void SetNumAttdefs(int32_t Value) { FNumAttdefs = Value; }
  int32_t GetOverrideFlag() const { return FOverrideFlag; }
  void SetOverrideFlag(int32_t Value) { FOverrideFlag = Value; }
  float GetRotation() const { return FRotation; }
  void SetRotation(double Value) { FRotation = float(Value); }
  int32_t GetSpanX() const { return FSpanX; }
  void SetSpanX(int32_t Value) { FSpanX = Value; }
  int32_t GetSpanY() const { return FSpanY; }
  void SetSpanY(int32_t Value) { FSpanY = Value; }
  const std::string& GetText() const { return FText; }
  void SetText(const std::string& Value) { FText = Value; }
  bool GetVirtualEgdeFlag() const { return FVirtualEgdeFlag; }
  void SetVirtualEgdeFlag(bool Value) { FVirtualEgdeFlag = Value; }
  bool GetIsBaseCell() const { return FMergedValue == 0; }
  void SetIsBaseCell(bool Value) { FMergedValue = Value ? 0 : 1; }
  // The cell's own formatting (what it overrides).
  TkvAcadTableCellStyle& GetCellProps() const { return *FCellProps; }

  // ---- resolved through the table style ----
  TkvAcadTableCellType GetCellType() const;
  void SetCellType(TkvAcadTableCellType Value) { FCellType = Value; }
  int32_t GetCellAlignment() const;
  void SetCellAlignment(int32_t Value);
  bool GetBkColorOn() const;
  void SetBkColorOn(bool Value);
  TkvDXFStyle* GetTextStyle() const;
  void SetTextStyle(TkvDXFEntity* Value);
  TkvColorCAD GetTextColor() const;
  void SetTextColor(const TkvColorCAD& Value);
  int32_t GetDataType() const;
  void SetDataType(int32_t Value);
  TkvColorCAD GetFillColor() const;
  // The background goes on exactly when the colour is not index 7.
  void SetFillColor(const TkvColorCAD& Value);
  int32_t GetUnitType() const;
  void SetUnitType(int32_t Value);
  double GetTextHeight() const;
  void SetTextHeight(double Value);
  TkvColorCAD GetBorderColor(int32_t AIndex) const;
  void SetBorderColor(int32_t AIndex, const TkvColorCAD& Value);
  double GetBorderLineWeight(int32_t AIndex) const;
  void SetBorderLineWeight(int32_t AIndex, double Value);
  bool GetBorderVisible(int32_t AIndex) const;
  void SetBorderVisible(int32_t AIndex, bool Value);

private:
  friend class TkvDXFAcadTable;
  // The table style's cell style for this cell's type; nullptr without a table style.
  const TkvAcadTableCellStyle* StyleCell() const;
  bool FromOwn(TkvCellProp AProp) const;
  bool BorderFromOwn(int32_t AIndex, int32_t AKind) const;
  void SetOwnProp(TkvCellProp AProp, bool AEqualsStyle);
  void SetBorderOverride(int32_t AIndex, int32_t AKind, bool AEqualsStyle);

  TkvDXFAcadTable* FAcadTable;
  uint64_t FAttdefHandle = 0;
  std::string FAttdefValue;
  bool FAutoFit = false;
  uint64_t FBlockRecordHandle = 0;
  float FBlockScale = 1;
  std::unique_ptr<TkvAcadTableCellStyle> FCellProps;
  TkvAcadTableCellType FCellType;
  int32_t FCol;
  TkvDXFField* FField = nullptr;
  int32_t FFlags = 0;
  bool FIsTextType = true;
  int32_t FMergedHeight = 1;
  int32_t FMergedValue = 0;
  int32_t FMergedWidth = 1;
  int32_t FNumAttdefs = 0;
  int32_t FOverrideFlag = 0;
  float FRotation = 0;
  int32_t FRow;
  int32_t FSpanX = 0, FSpanY = 0;
  std::string FText;
  bool FVirtualEgdeFlag = false;
};

// The TABLESTYLE object (section of table styles).
class TkvDXFAcadTableStyle : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFAcadTableStyle)
public:
  TkvDXFAcadTableStyle();
  ~TkvDXFAcadTableStyle() override;
  int32_t GetFlags() const override { return FFlags; }
  void SetFlags(int32_t Value) override { FFlags = Value; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;

  TkvAcadTableCellStyle* GetCellStyle(TkvAcadTableCellType AIndex) const;
  // Assigns into the existing cell style.
  void SetCellStyle(TkvAcadTableCellType AIndex, const TkvAcadTableCellStyle& Value);
  const std::string& GetDescription() const { return FDescription; }
  void SetDescription(const std::string& Value) { FDescription = Value; }
  int32_t GetFlowDirection() const { return FFlowDirection; }
  void SetFlowDirection(int32_t Value) { FFlowDirection = Value; }
  bool GetHeaderSuppressed() const { return FHeaderSuppressed; }
  void SetHeaderSuppressed(bool Value) { FHeaderSuppressed = Value; }
  double GetHorzCellMargin() const { return FHorzCellMargin; }
  void SetHorzCellMargin(double Value) { FHorzCellMargin = Value; }
  bool GetTitleSuppressed() const { return FTitleSuppressed; }
  void SetTitleSuppressed(bool Value) { FTitleSuppressed = Value; }
  double GetVertCellMargin() const { return FVertCellMargin; }
  void SetVertCellMargin(double Value) { FVertCellMargin = Value; }

private:
  std::array<std::unique_ptr<TkvAcadTableCellStyle>, 3> FCellStyle;
  std::string FDescription;
  int32_t FFlags = 0;
  int32_t FFlowDirection = 0;
  bool FHeaderSuppressed = false;
  double FHorzCellMargin = 0.06;
  bool FTitleSuppressed = false;
  double FVertCellMargin = 0.06;
};

// The ACAD_TABLE entity.
class TkvDXFAcadTable : public TkvDXFInsert {
  KV_ENTITY_CLASS(TkvDXFAcadTable)
public:
  TkvDXFAcadTable();
  ~TkvDXFAcadTable() override;
  TkvCADEntities GetEntType() const override { return ceACADTable; }
  int32_t GetFlags() const override { return FFlags; }
  void SetFlags(int32_t Value) override { FFlags = Value; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // Empties the grid (rows, cells and sizes); ADoFree is kept for the insert's attributes.
  void Clear(bool ADoFree) override;
  // A block the table generates itself ("*TkvTbl...") is never taken from a file.
  void SetBlockRecordLink(TkvDXFEntity* ALink) override;

  // ---- the grid ----
  int32_t GetNumCols() const { return int32_t(FColWidth.size()); }
  void SetNumCols(int32_t Value);
  int32_t GetNumRows() const { return int32_t(FRowHeight.size()); }
  void SetNumRows(int32_t Value);
  void Resize(int32_t AColCount, int32_t ARowCount);
  // Clamped into the grid; created on first access. Throws EListError on an empty grid.
  TkvAcadTableCell* GetCell(int32_t ACol, int32_t ARow);
  // The cell if it was created, else nullptr (no clamping, no creation).
  TkvAcadTableCell* FindCell(int32_t ACol, int32_t ARow) const;
  void SetCell(int32_t ACol, int32_t ARow, const TkvAcadTableCell& AValue);
  TkvAcadTableCell* GetBaseCell(int32_t ACol, int32_t ARow);
  double GetColWidth(int32_t AIndex) const;
  void SetColWidth(int32_t AIndex, double Value);
  double GetRowHeight(int32_t AIndex) const;
  void SetRowHeight(int32_t AIndex, double Value);
  double GetSizes(bool ANeedRowSize, int32_t AIndex) const;
  void SetSizes(bool ANeedRowSize, int32_t AIndex, double Value);
  void InsertRow(int32_t AIndex);
  void InsertCol(int32_t AIndex);
  int32_t AddRow();
  int32_t AddCol();
  void DeleteRow(int32_t AIndex);
  void DeleteCol(int32_t AIndex);
  void DeleteRows(int32_t AFrom, int32_t ATo);
  void DeleteCols(int32_t AFrom, int32_t ATo);
  // The range is clipped to the grid.
  void MergeCells(int32_t ACol, int32_t ARow, int32_t ASpanX, int32_t ASpanY);
  void SplitCells(int32_t ACol, int32_t ARow);

  // ---- style and block ----
  TkvDXFAcadTableStyle* GetStyle() const;
  // The table style or a placeholder for it.
  TkvDXFEntity* GetStyleRef() const;
  // Cells that do not override their text style take the new style's.
  void SetStyle(TkvDXFEntity* Value);
  TkvDXFAcadTableStyle& Properties() const { return *FProperties; }
  void SetProperties(const TkvDXFAcadTableStyle& Value) { FProperties->AssignEntity(&Value); }
  uint8_t GetOverrideFlags() const { return FOverrideFlags; }
  void SetOverrideFlags(uint8_t Value) { FOverrideFlags = Value; }
  bool GetLockGenerateBlock() const { return FLockGenerateBlock; }
  void SetLockGenerateBlock(bool Value) { FLockGenerateBlock = Value; }
  bool IsGeneratedBlock() const;
  // A new "*TkvTbl<n>" block in BLOCKS, set as the table's block.
  TkvDXFBlock* CreateBlock(TkvDXFConverter* AConverter);
  static std::string NewTableBlockName(TkvDXFConverter* AConverter);
  // The document's text size (default header without a document).
  double DefaultTextSize() const;

private:
  using TRow = std::vector<std::unique_ptr<TkvAcadTableCell>>;
  static TkvAcadTableCellType TypeOfRow(int32_t ARow);

  std::vector<double> FColWidth;
  int32_t FFlags = 0;
  uint8_t FOverrideFlags = 0;
  TkvEntityPtr<TkvDXFAcadTableStyle> FProperties;
  std::vector<double> FRowHeight;
  std::vector<TRow> FRows;
  std::unique_ptr<TkvTableItem> FStyleItem;
  bool FLockGenerateBlock = false;
};

void RegisterTableClasses();
