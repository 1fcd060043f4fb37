/*
 * Decodes the fields of lines, points, circles, arcs, ellipses, 3D faces, solids and splines and
 * sets them on the model entity that the reader holds in FEntity. Except for splines, the record's
 * description runs first, and its values are copied only when FEntity is of the matching class.
 * Angles come in radians and the model takes degrees. A line may also take its colour from
 * extended data, which overwrites the FColor that the common entity code shares.
 */
#include "readers/cad/dwg/DWGGeometry.h"

#include <numbers>

#include "formats/dwg/DWG3DFaceRecord.h"
#include "formats/dwg/DWGCircleRecord.h"
#include "formats/dwg/DWGEllipseRecord.h"
#include "formats/dwg/DWGLineRecord.h"
#include "formats/dwg/DWGPointRecord.h"
#include "formats/dwg/DWGSolidRecord.h"
#include "formats/dwg/DWGSplineRecord.h"
#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"

namespace {

// A quarter turn, pi/2 in the record, becomes 90 for the model.
constexpr double GeometryRadToDeg = 180.0 / std::numbers::pi;

// The fields of a record as its description reads them.
template <class TFields, class TDescribe>
TFields ReadFields(TdwgBitCursor& C, TdwgStringReader& AStrings, TkvDWGVersion AVersion,
                   TDescribe ADescribe) {
  TFields F;
  // The record's own fields need no separate handle stream, so C serves as both the data and the
  // handle cursor.
  TdwgRecordReadIO IO(C, C, AStrings, AVersion, true);
  ADescribe(IO, F);
  return F;
}

} // namespace

// ---- lines ----

void TdwgLine::ReadEntityData(TdwgBitCursor& C) {
  const auto F = ReadFields<TdwgLineFields>(C, Strings(), Version(),
                                            [](auto& io, auto& X) { DescribeLine(io, X); });
  auto* L = EntityCast<TkvDXFLine>(FEntity);
  // The fields are already read at this point, so an entity of another class loses the values but
  // not the read itself.
  if (!L) return;
  L->SetPoint(F.Start);
  L->SetPoint1(F.End);
  L->SetZThick(F.Thickness);
  L->SetExtrusion(F.Extrusion);
}

// A zero handle is left to the inherited test alone; IsExtDataOwnerApp is asked only about a real
// one.
bool TdwgLine::AcceptsExtData(uint64_t AAppHandle) {
  return TdwgEntity::AcceptsExtData(AAppHandle) ||
         (AAppHandle != 0 && FReader->IsExtDataOwnerApp(AAppHandle));
}

// The inherited handler goes first, and a block it takes does not touch the colour here. A block
// of the owner application counts as handled even when it holds no 1071 item.
bool TdwgLine::ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) {
  if (TdwgEntity::ApplyExtData(AData, AAppHandle)) return true;
  if (!FReader->IsExtDataOwnerApp(AAppHandle)) return false;
  // Item 0 is passed over, and the search stops at the first match, so a later 1071 item cannot
  // replace the colour.
  for (int32_t I = 1; I < AData.GetDataCount(); ++I)
    if (AData.GetDataCode(I) == 1071) {
      // The item's integer and TColor hold red and blue in opposite places: 0xFF8000 turns into
      // 0x0080FF.
      FColor = {acRGBColor, uint32_t(SwapRedBlue(TColor(AData.GetDataInt(I)))), {}};
      break;
    }
  return true;
}

// ---- points, circles, arcs, ellipses ----

void TdwgPoint::ReadEntityData(TdwgBitCursor& C) {
  const auto F = ReadFields<TdwgPointFields>(C, Strings(), Version(),
                                             [](auto& io, auto& X) { DescribePoint(io, X); });
  if (auto* X = EntityCast<TkvDXFPoint>(FEntity)) {
    X->SetPoint(F.Point);
    X->SetZThick(F.Thickness);
    X->SetExtrusion(F.Extrusion);
  }
}

void TdwgCircle::ReadEntityData(TdwgBitCursor& C) {
  ApplyCircle(ReadFields<TdwgCircleFields>(C, Strings(), Version(),
                                           [](auto& io, auto& X) { DescribeCircle(io, X); }));
}

