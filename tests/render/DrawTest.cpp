#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RenderTestSupport.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Circle.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Vertex.h"
#include "platform/Metafile.h"

namespace {

// The pixels of a canvas as colours.
std::vector<TColor> PixelsOf(const TDC& C) {
  std::vector<TColor> P;
  for (int32_t Y = 0; Y < C.GetHeight(); ++Y)
    for (int32_t X = 0; X < C.GetWidth(); ++X)
      P.push_back(C.GetPixel(X, Y) & 0xFFFFFF);
  return P;
}

TPicturePtr PictureWithCross() {
  TPicturePtr P = NewPicture();
  AddLine(*P, {0, 0, 0}, {100, 100, 0});
  AddLine(*P, {0, 100, 0}, {100, 0, 0});
  AddLine(*P, {0, 50, 0}, {100, 50, 0});
  return P;
}

} // namespace

TEST(Draw, NothingWithoutALayout) {
  TPicturePtr P = NewPicture();
  P->SetCurrentLayout(nullptr);
  auto C = NewCanvas(40, 40);
  C->FillRect({0, 0, 40, 40}, TBrushSpec::Solid(0x123456));
  P->Draw(*C, {0, 0, 40, 40});
  EXPECT_EQ(C->GetPixel(20, 20) & 0xFFFFFF, 0x123456u); // not even the background
}

TEST(Draw, LinesReachTheCanvasAndTheStateComesBack) {
  TPicturePtr P = PictureWithCross();
  P->SetDefaultColor(0x0000FF);
  auto C = NewCanvas(120, 120);
  TPenSpec Pen;
  Pen.Color = 0x00FF00;
  C->SetPen(Pen);
  P->Draw(*C, {0, 0, 120, 120});
  EXPECT_GT(CountInked(*C), 200);
  EXPECT_EQ(C->GetPen().Color, 0x00FF00u);
  EXPECT_EQ(P->GetCanvas(), nullptr);
  // The horizontal line crosses the middle in the entity's (default) colour.
  EXPECT_EQ(C->GetPixel(60, 60) & 0xFFFFFF, 0x0000FFu);
}

TEST(Draw, TinyEntitiesArePixelsOnEveryDraw) {
  TPicturePtr P = NewPicture();
  AddLine(*P, {0, 0, 0}, {1000, 1000, 0});
  AddLine(*P, {500, 500, 0}, {500.01, 500.01, 0});
  AddLine(*P, {500, 500, 0}, {500.02, 500.02, 0}); // same pixel, same colour: no second pixel
  int Pixels = 0;
  P->SetExpPixel([&](const TPoint&, TColor) { ++Pixels; });
  auto C = NewCanvas(100, 100);
  P->Draw(*C, {0, 0, 100, 100});
  EXPECT_EQ(Pixels, 1);
  P->Draw(*C, {0, 0, 100, 100});
  EXPECT_EQ(Pixels, 2); // the second draw does not remember the first one's last pixel
}

TEST(Draw, ExportWalkReportsEveryEntity) {
  TPicturePtr P = PictureWithCross();
  AddLine(*P, {5000, 5000, 0}, {5001, 5001, 0});
  int Progress = 0, Lines = 0;
  P->SetIsIterator(true);
  P->SetExpProgress([&] { ++Progress; });
  P->SetExpPolyline([&](const TPoint*, int32_t) { ++Lines; });
  P->SetExpPixel([](const TPoint&, TColor) {});
  P->SetClippingRect(nullptr);
  P->DrawRectInt({0, 0, 100, 100}, -1);
  EXPECT_EQ(Progress, 4);
  EXPECT_GE(Lines, 3);
}

TEST(Draw, DrawRectTakesCornersInAnyOrder) {
  TPicturePtr P = PictureWithCross();
  auto A = NewCanvas(80, 80), B = NewCanvas(80, 80);
  P->DrawRect(*A, {10, 90, 0, 90, 10, 0}, {0, 0, 80, 80});
  P->DrawRect(*B, {90, 10, 0, 10, 90, 0}, {0, 0, 80, 80});
  EXPECT_GT(CountInked(*A), 50);
  EXPECT_EQ(PixelsOf(*A), PixelsOf(*B));
}

TEST(Draw, AMetafilePlaysBackAsTheDirectDraw) {
  TPicturePtr P = PictureWithCross();
  TScreenMetricsScope Screen({{1000, 1000}, {250, 250}});
  auto Direct = NewCanvas(200, 200);
  P->Draw(*Direct, {0, 0, 200, 200});
  // 200 pixels of 0.25 mm.
  auto M = P->ExportToMetafile(5000, 5000);
  auto Played = NewCanvas(200, 200);
  M->Draw(*Played, {0, 0, 200, 200});
  EXPECT_GT(CountInked(*Direct), 300);
  EXPECT_EQ(PixelsOf(*Direct), PixelsOf(*Played));
}

