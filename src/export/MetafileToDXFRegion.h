#pragma once
// The metafile player's clip region: a platform region for point tests and region arithmetic,
// and its outline polygons in logical units, which cut lines and outlines at the clip's border.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundation/kvRecords.h"
#include "platform/Region.h"

class TkvMetafile;

class TkvRegion {
public:
  explicit TkvRegion(const TkvMetafile* AParentMetaFile) : FParentMetaFile(AParentMetaFile) {}

  // No clip, no rectangles, no polygons, no platform region.
  void Clear();
  // A deep copy of ASource (a source without a platform region copies as no clip).
  void Assign(const TkvRegion& ASource);
  // The rectangle (through the player's world transform), intersected with AOther's region when
  // AOther clips after this region was cleared.
  void InitFromRect(const TRect& ARect, const TkvRegion* AOther);
  // Platform region data: a 32-byte header (size, type, count, region size, bounds) and the
  // rectangles. Data that is missing, empty, or not 16 bytes per rectangle leaves no clip.
  void InitFromData(std::span<const uint8_t> ARgnData);

  bool IsClipping() const { return FIsClipping; }
  bool IsRect() const { return FRectCount == 1; }
  uint32_t RectCount() const { return FRectCount; }
  const TRect& GetBoundsRect() const { return FBoundsRect; }
  const std::vector<std::vector<TPoint>>& Points() const { return FPoints; }
  const Region* GetRegion() const { return FHRGN ? &*FHRGN : nullptr; }

  // The inside pieces of the segment A-B (world-transformed units), appended to AOut as pairs.
  void ClipSegment(const TFPoint& A, const TFPoint& B, std::vector<TFPoint>& AOut) const;

private:
  void InitFromRects(const TRect& ABounds, std::span<const TRect> ARects);

  const TkvMetafile* FParentMetaFile;
  TRect FBoundsRect{};
  bool FIsClipping = false;
  std::optional<Region> FHRGN;
  std::vector<std::vector<TPoint>> FPoints;
  uint32_t FRectCount = 0;
};
