// The geometry of the arrow types and the dimension-style arrow fields.
#include "model/kvEntitySupportArrows.h"
#include "foundation/kvHeadVars.h"

namespace {

// Half the width of a head of length 1, which is therefore a third as wide as it is long.
constexpr double cSixth = 1.0 / 6.0;
// Half-width at distance 1 from the tip, giving a head that opens 30 degrees in all.
constexpr double cTan15 = 0.26794919;
// Half the side of an equilateral triangle of height 1, used by types 16 and 17.
constexpr double cTan30 = 0.57735027;

TkvArrowPrimitive Line(double X1, double Y1, double X2, double Y2) {
  TkvArrowPrimitive R;
  R.Kind = apLine;
  R.P[0] = {X1, Y1, 0};
  R.P[1] = {X2, Y2, 0};
  R.Count = 2;
  return R;
}

// Leaves P[0] as the primitive's default; Arc builds on this and then stores its own centre there.
TkvArrowPrimitive Circle(double ARadius) {
  TkvArrowPrimitive R;
  R.Kind = apCircle;
  R.Count = 1;
  R.Radius = ARadius;
  return R;
}

TkvArrowPrimitive Arc(double X, double Y, double ARadius, double AStart, double AEnd) {
  TkvArrowPrimitive R = Circle(ARadius);
  R.Kind = apArc;
  R.P[0] = {X, Y, 0};
  R.StartAngle = AStart;
  R.EndAngle = AEnd;
  return R;
}

// MakeArrowEntity closes this two-point polyline, so a bulge of 1, a half circle per segment,
// turns it into a full circle.
TkvArrowPrimitive Polyline(const TFPoint& A, const TFPoint& B, double AWidth, double ABulge) {
  TkvArrowPrimitive R;
  R.Kind = apPolyline;
  R.P[0] = A;
  R.P[1] = B;
  R.Count = 2;
  R.Width = AWidth;
  R.Bulge = ABulge;
  return R;
}

// The corners follow the DXF solid order, in which the third and fourth run crosswise: a square is
// given as top left, top right, bottom left, bottom right.
TkvArrowPrimitive Solid(const TFPoint& A, const TFPoint& B, const TFPoint& C, const TFPoint& D) {
  TkvArrowPrimitive R;
  R.Kind = apSolid;
  R.P[0] = A;
  R.P[1] = B;
  R.P[2] = C;
  R.P[3] = D;
  R.Count = 4;
  return R;
}

// Two strokes that meet at the origin, from (X, Y) and to (X, -Y).
void AddOpenHead(std::vector<TkvArrowPrimitive>& L, double X, double Y) {
  L.push_back(Line(X, Y, 0, 0));
  L.push_back(Line(0, 0, X, -Y));
}

} // namespace

