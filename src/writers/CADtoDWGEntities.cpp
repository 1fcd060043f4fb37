// The DWG writer's entity records: the walk of a layout, the type of each entity and the
// type-specific data and handles of each record kind, with the records that follow an entity
// (vertices, attributes, SEQEND).
#include <cmath>

#include "formats/dwg/DWG3DFaceRecord.h"
#include "formats/dwg/DWGAttribRecord.h"
#include "formats/dwg/DWGCircleRecord.h"
#include "formats/dwg/DWGDimensionRecord.h"
#include "formats/dwg/DWGEllipseRecord.h"
#include "formats/dwg/DWGHatchRecord.h"
#include "formats/dwg/DWGInsertRecord.h"
#include "formats/dwg/DWGLWPolylineRecord.h"
#include "formats/dwg/DWGLeaderRecord.h"
#include "formats/dwg/DWGLineRecord.h"
#include "formats/dwg/DWGMLineRecord.h"
#include "formats/dwg/DWGMTextRecord.h"
#include "formats/dwg/DWGOle2FrameRecord.h"
#include "formats/dwg/DWGPointRecord.h"
#include "formats/dwg/DWGPolylineRecord.h"
#include "formats/dwg/DWGRasterRecord.h"
#include "formats/dwg/DWGShapeRecord.h"
#include "formats/dwg/DWGSolidRecord.h"
#include "formats/dwg/DWGSplineRecord.h"
#include "formats/dwg/DWGTextRecord.h"
#include "formats/dwg/DWGToleranceRecord.h"
#include "formats/dwg/DWGViewportRecord.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/Viewport.h"
#include "model/entities/Arc.h"
#include "model/entities/Attrib.h"
#include "model/entities/Circle.h"
#include "model/entities/CurvePolygon.h"
#include "model/entities/Dimension.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Hatch.h"
#include "model/entities/HatchPatternData.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Leader.h"
#include "model/entities/Line.h"
#include "model/entities/MInsert.h"
#include "model/entities/MLine.h"
#include "model/entities/MText.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/Point.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/PolyPolygonWipeout.h"
#include "model/entities/Polyline.h"
#include "model/entities/Shape.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Tolerance.h"
#include "model/entities/Vertex.h"
#include "model/kv2DCurve.h"
#include "platform/Text.h"
#include "writers/CADtoDWG.h"
#include "writers/DWGRecordWriteIO.h"
#include "writers/kvOle.h"

