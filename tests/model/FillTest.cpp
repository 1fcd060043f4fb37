/*
 * Checks gradient and pattern styles and the fill entity that renders them into bitmaps or an
 * image entity. Drawing goes through hooks: PaintTile and RecordMetafile replace the real drawer
 * and record what they were asked for in globals. RectFill and Pattern build the usual inputs. The
 * marker pixel in the corner of each painted tile lets the tests read tile positions back from the
 * finished bitmap.
 */
#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "foundation/kvLists.h"
#include "model/entities/Fill.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Line.h"
#include "platform/Bitmap.h"
#include "platform/Metafile.h"

namespace {

using TStops = std::vector<std::pair<int32_t, float>>;

// Reads the gradient's own stops, not those it gets through a reference.
TStops StopsOf(const TkvCADStyleGradient& G) {
  TStops R;
  for (const auto& S : G.GetOwnStops())
    R.push_back({S.Color, S.Offset});
  return R;
}

// A fill over the rectangle (X0, Y0)-(X1, Y1).
TkvEntityPtr<TkvCADFill> RectFill(double X0, double Y0, double X1, double Y1) {
  auto F = MakeEntity<TkvCADFill>();
  Tkv2DBoundaryList* P = F->AddBoundaryList(1);
  const TF2DPoint C[4] = {{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y1}};
  for (int I = 0; I < 4; ++I) {
    auto* L = P->AddNew<Tkv2DLine>();
    L->SetStartPoint(C[I]);
    // The modulo closes the outline: edge 3 ends at corner 0.
    L->SetEndPoint(C[(I + 1) % 4]);
  }
  // Called after the edges are in place, so that the fill is completed from the full outline.
  F->Loaded(nullptr);
  return F;
}

// The test drawer: tiles are painted one colour, metafiles carry the size asked for.
int GTiles = 0;
// The hooks are plain functions without state, so they report through globals; a test that counts
// tiles sets GTiles to 0 first.
TSize GMetafileSize;
constexpr TColor cTileColor = 0x0000FF, cMarker = 0x00FF00;

bool PaintTile(const std::vector<TkvDXFEntity*>& AEntities, const TFRect&, TkvCADImageClass, TColor,
               TBitmap& ABitmap) {
  ++GTiles;
  for (TkvDXFEntity* E : AEntities)
    EXPECT_EQ(E->GetOwner(), nullptr); // lent, never owned by the drawer
  // The whole tile, its top-left pixel marked so that phases can be told apart.
  for (int32_t Y = 0; Y < ABitmap.GetHeight(); ++Y)
    for (int32_t X = 0; X < ABitmap.GetWidth(); ++X)
      ABitmap.SetPixelColor(X, Y, X == 0 && Y == 0 ? cMarker : cTileColor);
  return true;
}

std::unique_ptr<TGraphic> RecordMetafile(TkvDXFEntity* AEntity, int32_t AWidth, int32_t AHeight) {
  // Buffering must be off while the fill is exported.
  EXPECT_FALSE(static_cast<TkvCADFill*>(AEntity)->GetUseBuffer());
  GMetafileSize = {AWidth, AHeight};
  // A small picture stands for the large one: the entity is scaled onto the box anyway.
  auto M = std::make_unique<TMetafile>();
  M->SetMMWidth(AWidth / 1000);
  M->SetMMHeight(AHeight / 1000);
  TMetafileCanvas C(*M);
  C.MoveToEx(0, 0);
  C.LineTo(10, 10);
  C.Finish();
  return M;
}

TkvFillPictureHooks TestDrawer() {
  TkvFillPictureHooks H;
  H.DrawTile = &PaintTile;
  H.ExportToMetafile = &RecordMetafile;
  return H;
}

std::unique_ptr<TkvCADStylePattern> Pattern(double AWidth, double AHeight) {
  auto P = std::make_unique<TkvCADStylePattern>();
  P->SetWidth(AWidth);
  P->SetHeight(AHeight);
  auto L = MakeEntity<TkvDXFLine>();
  // The diagonal reaches the far corner of the tile, so the content spans the pattern's full width
  // and height.
  L->SetPoint1({AWidth, AHeight, 0});
  P->AddEntity(std::move(L));
  P->Loaded(nullptr);
  return P;
}

} // namespace

