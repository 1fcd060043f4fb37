/*
 * Fills lines, solids, circles, arcs, polylines, splines, leaders, multilines and shapes from
 * their groups. The base reader keeps the latest value of a group in a slot numbered after it, for
 * example FPoints[0] for 10, FFloats[0] for 40, FFloats[10] for 50 and FInts[10] for 70, and each
 * Commit runs its parent's before passing on its own slots. Where points repeat, the pending one
 * must be stored before the next overwrites its slot, and Commit stores the last. Readers built on
 * one another may give the same slot different meanings.
 */
#include "readers/cad/dxf/DXFGeometry.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/kvGeometry.h"
#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Helix.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/LWVertexLists.h"
#include "model/entities/Leader.h"
#include "model/entities/Line.h"
#include "model/entities/MLine.h"
#include "model/entities/Polyline.h"
#include "model/entities/Shape.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "model/entities/Vertex.h"
#include "model/kvEntitySupportGeometry.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFModelCast.h"
#include "readers/cad/dxf/DXFReader.h"

// ---- points, lines, solids, faces ----

void TdxfPenLine::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  if (auto* P = ModelAs<TkvDXFPenLine>(FEnt)) {
    P->SetPoint(FPoints[0]);
    P->SetExtrusion(FExtrusion);
    P->SetZThick(FZThick);
  }
}

void TdxfLine::Commit(TdxfReader& AReader) {
  TdxfPenLine::Commit(AReader);
  if (auto* L = ModelAs<TkvDXFLine>(FEnt)) L->SetPoint1(FPoints[1]);
}

void TdxfSolid::Commit(TdxfReader& AReader) {
  TdxfLine::Commit(AReader);
  if (auto* S = dynamic_cast<TkvDXFSolid*>(FEnt)) {
    S->SetPoint2(FPoints[2]);
    S->SetPoint3(FPoints[3]);
    // The extrusion again, now that all four corners are known.
    S->SetExtrusion(FExtrusion);
  }
}

void TdxfFace::Commit(TdxfReader& AReader) {
  TdxfSolid::Commit(AReader);
  if (FEnt) FEnt->SetFlags(FInts[10]);
}

// ---- curves ----

void TdxfBasePolyLine::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  auto* P = ModelAs<TkvCADBasePolyline>(FEnt);
  if (!P) return;
  P->SetExtrusion(FExtrusion);
  P->SetZThick(FZThick);
  P->SetLineTypeScale(FFloats[8]);
  P->SetFlags(FInts[10]);
  // Only the lowest bit closes the curve: flags 9 are closed, flags 8 are open.
  P->SetClosed((FInts[10] & 1) != 0);
}

void TdxfCircle::Commit(TdxfReader& AReader) {
  TdxfBasePolyLine::Commit(AReader);
  if (auto* C = ModelAs<TkvDXFCircle>(FEnt)) {
    C->SetPoint(FPoints[0]);
    // A vanishing radius would draw nothing; the unit circle stands in.
    C->SetRadius(FFloats[0] > 1e-9 ? FFloats[0] : 1.0);
  }
}

void TdxfArc::ReadProperty(TdxfReader& AReader) {
  // Presence is noted apart from the value, because an end angle given as 0 stays 0 while a
  // missing one becomes 360.
  if (AReader.Code() == 51) FHasEndAngle = true;
  if (AReader.Code() == 42) FHasEndParam = true;
  TdxfCircle::ReadProperty(AReader);
}

void TdxfArc::Commit(TdxfReader& AReader) {
  TdxfCircle::Commit(AReader);
  if (auto* A = ModelAs<TkvDXFArc>(FEnt)) {
    A->SetStartAngle(FFloats[10]);
    A->SetEndAngle(FHasEndAngle ? FFloats[11] : 360.0);
  }
}