namespace {

// The model keeps its angles in degrees and the record fields take radians, so the conversions
// below multiply by this: 90 degrees becomes about 1.5708.
constexpr double cRadPerDeg = M_PI / 180.0;

// Thickness belongs to TkvDXFPenLine, so an entity of another class yields 0 instead of failing,
// and callers can pass whatever entity they hold.
double ThicknessOf(const TkvDXFEntity* E) {
  auto* P = EntityCast<TkvDXFPenLine>(E);
  return P ? P->GetZThick() : 0.0;
}

// The tolerance is absolute and decides whether a field counts as holding its default: 1e-13 is
// dropped as zero, 1e-11 is kept.
bool IsZero(double V) {
  return std::fabs(V) <= 1e-12;
}

// The tolerance scales with the smaller magnitude but never falls below 1e-9. At 1000000 it is
// 0.001, so 1000000 and 1000000.0005 are the same; near zero the fixed 1e-9 takes over.
bool SameRelative(double A, double B) {
  return std::fabs(A - B) <= std::max(1e-9, 1e-9 * std::min(std::fabs(A), std::fabs(B)));
}

// Each axis is compared with a fixed 1e-9, which suits the values passed here, scale factors and
// extrusion vectors of about 1. Large coordinates would get no extra allowance.
bool SamePoint(const TFPoint& A, const TFPoint& B) {
  return std::fabs(A.X - B.X) <= 1e-9 && std::fabs(A.Y - B.Y) <= 1e-9 &&
         std::fabs(A.Z - B.Z) <= 1e-9;
}

// "^I" and "^J" (any case) become a tab and a line feed.
std::string DecodeCaretControls(const std::string& AText) {
  std::string R;
  R.reserve(AText.size());
  for (size_t I = 0; I < AText.size(); ++I) {
    if (AText[I] == '^' && I + 1 < AText.size()) {
      // Clearing bit 0x20 turns a lower case letter into upper case ('i' 0x69 becomes 'I' 0x49),
      // so one comparison covers both.
      const char C = char(AText[I + 1] & ~0x20);
      if (C == 'I' || C == 'J') {
        R += C == 'I' ? '\t' : '\n';
        // Step over the letter too, otherwise it would be copied after the control character.
        ++I;
        continue;
      }
    }
    R += AText[I];
  }
  return R;
}

// The oblique angle a text record holds, in degrees: slants past 85 degrees fold back.
double TextOblique(double AAngle) {
  // The folding works on the magnitude and the sign is put back at the end: 170 becomes -10 and
  // -170 becomes 10. An angle of 200 becomes 380, the same direction as 20, while exactly 85 is
  // left alone.
  double A = std::fabs(AAngle);
  if (A > 85 && A <= 180) A -= 180;
  if (A > 180 && A < 275) A += 180;
  return AAngle < 0 ? -A : A;
}

// A text record's values; a field that holds its default is left out.
TdwgTextFields TextFieldsOf(const TkvDXFText* T, const std::string& AText) {
  TdwgTextFields F;
  // Mask collects a bit for each optional field that is present; it is inverted at the end because
  // the record flags the fields that are absent.
  uint8_t Mask = 0;
  TFPoint P = T->GetPoint();
  // For aligned text whose alignment point coincides with its insertion point in X and Y, the
  // start point is written as the insertion point instead. This has to come before the elevation
  // test, since the elevation is read from the point chosen here.
  if (T->HasPoint1() && (T->GetHAlign() != 0 || T->GetVAlign() != 0) &&
      SameRelative(T->GetPoint1().X, P.X) && SameRelative(T->GetPoint1().Y, P.Y))
    P = T->GetStartPoint();
  if (!IsZero(P.Z)) {
    F.Elevation = P.Z;
    Mask |= 0x01;
  }
  F.Insertion = P;
  // The alignment point is marked by its presence, not its value, so one that lies at the origin
  // is still written.
  if (T->HasPoint1()) {
    F.Alignment = T->GetPoint1();
    Mask |= 0x02;
  }
  F.Extrusion = T->GetExtrusion();
  // The folding limits are in degrees, so the angle is folded first and converted to radians
  // afterwards.
  F.Oblique = TextOblique(T->GetObliqueAngle()) * cRadPerDeg;
  if (!IsZero(F.Oblique)) Mask |= 0x04;
  if (!IsZero(T->GetRotation())) {
    F.Rotation = T->GetRotation() * cRadPerDeg;
    Mask |= 0x08;
  }
  F.Height = T->GetHeight();
  // A scale of zero means none was given and the field keeps its default; a scale of 1 is still
  // written out.
  if (!IsZero(T->GetScale())) {
    F.WidthFactor = T->GetScale();
    Mask |= 0x10;
  }
  F.Text = AText;
  F.Generation = int16_t(T->GetGeneration());
  F.HAlign = int16_t(T->GetHAlign());
  F.VAlign = int16_t(T->GetVAlign());
  if (F.Generation != 0) Mask |= 0x20;
  if (F.HAlign != 0) Mask |= 0x40;
  if (F.VAlign != 0) Mask |= 0x80;
  // A text with only a rotation (0x08) and a width factor (0x10) has Mask 0x18, so DataFlags
  // becomes 0xE7: the two clear bits are the fields to read, the set ones those left out.
  F.DataFlags = uint8_t(~Mask);
  return F;
}

// The attributes of an insert, in order.
std::vector<TkvDXFEntity*> AttribsOf(const TkvDXFEntity* AInsert) {
  // The order matters: WriteInsertData takes the first and last of this list as the ends of the
  // attribute chain, and WriteFollowers writes the records from the same list. Both must filter
  // alike or the handles would point at records that are not there.
  std::vector<TkvDXFEntity*> R;
  // Only the low seven bits of the type are compared, so a higher bit does not hide an attribute.
  for (int32_t I = 0, N = AInsert->GetCount(); I < N; ++I)
    if (TkvDXFEntity* E = AInsert->GetEntity(I); E && (E->GetEntType() & 0x7F) == ceAttrib)
      R.push_back(E);
  return R;
}

// The elevation of a 2D polyline; readers of R12 files leave it in the vertices' Z (the same
// for all), which a 2D vertex record does not keep.
double ElevationOf(const TkvDXFPolyline* P) {
  // An elevation set on the polyline itself wins over whatever the vertices hold.
  if (!IsZero(P->GetElevation())) return P->GetElevation();
  // The vertices as kept: packed ones make no vertex objects.
  const int32_t N = P->VertexCount();
  const double Z = N > 0 ? P->VertexPoint(0).Z : 0;
  // The comparison is exact, and one differing vertex gives up the common elevation: Z values 5,
  // 5, 5 yield 5, but 5, 5, 6 yield 0. A polyline without vertices yields 0 as well.
  for (int32_t I = 1; I < N; ++I)
    if (P->VertexPoint(I).Z != Z) return 0;
  return Z;
}

// The kind is tested besides the class because WriteLWPolylineData casts its entity to the same
// class, so the class alone does not tell the two sorts of polyline apart.
TkvDXFPolyline* AsPolyline(TkvDXFEntity* E) {
  return (E->GetEntType() & 0x7F) == cePolyline ? EntityCast<TkvDXFPolyline>(E) : nullptr;
}

TFPoint Point3D(const TF2DPoint& P) {
  return {P.X, P.Y, 0};
}

// Serves circular and elliptical arcs alike, as both classes have these getters. The centre is
// stored in Start; for an ellipse the caller then uses End for the major axis point.
template <class TArc> void ArcEdgeFields(const TArc& A, TdwgHatchEdge& AEdge) {
  AEdge.Start = Point3D(A.GetCenterPoint());
  AEdge.Radius = A.GetRadius();
  AEdge.StartAngle = A.GetStartParam() * cRadPerDeg;
  AEdge.EndAngle = A.GetEndParam() * cRadPerDeg;
  AEdge.CounterClockWise = A.GetCounterClockWise();
}

// A boundary of the model as a hatch path: a polyline path when it is one, else its edges of
// the four kinds that have a record (the others are left out, and counted out).
TdwgHatchPath HatchPathFields(const Tkv2DBoundaryList* B) {
  TdwgHatchPath Path;
  // A null boundary gets type 0 and comes out as a path with no vertices and no edges, so the
  // caller still gets one path for each boundary.
  const uint8_t Type = B ? B->GetBoundaryType() : 0;
  // Only the first curve is looked at; the result is null when the boundary is empty or that curve
  // is of another class.
  const auto* Poly =
      B && B->GetCount() > 0 ? dynamic_cast<const Tkv2DPolyline*>(B->GetItem(0)) : nullptr;
  // The polyline bit alone is not enough: without a real polyline in the list the boundary is
  // written as edges.
  if ((Type & 0x02) && Poly) {
    Path.Flags = Type;
    // Bulges are kept for all vertices or for none. The flag also guards GetBulge, which is not
    // called when the polyline has no bulge list.
    Path.Bulges = Poly->GetBulgeCount() > 0;
    Path.Closed = Poly->GetClosed();
    for (int32_t K = 0; K < Poly->GetVertexCount(); ++K)
      Path.Vertices.push_back({Point3D(Poly->GetVertex(K)), Path.Bulges ? Poly->GetBulge(K) : 0});
    Path.NumVertices = int32_t(Path.Vertices.size());
    return Path;
  }
  // The polyline bit must go, because what follows is a list of edges and the flags tell a reader
  // which of the two forms to expect. A type of 3 becomes 1.
  Path.Flags = Type & ~0x02;
  for (int32_t K = 0; B && K < B->GetCount(); ++K) {
    const Tkv2DCurve* E = B->GetItem(K);
    const uint8_t T = E ? E->GetEdgeType() : 0;
    // Kinds 1 to 4 are line, circular arc, elliptical arc and spline. The test comes before the
    // edge is added, so a skipped or null curve leaves no blank edge behind.
    if (T < 1 || T > 4) continue;
    TdwgHatchEdge& Edge = Path.Edges.emplace_back();
    Edge.Type = T;
    switch (T) {
    case 1:
      Edge.Start = Point3D(E->GetStartPoint());
      Edge.End = Point3D(E->GetEndPoint());
      break;
    case 2:
      ArcEdgeFields(*static_cast<const Tkv2DArc*>(E), Edge);
      break;
    case 3: {
      auto* A = static_cast<const Tkv2DEllipse*>(E);
      ArcEdgeFields(*A, Edge);
      // An elliptical arc has no end point of its own in the record; End carries the major axis
      // point.
      Edge.End = Point3D(A->GetMajorPoint());
      break;
    }
    default: {
      auto* S = static_cast<const Tkv2DSpline*>(E);
      Edge.Degree = S->GetDegree();
      // Without a weight list the spline is written as non-rational whatever its own flag says. In
      // a rational one, control points beyond the end of the weight list get weight 1, and in a
      // non-rational one all weights are 0.
      Edge.Rational = S->GetRational() && S->GetWeightCount() > 0;
      Edge.Periodic = S->GetPeriodic();
      for (int32_t I = 0; I < S->GetKnotCount(); ++I)
        Edge.Knots.push_back(S->GetKnot(I));
      for (int32_t I = 0; I < S->GetControlCount(); ++I)
        Edge.Controls.push_back({Point3D(S->GetControl(I)), !Edge.Rational ? 0
                                                            : I < S->GetWeightCount()
                                                                ? S->GetWeight(I)
                                                                : 1});
      Edge.NumKnots = int32_t(Edge.Knots.size());
      Edge.NumControls = int32_t(Edge.Controls.size());
    }
    }
  }
  // Counted from the edges kept, not from the boundary: three curves of which one has no record
  // give NumEdges 2.
  Path.NumEdges = int32_t(Path.Edges.size());
  return Path;
}

} // namespace

