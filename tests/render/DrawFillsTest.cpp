#include <gtest/gtest.h>

#include <vector>

#include "RenderTestSupport.h"
#include "model/DXFConv.h"
#include "model/entities/Fill.h"
#include "model/entities/Hatch.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/PolyPolygonWipeout.h"
#include "platform/Picture.h"

namespace {

void AddSquare(TF2DPointList& L, double A, double B) {
  L.AppendArray({{A, A}, {B, A}, {B, B}, {A, B}, {A, A}});
}

void AddSquarePath(TkvCADCurvePolygon& AHatch, double A, double B) {
  Tkv2DBoundaryList* P = AHatch.AddBoundaryList(1);
  const TF2DPoint C[] = {{A, A}, {B, A}, {B, B}, {A, B}};
  for (int I = 0; I < 4; ++I) {
    auto* L = P->AddNew<Tkv2DLine>();
    L->SetStartPoint(C[I]);
    L->SetEndPoint(C[(I + 1) % 4]);
  }
}

TkvColorCAD Index(uint32_t I) {
  return {acIndexColor, I, ""};
}

// A picture of one 0..100 square region drawn into 100 x 100 pixels.
struct TFixture {
  TPicturePtr P = NewPicture();
  std::unique_ptr<TDC> C = NewCanvas(100, 100);
  TFixture() { P->SetIsWithoutBorder(true); }
  void Draw() { P->Draw(*C, {0, 0, 100, 100}); }
  TColor At(int32_t X, int32_t Y) const { return C->GetPixel(X, Y) & 0xFFFFFF; }
};

TkvCADGradientPolygon* AddGradient(TkvCADImage& P, TkvGradientType AType) {
  auto G = MakeEntity<TkvCADGradientPolygon>();
  AddSquare(G->AddBoundary(), 0, 100);
  G->SetGradientType(AType);
  G->SetGradientColorCAD(0, Index(1)); // red
  G->SetGradientColorCAD(1, Index(5)); // blue
  return AddLoaded(P, std::move(G));
}

} // namespace

TEST(DrawFills, NestedBoundariesMakeHoles) {
  for (bool VectorLayer : {true, false}) {
    TFixture F;
    F.P->SetLibraryGDIPlusExists(VectorLayer);
    auto PP = MakeEntity<TkvCADPolyPolygon>();
    AddSquare(PP->AddBoundary(), 0, 100);
    AddSquare(PP->AddBoundary(), 30, 70);
    AddLoaded(*F.P, std::move(PP));
    F.Draw();
    EXPECT_EQ(F.At(50, 50), 0xFFFFFFu) << VectorLayer; // the hole
    EXPECT_EQ(F.At(15, 50), 0x000000u) << VectorLayer;
    EXPECT_EQ(F.At(85, 85), 0x000000u) << VectorLayer;
  }
}

TEST(DrawFills, StemsOnHalfPixelsKeepTheirWidth) {
  // The frame mapping puts unit coordinates on half pixels; a stem one unit wide keeps one pixel
  // of width whichever column it starts at, as thin glyph outlines need.
  const int32_t Stems[] = {10, 13, 16, 19, 22, 25};
  for (bool VectorLayer : {true, false}) {
    TFixture F;
    F.P->SetLibraryGDIPlusExists(VectorLayer);
    auto PP = MakeEntity<TkvCADPolyPolygon>();
    for (int32_t X : Stems)
      PP->AddBoundary().AppendArray(
          {{double(X), 10}, {X + 1.0, 10}, {X + 1.0, 30}, {double(X), 30}});
    AddLoaded(*F.P, std::move(PP));
    F.P->SetCustomDraw(false);
    F.P->SetDrawMatrix(
        MultiplyMatrices(MakeScaleMatrix(1, -1, 1), MakeTranslationMatrix(-0.5, 49.5, 0)));
    F.Draw();
    for (int32_t X : Stems) {
      int Rows = 0;
      for (int32_t Y = 0; Y < 100; ++Y)
        Rows += F.At(X, Y) == 0;
      EXPECT_EQ(Rows, 20) << X << " " << VectorLayer;
      EXPECT_EQ(F.At(X - 1, 30), 0xFFFFFFu) << X << " " << VectorLayer;
      EXPECT_EQ(F.At(X + 1, 30), 0xFFFFFFu) << X << " " << VectorLayer;
    }
  }
}

