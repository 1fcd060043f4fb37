#pragma once
// The entities of plain geometry in R13 to R2013 files: lines, points, circles, arcs, ellipses,
// 3D faces, solids, traces and splines. Each reads its own fields between the common entity data
// and the common handles.
#include "readers/cad/dwg/DWGEntity.h"

struct TdwgCircleFields;

class TdwgLine : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  // The ACAD block's first 1071 item is a true colour that wins over the colour word.
  bool AcceptsExtData(uint64_t AAppHandle) override;
  bool ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) override;
};

class TdwgPoint : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class TdwgCircle : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;

protected:
  void ApplyCircle(const TdwgCircleFields& AFields);
};

class TdwgArc : public TdwgCircle {
public:
  using TdwgCircle::TdwgCircle;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class TdwgEllipse : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class Tdwg3DFace : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class TdwgSolid : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class TdwgTrace : public TdwgSolid {
public:
  using TdwgSolid::TdwgSolid;
};

class TdwgSpline : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};
