#pragma once
// A curve polygon painted with a style fill (the filled shapes of SVG drawings). A pattern is
// rendered into a cached bitmap for the renderer; for writers the fill becomes an image entity.
#include <memory>
#include <vector>

#include "model/ExtensionRegistry.h"
#include "model/entities/CurvePolygon.h"
#include "model/entities/StyleFill.h"
#include "platform/SettingScope.h"

class TBitmap;
class TGraphic;
class TkvDXFImageEnt;

// What fills need of the drawing picture, which the model cannot include: the renderer installs
// it at start-up. Unset, tiles answer nothing and conversions nullptr.
struct TkvFillPictureHooks {
  // Draws the entities (lent: they are in no container again when it returns) through a
  // temporary picture of AClass (nullptr: the base picture), showing ABox stretched over the
  // whole of ABitmap, which is already cleared to ABackground. False when it drew nothing.
  bool (*DrawTile)(const std::vector<TkvDXFEntity*>& AEntities, const TFRect& ABox,
                   TkvCADImageClass AClass, TColor ABackground, TBitmap& ABitmap) = nullptr;
  // AEntity alone (lent, as above), transparent and without border, as an enhanced metafile of
  // AWidth x AHeight in 0.01 mm; nullptr when that fails.
  std::unique_ptr<TGraphic> (*ExportToMetafile)(TkvDXFEntity* AEntity, int32_t AWidth,
                                                int32_t AHeight) = nullptr;
};
// Installs AHooks and answers the ones installed before.
TkvFillPictureHooks SetFillPictureHooks(TkvFillPictureHooks AHooks);
using TFillPictureHooksScope = TExchangeScope<SetFillPictureHooks>;

class TkvCADFill : public TkvCADCurvePolygon {
  KV_ENTITY_CLASS(TkvCADFill)
public:
  TkvCADFill();
  ~TkvCADFill() override;

  // The colour the fill bitmaps are cleared to, and then transparent.
  static constexpr TColor Background = 0xFFFFFF;
  // The largest side of a pattern bitmap and of one tile.
  static constexpr int32_t MaxPatternSide = 4095;

  TkvCADStyleFill* GetStyleFill() const { return FStyleFill; }
  // A shared style is referred to; a local one is copied. Drops the cached bitmap.
  void SetStyleFill(TkvCADStyleFill* Value);
  bool GetUseBuffer() const { return (FCADFillFlags & 1) == 0; }
  void SetUseBuffer(bool Value) {
    FCADFillFlags = uint8_t(Value ? FCADFillFlags & ~1 : FCADFillFlags | 1);
  }
  uint8_t GetCADFillFlags() const { return FCADFillFlags; }
  // The cached rendering of a pattern fill, or nullptr.
  TBitmap* GetBMPImage() const { return FImage.get(); }

  // Renders the pattern over the fill's pixel box under AMatrix into the cached bitmap (kept when
  // its size has not changed). False, and no bitmap, for a fill without a pattern, a bitmap or
  // tile side above MaxPatternSide, or no way to draw.
  bool CreateBMPFill(const TFMatrix& AMatrix, TkvCADImageClass AClass);
  // One tile of the pattern, each side at most 4096, transparent on Background; the caller owns
  // it. nullptr without a pattern or a way to draw.
  std::unique_ptr<TBitmap> CreateBMPPattern(int32_t AWidth, int32_t AHeight,
                                            TkvCADImageClass AClass);
  // The same, showing AContent of the pattern's content space (Top the larger Y, on the top row).
  std::unique_ptr<TBitmap> CreateBMPPattern(int32_t AWidth, int32_t AHeight,
                                            TkvCADImageClass AClass, const TFRect& AContent);
  // The fill drawn into a metafile, as an image entity covering the fill's box, loaded with
  // AConverter; nullptr for an empty box or when that fails.
  TkvEntityPtr<TkvDXFImageEnt> ConvertToImageEnt(TkvDXFConverter* AConverter);

  bool IsGroupNeeded() const override { return true; }
  bool IsGroupOwner() const override { return true; }
  void FreeOwnedData() override;
  // The hatch name reads "GRADIENT" once a style is set.
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  bool FillGroup(TkvDXFConverter* AConverter) override;

private:
  std::unique_ptr<TBitmap> CreateTile(int32_t AWidth, int32_t AHeight, TkvCADImageClass AClass,
                                      const TFRect* AContent = nullptr);
  TkvCADStylePattern* GetPattern() const;

  uint8_t FCADFillFlags = 0;
  TkvCADStyleFill* FStyleFill = nullptr;
  std::unique_ptr<TkvCADStyleFill> FLocalStyle; // FStyleFill when the style is local
  std::unique_ptr<TBitmap> FImage;
};
