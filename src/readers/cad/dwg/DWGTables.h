#pragma once
// The symbol tables of R13 to R2013 files: one control object per table, listing the handles of
// its entries, and the readers of the entries (block records with their BLOCK entity, layers,
// text styles, line types, VPORT entries, application ids and dimension styles).
#include <cstdint>
#include <memory>
#include <string>

#include "formats/dwg/DWGControlRecord.h"
#include "foundation/kvConstsEnums.h"
#include "foundation/kvRecords.h"
#include "readers/cad/dwg/DWGEntity.h"

class TkvLinkObject;
class TkvDXFDimensionStyle;

// A control object: its model object is the document's table of its kind, which takes the place
// of the table the document had in that section.
class TdwgCustomControl : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
  // The entries are read listed in every version.
  void ReadChildren() override { ReadChildrenListed(); }
  // The entries, then the table adopts its section and completes itself.
  void ResolveLinks() override;
  TkvDXFEntity* GetOwnerGroup() override;
  int32_t AddToOwner(TkvDXFEntity* AGroup) override;

protected:
  // The table's name and its section (-1: none, kept only among the tables).
  virtual const char* TableName() const = 0;
  virtual int32_t TableSection() const { return -1; }
  // Which extras the control's record has.
  virtual TdwgControlKind ControlKind() const { return TdwgControlKind::Plain; }
  // The extras after the entries, as read.
  virtual void TakeExtraHandles(const TdwgControlFields& AFields) {}
  // After the entries are in the table.
  virtual void CompleteTable() {}
  void AppendChild(uint64_t AHandle);
  void AdoptSection();
};

class TdwgBlockControl : public TdwgCustomControl {
public:
  using TdwgCustomControl::TdwgCustomControl;
  // The records of the document's model-space and paper-space blocks keep their identity.
  TdwgObjectPtr CreateByType(int32_t AType, uint64_t AHandle) override;
  uint64_t GetModel() const { return FModel; }
  uint64_t GetPaper() const { return FPaper; }
  // The position of a record in the control's list, -1 when not listed.
  int32_t PositionOf(uint64_t AHandle) const;

protected:
  const char* TableName() const override { return "BLOCK_RECORD"; }
  int32_t TableSection() const override;
  TdwgControlKind ControlKind() const override { return TdwgControlKind::Block; }
  void TakeExtraHandles(const TdwgControlFields& AFields) override;

private:
  uint64_t FModel = 0, FPaper = 0;
};

class TdwgLayerControl : public TdwgCustomControl {
public:
  using TdwgCustomControl::TdwgCustomControl;

protected:
  const char* TableName() const override { return "LAYER"; }
  int32_t TableSection() const override;
  void CompleteTable() override;
};

class TdwgStyleControl : public TdwgCustomControl {
public:
  using TdwgCustomControl::TdwgCustomControl;

protected:
  const char* TableName() const override { return "STYLE"; }
  int32_t TableSection() const override;
  void CompleteTable() override;
};

class TdwgLTControl : public TdwgCustomControl {
public:
  using TdwgCustomControl::TdwgCustomControl;
  uint64_t GetByBlock() const { return FByBlock; }
  uint64_t GetByLayer() const { return FByLayer; }

protected:
  const char* TableName() const override { return "LTYPE"; }
  int32_t TableSection() const override;
  TdwgControlKind ControlKind() const override { return TdwgControlKind::LType; }
  void TakeExtraHandles(const TdwgControlFields& AFields) override;
  void CompleteTable() override;

private:
  uint64_t FByBlock = 0, FByLayer = 0;
};

class TdwgVPortControl : public TdwgCustomControl {
public:
  using TdwgCustomControl::TdwgCustomControl;

protected:
  const char* TableName() const override { return "VPORT"; }
  int32_t TableSection() const override;
};

class TdwgAppIDControl : public TdwgCustomControl {
public:
  using TdwgCustomControl::TdwgCustomControl;

protected:
  const char* TableName() const override { return "APPID"; }
  void CompleteTable() override;
};

