// The view control's clip rectangle, the snapshot of what it shows and its system icons.
#include "app/kvDrawingNavigator.h"

#include "app/kvCursors.h"
#include "app/kvRectangle.h"
#include "app/kvTools.h"
#include "app/kvToolsViewHelpers.h"
#include "render/CADImage.h"

// Switches the clip rectangle and the system icons on and off and keeps a snapshot graphic that
// the control owns. FRectangle itself holds the active state, so getter and setter go to it and no
// second flag can drift apart. The clip rectangle and the zoom window exclude each other:
// switching either one on ends the other.
bool TkvDrawingNavigator::GetClipRectangle() const {
  return FRectangle->GetActive();
}

void TkvDrawingNavigator::SetClipRectangle(bool Value) {
  if (Value == FRectangle->GetActive()) return;
  FRectangle->SetActive(Value);
  if (Value) {
    // A half-drawn zoom band is dropped without zooming, and the repaint wipes it.
    if (FRectZoomingProcess) {
      FRectZoomingProcess = false;
      update();
    }
    FRectZooming = false;
  } else {
    ResetMouseModes();
    setCursor(GetNavigatorCursor(crCross));
  }
}

TRect TkvDrawingNavigator::GetClipRectCoords() const {
  return FRectangle->GetRect();
}

void TkvDrawingNavigator::SetOnEnterClipRect(std::function<void(TkvRectangle*)> AEvent) {
  FRectangle->OnEnterRect = std::move(AEvent);
}

void TkvDrawingNavigator::SetRectZooming(bool Value) {
  FRectZooming = Value;
  // Switching off leaves FRectZooming alone, so the value just stored survives this call.
  if (Value) SetClipRectangle(false);
}

TGraphic* TkvDrawingNavigator::GetActualGraphic() {
  std::unique_ptr<TGraphic> G = FTool->GetActualGraphic();
  if (auto* Img = dynamic_cast<TkvCADImage*>(G.get())) Img->SetPrinting(pntDirectColor);
  FActualGraphic = std::move(G);
  // The handler runs after the snapshot is stored and may replace it; the pointer is therefore
  // read again for the return.
  if (OnGetActualGraphic) OnGetActualGraphic(this);
  return FActualGraphic.get();
}

void TkvDrawingNavigator::SetActualGraphic(const TGraphic* Value) {
  std::unique_ptr<TGraphic> Copy;
  if (Value) {
    Copy = Value->GetClass()->Create();
    Copy->Assign(*Value);
  }
  // Replaced only once the copy is complete, so Value may be the current snapshot. Null clears it.
  FActualGraphic = std::move(Copy);
}

bool TkvDrawingNavigator::GetSysMenuIconsVisible() const {
  return FSysMenuIcons != nullptr;
}

void TkvDrawingNavigator::SetSysMenuIconsVisible(bool Value) {
  if (Value == GetSysMenuIconsVisible()) return;
  if (!Value) {
    FSysMenuIcons.reset();
    return;
  }
  FSysMenuIcons = std::make_unique<TkvSysMenuIcons>(this);
  if (OnGetSysMenuIcons) OnGetSysMenuIcons(this);
  Repaint();
}
