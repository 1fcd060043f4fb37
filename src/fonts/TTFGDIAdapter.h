#pragma once
// The output of glyph drawing: a device context by default; an exporter puts its own adapter in
// place of the current one for the length of an export.
#include "platform/Types.h"

#include <cstdint>

class TDC;

class TkvGDIAdapter {
public:
  virtual ~TkvGDIAdapter() = default;
  TDC* GetDC() const { return FDC; }
  void SetDC(TDC* Value) { FDC = Value; }

  // Each draws on the DC; without one it does nothing.
  virtual void Polyline(const TPoint* Points, int32_t Count);
  virtual void PolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count);
  virtual void PolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count);
  // 1 alternate, 2 winding.
  virtual void SetPolyFillMode(int32_t Mode);
  // Whether a shape within the box (logical coordinates) may be left out. An adapter put in
  // place receives everything; the default one skips what lies outside its DC's clip box, so
  // that long texts far off the view skip their glyphs.
  virtual bool IsOutside(double ALeft, double ATop, double ARight, double ABottom) const {
    return false;
  }

protected:
  // True when the box lies wholly outside the DC's clip box.
  bool IsOutsideClip(double ALeft, double ATop, double ARight, double ABottom) const;

private:
  TDC* FDC = nullptr;
};

// The adapter that glyph drawing goes through now; never nullptr.
TkvGDIAdapter& GetGDIAdapter();
// Puts an adapter in place (nullptr: the process-wide default one); answers the one it replaced.
TkvGDIAdapter* SetGDIAdapter(TkvGDIAdapter* AAdapter);

// Puts an adapter in place for the life of the scope, then restores the one before it.
class TkvGDIAdapterScope {
public:
  explicit TkvGDIAdapterScope(TkvGDIAdapter& AAdapter) : FPrevious(SetGDIAdapter(&AAdapter)) {}
  ~TkvGDIAdapterScope() { SetGDIAdapter(FPrevious); }
  TkvGDIAdapterScope(const TkvGDIAdapterScope&) = delete;
  TkvGDIAdapterScope& operator=(const TkvGDIAdapterScope&) = delete;

private:
  TkvGDIAdapter* FPrevious;
};