void TdxfEllipse::Commit(TdxfReader& AReader) {
  // The parameters are radians; the arc's angle slots take them in degrees.
  FFloats[10] = RadiansToDegrees(FFloats[1]);
  // Parameters 0 and pi become 0 and 180 degrees; a missing end parameter gives 360.
  FFloats[11] = RadiansToDegrees(FHasEndParam ? FFloats[2] : 2 * std::numbers::pi);
  // Makes TdxfArc::Commit use the slot just computed, whether or not the file had a group 51.
  FHasEndAngle = true;
  TdxfArc::Commit(AReader);
  if (auto* E = ModelAs<TkvDXFEllipse>(FEnt)) {
    // TdxfCircle::Commit has already passed slot 0 on as a radius, but for an ellipse it is the
    // ratio, so the ellipse's own values follow.
    E->SetEndPoint(FPoints[1]);
    E->SetRatio(FFloats[0]);
  }
}

// ---- polylines ----

void TdxfPolyLine::ApplyElevation() {
  if (auto* P = ModelAs<TkvDXFPolyline>(FEnt)) P->SetElevation(FPoints[0].Z);
}

void TdxfPolyLine::Commit(TdxfReader& AReader) {
  TdxfBasePolyLine::Commit(AReader);
  auto* P = ModelAs<TkvDXFPolyline>(FEnt);
  if (!P) return;
  P->SetStartWidth(ClampToSingle(FFloats[0]));
  P->SetEndWidth(ClampToSingle(FFloats[1]));
  P->SetGlobalWidth(ClampToSingle(FFloats[3]));
  // The surface densities replace the mesh counts when given.
  if (FInts[13] != 0) FInts[11] = FInts[13];
  // Counts of 4 by 3 with densities 10 and 0 become 10 by 3.
  if (FInts[14] != 0) FInts[12] = FInts[14];
  P->SetMeshM(FInts[11]);
  P->SetMeshN(FInts[12]);
  ApplyElevation();
}

namespace {

// One set of lists per thread, shared by the light polyline readers on it. Constructing a reader
// empties the lists, so two of them must not collect vertices on one thread at the same time. The
// four lists grow together, and the same index in each describes one vertex.
TkvLWVertexLists& LWVertices() {
  thread_local TkvLWVertexLists V;
  return V;
}

} // namespace

TdxfLWPline::TdxfLWPline() {
  LWVertices().Clear();
}

void TdxfLWPline::CompleteVertex() {
  if (!FNewVertex) return;
  FNewVertex = false;
  if (!FEnt) return;
  TkvLWVertexLists& V = LWVertices();
  V.Points.push_back(FPoints[0]);
  V.StartWidths.push_back(FFloats[0]);
  V.EndWidths.push_back(FFloats[1]);
  V.Bulges.push_back(FFloats[2]);
  // Widths and bulge are optional for a vertex, so they are zeroed to keep the next vertex from
  // inheriting them.
  FFloats[0] = FFloats[1] = FFloats[2] = 0;
}

void TdxfLWPline::ReadProperty(TdxfReader& AReader) {
  if (AReader.Code() == 10) {
    // Has to run before the base overwrites FPoints[0] with the new X. With groups 10, 42 = 1, 10
    // the first vertex is stored with bulge 1 and the second starts at 0.
    CompleteVertex();
    FNewVertex = true;
  }
  TdxfPolyLine::ReadProperty(AReader);
}

void TdxfLWPline::ApplyElevation() {
  // By Commit time FPoints[0] holds the last vertex, so the elevation comes from a field of its
  // own.
  if (auto* P = ModelAs<TkvDXFPolyline>(FEnt)) P->SetElevation(FElevation);
}

void TdxfLWPline::Commit(TdxfReader& AReader) {
  // No further group 10 follows the last vertex. Storing it also zeroes the width slots, so the
  // parent's Commit does not take its widths for those of the whole polyline.
  CompleteVertex();
  TkvLWVertexLists& V = LWVertices();
  if (auto* P = ModelAs<TkvDXFPolyline>(FEnt))
    P->SetPackedVertices(V.Points, V.Bulges, V.StartWidths, V.EndWidths);
  // Emptied even when the cast fails, so the points cannot reach the next polyline on this thread.
  V.Clear();
  TdxfPolyLine::Commit(AReader);
  // The vertices were groups of the entity itself, so no child entities are to be read after it.
  FComplex = false;
}

