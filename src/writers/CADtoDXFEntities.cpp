// The DXF writer's ENTITIES section: the dispatch by entity kind, the common part of every
// record, colours, extended data, and the records of points, lines, curves and polylines.
#include <cmath>
#include <cstdio>

#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/Viewport.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Helix.h"
#include "model/entities/Leader.h"
#include "model/entities/Line.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/Point.h"
#include "model/entities/Polyline.h"
#include "model/entities/Proxy.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "model/entities/Vertex.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"
#include "writers/CADtoDXF.h"
#include "writers/WriterKinds.h"

// Each layer's name is corrected once per export and then served from FLayerNames. A null entity
// or an entity without a layer shares the null key, which holds "0". The returned reference points
// into the map; later insertions leave it valid, but clearing the map does not.
const std::string& TkvCADtoDXF::LayerNameOf(const TkvDXFEntity* AEntity) {
  const TkvDXFLayer* L = AEntity ? AEntity->GetLayer() : nullptr;
  auto [It, New] = FLayerNames.try_emplace(L);
  if (New) It->second = L ? CorrectName(L->GetName()) : std::string("0");
  return It->second;
}

// The index goes to group 62, negative when AVisible is false. An RGB colour also writes group
// 420, with the index as the nearest substitute for readers that know only 62. Colour 256 means
// "by layer", which is what a missing group 62 says, so nothing is written for it.
void TkvCADtoDXF::WriteColor(const TkvColorCAD& AColor, bool AVisible) {
  const int32_t S = AVisible ? 1 : -1;
  if (AColor.Active == acRGBColor) {
    WriteInt(62, S * ColorCADToIndexEx(AColor, true));
    uint8_t R = 0, G = 0, B = 0;
    ColorToRGBBytes(TColor(AColor.Color), R, G, B);
    // Packed as 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000, written as 16744448.
    WriteInt(420, int32_t(uint32_t(R) << 16 | uint32_t(G) << 8 | B));
    return;
  }
  if (AColor.Color == 256) return;
  WriteInt(62, S * int32_t(AColor.Color));
}

// Writes the groups that open an entity record, so it has to run before any geometry groups. The
// owner comes from FEntityOwner and the paper-space mark from FPaperMode, both of which the caller
// must have set. ALayer, when given, replaces the entity's own layer name.
void TkvCADtoDXF::WriteCommonAs(TkvDXFEntity* AEntity, std::string_view AName,
                                std::string_view ASubclass, const std::string* ALayer) {
  WriteStr(0, AName);
  WriteEntityHandle(AEntity, 5, FEntityOwner);
  WriteSubclass("Entity");
  if (FPaperMode) WriteInt(67, 1);
  WriteStr(8, ALayer ? *ALayer : LayerNameOf(AEntity));
  WriteSubclass(ASubclass);
  // The kind is the low seven bits of the type; higher bits are masked off before kinds are
  // compared or looked up.
  const int32_t Kind = AEntity->GetEntType() & 0x7F;
  if (Kind == ceMPolygon) WriteInt(70, 1);
  // Invisibility is told by group 60 here, which is why WriteColor below is passed True and the
  // colour index keeps its sign.
  if (!AEntity->GetVisibility()) WriteInt(60, 1);
  WriteLineWeight(AEntity->GetLineWeight());
  WriteColor(AEntity->GetColorCAD(), true);
  if (AEntity->GetLineTypeScale() != 1) WriteFloat(48, AEntity->GetLineTypeScale());
  // Only kinds marked PenLine in the kind table name a line type. Without group 6 a reader takes
  // the layer's line type.
  if (WriterKind(Kind).PenLine)
    if (const TkvDXFLineType* T = AEntity->GetLineType()) WriteStr(6, CorrectName(T->GetName()));
  // The circle and arc branch of WriteEntityOf relies on this: it writes no extrusion itself.
  if (Kind == ceArc || Kind == ceCircle || Kind == ceEllipse || Kind == ceSolid)
    WriteExtrusion(AEntity->GetExtrusion());
}

void TkvCADtoDXF::WriteCommon(TkvDXFEntity* AEntity) {
  const TkvWriterKind& W = WriterKind(AEntity->GetEntType() & 0x7F);
  WriteCommonAs(AEntity, W.Record, W.Subclass);
}

// ---- extended data ----

