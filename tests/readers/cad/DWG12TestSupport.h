#pragma once
// Helpers of the R9 to R12 reader tests: a document's entities as comparable lines, and small
// R9 to R12 files built record by record.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Arc.h"
#include "model/entities/Attrib.h"
#include "model/entities/Circle.h"
#include "model/entities/Face3D.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/entities/Polyline.h"
#include "model/entities/Solid.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"

namespace kvtest {

inline std::string Num(double V) {
  char B[32];
  // Rounded to 1e-6, without a negative zero.
  const double R = std::round(V * 1e6) / 1e6;
  std::snprintf(B, sizeof(B), "%.6f", R == 0 ? 0.0 : R);
  return B;
}

inline std::string Pt(const TFPoint& P) {
  return "(" + Num(P.X) + "," + Num(P.Y) + "," + Num(P.Z) + ")";
}

// One line per entity: its kind, layer and geometry (coordinates within 1e-6).
inline std::string EntityLine(TkvDXFEntity* E) {
  std::string S(EntityClassName(E));
  if (TkvDXFLayer* L = E->GetLayer()) S += " layer=" + L->GetName();
  if (auto* X = EntityCast<TkvDXFText>(E)) {
    S += " " + Pt(X->GetPoint()) + " h=" + Num(X->GetHeight()) + " '" + X->GetText() + "'";
    if (auto* A = EntityCast<TkvDXFAttdef>(E)) S += " tag=" + A->GetTag();
  } else if (auto* X = EntityCast<TkvDXFArc>(E))
    S += " " + Pt(X->GetPoint()) + " r=" + Num(X->GetRadius()) + " " + Num(X->GetStartAngle()) +
         " " + Num(X->GetEndAngle());
  else if (auto* X = EntityCast<TkvDXFCircle>(E))
    S += " " + Pt(X->GetPoint()) + " r=" + Num(X->GetRadius());
  else if (auto* X = EntityCast<TkvDXFSolid>(E))
    S += " " + Pt(X->GetPoint()) + Pt(X->GetPoint1()) + Pt(X->GetPoint2()) + Pt(X->GetPoint3());
  else if (auto* X = EntityCast<TkvDXFLine>(E))
    S += " " + Pt(X->GetPoint()) + Pt(X->GetPoint1());
  else if (auto* X = EntityCast<TkvDXFInsert>(E)) {
    S += " " + Pt(X->GetPoint()) + " s=" + Pt(X->GetScale()) + " a=" + Num(X->GetAngle());
    if (TkvDXFBlock* B = X->GetBlock()) S += " block=" + B->GetName();
    for (int32_t I = 0; I < X->GetCount(); ++I)
      S += " [" + EntityLine(X->GetEntity(I)) + "]";
  } else if (auto* X = EntityCast<TkvDXFPolyline>(E)) {
    S += " flags=" + std::to_string(X->GetFlags());
    for (int32_t I = 0; I < X->GetCount(); ++I)
      if (auto* V = EntityCast<TkvDXFVertex>(X->GetEntity(I)))
        S += " " + Pt(V->GetPoint()) + "b" + Num(V->GetBulge());
  } else if (auto* X = EntityCast<TkvDXFCustomVertex>(E))
    S += " " + Pt(X->GetPoint());
  return S;
}

// The entity lines of a block, sorted.
inline std::vector<std::string> BlockLines(TkvDXFEntity* ABlock) {
  std::vector<std::string> L;
  if (!ABlock) return L;
  for (int32_t I = 0; I < ABlock->GetCount(); ++I)
    L.push_back(EntityLine(ABlock->GetEntity(I)));
  std::sort(L.begin(), L.end());
  return L;
}

// What one list holds that the other lacks, as "- line" (only in A) and "+ line" (only in B).
inline std::string LinesDiff(const std::vector<std::string>& A, const std::vector<std::string>& B) {
  std::vector<std::string> OnlyA, OnlyB;
  std::set_difference(A.begin(), A.end(), B.begin(), B.end(), std::back_inserter(OnlyA));
  std::set_difference(B.begin(), B.end(), A.begin(), A.end(), std::back_inserter(OnlyB));
  std::string S;
  for (const std::string& X : OnlyA)
    S += "- " + X + "\n";
  for (const std::string& X : OnlyB)
    S += "+ " + X + "\n";
  return S;
}

} // namespace kvtest