void TdxfVertex::ReadProperty(TdxfReader& AReader) {
  TdxfEntity::ReadProperty(AReader);
  const int32_t Code = AReader.Code();
  if (Code == 40) FHasStartWidth = true;
  if (Code == 41) FHasEndWidth = true;
  // Groups 71 to 74 become corner indices 1 to 4 and go straight to the model.
  if (Code >= 71 && Code <= 74)
    if (auto* V = ModelAs<TkvDXFVertex>(FEnt))
      V->SetPolyFaceVertexIndex(Code - 70, AReader.IntValue());
}

void TdxfVertex::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  FComplex = false;
  auto* V = ModelAs<TkvDXFVertex>(FEnt);
  if (!V) return;
  const auto* Poly = FOwner ? ModelAs<const TkvDXFPolyline>(FOwner->GetEnt()) : nullptr;
  V->SetPoint(FPoints[0]);
  // A vertex without its own width takes the owner's, while a width given as 0 stays 0. The
  // polyline's Commit must have run by now, as it sets those widths.
  V->SetStartWidth(FHasStartWidth || !Poly ? FFloats[0] : Poly->GetStartWidth());
  V->SetEndWidth(FHasEndWidth || !Poly ? FFloats[1] : Poly->GetEndWidth());
  V->SetBulge(FFloats[2]);
  V->SetFlags(FInts[10]);
}

// ---- splines ----

void TdxfSpline::CompletePoints() {
  auto* S = dynamic_cast<TkvDXFSpline*>(FEnt);
  if (FNewCtl && S) S->Controls().Add(FPoints[0]);
  if (FNewFit && S) S->Fit().Add(FPoints[1]);
  // Clearing the flags makes a second call harmless: the helix reader calls this at its marker and
  // Commit calls it again.
  FNewCtl = FNewFit = false;
}

void TdxfSpline::ReadProperty(TdxfReader& AReader) {
  auto* S = dynamic_cast<TkvDXFSpline*>(FEnt);
  const int32_t Code = AReader.Code();
  switch (Code) {
  case 10:
    // FPoints[0] still holds the previous control point here; the base call at the end overwrites
    // it with the new one.
    if (FNewCtl && S) S->Controls().Add(FPoints[0]);
    FNewCtl = true;
    break;
  case 11:
    if (FNewFit && S) S->Fit().Add(FPoints[1]);
    FNewFit = true;
    break;
  case 40:
    // Knots and weights repeat and a slot keeps only the last value, so each goes straight to the
    // model.
    if (S) S->AddKnot(float(AReader.FloatValue()));
    break;
  case 41:
    if (S) S->AddWeight(float(AReader.FloatValue()));
    break;
  case 1001:
    FXDataAppName = Utf8UpperCase(AReader.StrValue());
    return;
  case 1070:
  case 1071:
    // The groups alternate between key and value. Only key 70 has a value that is used, and -1
    // then makes the next group a key again.
    if (FCodeValue == 70) {
      // Only the engine's own extended data (written without an application name) count.
      if (FXDataAppName.empty()) FFlagsExtented = AReader.IntValue();
      FCodeValue = -1;
    } else
      FCodeValue = AReader.IntValue();
    return;
  default:
    break;
  }
  TdxfBasePolyLine::ReadProperty(AReader);
}

void TdxfSpline::ApplyCode71() {
  if (auto* S = dynamic_cast<TkvDXFSpline*>(FEnt)) S->SetDegree(uint8_t(FInts[11]));
}

void TdxfSpline::Commit(TdxfReader& AReader) {
  CompletePoints();
  TdxfBasePolyLine::Commit(AReader);
  auto* S = dynamic_cast<TkvDXFSpline*>(FEnt);
  if (!S) return;
  S->SetBeginningTangent(FPoints[2]);
  S->SetEndingTangent(FPoints[3]);
  ApplyCode71();
  // A negative value counts as not given.
  if (FFlagsExtented >= 0) S->SetFlagsExtented(FFlagsExtented);
}