// Shapes are in units of the arrow size around the origin, with pointed heads of types such as 1
// and 6 having their tip there and tails running towards negative X.
std::vector<TkvArrowPrimitive> GetArrowPrimitives(uint8_t AArrowType) {
  std::vector<TkvArrowPrimitive> L;
  switch (AArrowType) {
  case 1:
  case 2:
    AddOpenHead(L, -1, cSixth);
    L.push_back(Line(-1, cSixth, -1, -cSixth));
    if (AArrowType == 2) L.push_back(Line(0, 0, -1, 0));
    break;
  case 3:
    // The circle through these points has radius 0.25, and a width of 0.5 covers 0.25 to either
    // side, which fills a disc of radius 0.5.
    L.push_back(Polyline({-0.25, 0, 0}, {0.25, 0, 0}, 0.5, 1));
    L.push_back(Line(-0.5, 0, -1, 0));
    break;
  case 4:
    L.push_back(Polyline({-0.5, -0.5, 0}, {0.5, 0.5, 0}, 0.15, 0));
    break;
  case 5:
    L.push_back(Line(-0.5, -0.5, 0.5, 0.5));
    break;
  case 6:
    AddOpenHead(L, -1, cSixth);
    L.push_back(Line(0, 0, -1, 0));
    break;
  case 7:
    L.push_back(Circle(0.5));
    L.push_back(Line(0, 0, -1, 0));
    break;
  case 8:
    L.push_back(Circle(0.5));
    L.push_back(Circle(0.25));
    L.push_back(Line(-0.5, 0, -1, 0));
    break;
  case 9:
    AddOpenHead(L, -0.5, 0.5);
    L.push_back(Line(0, 0, -1, 0));
    break;
  case 10:
    AddOpenHead(L, -1, cTan15);
    L.push_back(Line(0, 0, -1, 0));
    break;
  case 11:
    L.push_back(Polyline({-0.0625, 0, 0}, {0.0625, 0, 0}, 0.5, 1));
    break;
  case 12:
    L.push_back(Circle(0.5));
    L.push_back(Line(-0.5, 0, -1, 0));
    break;
  case 13:
    L.push_back(Circle(0.25));
    break;
  case 14:
    L.push_back(Line(-0.5, -0.5, 0.5, -0.5));
    L.push_back(Line(0.5, -0.5, 0.5, 0.5));
    L.push_back(Line(0.5, 0.5, -0.5, 0.5));
    L.push_back(Line(-0.5, 0.5, -0.5, -0.5));
    L.push_back(Line(-0.5, 0, -1, 0));
    break;
  case 15:
    L.push_back(Solid({-0.5, 0.5, 0}, {0.5, 0.5, 0}, {-0.5, -0.5, 0}, {0.5, -0.5, 0}));
    L.push_back(Line(-0.5, 0, -1, 0));
    break;
  case 16:
    L.push_back(Line(0, cTan30, -1, 0));
    L.push_back(Line(-1, 0, 0, -cTan30));
    L.push_back(Line(0, -cTan30, 0, cTan30));
    break;
  case 17:
    // Repeating the last corner reduces the four-corner solid to a triangle.
    L.push_back(Solid({0, cTan30, 0}, {-1, 0, 0}, {0, -cTan30, 0}, {0, -cTan30, 0}));
    break;
  case 18:
    // Each arc has one end practically at the origin, and the second is the first turned by 180
    // degrees (102 + 180 = 282), so together they form an S-shaped curve.
    L.push_back(Arc(0.44488802, -0.09133463, 0.45416667, 102, 168));
    L.push_back(Arc(-0.44488802, 0.09133463, 0.45416667, 282, 348));
    break;
  // Yields an empty list, so AddArrowEntities adds nothing; without this case the type would fall
  // to the default head.
  case 20:
    break;
  default: // 0, 19 and unknown types
    L.push_back(Solid({-1, cSixth, 0}, {0, 0, 0}, {-1, cSixth, 0}, {-1, -cSixth, 0}));
    L.push_back(Line(-1, 0, -2, 0));
    break;
  }
  return L;
}

uint8_t SelectArrowType(bool ASeparateArrows, uint8_t ACommon, uint8_t ASeparate) {
  return ASeparateArrows ? ASeparate : ACommon;
}

// With separate arrows on, only the first changes, and once both match, the style returns to one
// common type. With Blk2 at 5, setting 5 clears Sah and stores 5 in Blk. With them off, all three
// fields are kept equal.
uint8_t SetArrow1Type(uint8_t AType, TkvDimStyle& ADimStyle) {
  TkvArrows& A = ADimStyle.Arrows;
  if (ADimStyle.Sah) {
    A.Blk1 = AType;
    if (AType == A.Blk2) {
      ADimStyle.Sah = false;
      A.Blk = AType;
    }
  } else {
    A.Blk = AType;
    A.Blk1 = AType;
    A.Blk2 = AType;
  }
  return AType;
}

uint8_t SetArrow2Type(uint8_t AType, TkvDimStyle& ADimStyle) {
  TkvArrows& A = ADimStyle.Arrows;
  if (!ADimStyle.Sah) {
    ADimStyle.Sah = true;
    // The first arrow takes over the common type before the two are separated, so it keeps its
    // look. From Blk 3, setting 5 gives Blk1 3 and Blk2 5 with Sah on.
    A.Blk1 = A.Blk;
  }
  A.Blk2 = AType;
  // Equal types need no separate arrows, so setting 3 in that example turns Sah off again.
  if (A.Blk1 == AType) {
    ADimStyle.Sah = false;
    A.Blk = A.Blk1;
  }
  return A.Blk1;
}