bool TkvCADtoDXF::WriteExtData(TkvDXFEntity* AEntity) {
  if (!AEntity) return false;
  TkvCADExtendedData D;
  // Nothing is written for an entity without extended data or with an empty set, and the caller
  // learns that from False.
  if (!AEntity->GetExtData(&D) || D.GetDataCount() == 0) return false;
  WriteExtDataItems(D, AEntity->GetEntClass().EG == gtBTI);
  return true;
}

// Writes the items in their stored order, since each 1001 item names the application that owns the
// items up to the next 1001.
void TkvCADtoDXF::WriteExtDataItems(const TkvCADExtendedData& D, bool BTI) {
  // Groups without an application name are the engine's own: no other reader could place them.
  bool Skip = false;
  for (int32_t I = 0; I < D.GetDataCount(); ++I) {
    int32_t Code = D.GetDataCode(I);
    // Skip changes only at a 1001 item and holds until the next one. With the items 1001 "", 1000
    // "a", 1001 "APP", 1000 "b", only the last two are written. Items ahead of the first 1001 are
    // written too.
    if (Code == 1001) Skip = D.GetDataString(I).empty();
    if (Skip) continue;
    const int32_t Group = D.GetGroupCode(I);
    const TkvExtDataType T = D.GetDataType(I);
    // For BTI entities the item's group code replaces its data code in two cases only: integers of
    // group 1070 and strings of group 1005. Other items keep the data code.
    if (BTI && ((T == edtInt && Group == 1070) || (T == edtString && Group == 1005))) Code = Group;
    switch (T) {
    case edtByte:
      WriteInt(Code, D.GetDataByte(I));
      break;
    case edtInt16:
      WriteInt(Code, D.GetDataInt16(I));
      break;
    case edtInt:
      WriteInt(Code, D.GetDataInt(I));
      break;
    case edtInt64:
      // 64-bit integers go out as handles, not as decimal numbers.
      WriteHandle(Code, uint64_t(D.GetDataInt64(I)));
      break;
    case edtSingle:
      WriteFloat(Code, D.GetDataSingle(I));
      break;
    case edtDouble:
      WriteFloat(Code, D.GetDataDouble(I));
      break;
    case edtString:
      WriteStr(Code, D.GetDataString(I));
      break;
    case edtF2DPoint: {
      const TF2DPoint P = D.GetDataPoint2D(I);
      Write2DPoint(Code, {P.X, P.Y, 0});
      break;
    }
    case edtF3DPoint:
      WritePoint(Code, D.GetDataPoint(I));
      break;
    case edtObject:
      // HandleOf raises EWriteError when the object has no handle, so such a reference stops the
      // export rather than leaving a dangling one.
      WriteHandle(Code, HandleOf(static_cast<const TkvDXFEntity*>(D.GetDataObject(I))));
      break;
    default:
      break;
    }
  }
}

// Turns the data into hexadecimal lines: 70 bytes give lines of 32, 32 and 6 bytes, the last with
// 12 digits. Empty data writes no line at all.
void TkvCADtoDXF::WriteBinaryChunks(std::string_view AData) {
  static const char Hex[] = "0123456789ABCDEF";
  // Room for 32 bytes at two digits each, plus the line end. A longer chunk needs a larger buffer.
  char Line[64 + 2];
  for (size_t At = 0; At < AData.size(); At += 32) {
    const size_t N = std::min<size_t>(32, AData.size() - At);
    for (size_t K = 0; K < N; ++K) {
      // The cast to unsigned matters: a plain char may be negative from 0x80 up, and its shifted
      // value would then index before the start of Hex. 0x3F becomes "3" and "F".
      const uint8_t B = uint8_t(AData[At + K]);
      Line[2 * K] = Hex[B >> 4];
      Line[2 * K + 1] = Hex[B & 15];
    }
    Line[2 * N] = '\r';
    Line[2 * N + 1] = '\n';
    WriteBuffer("310\r\n", 5);
    WriteBuffer(Line, 2 * N + 2);
  }
}

// ---- the section ----

