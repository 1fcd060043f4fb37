#pragma once
// Readers of entities shown through what their writer drew: proxies (their proxy graphics become
// child entities) and meshes (their faces become 3D faces).
#include <cstdint>
#include <vector>

#include "foundation/kvLists.h"
#include "readers/cad/dxf/DXFObjects.h"

class TdxfProxy : public TdxfEntity {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

protected:
  std::vector<uint8_t> FData;
};

class TdxfMesh : public TdxfProxy {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  // How many items of the file's count the data left can still hold.
  static int32_t BoundedCount(TdxfReader& AReader, int32_t ACount);

  TFPointList FVertexArray;
  TkvIntegerList FFaceArray;
  int32_t FIndexVertex = 0;
  int32_t FIndexFace = 0;
  // 0, 1 after the face list size, 2 after the edge count.
  int32_t FMode = 0;
};