class TdwgDimStyleControl : public TdwgCustomControl {
public:
  using TdwgCustomControl::TdwgCustomControl;

protected:
  const char* TableName() const override { return "DIMSTYLE"; }
  int32_t TableSection() const override;
  TdwgControlKind ControlKind() const override { return TdwgControlKind::DimStyle; }
};

// ---- entries ----

// The BLOCK entity of a block record: its model object is the record's block.
class TdwgBlock : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  TkvDXFEntity* GetOwnerGroup() override;
  int32_t AddToOwner(TkvDXFEntity* AGroup) override;
  // Binds the reader to the block of a record (the model object made for it is freed).
  void BindTo(TkvDXFEntity* ABlock);
  void SetHandle(uint64_t AHandle) { FHandle = AHandle; }
};

class TdwgBlockRecord : public TdwgTableItem {
public:
  explicit TdwgBlockRecord(TdwgReader* AReader);
  ~TdwgBlockRecord() override;
  void ReadData(TdwgBitCursor& ACursor) override;
  // The owned entities, then the BLOCK entity.
  void ResolveLinks() override;
  TkvDXFEntity* GetOwnerGroup() override;
  int32_t AddToOwner(TkvDXFEntity* AGroup) override;
  uint64_t GetBlockEnd() const { return FBlockEnd; }
  uint64_t GetLayout() const { return FLayout; }

private:
  void CompleteName(std::string& AName);
  std::unique_ptr<TdwgBlock> FBlock;
  uint64_t FBlockEnd = 0;
  uint64_t FLayout = 0;
};

class TdwgLayer : public TdwgTableItem {
public:
  explicit TdwgLayer(TdwgReader* AReader);
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;
  TkvDXFEntity* GetOwnerGroup() override;

private:
  uint64_t FLType = 0;
  TkvColorCAD FColor{acIndexColor, 7, {}};
  bool FIsPlotting = true;
  bool FVisible = true;
};

class TdwgStyle : public TdwgTableItem {
public:
  using TdwgTableItem::TdwgTableItem;
  void ReadData(TdwgBitCursor& ACursor) override;
  bool AcceptsExtData(uint64_t AAppHandle) override;
  // The ACAD block: 1071 items give bold and italic, a string item the face name.
  bool ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) override;
  TkvDXFEntity* GetOwnerGroup() override;
};

class TdwgLType : public TdwgTableItem {
public:
  using TdwgTableItem::TdwgTableItem;
  void ReadData(TdwgBitCursor& ACursor) override;
  // Each element's text style by its handle.
  void ResolveLinks() override;
  TkvDXFEntity* GetOwnerGroup() override;
};

class TdwgVPort : public TdwgTableItem {
public:
  using TdwgTableItem::TdwgTableItem;
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;
  TkvDXFEntity* GetOwnerGroup() override;
};

class TdwgAppID : public TdwgTableItem {
public:
  using TdwgTableItem::TdwgTableItem;
  void ReadData(TdwgBitCursor& ACursor) override;
};

class TdwgDimStyle : public TdwgTableItem {
public:
  explicit TdwgDimStyle(TdwgReader* AReader);
  ~TdwgDimStyle() override;
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;
  TkvDXFEntity* GetOwnerGroup() override;
  // In its table the style reaches the document: then its arrows are applied.
  int32_t AddToOwner(TkvDXFEntity* AGroup) override;

private:
  // The variables through their description, then applied to the style as each order keeps them.
  // Whether the entry's flags take bit 0.
  bool ReadVariables(TdwgBitCursor& ACursor);
  // The arrow type of an R13/R14 arrow name (AIndex 0 DIMBLK, 1 DIMBLK1, 2 DIMBLK2).
  void ApplyArrowName(const std::string& AName, int32_t AIndex);
  void ApplyArrows(TkvDXFDimensionStyle& AStyle);
  uint8_t FArrowTypes[3] = {255, 255, 255};
  uint64_t FTextStyle = 0;
  // Arrow blocks of R2000 and later by handle (DIMBLK, DIMBLK1, DIMBLK2, DIMLDRBLK).
  uint64_t FArrowHandles[4] = {0, 0, 0, 0};
  // Arrow blocks of R13/R14 by name.
  std::string FArrowNames[3];
};