void TkvCADtoDWG::WriteLayoutEntities(TkvDXFLayout* ALayout, uint8_t AEntMode) {
  TkvDXFBlock* B = ALayout ? ALayout->GetPaperSpaceBlock() : nullptr;
  if (!B) return;
  // The owner is the same for the whole walk, so it is looked up once; mode 1 selects one space
  // block and the other modes the other.
  const uint64_t Owner = GetSpaceBlockHandle(AEntMode == 1);
  for (int32_t I = 0, N = B->GetCount(); I < N; ++I) {
    // The prefetch runs eight entities ahead of the export. In the last rounds the index passes
    // the end of the block, so PrefetchEntity has to accept that.
    PrefetchEntity(B, I + 8);
    // The previous and next handles link the entity to its neighbours in the block, so the order
    // of the walk and the links describe the same chain.
    TkvDirectExportData D = MakeDirectExportData(Owner, AEntMode, GetPrevGroupHandle(B, I),
                                                 GetNextGroupHandle(B, I), 0, nullptr, 0);
    ExportEntity(B->GetEntity(I), &D, false);
  }
}

// Looks up dimension styles as well as text styles, by name and not by pointer, so the handle is
// that of the entry in the converter's own section. Returns 0 when no entry matches.
uint64_t TkvCADtoDWG::GetTextStyleHandle(TkvDXFEntity* AStyle, bool AIsDimStyle) {
  const std::string Name = AStyle ? AStyle->GetName() : std::string();
  TkvDXFGroup* G = GetConverter()->GetSection(AIsDimStyle ? csDimStyles : csStyles);
  TkvDXFEntity* S = G && !Name.empty() ? G->FindEntByName(Name) : nullptr;
  // The second search covers text styles only. A null or unnamed style is looked for as STANDARD
  // here, while a dimension style without a name simply gives 0. If several entries match, the
  // last one is used.
  if (!S && !AIsDimStyle)
    for (TkvDXFEntity* E : FStyleEntries)
      if (Utf8SameText(E->GetName(), Name.empty() ? std::string("STANDARD") : Name)) S = E;
  return S ? HandleOf(S, false) : 0;
}

uint16_t TkvCADtoDWG::RefineEntityCode(TkvDXFEntity* AEntity, uint16_t ACode,
                                       const TkvDirectExportData& AData) {
  // A caller that has fixed the code is taken at its word and none of the tests below apply.
  if (AData.UseEntCode) return ACode;
  const uint8_t Kind = AEntity->GetEntType() & 0x7F;
  // Face indexes are tested before the owner, because a polyface mesh owns both positions and
  // faces and only the vertex itself can tell which it is.
  if (auto* V = EntityCast<TkvDXFVertex>(AEntity)) {
    if (V->HasPolyFaceIndexes()) return dtVertexPFaceFace;
    // The owner's code is handed down by WriteFollowers; a vertex cannot say by itself whether it
    // belongs to a 2D, 3D or mesh polyline. Other owners fall to the polyface position record.
    switch (AData.OwnerDWGCode) {
    case dtPolyline2D:
      return dtVertex2D;
    case dtPolyline3D:
      return dtVertex3D;
    case dtPolylineMesh:
      return dtVertexMesh;
    default:
      return dtVertexPFace;
    }
  }
  // The mesh tests come first, so the 3D flag is consulted only for polylines that are neither
  // kind of mesh.
  if (TkvDXFPolyline* P = AsPolyline(AEntity)) {
    if (P->GetIsPolygonMesh()) return dtPolylineMesh;
    if (P->GetIsPolyFaceMesh()) return dtPolylinePFace;
    return P->GetPolyline3D() ? dtPolyline3D : dtPolyline2D;
  }
  if (Kind == ceInsert && EntityCast<TkvCADMInsert>(AEntity)) return dtMInsert;
  // Every dimension becomes a linear one, which is why WriteEntityData has a single dimension
  // case.
  if (Kind == ceDimension) return dtDimLinear;
  // The polygon code is given only when nothing else was chosen beforehand; a polygon that already
  // has a code keeps it.
  if (EntityCast<TkvCADPolyPolygon>(AEntity) && ACode == dtUnused && Kind == ceMPolygon)
    return dtClassMPolygon;
  return ACode;
}