TEST(DrawFills, HatchFillStyles) {
  struct {
    TkvFillStyle Style;
    bool Inked;
  } Rows[] = {{fsClear, false}, {fsCross, true}};
  for (const auto& R : Rows) {
    TFixture F;
    auto H = MakeEntity<TkvCADHatch>();
    AddSquarePath(*H, 0, 100);
    H->SetFillStyle(R.Style);
    H->SetColorCAD(Index(1));
    AddLoaded(*F.P, std::move(H));
    F.Draw();
    if (R.Inked) SaveForLooking(*F.C, "hatch_cross");
    int Red = 0, Other = 0;
    for (int32_t Y = 0; Y < 100; ++Y)
      for (int32_t X = 0; X < 100; ++X) {
        const TColor Px = F.At(X, Y);
        if (Px == 0x0000FF)
          ++Red;
        else if (Px != 0xFFFFFF)
          ++Other;
      }
    EXPECT_EQ(Other, 0) << int(R.Style);
    if (!R.Inked) {
      EXPECT_EQ(Red, 0);
      continue;
    }
    // A cross-hatch brush: lines in the entity's colour with the paper between them.
    EXPECT_GT(Red, 1000);
    EXPECT_LT(Red, 5000);
  }
}

TEST(DrawFills, InvertedCylinderShowsTheSecondColourAtTheEdges) {
  TFixture F;
  AddGradient(*F.P, gtInvCylinder);
  F.Draw();
  SaveForLooking(*F.C, "gradient_inverted_cylinder");
  auto Blue = [](TColor C) { return int((C >> 16) & 0xFF); };
  auto Red = [](TColor C) { return int(C & 0xFF); };
  EXPECT_GT(Blue(F.At(1, 50)), 200);
  EXPECT_LT(Red(F.At(1, 50)), 50);
  EXPECT_GT(Blue(F.At(98, 50)), 200);
  EXPECT_GT(Red(F.At(50, 50)), 200); // the middle band
  EXPECT_LT(Blue(F.At(50, 50)), 50);
}

TEST(DrawFills, ExportsReceiveAGradientAsAPlainFillInItsFirstColour) {
  TPicturePtr P = NewPicture();
  AddGradient(*P, gtLinear);
  std::vector<TColor> Brushes;
  int Polygons = 0, Regions = 0;
  P->SetIsIterator(true);
  P->SetExpSetColor([&](TColor C, TkvColorType T) {
    if (T == ctBrush) Brushes.push_back(C);
  });
  P->SetExpPolygon([&](const TPoint*, int32_t N) { Polygons += N >= 4; });
  P->SetExpPolyline([](const TPoint*, int32_t) {});
  P->SetExpFillRgn([&](const TRect*, int32_t) { ++Regions; });
  P->DrawRectInt({0, 0, 100, 100}, -1);
  EXPECT_EQ(Polygons, 1);
  EXPECT_EQ(Regions, 0);
  ASSERT_FALSE(Brushes.empty());
  EXPECT_EQ(Brushes.back(), 0x0000FFu);
}

TEST(DrawFills, WipeoutsPaintTheBackgroundAndTheirFrameUnlessHidden) {
  for (bool Hide : {true, false}) {
    TFixture F;
    AddLine(*F.P, {0, 50, 0}, {100, 50, 0});
    AddLine(*F.P, {0, 0, 0}, {100, 100, 0});
    auto W = MakeEntity<TkvCADWipeout>();
    W->SetPoint({30, 30, 0});
    W->SetUVector({40, 0, 0});
    W->SetVVector({0, 40, 0});
    W->SetSize({1, 1, 1});
    W->SetClippingBoundaryType(1);
    W->AddPoint(-0.5, -0.5);
    W->AddPoint(0.5, 0.5);
    AddLoaded(*F.P, std::move(W));
    F.P->GetConverter()->SetHideWipeouts(Hide);
    F.Draw();
    if (!Hide) SaveForLooking(*F.C, "wipeout_with_frame");
    EXPECT_EQ(F.At(50, 50), 0xFFFFFFu) << Hide; // both lines crossed here
    EXPECT_EQ(F.At(10, 50), 0x000000u) << Hide;
    int FrameInk = 0;
    for (int32_t X = 35; X < 65; ++X)
      FrameInk += F.At(X, 30) != 0xFFFFFF || F.At(X, 70) != 0xFFFFFF;
    if (Hide)
      EXPECT_EQ(FrameInk, 0);
    else
      EXPECT_GT(FrameInk, 25);
  }
}

