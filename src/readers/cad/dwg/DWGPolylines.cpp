// Polylines and their vertices: POLYLINE_2D, POLYLINE_3D, POLYFACE and PMESH records with their
// VERTEX records, and LWPOLYLINE.
#include "readers/cad/dwg/DWGPolylines.h"

#include <cmath>
#include <vector>

#include "model/entities/LWPolyline.h"
#include "model/entities/LWVertexLists.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"

namespace {

// The vertex count stored from R2004 on: the owned records are listed.
void ReadPolylineOwnedCount(TdwgBitCursor& C, TkvDWGVersion AVersion, int32_t& ACount) {
  if (AVersion >= acR2004) ACount = C.ReadBL();
}

TkvLWVertexLists& LWVerticesScratch() {
  thread_local TkvLWVertexLists V;
  return V;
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
  const TkvDWGVersion V = Version();
  auto* P = dynamic_cast<TkvDXFPolyline*>(FEntity);
  const int16_t Flags = C.ReadBS();
  if (P) {
    P->SetClosed(Flags & 512);
    P->SetIsPLinegen(Flags & 256);
  }
  if (Flags & 4) {
    const double W = C.ReadBD();
    if (P) P->SetGlobalWidth(W);
  }
  if (Flags & 8) {
    const double E = C.ReadBD();
    if (P) P->SetElevation(E);
  }
  if (Flags & 2) {
    const double T = C.ReadBD();
    if (P) P->SetZThick(T);
  }
  if (Flags & 1) {
    const TFPoint E = C.Read3BD();
    if (P) P->SetExtrusion(E);
  }
  const int32_t Points = C.ReadBL();
  const int32_t Bulges = (Flags & 16) ? C.ReadBL() : 0;
  const int32_t Widths = (Flags & 32) ? C.ReadBL() : 0;
  if (Flags & 1024) C.ReadBL(); // vertex ids
  // The vertices stay packed in the polyline (no object per vertex), as the DXF reader keeps them.
  TkvLWVertexLists& S = LWVerticesScratch();
  S.Clear();
  // Two DD take four bits at least.
  const size_t N = C.CheckCount(Points, 4);
  S.Points.reserve(N);
  TF2DPoint Last{};
  for (size_t I = 0; I < N; ++I) {
    TF2DPoint Pt;
    if (I == 0 || V <= acR14) {
      Pt.X = C.ReadRD();
      Pt.Y = C.ReadRD();
    } else {
      Pt.X = C.ReadDD(Last.X);
      Pt.Y = C.ReadDD(Last.Y);
    }
    Last = Pt;
    S.Points.push_back({Pt.X, Pt.Y, 0});
  }
  // Values beyond the points are read and dropped; points beyond the values get zeros.
  const size_t NB = C.CheckCount(Bulges, 2);
  if (NB > 0) S.Bulges.assign(N, 0);
  for (size_t I = 0; I < NB; ++I) {
    const double B = C.ReadBD();
    if (I < N) S.Bulges[I] = B;
  }
  const size_t NW = C.CheckCount(Widths, 4);
  if (NW > 0) {
    S.StartWidths.assign(N, 0);
    S.EndWidths.assign(N, 0);
  }
  for (size_t I = 0; I < NW; ++I) {
    const double Start = C.ReadBD();
    const double End = C.ReadBD();
    if (I < N) {
      S.StartWidths[I] = Start;
      S.EndWidths[I] = End;
    }
  }
  if (P) P->SetPackedVertices(S.Points, S.Bulges, S.StartWidths, S.EndWidths);
}
