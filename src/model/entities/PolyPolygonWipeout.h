#pragma once
// The WIPEOUT entity: a polygon given in the pixel coordinates of an imaginary raster that an
// insertion point and two pixel vectors place in the drawing. The raster image derives from it.
#include "foundation/kvLists.h"
#include "model/entities/BasePolyline.h"

class TkvCADWipeout : public TkvCADBasePolyline {
  KV_ENTITY_CLASS(TkvCADWipeout)
public:
  KV_ENTITY_XML_FORM
  // Display flag bits (DXF group 70 of IMAGE and WIPEOUT).
  static constexpr int32_t cShowImage = 1;
  static constexpr int32_t cShowUnaligned = 2;
  static constexpr int32_t cUseClipBoundary = 4;
  static constexpr int32_t cTransparencyOn = 8;

  void Init() override;

  // Clip points: X to the right, Y downwards from the top row.
  void AddPoint(double X, double Y) { FClipPoints.Add(TF2DPoint{X, Y}); }
  int32_t GetClipPointsCount() const { return FClipPoints.GetCount(); }
  TF2DPoint GetClipPoint(int32_t Index) const { return FClipPoints.GetItem(Index); }
  void SetClipPoint(int32_t Index, const TF2DPoint& P) { FClipPoints.SetItem(Index, P); }
  // 1 rectangular (two opposite corners), anything else polygonal.
  uint8_t GetClippingBoundaryType() const { return FClippingBoundaryType; }
  void SetClippingBoundaryType(uint8_t Value) { FClippingBoundaryType = Value; }
  bool GetUseClipping() const { return FUseClipping; }
  void SetUseClipping(bool Value) { FUseClipping = Value; }
  const TFPoint& GetUVector() const { return FUVector; }
  void SetUVector(const TFPoint& Value) { FUVector = Value; }
  const TFPoint& GetVVector() const { return FVVector; }
  void SetVVector(const TFPoint& Value) { FVVector = Value; }
  // Raster size in pixels: X the width, Y the height.
  const TFPoint& GetSize() const { return FSize; }
  void SetSize(const TFPoint& Value) { FSize = Value; }

  // World point of pixel coordinates (u to the right, v upwards from the insertion point).
  TFPoint PixelToPoint(double u, double v) const;
  double GetWidth() const;
  double GetHeight() const;
  // Rescale both vectors, so that the raster keeps its aspect.
  void SetWidth(double Value);
  void SetHeight(double Value);
  // X and Y of both vectors times |AFactor|; exactly 0 is ignored.
  void ScaleVectors(double AFactor);

  TkvCADEntities GetEntType() const override { return ceWipeOut; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  bool GetClosed() const override { return true; }
  void SetClosed(bool Value) override {}
  // The frame through the pixel centres, not closed by a repeated point.
  void GeneratePoints() override;

private:
  TF2DPointList FClipPoints;
  uint8_t FClippingBoundaryType = 0;
  bool FUseClipping = false;
  TFPoint FUVector{1, 0, 0};
  TFPoint FVVector{0, 1, 0};
  TFPoint FSize{1, 1, 1};
};
