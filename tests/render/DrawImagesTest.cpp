/*
 * Places raster images and OLE frames in a picture's model space, draws them, and checks both the
 * route they take and the pixels that result. A probe overrides the picture's two raster drawing
 * methods, counts the calls and passes them on, so counts and pixels come from the same draw. The
 * helpers build an entity, add it to the model space block, load it and ask for the extents before
 * a test draws. Tests of screen output draw on a 100 x 100 canvas; those of exports turn on
 * iterator mode, set sinks and call DrawRectInt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "fonts/GDIPLUSGraphics.h"
#include "model/DXFConv.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Ole2Frame.h"
#include "platform/Bitmap.h"
#include "render/kvSelection.h"

namespace {

// Counts how images reach the canvas; the vector-graphics layer can be made to run out of
// memory for images wider than a limit.
class TImageProbe : public TkvCADImage {
public:
  int Stretched = 0;
  int Parallelograms = 0;
  // At this default the comparison in DrawImageOnParallelogram cannot hold, so no width is refused
  // until a test lowers it.
  int32_t OutOfMemoryAbove = INT32_MAX;
  void DrawRasterGraphic(TkvDXFEntity* AEntity, TGraphic& AGraphic) override {
    ++Stretched;
    TkvCADImage::DrawRasterGraphic(AEntity, AGraphic);
  }
  int32_t DrawImageOnParallelogram(TkvGDIPlusGraphics& G, TkvGDIPlusImage& AImage,
                                   const TkvGPointF (&ADest)[3], int32_t AWidth, int32_t AHeight,
                                   TkvGDIPlusImageAttributes* AAttr) override {
    // The refusal comes before the count, so Parallelograms holds just the calls passed on to the
    // base class.
    if (AWidth > OutOfMemoryAbove) return OutOfMemory;
    ++Parallelograms;
    return TkvCADImage::DrawImageOnParallelogram(G, AImage, ADest, AWidth, AHeight, AAttr);
  }
};

std::unique_ptr<TImageProbe> NewProbe() {
  kvRenderInitialize();
  auto P = NewCADImage<TImageProbe>();
  P->SetIsWithoutBorder(true);
  return P;
}

// An image of W x H pixels placed with its lower-left corner at the origin, ASide units wide,
// turned by AAngle degrees.
TkvDXFImageEnt* AddImage(TkvCADImage& P, const TBitmap& ABitmap, double ASide, double AAngle) {
  auto I = MakeEntity<TkvDXFImageEnt>();
  const double A = AAngle * 3.14159265358979323846 / 180;
  // Drawing units per image pixel, used for both directions so the proportions stay. A 40 x 20
  // bitmap with ASide 100 gives K = 2.5 and covers 100 x 50 units.
  const double K = ASide / ABitmap.GetWidth();
  I->SetPoint({0, 0, 0});
  // U is the step of one pixel along a row and V, a quarter turn further, the step of one pixel
  // upwards. With K = 2.5 and 30 degrees, U is about (2.17, 1.25) and V about (-1.25, 2.17).
  I->SetUVector({K * std::cos(A), K * std::sin(A), 0});
  I->SetVVector({-K * std::sin(A), K * std::cos(A), 0});
  I->SetSize({double(ABitmap.GetWidth()), double(ABitmap.GetHeight()), 1});
  I->SetImage(&ABitmap);
  TkvDXFImageEnt* Raw = AddChild(P.GetConverter()->GetModelSpaceBlock(), std::move(I));
  P.GetConverter()->Loads(Raw);
  P.GetExtents();
  return Raw;
}

std::unique_ptr<TBitmap> Filled(int32_t W, int32_t H, TPixelFormat F, TColor C) {
  auto B = std::make_unique<TBitmap>(W, H, F);
  B->GetCanvas().FillRect({0, 0, W, H}, TBrushSpec::Solid(C));
  B->FreeCanvas();
  return B;
}

} // namespace

TEST(DrawImages, SquareImagesAreStretchedTurnedOnesGoOntoTheirParallelogram) {
  struct {
    double Angle;
    int Stretched, Parallelograms;
  } Rows[] = {{0, 1, 0}, {30, 0, 1}, {90, 0, 1}};
  const auto B = Filled(40, 20, pf24bit, 0x0000FF);
  for (const auto& R : Rows) {
    auto P = NewProbe();
    AddImage(*P, *B, 100, R.Angle);
    auto C = NewCanvas(100, 100);
    P->Draw(*C, {0, 0, 100, 100});
    SaveForLooking(*C, "image_" + std::to_string(int(R.Angle)));
    EXPECT_EQ(P->Stretched, R.Stretched) << R.Angle;
    EXPECT_EQ(P->Parallelograms, R.Parallelograms) << R.Angle;
    EXPECT_GT(CountInked(*C), 1000) << R.Angle;
    if (R.Angle == 0) {
      // At 100 pixels wide the image is 50 high, so row 90 is red only if it lies at the bottom of
      // the canvas. TColor keeps red in its low byte.
      EXPECT_EQ(C->GetPixel(50, 90) & 0xFFFFFF, 0x0000FFu);
    }
  }
}

TEST(DrawImages, ImagesTheLayerCannotTakeAtOnceAreDrawnInTiles) {
  auto P = NewProbe();
  const auto B = Filled(2000, 1000, pf24bit, 0x00FF00);
  AddImage(*P, *B, 100, 30);
  // One below the bitmap's width of 2000: the whole image is refused and not counted, while tiles
  // 1000 wide pass.
  P->OutOfMemoryAbove = 1999;
  auto C = NewCanvas(100, 100);
  P->Draw(*C, {0, 0, 100, 100});
  EXPECT_EQ(P->Parallelograms, 4); // 2 x 2 tiles of 1000 x 500
  EXPECT_GT(CountInked(*C), 1000);
}

TEST(DrawImages, MonochromeImagesOnBlackAreInverted) {
  auto P = NewProbe();
  TBitmap B(16, 16, pf1bit); // all zero: black
  AddImage(*P, B, 100, 0)->UpdateMonochrome();
  P->SetBackgroundColor(0);
  auto C = NewCanvas(100, 100);
  P->Draw(*C, {0, 0, 100, 100});
  EXPECT_EQ(P->Stretched, 1);
  // Black bits drawn unchanged would vanish on the black background, so white here proves the
  // inversion.
  EXPECT_EQ(C->GetPixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(DrawImages, FramesFollowTheImageFrameSwitchOnScreenAndInExports) {
  for (bool Frame : {true, false}) {
    auto P = NewProbe();
    const auto B = Filled(10, 10, pf24bit, 0x0000FF);
    TkvDXFImageEnt* I = AddImage(*P, *B, 100, 0);
    I->SetClippingBoundaryType(1);
    // Clip corners are in image pixels, with pixel centres on whole numbers: -0.5 to 9.5 spans all
    // ten pixels, so nothing is cut off.
    I->AddPoint(-0.5, -0.5);
    I->AddPoint(9.5, 9.5);
    // The clip points were added after AddImage had loaded the entity, so it is loaded again.
    P->GetConverter()->Loads(I);
    P->GetConverter()->SetDisplayImageFrame(Frame);
    P->GetConverter()->SetHideWipeouts(!Frame); // the switch of wipeouts is not the one read
    int Images = 0, Lines = 0;
    P->SetIsIterator(true);
    P->SetExpImageUV(
        [&](const TPoint&, const TPoint&, const TPoint&, const TPoint&, TGraphic&) { ++Images; });
    P->SetExpPolyline([&](const TPoint*, int32_t) { ++Lines; });
    P->SetExpPolygon([](const TPoint*, int32_t) {});
    P->DrawRectInt({0, 0, 100, 100}, -1);
    EXPECT_EQ(Images, 1) << Frame;
    // Compares whether polylines arrived at all, not how many, so the frame may come in one piece
    // or several.
    EXPECT_EQ(Lines > 0, Frame) << Frame;
  }
}

TEST(DrawImages, SmallOnScreenLargePicturesDrawTheirReducedBitmap) {
  // 25 million pixels of one bit shown 100 pixels wide: a quarter, or with the double cache an
  // eighth, of the picture is enough.
  TBitmap B(5000, 5000, pf1bit);
  struct {
    TkvCachingRasterMode Mode;
    int32_t Scale;
  } Rows[] = {{crmNone, 0}, {crmDoubleCache, 8}};
  for (const auto& R : Rows) {
    auto P = NewProbe();
    P->SetCachingRasterMode(R.Mode);
    TkvDXFImageEnt* I = AddImage(*P, B, 100, 0);
    auto C = NewCanvas(100, 100);
    P->Draw(*C, {0, 0, 100, 100});
    EXPECT_EQ(I->GetScaleMode(), R.Scale) << R.Mode;
    EXPECT_EQ(I->GetDisplayBitmap() != nullptr, R.Scale != 0) << R.Mode;
    EXPECT_EQ(P->Stretched, 1) << R.Mode;
    EXPECT_EQ(C->GetPixel(50, 50) & 0xFFFFFF, 0x000000u) << R.Mode;
  }
}

namespace {

std::string OleStorageFixture() {
  // A file that cannot be opened yields an empty string here, without a failure being reported.
  std::ifstream F(std::string(KV_TEST_DATA_DIR) + "/model/ole_presentation.cfb", std::ios::binary);
  return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

TkvDXFOle2Frame* AddOleFrame(TkvCADImage& P, bool AWithObject) {
  auto F = MakeEntity<TkvDXFOle2Frame>();
  F->SetPoint({0, 0, 0});
  F->SetPoint1({100, 100, 0});
  if (AWithObject) F->SetBinaryData(OleStorageFixture());
  TkvDXFOle2Frame* Raw = AddChild(P.GetConverter()->GetModelSpaceBlock(), std::move(F));
  P.GetConverter()->Loads(Raw);
  P.GetExtents();
  return Raw;
}

} // namespace

TEST(DrawImages, OleFramesDrawTheirObject) {
  {
    // The object's picture: left half red, right half blue.
    auto P = NewProbe();
    ASSERT_NE(AddOleFrame(*P, true)->GetOleObject(), nullptr);
    auto C = NewCanvas(100, 100);
    P->Draw(*C, {0, 0, 100, 100});
    SaveForLooking(*C, "ole_frame");
    EXPECT_EQ(C->GetPixel(25, 50) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(C->GetPixel(75, 50) & 0xFFFFFF, 0xFF0000u);
  }
  {
    // Without an object nothing is drawn.
    auto P = NewProbe();
    AddOleFrame(*P, false);
    auto C = NewCanvas(100, 100);
    P->Draw(*C, {0, 0, 100, 100});
    EXPECT_EQ(CountInked(*C), 0);
  }
  {
    // Exports receive the object as a bitmap over the frame's box.
    auto P = NewProbe();
    AddOleFrame(*P, true);
    // Starts empty, so the size checks fail if the sink is never called.
    TRect Got{};
    TColor Left = 0;
    P->SetIsIterator(true);
    P->SetExpImage([&](const TRect& R, TGraphic& G) {
      Got = R;
      // Left stays 0 unless the graphic is a TBitmap, so the final check for red covers the type
      // as well as the colour.
      if (auto* Bm = dynamic_cast<TBitmap*>(&G))
        Left = Bm->GetCanvas().GetPixel(1, Bm->GetHeight() / 2) & 0xFFFFFF;
    });
    P->DrawRectInt({0, 0, 100, 100}, -1);
    EXPECT_EQ(Got.Right - Got.Left, 100);
    EXPECT_EQ(Got.Bottom - Got.Top, 100);
    EXPECT_EQ(Left, 0x0000FFu);
  }
}

TEST(DrawImages, SnapPointsOfImagesWipeoutsAndOleFrames) {
  // 200 drawing units over 100 pixels: (0, 0) is pixel (25, 75), (100, 100) pixel (75, 25).
  struct {
    const char* Kind;
    std::vector<TPoint> Ends;
  } Rows[] = {{"image", {{25, 75}, {75, 75}, {75, 25}, {25, 25}}},
              {"clipped image", {{25, 75}, {50, 75}, {50, 50}, {25, 50}}},
              {"ole frame", {{25, 75}, {75, 25}}}};
  const auto B = Filled(10, 10, pf24bit, 0x0000FF);
  for (const auto& R : Rows) {
    auto P = NewProbe();
    // Widens the extents to 200 x 200 units. Its own ends fall on the canvas corners, away from
    // the points tested, although it runs through (25, 75) and (75, 25).
    AddLine(*P, {-50, -50, 0}, {150, 150, 0});
    TkvDXFEntity* E = nullptr;
    const std::string Kind = R.Kind;
    if (Kind == "ole frame") {
      E = AddOleFrame(*P, true);
    } else {
      TkvDXFImageEnt* I = AddImage(*P, *B, 100, 0);
      if (Kind == "clipped image") {
        // Pixel centres of the lower-left quarter's corners.
        I->SetClippingBoundaryType(1);
        // Image rows count downwards, so 4.5 to 9.5 is the lower half. Five pixels of 10 units
        // make 50 units, or 25 canvas pixels: from (25, 75) to (50, 50).
        I->AddPoint(-0.5, 4.5);
        I->AddPoint(4.5, 9.5);
        P->GetConverter()->Loads(I);
      }
      E = I;
    }
    // The mask and visible area are set before the draw, and snap points are asked for after it.
    P->StoreObjectSnapMask(TObjectSnapState{osEndPt});
    P->SetVisibleArea({100, 100});
    auto C = NewCanvas(100, 100);
    P->Draw(*C, {0, 0, 100, 100});
    for (const TPoint& S : R.Ends) {
      TSnapData* D = P->GetSnapData(S);
      // Must be an ASSERT, since D is dereferenced next.
      ASSERT_NE(D, nullptr) << Kind << " " << S.X << "," << S.Y;
      EXPECT_EQ(D->Entity, E) << Kind;
      EXPECT_EQ(D->SnapMode, osEndPt) << Kind;
    }
  }
}