void TkvCADtoDXF::WriteLayoutEntities(TkvDXFLayout* ALayout) {
  // Cleared for each layout, because the test after the loop asks about this layout alone.
  FHasViewPortWindow = false;
  FPaperMode = ALayout != GetCADImage()->GetLayout(0);
  TkvDXFBlock* B = ALayout->GetPaperSpaceBlock();
  // Set before the loop, as WriteCommonAs writes it as the owner of each entity. The lookup also
  // runs without a block, by the space's name alone.
  FEntityOwner = SpaceRecordHandle(B, FPaperMode ? GetPaperSpaceName() : GetModelSpaceName());
  if (B)
    for (int32_t I = 0, N = B->GetCount(); I < N; ++I) {
      PrefetchEntity(B, I + 8);
      ExportEntity(B->GetEntity(I), nullptr, false);
    }
  // A paper layout whose entities left the flag unset gets a viewport made for it. V owns that
  // viewport, which lives only until the end of this block.
  if (FPaperMode && !FHasViewPortWindow) {
    TkvEntityPtr<TkvDXFViewport> V = CreatePaperSpaceViewport(ALayout, 0);
    ExportEntity(V.get(), nullptr, true);
  }
}

void TkvCADtoDXF::ExportEntities() {
  BeginSection("ENTITIES");
  // The reset also runs when an exception leaves the section, for example from HandleOf. Otherwise
  // the paper-space mark and the old owner would leak into whatever is written next.
  TScopeExit Reset([this] {
    FPaperMode = false;
    FEntityOwner = 0;
  });
  if (TkvDXFLayout* Model = GetCADImage()->GetLayout(0)) WriteLayoutEntities(Model);
  if (TkvDXFLayout* Paper = GetPaperSpaceLayout()) WriteLayoutEntities(Paper);
  FPaperMode = false;
  EndSection();
}

// The export data and the temporary flag are not used here. A null entity counts as nothing
// written.
bool TkvCADtoDXF::ExportEntity(TkvDXFEntity* AEntity, PkvDirectExportData, bool) {
  if (!AEntity) return false;
  return WriteEntityOf(AEntity, AEntity->GetEntType() & 0x7F);
}

