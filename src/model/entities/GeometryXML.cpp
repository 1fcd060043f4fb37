// The XML form of the point-placed entities and the basic geometry: vertices, lines, solids,
// circles, arcs, ellipses, polylines, splines and helixes.
#include "foundation/kvGeometry.h"
#include "foundation/kvListsXML.h"
#include "foundation/kvXMLNodes.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Helix.h"
#include "model/entities/Line.h"
#include "model/entities/Polyline.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "model/entities/Vertex.h"
#include "model/entities/VertexBase.h"
#include "model/kvXMLForm.h"

// ---- TkvDXFCustomVertex, TkvDXFPenLine ---------------------------------------------------------

int32_t TkvDXFCustomVertex::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  // The base class runs first and its result is returned unchanged. ANode may be null: the base is
  // still asked, but nothing is written at this level.
  const int32_t R = TkvDXFObjectEntityLineType::ToXMLNode(ANode, AMode);
  if (ANode) TkvXMLWriter(ANode, AMode).Point(xiPoint, GetPoint());
  return R;
}

// Each FromXMLAttrib in this group first offers the attribute to its base class. A result of -1
// means that no class up to this one knows the attribute; 0 means it was taken, and a refusal has
// its own code.
int32_t TkvDXFCustomVertex::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                          IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFObjectEntityLineType::FromXMLAttrib(AId, ANode, AResult, AKind);
  // For an attribute other than the point, R is still -1 here, so returning it lets the derived
  // class try next.
  if (R != -1 || AId.Id != xiPoint) return R;
  return TkvXMLValue(ANode, AResult).Point([&](const TFPoint& P) { SetPoint(P); });
}

int32_t TkvDXFPenLine::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFCustomVertex::ToXMLNode(ANode, AMode);
  // Without a node there is nothing to write to, so the writer may only be built after this test.
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // A zero thickness is left out even in full mode, unlike the extrusion below, which full mode
  // always writes.
  if (GetZThick() != 0) W.Double(xiThickness, GetZThick());
  if (HasExtrusion() || W.Full()) W.Point(xiExtrusion, GetExtrusion());
  return R;
}

int32_t TkvDXFPenLine::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                     IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFCustomVertex::FromXMLAttrib(AId, ANode, AResult, AKind);
  // Anything but -1 from the base is final, refusals included; going on would let a refused value
  // be tried again under the same id.
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  if (AId.Id == xiExtrusion) return V.Point([&](const TFPoint& P) { SetExtrusion(P); });
  if (AId.Id == xiThickness) return V.Double([&](double T) { SetZThick(T); });
  return -1;
}

// ---- TkvDXFVertex ------------------------------------------------------------------------------

int32_t TkvDXFVertex::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  // This calls the form of TkvDXFEntity directly and not that of TkvDXFCustomVertex, which is why
  // the point is written and read by the vertex itself.
  const int32_t R = TkvDXFEntity::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // Remove has to come after the base call, since it drops what that call may have stored under
  // this id.
  W.Remove(xiLineWeight);
  W.Point(xiPoint, GetPoint());
  // Outside full mode a bulge of 0 leaves no attribute, so a missing bulge stands for a straight
  // piece.
  if (W.Full() || GetBulge() != 0) W.Double(xiBulge, GetBulge());
  // The widths are written as a pair: a start width of 0 with an end width of 2.5 writes both, so
  // the 0 stays explicit.
  if (W.Full() || GetStartWidth() != 0 || GetEndWidth() != 0) {
    W.Double(xiStartWidth, GetStartWidth());
    W.Double(xiEndWidth, GetEndWidth());
  }
  return R;
}

int32_t TkvDXFVertex::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                    IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFEntity::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  // The cases match what ToXMLNode writes here; a value added there needs a case here too, or
  // reading answers -1 for it.
  switch (AId.Id) {
  case xiPoint:
    return V.Point([&](const TFPoint& P) { SetPoint(P); });
  case xiBulge:
    return V.Double([&](double B) { SetBulge(B); });
  case xiStartWidth:
    return V.Double([&](double W) { SetStartWidth(W); });
  case xiEndWidth:
    return V.Double([&](double W) { SetEndWidth(W); });
  default:
    return -1;
  }
}

// ---- TkvDXFLine, TkvDXFSolid -------------------------------------------------------------------

int32_t TkvDXFLine::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFPenLine::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Point(xiPoint1, GetPoint1());
  // Length and angle are for information: TkvDXFLine::FromXMLAttrib takes only the second point,
  // so a change to either in the XML does not move the line here.
  W.Double(xiLength, GetLength());
  if (W.Full() || GetAngle() != 0) W.Double(xiAngle, GetAngle());
  return R;
}

