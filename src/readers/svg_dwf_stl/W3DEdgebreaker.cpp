/*
 * Turns a compressed block into triangles: the header gives the lengths, the table behind the
 * operations names dummy and patched vertices, TEbDecoder replays the operations, and
 * FixUpEbTriangles rewrites its vertex numbers. The decoder goes through a component twice,
 * because the length of the starting loop and the S offsets must be known before triangles can be
 * cut off that loop. Vertex numbers, free slots and the walk budget carry on from one component to
 * the next. A component that fails ends the run, and the triangles made until then are still
 * renumbered.
 */
#include "readers/svg_dwf_stl/W3DEdgebreaker.h"

#include <algorithm>

#include "readers/svg_dwf_stl/kvEasyStack.h"

namespace {

enum : uint8_t { ebC = 0, ebL = 1, ebE = 2, ebR = 3, ebS = 4, ebM = 5, ebM2 = 6 };

// Little-endian integers of a byte range; reads past its end fail.
struct TEbInts {
  std::span<const uint8_t> Bytes;
  size_t Pos = 0;
  bool Next(int32_t& AOut) {
    if (Bytes.size() < 4 || Pos > Bytes.size() - 4) return false;
    AOut = int32_t(uint32_t(Bytes[Pos]) | uint32_t(Bytes[Pos + 1]) << 8 |
                   uint32_t(Bytes[Pos + 2]) << 16 | uint32_t(Bytes[Pos + 3]) << 24);
    Pos += 4;
    return true;
  }
  int64_t Left() const { return int64_t(Bytes.size() - Pos) / 4; }
};

struct TEbMTable {
  std::vector<int32_t> Dummies;
  std::vector<std::pair<int32_t, int32_t>> Patches;
  bool HasBox = false;
};

// False for a table whose counts pass its end.
bool ReadEbMTable(std::span<const uint8_t> ABytes, TEbMTable& AOut) {
  TEbInts R{ABytes};
  int32_t Flags = 0, Dummies = 0, PatchInts = 0;
  if (!R.Next(Flags)) return true;
  if ((Flags & 8) && !R.Next(Dummies)) return false;
  if ((Flags & 16) && !R.Next(PatchInts)) return false;
  // Checked in 64 bits before either loop, so the results of Next need no test below. An odd
  // PatchInts loses its last integer: 5 gives two pairs.
  if (Dummies < 0 || PatchInts < 0 || Dummies + int64_t(PatchInts / 2) * 2 > R.Left()) return false;
  int32_t Sum = 0;
  for (int32_t I = 0; I < Dummies; ++I) {
    int32_t D = 0;
    R.Next(D);
    // Entries are differences from the one before: 5, 2, 1 gives the dummies 5, 7, 8. The unsigned
    // sum lets corrupt values wrap without signed overflow.
    Sum = int32_t(uint32_t(Sum) + uint32_t(D));
    AOut.Dummies.push_back(Sum);
  }
  Sum = 0;
  for (int32_t I = 0; I < PatchInts / 2; ++I) {
    int32_t D = 0, Value = 0;
    R.Next(D);
    R.Next(Value);
    Sum = int32_t(uint32_t(Sum) + uint32_t(D));
    AOut.Patches.emplace_back(Sum, Value);
  }
  AOut.HasBox = (Flags & 32) != 0;
  return true;
}

size_t EbAlign4(size_t A) {
  return (A + 3) & ~size_t(3);
}

// The active boundary loops of the main pass: slots with their neighbours and vertices.
class TEbDecoder {
public:
  TEbDecoder(std::span<const uint8_t> AOps, int64_t AVertexLimit)
      : FOps(AOps), FLimit(AVertexLimit), FWalkBudget(int64_t(AOps.size()) * 64 + (1 << 20)) {}

  void Run() {
    size_t I = 0;
    while (I < FOps.size()) {
      size_t Last = 0;
      int64_t Loop = 0;
      if (!PrePass(I, Last, Loop)) return;
      if (!MainPass(I, Last, Loop)) return;
      I = Last + 1;
    }
  }
  int32_t VertexCount() const { return FNextVertex; }
  std::vector<std::array<int32_t, 3>>& Triangles() { return FTriangles; }

private:
  // The length of the component's initial loop and the offsets of its S operations; False
  // when the operations end inside it, meet M or M2, or give a loop below 1.
  bool PrePass(size_t AFirst, size_t& ALast, int64_t& ALoop) {
    // V works back to the initial loop from the three edges that an E closes: L and R each used
    // one up, C added one, and S left two loops with one edge more in total. C, E gives 2 and L, E
    // gives 4.
    int64_t V = 0;
    TkvEasyStack SNumbers;
    std::vector<int64_t> SValues;
    FOffsets.clear();
    for (size_t J = AFirst; J < FOps.size(); ++J) {
      switch (FOps[J]) {
      case ebC:
        --V;
        break;
      case ebL:
      case ebR:
        ++V;
        break;
      case ebS:
        --V;
        SNumbers.Push(int32_t(FOffsets.size()));
        SValues.push_back(V);
        FOffsets.push_back(-1);
        break;
      case ebE:
        V += 3;
        if (SNumbers.Used() == 0) {
          ALast = J;
          ALoop = V;
          return V >= 1;
        }
        // An E closes the loop of the latest open S. V has grown by that loop's length since then,
        // and the offset is two less: in S, E, E it is -1 at the S and 2 at the first E, so the
        // offset is 1, and the initial loop is 5.
        FOffsets[size_t(SNumbers.Pop())] = V - 2 - SValues.back();
        SValues.pop_back();
        break;
      case ebM:
      case ebM2:
        return false;
      default:
        break;
      }
    }
    return false;
  }

