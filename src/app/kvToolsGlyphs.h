#pragma once
// The snap glyph: a small figure for each kind of snap point, drawn with an exclusive-or pen so
// that drawing it twice restores the pixels. No toolkit header here.
#include <cstdint>
#include <functional>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvRecords.h"
#include "platform/Types.h"

class TDC;
class TkvCADImage;

// Draws the figure of AKind centred on (X, Y) with half-size S and the context's current pen and
// raster operation; kinds without a figure draw nothing.
void DrawSnapGlyph(TDC& DC, TObjectSnapMode AKind, int32_t X, int32_t Y, int32_t S);

class TSnapMarker {
public:
  static constexpr int32_t NoPoint = 0x7FFFFFFF;

  TSnapMarker();
  virtual ~TSnapMarker() = default;

  // No glyph: no screen or drawing point, base kind osDisabled.
  void ClearPoint();
  // Moves the glyph to the drawing point APoint (screen position from the bound picture); the
  // view is asked to repaint the old and the new glyph box. osDisabled clears the glyph.
  void Snap(const TFPoint& APoint, TObjectSnapMode ASnap);
  // Draws the glyph onto DC with the exclusive-or pen (the frame's paint); nothing without a
  // glyph or a picture.
  void DrawGlyph(TDC& DC);
  // A new frame holds no glyph yet: draws it once.
  void Redraw(TDC& DC);
  // The client rectangle the glyph covers (pen width included); empty without a glyph.
  TRect GlyphBox() const;

  void SetImg(TkvCADImage* AImg) { FImg = AImg; }
  // Called with the boxes to repaint.
  void SetOnInvalidate(std::function<void(const TRect&)> AProc) {
    FOnInvalidate = std::move(AProc);
  }
  const TPoint& GetPoint() const { return FPoint; }
  const TFPoint& GetRealPoint() const { return FRealPoint; }
  void SetRealPoint(const TFPoint& APoint) { FRealPoint = APoint; }
  TObjectSnapMode GetDestinationSnap() const { return FDestinationSnap; }
  void SetDestinationSnap(TObjectSnapMode AValue) { FDestinationSnap = AValue; }
  bool GetVisible() const { return FVisible; }
  bool GetIsTraced() const { return FIsTraced; }
  void SetIsTraced(bool AValue) { FIsTraced = AValue; }
  TObjectSnapMode GetBaseMatrixSnapType() const { return FBaseMatrixSnapType; }
  void SetBaseMatrixSnapType(TObjectSnapMode AValue) { FBaseMatrixSnapType = AValue; }
  int32_t GetDrawAreaSize() const { return FDrawAreaSize; }

private:
  void UpdateScreenPoint();

  int32_t FDrawAreaSize = 8;
  TPoint FPoint{NoPoint, 0};
  TFPoint FRealPoint;
  TObjectSnapMode FDestinationSnap = osDisabled;
  bool FVisible = false;
  TkvCADImage* FImg = nullptr;
  bool FIsTraced = false;
  TObjectSnapMode FBaseMatrixSnapType = osDisabled;
  std::function<void(const TRect&)> FOnInvalidate;
};
