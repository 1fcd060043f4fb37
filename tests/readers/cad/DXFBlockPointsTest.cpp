// The points of a block's curves made once a walk for all its inserts: the picture is the one
// drawn when every insert makes them again, whatever room is left for them, and a walk after a
// curve changed draws the new curve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderFrameSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Circle.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

// Block "B" holds a square (fewer points than box corners), a bulged outline (more), one with a
// width (drawn as a band), a circle and an arc; it is inserted turned, at scales that draw its
// curves whole and at scales that leave each a pixel.
std::string BlockDrawing(int AInserts, double ARadius) {
  std::string T;
  auto G = [&T](int C, const std::string& V) { T += std::to_string(C) + "\n" + V + "\n"; };
  auto N = [](double V) { return std::to_string(V); };
  G(0, "SECTION"), G(2, "BLOCKS");
  G(0, "BLOCK"), G(8, "0"), G(2, "B"), G(70, "0"), G(10, "0"), G(20, "0"), G(30, "0"), G(3, "B");
  G(0, "LWPOLYLINE"), G(8, "0"), G(90, "4"), G(70, "1");
  G(10, "0"), G(20, "0"), G(10, "1"), G(20, "0"), G(10, "1"), G(20, "1"), G(10, "0"), G(20, "1");
  G(0, "LWPOLYLINE"), G(8, "0"), G(62, "1"), G(90, "5"), G(70, "1");
  for (int I = 0; I < 5; ++I)
    G(10, N(I * 0.9)), G(20, N(3 + (I % 2) * 0.8)), G(42, N(I % 2 ? 0.7 : -0.3));
  G(0, "LWPOLYLINE"), G(8, "0"), G(62, "3"), G(90, "3"), G(70, "0"), G(43, "0.3");
  G(10, "0"), G(20, "5"), G(42, "0.5"), G(10, "2"), G(20, "6"), G(10, "4"), G(20, "5");
  G(0, "CIRCLE"), G(8, "0"), G(62, "5"), G(10, "2"), G(20, "2"), G(30, "0"), G(40, N(ARadius));
  G(0, "ARC"), G(8, "0"), G(10, "1"), G(20, "1"), G(30, "0"), G(40, "2"), G(50, "30");
  G(51, "250");
  G(0, "ENDBLK"), G(8, "0");
  G(0, "ENDSEC");
  G(0, "SECTION"), G(2, "ENTITIES");
  for (int K = 0; K < AInserts; ++K) {
    const double S = K % 3 == 0 ? 0.02 : 0.6 + (K % 5) * 0.3;
    G(0, "INSERT"), G(8, "0"), G(2, "B"), G(10, N((K % 16) * 9.0)), G(20, N((K / 16) * 9.0));
    G(30, "0"), G(41, N(S)), G(42, N(S)), G(50, N(K * 13 % 360));
  }
  G(0, "ENDSEC"), G(0, "EOF");
  return T;
}

std::unique_ptr<TkvCADdxfImage> Load(const std::string& AText) {
  auto P = NewCADImage<TkvCADdxfImage>();
  TStringStream S(AText);
  P->LoadFromStream(S);
  return P;
}

std::string Pixels(TkvCADImage& P) {
  P.ForgetKeptDraw();
  return kvtest::DrawnBytes(P, 640, 480, {0, 0, 640, 480});
}

} // namespace

TEST(DXFBlockPoints, KeptPointsDrawThePictureOfPointsMadeEachTime) {
  auto P = Load(BlockDrawing(160, 1.2));
  P->SetBlockPointsRoom(0);
  const std::string Want = Pixels(*P);
  // Room for every curve, for the square alone (5 points), and for none of them after the first.
  for (const int32_t Room : {1 << 16, 5, 1}) {
    SCOPED_TRACE(Room);
    P->SetBlockPointsRoom(Room);
    EXPECT_TRUE(Pixels(*P) == Want);
  }
}

TEST(DXFBlockPoints, AWalkAfterACurveChangedDrawsTheChange) {
  auto P = Load(BlockDrawing(160, 1.2));
  const std::string Before = Pixels(*P);
  auto* Circle = dynamic_cast<TkvDXFCircle*>(P->GetConverter()->BlockByName("B")->GetEntity(3));
  ASSERT_NE(Circle, nullptr);
  Circle->SetRadius(0.7);
  P->GetConverter()->Loads(Circle);
  ASSERT_TRUE(Circle->PointsDropped());
  const std::string After = Pixels(*P);
  EXPECT_FALSE(After == Before);
  EXPECT_TRUE(After == Pixels(*Load(BlockDrawing(160, 0.7))));
}

TEST(DXFBlockPoints, BoxPointsOfMadePointsAreTheEntitysOwn) {
  auto P = Load(BlockDrawing(1, 1.2));
  auto* Block = P->GetConverter()->BlockByName("B");
  ASSERT_NE(Block, nullptr);
  int32_t Polylines = 0;
  for (int32_t I = 0; I < Block->GetCount(); ++I) {
    const auto* Poly = dynamic_cast<const TkvCADBasePolyline*>(Block->GetEntity(I));
    if (!Poly || !Poly->PointsDropped()) continue;
    ++Polylines;
    TFPointList Made;
    ASSERT_TRUE(Poly->MakeLetGoPoints(Made));
    for (const bool Full : {false, true}) {
      SCOPED_TRACE(std::to_string(I) + (Full ? " full" : " corners"));
      std::vector<TFPoint> Own, OfMade;
      const bool OwnReady = Poly->GetBoxPoints([&](const TFPoint& Q) { Own.push_back(Q); }, Full);
      const bool MadeReady = Poly->GetBoxPointsOfMade(
          Made, Poly->CountPointsToMake(), [&](const TFPoint& Q) { OfMade.push_back(Q); }, Full);
      EXPECT_EQ(MadeReady, OwnReady);
      ASSERT_EQ(OfMade.size(), Own.size());
      for (size_t K = 0; K < Own.size(); ++K)
        EXPECT_TRUE(IsEqualFPoints(OfMade[K], Own[K], 0)) << K;
    }
  }
  // The square, the bulged outline, the band, the circle and the arc.
  EXPECT_EQ(Polylines, 5);
}
