#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"

namespace {

bool SameBits(double A, double B) {
  return std::memcmp(&A, &B, sizeof(double)) == 0;
}

bool SameBits(const TFPoint& A, const TFPoint& B) {
  return SameBits(A.X, B.X) && SameBits(A.Y, B.Y) && SameBits(A.Z, B.Z);
}

struct TVertices {
  std::vector<TFPoint> Points;
  std::vector<double> Bulges, StartWidths, EndWidths;
};

// Each value of every vertex, bit for bit: as packed, as copied, and as vertex objects.
void ExpectVertices(const TkvDXFPolyline& P, const TVertices& V) {
  auto At = [](const std::vector<double>& L, size_t I) { return L.empty() ? 0.0 : L[I]; };
  ASSERT_EQ(P.VertexCount(), int32_t(V.Points.size()));
  for (int32_t I = 0; I < P.VertexCount(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_TRUE(SameBits(P.VertexPoint(I), V.Points[size_t(I)]));
    EXPECT_TRUE(SameBits(P.VertexBulge(I), At(V.Bulges, size_t(I))));
    EXPECT_TRUE(SameBits(P.VertexStartWidth(I), At(V.StartWidths, size_t(I))));
    EXPECT_TRUE(SameBits(P.VertexEndWidth(I), At(V.EndWidths, size_t(I))));
  }
}

} // namespace

TEST(PackedVertices, KeepEveryValueAsGiven) {
  const double NZ = -0.0;
  const TVertices Cases[] = {
      {{{0, 0, 0}, {1, 2, 0}, {3, 4, 0}}, {}, {}, {}},
      {{{0, 0, 5}, {1, 2, 5}}, {}, {}, {}},
      {{{0, 0, 1}, {1, 2, 2}, {3, 4, 3}}, {}, {}, {}},
      // -0 among zeros is a different Z: it is kept
      {{{0, 0, 0}, {1, 2, NZ}}, {}, {}, {}},
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0.5, -1}, {}, {}},
      {{{0, 0, 0}, {1, 0, 0}}, {}, {0, 2}, {}},
      {{{0, 0, 0}, {1, 0, 0}}, {}, {}, {3, 0}},
      {{{0, 0, 7}, {1, 1, 8}, {2, 0, 7}}, {1, 0, 0.25}, {0.5, 1, 0}, {0, 2, 3}},
  };
  int N = 0;
  for (const TVertices& V : Cases) {
    SCOPED_TRACE(N++);
    auto P = MakeEntity<TkvDXFLWPolyline>();
    P->SetPackedVertices(V.Points, V.Bulges, V.StartWidths, V.EndWidths);
    ASSERT_TRUE(P->HasPackedVertices());
    ExpectVertices(*P, V);
    auto Copy = MakeEntity<TkvDXFLWPolyline>();
    Copy->AssignEntity(P.get());
    ExpectVertices(*Copy, V);
    // Vertex objects made from the block carry the same values.
    for (int32_t I = 0; I < P->VertexCount(); ++I)
      EXPECT_TRUE(SameBits(P->GetVertex(I)->GetPoint(), V.Points[size_t(I)]));
    EXPECT_FALSE(P->HasPackedVertices());
    ExpectVertices(*P, V);
    if (!V.Bulges.empty() || !V.StartWidths.empty() || !V.EndWidths.empty()) continue;
    // The same points held in the polyline's own block: a copy outlives its source, and
    // vertex objects made from them take their values.
    auto In = TkvDXFLWPolyline::MakeWithPackedPoints(V.Points);
    ASSERT_TRUE(In->HasPackedVertices());
    ExpectVertices(*In, V);
    auto InCopy = MakeEntity<TkvDXFLWPolyline>();
    InCopy->AssignEntity(In.get());
    In->GetVertex(0);
    EXPECT_FALSE(In->HasPackedVertices());
    ExpectVertices(*In, V);
    In.reset();
    ExpectVertices(*InCopy, V);
  }
  EXPECT_FALSE(TkvDXFLWPolyline::MakeWithPackedPoints({})->HasPackedVertices());
}