  // A reused slot still holds its old links and vertex, so the caller has to set all three.
  int32_t NewSlot() {
    if (FFree.Used() > 0) return FFree.Pop();
    FPrev.push_back(0);
    FNext.push_back(0);
    FVert.push_back(0);
    return int32_t(FVert.size() - 1);
  }
  void Link(int32_t A, int32_t B) {
    FNext[size_t(A)] = B;
    FPrev[size_t(B)] = A;
  }
  bool NewVertex(int32_t& AOut) {
    if (FNextVertex >= FLimit) return false;
    AOut = FNextVertex++;
    return true;
  }
  bool AddTriangle(int32_t A, int32_t B, int32_t C) {
    // Equal corners show up when a loop is too short, for example at L on a loop of two, where the
    // slots before and after the gate are the same.
    if (A == B || B == C || A == C) return false;
    FTriangles.push_back({A, B, C});
    return true;
  }

  bool MainPass(size_t AFirst, size_t ALast, int64_t ALoop) {
    if (ALoop > FLimit - FNextVertex) return false;
    const int32_t First = NewSlot();
    int32_t Tail = First;
    FVert[size_t(First)] = FNextVertex++;
    for (int64_t K = 1; K < ALoop; ++K) {
      const int32_t S = NewSlot();
      FVert[size_t(S)] = FNextVertex++;
      Link(Tail, S);
      Tail = S;
    }
    Link(Tail, First);
    int32_t Gate = First;
    TkvEasyStack Gates;
    size_t SIndex = 0;
    for (size_t K = AFirst; K <= ALast; ++K) {
      const uint8_t Op = FOps[K];
      if (Op > ebS) continue;
      // The next triangle is built on the edge from G to N. C, L, R and S move that edge by giving
      // G a new vertex or neighbour; Gate itself changes only at an E.
      const int32_t G = Gate, N = FNext[size_t(G)], P = FPrev[size_t(G)];
      const int32_t GV = FVert[size_t(G)], NV = FVert[size_t(N)];
      switch (Op) {
      case ebC: {
        int32_t Third = 0;
        if (!NewVertex(Third) || !AddTriangle(GV, NV, Third)) return false;
        const int32_t S = NewSlot();
        FVert[size_t(S)] = GV;
        Link(P, S);
        Link(S, G);
        FVert[size_t(G)] = Third;
        break;
      }
      case ebL: {
        const int32_t Third = FVert[size_t(P)];
        if (!AddTriangle(GV, NV, Third)) return false;
        FVert[size_t(G)] = Third;
        Link(FPrev[size_t(P)], G);
        FFree.Push(P);
        break;
      }
      case ebR: {
        const int32_t After = FNext[size_t(N)];
        if (!AddTriangle(GV, NV, FVert[size_t(After)])) return false;
        Link(G, After);
        FFree.Push(N);
        break;
      }
      case ebE: {
        if (!AddTriangle(GV, NV, FVert[size_t(P)])) return false;
        FFree.Push(G);
        FFree.Push(N);
        FFree.Push(P);
        if (Gates.Used() == 0) return true;
        Gate = Gates.Pop();
        break;
      }
      case ebS: {
        // PrePass filled FOffsets in the same order. A negative offset skips the walk, which
        // leaves T at N, and AddTriangle then refuses the equal corners.
        const int64_t Offset = SIndex < FOffsets.size() ? FOffsets[SIndex] : -1;
        ++SIndex;
        int32_t H = G;
        for (int64_t Step = 0; Offset >= 0 && Step <= Offset; ++Step) {
          H = FNext[size_t(H)];
          // An offset past the loop comes round to the gate.
          if (H == G || --FWalkBudget < 0) return false;
        }
        const int32_t T = FNext[size_t(H)];
        const int32_t Third = FVert[size_t(T)];
        if (!AddTriangle(GV, NV, Third)) return false;
        // Cuts the loop in two: G keeps the slots up to H and goes on at once, S keeps those from
        // T on and waits on Gates. With vertices 0 to 4 and offset 1 the triangle is 0, 1, 3 and
        // the loops hold 3, 1, 2 and 0, 3, 4.
        const int32_t S = NewSlot();
        FVert[size_t(S)] = GV;
        Link(S, T);
        Link(P, S);
        Link(H, G);
        FVert[size_t(G)] = Third;
        Gates.Push(S);
        break;
      }
      default:
        break;
      }
    }
    return true;
  }

