#include <gtest/gtest.h>

#include <vector>

#include "model/DXFEntity.h"
#include "render/kvSelection.h"

namespace {

// Entities are only compared by address here.
TkvDXFEntity* Ent(int I) {
  static int Slots[4];
  return reinterpret_cast<TkvDXFEntity*>(&Slots[I]);
}

TSnapData* NewRecord(TkvSnapMatrix& M, TkvDXFEntity* E) {
  TSnapData* D = M.CreateNewData();
  *D = TSnapData{};
  D->Entity = E;
  return D;
}

} // namespace

TEST(SnapMatrix, ResizeNeverBelowOneCell) {
  TkvSnapMatrix M;
  EXPECT_EQ(M.GetColsCount(), 1);
  M.Resize(0, -3);
  EXPECT_EQ(M.GetColsCount(), 1);
  EXPECT_EQ(M.GetRowsCount(), 1);
  M.Resize(4, 3);
  EXPECT_TRUE(M.IsCellValid(3, 2));
  EXPECT_FALSE(M.IsCellValid(4, 0));
  EXPECT_FALSE(M.IsCellValid(0, -1));
  EXPECT_EQ(M.GetCell(4, 0), nullptr);
  M.SetCell(-1, 0, NewRecord(M, Ent(0))); // outside: nothing
  EXPECT_EQ(M.ReleaseCell(9, 9), nullptr);
}

TEST(SnapMatrix, SetCellRecordsTheIntersectedEntity) {
  TkvSnapMatrix M;
  M.Resize(5, 5);
  TSnapData* A = NewRecord(M, Ent(0));
  M.SetCell(1, 1, A);
  EXPECT_EQ(A->EntityIntersected, nullptr);
  // Over another entity's record: that entity becomes the intersected one.
  TSnapData* B = NewRecord(M, Ent(1));
  M.SetCell(1, 1, B);
  EXPECT_EQ(M.GetCell(1, 1), B);
  EXPECT_EQ(B->EntityIntersected, Ent(0));
  // Over a record of the same entity: its intersected entity is carried over.
  TSnapData* C = NewRecord(M, Ent(1));
  M.SetCell(1, 1, C);
  EXPECT_EQ(C->EntityIntersected, Ent(0));
  // A record that names its intersected entity keeps it.
  TSnapData* D = NewRecord(M, Ent(2));
  D->EntityIntersected = Ent(3);
  M.SetCell(1, 1, D);
  EXPECT_EQ(D->EntityIntersected, Ent(3));
}

TEST(SnapMatrix, IndexOfAndRemove) {
  TkvSnapMatrix M;
  M.Resize(3, 4);
  TSnapData* A = NewRecord(M, Ent(0));
  TSnapData* Absent = NewRecord(M, Ent(1));
  M.SetCell(2, 1, A);
  M.SetCell(2, 3, A);
  EXPECT_EQ(M.IndexOf(A), (TPoint{2, 1})); // first in storage order (column by column)
  EXPECT_EQ(M.IndexOf(Absent), (TPoint{-1, -1}));
  EXPECT_EQ(M.IndexOf(nullptr), (TPoint{-1, -1}));
  EXPECT_EQ(M.RemoveData(A), (TPoint{2, 1}));
  EXPECT_EQ(M.GetCell(2, 1), nullptr);
  EXPECT_EQ(M.IndexOf(A), (TPoint{2, 3}));
  EXPECT_EQ(M.ReleaseCell(2, 3), A);
  EXPECT_EQ(M.GetCell(2, 3), nullptr);
}

TEST(SnapMatrix, ClearRectInAnyOrderAndOffTheGrid) {
  struct TCase {
    TRect R;
    int Left; // cells left set of the 4 x 4 grid
  };
  const std::vector<TCase> Cases = {
      {{1, 1, 2, 2}, 12},    // bounds included: 2 x 2 cells
      {{2, 2, 1, 1}, 12},    // reversed
      {{-5, -5, 0, 10}, 12}, // off the grid on three sides: column 0
      {{10, 10, 20, 20}, 16},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Left);
    TkvSnapMatrix M;
    M.Resize(4, 4);
    TSnapData* D = NewRecord(M, Ent(0));
    for (int C = 0; C < 4; ++C)
      for (int R = 0; R < 4; ++R)
        M.SetCell(C, R, D);
    M.ClearRect(T.R);
    int Left = 0;
    for (int C = 0; C < 4; ++C)
      for (int R = 0; R < 4; ++R)
        Left += M.GetCell(C, R) != nullptr;
    EXPECT_EQ(Left, T.Left);
  }
}

TEST(SnapMatrix, RecordsKeepTheirAddressesAcrossBlocks) {
  TkvSnapMatrix M;
  M.Resize(2, 2);
  std::vector<TSnapData*> First;
  for (int I = 0; I < TkvSnapMatrix::BlockSize + 2; ++I)
    First.push_back(NewRecord(M, Ent(0)));
  EXPECT_EQ(M.GetCount(), TkvSnapMatrix::BlockSize + 2);
  First[0]->CADPoint = {1, 2, 3};
  M.SetCell(0, 0, First[TkvSnapMatrix::BlockSize - 1]);
  M.SetCell(1, 1, First[TkvSnapMatrix::BlockSize + 1]);
  // The second block did not move the first.
  EXPECT_EQ(First[0]->CADPoint.Y, 2);
  EXPECT_EQ(First[1] - First[0], 1);
  EXPECT_EQ(M.GetCell(0, 0), First[TkvSnapMatrix::BlockSize - 1]);
  // After Clear the pool hands the same records out again, in the same order.
  M.Clear();
  EXPECT_EQ(M.GetCell(1, 1), nullptr);
  EXPECT_EQ(M.CreateNewData(), First[0]);
  for (int I = 1; I < TkvSnapMatrix::BlockSize; ++I)
    M.CreateNewData();
  EXPECT_EQ(M.CreateNewData(), First[TkvSnapMatrix::BlockSize]);
}