TEST(StyleFill, StopsAreSortedScaledAndClosed) {
  struct {
    const char* Name;
    // In the first row 0.8 and 0.2 are fractions: they are sorted, multiplied by 100, and the end
    // colours are repeated at 0 and 100. In the second row 120 is clamped to 100, and the missing
    // start repeats colour 1. A single stop is not even scaled.
    TStops In, Out;
  } Rows[] = {
      {"fractions", {{1, 0.8f}, {2, 0.2f}}, {{2, 0}, {2, 20}, {1, 80}, {1, 100}}},
      {"percentages clamped", {{1, 30}, {2, 120}}, {{1, 0}, {1, 30}, {2, 100}}},
      {"already whole", {{1, 0}, {2, 100}}, {{1, 0}, {2, 100}}},
      {"one stop is left alone", {{1, 0.5f}}, {{1, 0.5f}}},
  };
  for (const auto& R : Rows) {
    TkvCADStyleGradient G;
    for (const auto& S : R.In)
      G.AddStops(S.first, S.second);
    G.CheckParams();
    EXPECT_EQ(StopsOf(G), R.Out) << R.Name;
  }
}

TEST(StyleFill, PositionColorsAndInheritedStops) {
  constexpr int32_t Red = 0x0000FF, Blue = 0xFF0000;
  TkvCADStyleGradient Radial;
  Radial.AddStops(Red, 0);
  Radial.AddStops(Blue, 100);
  TkvSingleList Pos;
  TkvIntegerList Colors;
  Radial.GetPositionColors(Pos, Colors);
  ASSERT_EQ(Colors.GetCount(), 2);
  // A radial gradient gives its colours in reverse: Blue, set at 100, comes first at position 0.
  // Positions run from 0 to 1 instead of 0 to 100.
  EXPECT_EQ(Colors[0], Blue);
  EXPECT_EQ(Colors[1], Red);
  EXPECT_FLOAT_EQ(Pos[0], 0);
  EXPECT_FLOAT_EQ(Pos[1], 1);

  TkvCADStyleGradient Linear;
  Linear.SetLinear(true);
  Linear.SetHRef(&Radial); // stops come from the referenced gradient
  EXPECT_TRUE(Linear.HasStops());
  // The same lists are passed again; Red in front shows that they are refilled rather than
  // extended, and that a linear gradient keeps the order of its stops.
  Linear.GetPositionColors(Pos, Colors);
  EXPECT_EQ(Colors[0], Red);

  TkvCADStylePattern P;
  // Setting a pattern as the reference also drops the earlier one, so the inherited stops are
  // gone.
  Linear.SetHRef(&P); // a gradient refers to gradients only
  EXPECT_EQ(Linear.GetHRef(), nullptr);
  EXPECT_FALSE(Linear.HasStops());
}

TEST(StyleFill, ReferenceCycleEnds) {
  TkvCADStyleGradient A, B, C;
  A.SetHRef(&B);
  B.SetHRef(&C);
  C.SetHRef(&A);
  // The references run A to B to C and back to A, so the search for stops must notice that it has
  // come round.
  EXPECT_FALSE(A.HasStops());
  TkvSingleList Pos;
  TkvIntegerList Colors;
  A.GetPositionColors(Pos, Colors);
  EXPECT_EQ(Colors.GetCount(), 0);
  C.AddStops(1, 0);
  // The stop in C is reached from A through B, so the guard against cycles does not cut a valid
  // chain short.
  EXPECT_TRUE(A.HasStops());
}

