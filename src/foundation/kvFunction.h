#pragma once
// The engine's free routines in one include: geometry, intersections, polygons, curves,
// number text, escapes and colours.
#include "foundation/kvColors.h"
#include "foundation/kvEscapes.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvIntersections.h"
#include "foundation/kvNumberText.h"
#include "foundation/kvPolygons.h"
#include "foundation/kvTessellator.h"