// Returns false when the code has no case or the entity is not of the class the code needs, before
// describing a record or adding a handle. Handles are told apart by position, so each case adds
// them in a fixed order and adds 0 for one that is missing.
bool TkvCADtoDWG::WriteEntityData(TkvDXFEntity* AEntity, TkvDWGBits& ABits, uint16_t ACode,
                                  const TkvDirectExportData& AData,
                                  std::vector<TkvDWGHandle>& AHandles) {
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  switch (ACode) {
  case dtText:
  case dtAttrib:
  case dtAttdef: {
    auto* T = EntityCast<TkvDXFText>(AEntity);
    if (!T) return false;
    TkvDWGRecordWriteIO IO(ABits, FCodePage);
    TdwgTextFields F = TextFieldsOf(T, GetEntityText(T));
    TdwgAttribFields Attrib;
    // The tag and flags exist only in the attribute classes; for plain text they keep their
    // defaults and DescribeText does not take them.
    if (auto* A = EntityCast<TkvDXFAttdef>(T)) {
      Attrib.Tag = A->GetTag();
      Attrib.Flags = uint8_t(A->GetFlags());
    }
    if (ACode == dtText)
      DescribeText(IO, F);
    else if (ACode == dtAttrib)
      DescribeAttrib(IO, F, Attrib);
    else
      DescribeAttdef(IO, F, Attrib);
    AHandles.push_back({GetTextStyleHandle(T->GetStyle(), false), 5});
    return true;
  }
  case dtShape: {
    auto* S = EntityCast<TkvDXFShape>(AEntity);
    if (!S) return false;
    TdwgShapeFields F;
    F.Point = S->GetPoint();
    F.Height = S->GetHeight();
    F.Rotation = S->GetRotation() * cRadPerDeg;
    F.Scale = S->GetScale();
    F.ObliqueAngle = S->GetObliqueAngle() * cRadPerDeg;
    F.ShapeNumber = S->GetShapeNumber();
    F.Extrusion = S->GetExtrusion();
    DescribeShape(IO, F);
    // The style is taken by pointer first. A shape with no style, or one whose style has no
    // handle, falls back to the STANDARD text style through the empty name.
    uint64_t Style = S->GetStyle() ? HandleOf(S->GetStyle(), false) : 0;
    if (!Style) Style = GetTextStyleHandle(nullptr, false);
    AHandles.push_back({Style, 5});
    return true;
  }
  case dtSolid:
  case dtTrace: {
    auto* S = EntityCast<TkvDXFSolid>(AEntity);
    if (!S) return false;
    TdwgSolidFields F;
    F.Thickness = ThicknessOf(S);
    // The record has a single elevation for all four corners, and the first corner's Z supplies
    // it.
    F.Elevation = S->GetPoint().Z;
    F.Corners = {S->GetPoint(), S->GetPoint1(), S->GetPoint2(), S->GetPoint3()};
    F.Extrusion = S->GetExtrusion();
    DescribeSolid(IO, F);
    return true;
  }
  case dt3DFace: {
    // The face is read through TkvDXFSolid for its four corners. Unlike a solid it gets no common
    // elevation and no extrusion, so each corner keeps its own Z.
    auto* S = EntityCast<TkvDXFSolid>(AEntity);
    if (!S) return false;
    TdwgFace3DFields F;
    F.Corners = {S->GetPoint(), S->GetPoint1(), S->GetPoint2(), S->GetPoint3()};
    F.Flags = S->GetFlags();
    DescribeFace3D(IO, F);
    return true;
  }
  case dtCircle: {
    auto* C = EntityCast<TkvDXFCircle>(AEntity);
    if (!C) return false;
    TdwgCircleFields F{C->GetPoint(), C->GetRadius(), ThicknessOf(C), C->GetExtrusion()};
    DescribeCircle(IO, F);
    return true;
  }
  case dtArc: {
    auto* A = EntityCast<TkvDXFArc>(AEntity);
    if (!A) return false;
    TdwgArcFields F;
    // Assigning to the base part fills the fields shared with a circle in one step and leaves only
    // the two angles to add.
    static_cast<TdwgCircleFields&>(F) = {A->GetPoint(), A->GetRadius(), ThicknessOf(A),
                                         A->GetExtrusion()};
    F.StartAngle = A->GetStartAngle() * cRadPerDeg;
    F.EndAngle = A->GetEndAngle() * cRadPerDeg;
    DescribeArc(IO, F);
    return true;
  }
  case dtLine: {
    auto* L = EntityCast<TkvDXFLine>(AEntity);
    if (!L) return false;
    TdwgLineFields F{L->GetPoint(), L->GetPoint1(), ThicknessOf(L), L->GetExtrusion()};
    DescribeLine(IO, F);
    return true;
  }
  case dtPointEntity: {
    // A mismatched class is not a failure here, in contrast to the other cases: the point is
    // written at the origin.
    auto* P = EntityCast<TkvDXFCustomVertex>(AEntity);
    TdwgPointFields F{P ? P->GetPoint() : TFPoint{0, 0, 0}, ThicknessOf(AEntity),
                      AEntity->GetExtrusion()};
    DescribePoint(IO, F);
    return true;
  }
  case dtEllipse: {
    auto* E = EntityCast<TkvDXFEllipse>(AEntity);
    if (!E) return false;
    TdwgEllipseFields F;
    F.Extrusion = E->GetExtrusion();
    // The extrusion has to be set before these two lines, as both the centre and the major axis
    // are converted with it.
    F.Center = DWGWorldPoint(E->GetPoint(), F.Extrusion);
    F.MajorAxis = DWGWorldPoint(E->GetRadPt(), F.Extrusion);
    F.Ratio = E->GetRatio();
    // Equal angles make a whole ellipse.
    if (std::fabs(E->GetStartAngle() - E->GetEndAngle()) <= 1e-16) {
      F.StartAngle = 0;
      F.EndAngle = 2 * M_PI;
    } else {
      F.StartAngle = E->GetStartAngle() * cRadPerDeg;
      F.EndAngle = E->GetEndAngle() * cRadPerDeg;
    }
    DescribeEllipse(IO, F);
    return true;
  }
  case dtSpline: {
    auto* S = EntityCast<TkvDXFSpline>(AEntity);
    if (!S) return false;
    // Knots beyond what the control points take are written as the curve's points.
    const bool Inconsistent = S->ControlCount() + 4 < S->KnotCount();
    const bool Fit = Inconsistent || S->IsByAngles();
    TdwgSplineFields F;
    // Scenario 1 stores knots and control points, scenario 2 stores points the curve passes
    // through. The branches below fill only the fields of their own scenario.
    F.Scenario = Fit ? 2 : 1;
    F.Degree = S->GetDegree();
    if (!Fit) {
      // One weight is enough to mark the spline as weighted, and then a weight is asked for at
      // every control point.
      F.Weighted = S->WeightCount() > 0;
      F.Rational = S->GetFlags() & 0x04;
      F.Closed = S->GetClosed();
      F.Periodic = S->GetFlags() & 0x01;
      F.KnotTolerance = F.ControlTolerance = 1e-7;
      for (int32_t I = 0; I < S->KnotCount(); ++I)
        F.Knots.push_back(S->GetKnot(I));
      for (int32_t I = 0; I < S->ControlCount(); ++I)
        F.Controls.push_back({S->GetControlPoint(I), F.Weighted ? S->GetWeight(I) : 0});
      F.NumKnots = int32_t(F.Knots.size());
      F.NumControls = int32_t(F.Controls.size());
    } else {
      F.FitTolerance = 1e-10;
      F.BeginTangent = S->GetBeginningTangent();
      F.EndTangent = S->GetEndingTangent();
      // An inconsistent spline supplies the points calculated along its curve, since its knots
      // cannot be used; otherwise the fit points it was defined by are written.
      for (int32_t I = 0, N = Inconsistent ? S->PointCount() : S->FitCount(); I < N; ++I)
        F.Fits.push_back(Inconsistent ? S->GetPolyPoint(I) : S->GetFitPoint(I));
      F.NumFits = int32_t(F.Fits.size());
    }
    TkvDWGRecordWriteIO IO(ABits, FCodePage);
    DescribeSpline(IO, F);
    return true;
  }
  case dtLWPolyline:
    return WriteLWPolylineData(AEntity, ABits);
  case dtPolyline2D:
  case dtPolyline3D:
  case dtPolylinePFace:
  case dtPolylineMesh:
    return WritePolylineData(AEntity, ABits, ACode, AHandles);
  case dtVertex2D:
  case dtVertex3D:
  case dtVertexMesh:
  case dtVertexPFace:
  case dtVertexPFaceFace:
    // The owner goes along because a vertex record needs the polyline's extrusion to place its
    // point.
    return WriteVertexData(AData.Owner, AEntity, ABits, ACode);
  case dtInsert:
  case dtMInsert:
    return WriteInsertData(AEntity, ABits, ACode, AHandles);
  case dtDimLinear:
    return WriteDimensionData(AEntity, ABits, AHandles);
  case dtMText: {
    auto* M = EntityCast<TkvDXFMText>(AEntity);
    if (!M) return false;
    TdwgMTextFields F;
    F.Insertion = M->GetPoint();
    F.Extrusion = M->GetExtrusion();
    // An explicit direction point takes precedence over the angle. The derived direction depends
    // on the extrusion, which is therefore set first.
    F.XDirection = M->HasPoint1() ? M->GetPoint1() : DWGXDirection(M->GetAngle(), F.Extrusion);
    F.RectWidth = M->GetRectWidth();
    F.Height = M->GetHeight();
    F.Attachment = M->GetAlign();
    F.Text = DecodeCaretControls(GetEntityText(M));
    F.LineSpacingStyle = M->GetLineSpacingStyle();
    F.LineSpacingFactor = M->GetLineSpacingFactor();
    TkvDWGRecordWriteIO IO(ABits, FCodePage, acR2000, true);
    DescribeMText(IO, F);
    AHandles.push_back({GetTextStyleHandle(M->GetStyle(), false), 5});
    return true;
  }
  case dtViewport:
    return WriteViewportData(AEntity, ABits, AHandles);
  case dtLeader: {
    auto* L = EntityCast<TkvDXFLeader>(AEntity);
    if (!L) return false;
    // Looked up before the fields because the annotation type depends on it: with no handle to
    // point at, type 3 is written whatever the entity says.
    const uint64_t Annotation = LeaderAnnotationHandle(*L);
    TdwgLeaderFields F;
    F.AnnotationType = int16_t(Annotation ? L->GetAnnotationType() : 3);
    F.PathType = L->GetIsSpline() ? 1 : 0;
    for (int32_t I = 0, N = LeaderVertexCount(*L); I < N; ++I)
      F.Points.push_back(L->GetControlPoint(I));
    // The record needs at least one point, and Origin reads the first one just below.
    if (F.Points.empty()) F.Points.push_back(TFPoint{0, 0, 0});
    F.NumPoints = int32_t(F.Points.size());
    F.Origin = F.Points[0];
    F.Extrusion = L->GetExtrusion();
    F.Arrowhead = L->GetArrowhead();
    F.UnknownBS = 8;
    F.Hookline = false; // no hook line beyond the path
    TkvDWGRecordWriteIO IO(ABits, FCodePage);
    DescribeLeader(IO, F);
    // Added even when it is 0, so that the dimension style stays the second handle.
    AHandles.push_back({Annotation, 5});
    AHandles.push_back({GetTextStyleHandle(L->GetDimStyle(), true), 5});
    return true;
  }
  case dtTolerance: {
    auto* T = EntityCast<TkvDXFTolerance>(AEntity);
    if (!T) return false;
    TdwgToleranceFields F;
    F.Insertion = T->GetPoint();
    // Without a direction point the field keeps the default of TdwgToleranceFields.
    if (T->HasPoint1()) F.XDirection = T->GetPoint1();
    F.Extrusion = T->GetExtrusion();
    F.Text = DecodeCaretControls(T->GetText());
    TkvDWGRecordWriteIO IO(ABits, FCodePage, acR2000, true);
    DescribeTolerance(IO, F);
    AHandles.push_back({GetTextStyleHandle(T->GetDimStyle(), true), 5});
    return true;
  }
  case dtMLine: {
    auto* M = EntityCast<TkvCADMLine>(AEntity);
    if (!M) return false;
    TdwgMLineFields F;
    F.Scale = M->GetScaleFactor();
    F.Justify = M->GetJustify();
    F.Start = M->GetStartPoint();
    F.Extrusion = M->GetExtrusion();
    F.Flags = int16_t(M->GetFlags());
    const int32_t N = M->ItemsCount();
    // The first vertex fixes the number of lines for the whole record, as the record holds one
    // such count. The cast keeps only the low eight bits, so 256 lines would be written as 0.
    F.NumLines = uint8_t(N > 0 ? M->GetItem(0)->ParamsCount() : 0);
    F.NumVertices = N;
    for (int32_t I = 0; I < N; ++I) {
      TkvMVertex* V = M->GetItem(I);
      TdwgMLineVertex& Out = F.Vertices.emplace_back();
      Out.Point = V->GetPoint();
      Out.Direction = V->GetDirection();
      Out.Miter = V->GetMiter();
      for (int32_t K = 0; K < F.NumLines; ++K) {
        TdwgMLineElement& L = Out.Lines.emplace_back();
        // A vertex with fewer lines than the first gets empty elements for the rest: with 3 lines
        // and a vertex that has 2, its third element has NumParams 0. Surplus lines of a later
        // vertex are not written.
        for (int32_t J = 0, Count = K < V->ParamsCount() ? V->GetPCount(K) : 0; J < Count; ++J)
          L.Params.push_back(V->GetParam(K, J));
        L.NumParams = int32_t(L.Params.size());
      }
    }
    TkvDWGRecordWriteIO IO(ABits, FCodePage);
    DescribeMLine(IO, F);
    AHandles.push_back({M->GetStyle() ? HandleOf(M->GetStyle(), false) : 0, 5});
    return true;
  }
  case dtOle2Frame:
    return WriteOle2FrameData(AEntity, ABits);
  case dtHatch:
  case dtClassMPolygon:
    return WriteHatchData(AEntity, ABits, ACode);
  case dtClassWipeout:
  case dtClassImage:
    return WriteRasterData(AEntity, ABits, ACode, AHandles);
  default:
    return false;
  }
}

