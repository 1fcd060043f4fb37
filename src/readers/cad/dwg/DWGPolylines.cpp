// Polylines and their vertices: POLYLINE_2D, POLYLINE_3D, POLYFACE and PMESH records with their
// VERTEX records, and LWPOLYLINE.
#include "readers/cad/dwg/DWGPolylines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "formats/dwg/DWGLWPolylineRecord.h"

#include "model/entities/LWPolyline.h"
#include "model/entities/LWVertexLists.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"

namespace {

// The vertex count stored from R2004 on: the owned records are listed.
void ReadPolylineOwnedCount(TdwgBitCursor& C, TkvDWGVersion AVersion, int32_t& ACount) {
  if (AVersion >= acR2004) ACount = C.ReadBL();
}

TkvLWVertexLists& LWVerticesScratch() {
  thread_local TkvLWVertexLists V;
  return V;
}

// Emptied for every record: lists its flags leave out are not read.
TdwgLWPolylineFields& LWFieldsScratch() {
  thread_local TdwgLWPolylineFields F;
  F.Points.clear();
  F.Bulges.clear();
  F.Widths.clear();
  F.Ids.clear();
  return F;
}

} // namespace

void TdwgPolyline::ReadEntityData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  const int16_t Flags = C.ReadBS();
  C.ReadBS(); // curve type
  const double StartW = C.ReadBD();
  const double EndW = C.ReadBD();
  const double Thick = C.ReadBT(V);
  const double Elevation = C.ReadBD();
  const TFPoint Extrusion = C.ReadBE(V);
  ReadPolylineOwnedCount(C, V, FSubEnts);
  if (auto* P = dynamic_cast<TkvDXFPolyline*>(FEntity)) {
    P->SetClosed(Flags & 1);
    P->SetStartWidth(StartW);
    P->SetEndWidth(EndW);
    P->SetZThick(Thick);
    P->SetElevation(Elevation);
    P->SetExtrusion(Extrusion);
  }
}

void TdwgPolyline::ReadData(TdwgBitCursor& C) {
  TdwgEntity::ReadData(C);
  if (FCorrectData) ReadChildHandles(Handles(), 0);
}

void TdwgPolyline3D::ReadEntityData(TdwgBitCursor& C) {
  C.ReadRC(); // curve flags
  const uint8_t Flags = C.ReadRC();
  ReadPolylineOwnedCount(C, Version(), FSubEnts);
  if (auto* P = dynamic_cast<TkvDXFPolyline*>(FEntity)) {
    P->SetPolyline3D(true);
    P->SetClosed(Flags & 1);
  }
}

void TdwgPFace::ReadEntityData(TdwgBitCursor& C) {
  const int16_t Vertices = C.ReadBS();
  const int16_t Faces = C.ReadBS();
  ReadPolylineOwnedCount(C, Version(), FSubEnts);
  if (auto* P = dynamic_cast<TkvDXFPolyline*>(FEntity)) {
    P->SetFlags(TkvCADBasePolyline::cFlagPolyface);
    P->SetMeshM(Vertices);
    P->SetMeshN(Faces);
  }
}

void TdwgPolyMesh::ReadEntityData(TdwgBitCursor& C) {
  const int16_t Flags = C.ReadBS();
  C.ReadBS(); // curve type
  int32_t M = C.ReadBS();
  int32_t N = C.ReadBS();
  // The surface densities replace the counts when given.
  if (const int16_t D = C.ReadBS(); D != 0) M = D;
  if (const int16_t D = C.ReadBS(); D != 0) N = D;
  ReadPolylineOwnedCount(C, Version(), FSubEnts);
  if (auto* P = dynamic_cast<TkvDXFPolyline*>(FEntity)) {
    P->SetFlags(Flags);
    P->SetClosed(Flags & 1);
    P->SetMeshM(M);
    P->SetMeshN(N);
  }
}

// ---- vertices ----

void TdwgVertex::ReadEntityData(TdwgBitCursor& C) {
  const uint8_t Flags = C.ReadRC();
  const TFPoint P = C.Read3BD();
  if (auto* V = dynamic_cast<TkvDXFVertex*>(FEntity)) {
    V->SetFlags(Flags);
    V->SetPoint(P);
  }
}

void TdwgVertex2D::ReadEntityData(TdwgBitCursor& C) {
  const uint8_t Flags = C.ReadRC();
  const TFPoint P = C.Read3BD();
  // A negative start width stands for both widths.
  double StartW = C.ReadBD(), EndW;
  if (StartW < 0)
    EndW = StartW = std::fabs(StartW);
  else
    EndW = C.ReadBD();
  const double Bulge = C.ReadBD();
  if (Version() >= acR2010) C.ReadBL(); // vertex id
  C.ReadBD();                           // tangent direction
  if (auto* V = dynamic_cast<TkvDXFVertex*>(FEntity)) {
    V->SetFlags(Flags);
    V->SetPoint(P);
    V->SetStartWidth(StartW);
    V->SetEndWidth(EndW);
    V->SetBulge(Bulge);
  }
}

void TdwgVertexFace::ReadEntityData(TdwgBitCursor& C) {
  int16_t Indexes[4];
  for (int16_t& I : Indexes)
    I = C.ReadBS();
  if (auto* V = dynamic_cast<TkvDXFVertex*>(FEntity)) {
    V->SetFlags(128);
    for (int32_t I = 0; I < 4; ++I)
      V->SetPolyFaceVertexIndex(I + 1, Indexes[I]);
  }
}

// ---- LWPOLYLINE ----

void TdwgLWPline::ReadEntityData(TdwgBitCursor& C) {
  TdwgLWPolylineFields& F = LWFieldsScratch();
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeLWPolyline(IO, F);
  auto* P = dynamic_cast<TkvDXFPolyline*>(FEntity);
  if (!P) return;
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
  S.Points.assign(F.Points.begin(), F.Points.end());
  if (!F.Bulges.empty()) {
    S.Bulges.assign(N, 0);
    std::copy_n(F.Bulges.begin(), std::min(N, F.Bulges.size()), S.Bulges.begin());
  }
  if (!F.Widths.empty()) {
    S.StartWidths.assign(N, 0);
    S.EndWidths.assign(N, 0);
    for (size_t I = 0; I < std::min(N, F.Widths.size()); ++I) {
      S.StartWidths[I] = F.Widths[I].Start;
      S.EndWidths[I] = F.Widths[I].End;
    }
  }
  P->SetPackedVertices(S.Points, S.Bulges, S.StartWidths, S.EndWidths);
}