TEST(DrawFills, MPolygonFillsInItsFillColourAndOutlinesInItsOwn) {
  TFixture F;
  auto M = MakeEntity<TkvCADMPolygon>();
  AddSquarePath(*M, 0, 100);
  M->SetSolidFill(true);
  M->SetColorCAD(Index(5));  // blue outline
  M->SetFillColor(Index(1)); // red fill
  TkvCADMPolygon* Raw = AddLoaded(*F.P, std::move(M));
  F.Draw();
  SaveForLooking(*F.C, "mpolygon");
  EXPECT_EQ(F.At(50, 50), 0x0000FFu);
  EXPECT_EQ(F.At(0, 50), 0xFF0000u);
  EXPECT_EQ(Raw->GetColorCAD(), Index(5)); // the entity keeps its colour
}

TEST(DrawFills, TheDefaultColourSentinelFillsOpaque) {
  TPicturePtr P = NewPicture();
  P->SetDefaultColor(0x0000FF); // red
  for (TColor S : {ColorSentinelDefault, ColorSentinelByLayer, ColorSentinelByBlock})
    EXPECT_EQ(P->GetDrawModeColor(S), 0xFFFF0000u) << std::hex << S;
  EXPECT_EQ(P->GetDrawModeColor(0x7F00FF00), 0x8000FF00u); // a transparency is kept
}

namespace {

// A fill of the 0..100 square painted with AStyle (kept by the caller).
TkvCADFill* AddStyleFill(TkvCADImage& P, TkvCADStyleFill& AStyle, bool AUseBuffer = true) {
  auto Fill = MakeEntity<TkvCADFill>();
  AddSquarePath(*Fill, 0, 100);
  Fill->SetSolidFill(true);
  Fill->SetUseBuffer(AUseBuffer);
  Fill->SetStyleFill(&AStyle);
  return AddLoaded(P, std::move(Fill));
}

// Red to blue in percent of the box.
void RedToBlue(TkvCADStyleGradient& G, TFPoint A, TFPoint B) {
  G.SetUnits(sfObjectBoundingBox);
  G.SetX1(A.X);
  G.SetY1(A.Y);
  G.SetX2(B.X);
  G.SetY2(B.Y);
  G.AddStops(0x0000FF, 0);
  G.AddStops(0xFF0000, 1);
  G.CheckParams();
}

// A pattern of one diagonal, ten units square, on tiles of 50 x 50 from the origin.
void DiagonalPattern(TkvCADImage& P, TkvCADStylePattern& S) {
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint({0, 0, 0});
  L->SetPoint1({10, 10, 0});
  S.AddEntity(std::move(L));
  S.SetWidth(50);
  S.SetHeight(50);
  S.Loaded(P.GetConverter());
}

int RedOf(TColor C) {
  return int(C & 0xFF);
}
int BlueOf(TColor C) {
  return int((C >> 16) & 0xFF);
}

} // namespace