TEST(StyleFill, TransformViewBoxAndCopies) {
  TkvCADStylePattern P;
  const TFMatrix M{{2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {5, 0, 0}};
  P.SetTransform(M);
  EXPECT_EQ(P.GetTransform(), M);
  // Setting the identity matrix counts as having no transform.
  P.SetTransform(IdentityMatrix);
  EXPECT_FALSE(P.HasTransform());

  P.SetViewBox(MakeViewBox(0, 0, 10, 20));
  const TFRect B = P.GetContainerBox();
  EXPECT_EQ(B.Left, 0);
  EXPECT_EQ(B.Bottom, 0);
  EXPECT_EQ(B.Right, 10);
  EXPECT_EQ(B.Top, 20);
  // A view box of zero width is discarded as a whole, including its height of 20.
  P.SetViewBox(MakeViewBox(0, 0, 0, 20));
  EXPECT_EQ(P.GetViewBox(), TkvViewBox{});

  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint1({3, 4, 0});
  P.AddEntity(std::move(L));
  P.Loaded(nullptr);
  // With no view box left, the box comes from the entities: the line reaches x = 3.
  EXPECT_EQ(P.GetContainerBox().Right, 3);
  TkvCADStylePattern Copy;
  Copy.Assign(P);
  ASSERT_EQ(Copy.Count(), 1);
  // Assign clones the entities, so the copy can change without touching the source.
  EXPECT_NE(Copy.GetEntity(0), P.GetEntity(0));
  EXPECT_EQ(static_cast<TkvDXFLine*>(Copy.GetEntity(0))->GetPoint1(), (TFPoint{3, 4, 0}));
}

TEST(Fill, StyleIsSharedOrCopiedAndNamesTheHatch) {
  auto F = RectFill(0, 0, 2, 1);
  EXPECT_EQ(F->GetHatchName(), "SOLID");
  TkvCADStyleGradient Shared;
  F->SetStyleFill(&Shared);
  // A style that is not marked local is held by address and shared.
  EXPECT_EQ(F->GetStyleFill(), &Shared);
  // The hatch name follows the style when Loaded runs, so it is called again after a style change.
  F->Loaded(nullptr);
  EXPECT_EQ(F->GetHatchName(), "GRADIENT");

  auto Local = std::make_unique<TkvCADStyleGradient>();
  Local->SetLocal(true);
  Local->AddStops(5, 0);
  F->SetStyleFill(Local.get());
  ASSERT_NE(F->GetStyleFill(), Local.get());
  Local.reset(); // the fill holds its own copy
  EXPECT_TRUE(static_cast<TkvCADStyleGradient*>(F->GetStyleFill())->HasStops());

  auto C = MakeEntity<TkvCADFill>();
  C->AssignEntity(F.get());
  // Copying a fill clones a local style as well, and the clone stays local.
  EXPECT_NE(C->GetStyleFill(), F->GetStyleFill());
  EXPECT_TRUE(C->GetStyleFill()->GetLocal());
  F->SetStyleFill(nullptr);
  F->Loaded(nullptr);
  EXPECT_EQ(F->GetHatchName(), "SOLID");
}

TEST(Fill, WithoutADrawerNothingIsRendered) {
  // An empty hook set stands for a program without a drawer; each rendering call then answers
  // false or null.
  TFillPictureHooksScope NoDrawer(TkvFillPictureHooks{});
  auto P = Pattern(10, 10);
  auto F = RectFill(0, 0, 100, 50);
  F->SetStyleFill(P.get());
  EXPECT_FALSE(F->CreateBMPFill(IdentityMatrix, nullptr));
  EXPECT_EQ(F->GetBMPImage(), nullptr);
  EXPECT_EQ(F->CreateBMPPattern(10, 10, nullptr), nullptr);
  EXPECT_EQ(F->ConvertToImageEnt(nullptr), nullptr);
}

TEST(Fill, PatternBitmapIsCachedAndBounded) {
  TFillPictureHooksScope Drawer(TestDrawer());
  auto P = Pattern(10, 10);
  auto F = RectFill(0, 0, 100, 50);
  F->SetStyleFill(P.get());
  GTiles = 0;
  ASSERT_TRUE(F->CreateBMPFill(IdentityMatrix, nullptr));
  TBitmap* B = F->GetBMPImage();
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetWidth(), 100);
  EXPECT_EQ(B->GetHeight(), 50);
  EXPECT_TRUE(B->GetTransparent());
  EXPECT_EQ(B->GetTransparentColor(), TkvCADFill::Background);
  // Tiles of 10 pixels from the origin: their corners lie on multiples of 10.
  EXPECT_EQ(B->GetPixelColor(10, 0), cMarker);
  EXPECT_EQ(B->GetPixelColor(11, 0), cTileColor);
  EXPECT_EQ(B->GetPixelColor(99, 49), cTileColor);
  EXPECT_TRUE(F->CreateBMPFill(IdentityMatrix, nullptr)); // same size: reused, not redrawn
  EXPECT_EQ(F->GetBMPImage(), B);
  // One tile was painted for two calls: the pattern is drawn once and repeated over the 100x50
  // area, and the second call reuses the finished bitmap.
  EXPECT_EQ(GTiles, 1);
  auto Other = Pattern(5, 5);
  F->SetStyleFill(Other.get()); // a new style drops the cached bitmap
  EXPECT_EQ(F->GetBMPImage(), nullptr);
  // A bitmap is built again here, so that the oversized request below has one to drop.
  F->SetStyleFill(P.get());
  ASSERT_TRUE(F->CreateBMPFill(IdentityMatrix, nullptr));

  const TFMatrix Big{{50, 0, 0}, {0, 50, 0}, {0, 0, 1}, {0, 0, 0}}; // 5000 pixels across
  EXPECT_FALSE(F->CreateBMPFill(Big, nullptr));
  EXPECT_EQ(F->GetBMPImage(), nullptr);

  auto Tile = F->CreateBMPPattern(9000, 20, nullptr);
  ASSERT_NE(Tile, nullptr);
  // A single tile is cut to 4096 pixels in width, unlike the oversized fill above, which is
  // refused.
  EXPECT_EQ(Tile->GetWidth(), 4096);
  EXPECT_TRUE(Tile->GetTransparent());
  F->SetStyleFill(nullptr);
  EXPECT_FALSE(F->CreateBMPFill(IdentityMatrix, nullptr));
}