TEST(Draw, TheEllipseRouteStaysOutOfExports) {
  TPicturePtr P = NewPicture();
  auto Circle = MakeEntity<TkvDXFCircle>();
  Circle->SetPoint({50, 50, 0});
  Circle->SetRadius(40);
  P->GetConverter()->Loads(AddChild(P->GetConverter()->GetModelSpaceBlock(), std::move(Circle)));
  P->GetExtents();
  P->SetUseWinEllipse(true);
  // On the screen the platform's ellipse draws it.
  auto C = NewCanvas(100, 100);
  P->Draw(*C, {0, 0, 100, 100});
  EXPECT_GT(CountInked(*C), 150);
  // Exports receive the tessellation, never an arc the exporters do not take.
  int Polylines = 0, Arcs = 0;
  P->SetIsIterator(true);
  P->SetExpPolyline([&](const TPoint*, int32_t N) { Polylines += N > 8; });
  P->SetExpPolyPolyline([&](const TPoint*, const int32_t*, int32_t) { ++Polylines; });
  P->SetExpArc(
      [&](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { ++Arcs; });
  P->SetExpPixel([](const TPoint&, TColor) {});
  P->DrawRectInt({0, 0, 100, 100}, -1);
  EXPECT_GE(Polylines, 1);
  EXPECT_EQ(Arcs, 0);
}

// A wide ring of two half circles, small on the screen: its many thin pieces fill the band and
// leave no ink inside the hole or outside the rim.
TEST(Draw, WideArcsFillTheirBandAndNothingElse) {
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(true);
  auto L = MakeEntity<TkvDXFLWPolyline>();
  L->SetGlobalWidth(0.5);
  L->SetClosed(true);
  for (const TFPoint& At : {TFPoint{-1, 0, 0}, TFPoint{1, 0, 0}}) {
    auto* X = NewEntity<TkvDXFVertex>();
    X->SetPoint(At);
    X->SetBulge(1);
    ASSERT_TRUE(L->InsertEntity(L->VertexCount(), TkvEntityPtr<>(X)));
  }
  P->GetConverter()->Loads(AddChild(P->GetConverter()->GetModelSpaceBlock(), std::move(L)));
  P->GetExtents();
  auto C = NewCanvas(48, 48);
  // 16 pixels a unit: the band runs from radius 12 to 20 about the centre.
  P->SetCustomDraw(false);
  P->SetDrawMatrix(MultiplyMatrices(MakeScaleMatrix(16, -16, 1), MakeTranslationMatrix(24, 24, 0)));
  P->Draw(*C, {0, 0, 48, 48});
  const TPoint Ce = P->GetPoint({0, 0, 0});
  int Inked = 0, Stray = 0;
  for (int32_t Y = 0; Y < 48; ++Y)
    for (int32_t X = 0; X < 48; ++X) {
      if ((C->GetPixel(X, Y) & 0xFFFFFF) == 0xFFFFFF) continue;
      ++Inked;
      const double R = std::hypot(X + 0.5 - Ce.X, Y + 0.5 - Ce.Y);
      if (R < 11 || R > 21) ++Stray;
    }
  EXPECT_GT(Inked, 700); // the band is about 800 pixels
  EXPECT_EQ(Stray, 0);
}

TEST(Draw, WidePolylinesFillEveryPieceAndJoin) {
  // Straight, bulged both ways and straight again: the pieces' quads turn different ways round,
  // and the screen fills them all at once.
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(true);
  auto L = MakeEntity<TkvDXFLWPolyline>();
  L->SetGlobalWidth(6);
  const struct {
    TFPoint At;
    double Bulge;
  } Vertexes[] = {{{0, 50, 0}, 0},
                  {{25, 50, 0}, 0.8},
                  {{50, 50, 0}, -0.8},
                  {{75, 50, 0}, 0},
                  {{100, 20, 0}, 0}};
  for (const auto& V : Vertexes) {
    auto* X = NewEntity<TkvDXFVertex>();
    X->SetPoint(V.At);
    X->SetBulge(V.Bulge);
    ASSERT_TRUE(L->InsertEntity(L->VertexCount(), TkvEntityPtr<>(X)));
  }
  TkvDXFLWPolyline* Raw = AddChild(P->GetConverter()->GetModelSpaceBlock(), std::move(L));
  P->GetConverter()->Loads(Raw);
  P->GetExtents();
  auto C = NewCanvas(100, 100);
  P->Draw(*C, {0, 0, 100, 100});
  SaveForLooking(*C, "wide_polyline");
  const TFPointList& Path = Raw->GetPolyPoints();
  ASSERT_GT(Path.GetCount(), 10);
  for (int32_t I = 0; I + 1 < Path.GetCount(); ++I) {
    const TFPoint M{(Path[I].X + Path[I + 1].X) / 2, (Path[I].Y + Path[I + 1].Y) / 2, 0};
    for (const TFPoint& Q : {Path[I], M}) {
      const TPoint S = P->GetPoint(Q);
      EXPECT_NE(C->GetPixel(S.X, S.Y) & 0xFFFFFF, 0xFFFFFFu) << I << ": " << S.X << "," << S.Y;
    }
  }
}
