#pragma once
// Entities whose records are not read field by field: after taking what they need they step to
// the record's handles by the object's size. ACIS bodies (REGION, 3DSOLID, BODY) collect their
// solid-modelling data for the model; tables keep their insertion point and block; proxies,
// surfaces and meshes decode the proxy graphics of their common data into ordinary entities.
#include <cstdint>
#include <vector>

#include "foundation/kvLists.h"
#include "model/kvProxyGraphics.h"
#include "model/kvProxyReader.h"
#include "readers/cad/dwg/DWGEntity.h"

class TdwgUndefinedEntity : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  // The skip by size.
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  int64_t GetBitSize() const override { return FBitSize; }
  void SetBitSize(int64_t ASize) override { FBitSize = ASize; }
  uint64_t GetObjectBeginning() const override { return FObjectBeginning; }
  void SetObjectBeginning(uint64_t APosition) override { FObjectBeginning = APosition; }

protected:
  // To the record's handles (R13 to R2004); from R2007 the handles have their own stream.
  void SkipBySize(TdwgBitCursor& ACursor);
  // Where the entity's own data end: its handles (R13 to R2004), the cursor's end from R2007.
  uint64_t OwnDataEnd(const TdwgBitCursor& ACursor) const;

  int64_t FBitSize = 0;
  uint64_t FObjectBeginning = 0;
};

// The ACIS data of a body: the text form block by block, or the binary form in 1024-byte blocks
// up to its end marker, both bounded by the record.
class TdwgACISEntity : public TdwgUndefinedEntity {
public:
  using TdwgUndefinedEntity::TdwgUndefinedEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;

private:
  void ReadACIS(TdwgBitCursor& ACursor);
};

class TdwgRegion : public TdwgACISEntity {
public:
  using TdwgACISEntity::TdwgACISEntity;
};

class Tdwg3dSolid : public TdwgACISEntity {
public:
  using TdwgACISEntity::TdwgACISEntity;
};

class TdwgBody : public TdwgACISEntity {
public:
  using TdwgACISEntity::TdwgACISEntity;
};

// ACAD_TABLE: shown as an insert of its block; the cells are not read.
class TdwgAcadTable : public TdwgUndefinedEntity {
public:
  using TdwgUndefinedEntity::TdwgUndefinedEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;

private:
  uint64_t FBlockRecord = 0;
  uint64_t FTableStyle = 0;
};

// The proxy-graphics reader over a DWG bit cursor: every value is read without byte alignment.
class TDWGProxyReader : public IProxyReader {
public:
  // APos is not owned and must outlive the reader.
  TDWGProxyReader(TdwgBitCursor* APos, TkvDWGVersion AVersion);

  double ReadDouble() override { return FPos->ReadRD(); }
  int32_t ReadLong() override { return FPos->ReadRL(); }
  int16_t ReadShort() override { return FPos->ReadRS(); }
  int16_t ReadWord() override { return FPos->ReadRS(); }
  uint8_t ReadByte() override { return FPos->ReadRC(); }
  void SavePos() override { FStack = FPos->GetPosition(); }
  void RestorePos() override { FPos->SetPosition(FStack); }
  void Skip(int64_t ACount) override;
  void ReadAlignedString(std::string& AText) override;
  void ReadString(std::string& AText) override;
  int64_t ReadInt64() override;
  void ReadBytes(void* ABuffer, int64_t ACount) override;
  // The cursor's position in bytes.
  size_t GetPos() const override { return size_t(FPos->GetPosition() / 8); }
  size_t CheckCount(int64_t ACount, size_t AItemSize) override;

private:
  TdwgBitCursor* FPos;
  uint64_t FStack;
  TkvDWGVersion FVersion;
};

// ACAD_PROXY_ENTITY and SURFACE: the entities of the graphics become the proxy's children.
class TdwgProxy : public TdwgUndefinedEntity {
public:
  using TdwgUndefinedEntity::TdwgUndefinedEntity;
  // Decodes the graphics instead of stepping over them.
  void SkipGraphics(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;

protected:
  std::vector<TkvEntityPtr<>> FList;
  std::vector<TkvProxyEntityProps> FProps;
};

// MESH: its faces become 3D faces besides what its graphics draw.
class TdwgMesh : public TdwgProxy {
public:
  using TdwgProxy::TdwgProxy;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;

private:
  TFPointList FVertexArray;
  TkvIntegerList FFaceIndex;
};
