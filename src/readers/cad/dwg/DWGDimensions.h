#pragma once
// The readers of the seven DIMENSION types (each an insert of the dimension's block) and of
// LEADER, whose arrow, scale and text-position overrides come from its ACAD extended data,
// applied when links are resolved.
#include <cstdint>

#include "formats/dwg/DWGDimensionRecord.h"
#include "foundation/kvConstsEnums.h"
#include "readers/cad/dwg/DWGInserts.h"

class TdwgDimension : public TdwgInsert {
public:
  using TdwgInsert::TdwgInsert;
  // The data common to every type, then the type's points.
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  // The first handle after the common ones is the style, the next the dimension's block.
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;

protected:
  virtual TdwgDimKind Kind() const = 0;
  virtual void ApplyTypeData(const TdwgDimensionFields&) {}
  // The type bits (and others) added to the model's flags.
  void AddFlags(int32_t AFlags);

  uint64_t FStyle = 0;
};

class TdwgDimOrdinate : public TdwgDimension {
public:
  using TdwgDimension::TdwgDimension;

protected:
  TdwgDimKind Kind() const override { return TdwgDimKind::Ordinate; }
  void ApplyTypeData(const TdwgDimensionFields& AFields) override;
};

class TdwgDimLinear : public TdwgDimension {
public:
  using TdwgDimension::TdwgDimension;

protected:
  TdwgDimKind Kind() const override { return TdwgDimKind::Linear; }
  void ApplyTypeData(const TdwgDimensionFields& AFields) override;
};

class TdwgDimAligned : public TdwgDimension {
public:
  using TdwgDimension::TdwgDimension;

protected:
  TdwgDimKind Kind() const override { return TdwgDimKind::Aligned; }
  void ApplyTypeData(const TdwgDimensionFields& AFields) override;
};

class TdwgDimAngular3P : public TdwgDimension {
public:
  using TdwgDimension::TdwgDimension;

protected:
  TdwgDimKind Kind() const override { return TdwgDimKind::Angular3P; }
  void ApplyTypeData(const TdwgDimensionFields& AFields) override;
};

class TdwgDimAngular2L : public TdwgDimension {
public:
  using TdwgDimension::TdwgDimension;

protected:
  TdwgDimKind Kind() const override { return TdwgDimKind::Angular2L; }
  void ApplyTypeData(const TdwgDimensionFields& AFields) override;
};

class TdwgDimRadius : public TdwgDimension {
public:
  using TdwgDimension::TdwgDimension;

protected:
  TdwgDimKind Kind() const override { return TdwgDimKind::Radius; }
  void ApplyTypeData(const TdwgDimensionFields& AFields) override;
  virtual int32_t TypeFlags() const { return 4; }
};

class TdwgDimDiameter : public TdwgDimRadius {
public:
  using TdwgDimRadius::TdwgDimRadius;

protected:
  TdwgDimKind Kind() const override { return TdwgDimKind::Diameter; }
  int32_t TypeFlags() const override { return 3; }
};

class TdwgLeader : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  void ReadData(TdwgBitCursor& ACursor) override;
  // The annotative and the ACAD application.
  bool AcceptsExtData(uint64_t AAppHandle) override;
  // Nothing while the record is read: the blocks are applied when links are resolved.
  bool ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) override;
  void ResolveLinks() override;

protected:
  // The ACAD block's dimension-style overrides.
  void ApplyACADData(TkvCADExtendedData& AData);
  // The arrow block of a name: a block of the drawing, else the load's placeholder of a known
  // arrow name; nullptr for other names.
  TkvDXFEntity* ArrowBlockByName(const std::string& AName);

  int32_t FAnnotationType = 3;
  uint64_t FAnnotation = 0;
  // From R2000 the record says whether its path ends in a hook line of its own; earlier ones
  // are taken to end without one.
  bool FHookIncluded = false;
  double FArrowSize = 0;
  double FArrowSizeOverrides = 0;
  double FArrowScaleOverrides = 0;
  double FTextAnnotationWidth = 0;
  double FGAP = 0;
  uint64_t FDimStyle = 0;
  int32_t FHooklineDirectional = 1;
  TFPoint FHooklineVector{1, 0, 0};
  int32_t FTAD = -1;
  bool FCanApplyEED = false;
  TkvDimNameVals FOverrides;
};
