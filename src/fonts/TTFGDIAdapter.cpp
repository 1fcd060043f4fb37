/*
 * Sends polygon and polyline calls to a device context and tells whether a box lies outside its
 * clip area. Callers reach the adapter through GetGDIAdapter, and SetGDIAdapter swaps it for the
 * whole process. Without a device context, drawing calls do nothing.
 */
#include "fonts/TTFGDIAdapter.h"

#include "platform/DC.h"

#include <atomic>

namespace {

class TkvDeviceGDIAdapter : public TkvGDIAdapter {
public:
  bool IsOutside(double ALeft, double ATop, double ARight, double ABottom) const override {
    return IsOutsideClip(ALeft, ATop, ARight, ABottom);
  }
};

TkvGDIAdapter& DefaultAdapter() {
  static TkvDeviceGDIAdapter adapter;
  return adapter;
}

std::atomic<TkvGDIAdapter*>& CurrentAdapter() {
  // Null stands for the default adapter.
  static std::atomic<TkvGDIAdapter*> current{nullptr};
  return current;
}

} // namespace

void TkvGDIAdapter::Polyline(const TPoint* Points, int32_t Count) {
  // Count is tested while still signed; a negative one would become a huge size_t.
  if (FDC && Count > 0) FDC->Polyline(Points, size_t(Count));
}

void TkvGDIAdapter::PolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  if (FDC && Count > 0) FDC->PolyPolygon(Points, Counts, size_t(Count));
}

void TkvGDIAdapter::PolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  if (FDC && Count > 0) FDC->PolyPolyline(Points, Counts, size_t(Count));
}

void TkvGDIAdapter::SetPolyFillMode(int32_t Mode) {
  if (FDC) FDC->SetPolyFillMode(Mode == WINDING ? WINDING : ALTERNATE);
}

bool TkvGDIAdapter::IsOutsideClip(double ALeft, double ATop, double ARight, double ABottom) const {
  // A recording keeps everything: whoever plays it chooses what shows.
  if (!FDC || FDC->IsRecording()) return false;
  // The clip box is found from two corners: only exact under a world transform that keeps axes.
  const TXForm& W = FDC->GetWorldTransform();
  // Under rotation or shear the answer is "not outside", so the box is drawn.
  if (W.eM12 != 0 || W.eM21 != 0) return false;
  TRect Clip;
  if (FDC->GetClipBox(Clip) == NULLREGION) return true;
  // Boxes that only touch the clip edge count as visible.
  return ARight < Clip.Left || ALeft > Clip.Right || ABottom < Clip.Top || ATop > Clip.Bottom;
}

TkvGDIAdapter& GetGDIAdapter() {
  // Loaded once, so a swap on another thread cannot turn the tested pointer into null.
  TkvGDIAdapter* a = CurrentAdapter().load();
  return a ? *a : DefaultAdapter();
}

TkvGDIAdapter* SetGDIAdapter(TkvGDIAdapter* AAdapter) {
  // The caller keeps ownership and can restore the returned adapter later.
  TkvGDIAdapter* previous = CurrentAdapter().exchange(AAdapter);
  return previous ? previous : &DefaultAdapter();
}
