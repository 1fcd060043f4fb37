// Polylines and their vertices: POLYLINE_2D, POLYLINE_3D, POLYFACE and PMESH records with their
// VERTEX records, and LWPOLYLINE.
#include "readers/cad/dwg/DWGPolylines.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "formats/dwg/DWGLWPolylineRecord.h"
#include "formats/dwg/DWGPolylineRecord.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/LWVertexLists.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"

namespace {

// Shared by the LWPOLYLINE reads of one thread, so list capacity can be reused. The contents last
// only until the next such read, and the caller clears them before use.
TkvLWVertexLists& LWVerticesScratch() {
  thread_local TkvLWVertexLists V;
  return V;
}

// Emptied for every record: lists its flags leave out are not read.
TdwgLWPolylineFields& LWFieldsScratch() {
  // Only the lists are emptied. Scalars may still hold an earlier record's values, so width,
  // elevation, thickness and extrusion must be taken only under their flag bits.
  thread_local TdwgLWPolylineFields F;
  F.Points.clear();
  F.Bulges.clear();
  F.Widths.clear();
  F.Ids.clear();
  return F;
}

} // namespace

void TdwgPolyline::ReadEntityData(TdwgBitCursor& C) {
  TdwgPolyline2DFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribePolyline2D(IO, F);
  // Stored outside the cast below, so the owned count is kept whatever model object was made.
  FSubEnts = F.OwnedCount;
  if (auto* P = dynamic_cast<TkvDXFPolyline*>(FEntity)) {
    P->SetClosed(F.Flags & 1);
    P->SetStartWidth(F.StartWidth);
    P->SetEndWidth(F.EndWidth);
    P->SetZThick(F.Thickness);
    P->SetElevation(F.Elevation);
    P->SetExtrusion(F.Extrusion);
  }
}

void TdwgPolyline::ReadData(TdwgBitCursor& C) {
  TdwgEntity::ReadData(C);
  // The vertices' handles come after everything the base class reads, and are left alone once the
  // record is marked incorrect. The 3D, polyface and mesh readers inherit this step and replace
  // only ReadEntityData.
  if (FCorrectData) ReadChildHandles(Handles(), 0);
}

void TdwgPolyline3D::ReadEntityData(TdwgBitCursor& C) {
  TdwgPolyline3DFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribePolyline3D(IO, F);
  FSubEnts = F.OwnedCount;
  if (auto* P = dynamic_cast<TkvDXFPolyline*>(FEntity)) {
    P->SetPolyline3D(true);
    P->SetClosed(F.Flags & 1);
  }
}

void TdwgPFace::ReadEntityData(TdwgBitCursor& C) {
  TdwgPolyFaceFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribePolyFace(IO, F);
  FSubEnts = F.OwnedCount;
  if (auto* P = dynamic_cast<TkvDXFPolyline*>(FEntity)) {
    // The record gives counts instead of flags, so the polyface flag is set here. M and N then
    // carry the vertex and face counts, as group codes 71 and 72 do in DXF.
    P->SetFlags(TkvCADBasePolyline::cFlagPolyface);
    P->SetMeshM(F.NumVertices);
    P->SetMeshN(F.NumFaces);
  }
}

void TdwgPolyMesh::ReadEntityData(TdwgBitCursor& C) {
  TdwgPolyMeshFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribePolyMesh(IO, F);
  FSubEnts = F.OwnedCount;
  if (auto* P = dynamic_cast<TkvDXFPolyline*>(FEntity)) {
    P->SetFlags(F.Flags);
    P->SetClosed(F.Flags & 1);
    // The surface densities replace the counts when given.
    P->SetMeshM(F.MDensity != 0 ? F.MDensity : F.M);
    // With N = 4, a density of 6 gives 6 and a density of 0 leaves 4.
    P->SetMeshN(F.NDensity != 0 ? F.NDensity : F.N);
  }
}