bool TkvCADtoDXF::WriteEntityOf(TkvDXFEntity* AEntity, int32_t AKind) {
  // Readers of older files (and those that go by the version) refuse the newer records.
  if (GetVersion() < WriterKind(AKind).FirstVersion) return false;
  switch (AKind) {
  case cePoint: {
    // As in the other branches, the cast is checked before the first group goes out, so a
    // mismatched class leaves no half-written record.
    auto* P = EntityCast<TkvDXFPoint>(AEntity);
    if (!P) return false;
    WriteCommon(P);
    WriteThickness(P->GetZThick());
    WritePoint(10, P->GetPoint());
    WriteExtrusion(P->GetExtrusion());
    return true;
  }
  case ceLine: {
    auto* L = EntityCast<TkvDXFLine>(AEntity);
    if (!L) return false;
    WriteCommon(L);
    WriteThickness(L->GetZThick());
    WritePoint(10, L->GetPoint());
    WritePoint(11, L->GetPoint1());
    WriteExtrusion(L->GetExtrusion());
    return true;
  }
  case ceSolid:
  case ceTrace:
  case ce3dFace: {
    auto* S = EntityCast<TkvDXFSolid>(AEntity);
    if (!S) return false;
    WriteCommon(S);
    // A 3DFACE has its corners in world coordinates, so it takes neither thickness nor extrusion;
    // its group 70 holds the edge flags instead.
    if (AKind != ce3dFace) WriteThickness(S->GetZThick());
    WritePoint(10, S->GetPoint());
    WritePoint(11, S->GetPoint1());
    WritePoint(12, S->GetPoint2());
    WritePoint(13, S->GetPoint3());
    if (AKind == ce3dFace)
      WriteInt(70, S->GetFlags());
    else
      WriteExtrusion(S->GetExtrusion());
    return true;
  }
  case ceCircle:
  case ceArc: {
    auto* C = EntityCast<TkvDXFCircle>(AEntity);
    if (!C) return false;
    WriteCommon(C);
    WriteThickness(C->GetZThick());
    WritePoint(10, C->GetPoint());
    WriteFloat(40, C->GetRadius());
    // An arc is a circle record continued by its own subclass and angles, so the order is fixed:
    // centre and radius first, then the "Arc" part. An object of the arc class exported as a
    // circle gets no angles.
    if (auto* A = EntityCast<TkvDXFArc>(C); A && AKind == ceArc) {
      WriteSubclass("Arc");
      WriteFloat(50, A->GetStartAngle());
      WriteFloat(51, A->GetEndAngle());
    }
    return true;
  }
  case ceEllipse: {
    auto* E = EntityCast<TkvDXFEllipse>(AEntity);
    if (!E) return false;
    // This fallback is reached only if the kind table's FirstVersion for ellipses lies below R13;
    // otherwise the version test at the top has already returned False.
    if (GetVersion() < acR13) return WritePolylineFamily(E, AKind);
    WriteCommon(E);
    const TFPoint N = E->GetExtrusion();
    TFPoint Major = E->GetRadPt();
    double Ratio = E->GetRatio(), Shift = 0;
    // The format's major axis is the longer one: a longer minor axis becomes the major one, a
    // quarter turn on, and the parameters move back by a quarter turn.
    if (Ratio > 1) {
      // Major axis (1, 0, 0) with ratio 2 becomes (0, 2, 0) with ratio 0.5. The point at 90
      // degrees before is the end of the new major axis, so its parameter becomes 0.
      Major = {-Major.Y * Ratio, Major.X * Ratio, Major.Z * Ratio};
      Ratio = 1 / Ratio;
      Shift = -90;
    }
    // The format keeps an ellipse's centre and axis in world coordinates, while a circle's centre
    // stays in object coordinates; hence the conversion by the extrusion.
    WritePointWCS(10, E->GetPoint(), N);
    WritePointWCS(11, Major, N);
    WriteFloat(40, Ratio);
    // Equal angles mean a full ellipse, which is also the reader's default when 41 and 42 are
    // absent. Angles of 0 and 360 do differ and are written as 0 and 2 pi; unlike an arc's, these
    // groups are in radians.
    if (std::fabs(E->GetStartAngle() - E->GetEndAngle()) > 1e-6) {
      WriteFloat(41, DegreesToRadians(E->GetStartAngle() + Shift));
      WriteFloat(42, DegreesToRadians(E->GetEndAngle() + Shift));
    }
    return true;
  }
  case cePolyline:
  case ceLWPolyline:
  case cePath:
    return WritePolylineFamily(AEntity, AKind);
  case ceSpline:
  case ceHelix:
    return WriteSpline(AEntity);
  case ceLeader:
    return WriteLeader(AEntity);
  case ceInsert:
    return WriteInsert(AEntity);
  case ceDimension:
    return WriteDimension(AEntity);
  case ceTolerance:
  case ceMText:
    return WriteMText(AEntity);
  case ceShape:
  case ceText:
  case ceAttdef:
  case ceAttrib:
    return WriteText(AEntity, AKind);
  case ceViewport:
    return WriteViewport(AEntity);
  case ceImageEnt:
    return WriteImageChoice(AEntity);
  case ceWipeOut:
    return WriteImage(AEntity);
  case ceOle2Frame:
    return WriteOleFrame(dynamic_cast<TkvDXFOle2Frame*>(AEntity));
  case ceGradient:
  case cePolyPolygon:
  case ceGradientPolygon:
  case ceCurvePolygon:
  case ceHatch:
  case ceMPolygon:
    return WriteHatch(AEntity, AKind);
  case ceFlatHatch:
    return WriteFlatHatch(AEntity);
  case ceACADTable:
    return WriteTable(AEntity);
  case ceMLine:
    return WriteMLine(AEntity);
  case ceProxy: {
    // A proxy has no record of its own; its children are exported in its place. ExportEntity
    // stands to the left of "||" on purpose: with Any first, the children after the first success
    // would be skipped.
    bool Any = false;
    for (int32_t I = 0, N = AEntity->GetCount(); I < N; ++I)
      Any = ExportEntity(AEntity->GetEntity(I), nullptr, false) || Any;
    return Any;
  }
  case ceRegion:
  case ceBody:
  case ce3DSolid:
  case ceIges:
  case ceStep:
  case ceBrep:
  case ceFlatPoly:
  case ceFlatPoly3D: {
    TkvDirectExportData Empty = MakeDirectExportData(0, 2, 0, 0, 0, nullptr, 0);
    return ExportGroupEntity(AEntity, 0, Empty);
  }
  default:
    return false;
  }
}

// ---- polylines ----

