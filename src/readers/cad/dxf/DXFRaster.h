#pragma once
// Readers of the framed entities: paper-space viewports, wipeouts, raster images and OLE frames.
#include <cstdint>
#include <string>

#include "readers/cad/dxf/DXFObjects.h"

class TdxfViewport : public TdxfEntity {
public:
  TdxfViewport();
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  // The extended data read belong to the application "ACAD" (older files keep the view there).
  bool FIsAcad = false;
  int32_t FCount_1010 = 0;
  int32_t FCount_1040 = 0;
};

class TdxfWipeout : public TdxfEntity {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;
};

class TdxfImageEnt : public TdxfWipeout {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  uint64_t FImageDef = 0;
};

// OLEFRAME and OLE2FRAME: the chunks before the compound-file signature are a header, the
// signature's chunk and all after it the stored object.
class TdxfOLE : public TdxfEntity {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  std::string FHeader;
  std::string FData;
  bool FReadData = false;
};
