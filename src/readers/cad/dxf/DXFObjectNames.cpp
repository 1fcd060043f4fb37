/*
 * Finds, for an object name read from a DXF file, the row that gives its model class and its
 * reader factory. A lookup first probes a hash table of exact spellings and, failing that,
 * searches a sorted list with letter case ignored. Both indexes hold pointers into the one Rows
 * array, so they are built once and a row changed in place is seen through both.
 * TdxfObjectNameScope relies on this: it swaps the two function pointers of a row, leaves the name
 * alone, and puts the saved row back when it ends.
 */
#include "readers/cad/dxf/DXFObjectNames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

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
#include "model/entities/Field.h"
#include "model/entities/Hatch.h"
#include "model/entities/Helix.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Leader.h"
#include "model/entities/Line.h"
#include "model/entities/MLine.h"
#include "model/entities/MText.h"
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
#include "readers/cad/dxf/DXFACIS.h"
#include "readers/cad/dxf/DXFAcadTable.h"
#include "readers/cad/dxf/DXFBlocks.h"
#include "readers/cad/dxf/DXFDimension.h"
#include "readers/cad/dxf/DXFGeometry.h"
#include "readers/cad/dxf/DXFHatch.h"
#include "readers/cad/dxf/DXFHeader.h"
#include "readers/cad/dxf/DXFObjectReaders.h"
#include "readers/cad/dxf/DXFObjects.h"
#include "readers/cad/dxf/DXFProxy.h"
#include "readers/cad/dxf/DXFRaster.h"
#include "readers/cad/dxf/DXFTables.h"
#include "readers/cad/dxf/DXFText.h"

// One reader is made per object read: the readers of the common entities stay within the
// allocator's per-thread cache (requests up to 1,032 bytes); a larger one takes malloc's slow
// path, with its bin sorting and consolidation, for every entity.
static_assert(sizeof(TdxfEntity) <= 1032 && sizeof(TdxfInsert) <= 1032 &&
              sizeof(TdxfText) <= 1032 && sizeof(TdxfLWPline) <= 1032 &&
              sizeof(TdxfVertex) <= 1032 && sizeof(TdxfArc) <= 1032);

