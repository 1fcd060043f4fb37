#pragma once
// The entity forms of the geometry helpers: arcs and ellipses as platform arcs, arcs through
// three points and by bulge, ellipses by conjugate points, vertices, mesh faces and point lists.
#include <cstdint>
#include <vector>

#include "foundation/kvRecords.h"
#include "model/DXFEntity.h"
#include "model/kvEntitySupportGeometry.h"

class TkvDXFArc;
class TkvDXFEllipse;
class TkvDXFPolyline;
class TkvDXFVertex;
class TkvCADBasePolyline;
class TFPointList;
class TkvIntegerList;

// For a circle, an arc or an ellipse with extrusion (0, 0, 1) (an ellipse also with its major
// axis along X or Y): box, centre, radii, end points and angles under AIterate's matrix. Valid
// stays False for anything else.
void GetArcDrawParams(const TkvDXFEntity* AEntity, const TkvCADIterate& AIterate,
                      TkvArcDrawParams& AParams);
// AParts + 1 vertices of the arc from AStart through AMiddle to AEnd (or the whole circle)
// appended to the polyline; False, nothing appended, for collinear points or a missing polyline.
bool AddArcThroughThreePoints(TkvDXFPolyline* AEntity, const TFPoint& AStart,
                              const TFPoint& AMiddle, bool AFullCircle, int32_t AParts,
                              const TFPoint& AEnd);
// AParts + 1 vertices on the arc about ACenter of radius ARadius that starts along AStartDir and
// turns by ASweep radians about ANormal, appended to the polyline. False, nothing appended, for a
// missing polyline, AParts below 1 or a start direction along the normal.
bool AddArcByVectors(TkvDXFPolyline* APolyline, const TFPoint& ACenter, const TFPoint& ANormal,
                     int32_t AParts, const TFPoint& AStartDir, double ASweep, double ARadius);

// A new vertex at APoint (its bulge set only when non-zero) appended to AList.
TkvDXFVertex* AddVertexWithBulge(std::vector<TkvEntityPtr<TkvDXFVertex>>& AList,
                                 const TFPoint& APoint, double ABulge);
TkvDXFVertex* AddPointAsVertex(std::vector<TkvEntityPtr<TkvDXFVertex>>& AList,
                               const TFPoint& APoint);
// The same on the polyline's own vertices; nullptr when the polyline refuses it.
TkvDXFVertex* AddPolylineVertex(TkvDXFPolyline* APolyline, const TFPoint& APoint, double ABulge);

// The MESH face list (per face a count n, then n vertex indexes) as 3D faces (flags 16) of
// AMesh, with its colour, line type and layer. A triangle repeats its third point; points past
// the fourth are dropped. Faces with fewer than three points or an index out of range are
// skipped; a truncated list ends the faces. Answers the number of faces added.
int32_t AddMeshFaces(TkvDXFEntity* AMesh, const TFPointList& AVertices,
                     const TkvIntegerList& AFaces);

// A new (unowned, not loaded) ellipse from its centre and the ends of two axes; nullptr when an
// axis is degenerate. AFirst and ASecond, when given, set the start and end angles.
TkvEntityPtr<TkvDXFEllipse>
CreateEllipseByConjugatePoints(const TFPoint& ACenter, const TFPoint& AEnd1, const TFPoint& AEnd2,
                               const TFPoint* AFirst, const TFPoint* ASecond);
// Centre, radius and angles ([0, 360)) of the arc from P1 to P2 with that bulge.
void SetArcByBulge(TkvDXFArc* AArc, const TFPoint& P1, const TFPoint& P2, double ABulge);

// Appends to AList the polyline's points (reversed with AReverse, the first repeated at the end
// with AClose); nothing for a polyline without points.
void AddPolylinePointList(std::vector<std::vector<TFPoint>>& AList,
                          const TkvCADBasePolyline* APolyline, bool AClose, bool AReverse);
inline void AddPolylinePointsAsList(std::vector<std::vector<TFPoint>>& AList,
                                    const TkvCADBasePolyline* APolyline, bool AClose,
                                    bool AReverse) {
  AddPolylinePointList(AList, APolyline, AClose, AReverse);
}