// ---- vertices ----

void TdwgVertex::ReadEntityData(TdwgBitCursor& C) {
  TdwgVertexFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeVertex(IO, F);
  if (auto* V = dynamic_cast<TkvDXFVertex*>(FEntity)) {
    V->SetFlags(F.Flags);
    V->SetPoint(F.Point);
  }
}

void TdwgVertex2D::ReadEntityData(TdwgBitCursor& C) {
  TdwgVertexFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeVertex2D(IO, F);
  // A negative start width means one width for both ends: -2.5 becomes 2.5 at the start and at the
  // end.
  if (F.StartWidth < 0) F.EndWidth = F.StartWidth = std::fabs(F.StartWidth);
  if (auto* V = dynamic_cast<TkvDXFVertex*>(FEntity)) {
    V->SetFlags(F.Flags);
    V->SetPoint(F.Point);
    V->SetStartWidth(F.StartWidth);
    V->SetEndWidth(F.EndWidth);
    V->SetBulge(F.Bulge);
  }
}

void TdwgVertexFace::ReadEntityData(TdwgBitCursor& C) {
  TdwgFaceIndexes F{};
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeVertexFace(IO, F);
  if (auto* V = dynamic_cast<TkvDXFVertex*>(FEntity)) {
    // In DXF, 128 without 64 marks a vertex that holds a face's corner indexes and not a position.
    // The model numbers those corners from 1, the array from 0.
    V->SetFlags(128);
    for (int32_t I = 0; I < 4; ++I)
      V->SetPolyFaceVertexIndex(I + 1, F[I]);
  }
}

// ---- LWPOLYLINE ----

void TdwgLWPline::ReadEntityData(TdwgBitCursor& C) {
  TdwgLWPolylineFields& F = LWFieldsScratch();
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeLWPolyline(IO, F);
  auto* P = dynamic_cast<TkvDXFPolyline*>(FEntity);
  if (!P) return;
  // These bits differ from the old-style polylines: closed is 512, while bit 1 announces an
  // extrusion.
  P->SetClosed(F.Flags & 512);
  P->SetIsPLinegen(F.Flags & 256);
  if (F.Flags & 4) P->SetGlobalWidth(F.ConstWidth);
  if (F.Flags & 8) P->SetElevation(F.Elevation);
  if (F.Flags & 2) P->SetZThick(F.Thickness);
  if (F.Flags & 1) P->SetExtrusion(F.Extrusion);
  // The vertices stay packed in the polyline (no object per vertex), as the DXF reader keeps them.
  // Values beyond the points are dropped; points beyond the values get zeros.
  TkvLWVertexLists& S = LWVerticesScratch();
  S.Clear();
  const size_t N = F.Points.size();
  // The bulges as read when there is one per point, the usual case.
  std::span<const double> Bulges = F.Bulges;
  // A list of another length is fitted to the points: with 5 points, 3 bulges get two zeros
  // appended and 7 bulges lose the last two. An empty list stays empty.
  if (!F.Bulges.empty() && F.Bulges.size() != N) {
    S.Bulges.assign(N, 0);
    std::copy_n(F.Bulges.begin(), std::min(N, F.Bulges.size()), S.Bulges.begin());
    Bulges = S.Bulges;
  }
  // Without widths both lists stay empty; otherwise each gets exactly one entry per point.
  if (!F.Widths.empty()) {
    S.StartWidths.assign(N, 0);
    S.EndWidths.assign(N, 0);
    for (size_t I = 0; I < std::min(N, F.Widths.size()); ++I) {
      S.StartWidths[I] = F.Widths[I].Start;
      S.EndWidths[I] = F.Widths[I].End;
    }
  }
  // The arguments refer to this thread's scratch lists, which the next LWPOLYLINE overwrites, so
  // no reference to them may outlive that.
  P->SetPackedVertices(F.Points, Bulges, S.StartWidths, S.EndWidths);
}
