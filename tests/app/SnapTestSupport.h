#pragma once
// Entities for the snap tests, built with the model API and loaded.
#include <gtest/gtest.h>

#include <initializer_list>

#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/Vertex.h"

namespace kvtest {

// A document whose circles have 48 parts, released with the holder.
struct TSnapDoc {
  TkvDXFConverter* C = TkvDXFConverter::New();
  TSnapDoc() { C->SetNumberOfPartsInCircle(48); }
  ~TSnapDoc() { C->Release(); }
};

inline TkvEntityPtr<TkvDXFLine> Line(TFPoint A, TFPoint B) {
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint(A);
  L->SetPoint1(B);
  L->Loaded(nullptr);
  return L;
}

inline TkvEntityPtr<TkvDXFCircle> Circle(TFPoint C, double R) {
  auto E = MakeEntity<TkvDXFCircle>();
  E->SetPoint(C);
  E->SetRadius(R);
  E->Loaded(nullptr);
  return E;
}

inline TkvEntityPtr<TkvDXFLWPolyline> Poly(TkvDXFConverter* D,
                                           std::initializer_list<TFPoint> APoints,
                                           bool AClosed = false, double ABulge = 0) {
  auto P = MakeEntity<TkvDXFLWPolyline>();
  for (const TFPoint& Q : APoints) {
    auto* V = NewEntity<TkvDXFVertex>();
    V->SetPoint(Q);
    V->SetBulge(P->VertexCount() == 0 ? ABulge : 0);
    EXPECT_TRUE(P->InsertEntity(P->VertexCount(), TkvEntityPtr<>(V)));
  }
  P->SetClosed(AClosed);
  P->BindAndLoad(D);
  return P;
}

// The box from (L, B) to (R, T) in the plane Z = 0.
constexpr TFRect Box(double L, double B, double R, double T) {
  return {L, T, 0, R, B, 0};
}

} // namespace kvtest
