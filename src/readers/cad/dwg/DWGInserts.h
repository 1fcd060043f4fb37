#pragma once
// The readers of block references and multilines: INSERT and MINSERT with their attributes
// (owned records read when links are resolved), MLINE and its style object MLINESTYLE.
#include <cstdint>
#include <vector>

#include "formats/dwg/DWGInsertRecord.h"
#include "readers/cad/dwg/DWGEntity.h"

// An entity that owns a sequence of others (attributes, vertices): before R2004 they form a chain
// from the first to the last owned record, which ends the walk.
class TdwgComplexEntity : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadChildrenLinked() override;
};

class TdwgInsert : public TdwgComplexEntity {
public:
  using TdwgComplexEntity::TdwgComplexEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  // The common data and handles, the block header, then the attributes' handles.
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;

protected:
  // The record's values as the entity keeps them; the scales left out derived.
  void ApplyInsertFields(TdwgInsertFields& F);
  uint64_t FBlockRecord = 0;
  bool FComplex = false;
};

class TdwgMInsert : public TdwgInsert {
public:
  using TdwgInsert::TdwgInsert;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class TdwgMLine : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;

protected:
  uint64_t FStyle = 0;
};

class TdwgMLStyle : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;
  TkvDXFEntity* GetOwnerGroup() override;

protected:
  std::vector<int32_t> FLTypes; // the elements' line-type indices
};
