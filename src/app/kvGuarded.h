#pragma once
// The handlers of the view and the window run from the event loop, which nothing they raise may
// reach, and also from the turns of the event loop that a long draw lets run, where nothing may
// draw or change the picture the draw walks.
#include <QtGlobal>

#include <cstdint>
#include <exception>

// What a command does that arrives while a draw runs (see TkvDrawingNavigator::RunWhenIdle).
enum class TkvWhileDrawing : uint8_t {
  Wait,            // it runs once the draw has ended
  StopViewAndWait, // the view's own rendering, which it makes obsolete, stops first (a print's or
                   // an export's walk goes on); then as Wait
  Skip,            // it does not run
};

// Runs a handler; what it raises is reported as a warning and goes no further.
template <class F> void Guarded(F&& Handler) {
  try {
    Handler();
  } catch (const std::exception& E) {
    qWarning("kvviewer: %s", E.what());
  } catch (...) {
    qWarning("kvviewer: unknown failure in a handler");
  }
}
