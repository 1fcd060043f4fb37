#pragma once
// The readers of raster images and wipeouts (bit-coded, or for images also a list of group codes),
// image definitions, the wipeout and raster variables objects, and OLE frames.
#include <cstdint>

#include "readers/cad/dwg/DWGEntity.h"

class TdwgWipeOut : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;

protected:
  void ReadGroupCodes(TdwgBitCursor& ACursor);
};

class TdwgImageEnt : public TdwgWipeOut {
public:
  using TdwgWipeOut::TdwgWipeOut;
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;

protected:
  uint64_t FImageDef = 0;
};

class TdwgImageDef : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;
  TkvDXFEntity* GetOwnerGroup() override;
};

class TdwgWipeoutVar : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
  // The owner, else the objects section.
  TkvDXFEntity* GetOwnerGroup() override;
};

class TdwgRasterVariables : public TdwgWipeoutVar {
public:
  using TdwgWipeoutVar::TdwgWipeoutVar;
  void ReadData(TdwgBitCursor& ACursor) override;
};

class TdwgOLE2Frame : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};