bool TkvCADtoDWG::WriteLWPolylineData(TkvDXFEntity* AEntity, TkvDWGBits& ABits) {
  auto* P = EntityCast<TkvDXFPolyline>(AEntity);
  if (!P) return false;
  // One record's fields after another's: the lists keep their room.
  thread_local TdwgLWPolylineFields Scratch;
  TdwgLWPolylineFields& F = Scratch;
  {
    // Resetting the whole structure matters because Flags is only ever added to below; a bit from
    // the previous polyline would otherwise survive. The lists are swapped out first, so their
    // memory is kept while every other field returns to its default.
    TdwgLWPolylineFields Empty;
    Empty.Points.swap(F.Points);
    Empty.Bulges.swap(F.Bulges);
    Empty.Widths.swap(F.Widths);
    Empty.Ids.swap(F.Ids);
    F = std::move(Empty);
    F.Points.clear();
    F.Bulges.clear();
    F.Widths.clear();
    F.Ids.clear();
  }
  // The vertices as the polyline keeps them: packed ones make no vertex objects.
  const int32_t Count = P->VertexCount();
  // Bulges and widths are stored for all vertices or for none, so the whole polyline is scanned
  // before the first value is added.
  bool Bulges = false, Widths = false;
  for (int32_t I = 0; I < Count; ++I) {
    Bulges = Bulges || P->VertexBulge(I) != 0;
    Widths = Widths || P->VertexStartWidth(I) != 0 || P->VertexEndWidth(I) != 0;
  }
  F.Extrusion = P->GetExtrusion();
  F.ConstWidth = P->GetGlobalWidth();
  F.Elevation = ElevationOf(P);
  F.Thickness = ThicknessOf(P);
  if (!IsZero(F.ConstWidth)) F.Flags |= 0x04;
  if (!IsZero(F.Elevation)) F.Flags |= 0x08;
  if (!IsZero(F.Thickness)) F.Flags |= 0x02;
  if (P->GetIsPLinegen()) F.Flags |= 0x100;
  if (P->GetClosed()) F.Flags |= 0x200;
  // The extrusion is flagged only when it differs from the usual (0, 0, 1).
  if (!SamePoint(F.Extrusion, TFPoint{0, 0, 1})) F.Flags |= 0x01;
  if (Bulges) F.Flags |= 0x10;
  if (Widths) F.Flags |= 0x20;
  // An empty polyline is written with two points at the origin.
  F.Points.resize(Count == 0 ? 2 : size_t(Count));
  for (int32_t I = 0; I < Count; ++I) {
    F.Points[I] = P->VertexPoint(I);
    // Once one vertex has a bulge, all of them get an entry, zeros included: four vertices with a
    // bulge on the second give 0, b, 0, 0 and NumBulges 4. This keeps the lists parallel to the
    // points.
    if (Bulges) F.Bulges.push_back(P->VertexBulge(I));
    if (Widths) F.Widths.push_back({P->VertexStartWidth(I), P->VertexEndWidth(I)});
  }
  F.NumPoints = int32_t(F.Points.size());
  F.NumBulges = int32_t(F.Bulges.size());
  F.NumWidths = int32_t(F.Widths.size());
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  DescribeLWPolyline(IO, F);
  return true;
}

