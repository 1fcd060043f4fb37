#pragma once
// The view control's handlers run from the event loop, which nothing they raise may reach.
#include <QtGlobal>

#include <exception>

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
