/*
 * Starts and stops the vector graphics library and holds the state and token of that one session
 * for the whole program. InitGDIPlus and DoneGDIPlus change both, and GetGDIPlusState reports the
 * state. The helpers after them convert colours, points and rectangles without touching the
 * session.
 */
#include "fonts/GDIPLUSBase.h"

#include "fonts/GDIPLUSFont.h"

namespace {
int32_t GDIPlusState = -1;
uintptr_t GDIPlusToken = 0;
} // namespace

int32_t GetGDIPlusState() {
  return GDIPlusState;
}

void InitGDIPlus() {
  bool Loaded = GdiPlusLibraryPresent();
  GDIPlusState = Loaded ? 0 : GdiPlusErrorModuleNotFound;
  // A token other than 0 means a session is already open, so a repeated call just refreshes the
  // state.
  if (GDIPlusState != 0 || GDIPlusToken != 0) return;
  GdiplusStartupInput Input;
  Input.GdiplusVersion = 1;
  Input.SuppressBackgroundThread = 1;
  Input.SuppressExternalCodecs = 0;
  GdiplusStartupOutput Output;
  try {
    GdiplusStartup(&GDIPlusToken, &Input, &Output);
  } catch (...) {
  }
  GDIPlusState = 0;
}

void DoneGDIPlus() {
  if (GDIPlusState == 0) {
    // The shared wrappers delete native objects, so they go while the session still exists.
    FreeGDIPlusGenericObjects();
    try {
      GdiplusShutdown(GDIPlusToken);
      GDIPlusToken = 0;
    } catch (...) {
    }
  }
  GDIPlusState = -1;
}

uint32_t GPColorFromARGB(uint8_t A, uint8_t R, uint8_t G, uint8_t B) {
  return uint32_t(A) << 24 | uint32_t(R) << 16 | uint32_t(G) << 8 | B;
}

uint32_t GPColorFromRGB(TColor AColor) {
  return GPColorFromARGB(255, GetRValue(AColor), GetGValue(AColor), GetBValue(AColor));
}

TkvGPointF GPointToGPointF(const TkvGPoint& P) {
  return {float(P.X), float(P.Y)};
}

TkvGRect MakeGRect(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  return {X, Y, Width, Height};
}

// Bounds 10, 20, 110, 70 give X 10, Y 20, width 100, height 50.
TkvGRect GRectFromBounds(const TkvGRect& Bounds) {
  // X, Y, Width, Height hold left, top, right, bottom here.
  return {Bounds.X, Bounds.Y, int32_t(int64_t(Bounds.Width) - Bounds.X),
          int32_t(int64_t(Bounds.Height) - Bounds.Y)};
}

TkvGPoint GRectCenter(const TkvGRect& R) {
  return {R.X + R.Width / 2, R.Y + R.Height / 2};
}
