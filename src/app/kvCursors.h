#pragma once
// The view's own cursors, drawn in code: the orbit's four, an open flat hand while panning and a
// thin cross-hair with a hollow square at rest.
#include <QCursor>

enum TkvNavigatorCursor : int {
  crOrbitX = 1,
  crOrbitY = 2,
  crOrbitZ = 3,
  crOrbitXY = 4,
  crHandFlat = 5,
  crCross = 6
};

// The cursor of a slot; slots without a cursor of ours give the arrow.
const QCursor& GetNavigatorCursor(int ASlot);
