/*
 * Maps the number of a DWG record type to the pair needed to read it: a factory for the reader
 * object and the class of the model object the record becomes. The pairs sit in one array indexed
 * directly by type number, filled once by MakeTypeTable through the Row template and constant from
 * then on. DWGTypeRow is the way in from outside and answers every number, giving an empty row for
 * one outside the array. Supporting another type takes a Row call here and a type constant within
 * the array bound.
 */
#include "readers/cad/dwg/DWGObjectTypes.h"

#include <array>

#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/PlotSettings.h"
#include "model/Viewport.h"
#include "model/entities/AcadTable.h"
#include "model/entities/Arc.h"
#include "model/entities/Attrib.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/CADVariables.h"
#include "model/entities/Circle.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Dimension.h"
#include "model/entities/DocumentObjects.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Hatch.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Leader.h"
#include "model/entities/Line.h"
#include "model/entities/MInsert.h"
#include "model/entities/MLine.h"
#include "model/entities/MText.h"
#include "model/entities/Material.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/Point.h"
#include "model/entities/PolyPolygonWipeout.h"
#include "model/entities/Polyline.h"
#include "model/entities/Proxy.h"
#include "model/entities/Shape.h"
#include "model/entities/Solid.h"
#include "model/entities/SortEntsTable.h"
#include "model/entities/Spline.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Tolerance.h"
#include "model/entities/Trace.h"
#include "model/entities/Vertex.h"
#include "readers/cad/dwg/DWGBodies.h"
#include "readers/cad/dwg/DWGDictionaries.h"
#include "readers/cad/dwg/DWGDimensions.h"
#include "readers/cad/dwg/DWGGeometry.h"
#include "readers/cad/dwg/DWGHatch.h"
#include "readers/cad/dwg/DWGInserts.h"
#include "readers/cad/dwg/DWGLayouts.h"
#include "readers/cad/dwg/DWGObject.h"
#include "readers/cad/dwg/DWGPolylines.h"
#include "readers/cad/dwg/DWGRaster.h"
#include "readers/cad/dwg/DWGTables.h"
#include "readers/cad/dwg/DWGText.h"

