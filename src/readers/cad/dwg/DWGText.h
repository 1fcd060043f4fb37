#pragma once
// The text entities of R13 to R2013 files: single-line text and its attribute and shape kin,
// multi-line text and tolerances. Their strings are read as stored: the escapes stay for the
// model to interpret.
#include <cstdint>
#include <string>

#include "formats/dwg/DWGAttribRecord.h"
#include "formats/dwg/DWGMTextRecord.h"
#include "formats/dwg/DWGTextRecord.h"
#include "foundation/kvRecords.h"
#include "model/entities/MText.h"
#include "readers/cad/common/MTextColumnData.h"
#include "readers/cad/dwg/DWGEntity.h"

// Single-line text keeps its values until the links are resolved: its style comes first.
class TdwgText : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  // The common data and handles, then the text style.
  void ReadData(TdwgBitCursor& ACursor) override;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  std::unique_ptr<TdwgStringReader> CreateStringReader(TdwgBitCursor& ACursor,
                                                       TkvDWGVersion AVersion) override;
  void ResolveLinks() override;
  virtual void ApplyText();

protected:
  // The record's values as the entity keeps them.
  void ApplyTextFields(const TdwgTextFields& F);
  TFPoint FPoint, FPoint1, FExtrusion{0, 0, 1};
  uint8_t FGeneration = 0, FHAlign = 0, FVAlign = 0;
  double FHeight = 0, FScale = 1.0;
  float FObliqueAngle = 0, FRotation = 0;
  uint64_t FStyle = 0;
  std::string FText;
};

class TdwgAttdef : public TdwgText {
public:
  using TdwgText::TdwgText;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  // The tag and value instead of the text, the attribute flags, the lock.
  void ApplyText() override;

protected:
  // An ATTDEF record ends with its prompt.
  virtual bool HasPrompt() const { return true; }
  std::string FTag;
  uint8_t FFlags = 0;
  bool FLockPosition = false;
};

class TdwgAttrib : public TdwgAttdef {
public:
  using TdwgAttdef::TdwgAttdef;

protected:
  bool HasPrompt() const override { return false; }
};

class TdwgShape : public TdwgText {
public:
  using TdwgText::TdwgText;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  void ApplyText() override;

private:
  int32_t FShapeNumber = 0;
};

class TdwgMText : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadData(TdwgBitCursor& ACursor) override;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  std::unique_ptr<TdwgStringReader> CreateStringReader(TdwgBitCursor& ACursor,
                                                       TkvDWGVersion AVersion) override;
  // Files up to R2013 keep the columns as "ACAD" extended data.
  bool AcceptsExtData(uint64_t AAppHandle) override;
  bool ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) override;
  void ResolveLinks() override;

private:
  uint64_t FStyle = 0;
  TkvMTextColumns FColumns;
  TkvMTextColumnData FColumnData;
};

class TdwgTolerance : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadData(TdwgBitCursor& ACursor) override;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  std::unique_ptr<TdwgStringReader> CreateStringReader(TdwgBitCursor& ACursor,
                                                       TkvDWGVersion AVersion) override;
  // The ACAD block's dimension overrides: line colour (176), scale (40), height (140), gap (147).
  bool AcceptsExtData(uint64_t AAppHandle) override;
  bool ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) override;
  void ResolveLinks() override;

private:
  uint64_t FDimStyle = 0;
  TkvColorCAD FDimlineColor{acIndexColor, 256, {}};
  double FGAP = 0;
  bool FHasGAP = false;
};
