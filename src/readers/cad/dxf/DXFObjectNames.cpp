#include "readers/cad/dxf/DXFObjectNames.h"

#include <algorithm>
#include <vector>

#include "model/DXFContainers.h"
#include "readers/cad/dxf/DXFHeader.h"
#include "readers/cad/dxf/DXFObjects.h"

namespace {

template <class T> TdxfModelClassFn Model() {
  return &T::StaticClass;
}

// Rows whose reader is left empty are read and dropped until their reader class exists; the
// comment names the model class and reader class each row takes then.
TdxfObjectName Rows[] = {
    {"SEQEND", nullptr, &NewDXFReader<TdxfSeqend>},
    {"VERTEX"},       // TkvDXFVertex, TdxfVertex
    {"LINE"},         // TkvDXFLine, TdxfLine
    {"SOLID"},        // TkvDXFSolid, TdxfSolid
    {"CIRCLE"},       // TkvDXFCircle, TdxfCircle
    {"ARC"},          // TkvDXFArc, TdxfArc
    {"ELLIPSE"},      // TkvDXFEllipse, TdxfEllipse
    {"DIMENSION"},    // TkvDXFDimension, TdxfDimension
    {"LEADER"},       // TkvDXFLeader, TdxfLeader
    {"LTYPE"},        // TkvDXFLineType, TdxfLType
    {"LAYER"},        // TkvDXFLayer, TdxfLayer
    {"BLOCK_RECORD"}, // TkvDXFBlockRecord (made with its block), TdxfBlockRecord
    {"POLYLINE"},     // TkvDXFPolyline, TdxfPolyLine
    {"LWPOLYLINE"},   // TkvDXFLWPolyline, TdxfLWPline
    {"SPLINE"},       // TkvDXFSpline, TdxfSpline
    {"HATCH"},        // TkvCADHatch, TdxfHatch
    {"INSERT"},       // TkvDXFInsert, TdxfInsert
    {"TEXT"},         // TkvDXFText, TdxfText
    {"MTEXT"},        // TkvDXFMText, TdxfMText
    {"ATTDEF"},       // TkvDXFAttdef, TdxfAttdef
    {"VIEWPORT"},     // TkvDXFViewport, TdxfViewport
    {"TABLE"},        // TkvDXFTable, TdxfTable
    {"BLOCK"},        // TkvDXFBlock, TdxfBlock
    {"VPORT"},        // TkvDXFVport, TdxfVport
    {"3DFACE"},       // TkvDXF3dFace, TdxfFace
    {"POINT"},        // TkvDXFPoint, TdxfPoint
    {"ATTRIB"},       // TkvDXFAttrib, TdxfAttdef
    {"SECTION"},      // TkvDXFSection, TdxfTable
    {"LAYOUT"},       // TkvDXFLayout, TdxfLayout
    {"ENDSEC", nullptr, &NewDXFReader<TdxfEndSeq>},
    {"ENDTAB", nullptr, &NewDXFReader<TdxfEndTab>},
    {"ENDBLK", nullptr, &NewDXFReader<TdxfEndBlock>},
    {"EOF", nullptr, &NewDXFReader<TdxfSeqend>},
    {"IMAGE"},             // TkvDXFImageEnt, TdxfImageEnt
    {"IMAGEDEF"},          // TkvDXFImageDef, TdxfImageDef
    {"STYLE"},             // TkvDXFStyle, TdxfStyle
    {"DIMSTYLE"},          // TkvDXFDimensionStyle, TdxfDimStyle
    {"REGION"},            // TkvDXFRegion, TdxfACIS
    {"3DSOLID"},           // TkvDXF3dSolid, TdxfACIS
    {"BODY"},              // TkvDXFBody, TdxfACIS
    {"SORTENTSTABLE"},     // TkvDXFSortEntsTable, TdxfSortEntsTable
    {"ACAD_TABLE"},        // TkvDXFAcadTable, TdxfAcadTable
    {"OLEFRAME"},          // TkvDXFOle2Frame, TdxfOLE
    {"OLE2FRAME"},         // TkvDXFOle2Frame, TdxfOLE
    {"DIMASSOC"},          // no model object, TdxfDimAssoc
    {"3DLINE"},            // TkvDXFLine, TdxfLine
    {"ACAD_PROXY_ENTITY"}, // TkvDXFProxy, TdxfProxy
    {"TOLERANCE"},         // TkvDXFTolerance, TdxfTolerance
    {"TRACE"},             // TkvDXFTrace, TdxfTrace
    {"SHAPE"},             // TkvDXFShape, TdxfShape
    {"WIPEOUT"},           // TkvCADWipeout, TdxfWipeout
    {"WIPEOUTVARIABLES"},  // TkvCADWipeoutVariables, TdxfWipeoutVars
    {"HELIX"},             // TkvCADHelix, TdxfHelix
    {"MLINE"},             // TkvCADMLine, TdxfMLine
    {"MLINESTYLE"},        // TkvMLineStyle, TdxfMLStyle
    {"MPOLYGON"},          // TkvCADMPolygon, TdxfHatch
    {"TABLESTYLE"},        // TkvDXFAcadTableStyle, TdxfAcadTableStyle
    {"DICTIONARY"},        // TkvDXFDictionary, TdxfDictionary
    {"", nullptr, &NewDXFReader<TdxfEntity>},
    {"MESH"},            // TkvDXFProxy, TdxfMesh
    {"PLANESURFACE"},    // TkvDXFRegion, TdxfACIS
    {"FIELD"},           // TkvDXFField, TdxfField
    {"FIELDLIST"},       // TkvDXFFieldList, TdxfFieldList
    {"RASTERVARIABLES"}, // TkvCADRasterVariables, TdxfRasterVariables
    {"PLOTSETTINGS"},    // TkvDXFPlotSettings, TdxfPlotSettings
    {"DICTIONARYVAR"},   // TkvDXFDictionaryVar, TdxfDictionaryVar
    {"SURFACE"},         // TkvDXFRegion, TdxfACIS
    {"TABLES", Model<TkvDXFSectionTables>(), &NewDXFReader<TdxfTables>},
    {"BLOCKS", Model<TkvDXFSectionBlocks>(), &NewDXFReader<TdxfBlocks>},
    {"ENTITIES", Model<TkvDXFSection>(), &NewDXFReader<TdxfEntities>},
    {"OBJECTS", Model<TkvDXFSectionObjects>(), &NewDXFReader<TdxfObjects>},
    {"CLASSES", Model<TkvDXFSection>(), &NewDXFReader<TdxfClasses>},
    {"HEADER", Model<TkvDXFSection>(), &NewDXFReader<TdxfHeader>},
    {"THUMBNAILIMAGE", Model<TkvDXFSection>(), &NewDXFReader<TdxfCustomSection>},
    {"XRECORD"}, // TkvDXFXRecord, TdxfXRecord
};

inline char Upper(char C) {
  return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C;
}

// Object names are ASCII: other bytes compare as they are.
int CompareNoCase(std::string_view A, std::string_view B) {
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    const char X = Upper(A[I]), Y = Upper(B[I]);
    if (X != Y) return uint8_t(X) < uint8_t(Y) ? -1 : 1;
  }
  return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

const std::vector<TdxfObjectName*>& SortedRows() {
  static const std::vector<TdxfObjectName*> Sorted = [] {
    std::vector<TdxfObjectName*> V;
    for (TdxfObjectName& R : Rows)
      V.push_back(&R);
    std::sort(V.begin(), V.end(), [](const TdxfObjectName* A, const TdxfObjectName* B) {
      return CompareNoCase(A->Name, B->Name) < 0;
    });
    return V;
  }();
  return Sorted;
}

TdxfObjectName* FindRow(std::string_view AName) {
  const auto& V = SortedRows();
  auto It =
      std::lower_bound(V.begin(), V.end(), AName, [](const TdxfObjectName* R, std::string_view N) {
        return CompareNoCase(R->Name, N) < 0;
      });
  return It != V.end() && CompareNoCase((*It)->Name, AName) == 0 ? *It : nullptr;
}

} // namespace

const TdxfObjectName* FindDXFObjectName(std::string_view AName) {
  return FindRow(AName);
}

void DXFObjectNamesInitialize() {
  SortedRows();
}

TdxfObjectNameScope::TdxfObjectNameScope(std::string_view AName, TdxfModelClassFn AModelClass,
                                         TdxfReaderFactory AReader)
    : FRow(FindRow(AName)) {
  if (!FRow) return;
  FSaved = *FRow;
  FRow->ModelClass = AModelClass;
  FRow->Reader = AReader;
}

TdxfObjectNameScope::~TdxfObjectNameScope() {
  if (FRow) *FRow = FSaved;
}
