#pragma once
// Crossings of lines, segments, circles and arcs, tangent points, positions of a point against a
// segment or arc, angles between directions and points on curves. XY plane, Z = 0 unless stated.
// Routines returning a count write the crossings only to the out points the caller passes.
#include "foundation/kvGeometryBox.h"

// Lines and segments.
bool IsCrossSegments(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3, const TFPoint& P4,
                     TFPoint* Cross);
bool IsCrossLinesTol(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3, const TFPoint& P4,
                     TFPoint* Cross, double Tol);
bool IsCrossLines(const TkvLine& Line1, const TkvLine& Line2, TFPoint* Cross);
bool IsParallelLines(const TkvLine& Line1, const TkvLine& Line2, double Tol);
bool IsParallel(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3, const TFPoint& P4,
                double Tol);
// Code 1: Cross is the crossing; 0: parallel; 2: the same line.
void IntersectLines2D(const TkvLine& Line1, const TkvLine& Line2, int& Code, TFPoint& Cross);
TFPoint PerpendicularFoot2D(const TkvLine& Line, const TFPoint& Q);
bool PerpendicularFootOnSegment(const TkvLine& Line, const TFPoint& Q, TFPoint* Foot);
// Code 2: both ends found; 1: only Seg.Point1; 0: none.
void ClipLineByRect(const TFRect& Box, const TkvLine& Line, int& Code, TkvLine& Seg);
void MakeParallelLine(const TFPoint& P, const TFPoint& A, const TFPoint& B, double Length,
                      TkvLine& Line);

// Position of P against A-B: 0 left, 1 right, 2 beyond B, 3 before A, 4 between, 5 at A, 6 at B.
int ClassifyPointToSegment(const TFPoint& P, const TFPoint& A, const TFPoint& B, double Tol);
bool IsPointOnLine(const TFPoint& P, const TFPoint& A, const TFPoint& B, double Tol);
bool IsPointOnSegmentEx(const TFPoint& P1, const TFPoint& P2, const TFPoint& P, double Tol);
bool IsPointOnSegmentRec(const TkvLine& Line, const TFPoint& P, double Tol);
// Angles in degrees; the range runs counter-clockwise from StartAngle to EndAngle.
bool IsAngleInRange(double Angle, double StartAngle, double EndAngle);
bool IsPointOnArc(const TkvArcR& Arc, const TFPoint& P);
bool IsAcuteAngle2D(const TFPoint& A, const TFPoint& B, const TFPoint& V);

// Circles, arcs and tangents.
int IntersectCircles(const TFPoint& C1, const TFPoint& C2, TFPoint* Out1, double R1, double R2,
                     TFPoint* Out2);
int IntersectCircleLine(const TkvArcR& Circle, const TkvLine& Line, TFPoint* Out1, double Radius,
                        TFPoint* Out2);
int IntersectArcs(const TkvArcR& Arc1, const TkvArcR& Arc2, TFPoint* Out1, TFPoint* Out2);
int IntersectArcSegment(const TkvArcR& Arc, const TkvLine& Line, TFPoint* Out1, TFPoint* Out2);
int SolveQuadratic(double& X1, double& X2, double A, double B, double C);
int TangentPointsToCircle(const TFPoint& Center, const TFPoint& P, TFPoint* Out1, double Radius,
                          TFPoint* Out2);
int TangentPointsToArc(const TFPoint& Center, const TFPoint& P, TFPoint* Out1, double Radius,
                       double StartAngle, double EndAngle, TFPoint* Out2);
int TangentPointsToEllipticArc(const TFPoint& Center, const TFPoint& MajorAxis, const TFPoint& P,
                               double Ratio, double StartAngle, double EndAngle, TFPoint* Out1,
                               TFPoint* Out2);
void FilterPointsByArcRange(const TFPoint& Center, int& Count, TFPoint& Out1, double StartAngle,
                            double EndAngle, TFPoint& Out2);
bool CircleByThreePoints(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3, TFPoint& Center,
                         double& Radius);
// A zero bulge answers the chord's midpoint.
void GetBulgeCenter(const TFPoint& P1, const TFPoint& P2, TFPoint& Center, double Bulge);
// Both into [0, 360); equal angles make a full circle.
void NormalizeArcAngles(double& StartAngle, double& EndAngle);
double GetArcMidAngle(double StartAngle, double EndAngle);

// Angles between directions.
double CosAngle2D(const TFPoint& U, const TFPoint& V);
double GetAngleBetweenVectors(const TFPoint& U, const TFPoint& V, bool ARadians);
double GetAngleAtVertex(const TFPoint& V, const TFPoint& A, const TFPoint& B);
using TkvConvertFPointProc = void (*)(const TFPoint& P, TFPoint& Result);
double GetAngleAtVertexProc(const TFPoint& V, const TFPoint& A, const TFPoint& B,
                            TkvConvertFPointProc Convert);
inline void CopyFPointProc(const TFPoint& P, TFPoint& Result) {
  Result = P;
}
double GetEllipticAngle(const TFPoint& Center, const TFPoint& MajorAxis, const TFPoint& P,
                        double Ratio, bool ARelative);

// Points on curves; angles in degrees.
void GetPointOnCircle(const TFPoint& Center, bool AKeepZ, TFPoint& Out, double Radius,
                      double Angle);
void GetPointOnCircleInt(const TPoint& Center, TPoint& Out, double Radius, double Angle);
void GetPointOnEllipse(const TFPoint& Center, TFPoint& Out, double RX, double RY, double SinR,
                       double CosR, double Angle);
void GetPointAtDistance(const TFPoint& P1, const TFPoint& P2, TFPoint& Out, double Distance,
                        double Eps = 1e-9);
void GetPointAtDistanceInt(const TPoint& P1, const TPoint& P2, TPoint& Out, double Distance);
void OffsetPointPerpendicular(const TFPoint& P1, const TFPoint& P2, const TFPoint& Base,
                              double Distance, TFPoint& Out);
bool GetEllipseMajorAxisAndRatio(const TFPoint& Center, const TFPoint& A1, const TFPoint& A2,
                                 double& Ratio, TFPoint& Major);
bool GetEllipseAxisByRadii(double& Ratio, TFPoint& Major, double RX, double RY);
bool ConjugateDiametersToAxes(const TFPoint& Center, const TFPoint& P1, const TFPoint& P2,
                              TFPoint& A1, TFPoint& A2);