int32_t TkvDXFLine::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                  IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFPenLine::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1 || AId.Id != xiPoint1) return R;
  return TkvXMLValue(ANode, AResult).Point([&](const TFPoint& P) { SetPoint1(P); });
}

// The four corners come from three levels: xiPoint from TkvDXFCustomVertex, xiPoint1 from
// TkvDXFLine, and the last two from here. The line's length and angle are therefore written for a
// solid as well.
int32_t TkvDXFSolid::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFLine::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Point(xiPoint2, GetPoint2());
  W.Point(xiPoint3, GetPoint3());
  return R;
}

int32_t TkvDXFSolid::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFLine::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  if (AId.Id == xiPoint2) return V.Point([&](const TFPoint& P) { SetPoint2(P); });
  if (AId.Id == xiPoint3) return V.Point([&](const TFPoint& P) { SetPoint3(P); });
  return -1;
}

// ---- TkvDXFCircle, TkvDXFArc, TkvDXFEllipse ----------------------------------------------------

int32_t TkvDXFCircle::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvCADBasePolyline::ToXMLNode(ANode, AMode);
  // The type is asked through a virtual call, so an ellipse that arrives here by way of
  // TkvDXFArc::ToXMLNode leaves with only the base attributes written.
  if (!ANode || GetEntType() == ceEllipse) return R; // an ellipse has no circle measures
  TkvXMLWriter W(ANode, AMode);
  W.Double(xiRadius, GetRadius());
  // Length and area follow from the radius and are not read back by this class; only xiRadius has
  // a setter below.
  W.Double(xiLength, GetLength());
  W.Double(xiArea, GetArea());
  return R;
}

int32_t TkvDXFCircle::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                    IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvCADBasePolyline::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1 || AId.Id != xiRadius) return R;
  return TkvXMLValue(ANode, AResult).Double([&](double Radius) { SetRadius(Radius); });
}

int32_t TkvDXFArc::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFCircle::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // The height is skipped for an ellipse, for the same reason as the circle measures, while both
  // angles are written for arcs and ellipses alike. The height has no counterpart in
  // FromXMLAttrib.
  if (GetEntType() != ceEllipse) W.Double(xiHeight, GetArcHeight());
  W.Double(xiEndAngle, GetEndAngle());
  W.Double(xiStartAngle, GetStartAngle());
  return R;
}

int32_t TkvDXFArc::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                 IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFCircle::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  if (AId.Id == xiEndAngle) return V.Double([&](double A) { SetEndAngle(A); });
  if (AId.Id == xiStartAngle) return V.Double([&](double A) { SetStartAngle(A); });
  return -1;
}

int32_t TkvDXFEllipse::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFArc::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // This runs after the whole arc chain, so a line weight written by any of those levels is gone
  // from the finished form.
  W.Remove(xiLineWeight);
  W.Point(xiRadPt, GetRadPt());
  W.Double(xiRatio, GetRatio());
  return R;
}

int32_t TkvDXFEllipse::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                     IkvResultNode* AResult, uint8_t AKind) {
  // The test must precede the base call, because TkvDXFCircle::FromXMLAttrib would accept the id
  // and call SetRadius.
  if (AId.Id == xiRadius) return -1; // an ellipse's radius follows its axis
  // R is kept instead of returned early: the point and the extrusion are handled by base classes,
  // and the step at the end has to see their success too.
  int32_t R = TkvDXFArc::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R == -1) {
    const TkvXMLValue V(ANode, AResult);
    if (AId.Id == xiRadPt) R = V.Point([&](const TFPoint& P) { SetRadPt(P); });
    if (AId.Id == xiRatio) R = V.Double([&](double Ratio) { SetRatio(Ratio); });
  }
  // The form holds the centre and axis as a loaded ellipse keeps them: in the object
  // coordinates of the extrusion, which loading must not apply a second time.
  if (R == 0 && (AId.Id == xiPoint || AId.Id == xiRadPt || AId.Id == xiExtrusion))
    SetIsExtruded(false);
  // A refused value gives an R other than 0 and so leaves the extruded flag as it was.
  return R;
}

// ---- TkvDXFPolyline ----------------------------------------------------------------------------

int32_t TkvDXFPolyline::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvCADBasePolyline::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // A 3D polyline gets the width only in full mode; a 2D one also gets it in other modes when it
  // is not 0.
  if (W.Full() || (!GetPolyline3D() && GetGlobalWidth() != 0))
    W.Double(xiGlobalWidth, GetGlobalWidth());
  return R;
}

