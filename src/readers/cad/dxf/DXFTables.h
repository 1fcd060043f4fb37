#pragma once
// Readers of the TABLES section: the table header and the entries the document keeps (layers,
// line types, text styles, dimension styles, viewports, block records). The first entry of a
// name wins; a later one of the same name (in any letter case) is read and dropped.
#include <cstdint>
#include <string>

#include "readers/cad/dxf/DXFObjects.h"

class TkvDXFDimensionStyle;
class TkvDXFPenTableItem;
struct TkvLTypeElement;

class TdxfTable : public TdxfObject {
public:
  TdxfTable() { FComplex = true; }
  bool AddChild(TdxfObject* AChild) override;
  bool IsTerminator(TdxfObject* AChild) override;
  void Commit(TdxfReader& AReader) override;
  // Entries are objects named like their table: any other object with a model is read and dropped.
  std::unique_ptr<TdxfObject> CreateChild(TdxfReader& AReader, const std::string& AName) override;
  // Enters the text styles by font name once their table is read.
  void ReadChildren(TdxfReader& AReader) override;
};

// The common part of the entries.
class TdxfPenTableItem : public TdxfEntity {
public:
  void ApplyLayer(TdxfReader& AReader, const std::string& AName) override {}
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

protected:
  std::string TrimmedName() const;
  TkvDXFPenTableItem* FPenTableItemWithSameNameAlreadyExistsInOwnerTable = nullptr;
};

class TdxfLayer : public TdxfPenTableItem {
public:
  TdxfLayer() { FLineWeight = -3.0; }
  ~TdxfLayer() override;
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  int32_t FPlotting = -1;
  uint64_t FDictHandle = 0;
  const TkvDXFEntity* FDictLayer = nullptr;
};

class TdxfLType : public TdxfPenTableItem {
public:
  void ReadProperty(TdxfReader& AReader) override;

private:
  TkvLTypeElement* Element(bool ANew);
  TkvLTypeElement* FElement = nullptr;
};

class TdxfStyle : public TdxfPenTableItem {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  // Without group 3 the style keeps its "txt" font; an empty one means the default SHX font.
  bool FHasPrimaryFont = false;
};

class TdxfDimStyle : public TdxfPenTableItem {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;
};

class TdxfVport : public TdxfEntity {
public:
  TdxfVport() { FPoints[6] = {0, 0, 1}; }
  void ApplyLayer(TdxfReader& AReader, const std::string& AName) override {}
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  TFPoint FOrigin{}, FXDir{}, FYDir{};
  int32_t FUCSVP = 0;
};

class TdxfBlockRecord : public TdxfObject {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  int32_t FFlags = 0;
};

// Applies the current group's value to the dimension variable of group code AKey (the rows of
// DimVarFields, model/kvHeaderFields.h); False when AKey names none of them or, for extended data
// (AXDataGroup 1040, 1070 or 1005; 0 for the variable's own group), when the group does not carry
// that variable's kind of value. Extended data takes the absolute value of the arrow size, text
// height and length factor.
bool ApplyDimVariable(TdxfReader& AReader, TkvDXFDimensionStyle& AStyle, int32_t AKey,
                      int32_t AXDataGroup);