TEST(DrawFills, StyleGradients) {
  {
    // Coinciding ends: the box in the first stop colour.
    TFixture F;
    TkvCADStyleGradient G;
    G.SetLinear(true);
    RedToBlue(G, {50, 50, 0}, {50, 50, 0});
    AddStyleFill(*F.P, G);
    F.Draw();
    EXPECT_EQ(F.At(5, 5), 0x0000FFu);
    EXPECT_EQ(F.At(95, 95), 0x0000FFu);
  }
  {
    // Left to right, the end colours continuing beyond the ends.
    TFixture F;
    TkvCADStyleGradient G;
    G.SetLinear(true);
    RedToBlue(G, {20, 0, 0}, {80, 0, 0});
    AddStyleFill(*F.P, G);
    F.Draw();
    SaveForLooking(*F.C, "style_fill_linear");
    EXPECT_EQ(F.At(5, 50), 0x0000FFu);
    EXPECT_EQ(F.At(95, 50), 0xFF0000u);
    const TColor Mid = F.At(50, 50);
    EXPECT_GT(RedOf(Mid), 60);
    EXPECT_GT(BlueOf(Mid), 60);
  }
  {
    // Radial: the first stop in the centre, the last outside the circle.
    TFixture F;
    TkvCADStyleGradient G;
    G.SetLinear(false);
    RedToBlue(G, {50, 50, 0}, {50, 50, 0});
    G.SetR(40);
    AddStyleFill(*F.P, G);
    F.Draw();
    SaveForLooking(*F.C, "style_fill_radial");
    EXPECT_GT(RedOf(F.At(50, 50)), 200);
    EXPECT_LT(BlueOf(F.At(50, 50)), 60);
    EXPECT_EQ(F.At(2, 2), 0xFF0000u);
  }
}

TEST(DrawFills, StylePatternsTileTheArea) {
  for (bool Buffered : {true, false}) {
    TFixture F;
    TkvCADStylePattern S;
    DiagonalPattern(*F.P, S);
    AddStyleFill(*F.P, S, Buffered);
    F.Draw();
    if (Buffered) SaveForLooking(*F.C, "style_fill_pattern");
    // The 10-unit diagonal keeps its size from each 50-unit tile's corner: drawing (5, 5),
    // (55, 5) and (55, 55) lie on it, (25, 25) (the middle of a tile) and (40, 10) on none.
    auto InkNear = [&](int32_t X, int32_t Y) {
      for (int32_t DY = -1; DY <= 1; ++DY)
        for (int32_t DX = -1; DX <= 1; ++DX)
          if (F.At(X + DX, Y + DY) != 0xFFFFFF) return true;
      return false;
    };
    EXPECT_TRUE(InkNear(5, 95)) << Buffered;
    EXPECT_TRUE(InkNear(55, 95)) << Buffered;
    EXPECT_TRUE(InkNear(55, 45)) << Buffered;
    EXPECT_FALSE(InkNear(25, 75)) << Buffered;
    EXPECT_FALSE(InkNear(40, 90)) << Buffered;
  }
}

TEST(DrawFills, ExportsReceiveStyleFills) {
  // A gradient style as one plain fill in its first stop colour; a pattern as its entities.
  TkvCADStyleGradient G;
  G.SetLinear(true);
  RedToBlue(G, {0, 0, 0}, {100, 0, 0});
  for (bool Gradient : {true, false}) {
    TPicturePtr P = NewPicture();
    TkvCADStylePattern S; // its entities belong to P's document: gone before it
    if (Gradient) {
      AddStyleFill(*P, G);
    } else {
      DiagonalPattern(*P, S);
      AddStyleFill(*P, S);
    }
    std::vector<TColor> Brushes;
    int Polygons = 0, Lines = 0;
    P->SetIsIterator(true);
    P->SetExpSetColor([&](TColor C, TkvColorType T) {
      if (T == ctBrush) Brushes.push_back(C);
    });
    P->SetExpPolygon([&](const TPoint*, int32_t N) { Polygons += N >= 4; });
    P->SetExpPolyline([&](const TPoint*, int32_t) { ++Lines; });
    P->SetExpFillRgn([](const TRect*, int32_t) {});
    P->DrawRectInt({0, 0, 100, 100}, -1);
    if (Gradient) {
      EXPECT_EQ(Polygons, 1);
      ASSERT_FALSE(Brushes.empty());
      EXPECT_EQ(Brushes.back(), 0x0000FFu);
    } else {
      EXPECT_EQ(Polygons, 0);
      EXPECT_GE(Lines, 4); // one diagonal per tile
    }
  }
}

TEST(DrawFills, APatternHoldingAFillOfItselfEnds) {
  for (bool Buffered : {true, false}) {
    TFixture F;
    TkvCADStylePattern S;
    auto Inner = MakeEntity<TkvCADFill>();
    AddSquarePath(*Inner, 0, 10);
    Inner->SetSolidFill(true);
    Inner->SetUseBuffer(Buffered);
    Inner->SetStyleFill(&S);
    S.AddEntity(std::move(Inner));
    DiagonalPattern(*F.P, S);
    AddStyleFill(*F.P, S, Buffered);
    F.Draw();
    EXPECT_GT(CountInked(*F.C), 0) << Buffered;
  }
}