int32_t TkvDXFPolyline::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                      IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvCADBasePolyline::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1 || AId.Id != xiGlobalWidth) return R;
  const TkvXMLValue V(ANode, AResult);
  double Width = 0;
  // The text is converted by hand instead of through V.Double, so that a negative number gets its
  // own error: "abc" is refused with cXMLErrValue, "-1" with cXMLErrGlobalWidth.
  if (!XMLTextToDouble(V.Text(), Width)) return V.Refuse(cXMLErrValue);
  if (Width < 0) return V.Refuse(cXMLErrGlobalWidth);
  // For a 3D polyline a valid width is accepted but dropped. Full mode writes the attribute for
  // such polylines too, so refusing it would make their own form unreadable.
  if (!GetPolyline3D()) SetGlobalWidth(Width);
  return 0;
}

// ---- TkvDXFSpline, TkvCADHelix -----------------------------------------------------------------

namespace {

// Reads a list child into a copy first, so that a list that cannot be read leaves the old one.
template <class TList>
int32_t ReadList(TList& AList, TkvNodeSample* ANode, IkvResultNode* AResult) {
  TList Read;
  // Nothing has touched AList yet at this point, so the refusal can return directly with no
  // clean-up.
  if (!::FromXML(Read, ANode)) return TkvXMLValue(ANode, AResult).Refuse(cXMLErrValue);
  AList.Assign(Read);
  return 0;
}

} // namespace

int32_t TkvDXFSpline::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvCADBasePolyline::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Int(xiDegree, GetDegree());
  W.Point(xiStartTangentVector, GetBeginningTangent());
  W.Point(xiEndTangentVector, GetEndingTangent());
  // In help mode the four list names appear as bare children whatever the lists hold, so that the
  // form shows which children exist. The early return ends only the spline's part; a helix still
  // adds its attributes after it.
  if (W.Help()) {
    for (TkvXMLId Id : {xiControlPoints, xiFitPoints, xiKnotsPoints, xiWeights})
      W.Child(Id);
    return R;
  }
  // W.Child is called only for a list with items, so an empty list leaves no empty element in the
  // node.
  auto Put = [&](TkvXMLId AId, const TkvBaseList& AList, const char* AItem) {
    if (AList.GetCount() > 0) ::ToXML(AList, W.Child(AId), AItem);
  };
  // The last argument names the element of each item. It has to suit what ::FromXML accepts when
  // ReadList loads the same list.
  Put(xiControlPoints, Controls(), "Point");
  Put(xiFitPoints, Fit(), "Point");
  Put(xiKnotsPoints, Knots(), "Knot");
  Put(xiWeights, Weights(), "Weight");
  return R;
}

int32_t TkvDXFSpline::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                    IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvCADBasePolyline::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiDegree:
    // The range protects the cast to uint8_t: without it a degree of 256 would be stored as 0.
    return V.Int(0, 255, [&](int64_t D) { SetDegree(uint8_t(D)); });
  case xiStartTangentVector:
    return V.Point([&](const TFPoint& P) { SetBeginningTangent(P); });
  case xiEndTangentVector:
    return V.Point([&](const TFPoint& P) { SetEndingTangent(P); });
  case xiControlPoints:
    // The accessors give access to the spline's own lists, so ReadList replaces their content in
    // place and no setter is involved.
    return ReadList(Controls(), ANode, AResult);
  case xiFitPoints:
    return ReadList(Fit(), ANode, AResult);
  case xiKnotsPoints:
    return ReadList(Knots(), ANode, AResult);
  case xiWeights:
    return ReadList(Weights(), ANode, AResult);
  default:
    return -1;
  }
}

int32_t TkvCADHelix::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  // A helix is written as a full spline first, with degree, tangents and point lists, and its own
  // measures follow.
  const int32_t R = TkvDXFSpline::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Point(xiStart, GetStart());
  W.Double(xiRadius, GetRadius());
  W.Double(xiTurns, GetTurns());
  W.Double(xiTurnHeight, GetTurnHeight());
  W.Bool(xiClockwise, GetClockwise());
  return R;
}

int32_t TkvCADHelix::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFSpline::FromXMLAttrib(AId, ANode, AResult, AKind);
  // The spline chain does not go through TkvDXFCircle, so the radius is not claimed by the
  // circle's reader and gets its case below.
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiStart:
    return V.Point([&](const TFPoint& P) { SetStart(P); });
  case xiRadius:
    return V.Double([&](double X) { SetRadius(X); });
  case xiTurns:
    return V.Double([&](double X) { SetTurns(X); });
  case xiTurnHeight:
    return V.Double([&](double X) { SetTurnHeight(X); });
  case xiClockwise:
    return V.Bool([&](bool B) { SetClockwise(B); });
  default:
    return -1;
  }
}
