#pragma once
// Classic Windows metafiles (16-bit records): read by turning them into enhanced metafile bytes,
// which the metafile player draws; and made from an enhanced metafile record by record.
#include <cstdint>
#include <span>
#include <vector>

// The placeable header that files of classic metafiles may start with: the picture's box in its
// logical units and the units per inch.
struct TWmfPlaceable {
  int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint16_t Inch = 0;
};

// A classic metafile in memory: its header and records, without a placeable header.
class TWindowsMetafile {
public:
  // Checks the header and the record chain; throws EInvalidGraphic.
  explicit TWindowsMetafile(std::vector<uint8_t> Bytes);
  const std::vector<uint8_t>& GetData() const { return FData; }

private:
  std::vector<uint8_t> FData;
};

constexpr uint32_t WmfPlaceableKey = 0x9AC6CDD7;
constexpr size_t WmfPlaceableSize = 22;

// True when the bytes start with a placeable header (key and checksum).
bool IsWmfPlaceable(std::span<const uint8_t> Bytes);
// The placeable header of a file's bytes.
TWmfPlaceable ReadWmfPlaceable(std::span<const uint8_t> Bytes);
// The classic records' box from their window origin and extent, when the records set one.
bool WmfWindowBox(std::span<const uint8_t> Wmf, TWmfPlaceable& Box);
// The enhanced metafile that draws the records (header first, no placeable header) over the box;
// records that have no enhanced counterpart here are skipped. Throws EInvalidGraphic.
std::vector<uint8_t> WmfToEmf(std::span<const uint8_t> Wmf, const TWmfPlaceable& Box);
// A classic metafile (with a placeable header when asked) that draws the enhanced one, in the map
// mode given: its records become classic records in units of 1/96 inch of the frame (fewer when
// the frame is over 32000 of them), cut to 16 bits; curves and paths become lines and polygons.
// A record without a classic form (a blend, a turned bitmap, text no code page holds) becomes a
// bitmap of its own, combined with what lies below; when those bitmaps grow too costly the
// whole picture is one bitmap over white. Throws EInvalidGraphic.
std::vector<uint8_t> EmfToWmf(std::span<const uint8_t> Emf, int32_t MapMode, bool Placeable);
