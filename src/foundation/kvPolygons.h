#pragma once
// Points against polygons, areas and lengths of polygons, arcs and triangles, and small
// point-list helpers. A polygon is closed implicitly: its last point connects to the first.
#include "foundation/kvIntersections.h"
#include "foundation/kvLists.h"

#include <vector>

// 0 when P lies on the edge, 1 when the edge crosses the ray from P toward +X, 2 otherwise.
int ClassifyEdgeCrossing(const TFPoint& P, const TkvLine& Edge, double Tol);
// 0 outside, 1 inside, 2 on the boundary. Without a Box the polygon's own box is used.
int IsPointInPolygon(const IkvArrayFPoint& Points, const TFPoint& P, const TFRect* Box = nullptr,
                     double Tol = 0);
// Even-odd over nested boundaries; Boxes, when given, holds the box of each polygon by index.
bool IsPointInPolygons(const std::vector<const IkvArrayFPoint*>& Polygons, const TFPoint& P,
                       const std::vector<TFRect>* Boxes = nullptr, double Tol = 0);

// LastIndex < 0 means the last point.
double GetPolygonArea(const IkvArrayFPoint& Points, int LastIndex = -1);
// Count < 0 means all points.
double GetPolylineLength(const IkvArrayFPoint& Points, bool AClosed, int Count = -1);
double HeronArea(double A, double B, double C);
double GetTriangleArea(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3);
double GetCircleArea(double Radius);
// The area between the arc and its chord.
double GetArcArea(const TkvArcR& Arc);

void AddFPointIfNotLast(TFPointList& List, const TFPoint& P);
void ScaleFPointList(TFPointList& List, const TFPoint& S);
// Pointer lists of separately allocated points; the list's owner frees them.
TFPoint* AddFPointToList(std::vector<TFPoint*>& List, const TFPoint& P);
TF2DPoint* AddF2DPointToList(std::vector<TF2DPoint*>& List, const TF2DPoint& P);
// The zero point when the list is empty.
void GetLastFPointOfList(const std::vector<TFPoint*>& List, TFPoint& P);