TEST(Fill, TilesCoverTheEdgesWhenTheOriginLiesInside) {
  TFillPictureHooksScope Drawer(TestDrawer());
  auto P = Pattern(10, 10);
  P->SetX1(23); // the pattern origin lies 23 pixels right of the fill's left edge
  auto F = RectFill(0, 0, 100, 50);
  F->SetStyleFill(P.get());
  ASSERT_TRUE(F->CreateBMPFill(IdentityMatrix, nullptr));
  // Columns of tiles at -7, 3, 13 ...: the strip left of the first whole tile is covered too.
  EXPECT_EQ(F->GetBMPImage()->GetPixelColor(3, 0), cMarker);
  // Pixel 0 is column 7 of the tile that starts at -7, so it shows the plain tile colour and not
  // the marker.
  EXPECT_EQ(F->GetBMPImage()->GetPixelColor(0, 0), cTileColor);
  EXPECT_EQ(F->GetBMPImage()->GetPixelColor(0, 49), cTileColor);

  P->SetUnits(sfObjectBoundingBox); // tile and origin in hundredths of the fill
  P->SetWidth(50);
  P->SetX1(0);
  auto G = RectFill(0, 0, 100, 50);
  G->SetStyleFill(P.get());
  ASSERT_TRUE(G->CreateBMPFill(IdentityMatrix, nullptr));
  // A width of 50 hundredths of 100 gives 50 pixels, and a height of 10 hundredths of 50 gives 5.
  // Corners therefore lie at (50, 0) and (50, 5).
  EXPECT_EQ(G->GetBMPImage()->GetPixelColor(50, 0), cMarker);
  EXPECT_EQ(G->GetBMPImage()->GetPixelColor(50, 5), cMarker);
}

TEST(Fill, TilesKeepThePatternPeriodOffThePixelGrid) {
  TFillPictureHooksScope Drawer(TestDrawer());
  auto P = Pattern(10, 10);
  auto F = RectFill(0, 0, 100, 50);
  F->SetStyleFill(P.get());
  // Half a pixel off the grid the fill covers 101 pixels across; its tiles stay 10 wide.
  const TFMatrix Half{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0.5, 0}};
  ASSERT_TRUE(F->CreateBMPFill(Half, nullptr));
  const TBitmap* B = F->GetBMPImage();
  // The fill spans 0.5 to 100.5 and so touches pixels 0 to 100, which makes 101 columns.
  // Stretching ten tiles over them would break the period of 10.
  ASSERT_EQ(B->GetWidth(), 101);
  for (int32_t Y = 0; Y < B->GetHeight(); ++Y) {
    std::vector<int32_t> Corners;
    for (int32_t X = 0; X < B->GetWidth(); ++X)
      if (B->GetPixelColor(X, Y) == cMarker) Corners.push_back(X);
    // Markers sit in the top row of a tile, so the other pixel rows have none to measure.
    if (Corners.empty()) continue;
    ASSERT_EQ(Corners.size(), 10u) << Y;
    for (size_t I = 1; I < Corners.size(); ++I)
      EXPECT_EQ(Corners[I] - Corners[I - 1], 10) << Y;
  }
}

TEST(Fill, ConvertsIntoAnImageEntityOverItsBox) {
  TFillPictureHooksScope Drawer(TestDrawer());
  auto F = RectFill(10, 20, 210, 120);
  TkvCADStyleGradient G;
  F->SetStyleFill(&G);
  const uint8_t Flags = F->GetCADFillFlags();
  TkvEntityPtr<TkvDXFImageEnt> E = F->ConvertToImageEnt(nullptr);
  ASSERT_NE(E, nullptr);
  // The box is 200 by 100, and the metafile keeps that ratio of 2 to 1: the longer side gets
  // 4096000 and the shorter one half of it.
  EXPECT_EQ(GMetafileSize.cx, 4096000);
  EXPECT_EQ(GMetafileSize.cy, 2048000);
  // The export needs buffering off, but the fill's flags must read the same afterwards as before.
  EXPECT_EQ(F->GetCADFillFlags(), Flags);
  EXPECT_TRUE(E->OwnsPicture());
  const TFRect B = E->GetBox();
  EXPECT_NEAR(B.Left, 10, 1e-9);
  EXPECT_NEAR(B.Bottom, 20, 1e-9);
  EXPECT_NEAR(B.Right, 210, 1e-9);
  EXPECT_NEAR(B.Top, 120, 1e-9);

  // A fill without boundaries has no box to place an image on, so the conversion gives null even
  // with a drawer installed.
  auto Empty = MakeEntity<TkvCADFill>();
  Empty->Loaded(nullptr);
  EXPECT_EQ(Empty->ConvertToImageEnt(nullptr), nullptr);
}
