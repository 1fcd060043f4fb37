#pragma once
// The readers of polylines: the old-style 2D and 3D polylines, polyface and polygon meshes with
// their vertex records (owned records read when links are resolved), and the light-weight
// polyline, whose vertices are in its own record.
#include "readers/cad/dwg/DWGInserts.h"

class TdwgPolyline : public TdwgComplexEntity {
public:
  using TdwgComplexEntity::TdwgComplexEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  // The common data and handles, then the vertices' handles.
  void ReadData(TdwgBitCursor& ACursor) override;
};

class TdwgPolyline3D : public TdwgPolyline {
public:
  using TdwgPolyline::TdwgPolyline;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class TdwgPFace : public TdwgPolyline {
public:
  using TdwgPolyline::TdwgPolyline;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class TdwgPolyMesh : public TdwgPolyline {
public:
  using TdwgPolyline::TdwgPolyline;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class TdwgVertex : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class TdwgVertex2D : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class TdwgVertexFace : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};

class TdwgLWPline : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
};