void TdxfHelix::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  if (Code == 100) {
    const bool Helix = AReader.RawValue() == "AcDbHelix";
    // The helix's own points use the same slots as the spline's, so the last spline points are
    // stored before they are overwritten.
    if (Helix) CompletePoints();
    FLock = Helix;
    TdxfSpline::ReadProperty(AReader);
    return;
  }
  if (!FLock) {
    TdxfSpline::ReadProperty(AReader);
    return;
  }
  // The helix's own groups: its points are no spline points, its turns no weight.
  FNewCtl = FNewFit = false;
  auto* H = dynamic_cast<TkvCADHelix*>(FEnt);
  // Group 40 would be added as a knot by the spline reader. Groups 41 and 42 bypass it as well and
  // land in the slots that Commit reads as turns and turn height.
  if (Code == 40) {
    if (H) H->SetRadius(AReader.FloatValue());
  } else if (Code == 290) {
    if (H) H->SetClockwise(AReader.IntValue() == 0);
  } else if (Code == 41 || Code == 42)
    TdxfBasePolyLine::ReadProperty(AReader);
  else
    TdxfSpline::ReadProperty(AReader);
}

void TdxfHelix::Commit(TdxfReader& AReader) {
  // The last helix group may have marked a point as new; without this the spline's Commit would
  // add it as a control or fit point.
  if (FLock) FNewCtl = FNewFit = false;
  TdxfSpline::Commit(AReader);
  auto* H = dynamic_cast<TkvCADHelix*>(FEnt);
  if (!H) return;
  H->SetPoint(FPoints[0]);
  H->SetStart(FPoints[1]);
  H->SetTurns(FFloats[1]);
  H->SetTurnHeight(FFloats[2]);
}

// ---- leaders ----

void TdxfLeader::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  switch (Code) {
  // Groups 40 and 41 are the annotation's size here; passed on, the spline reader would add them
  // as a knot and a weight.
  case 40:
    FTextAnnotationHeight = AReader.FloatValue();
    break;
  case 41:
    FTextAnnotationWidth = AReader.FloatValue();
    break;
  case 73:
    FAnnotationType = AReader.IntValue();
    break;
  case 74:
    FHooklineDirectional = AReader.IntValue();
    break;
  case 75:
    FHookline = AReader.IntValue();
    break;
  case 211:
    FHooklineVector.X = AReader.FloatValue();
    break;
  case 221:
    FHooklineVector.Y = AReader.FloatValue();
    break;
  case 231:
    FHooklineVector.Z = AReader.FloatValue();
    break;
  case 340:
    FHRefAsAnnotation = AReader.HandleValue();
    break;
  case 1005:
    if (FCodeValue == 341)
      FBlockRefHandle = AReader.HandleValue();
    else
      TdxfSpline::ReadProperty(AReader);
    break;
  case 1040:
    if (FCodeValue == 40)
      FArrowScale = std::abs(AReader.FloatValue());
    else if (FCodeValue == 41)
      FArrowSize = std::abs(AReader.FloatValue());
    else if (FCodeValue == 147)
      FGAP = AReader.FloatValue();
    else
      TdxfSpline::ReadProperty(AReader);
    break;
  case 1070:
    // The value of key 77 is itself a 1070, so the key is cleared after it: in 77, 1, 40 the 1 is
    // the value and 40 the next key.
    if (FCodeValue == 77) {
      FTAD = AReader.IntValue();
      FCodeValue = 0;
    } else
      FCodeValue = AReader.IntValue();
    break;
  default:
    TdxfSpline::ReadProperty(AReader);
    break;
  }
}

void TdxfLeader::ApplyCode71() {
  // For a leader the slot of group 71 is the arrowhead switch, not the spline's degree.
  if (auto* L = dynamic_cast<TkvDXFLeader*>(FEnt)) L->SetArrowhead(FInts[11] != 0);
}