namespace {

using TTypeTable = std::array<TdwgTypeRow, DWGLastObjectType + 1>;

// The reader classes of the rows come with their families; a row without one is not read.
template <class TModel>
void Row(TTypeTable& T, int32_t AType, TdwgReaderFactory AReader = nullptr) {
  // The index is not checked, so AType must lie between 0 and DWGLastObjectType; a constant added
  // beyond that bound would write past the array. A second call for the same type replaces the
  // first row. The address of the class object is stored, not a copy, so StaticClass must return a
  // reference to something that outlives the table.
  T[size_t(AType)] = {AReader, &TModel::StaticClass()};
}

// Each call writes only the element of its own type, so the order of the calls has no meaning.
// Naming a factory creates no reader object; that happens when the stored function is called.
TTypeTable MakeTypeTable() {
  // The braces put every row in its default state first, so a type number in range without a Row
  // call below holds no leftover values.
  TTypeTable T{};
  Row<TkvDXFText>(T, dtText, &MakeDWGReader<TdwgText>);
  Row<TkvDXFAttrib>(T, dtAttrib, &MakeDWGReader<TdwgAttrib>);
  Row<TkvDXFAttdef>(T, dtAttdef, &MakeDWGReader<TdwgAttdef>);
  Row<TkvDXFBlock>(T, dtBlock, &MakeDWGReader<TdwgBlock>);
  Row<TkvDXFInsert>(T, dtInsert, &MakeDWGReader<TdwgInsert>);
  Row<TkvCADMInsert>(T, dtMInsert, &MakeDWGReader<TdwgMInsert>);
  Row<TkvDXFVertex>(T, dtVertex2D, &MakeDWGReader<TdwgVertex2D>);
  // Relies on the constants from dtVertex3D to dtVertexPFace being consecutive. In the DWG
  // numbering these are 11, 12 and 13 (3D, mesh and polyface vertices), which gives three rows
  // with the same reader. The face record of a polyface mesh, 14, lies outside the loop because it
  // has a reader of its own.
  for (int32_t Type = dtVertex3D; Type <= dtVertexPFace; ++Type)
    Row<TkvDXFVertex>(T, Type, &MakeDWGReader<TdwgVertex>);
  Row<TkvDXFVertex>(T, dtVertexPFaceFace, &MakeDWGReader<TdwgVertexFace>);
  // The four polyline types (2D, 3D, polyface and mesh) share one model class but not a reader, so
  // the model class alone does not tell which record type an object came from.
  Row<TkvDXFPolyline>(T, dtPolyline2D, &MakeDWGReader<TdwgPolyline>);
  Row<TkvDXFPolyline>(T, dtPolyline3D, &MakeDWGReader<TdwgPolyline3D>);
  Row<TkvDXFArc>(T, dtArc, &MakeDWGReader<TdwgArc>);
  Row<TkvDXFCircle>(T, dtCircle, &MakeDWGReader<TdwgCircle>);
  Row<TkvDXFLine>(T, dtLine, &MakeDWGReader<TdwgLine>);
  // The seven dimension types likewise make the same model class, and only the reader differs.
  Row<TkvDXFDimension>(T, dtDimOrdinate, &MakeDWGReader<TdwgDimOrdinate>);
  Row<TkvDXFDimension>(T, dtDimLinear, &MakeDWGReader<TdwgDimLinear>);
  Row<TkvDXFDimension>(T, dtDimAligned, &MakeDWGReader<TdwgDimAligned>);
  Row<TkvDXFDimension>(T, dtDimAngular3P, &MakeDWGReader<TdwgDimAngular3P>);
  Row<TkvDXFDimension>(T, dtDimAngular2L, &MakeDWGReader<TdwgDimAngular2L>);
  Row<TkvDXFDimension>(T, dtDimRadius, &MakeDWGReader<TdwgDimRadius>);
  Row<TkvDXFDimension>(T, dtDimDiameter, &MakeDWGReader<TdwgDimDiameter>);
  Row<TkvDXFPoint>(T, dtPointEntity, &MakeDWGReader<TdwgPoint>);
  Row<TkvDXF3dFace>(T, dt3DFace, &MakeDWGReader<Tdwg3DFace>);
  Row<TkvDXFPolyline>(T, dtPolylinePFace, &MakeDWGReader<TdwgPFace>);
  Row<TkvDXFPolyline>(T, dtPolylineMesh, &MakeDWGReader<TdwgPolyMesh>);
  Row<TkvDXFSolid>(T, dtSolid, &MakeDWGReader<TdwgSolid>);
  Row<TkvDXFTrace>(T, dtTrace, &MakeDWGReader<TdwgTrace>);
  Row<TkvDXFShape>(T, dtShape, &MakeDWGReader<TdwgShape>);
  Row<TkvDXFViewport>(T, dtViewport, &MakeDWGReader<TdwgViewport>);
  Row<TkvDXFEllipse>(T, dtEllipse, &MakeDWGReader<TdwgEllipse>);
  Row<TkvDXFSpline>(T, dtSpline, &MakeDWGReader<TdwgSpline>);
  Row<TkvDXFRegion>(T, dtRegion, &MakeDWGReader<TdwgRegion>);
  Row<TkvDXF3dSolid>(T, dt3DSolid, &MakeDWGReader<Tdwg3dSolid>);
  Row<TkvDXFBody>(T, dtBody, &MakeDWGReader<TdwgBody>);
  Row<TkvDXFDictionary>(T, dtDictionary, &MakeDWGReader<TdwgDictionary>);
  Row<TkvDXFMText>(T, dtMText, &MakeDWGReader<TdwgMText>);
  Row<TkvDXFLeader>(T, dtLeader, &MakeDWGReader<TdwgLeader>);
  Row<TkvDXFTolerance>(T, dtTolerance, &MakeDWGReader<TdwgTolerance>);
  Row<TkvCADMLine>(T, dtMLine, &MakeDWGReader<TdwgMLine>);
  // The block control has its own container class, while the other control records below all
  // become a plain TkvDXFTable.
  Row<TkvDXFBlockRecords>(T, dtBlockControl, &MakeDWGReader<TdwgBlockControl>);
  Row<TkvDXFBlockRecord>(T, dtBlockHeader, &MakeDWGReader<TdwgBlockRecord>);
  Row<TkvDXFTable>(T, dtLayerControl, &MakeDWGReader<TdwgLayerControl>);
  Row<TkvDXFLayer>(T, dtLayer, &MakeDWGReader<TdwgLayer>);
  Row<TkvDXFTable>(T, dtStyleControl, &MakeDWGReader<TdwgStyleControl>);
  Row<TkvDXFStyle>(T, dtStyle, &MakeDWGReader<TdwgStyle>);
  Row<TkvDXFImageEnt>(T, dtImage, &MakeDWGReader<TdwgImageEnt>);
  Row<TkvDXFImageDef>(T, dtImageDef, &MakeDWGReader<TdwgImageDef>);
  Row<TkvDXFTable>(T, dtLTypeControl, &MakeDWGReader<TdwgLTControl>);
  Row<TkvDXFLineType>(T, dtLType, &MakeDWGReader<TdwgLType>);
  Row<TkvDXFSortEntsTable>(T, dtSortEntsTable, &MakeDWGReader<TdwgSortEntsTable>);
  Row<TkvDXFTable>(T, dtVPortControl, &MakeDWGReader<TdwgVPortControl>);
  Row<TkvDXFVport>(T, dtVPort, &MakeDWGReader<TdwgVPort>);
  Row<TkvDXFTable>(T, dtAppIDControl, &MakeDWGReader<TdwgAppIDControl>);
  Row<TkvDXFPenTableItem>(T, dtAppID, &MakeDWGReader<TdwgAppID>);
  Row<TkvDXFTable>(T, dtDimStyleControl, &MakeDWGReader<TdwgDimStyleControl>);
  Row<TkvDXFDimensionStyle>(T, dtDimStyle, &MakeDWGReader<TdwgDimStyle>);
  Row<TkvMLineStyle>(T, dtMLineStyle, &MakeDWGReader<TdwgMLStyle>);
  Row<TkvDXFOle2Frame>(T, dtOle2Frame, &MakeDWGReader<TdwgOLE2Frame>);
  Row<TkvDXFLWPolyline>(T, dtLWPolyline, &MakeDWGReader<TdwgLWPline>);
  Row<TkvCADHatch>(T, dtHatch, &MakeDWGReader<TdwgHatch>);
  Row<TkvDXFXRecord>(T, dtXRecord, &MakeDWGReader<TdwgXRecord>);
  Row<TkvDXFLayout>(T, dtLayout, &MakeDWGReader<TdwgLayout>);
  Row<TkvDXFProxy>(T, dtProxy, &MakeDWGReader<TdwgProxy>);
  // The model object is made as an insert, so code that looks at its class finds TkvDXFInsert here
  // too, as for dtInsert.
  Row<TkvDXFInsert>(T, dtAcadTable, &MakeDWGReader<TdwgAcadTable>);
  Row<TkvCADWipeout>(T, dtWipeout, &MakeDWGReader<TdwgWipeOut>);
  Row<TkvCADWipeoutVariables>(T, dtWipeoutVariables, &MakeDWGReader<TdwgWipeoutVar>);
  Row<TkvCADMPolygon>(T, dtMPolygon, &MakeDWGReader<TdwgMPolygon>);
  // Shares its reader with dtProxy but makes another model class, so a change to TdwgProxy has to
  // suit both.
  Row<TkvDXFSurface>(T, dtSurface, &MakeDWGReader<TdwgProxy>);
  Row<TkvDXFCustomColor>(T, dtDbColor, &MakeDWGReader<TdwgDbColor>);
  Row<TkvDXFAcadTableStyle>(T, dtTableStyle, &MakeDWGReader<TdwgAcadTableStyle>);
  Row<TkvCADRasterVariables>(T, dtRasterVariables, &MakeDWGReader<TdwgRasterVariables>);
  Row<TkvDXFPlotSettings>(T, dtPlotSettings, &MakeDWGReader<TdwgPlotSettings>);
  Row<TkvDXFDictionaryVar>(T, dtDictionaryVar, &MakeDWGReader<TdwgDictionaryVar>);
  // The reverse of the surface row: the model class is the proxy's, the reader is its own.
  Row<TkvDXFProxy>(T, dtMesh, &MakeDWGReader<TdwgMesh>);
  Row<TkvDXFScale>(T, dtScale, &MakeDWGReader<TdwgScale>);
  Row<TkvDXFMaterial>(T, dtMaterial, &MakeDWGReader<TdwgMaterial>);
  Row<TkvDXFObjectContextData>(T, dtObjectContextData, &MakeDWGReader<TdwgObjectContextData>);
  return T;
}

} // namespace

// The returned reference points to static storage, so it can be kept without copying the row.
const TdwgTypeRow& DWGTypeRow(int32_t AType) {
  // Built on the first call, not at program start, so it does not depend on the initialisation
  // order of other source files. The language runs this initialisation once, even when several
  // threads arrive together.
  static const TTypeTable Table = MakeTypeTable();
  static const TdwgTypeRow None;
  // Both bounds are tested before the cast, since -1 as size_t would become a huge index.
  // DWGLastObjectType itself is still a valid index because the array has one element more than
  // that number; the next number up gives None.
  return AType >= 0 && AType <= DWGLastObjectType ? Table[size_t(AType)] : None;
}