bool TkvCADtoDWG::WritePolylineData(TkvDXFEntity* AEntity, TkvDWGBits& ABits, uint16_t ACode,
                                    std::vector<TkvDWGHandle>& AHandles) {
  auto* P = EntityCast<TkvDXFPolyline>(AEntity);
  if (!P) return false;
  const int16_t Closed = P->GetClosed() ? 1 : 0;
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  switch (ACode) {
  case dtPolyline2D: {
    TdwgPolyline2DFields F;
    F.Flags = Closed;
    // A global width replaces both the start and the end width; they are used only when it is
    // zero.
    const bool Global = !IsZero(P->GetGlobalWidth());
    F.StartWidth = Global ? P->GetGlobalWidth() : P->GetStartWidth();
    F.EndWidth = Global ? P->GetGlobalWidth() : P->GetEndWidth();
    F.Thickness = ThicknessOf(P);
    F.Elevation = ElevationOf(P);
    F.Extrusion = P->GetExtrusion();
    DescribePolyline2D(IO, F);
    break;
  }
  case dtPolyline3D: {
    TdwgPolyline3DFields F;
    F.Flags = uint8_t(Closed);
    DescribePolyline3D(IO, F);
    break;
  }
  case dtPolylinePFace: {
    TdwgPolyFaceFields F;
    // For a polyface mesh the two mesh sizes hold the number of vertices and the number of faces.
    F.NumVertices = int16_t(P->GetMeshM());
    F.NumFaces = int16_t(P->GetMeshN());
    DescribePolyFace(IO, F);
    break;
  }
  default: {
    TdwgPolyMeshFields F;
    // The mesh keeps all of the polyline's own flags and adds the closed bit; the other kinds
    // write the closed bit alone.
    F.Flags = int16_t(P->GetFlags() | Closed);
    F.M = int16_t(P->GetMeshM());
    F.N = int16_t(P->GetMeshN());
    DescribePolyMesh(IO, F);
  }
  }
  // Null children are skipped, so these are the ends of the chain that WriteFollowers writes. A
  // single vertex is both first and last, and an empty polyline leaves both at 0.
  uint64_t First = 0, Last = 0;
  for (int32_t I = 0, N = P->GetCount(); I < N; ++I) {
    TkvDXFEntity* V = P->GetEntity(I);
    if (!V) continue;
    const uint64_t H = HandleOf(V);
    if (!First) First = H;
    Last = H;
  }
  AHandles.push_back({First, 4});
  AHandles.push_back({Last, 4});
  // Added even for an empty polyline, and WriteFollowers writes the matching SEQEND in that case
  // too.
  AHandles.push_back({SeqEndHandle(P), 3});
  return true;
}

bool TkvCADtoDWG::WriteVertexData(TkvDXFEntity* AOwner, TkvDXFEntity* AEntity, TkvDWGBits& ABits,
                                  uint16_t ACode) {
  auto* V = EntityCast<TkvDXFVertex>(AEntity);
  if (!V) return false;
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  if (ACode == dtVertexPFaceFace) {
    TdwgFaceIndexes F;
    // The entity numbers its face indexes from 1, the record array from 0.
    for (int32_t I = 0; I < 4; ++I)
      F[I] = int16_t(V->GetPolyFaceVertexIndex(I + 1));
    DescribeVertexFace(IO, F);
    return true;
  }
  TdwgVertexFields F;
  F.Flags = uint8_t(WrittenVertexFlags(*V, ACode == dtVertexPFace, ACode == dtVertexMesh));
  F.Point = V->GetPoint();
  if (ACode == dtVertex2D) {
    // The height of a 2D vertex is not lost: WritePolylineData puts the common Z in the polyline's
    // elevation.
    F.Point.Z = 0;
    // A start and end width of 0.5 are written as -0.5, while 0.5 and 0.2 go out unchanged. Zero
    // is excluded because its negative would not be a distinguishable mark.
    const double S = V->GetStartWidth(), E = V->GetEndWidth();
    // Equal widths are stored once, negated.
    F.StartWidth = !IsZero(S) && SameRelative(S, E) ? -S : S;
    F.EndWidth = E;
    F.Bulge = V->GetBulge();
    DescribeVertex2D(IO, F);
    return true;
  }
  if (AOwner) {
    const TFPoint N = AOwner->GetExtrusion();
    // 3D, mesh and polyface positions are stored in world coordinates, so they are turned out of
    // the owner's system. The plain extrusion is skipped because the conversion would change
    // nothing; 2D vertices have already returned and stay in the owner's system.
    if (N.X != 0 || N.Y != 0 || N.Z != 1) OCSToWCS(F.Point, N);
  }
  DescribeVertex(IO, F);
  return true;
}

bool TkvCADtoDWG::WriteInsertData(TkvDXFEntity* AEntity, TkvDWGBits& ABits, uint16_t ACode,
                                  std::vector<TkvDWGHandle>& AHandles) {
  auto* I = EntityCast<TkvDXFInsert>(AEntity);
  if (!I) return false;
  // The array fields are the wider set, so one structure serves both the plain insert and the
  // array.
  TdwgMInsertFields F;
  F.Insertion = I->GetPoint();
  // The tests run from the shortest form to the longest: (1, 1, 1) stores no scale, flag 3; (2, 2,
  // 2) stores X alone, flag 2; (1, 2, 3) stores Y and Z, flag 1; (2, 3, 4) stores all three. Since
  // (1, 1, 1) would pass every test, it must be first.
  const TFPoint S = I->GetScale();
  if (SamePoint(S, TFPoint{1, 1, 1}))
    F.ScaleFlags = 3;
  else if (SameRelative(S.Y, S.X) && SameRelative(S.Z, S.X)) {
    F.ScaleFlags = 2;
    F.Scale.X = S.X;
  } else if (SameRelative(S.X, 1.0)) {
    F.ScaleFlags = 1;
    F.Scale = {1.0, S.Y, S.Z};
  } else
    F.Scale = S;
  F.Rotation = I->GetAngle() * cRadPerDeg;
  F.Extrusion = I->GetExtrusion();
  const std::vector<TkvDXFEntity*> List = AttribsOf(I);
  const bool Attribs = !List.empty();
  F.HasAttribs = Attribs;
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  if (ACode == dtMInsert) {
    // The cast is unchecked and relies on the code: RefineEntityCode picks dtMInsert only after
    // testing for this class.
    auto* M = static_cast<TkvCADMInsert*>(I);
    F.NumCols = int16_t(M->GetNumCols());
    F.NumRows = int16_t(M->GetNumRows());
    F.ColSpacing = M->GetColSpacing();
    F.RowSpacing = M->GetRowSpacing();
    DescribeMInsert(IO, F);
  } else
    DescribeInsert(IO, F);
  TkvDXFBlock* B = I->GetBlock();
  AHandles.push_back({B ? GetBlockHandleByName(B->GetName()) : 0, 5});
  // These handles must be present exactly when HasAttribs is set, since that flag tells a reader
  // to expect them. WriteFollowers likewise writes a SEQEND for an insert only if it has
  // attributes.
  if (Attribs) {
    AHandles.push_back({HandleOf(List.front()), 4});
    AHandles.push_back({HandleOf(List.back()), 4});
    AHandles.push_back({SeqEndHandle(I), 3});
  }
  return true;
}

