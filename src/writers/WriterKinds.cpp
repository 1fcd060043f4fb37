/*
 * Keeps a constant table that tells the writers how an entity kind goes into DXF and DWG, with one
 * lookup over it. The number of a kind is its index in the table, so a lookup is a single array
 * access. Two compile-time checks tie the table to the enumeration, and a number outside it gets a
 * shared empty row. Rows are never changed, so a caller may keep the reference it gets.
 */
#include "writers/WriterKinds.h"

#include <iterator>

namespace {

// A row has to stand where its kind stands in the enumeration, because the lookup goes by number
// alone. The DXF and DWG columns are independent: ceRegion has a DWG type but an empty record
// name, while cePolyline has a record name but dtUnused. Several kinds can share a record, as
// ceSpline and ceHelix both give SPLINE.
constexpr TkvWriterKind cWriterKinds[] = {
    {ceEntity, "", "", dtUnused, acR09, false},
    {cePoint, "POINT", "Point", dtPointEntity, acR09, true},
    {ceLine, "LINE", "Line", dtLine, acR09, true},
    {ceSolid, "SOLID", "Trace", dtSolid, acR09, true},
    {ceTrace, "TRACE", "Trace", dtTrace, acR09, true},
    {ceCircle, "CIRCLE", "Circle", dtCircle, acR09, true},
    {ceArc, "ARC", "Circle", dtArc, acR09, true},
    {ceEllipse, "ELLIPSE", "Ellipse", dtEllipse, acR09, true},
    // 2D, 3D, mesh or face mesh: the DWG writer looks at the polyline.
    {cePolyline, "POLYLINE", "3dPolyline", dtUnused, acR09, true},
    {ceLWPolyline, "LWPOLYLINE", "Polyline", dtLWPolyline, acR09, true},
    {ceSpline, "SPLINE", "Spline", dtSpline, acR09, true},
    {ceHelix, "SPLINE", "Spline", dtSpline, acR09, true},
    {ceLeader, "LEADER", "Leader", dtLeader, acR13, true},
    {ceInsert, "INSERT", "BlockReference", dtInsert, acR09, false},
    // Linear for every kind of dimension.
    {ceDimension, "DIMENSION", "Dimension", dtUnused, acR09, false},
    {ceTolerance, "TOLERANCE", "Fcf", dtTolerance, acR13, false},
    {ceMText, "MTEXT", "MText", dtMText, acR13, false},
    {ceShape, "SHAPE", "Shape", dtShape, acR09, false},
    {ceText, "TEXT", "Text", dtText, acR09, false},
    {ceAttdef, "ATTDEF", "Text", dtAttdef, acR09, false},
    {ceAttrib, "ATTRIB", "Text", dtAttrib, acR09, false},
    {ce3dFace, "3DFACE", "Face", dt3DFace, acR09, true},
    {ceImageEnt, "IMAGE", "RasterImage", dtClassImage, acR13, true},
    {ceViewport, "VIEWPORT", "Viewport", dtViewport, acR09, false},
    // Bodies go as the members of their groups.
    {ceRegion, "", "", dtRegion, acR09, false},
    {ceBody, "", "", dtBody, acR09, false},
    {ce3DSolid, "", "", dt3DSolid, acR09, false},
    {cePattern, "", "", dtUnused, acR09, false},
    {ceGradient, "HATCH", "Hatch", dtHatch, acR13, false},
    {ceOle2Frame, "OLE2FRAME", "Ole2Frame", dtOle2Frame, acR13, false},
    {cePolyPolygon, "HATCH", "Hatch", dtHatch, acR13, false},
    {ceGradientPolygon, "HATCH", "Hatch", dtHatch, acR13, false},
    {ceCurvePolygon, "HATCH", "Hatch", dtHatch, acR13, false},
    {ceHatch, "HATCH", "Hatch", dtHatch, acR13, false},
    {ceACADTable, "ACAD_TABLE", "BlockReference", dtInsert, acR09, false},
    {ceFlatPoly, "", "", dtLWPolyline, acR09, false},
    {ceFlatHatch, "HATCH", "Hatch", dtClassFlatHatch, acR13, false},
    {ceXRef, "", "", dtUnused, acR09, false},
    {ceProxy, "ACAD_PROXY_ENTITY", "ProxyEntity", dtClassProxy, acR09, true},
    {cePath, "POLYLINE", "3dPolyline", dtUnused, acR09, true},
    {ceWipeOut, "WIPEOUT", "Wipeout", dtClassWipeout, acR13, true},
    {ceMLine, "MLINE", "Mline", dtMLine, acR13, false},
    // A polypolygon of the kind becomes one; other MPOLYGON entities have no DWG record.
    {ceMPolygon, "MPOLYGON", "MPolygon", dtUnused, acR13, false},
    {ceSurface, "", "", dtUnused, acR09, false},
    {ceSeqEnd, "", "", dtUnused, acR09, false},
    {ceSolidObject, "", "", dtUnused, acR09, false},
    {ceIges, "", "", dt3DSolid, acR09, false},
    {ceStep, "", "", dt3DSolid, acR09, false},
    {ceBrep, "", "", dt3DSolid, acR09, false},
    {ceFlatPoly3D, "", "", dtLWPolyline, acR09, false},
};

// Kinds count from zero, so the table needs one row more than the number of the last kind. A kind
// added without its row stops the build here.
static_assert(std::size(cWriterKinds) == size_t(ceLastKind) + 1, "a row for every kind");
static_assert(
    [] {
      // The length check can't see two rows that changed places. With ceLine and ceSolid swapped
      // the count would still fit, but the Kind at each of the two indexes would differ from the
      // index.
      for (size_t I = 0; I < std::size(cWriterKinds); ++I)
        if (size_t(cWriterKinds[I].Kind) != I) return false;
      return true;
    }(),
    "the rows in the order of the kinds");

// Its fields equal those of the ceEntity row, so a caller can't tell an unknown number from
// ceEntity by the contents.
constexpr TkvWriterKind cNoKind{ceEntity, "", "", dtUnused, acR09, false};

} // namespace

const TkvWriterKind& WriterKind(int32_t AKind) {
  // The sign is tested first, so a negative number never becomes an index.
  return AKind >= 0 && AKind < int32_t(std::size(cWriterKinds)) ? cWriterKinds[AKind] : cNoKind;
}
