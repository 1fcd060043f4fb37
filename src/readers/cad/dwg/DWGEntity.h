#pragma once
// The common data of entity records (graphics, mode, colour, line type, visibility, line weight
// and the common handles) and of table entries (name and flags), read around each family's own
// data.
#include <cstdint>
#include <string>

#include "foundation/kvRecords.h"
#include "readers/cad/dwg/DWGObject.h"

class TdwgEntity : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  // The common data, ReadEntityData, then the common handles (formats/dwg/
  // DWGHandleStreamRecord.h).
  void ReadData(TdwgBitCursor& ACursor) override;
  // The entity's own fields (between the common data and the common handles).
  virtual void ReadEntityData(TdwgBitCursor& ACursor) {}
  virtual void SkipGraphics(TdwgBitCursor& ACursor);
  // Mode 0 the owner by handle, 1 the paper-space block, 2 the model-space block.
  void ResolveOwner() override;
  // After the inherited links: line weight, visibility, line-type scale, line type, layer, colour.
  void ResolveLinks() override;
  bool IsDiscardable() const override { return true; }

  const TkvColorCAD& GetColor() const { return FColor; }
  uint64_t GetDbColor() const { return FDbColor; }
  uint64_t GetLayer() const { return FLayer; }
  uint64_t GetLType() const { return FLType; }
  uint8_t GetMode() const { return FMode; }
  int64_t GetStandardLType() const { return FStandardLType; }
  double GetLineTypeScale() const { return FLineTypeScale; }
  bool GetVisibility() const { return FVisibility; }

protected:
  TkvColorCAD FColor{acIndexColor, 256, {}};
  uint64_t FDbColor = 0;
  uint64_t FLayer = 0;
  uint64_t FLType = 0;
  uint8_t FMode = 0;
  int64_t FStandardLType = 0;
  double FLineTypeScale = 1.0;
  bool FVisibility = true;
};

class TdwgTableItem : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
  // The inherited owner handles, then the external-reference block (not kept).
  void ReadOwnerHandles(TdwgBitCursor& ACursor) override;

  const std::string& GetEntryName() const { return FEntryName; }
  int32_t GetFlags() const { return FFlags; }

protected:
  std::string FEntryName;
  int32_t FFlags = 0;
};