void TdxfLeader::Commit(TdxfReader& AReader) {
  TdxfSpline::Commit(AReader);
  auto* L = dynamic_cast<TkvDXFLeader*>(FEnt);
  if (!L) return;
  L->SetIsSpline(FInts[12] == 1);
  L->SetAnnotationType(FAnnotationType);
  L->SetAnnotationHandle(FHRefAsAnnotation);
  // The style first: giving a style empties the overrides set before it.
  L->SetDimStyle(AReader.GetDimStyles(std::string(TrimView(FTexts[2]))));
  // Handle 0 selects the _CLOSEDFILLED block, 1 sets no arrow block here, and any other handle is
  // looked up.
  if (FBlockRefHandle == 0)
    L->SetDIMLDRBLK(AReader.GetBlockRecords("_CLOSEDFILLED"));
  else if (FBlockRefHandle != 1)
    L->SetDIMLDRBLK(AReader.GetHBlockRecords(FBlockRefHandle));
  if (FArrowSize != 0) L->SetArrowSize(FArrowSize);
  if (FArrowScale != 0) L->SetArrowScale(FArrowScale);
  // Negative means no override was read, so the style's value is used. This depends on the style
  // set above and must come before the hook line, which takes FTAD.
  if (FTAD < 0)
    if (TkvDXFDimensionStyle* S = L->GetDimStyle()) FTAD = S->GetTextPosVert();
  if (FAnnotationType != 3)
    L->AddHookLine(true, FHooklineDirectional, FTextAnnotationWidth, FGAP, FTAD, FHooklineVector);
}

// ---- multilines ----

TdxfMLine::~TdxfMLine() = default;

// Moves the pending vertex into the multiline, or frees it when there is no model object. Without
// a pending vertex it does nothing.
void TdxfMLine::CompleteVertex() {
  if (!FVertex) return;
  FVertex->Complete();
  FVertex->SetPoint(FPoints[1]);
  FVertex->SetDirection(FPoints[2]);
  FVertex->SetMiter(FPoints[3]);
  if (FEnt)
    FEnt->AddEntity(std::move(FVertex));
  else
    FVertex.reset();
}

void TdxfMLine::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  if (Code == 11) {
    // Stores the previous vertex while its point, direction and miter are still in the slots.
    CompleteVertex();
    FVertex.reset(NewEntity<TkvMVertex>());
  }
  TdxfEntity::ReadProperty(AReader);
  switch (Code) {
  case 41:
    // A value before the vertex's first list, or before the first vertex, has no list to join.
    if (FVertex && FVertex->ParamsCount() > 0) FVertex->Add(float(AReader.FloatValue()));
    break;
  case 74:
    // Starts a list that the following 41 values join. The count in group 74 is not used: 74, 41 =
    // 0, 41 = 5, 74 gives one list of 0 and 5 and then an empty one.
    if (FVertex) FVertex->NewList();
    break;
  case 340:
    if (auto* M = dynamic_cast<TkvCADMLine*>(FEnt))
      M->SetStyle(AReader.GetMHStyles(AReader.HandleValue()));
    break;
  default:
    break;
  }
}

void TdxfMLine::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  // The last vertex is still pending, as no further group 11 came to store it.
  CompleteVertex();
  auto* M = dynamic_cast<TkvCADMLine*>(FEnt);
  if (!M) return;
  M->SetStartPoint(FPoints[0]);
  M->SetExtrusion(FExtrusion);
  M->SetScaleFactor(FFloats[0]);
  M->SetJustify(uint8_t(FInts[10]));
  M->SetFlags(FInts[11]);
  M->SetStyle(AReader.GetMStyles(std::string(TrimView(FTexts[1]))));
}

// ---- shapes ----

void TdxfShape::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  auto* S = dynamic_cast<TkvDXFShape*>(FEnt);
  if (!S) return;
  S->SetShapeName(std::string(TrimView(FTexts[1])));
  S->SetPoint(FPoints[0]);
  S->SetExtrusion(FExtrusion);
  S->SetHeight(FFloats[0]);
  // No default is put in here, so without a group 41 the scale is whatever the slot started with.
  S->SetScale(FFloats[1]);
  S->SetRotation(FFloats[10]);
  S->SetObliqueAngle(FFloats[11]);
}
