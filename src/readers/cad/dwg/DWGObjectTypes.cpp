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
  T[size_t(AType)] = {AReader, &TModel::StaticClass()};
}

TTypeTable MakeTypeTable() {
  TTypeTable T{};
  Row<TkvDXFText>(T, 1, &MakeDWGReader<TdwgText>);
  Row<TkvDXFAttrib>(T, 2, &MakeDWGReader<TdwgAttrib>);
  Row<TkvDXFAttdef>(T, 3, &MakeDWGReader<TdwgAttdef>);
  Row<TkvDXFBlock>(T, 4, &MakeDWGReader<TdwgBlock>);
  Row<TkvDXFInsert>(T, 7, &MakeDWGReader<TdwgInsert>);
  Row<TkvCADMInsert>(T, 8, &MakeDWGReader<TdwgMInsert>);
  Row<TkvDXFVertex>(T, 10, &MakeDWGReader<TdwgVertex2D>);
  for (int32_t Type = 11; Type <= 13; ++Type)
    Row<TkvDXFVertex>(T, Type, &MakeDWGReader<TdwgVertex>);
  Row<TkvDXFVertex>(T, 14, &MakeDWGReader<TdwgVertexFace>);
  Row<TkvDXFPolyline>(T, 15, &MakeDWGReader<TdwgPolyline>);
  Row<TkvDXFPolyline>(T, 16, &MakeDWGReader<TdwgPolyline3D>);
  Row<TkvDXFArc>(T, 17, &MakeDWGReader<TdwgArc>);
  Row<TkvDXFCircle>(T, 18, &MakeDWGReader<TdwgCircle>);
  Row<TkvDXFLine>(T, 19, &MakeDWGReader<TdwgLine>);
  Row<TkvDXFDimension>(T, 20, &MakeDWGReader<TdwgDimOrdinate>);
  Row<TkvDXFDimension>(T, 21, &MakeDWGReader<TdwgDimLinear>);
  Row<TkvDXFDimension>(T, 22, &MakeDWGReader<TdwgDimAligned>);
  Row<TkvDXFDimension>(T, 23, &MakeDWGReader<TdwgDimAngular3P>);
  Row<TkvDXFDimension>(T, 24, &MakeDWGReader<TdwgDimAngular2L>);
  Row<TkvDXFDimension>(T, 25, &MakeDWGReader<TdwgDimRadius>);
  Row<TkvDXFDimension>(T, 26, &MakeDWGReader<TdwgDimDiameter>);
  Row<TkvDXFPoint>(T, 27, &MakeDWGReader<TdwgPoint>);
  Row<TkvDXF3dFace>(T, 28, &MakeDWGReader<Tdwg3DFace>);
  Row<TkvDXFPolyline>(T, 29, &MakeDWGReader<TdwgPFace>);
  Row<TkvDXFPolyline>(T, 30, &MakeDWGReader<TdwgPolyMesh>);
  Row<TkvDXFSolid>(T, 31, &MakeDWGReader<TdwgSolid>);
  Row<TkvDXFTrace>(T, 32, &MakeDWGReader<TdwgTrace>);
  Row<TkvDXFShape>(T, 33, &MakeDWGReader<TdwgShape>);
  Row<TkvDXFViewport>(T, 34, &MakeDWGReader<TdwgViewport>);
  Row<TkvDXFEllipse>(T, 35, &MakeDWGReader<TdwgEllipse>);
  Row<TkvDXFSpline>(T, 36, &MakeDWGReader<TdwgSpline>);
  Row<TkvDXFRegion>(T, 37, &MakeDWGReader<TdwgRegion>);
  Row<TkvDXF3dSolid>(T, 38, &MakeDWGReader<Tdwg3dSolid>);
  Row<TkvDXFBody>(T, 39, &MakeDWGReader<TdwgBody>);
  Row<TkvDXFDictionary>(T, 42, &MakeDWGReader<TdwgDictionary>);
  Row<TkvDXFMText>(T, 44, &MakeDWGReader<TdwgMText>);
  Row<TkvDXFLeader>(T, 45, &MakeDWGReader<TdwgLeader>);
  Row<TkvDXFTolerance>(T, 46, &MakeDWGReader<TdwgTolerance>);
  Row<TkvCADMLine>(T, 47, &MakeDWGReader<TdwgMLine>);
  Row<TkvDXFBlockRecords>(T, 48, &MakeDWGReader<TdwgBlockControl>);
  Row<TkvDXFBlockRecord>(T, 49, &MakeDWGReader<TdwgBlockRecord>);
  Row<TkvDXFTable>(T, 50, &MakeDWGReader<TdwgLayerControl>);
  Row<TkvDXFLayer>(T, 51, &MakeDWGReader<TdwgLayer>);
  Row<TkvDXFTable>(T, 52, &MakeDWGReader<TdwgStyleControl>);
  Row<TkvDXFStyle>(T, 53, &MakeDWGReader<TdwgStyle>);
  Row<TkvDXFImageEnt>(T, 54, &MakeDWGReader<TdwgImageEnt>);
  Row<TkvDXFImageDef>(T, 55, &MakeDWGReader<TdwgImageDef>);
  Row<TkvDXFTable>(T, 56, &MakeDWGReader<TdwgLTControl>);
  Row<TkvDXFLineType>(T, 57, &MakeDWGReader<TdwgLType>);
  Row<TkvDXFSortEntsTable>(T, 58, &MakeDWGReader<TdwgSortEntsTable>);
  Row<TkvDXFTable>(T, 64, &MakeDWGReader<TdwgVPortControl>);
  Row<TkvDXFVport>(T, 65, &MakeDWGReader<TdwgVPort>);
  Row<TkvDXFTable>(T, 66, &MakeDWGReader<TdwgAppIDControl>);
  Row<TkvDXFPenTableItem>(T, 67, &MakeDWGReader<TdwgAppID>);
  Row<TkvDXFTable>(T, 68, &MakeDWGReader<TdwgDimStyleControl>);
  Row<TkvDXFDimensionStyle>(T, 69, &MakeDWGReader<TdwgDimStyle>);
  Row<TkvMLineStyle>(T, 73, &MakeDWGReader<TdwgMLStyle>);
  Row<TkvDXFOle2Frame>(T, 74, &MakeDWGReader<TdwgOLE2Frame>);
  Row<TkvDXFLWPolyline>(T, 77, &MakeDWGReader<TdwgLWPline>);
  Row<TkvCADHatch>(T, 78, &MakeDWGReader<TdwgHatch>);
  Row<TkvDXFXRecord>(T, 79, &MakeDWGReader<TdwgXRecord>);
  Row<TkvDXFLayout>(T, 82, &MakeDWGReader<TdwgLayout>);
  Row<TkvDXFProxy>(T, 83, &MakeDWGReader<TdwgProxy>);
  Row<TkvDXFInsert>(T, 84, &MakeDWGReader<TdwgAcadTable>);
  Row<TkvCADWipeout>(T, 85, &MakeDWGReader<TdwgWipeOut>);
  Row<TkvCADWipeoutVariables>(T, 86, &MakeDWGReader<TdwgWipeoutVar>);
  Row<TkvCADMPolygon>(T, 87, &MakeDWGReader<TdwgMPolygon>);
  Row<TkvDXFSurface>(T, 88, &MakeDWGReader<TdwgProxy>);
  Row<TkvDXFCustomColor>(T, 89, &MakeDWGReader<TdwgDbColor>);
  Row<TkvDXFAcadTableStyle>(T, 90, &MakeDWGReader<TdwgAcadTableStyle>);
  Row<TkvCADRasterVariables>(T, 91, &MakeDWGReader<TdwgRasterVariables>);
  Row<TkvDXFPlotSettings>(T, 92, &MakeDWGReader<TdwgPlotSettings>);
  Row<TkvDXFDictionaryVar>(T, 93, &MakeDWGReader<TdwgDictionaryVar>);
  Row<TkvDXFProxy>(T, 94, &MakeDWGReader<TdwgMesh>);
  Row<TkvDXFScale>(T, 95, &MakeDWGReader<TdwgScale>);
  Row<TkvDXFMaterial>(T, 96, &MakeDWGReader<TdwgMaterial>);
  Row<TkvDXFObjectContextData>(T, 97, &MakeDWGReader<TdwgObjectContextData>);
  return T;
}

} // namespace

const TdwgTypeRow& DWGTypeRow(int32_t AType) {
  static const TTypeTable Table = MakeTypeTable();
  static const TdwgTypeRow None;
  return AType >= 0 && AType <= DWGLastObjectType ? Table[size_t(AType)] : None;
}