TEST(PackedVertices, PointCountsComeBackWithDroppedPoints) {
  TkvDXFConverter* C = TkvDXFConverter::New();
  C->SetNumberOfPartsInCircle(48);
  {
    auto P = MakeEntity<TkvDXFLWPolyline>();
    const std::vector<TFPoint> Points{{0, 0, 0}, {2, 0, 0}, {3, 1, 0}};
    const std::vector<double> Bulges{1, 0, 0};
    P->SetPackedVertices(Points, Bulges, {}, {});
    P->BindAndLoad(C);
    ASSERT_TRUE(P->PointsDropped());
    // Asked before the points: the counts must be made with them.
    const TkvIntegerList& Counts = P->GetPointsCounts();
    ASSERT_EQ(Counts.GetCount(), 3);
    EXPECT_EQ(Counts[0], 49);
    EXPECT_EQ(Counts[1], 1);
    EXPECT_EQ(P->PointCount(), 49 + 1 + 1);
    P->DropPoints();
    EXPECT_EQ(P->GetPointsCounts()[0], 49);
  }
  C->Release();
}

// Vertices whose points a shared block holds, repeats left out, read as the same vertices held
// in the polyline's own block: each value, the box, the drawn points, copies and vertex objects.
TEST(PackedVertices, SharedPointsReadAsTheirOwnCopy) {
  struct TCase {
    const char* Name;
    std::vector<TF2DPoint> Block;
    uint32_t Kept;
    std::vector<uint32_t> Repeats;
    double Z;
  };
  const TCase Cases[] = {
      {"a repeat at a joint, then a point that is no vertex's",
       {{0, 0}, {8, 0}, {8, 4}, {0, 0}},
       3,
       {2},
       0},
      {"the first point three times over", {{1, 2}, {3, 4}}, 2, {1, 2, 3}, 0},
      {"the last point repeated, at an elevation", {{5, 5}, {6, 7}, {-1, 2}}, 3, {3}, 2.5},
      {"no repeats", {{1, 1}, {2, 2}}, 2, {}, -0.0},
  };
  TkvDXFConverter* C = TkvDXFConverter::New();
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    TVertices V;
    size_t Next = 0;
    for (uint32_t I = 0; I < K.Kept + K.Repeats.size(); ++I)
      if (std::find(K.Repeats.begin(), K.Repeats.end(), I) != K.Repeats.end())
        V.Points.push_back(V.Points.back());
      else {
        const TF2DPoint& Q = K.Block[Next++];
        V.Points.push_back({Q.X, Q.Y, K.Z});
      }
    TkvSharedItemsRef Block(TkvSharedItems::Make(int32_t(K.Block.size()), sizeof(TF2DPoint)));
    std::copy(K.Block.begin(), K.Block.end(), Block->ItemsAs<TF2DPoint>());
    auto S = TkvDXFLWPolyline::MakeWithSharedPoints(*Block, K.Kept, K.Repeats, K.Z);
    uint32_t Kept = 0;
    EXPECT_EQ(S->SharedPackedPoints(Kept), Block.get());
    EXPECT_EQ(Kept, K.Kept);
    Block.reset();
    ExpectVertices(*S, V);
    auto Own = TkvDXFLWPolyline::MakeWithPackedPoints(V.Points);
    Own->BindAndLoad(C);
    S->BindAndLoad(C);
    const TFRect A = Own->GetBox(), B = S->GetBox();
    EXPECT_EQ(std::memcmp(&A, &B, sizeof A), 0);
    TFPointList OwnPoints, SharedPoints;
    ASSERT_TRUE(Own->MakeLetGoPoints(OwnPoints));
    ASSERT_TRUE(S->MakeLetGoPoints(SharedPoints));
    ASSERT_EQ(SharedPoints.GetCount(), OwnPoints.GetCount());
    for (int32_t I = 0; I < OwnPoints.GetCount(); ++I)
      EXPECT_TRUE(SameBits(SharedPoints[I], OwnPoints[I])) << I;
    // A copy holds the block after its source is gone.
    auto Copy = MakeEntity<TkvDXFLWPolyline>();
    Copy->AssignEntity(S.get());
    S.reset();
    ExpectVertices(*Copy, V);
    Copy->GetVertex(0);
    EXPECT_FALSE(Copy->HasPackedVertices());
    ExpectVertices(*Copy, V);
  }
  C->Release();
  // More points asked for than the block has: no vertices.
  TkvSharedItemsRef Two(TkvSharedItems::Make(2, sizeof(TF2DPoint)));
  EXPECT_FALSE(TkvDXFLWPolyline::MakeWithSharedPoints(*Two, 3, {}, 0)->HasPackedVertices());
}