bool TkvCADtoDWG::WriteDimensionData(TkvDXFEntity* AEntity, TkvDWGBits& ABits,
                                     std::vector<TkvDWGHandle>& AHandles) {
  auto* D = EntityCast<TkvDXFDimension>(AEntity);
  if (!D) return false;
  TdwgDimensionFields F;
  F.Extrusion = D->GetExtrusion();
  F.TextMiddle = D->GetMiddlePoint();
  F.Flags = 0x0A;
  F.Text = D->GetTextOverride();
  F.InsertionScale = D->GetScale();
  F.InsertionRotation = D->GetAngle() * cRadPerDeg;
  F.Attachment = 5;
  F.LineSpacingStyle = 1;
  F.LineSpacingFactor = 1.0;
  F.Measurement = -1.0;
  F.CloneInsertion = D->GetPoint();
  F.LinDefPoint1 = D->GetLinDefPoint1();
  F.LinDefPoint2 = D->GetLinDefPoint2();
  F.DefPoint = D->GetDefPoint();
  // The insertion of the dimension's block and the dimension line share the one angle the model
  // gives.
  F.DimRotation = F.InsertionRotation;
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  DescribeDimension(IO, F, TdwgDimKind::Linear);
  AHandles.push_back({GetTextStyleHandle(D->GetStyle(), true), 5});
  TkvDXFBlock* B = D->GetBlock();
  // A dimension without a block of its own may have had one made for the export, and that one's
  // handle is used. With neither, the handle is 0.
  const auto Made = FMadeDimensionBlocks.find(D);
  AHandles.push_back({B                                    ? GetBlockHandleByName(B->GetName())
                      : Made != FMadeDimensionBlocks.end() ? Made->second
                                                           : 0,
                      5});
  return true;
}

bool TkvCADtoDWG::WriteViewportData(TkvDXFEntity* AEntity, TkvDWGBits& ABits,
                                    std::vector<TkvDWGHandle>& AHandles) {
  auto* V = EntityCast<TkvDXFViewport>(AEntity);
  if (!V) return false;
  // Taken once, because the count in the data and the handles added later must agree; a reader
  // uses the count to know where the layer handles end.
  const std::vector<uint64_t> Frozen = WrittenFrozenLayers(*V);
  TdwgViewportFields F;
  F.Center = V->GetPSpaceCenter();
  F.Width = V->GetPSpaceWidth();
  F.Height = V->GetPSpaceHeight();
  F.ViewTarget = V->GetViewTarget();
  F.ViewDirection = V->GetViewDirection();
  F.TwistAngle = V->GetViewTwistAngle() * cRadPerDeg;
  F.ViewHeight = V->GetMSpaceHeight();
  F.FrontClip = V->GetFrontClipPlane();
  F.BackClip = V->GetBackClipPlane();
  F.ViewCenter = V->GetMSpaceCenter();
  F.FrozenLayerCount = int32_t(Frozen.size());
  F.StatusFlags = V->GetFlags();
  F.UcsOrigin = TFPoint{0, 0, 1};
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  DescribeViewport(IO, F);
  for (uint64_t H : Frozen)
    AHandles.push_back({H, 5});
  TkvDXFEntity* Clip = V->GetBoundary(GetConverter());
  AHandles.push_back({Clip ? HandleOf(Clip, false) : 0, 5});
  // The header is found through its owner, this viewport. The type is checked as well, because the
  // element found for that owner could be of another type.
  const int32_t Header = FCreatedElements.IndexOfOwner(HandleOf(V));
  AHandles.push_back({Header >= 0 && FCreatedElements.GetElement(Header).DWGObjCode == dtVPEntHdr
                          ? FCreatedElements.GetElement(Header).Handle
                          : 0,
                      5});
  // Two empty handles hold their places at the end of the list.
  AHandles.push_back({0, 5});
  AHandles.push_back({0, 5});
  return true;
}

// The handle is reserved on first request and remembered by owner. The owner's record and the
// SEQEND record are written by different methods, and this makes both use the same number in
// whichever order they ask.
uint64_t TkvCADtoDWG::SeqEndHandle(TkvDXFEntity* AOwner) {
  const uint64_t Owner = HandleOf(AOwner);
  auto It = FCreatedSeqEnd.find(Owner);
  if (It == FCreatedSeqEnd.end()) It = FCreatedSeqEnd.emplace(Owner, GetNextHandle()).first;
  return It->second;
}

void TkvCADtoDWG::WriteFollowers(TkvDXFEntity* AEntity, uint16_t ACode) {
  if (ACode == dtClassImage && HasImageDef(AEntity)) {
    auto* I = static_cast<TkvDXFImageEnt*>(AEntity);
    // A definition prepared for the export takes precedence over the one the image refers to.
    WriteImageDefRecord(I->GetImageDefExport() ? I->GetImageDefExport() : I->GetImageDefRef());
    return;
  }
  const bool Polyline = ACode == dtPolyline2D || ACode == dtPolyline3D ||
                        ACode == dtPolylinePFace || ACode == dtPolylineMesh;
  if (!Polyline && ACode != dtInsert && ACode != dtMInsert) return;
  std::vector<TkvDXFEntity*> Children;
  if (Polyline) {
    for (int32_t I = 0, N = AEntity->GetCount(); I < N; ++I)
      if (TkvDXFEntity* E = AEntity->GetEntity(I)) Children.push_back(E);
  } else
    Children = AttribsOf(AEntity);
  // A polyline without vertices still gets its SEQEND, because its record has already named one;
  // an insert without attributes has named none.
  if (Children.empty() && !Polyline) return;
  const uint64_t Owner = HandleOf(AEntity);
  // SEQEND: the owner's common data, no data of its own.
  {
    // This asks for the handle the owner's record already holds, so no new one is used up.
    const uint64_t H = SeqEndHandle(AEntity);
    TkvDirectExportData D = MakeDirectExportData(Owner, 0, 0, 0, 0, nullptr, 0);
    TkvDWGBits Bits;
    uint8_t LFlags = 0;
    WriteObjectCommonData(dtSeqend, Bits, 0, AEntity, 0, H, LFlags);
    WriteEntityHandles(Bits, AEntity, D, LFlags, dtSeqend, H, {});
  }
  const int32_t N = int32_t(Children.size());
  for (int32_t I = 0; I < N; ++I) {
    // The first child has no previous and the last no next, which ends the chain at both sides.
    const uint64_t Prev = I > 0 ? HandleOf(Children[I - 1]) : 0;
    const uint64_t Next = I + 1 < N ? HandleOf(Children[I + 1]) : 0;
    // Vertices carry the polyline and its code along: RefineEntityCode picks their record kind
    // from the code and WriteVertexData reads the extrusion from the entity. Attributes need
    // neither and get dtUnused and null.
    TkvDirectExportData D =
        MakeDirectExportData(Owner, 0, Prev, Next, Polyline ? ACode : uint16_t(dtUnused),
                             Polyline ? AEntity : nullptr, 0);
    ExportEntity(Children[I], &D, false);
  }
}

