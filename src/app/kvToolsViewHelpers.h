#pragma once
// Small services of the view control: the strip of system icons (minimize, restore, close) in
// its top right corner, the snapshot of the visible part of its picture, and the drawing box that
// the drawing's active viewport shows. No toolkit header here.
#include <array>
#include <memory>
#include <string>

#include "app/kvNavigatorClient.h"
#include "foundation/kvRecords.h"
#include "platform/Types.h"

class TGraphic;
class TkvDrawingNavigator;

enum TkvSysMenuIcon : uint8_t { smiMinimize, smiRestore, smiClose };

class TkvSysMenuIcons : public TkvNavigatorClient {
public:
  // Registers with AControl as one of its clients.
  explicit TkvSysMenuIcons(TkvDrawingNavigator* AControl);
  ~TkvSysMenuIcons() override;
  TkvSysMenuIcons(const TkvSysMenuIcons&) = delete;
  TkvSysMenuIcons& operator=(const TkvSysMenuIcons&) = delete;

  TkvDrawingNavigator* GetControl() const { return FControl; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  int32_t GetHeight() const { return FHeight; }
  void SetHeight(int32_t Value);
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value);
  bool GetInvertColor() const { return FInvertColor; }
  void SetInvertColor(bool Value);
  // Any other index reads as the empty string and writes nothing.
  std::string GetHints(int32_t AIndex) const;
  void SetHints(int32_t AIndex, const std::string& AValue);
  // The icon pictures; a set picture is copied, nullptr clears it.
  TGraphic* GetImage(int32_t AIndex) const;
  void SetImage(int32_t AIndex, const TGraphic* AValue);

  // The icon's rectangle in client pixels, at the top right corner.
  TRect GetSysMenuIconRect(TkvSysMenuIcon AIcon) const;
  // Left and top edges inside, right and bottom outside.
  bool PointInIcons(const TPoint& APoint) const;
  bool GetDown() const { return FDown; }

  bool Paint(TDC& DC) override;
  bool Mouse(TkvMouseAction Action, const TkvMouseInput& Input) override;

protected:
  // Draws the icons; nothing here.
  virtual void PaintIcons(TDC& DC) {}
  // The icon handlers; they answer not handled.
  virtual bool IconsMouseMove(const TkvMouseInput& Input) { return false; }

private:
  void Changed();

  std::array<std::unique_ptr<TGraphic>, 3> FImages;
  std::array<std::string, 3> FHints;
  TColor FColor = 0x808080;
  TkvDrawingNavigator* FControl;
  bool FDown = false;
  int32_t FHeight = 12;
  bool FInvertColor = false;
  int32_t FWidth = 16;
};

// A new graphic of AGraphic shown in the picture rectangle APictureRect, cut (with ACut) to the
// client rectangle from AP1 to AP2: a drawing picture gets a clipping rectangle (over ABox, else
// its current layout's box, when it owns its draw matrix), any other graphic becomes a metafile of
// the cut's size. Without ACut a drawing picture is a plain copy and another graphic a metafile of
// the picture rectangle's size.
std::unique_ptr<TGraphic> GetViewSnapshot(const TGraphic& AGraphic, const TRect& APictureRect,
                                          const TPoint& AP1, const TPoint& AP2, const TFRect* ABox,
                                          bool ACut);

// The drawing box that the active viewport ("*ACTIVE") shows; the empty box for other graphics.
TFRect GetActiveVPortViewBox(const TGraphic* AGraphic);