uint64_t TkvCADtoDXF::SpaceRecordHandle(TkvDXFBlock* ABlock, const std::string& AName) {
  // Owners are not written before R14, so no record is looked up. 0 also results when the block
  // has no record.
  if (GetVersion() < acR14) return 0;
  TkvDXFEntity* R = FindBlockRecord(ABlock, AName);
  return R ? R->GetHandle() : 0;
}

// Ends the vertex list that group 66 announced in the POLYLINE record. No entity stands behind
// this record, hence the nullptr; the owner is the polyline.
void TkvCADtoDXF::WriteSeqEnd(const std::string& ALayer, uint64_t AOwner) {
  WriteStr(0, "SEQEND");
  WriteEntityHandle(nullptr, 5, AOwner);
  WriteSubclass("Entity");
  if (FPaperMode) WriteInt(67, 1);
  WriteStr(8, ALayer);
}

// Writes a bare list of points as a 3D polyline, for entities that have no record of their own in
// the chosen version, such as splines and ellipses before R13.
void TkvCADtoDXF::WritePointsPolyline(TkvDXFEntity* AEntity, const TFPoint* APoints, int32_t ACount,
                                      int32_t AFlags) {
  const std::string Layer = LayerNameOf(AEntity);
  WriteCommonAs(AEntity, "POLYLINE", "3dPolyline");
  // Has to be read straight after the polyline's header: each vertex record writes a handle of its
  // own, and FLastHandle moves on with it.
  const uint64_t Owner = FLastHandle;
  WriteInt(66, 1);
  WritePoint(10, {0, 0, 0});
  if (auto* P = EntityCast<TkvDXFPenLine>(AEntity)) WriteThickness(P->GetZThick());
  // Bit 8 marks a 3D polyline, so flags of 0 are written as 8; the 32 in each vertex below is the
  // matching vertex flag.
  WriteInt(70, AFlags | 8);
  for (int32_t I = 0; I < ACount; ++I) {
    WriteStr(0, "VERTEX");
    WriteEntityHandle(nullptr, 5, Owner);
    WriteSubclass("Entity");
    if (FPaperMode) WriteInt(67, 1);
    WriteStr(8, "0");
    WriteSubclass("Vertex");
    WriteSubclass("3dPolylineVertex");
    WritePoint(10, APoints[I]);
    WriteInt(70, 32);
  }
  WriteSeqEnd(Layer, Owner);
}

// The three flags are tested in the order mesh, polyface, 3D, as in WritePolylineFamily, so that
// the vertices' subclass agrees with that of their polyline. Change both together.
void TkvCADtoDXF::WriteVertices(TkvDXFPolyline* APolyline, const std::string& ALayer,
                                uint64_t AOwner) {
  const int32_t Flags = APolyline->GetFlags();
  const bool Mesh = (Flags & TkvCADBasePolyline::cFlagMesh) != 0;
  const bool Face = (Flags & TkvCADBasePolyline::cFlagPolyface) != 0;
  const bool Is3D = (Flags & TkvCADBasePolyline::cFlagPolyline3D) != 0;
  for (int32_t I = 0, N = APolyline->VertexCount(); I < N; ++I) {
    TkvDXFVertex* V = APolyline->GetVertex(I);
    if (!V) continue;
    WriteStr(0, "VERTEX");
    WriteEntityHandle(nullptr, 5, AOwner);
    WriteSubclass("Entity");
    if (FPaperMode) WriteInt(67, 1);
    WriteStr(8, ALayer);
    const int32_t VertexFlags = WrittenVertexFlags(*V, Face, Mesh);
    // In a polyface mesh some vertices are not positions but faces, which list their corners by
    // index; they take a single subclass.
    if (Face && IsFaceRecord(*V)) {
      WriteSubclass("FaceRecord");
    } else {
      WriteSubclass("Vertex");
      WriteSubclass(Mesh   ? "PolygonMeshVertex"
                    : Face ? "PolyFaceMeshVertex"
                    : Is3D ? "3dPolylineVertex"
                           : "2dVertex");
    }
    WriteColor(APolyline->GetColorCAD(), true);
    WritePoint(10, V->GetPoint());
    if (V->GetStartWidth() != 0) WriteFloat(40, V->GetStartWidth());
    if (V->GetEndWidth() != 0) WriteFloat(41, V->GetEndWidth());
    if (V->GetBulge() != 0) WriteFloat(42, V->GetBulge());
    WriteInt(70, VertexFlags);
    // The four corner indexes go to groups 71 to 74: K = 3 is written under 73.
    if (V->HasPolyFaceIndexes())
      for (int32_t K = 1; K <= 4; ++K)
        WriteInt(70 + K, V->GetPolyFaceVertexIndex(K));
  }
}