bool TkvCADtoDWG::WriteHatchData(TkvDXFEntity* AEntity, TkvDWGBits& ABits, uint16_t ACode) {
  auto* P = EntityCast<TkvCADPolyPolygon>(AEntity);
  if (!P) return false;
  // Both casts may give null: a plain polygon has no curves, elevation or island style, and only a
  // hatch has pattern data. The fields below fall back to fixed values then.
  auto* Curve = EntityCast<TkvCADCurvePolygon>(P);
  auto* Hatch = EntityCast<TkvCADHatch>(P);
  TdwgHatchFields F;
  F.MPolygon = ACode == dtClassMPolygon;
  F.Elevation = Curve ? Curve->GetElevation().Z : 0.0;
  F.Extrusion = Curve ? Curve->GetExtrusion() : TFPoint{0, 0, 1};
  F.Name = P->GetHatchName();
  F.Solid = P->GetSolidFill();
  F.Style = Curve ? int16_t(Curve->GetIslandStyle()) : 0;
  // Multi-polygons and polygons without curve data are written from their point lists, as closed
  // polyline paths without bulges. The others keep their true curves through HatchPathFields.
  if (F.MPolygon || !Curve)
    for (const auto& L : P->GetBoundaries()) {
      TdwgHatchPath& Path = F.Paths.emplace_back();
      // Bit 2 marks a polyline path, the same bit HatchPathFields tests and clears.
      Path.Flags = 2;
      Path.Closed = true;
      for (int32_t I = 0; I < L->GetCount(); ++I)
        Path.Vertices.push_back({Point3D(L->List()[I])});
      Path.NumVertices = int32_t(Path.Vertices.size());
    }
  else
    for (int32_t I = 0; I < Curve->GetBoundaryDataCount(); ++I)
      F.Paths.push_back(HatchPathFields(Curve->GetBoundaryData(I)));
  F.NumPaths = int32_t(F.Paths.size());
  // A solid fill has no pattern, so its angle, scale and lines are left at their defaults.
  if (!F.Solid && Hatch) {
    F.PatternAngle = Hatch->GetPatternAngle() * cRadPerDeg;
    F.PatternScale = Hatch->GetPatternScale();
    for (const auto& L : Hatch->GetHatchPatternData()) {
      TdwgHatchPatternLine& Line = F.PatternLines.emplace_back();
      Line.Angle = L->LineAngle * cRadPerDeg;
      Line.Base = L->BaseP;
      Line.Offset = L->Offset;
      Line.Dashes = L->Lines;
      // The count must match the dash list it is stored with; a line without dashes has 0.
      Line.NumDashes = uint16_t(Line.Dashes.size());
    }
    F.NumPatternLines = uint16_t(F.PatternLines.size());
  }
  F.PixelSize = 1e-6;
  // The fill colour and the offset are set only for the multi-polygon record; without curve data
  // the colour is the polygon's own.
  if (F.MPolygon) {
    F.FillColor = Curve ? Curve->GetFillColor() : P->GetColorCAD();
    F.Offset = Curve ? Curve->GetOffset() : TFPoint{};
  }
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  DescribeHatch(IO, F);
  return true;
}

bool TkvCADtoDWG::WriteRasterData(TkvDXFEntity* AEntity, TkvDWGBits& ABits, uint16_t ACode,
                                  std::vector<TkvDWGHandle>& AHandles) {
  // Images are read through the wipeout class as well, which supplies the placement and clipping
  // for both.
  auto* W = EntityCast<TkvCADWipeout>(AEntity);
  if (!W) return false;
  auto* Image = EntityCast<TkvDXFImageEnt>(AEntity);
  // An image with an export mode other than 0 is refused here, before a raster record is begun.
  if (ACode == dtClassImage && (!Image || GetImageExportMode(Image) != 0)) return false;
  TdwgRasterFields F;
  F.Point = W->GetPoint();
  F.UVector = W->GetUVector();
  F.VVector = W->GetVVector();
  F.Size = W->GetSize();
  // Runs after the plain values are set, so that for an image it works on them and can replace
  // them.
  if (Image) GetImageVectors(Image, F.UVector, F.VVector, F.Size);
  F.Flags = int16_t(W->GetFlags());
  F.UseClipping = W->GetUseClipping();
  F.ClipBoundaryType = W->GetClippingBoundaryType();
  if (F.ClipBoundaryType == 1 || F.ClipBoundaryType == 2) {
    for (int32_t I = 0; I < W->GetClipPointsCount(); ++I)
      F.ClipVertices.push_back(Point3D(W->GetClipPoint(I)));
    // A polygonal boundary ends at its starting point, so the first point is repeated when the
    // list does not close by itself.
    if (F.ClipBoundaryType == 2 && NeedsClosingPoint(W))
      F.ClipVertices.push_back(Point3D(W->GetClipPoint(0)));
    // The count comes from a separate method and not from the list, so a change to the points
    // added here has to be matched there.
    F.NumClipVertices = GetWipeoutPointCount(W);
  }
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  DescribeRaster(IO, F);
  // A wipeout has no image definition; it still adds a 0 handle so that the next one keeps its
  // position.
  const uint64_t Def = ACode == dtClassImage ? GetImageDefHandle(AEntity) : 0;
  AHandles.push_back({Def, 5});
  AHandles.push_back({0, 3});
  return true;
}

bool TkvCADtoDWG::WriteOle2FrameData(TkvDXFEntity* AEntity, TkvDWGBits& ABits) {
  auto* F = dynamic_cast<TkvDXFOle2Frame*>(AEntity);
  if (!F) return false;
  const std::string& Data = F->GetBinaryData();
  // The allocation step is raised by the size of the embedded data before anything is written, so
  // that a large object does not make the buffer grow in many small steps.
  ABits.SetAllocBlock(ABits.AllocBlock() + uint32_t(Data.size()));
  TdwgOle2FrameFields Fields;
  Fields.Type = int16_t(F->GetOLEObjectType());
  // The size covers the header as well as the data: 1000 bytes of data are announced as 1000 plus
  // cOle2FrameHeaderSize.
  Fields.DataSize = int32_t(Data.size()) + cOle2FrameHeaderSize;
  TkvOleFrameHeader Header{};
  // The counter is raised first, so each frame header is filled with a number not used by the one
  // before.
  FillOleFrameHeader(*F, ++FOleFrameId, Header);
  Fields.Data.reserve(size_t(Fields.DataSize));
  // The header comes first and the data follows without a gap; its length has to equal
  // cOle2FrameHeaderSize for DataSize to be right.
  Fields.Data.assign(Header.begin(), Header.end());
  Fields.Data.insert(Fields.Data.end(), Data.begin(), Data.end());
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  DescribeOle2Frame(IO, Fields);
  return true;
}

bool TkvCADtoDWG::WriteImageAsOleFrames(TkvDXFEntity* AEntity, const TkvDirectExportData& AData) {
  auto* Image = static_cast<TkvDXFImageEnt*>(AEntity);
  TkvDWGExportDataClass Context(nullptr, nullptr, nullptr, AData);
  bool First = true;
  // The first frame keeps the image's handle (its neighbours point at it), the others get new ones.
  ExportImageAsOle(Image, &Context, false,
                   [this, Image, &First](TkvDXFOle2Frame* F, TkvDWGExportDataClass* D) {
                     // The handle is set before the frame is exported, because the record is
                     // written under it.
                     F->SetHandle(First ? HandleOf(Image) : GetNextHandle());
                     First = false;
                     TkvDirectExportData X = D->GetExportData();
                     return ExportEntity(F, &X, true);
                   });
  // Still true only if the callback never ran, so there is no frame. A placeholder point is then
  // written in the image's place, so that the neighbours' links have something to lead to.
  if (First) return WritePlaceholderPoint(AEntity, AData);
  return true;
}
