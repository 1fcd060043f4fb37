// Images drawn into four destination points: a parallelogram as three points, any other
// quadrilateral in perspective; bitmaps, metafiles and metafile enumeration.
#include "GDIPlusTestCanvas.h"

#include <gtest/gtest.h>
#include <vector>

using gdiptest::TCanvas;

namespace {
constexpr uint32_t Red = 0xFFFF0000, Blue = 0xFF0000FF, Green = 0xFF00FF00, Yellow = 0xFFFFFF00,
                   OpaqueWhite = 0xFFFFFFFF;

// 20 x 20: red on the left, blue on the right of the upper half; green and yellow below.
std::vector<uint32_t> Quarters() {
  std::vector<uint32_t> P(400);
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < 20; ++X)
      P[size_t(Y) * 20 + X] = Y < 10 ? (X < 10 ? Red : Blue) : (X < 10 ? Green : Yellow);
  return P;
}

int Differences(TCanvas& A, TCanvas& B, int Size) {
  int N = 0;
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X)
      N += A.At(X, Y) != B.At(X, Y);
  return N;
}

bool PlayAll(int32_t Type, uint32_t Flags, uint32_t Size, const uint8_t* Data, void* M) {
  static_cast<TkvGDIPlusMetaFile*>(M)->PlayRecord(Type, Flags, Size, Data);
  return true;
}
} // namespace

TEST(GDIPlusQuad, ParallelogramOfFourPointsIsThatOfThree) {
  auto Pixels = Quarters();
  TkvGDIPlusBitmap Bmp(20, 20, 80, PixelFormat32bppARGB, reinterpret_cast<uint8_t*>(Pixels.data()));
  auto M = gdiptest::MetafileScene();
  TkvGDIPlusMetaFile Meta(M.get(), false);
  for (TkvGDIPlusImage* Image :
       {static_cast<TkvGDIPlusImage*>(&Bmp), static_cast<TkvGDIPlusImage*>(&Meta)}) {
    TCanvas Three(64), Four(64);
    const TkvGPoint P[4] = {{10, 4}, {50, 14}, {4, 40}, {44, 50}};
    ASSERT_EQ(Three.G->DrawImage(Image, P, 3), Ok);
    ASSERT_EQ(Four.G->DrawImage(Image, P, 4), Ok);
    EXPECT_EQ(Differences(Three, Four, 64), 0);
    EXPECT_NE(Four.At(27, 27), OpaqueWhite);
  }
  // Two or five points are refused, as are missing points.
  TCanvas C(16);
  const TkvGPoint P[5] = {};
  EXPECT_EQ(C.G->DrawImage(&Bmp, P, 2), InvalidParameter);
  EXPECT_EQ(C.G->DrawImage(&Bmp, P, 5), InvalidParameter);
  EXPECT_EQ(C.G->DrawImage(&Bmp, static_cast<const TkvGPoint*>(nullptr), 4), InvalidParameter);
}

TEST(GDIPlusQuad, TrapezoidIsAPerspectiveView) {
  auto Pixels = Quarters();
  TkvGDIPlusBitmap Bmp(20, 20, 80, PixelFormat32bppARGB, reinterpret_cast<uint8_t*>(Pixels.data()));
  TCanvas C(64);
  // Narrow at the top, wide at the bottom. The diagonals cross at (30, 20): the middle of the
  // picture lies there, not halfway down, as a plane seen in perspective.
  const TkvGPoint P[4] = {{20, 10}, {40, 10}, {0, 50}, {60, 50}};
  ASSERT_EQ(C.G->DrawImage(&Bmp, P, 4), Ok);
  EXPECT_EQ(C.At(22, 12), Red);
  EXPECT_EQ(C.At(38, 12), Blue);
  EXPECT_EQ(C.At(26, 17), Red);
  EXPECT_EQ(C.At(26, 23), Green);
  EXPECT_EQ(C.At(34, 23), Yellow);
  EXPECT_EQ(C.At(2, 48), Green);
  EXPECT_EQ(C.At(57, 48), Yellow);
  // Outside the edges nothing is drawn.
  EXPECT_EQ(C.At(15, 12), OpaqueWhite);
  EXPECT_EQ(C.At(45, 12), OpaqueWhite);
  EXPECT_EQ(C.At(30, 8), OpaqueWhite);
  EXPECT_EQ(C.At(30, 52), OpaqueWhite);

  // A source rectangle: the right half alone, mirrored by its negative width, fills the shape.
  TCanvas D(64);
  ASSERT_EQ(D.G->DrawImage(&Bmp, P, 4, 20, 0, -10, 20, nullptr), Ok);
  EXPECT_EQ(D.At(22, 12), Blue);
  EXPECT_EQ(D.At(38, 12), Blue);
  EXPECT_EQ(D.At(2, 48), Yellow);
}

TEST(GDIPlusQuad, MetafileIntoAQuadrilateralAndEnumerated) {
  auto M = gdiptest::MetafileScene();
  TkvGDIPlusMetaFile Meta(M.get(), false);
  // The lower-right corner pulled in: the picture (40 by 30) looks tilted away there. Its blue
  // rectangle and magenta square lie near the upper-left corner, grown.
  const TkvGPoint P[4] = {{0, 0}, {60, 0}, {0, 45}, {40, 30}};
  TCanvas C(64);
  ASSERT_EQ(C.G->DrawImage(&Meta, P, 4), Ok);
  EXPECT_EQ(C.At(10, 8), Blue);
  EXPECT_EQ(C.At(18, 18), 0xFFFF00FFu);
  EXPECT_EQ(C.At(2, 2), OpaqueWhite);
  EXPECT_EQ(C.At(50, 10), OpaqueWhite);
  EXPECT_EQ(C.At(60, 60), OpaqueWhite);
  // Enumerating with the same four points draws the records played, the same pixels.
  TCanvas E(64);
  E.G->SetCallBackData(&Meta);
  ASSERT_EQ(E.G->EnumerateMetaFile(&Meta, P, 4, PlayAll), Ok);
  EXPECT_EQ(Differences(C, E, 64), 0);
}
