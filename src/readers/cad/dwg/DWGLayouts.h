#pragma once
// The readers of paper-space viewports, layouts, plot settings and table styles.
#include <cstdint>
#include <vector>

#include "readers/cad/dwg/DWGEntity.h"

class TdwgViewport : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  // The common entity data and handles, then the viewport's own handles.
  void ReadData(TdwgBitCursor& ACursor) override;
  void ReadEntityData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;
  // The ACAD application (R13/R14 keep the view there) and the annotative one.
  bool AcceptsExtData(uint64_t AAppHandle) override;
  bool ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) override;

  uint64_t GetEntHeaderHandle() const { return FEntHeaderHandle; }

private:
  int32_t FCount_40 = 0;
  int32_t FCount_10 = 0;
  uint64_t FEntHeaderHandle = 0;
  int32_t FFrozenLayerCount = 0;
  uint64_t FClippingBoundary = 0;
};

class TdwgLayout : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
  // Binds the layout's block, unless another layout has it already.
  void ResolveLinks() override;

  uint64_t GetPaperSpaceHandle() const { return FPaperSpaceHandle; }
  uint64_t GetActiveViewport() const { return FActiveViewport; }
  const std::vector<uint64_t>& GetViewports() const { return FViewports; }

private:
  uint64_t FActiveViewport = 0;
  uint64_t FPaperSpaceHandle = 0;
  std::vector<uint64_t> FViewports;
};

class TdwgPlotSettings : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
  // The owner, else the dictionary "PLOTSETTINGS".
  TkvDXFEntity* GetOwnerGroup() override;
};

class TdwgAcadTableStyle : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  // Before R2010 only: from R2010 the style keeps its defaults.
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;
  // The owner, else the dictionary "TABLESTYLES".
  TkvDXFEntity* GetOwnerGroup() override;

private:
  uint64_t FDataTextStyle = 0;
  uint64_t FTitleTextStyle = 0;
  uint64_t FHeaderTextStyle = 0;
};