// Shared by circles and arcs: an arc hands over its own fields here and then adds its two angles.
void TdwgCircle::ApplyCircle(const TdwgCircleFields& F) {
  if (auto* X = EntityCast<TkvDXFCircle>(FEntity)) {
    X->SetPoint(F.Center);
    X->SetRadius(F.Radius);
    X->SetZThick(F.Thickness);
    X->SetExtrusion(F.Extrusion);
  }
}

void TdwgArc::ReadEntityData(TdwgBitCursor& C) {
  const auto F = ReadFields<TdwgArcFields>(C, Strings(), Version(),
                                           [](auto& io, auto& X) { DescribeArc(io, X); });
  ApplyCircle(F);
  if (auto* A = EntityCast<TkvDXFArc>(FEntity)) {
    A->SetStartAngle(F.StartAngle * GeometryRadToDeg);
    A->SetEndAngle(F.EndAngle * GeometryRadToDeg);
  }
}

void TdwgEllipse::ReadEntityData(TdwgBitCursor& C) {
  const auto F = ReadFields<TdwgEllipseFields>(C, Strings(), Version(),
                                               [](auto& io, auto& X) { DescribeEllipse(io, X); });
  if (auto* E = EntityCast<TkvDXFEllipse>(FEntity)) {
    E->SetPoint(F.Center);
    // The major axis is passed on as read, without adding the centre to it.
    E->SetEndPoint(F.MajorAxis);
    E->SetExtrusion(F.Extrusion);
    E->SetRatio(F.Ratio);
    E->SetStartAngle(F.StartAngle * GeometryRadToDeg);
    E->SetEndAngle(F.EndAngle * GeometryRadToDeg);
  }
}

// ---- faces, solids, traces ----

void Tdwg3DFace::ReadEntityData(TdwgBitCursor& C) {
  const auto R = ReadFields<TdwgFace3DFields>(C, Strings(), Version(),
                                              [](auto& io, auto& X) { DescribeFace3D(io, X); });
  if (auto* F = EntityCast<TkvDXF3dFace>(FEntity)) {
    F->SetPoint(R.Corners[0]);
    F->SetPoint1(R.Corners[1]);
    F->SetPoint2(R.Corners[2]);
    F->SetPoint3(R.Corners[3]);
    F->SetFlags(R.Flags);
  }
}

void TdwgSolid::ReadEntityData(TdwgBitCursor& C) {
  // Not const, unlike the other records, because the corners are changed before they are copied.
  auto F = ReadFields<TdwgSolidFields>(C, Strings(), Version(),
                                       [](auto& io, auto& X) { DescribeSolid(io, X); });
  // The corners lie at the elevation.
  for (TFPoint& P : F.Corners)
    P.Z = F.Elevation;
  if (auto* S = EntityCast<TkvDXFSolid>(FEntity)) {
    S->SetZThick(F.Thickness);
    S->SetPoint(F.Corners[0]);
    S->SetPoint1(F.Corners[1]);
    S->SetPoint2(F.Corners[2]);
    S->SetPoint3(F.Corners[3]);
    S->SetExtrusion(F.Extrusion);
  }
}

// ---- splines ----

void TdwgSpline::ReadEntityData(TdwgBitCursor& C) {
  auto* S = EntityCast<TkvDXFSpline>(FEntity);
  // The class is tested before anything is read, so a mismatch leaves the record's fields unread
  // and the object is marked incorrect.
  if (!S) {
    SetIncorrect();
    return;
  }
  TdwgSplineFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeSpline(IO, F);
  // The scenario is a set of bits: 2 brings the tangents, 1 the flags and the closed state, and 3
  // would bring both.
  const int32_t Scenario = SplineScenario(IO, F);
  S->SetDegree(uint8_t(F.Degree));
  if (Scenario & 2) {
    S->SetBeginningTangent(F.BeginTangent);
    S->SetEndingTangent(F.EndTangent);
  }
  if (Scenario & 1) {
    // A rational spline that is not periodic gets 4, one that is both gets 5.
    S->SetFlags((F.Rational ? 4 : 0) | (F.Periodic ? 1 : 0));
    S->SetClosed(F.Closed);
  }
  for (double K : F.Knots)
    S->AddKnot(float(K));
  for (const TdwgSplineControl& P : F.Controls) {
    S->Controls().Add(P.Point);
    // Weights are added for every control point or for none, so the two lists stay in step.
    if (F.Weighted) S->AddWeight(float(P.Weight));
  }
  for (const TFPoint& P : F.Fits)
    S->Fit().Add(P);
}
