#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "fonts/GDIPLUSGraphics.h"
#include "model/DXFConv.h"
#include "model/entities/ImageEnt.h"
#include "platform/Bitmap.h"

namespace {

// Counts how images reach the canvas; the vector-graphics layer can be made to run out of
// memory for images wider than a limit.
class TImageProbe : public TkvCADImage {
public:
  int Stretched = 0;
  int Parallelograms = 0;
  int32_t OutOfMemoryAbove = INT32_MAX;
  void DrawRasterGraphic(TkvDXFEntity* AEntity, TGraphic& AGraphic) override {
    ++Stretched;
    TkvCADImage::DrawRasterGraphic(AEntity, AGraphic);
  }
  int32_t DrawImageOnParallelogram(TkvGDIPlusGraphics& G, TkvGDIPlusImage& AImage,
                                   const TkvGPointF (&ADest)[3], int32_t AWidth, int32_t AHeight,
                                   TkvGDIPlusImageAttributes* AAttr) override {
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
  const double K = ASide / ABitmap.GetWidth();
  I->SetPoint({0, 0, 0});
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
      EXPECT_EQ(C->GetPixel(50, 90) & 0xFFFFFF, 0x0000FFu);
    }
  }
}

TEST(DrawImages, ImagesTheLayerCannotTakeAtOnceAreDrawnInTiles) {
  auto P = NewProbe();
  const auto B = Filled(2000, 1000, pf24bit, 0x00FF00);
  AddImage(*P, *B, 100, 30);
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
  EXPECT_EQ(C->GetPixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(DrawImages, FramesFollowTheImageFrameSwitchOnScreenAndInExports) {
  for (bool Frame : {true, false}) {
    auto P = NewProbe();
    const auto B = Filled(10, 10, pf24bit, 0x0000FF);
    TkvDXFImageEnt* I = AddImage(*P, *B, 100, 0);
    I->SetClippingBoundaryType(1);
    I->AddPoint(-0.5, -0.5);
    I->AddPoint(9.5, 9.5);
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
    EXPECT_EQ(Lines > 0, Frame) << Frame;
  }
}