// Picks one of three forms: a compact LWPOLYLINE, a POLYLINE with a record for each vertex, or a
// 3D polyline made from the entity's points. Returns False, with nothing written, when there are
// neither vertices nor points.
bool TkvCADtoDXF::WritePolylineFamily(TkvDXFEntity* AEntity, int32_t AKind) {
  auto* Base = EntityCast<TkvCADBasePolyline>(AEntity);
  if (!Base) return false;
  auto* Poly = EntityCast<TkvDXFPolyline>(AEntity);
  const int32_t Vertices = Poly ? Poly->VertexCount() : 0;
  if (Vertices == 0 && Base->PointCount() == 0) return false;
  // Only the local kind changes. The entity still reports ceLWPolyline, and the group 70 flags
  // below depend on that.
  if (AKind == ceLWPolyline && GetVersion() < acR14) AKind = cePolyline;
  if (Poly && AKind == ceLWPolyline) {
    WriteCommon(Poly);
    WriteThickness(Poly->GetZThick());
    if (Vertices > 0) WriteFloat(38, Poly->GetElevation());
    WriteInt(90, Vertices);
    WriteInt(70, Poly->GetFlags());
    if (Poly->GetGlobalWidth() != 0) WriteFloat(43, Poly->GetGlobalWidth());
    // Vertices kept packed as read are written from there: no vertex objects for a save.
    const bool Packed = Poly->HasPackedVertices();
    for (int32_t I = 0; I < Vertices; ++I) {
      // Packed is tested first so that GetVertex is not called for packed vertices.
      if (!Packed && !Poly->GetVertex(I)) continue;
      Write2DPoint(10, Poly->VertexPoint(I));
      const double StartWidth = Poly->VertexStartWidth(I), EndWidth = Poly->VertexEndWidth(I);
      // The widths go out as a pair when either is non-zero, so a segment tapering from 0 to 2
      // gets both groups.
      if (StartWidth != 0 || EndWidth != 0) {
        WriteFloat(40, StartWidth);
        WriteFloat(41, EndWidth);
      }
      if (const double Bulge = Poly->VertexBulge(I); Bulge != 0) WriteFloat(42, Bulge);
    }
    WriteExtrusion(Poly->GetExtrusion());
    return true;
  }
  if (Poly && AKind == cePolyline) {
    const int32_t Flags = Poly->GetFlags();
    const bool Mesh = (Flags & TkvCADBasePolyline::cFlagMesh) != 0;
    const bool Face = (Flags & TkvCADBasePolyline::cFlagPolyface) != 0;
    const bool Is3D = (Flags & TkvCADBasePolyline::cFlagPolyline3D) != 0;
    const std::string Layer = LayerNameOf(Poly);
    WriteCommonAs(Poly, "POLYLINE",
                  Mesh   ? "PolygonMesh"
                  : Face ? "PolyFaceMesh"
                  : Is3D ? "3dPolyline"
                         : "2dPolyline");
    const uint64_t Owner = FLastHandle;
    WriteInt(66, 1);
    // The point is a placeholder that the format requires; only its Z counts, as the elevation.
    WritePoint(10, {0, 0, Poly->GetElevation()});
    WriteThickness(Poly->GetZThick());
    // Light-weight polylines written as polylines are plain 2D ones.
    WriteInt(70, (Poly->GetEntType() & 0x7F) == ceLWPolyline ? (Flags & 0x81) : Flags);
    // A global width takes precedence and fills both default widths; the separate start and end
    // widths are used only without one.
    if (Poly->GetGlobalWidth() != 0) {
      WriteFloat(40, Poly->GetGlobalWidth());
      WriteFloat(41, Poly->GetGlobalWidth());
    } else {
      if (Poly->GetStartWidth() != 0) WriteFloat(40, Poly->GetStartWidth());
      if (Poly->GetEndWidth() != 0) WriteFloat(41, Poly->GetEndWidth());
    }
    if (Poly->GetMeshM() > 0) WriteInt(71, Poly->GetMeshM());
    if (Poly->GetMeshN() > 0) WriteInt(72, Poly->GetMeshN());
    // Vertices of a plane polyline stay in its object coordinates, placed by its extrusion.
    if (!Mesh && !Face && !Is3D) WriteExtrusion(Poly->GetExtrusion());
    WriteVertices(Poly, Layer, Owner);
    WriteSeqEnd(Layer, Owner);
    return true;
  }
  // Here the geometry comes from the computed points, so only the closed flag is kept: the others
  // describe a vertex structure that is not written.
  const TFPointList& Points = Base->GetPolyPoints();
  WritePointsPolyline(AEntity, Points.List(), Points.GetCount(),
                      Base->GetFlags() & TkvCADBasePolyline::cFlagClosed);
  return true;
}

