// The W3D shell record: points and a plain or Edgebreaker-compressed face list, made into a
// polyface mesh, and the attribute records that follow it.
#include <unordered_set>

#include "model/entities/BasePolyline.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"
#include "readers/svg_dwf_stl/W3DEdgebreaker.h"
#include "readers/svg_dwf_stl/W3DParser.h"

namespace {

using TW3DFace = std::array<int32_t, 4>;

// The distinct edges of a face list: unordered pairs of consecutive corners, the last corner
// joined to the first.
class TW3DEdgeSet {
public:
  // The smaller corner goes into the upper half of the key, so 7-3 and 3-7 both become 3 << 32 | 7
  // and count once. Corners are not range-checked here; a negative one wraps to a large unsigned
  // number and still forms an edge.
  void AddFace(const int32_t* ACorners, size_t ACount) {
    if (ACount < 2) return;
    for (size_t K = 0; K < ACount; ++K) {
      uint32_t A = uint32_t(ACorners[K]), B = uint32_t(ACorners[(K + 1) % ACount]);
      if (A > B) std::swap(A, B);
      FEdges.insert(uint64_t(A) << 32 | B);
    }
  }
  int64_t Count() const { return int64_t(FEdges.size()); }

private:
  std::unordered_set<uint64_t> FEdges;
};

} // namespace

// The list starts with a byte giving the item width in bits. Little-endian items follow: a corner
// count, then that many point indices. The items 3, 0, 1, 2 give the face {0, 1, 2, 2}. AEdges is
// set to 0 before the early returns, so an empty list or another width yields no faces and no
// edges.
std::vector<std::array<int32_t, 4>> Tw3dParser::PackedFaces(const std::vector<uint8_t>& AList,
                                                            int64_t APoints, int64_t& AEdges) {
  TW3DEdgeSet Edges;
  std::vector<int32_t> Group;
  std::vector<TW3DFace> Faces;
  AEdges = 0;
  if (AList.empty()) return Faces;
  const uint8_t Width = AList[0];
  if (Width != 8 && Width != 16 && Width != 32) return Faces;
  const size_t Bytes = Width / 8;
  // Division drops an incomplete item at the end: 9 bytes of 32-bit items make 2.
  const size_t Count = (AList.size() - 1) / Bytes;
  // Items of 8 and 16 bits are read unsigned, so a negative count, and thus a hole, can occur just
  // in 32-bit lists.
  auto Value = [&](size_t I) -> int64_t {
    const uint8_t* P = AList.data() + 1 + I * Bytes;
    if (Bytes == 1) return P[0];
    if (Bytes == 2) return P[0] | P[1] << 8;
    return int32_t(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 |
                   uint32_t(P[3]) << 24);
  };
  size_t I = 0;
  while (I < Count) {
    const int64_t K = Value(I++);
    // A negative count is a hole: its corners make no face.
    const int64_t Corners = K < 0 ? -K : K;
    // A count running past the end stops the reading; the faces found so far are kept.
    if (Corners > int64_t(Count - I)) break;
    const size_t First = I;
    I += size_t(Corners);
    if (K < 1) continue;
    Group.clear();
    for (size_t J = First; J < I; ++J)
      Group.push_back(int32_t(Value(J)));
    // Edges are counted before the range check, so a face dropped below still adds to AEdges,
    // which ShellAttributes uses as a byte count.
    Edges.AddFace(Group.data(), Group.size());
    bool Inside = true;
    for (size_t J = First; J < I; ++J)
      if (Value(J) < 0 || Value(J) >= APoints) Inside = false;
    // One corner out of range drops the whole face.
    if (!Inside) continue;
    auto Corner = [&](int64_t J) { return int32_t(Value(First + size_t(J))); };
    if (K <= 4) {
      TW3DFace F{Corner(0), K > 1 ? Corner(1) : -1, K > 2 ? Corner(2) : -1,
                 K > 3 ? Corner(3) : (K > 2 ? Corner(2) : -1)};
      Faces.push_back(F);
    } else {
      // Larger faces become a fan of triangles, so that no corner is lost.
      for (int64_t J = 1; J + 1 < K; ++J)
        Faces.push_back({Corner(0), Corner(J), Corner(J + 1), Corner(J + 1)});
    }
  }
  AEdges = Edges.Count();
  return Faces;
}

// A polyface mesh holds its points as vertices first, then its faces as further vertices flagged
// 128. The M and N counts tell how many there are of both, so they must match the two loops.
void Tw3dParser::AddMesh(const std::vector<TFPoint>& APoints,
                         const std::vector<std::array<int32_t, 4>>& AFaces) {
  auto* P = NewEntity(MakeEntity<TkvDXFPolyline>());
  if (!P) return;
  P->SetFlags(TkvCADBasePolyline::cFlagPolyface);
  P->SetMeshM(int32_t(APoints.size()));
  P->SetMeshN(int32_t(AFaces.size()));
  for (const TFPoint& Pt : APoints) {
    auto V = MakeEntity<TkvDXFVertex>();
    V->SetPoint(Pt);
    P->AddEntity(std::move(V));
  }
  for (const TW3DFace& F : AFaces) {
    auto V = MakeEntity<TkvDXFVertex>();
    V->SetFlags(128);
    // Mesh indices start at 1, hence the + 1. A corner of -1 leaves its index unset.
    for (int32_t K = 0; K < 4; ++K)
      if (F[size_t(K)] >= 0) V->SetPolyFaceIndex(K + 1, F[size_t(K)] + 1);
    P->AddEntity(std::move(V));
  }
}