// With the renderer started, a fill becomes an image entity over its box: a metafile the
// picture records of the fill alone, which shows the fill where the fill is.
TEST(DrawFills, FillsBecomeImageEntitiesOfTheirBox) {
  TFixture F;
  auto Solid = MakeEntity<TkvCADFill>();
  AddSquarePath(*Solid, 0, 100);
  Solid->SetSolidFill(true);
  Solid->SetColorCAD(Index(1)); // red
  TkvCADFill* Fill = AddLoaded(*F.P, std::move(Solid));
  const auto Check = [&](TkvDXFEntity* AEntity) {
    auto* E = dynamic_cast<TkvDXFImageEnt*>(AEntity);
    ASSERT_NE(E, nullptr);
    const TFRect B = E->GetBox();
    EXPECT_NEAR(B.Left, 0, 1e-6);
    EXPECT_NEAR(B.Bottom, 0, 1e-6);
    EXPECT_NEAR(B.Right, 100, 1e-6);
    EXPECT_NEAR(B.Top, 100, 1e-6);
    ASSERT_NE(E->GetPicture(), nullptr);
    ASSERT_NE(E->GetPicture()->GetGraphic(), nullptr);
    auto C = NewCanvas(40, 40);
    E->GetPicture()->GetGraphic()->Draw(*C, {0, 0, 40, 40});
    for (const TPoint P : {TPoint{3, 3}, TPoint{20, 20}, TPoint{36, 36}})
      EXPECT_EQ(C->GetPixel(P.X, P.Y) & 0xFFFFFF, 0x0000FFu) << P.X << "," << P.Y;
  };
  TkvEntityPtr<TkvDXFImageEnt> E = Fill->ConvertToImageEnt(F.P->GetConverter());
  Check(E.get());
  // Exporters take the fill through its substitute group, which holds that image entity.
  ASSERT_TRUE(Fill->CreateGroup(F.P->GetConverter()));
  ASSERT_EQ(Fill->GetGroup()->GetCount(), 1);
  Check(Fill->GetGroup()->GetEntity(0));
}

// A fill reaching far beyond the device is made only in the rows the draw can show: the region
// of a polygon 400,000 rows tall holds the draw rectangle's rows, a pixel more each way.
TEST(DrawFills, FarOffAreasCostOnlyTheRowsDrawn) {
  TFixture F;
  F.P->SetDrawRect({0, 0, 16, 16});
  const TPoint Tall[] = {{0, -200000}, {40, 200000}, {-40, 200000}};
  const int32_t Three = 3;
  for (const TPolyFillMode Mode : {ALTERNATE, WINDING}) {
    const Region R = F.P->DeviceRegion(Tall, &Three, 1, Mode);
    ASSERT_FALSE(R.IsEmpty()) << Mode;
    ASSERT_GE(R.GetBox().Top, -1) << Mode;
    ASSERT_LE(R.GetBox().Bottom, 17) << Mode;
  }
  // Drawn, slanted sides reaching a billion pixels below the device fill the columns between
  // them, on the canvas and through the vector layer.
  for (bool VectorLayer : {true, false}) {
    TFixture D;
    D.P->SetLibraryGDIPlusExists(VectorLayer);
    auto PP = MakeEntity<TkvCADPolyPolygon>();
    PP->AddBoundary().AppendArray({{0, 50}, {50, 50}, {60, -1e9}, {-10, -1e9}});
    AddLoaded(*D.P, std::move(PP));
    D.P->SetCustomDraw(false);
    D.P->SetDrawMatrix(
        MultiplyMatrices(MakeScaleMatrix(1, -1, 1), MakeTranslationMatrix(-0.5, 49.5, 0)));
    D.Draw();
    for (int32_t Y : {0, 50, 99}) {
      EXPECT_EQ(D.At(25, Y), 0x000000u) << Y << " " << VectorLayer;
      EXPECT_EQ(D.At(75, Y), 0xFFFFFFu) << Y << " " << VectorLayer;
    }
  }
}
