#pragma once
// The record handed from container to contained entity during every walk of a drawing, and the
// clip test the base entity runs before it visits.
#include <cstdint>

#include "foundation/kvConsts.h"
#include "model/DXFEntityTypes.h"

class TkvDXFInsert;
class TkvDXFEntity;
class TkvLines;

// Colour of a record at the top level: not resolved yet.
inline constexpr uint32_t clIterateDefaultColor = 0x2FFFFFFF;

struct TkvCADIterate {
  // Entity coordinates to the target; the caller sets it for the top level, containers compose.
  TFMatrix Matrix = IdentityMatrix;
  // What the renderer's primitives use; set by the caller.
  TFMatrix DrawMatrix = IdentityMatrix;
  // The insert being expanded; nullptr at the top level.
  TkvDXFInsert* Insert = nullptr;
  // The current insert's block to world coordinates.
  TFMatrix ConvertMatrixCurrentIndertToWCS = IdentityMatrix;
  uint32_t Color = clIterateDefaultColor;
  // Along the matrix axes, and rotation in degrees; XScale = YScale = 0 means not computed yet.
  float XScale = 0;
  float YScale = 0;
  float Angle = 0;
  // Free for the visitor.
  int32_t Additional = 0;
  TkvLines* LType = nullptr;
  // The walk draws to pixels, one a unit of Matrix, where whatever falls under a pixel is drawn
  // as that pixel: what would draw only on pixels already drawn may be left out.
  bool PixelTarget = false;
  // On a pixel target, the part of it being drawn (Left <= Right, Bottom <= Top, in the units
  // Matrix maps to); a bad box: all of it. What lies wholly outside may be left out.
  TFRect TargetArea = BadFRect;
};
using PkvCADIterate = TkvCADIterate*;

// Fills XScale, YScale and Angle from Matrix unless either scale is already non-zero.
void CalcIterateScaleAngle(PkvCADIterate AIterate);
// Makes Left <= Right and Bottom <= Top; Z is left alone.
void NormalizeBox2D(TFRect& ABox);
// -1 when ABox under AMatrix and AClip are disjoint (or either box is unusable), 1 when AClip
// contains it, 0 when they overlap otherwise.
int32_t GetBoxClipRelation(const TFRect& ABox, const TFRect& AClip, const TFMatrix& AMatrix);

// The walk of an entity that draws through its children: Proc with AEntity (no clip-area test),
// each child's walk, then FinishProc with AEntity, also when a child's walk raised.
int32_t IterateWithChildren(TkvDXFEntity* AEntity, TkvDXFConverter* AConverter,
                            const TkvCADEntityProc& Proc, const TkvCADEntityProc& FinishProc);