namespace {

// Gives the address of StaticClass without calling it, so filling Rows does not depend on class
// information being ready yet.
template <class T> TdxfModelClassFn Model() {
  return &T::StaticClass;
}

// Not const, because TdxfObjectNameScope writes to it. The order of rows is free, but a name must
// be in upper case for the exact lookup to meet it as files spell it, and no two names may be
// equal with case ignored. Names may share a reader: REGION, 3DSOLID and BODY have different model
// classes but are all read by TdxfACIS.
TdxfObjectName Rows[] = {
    {"SEQEND", nullptr, &NewDXFReader<TdxfSeqend>},
    {"VERTEX", Model<TkvDXFVertex>(), &NewDXFReader<TdxfVertex>},
    {"LINE", Model<TkvDXFLine>(), &NewDXFReader<TdxfLine>},
    {"SOLID", Model<TkvDXFSolid>(), &NewDXFReader<TdxfSolid>},
    {"CIRCLE", Model<TkvDXFCircle>(), &NewDXFReader<TdxfCircle>},
    {"ARC", Model<TkvDXFArc>(), &NewDXFReader<TdxfArc>},
    {"ELLIPSE", Model<TkvDXFEllipse>(), &NewDXFReader<TdxfEllipse>},
    {"DIMENSION", Model<TkvDXFDimension>(), &NewDXFReader<TdxfDimension>},
    {"LEADER", Model<TkvDXFLeader>(), &NewDXFReader<TdxfLeader>},
    {"LTYPE", Model<TkvDXFLineType>(), &NewDXFReader<TdxfLType>},
    {"LAYER", Model<TkvDXFLayer>(), &NewDXFReader<TdxfLayer>},
    {"BLOCK_RECORD", Model<TkvDXFBlockRecord>(), &NewDXFReader<TdxfBlockRecord>},
    {"POLYLINE", Model<TkvDXFPolyline>(), &NewDXFReader<TdxfPolyLine>},
    {"LWPOLYLINE", Model<TkvDXFLWPolyline>(), &NewDXFReader<TdxfLWPline>},
    {"SPLINE", Model<TkvDXFSpline>(), &NewDXFReader<TdxfSpline>},
    {"HATCH", Model<TkvCADHatch>(), &NewDXFReader<TdxfHatch>},
    {"INSERT", Model<TkvDXFInsert>(), &NewDXFReader<TdxfInsert>},
    {"TEXT", Model<TkvDXFText>(), &NewDXFReader<TdxfText>},
    {"MTEXT", Model<TkvDXFMText>(), &NewDXFReader<TdxfMText>},
    {"ATTDEF", Model<TkvDXFAttdef>(), &NewDXFReader<TdxfAttdef>},
    {"VIEWPORT", Model<TkvDXFViewport>(), &NewDXFReader<TdxfViewport>},
    {"TABLE", Model<TkvDXFTable>(), &NewDXFReader<TdxfTable>},
    {"BLOCK", Model<TkvDXFBlock>(), &NewDXFReader<TdxfBlock>},
    {"VPORT", Model<TkvDXFVport>(), &NewDXFReader<TdxfVport>},
    {"3DFACE", Model<TkvDXF3dFace>(), &NewDXFReader<TdxfFace>},
    {"POINT", Model<TkvDXFPoint>(), &NewDXFReader<TdxfPoint>},
    {"ATTRIB", Model<TkvDXFAttrib>(), &NewDXFReader<TdxfAttdef>},
    {"SECTION", Model<TkvDXFSection>(), &NewDXFReader<TdxfTable>},
    {"LAYOUT", Model<TkvDXFLayout>(), &NewDXFReader<TdxfLayout>},
    {"ENDSEC", nullptr, &NewDXFReader<TdxfEndSeq>},
    {"ENDTAB", nullptr, &NewDXFReader<TdxfEndTab>},
    {"ENDBLK", nullptr, &NewDXFReader<TdxfEndBlock>},
    {"EOF", nullptr, &NewDXFReader<TdxfSeqend>},
    {"IMAGE", Model<TkvDXFImageEnt>(), &NewDXFReader<TdxfImageEnt>},
    {"IMAGEDEF", Model<TkvDXFImageDef>(), &NewDXFReader<TdxfImageDef>},
    {"STYLE", Model<TkvDXFStyle>(), &NewDXFReader<TdxfStyle>},
    {"DIMSTYLE", Model<TkvDXFDimensionStyle>(), &NewDXFReader<TdxfDimStyle>},
    {"REGION", Model<TkvDXFRegion>(), &NewDXFReader<TdxfACIS>},
    {"3DSOLID", Model<TkvDXF3dSolid>(), &NewDXFReader<TdxfACIS>},
    {"BODY", Model<TkvDXFBody>(), &NewDXFReader<TdxfACIS>},
    {"SORTENTSTABLE", Model<TkvDXFSortEntsTable>(), &NewDXFReader<TdxfSortEntsTable>},
    {"ACAD_TABLE", Model<TkvDXFAcadTable>(), &NewDXFReader<TdxfAcadTable>},
    {"OLEFRAME", Model<TkvDXFOle2Frame>(), &NewDXFReader<TdxfOLE>},
    {"OLE2FRAME", Model<TkvDXFOle2Frame>(), &NewDXFReader<TdxfOLE>},
    {"DIMASSOC", nullptr, &NewDXFReader<TdxfDimAssoc>},
    {"3DLINE", Model<TkvDXFLine>(), &NewDXFReader<TdxfLine>},
    {"ACAD_PROXY_ENTITY", Model<TkvDXFProxy>(), &NewDXFReader<TdxfProxy>},
    {"TOLERANCE", Model<TkvDXFTolerance>(), &NewDXFReader<TdxfTolerance>},
    {"TRACE", Model<TkvDXFTrace>(), &NewDXFReader<TdxfTrace>},
    {"SHAPE", Model<TkvDXFShape>(), &NewDXFReader<TdxfShape>},
    {"WIPEOUT", Model<TkvCADWipeout>(), &NewDXFReader<TdxfWipeout>},
    {"WIPEOUTVARIABLES", Model<TkvCADWipeoutVariables>(), &NewDXFReader<TdxfWipeoutVars>},
    {"HELIX", Model<TkvCADHelix>(), &NewDXFReader<TdxfHelix>},
    {"MLINE", Model<TkvCADMLine>(), &NewDXFReader<TdxfMLine>},
    {"MLINESTYLE", Model<TkvMLineStyle>(), &NewDXFReader<TdxfMLStyle>},
    {"MPOLYGON", Model<TkvCADMPolygon>(), &NewDXFReader<TdxfHatch>},
    {"TABLESTYLE", Model<TkvDXFAcadTableStyle>(), &NewDXFReader<TdxfAcadTableStyle>},
    {"DICTIONARY", Model<TkvDXFDictionary>(), &NewDXFReader<TdxfDictionary>},
    {"", nullptr, &NewDXFReader<TdxfEntity>},
    {"MESH", Model<TkvDXFProxy>(), &NewDXFReader<TdxfMesh>},
    {"PLANESURFACE", Model<TkvDXFRegion>(), &NewDXFReader<TdxfACIS>},
    {"FIELD", Model<TkvDXFField>(), &NewDXFReader<TdxfField>},
    {"FIELDLIST", Model<TkvDXFFieldList>(), &NewDXFReader<TdxfFieldList>},
    {"RASTERVARIABLES", Model<TkvCADRasterVariables>(), &NewDXFReader<TdxfRasterVariables>},
    {"PLOTSETTINGS", Model<TkvDXFPlotSettings>(), &NewDXFReader<TdxfPlotSettings>},
    {"DICTIONARYVAR", Model<TkvDXFDictionaryVar>(), &NewDXFReader<TdxfDictionaryVar>},
    {"SURFACE", Model<TkvDXFRegion>(), &NewDXFReader<TdxfACIS>},
    {"TABLES", Model<TkvDXFSectionTables>(), &NewDXFReader<TdxfTables>},
    {"BLOCKS", Model<TkvDXFSectionBlocks>(), &NewDXFReader<TdxfBlocks>},
    {"ENTITIES", Model<TkvDXFSection>(), &NewDXFReader<TdxfEntities>},
    {"OBJECTS", Model<TkvDXFSectionObjects>(), &NewDXFReader<TdxfObjects>},
    {"CLASSES", Model<TkvDXFSection>(), &NewDXFReader<TdxfClasses>},
    {"HEADER", Model<TkvDXFSection>(), &NewDXFReader<TdxfHeader>},
    {"THUMBNAILIMAGE", Model<TkvDXFSection>(), &NewDXFReader<TdxfCustomSection>},
    {"XRECORD", Model<TkvDXFXRecord>(), &NewDXFReader<TdxfXRecord>},
};

// Folds a to z alone and ignores the locale, so the order used for sorting and the one used for
// searching cannot drift apart.
inline char Upper(char C) {
  return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C;
}

// Object names are ASCII: other bytes compare as they are.
int CompareNoCase(std::string_view A, std::string_view B) {
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    const char X = Upper(A[I]), Y = Upper(B[I]);
    // Compared as unsigned bytes: where char is signed, a byte above 127 would otherwise sort
    // before the letters.
    if (X != Y) return uint8_t(X) < uint8_t(Y) ? -1 : 1;
  }
  // With a common prefix the shorter name comes first: TABLE, then TABLES, then TABLESTYLE.
  return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

// Built on the first call and kept; the language runs the initialiser of a local static once, even
// when several threads arrive together.
const std::vector<TdxfObjectName*>& SortedRows() {
  static const std::vector<TdxfObjectName*> Sorted = [] {
    std::vector<TdxfObjectName*> V;
    // Taken by reference, so that the address kept is that of the array element and not of a loop
    // copy.
    for (TdxfObjectName& R : Rows)
      V.push_back(&R);
    // FindRow's binary search must use this same comparison; a different order there would miss
    // rows.
    std::sort(V.begin(), V.end(), [](const TdxfObjectName* A, const TdxfObjectName* B) {
      return CompareNoCase(A->Name, B->Name) < 0;
    });
    return V;
  }();
  return Sorted;
}

// The names as the table spells them (upper case, as files write them): most lookups end here,
// one per object read. Open addressing over a few bytes of the name: no hashing of the whole
// name, no node to follow.
class TExactRows {
public:
  // Fills the slots by linear probing: a row whose home slot is taken goes to the next free one,
  // wrapping from 511 to 0. Find walks the same path, so a row must not be removed or renamed
  // afterwards.
  TExactRows() {
    for (TdxfObjectName* R : SortedRows()) {
      size_t I = Home(R->Name);
      while (FSlots[I])
        I = (I + 1) & Mask;
      FSlots[I] = R;
    }
  }
  // Ends at the matching row or at the first empty slot, which proves the name absent. It
  // therefore needs at least one empty slot, or an unknown name would loop forever.
  TdxfObjectName* Find(std::string_view AName) const {
    for (size_t I = Home(AName);; I = (I + 1) & Mask) {
      TdxfObjectName* R = FSlots[I];
      if (!R || R->Name == AName) return R;
    }
  }

private:
  // Must stay a power of two, since Mask replaces the division remainder.
  static constexpr size_t Size = 512;
  static constexpr size_t Mask = Size - 1;
  // Keeps the table at most half full, so that probes stay short and empty slots remain to end
  // them. The 75 rows take 75 of 512 slots; more than 256 rows would need a larger Size.
  static_assert(sizeof(Rows) / sizeof(Rows[0]) <= Size / 2);
  static size_t Home(std::string_view AName) {
    const size_t N = AName.size();
    // Without this an empty name would index byte 0 and, through N - 1, a position far out of
    // range.
    if (N == 0) return 0;
    const auto B = [&AName](size_t I) { return size_t(uint8_t(AName[I])); };
    // Mixes the length with four sampled bytes, whose positions are below N for any N of at least
    // 1. For ARC: 121509 + 48945 + 10742 + 1943 + 1105 = 184244, and its low nine bits give slot
    // 436. Names that agree in length and samples share a home slot, and the full comparison in
    // Find tells them apart.
    return (N * 0x9E37u + B(0) * 0x2F1u + B(N / 2) * 0x83u + B(N - 1) * 0x1Du +
            B((N - 1) / 3) * 0x11u) &
           Mask;
  }
  // The empty braces set every slot to null, which is what marks it free.
  std::array<TdxfObjectName*, Size> FSlots{};
};

const TExactRows& ExactRows() {
  static const TExactRows Exact;
  return Exact;
}

// Looks for the exact spelling first, then ignores case. "Line" misses the first step and is found
// by the second; an unknown name pays for both.
TdxfObjectName* FindRow(std::string_view AName) {
  if (TdxfObjectName* R = ExactRows().Find(AName)) return R;
  const auto& V = SortedRows();
  auto It =
      std::lower_bound(V.begin(), V.end(), AName, [](const TdxfObjectName* R, std::string_view N) {
        return CompareNoCase(R->Name, N) < 0;
      });
  // lower_bound gives the first row not below the name, which need not be equal to it: "LINES"
  // lands on LTYPE and must yield nullptr.
  return It != V.end() && CompareNoCase((*It)->Name, AName) == 0 ? *It : nullptr;
}

} // namespace

// The pointer leads into Rows and stays valid, but what it points to changes while a
// TdxfObjectNameScope holds that row.
const TdxfObjectName* FindDXFObjectName(std::string_view AName) {
  return FindRow(AName);
}

void DXFObjectNamesInitialize() {
  // Building the exact table calls SortedRows, so this one call prepares both indexes.
  ExactRows();
}

// Changes the row for the whole program, not just for the calling thread, so no other thread may
// be reading the row meanwhile. A name that has no row is not added: FRow is null and the scope
// does nothing.
TdxfObjectNameScope::TdxfObjectNameScope(std::string_view AName, TdxfModelClassFn AModelClass,
                                         TdxfReaderFactory AReader)
    : FRow(FindRow(AName)) {
  if (!FRow) return;
  // The copy must be taken before the two assignments below, as the destructor restores from it.
  FSaved = *FRow;
  FRow->ModelClass = AModelClass;
  FRow->Reader = AReader;
}

// Scopes on the same name must end in the reverse order of their creation, because each puts back
// what it found.
TdxfObjectNameScope::~TdxfObjectNameScope() {
  if (FRow) *FRow = FSaved;
}