  std::span<const uint8_t> FOps;
  int64_t FLimit;
  // Steps left for the walks of S, shared by the whole block. Many S operations on a long loop
  // could otherwise take time that grows with the square of its size.
  int64_t FWalkBudget;
  int32_t FNextVertex = 0;
  std::vector<int64_t> FOffsets;
  std::vector<int32_t> FPrev, FNext, FVert;
  TkvEasyStack FFree;
  std::vector<std::array<int32_t, 3>> FTriangles;
};

// Drops the triangles on dummy vertices and renumbers the others.
void FixUpEbTriangles(const TEbMTable& ATable, int32_t ACount,
                      std::vector<std::array<int32_t, 3>>& ATriangles) {
  if (ATable.Dummies.empty() && ATable.Patches.empty()) return;
  std::vector<uint8_t> Dummy(size_t(ACount), 0), Marked(size_t(ACount), 0);
  std::vector<int32_t> Patch(size_t(ACount), -1);
  for (const int32_t D : ATable.Dummies)
    if (D >= 0 && D < ACount) Dummy[size_t(D)] = Marked[size_t(D)] = 1;
  for (const auto& [Key, Value] : ATable.Patches)
    if (Key >= 0 && Key < ACount) {
      Marked[size_t(Key)] = 1;
      Patch[size_t(Key)] = Value;
    }
  // Below counts the marked vertices before each number. With dummy 1 and a patch from 3 to 0
  // among five vertices, 2 becomes 1, 4 becomes 2 and 3 becomes 0; the patch value is used as it
  // stands, without the shift.
  std::vector<int32_t> Below(size_t(ACount) + 1, 0);
  for (int32_t I = 0; I < ACount; ++I)
    Below[size_t(I) + 1] = Below[size_t(I)] + Marked[size_t(I)];
  std::erase_if(ATriangles, [&](const std::array<int32_t, 3>& T) {
    return Dummy[size_t(T[0])] || Dummy[size_t(T[1])] || Dummy[size_t(T[2])];
  });
  for (std::array<int32_t, 3>& T : ATriangles)
    for (int32_t& V : T)
      V = Patch[size_t(V)] >= 0 ? Patch[size_t(V)] : V - Below[size_t(V)];
}

} // namespace

TW3DEdgebreakerResult DecodeW3DEdgebreaker(std::span<const uint8_t> ABlock) {
  TW3DEdgebreakerResult R;
  if (ABlock.size() < 20) return R;
  const uint8_t Scheme = ABlock[0];
  const uint8_t PointScheme = ABlock[2];
  if (Scheme > 2) return R;
  const size_t HeaderSize = Scheme == 0 ? 20 : 24;
  // Clipped to the block, so that 20 to 23 bytes with the 24-byte header form still yield the
  // point count.
  TEbInts Head{ABlock.first(std::min(ABlock.size(), HeaderSize)), 4};
  int32_t OpsLength = 0, MLength = 0, PointsLength = 0, Points = 0;
  if (!Head.Next(OpsLength) || !Head.Next(MLength) || !Head.Next(PointsLength) ||
      !Head.Next(Points))
    return R;
  R.PointCount = std::max(Points, 0);
  if (ABlock.size() < HeaderSize || OpsLength <= 0 ||
      size_t(OpsLength) > ABlock.size() - HeaderSize)
    return R;
  const std::span<const uint8_t> Ops = ABlock.subspan(HeaderSize, size_t(OpsLength));
  TEbMTable Table;
  // The table starts at the next multiple of four: 24 header bytes and 5 operations put it at 32.
  const size_t MAt = EbAlign4(HeaderSize + size_t(OpsLength));
  if (MLength > 0 && MAt < ABlock.size()) {
    const size_t Length = std::min(size_t(MLength), ABlock.size() - MAt);
    if (!ReadEbMTable(ABlock.subspan(MAt, Length), Table)) return R;
  }
  const bool CarriesPoints = Scheme == 2 ? PointScheme != 0 : PointsLength > 0;
  if (Scheme != 2 || (CarriesPoints && !Table.HasBox)) return R;
  // Dummies take vertex numbers during decoding and are dropped afterwards, so they are added to
  // the point count here.
  TEbDecoder Decoder(Ops, int64_t(R.PointCount) + int64_t(Table.Dummies.size()));
  Decoder.Run();
  R.Triangles = std::move(Decoder.Triangles());
  FixUpEbTriangles(Table, Decoder.VertexCount(), R.Triangles);
  return R;
}