// What lives out of line (made only for a value that is not the default) survives a copy.
TEST(RareData, CopiesKeepValuesKeptOutOfLine) {
  auto P = MakeEntity<TkvDXFPolyline>();
  EXPECT_EQ(P->GetGlobalWidth(), 0);
  EXPECT_EQ(P->GetMeshM(), 0);
  EXPECT_TRUE(P->GetPolyLineEntities().empty());
  P->SetGlobalWidth(-0.0);
  P->SetStartWidth(1.5);
  P->SetEndWidth(2.5);
  P->SetMeshM(3);
  P->SetMeshN(4);
  auto PC = MakeEntity<TkvDXFPolyline>();
  PC->SetStartWidth(9);
  PC->AssignEntity(P.get());
  EXPECT_TRUE(std::signbit(PC->GetGlobalWidth()));
  EXPECT_EQ(PC->GetStartWidth(), 1.5);
  EXPECT_EQ(PC->GetEndWidth(), 2.5);
  EXPECT_EQ(PC->GetMeshM(), 3);
  EXPECT_EQ(PC->GetMeshN(), 4);
  // Back to the defaults over values set before.
  PC->AssignEntity(MakeEntity<TkvDXFPolyline>().get());
  EXPECT_EQ(PC->GetStartWidth(), 0);
  EXPECT_EQ(PC->GetMeshN(), 0);

  auto I = MakeEntity<TkvDXFInsert>();
  EXPECT_TRUE(SameBits(I->GetExtrusion(), DefaultExtrusion));
  EXPECT_EQ(I->GetCount(), 0);
  I->SetExtrusion({-0.0, 0, 1});
  auto IC = MakeEntity<TkvDXFInsert>();
  IC->AssignEntity(I.get());
  EXPECT_TRUE(SameBits(IC->GetExtrusion(), {-0.0, 0, 1}));
  I->SetExtrusion({0, 0, 1});
  IC->AssignEntity(I.get());
  EXPECT_TRUE(SameBits(IC->GetExtrusion(), DefaultExtrusion));

  // A block's offset, -0 included, and the link to its layout.
  auto B = MakeEntity<TkvDXFBlock>();
  EXPECT_TRUE(SameBits(B->GetOffset(), {0, 0, 0}));
  B->SetOffset({-0.0, 0, 0});
  auto BC = MakeEntity<TkvDXFBlock>();
  BC->AssignEntity(B.get());
  EXPECT_TRUE(SameBits(BC->GetOffset(), {-0.0, 0, 0}));
  B->SetOffset({0, 0, 0});
  BC->AssignEntity(B.get());
  EXPECT_TRUE(SameBits(BC->GetOffset(), {0, 0, 0}));
  B->SetLayout(I.get());
  EXPECT_EQ(B->GetLayout(), I.get());
  B->SetLayout(nullptr);
  EXPECT_EQ(B->GetLayout(), nullptr);

  auto T = MakeEntity<TkvDXFText>();
  EXPECT_FALSE(T->HasPoint1());
  T->SetPoint1({4, 5, 6});
  auto TC = MakeEntity<TkvDXFText>();
  TC->AssignEntity(T.get());
  ASSERT_TRUE(TC->HasPoint1());
  EXPECT_TRUE(SameBits(TC->GetPoint1(), {4, 5, 6}));
}
