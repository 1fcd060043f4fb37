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

// ---- small R9 to R12 files ----

struct TBytes : std::vector<uint8_t> {
  TBytes& U8(int V) {
    push_back(uint8_t(V));
    return *this;
  }
  TBytes& U16(int V) { return U8(V & 0xFF).U8((V >> 8) & 0xFF); }
  TBytes& I32(int64_t V) { return U16(int(V & 0xFFFF)).U16(int((V >> 16) & 0xFFFF)); }
  TBytes& F64(double V) {
    uint64_t B;
    std::memcpy(&B, &V, 8);
    for (int I = 0; I < 8; ++I)
      U8(int(B >> (8 * I)) & 0xFF);
    return *this;
  }
  TBytes& Pt(double X, double Y) { return F64(X).F64(Y); }
  TBytes& Pt(double X, double Y, double Z) { return F64(X).F64(Y).F64(Z); }
  // A counted string: a Word n and n bytes.
  TBytes& Str(const std::string& A) {
    U16(int(A.size()));
    insert(end(), A.begin(), A.end());
    return *this;
  }
  // A fixed-length name, zero-filled.
  TBytes& Name(const std::string& A, size_t ALength) {
    for (size_t I = 0; I < ALength; ++I)
      U8(I < A.size() ? uint8_t(A[I]) : 0);
    return *this;
  }
  TBytes& Add(const std::vector<uint8_t>& A) {
    insert(end(), A.begin(), A.end());
    return *this;
  }
};

// A record: kind, flags, its length (ALength, or the size of the whole record), layer index and
// options, then ABody (the optional header fields the flags ask for, then the kind's data).
inline TBytes Rec(int AKind, int AFlags, int AOptions, const TBytes& ABody, int ALayer = 0,
                  int ALength = -1) {
  TBytes R;
  R.U8(AKind).U8(AFlags).U16(ALength >= 0 ? ALength : int(8 + ABody.size())).U16(ALayer);
  R.U16(AOptions).Add(ABody);
  return R;
}

struct TDwg12File {
  struct TEntry {
    std::string Name;
    int Flags = 0;
    TBytes Data;
  };
  std::string Version = "AC1009";
  std::vector<TEntry> BlockEntries, Layers, Styles, LTypes, VPorts;
  TBytes Entities, Blocks;
  bool BlockEndZero = false;

  bool IsR9() const { return Version < "AC1006" || Version.starts_with("AC2"); }
  size_t NameLength() const { return Version == "AC1009" ? 34 : 32; }
  // A block whose BLOCK record (with AFlags and a base point at the origin, then ABody) starts
  // at the blocks section's end, followed by ARecords and an ENDBLK.
  void AddBlock(const std::string& AName, const TBytes& ARecords, int AEntryFlags = 0,
                int ARecordFlags = 0, const TBytes& AHeader = {}) {
    TBytes Offset;
    Offset.I32(int64_t(Blocks.size()) | 0x40000000);
    BlockEntries.push_back({AName, AEntryFlags, Offset});
    Blocks.Add(Rec(12, ARecordFlags, 0, TBytes(AHeader).Pt(0, 0)));
    Blocks.Add(ARecords).Add(Rec(13, 0, 0, {}));
  }
  static TBytes LayerData(int AColor, int ALType = 0) { return TBytes().U16(AColor).U16(ALType); }
  static TBytes LTypeData(const std::vector<double>& ADashes) {
    TBytes D;
    D.Name("", 49).U8(int(ADashes.size())).F64(0);
    for (double X : ADashes)
      D.F64(X);
    return D;
  }
  static TBytes StyleData() {
    return TBytes().F64(0).F64(1).F64(0).U8(0).F64(0.2).Name("txt", 128);
  }
  std::vector<uint8_t> Build() const {
    TBytes F;
    F.Name(Version, 12);
    F.resize(356);
    if (!IsR9()) F.resize(0x50A + 6);
    auto Table = [&](size_t ARecord, const std::vector<TEntry>& AEntries) {
      size_t Size = 40;
      for (const TEntry& E : AEntries)
        Size = std::max(Size, 1 + NameLength() + E.Data.size());
      const size_t Start = F.size();
      for (const TEntry& E : AEntries) {
        const size_t At = F.size();
        F.U8(E.Flags).Name(E.Name, NameLength()).Add(E.Data);
        F.resize(At + Size);
      }
      TBytes R;
      R.U16(int(Size)).U16(int(AEntries.size())).U16(0).I32(int64_t(Start));
      std::copy(R.begin(), R.end(), F.begin() + std::ptrdiff_t(ARecord));
    };
    Table(44, BlockEntries);
    Table(54, Layers);
    Table(64, Styles);
    Table(74, LTypes);
    if (!IsR9()) Table(0x500, VPorts);
    auto PutInt = [&F](size_t AAt, int64_t AValue) {
      TBytes V;
      V.I32(AValue);
      std::copy(V.begin(), V.end(), F.begin() + std::ptrdiff_t(AAt));
    };
    auto PutDouble = [&F](size_t AAt, double AValue) {
      TBytes V;
      V.F64(AValue);
      std::copy(V.begin(), V.end(), F.begin() + std::ptrdiff_t(AAt));
    };
    PutDouble(306, 1.0);
    PutDouble(314, 0.2);
    PutInt(20, int64_t(F.size()));
    F.Add(Entities);
    PutInt(24, int64_t(F.size()));
    PutInt(28, int64_t(F.size()));
    F.Add(Blocks);
    F.resize(F.size() + 32);
    PutInt(36, BlockEndZero ? 0 : int64_t(F.size()));
    return F;
  }
};

} // namespace kvtest