void Tw3dParser::Shell() {
  const uint8_t F = ReadByte();
  const uint16_t G = (F & 0x80) ? ReadWord() : 0;
  // Variants without a reader: nothing more is read.
  if (((F & 0x80) && (G & 3)) || (F & 0x20)) return;
  std::vector<TFPoint> Points;
  std::vector<TW3DFace> Faces;
  int64_t Edges = 0;
  auto ReadPoints = [&](int64_t ACount) {
    // Checked before the resize, so that a corrupt count raises instead of allocating. A point
    // takes 12 bytes, three 4-byte floats.
    NeedItems(ACount, 12);
    Points.resize(size_t(ACount));
    for (TFPoint& P : Points)
      P = ReadPoint3();
  };
  int64_t PointCount = 0;
  if (F & 0x40) {
    if (!(F & 0x10)) Skip(4);
    Skip(2);
    const int32_t L = ReadInteger();
    NeedItems(L, 1);
    // A view into the stream's own buffer, taken before Skip moves FCnt past the block; the length
    // was checked just above.
    const std::span<const uint8_t> Block(FPData + FCnt, size_t(L));
    Skip(L);
    if ((F & 1) || FVersionW3D <= 650) return;
    // The points follow the block plainly: its point count is bounded by the bytes left before
    // anything is decoded.
    const int32_t Declared = L >= 20
                                 ? int32_t(uint32_t(Block[16]) | uint32_t(Block[17]) << 8 |
                                           uint32_t(Block[18]) << 16 | uint32_t(Block[19]) << 24)
                                 : 0;
    NeedItems(Declared, 12);
    const TW3DEdgebreakerResult R = DecodeW3DEdgebreaker(Block);
    PointCount = R.PointCount;
    ReadPoints(PointCount);
    TW3DEdgeSet EdgeSet;
    // As in PackedFaces, triangles that the range check below drops still count towards the edges.
    for (const std::array<int32_t, 3>& T : R.Triangles)
      EdgeSet.AddFace(T.data(), 3);
    Edges = EdgeSet.Count();
    for (const std::array<int32_t, 3>& T : R.Triangles)
      if (T[0] >= 0 && T[1] >= 0 && T[2] >= 0 && T[0] < PointCount && T[1] < PointCount &&
          T[2] < PointCount)
        Faces.push_back({T[0], T[1], T[2], T[2]});
    if (PointCount > 0) AddMesh(Points, Faces);
  } else {
    if (!(F & 0x10)) Skip(4);
    Skip(1);
    if (!(F & 1)) {
      PointCount = ReadInteger();
      ReadPoints(PointCount);
    }
    if (F & 2) {
      Skip(1);
      const int32_t C = ReadInteger();
      NeedItems(C, 1);
      const std::vector<uint8_t> List(FPData + FCnt, FPData + FCnt + C);
      Skip(C);
      // When bit 0 of F is set there are no points, so PointCount is 0 and no face survives, but
      // Edges is still counted for the attributes.
      Faces = PackedFaces(List, PointCount, Edges);
    }
    if (!Points.empty()) AddMesh(Points, Faces);
  }
  // Reached even when no mesh was made, because the attribute bytes must be passed over all the
  // same.
  if (F & 8) ShellAttributes(F, PointCount, Edges);
}

// Reads records until a 0 byte or the end of the data. Several lengths are not stored but follow
// from the point and edge counts, so wrong counts would put the stream out of step.
void Tw3dParser::ShellAttributes(uint8_t AFlags, int64_t APoints, int64_t AEdges) {
  const int64_t N = APoints;
  // Indices are as wide as the point count needs: 1 byte for 255 points, 2 for 256 to 65535, 4
  // from 65536 on.
  const int32_t Width = N < 256 ? 1 : N > 65535 ? 4 : 2;
  auto ReadWidth = [&]() -> int64_t {
    if (Width == 1) return ReadByte();
    if (Width == 2) return ReadWord();
    return ReadInteger();
  };
  auto SkipCounted = [&] { SkipItems(ReadInteger(), 1); };
  for (;;) {
    if (FCnt >= FDataLength) return;
    switch (ReadByte()) {
    case 0:
      return;
    case 1: {
      const uint8_t S = ReadByte(), B = ReadByte();
      // Up to version 649 the length is worked out: with 10 points and B = 3, 30 bits round up to
      // 4 bytes, while S = 1 gives 30 bytes. Later versions store it.
      if (FVersionW3D <= 649)
        SkipItems(S == 1 ? N * 3 : (N * B + 7) / 8, 1);
      else
        SkipCounted();
      break;
    }
    case 2: {
      Skip(2);
      const int64_t M = ReadWidth();
      // M indices come first, then their data. For 300 points and M = 5 that is 10 bytes, then 15
      // in the older form.
      SkipItems(M, Width);
      if (FVersionW3D <= 649)
        SkipItems(M * 3, 1);
      else
        SkipCounted();
      break;
    }
    case 3:
      if (FVersionW3D <= 649) {
        Skip(2);
        SkipFloats(6);
        SkipItems(N * 3, 1);
      } else {
        Skip(1);
        // Versions before 1176 have no count byte; the 3 gives the same 6 floats as the oldest
        // form.
        const int64_t K = FVersionW3D >= 1176 ? ReadByte() : 3;
        SkipFloats(2 * K);
        Skip(1);
        SkipCounted();
      }
      break;
    case 28: {
      const int64_t K = ReadByte();
      SkipFloats(N * K);
      break;
    }
    case 33:
      if (FVersionW3D >= 651) {
        Skip(2);
        SkipCounted();
      }
      break;
    case 77:
      Skip(1);
      // One byte for each distinct edge, or a single byte when bit 2 of the shell's flags is set.
      // This is what the edge count is for.
      SkipItems((AFlags & 4) ? 1 : AEdges, 1);
      break;
    default:
      break;
    }
  }
}