// ---- splines and leaders ----

bool TkvCADtoDXF::WriteSpline(TkvDXFEntity* AEntity) {
  auto* S = EntityCast<TkvDXFSpline>(AEntity);
  if (!S) return false;
  if (GetVersion() < acR13) return WritePolylineFamily(S, ceSpline);
  WriteCommonAs(S, "SPLINE", "Spline");
  WriteInt(70, S->GetFlags());
  WriteInt(71, S->GetDegree());
  // A cubic spline has four more knots than control points: 4 control points go with 8 knots. With
  // 9 knots the data does not fit that form, so the curve is written through its points as fit
  // points, with no knots or control points.
  if (S->KnotCount() > S->ControlCount() + 4) {
    const TFPointList& P = S->GetPolyPoints();
    WriteInt(72, 0);
    WriteInt(73, 0);
    WriteInt(74, P.GetCount());
    for (int32_t I = 0; I < P.GetCount(); ++I)
      WritePoint(11, P.List()[I]);
  } else {
    WriteInt(72, S->KnotCount());
    WriteInt(73, S->ControlCount());
    // The same condition guards the fit points at the end of the record; both must change
    // together, or the count in 74 would not match the points.
    if (S->IsByAngles()) {
      WriteInt(74, S->FitCount());
      WritePoint(12, S->GetBeginningTangent());
      WritePoint(13, S->GetEndingTangent());
    }
    for (int32_t I = 0; I < S->KnotCount(); ++I)
      WriteFloat(40, S->GetKnot(I));
    for (int32_t I = 0; I < S->ControlCount(); ++I)
      WritePoint(10, S->GetControlPoint(I));
    for (int32_t I = 0; I < S->WeightCount(); ++I)
      WriteFloat(41, S->GetWeight(I));
    if (S->IsByAngles())
      for (int32_t I = 0; I < S->FitCount(); ++I)
        WritePoint(11, S->Fit().List()[I]);
  }
  // Extended data closes a record, so it comes after the last geometry group.
  WriteExtData(S);
  return true;
}

bool TkvCADtoDXF::WriteLeader(TkvDXFEntity* AEntity) {
  auto* L = EntityCast<TkvDXFLeader>(AEntity);
  if (!L) return false;
  WriteCommon(L);
  const TkvDXFDimensionStyle* Style = L->GetDimStyle();
  WriteStr(3, Style ? Style->GetName() : std::string());
  WriteInt(71, L->GetArrowhead() ? 1 : 0);
  WriteInt(72, L->GetIsSpline() ? 1 : 0);
  // The annotation the leader points at stays linked; its path already holds its hook line.
  const uint64_t Annotation = LeaderAnnotationHandle(*L);
  // Type 3 tells the reader that the leader has no annotation, whatever type the entity itself
  // holds.
  WriteInt(73, Annotation ? L->GetAnnotationType() : 3);
  WriteInt(74, 0);
  WriteInt(75, 0);
  WriteFloat(40, Annotation ? 0.0 : 1.0);
  WriteFloat(41, Annotation ? 0.0 : 1.0);
  const int32_t N = LeaderVertexCount(*L);
  if (N > 0) {
    WriteInt(76, N);
    for (int32_t I = 0; I < N; ++I)
      WritePoint(10, L->GetControlPoint(I));
  } else {
    // A leader without vertices still gets one at the origin, so that the count in 76 is never 0
    // and agrees with the points written.
    WriteInt(76, 1);
    WritePoint(10, {0, 0, 0});
  }
  if (Annotation)
    WriteHandle(340, Annotation);
  else
    WriteStr(340, "0");
  WriteExtData(L);
  return true;
}
