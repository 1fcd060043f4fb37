#include "GDIPlusTestCanvas.h"
#include "platform/Streams.h"

#include <vector>

using namespace gdiptest;

namespace {
// Three pixels in a row: red, green, blue.
std::unique_ptr<TkvGDIPlusBitmap> Strip() {
  static std::vector<uint32_t> Px{0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  return std::make_unique<TkvGDIPlusBitmap>(3, 1, 12, PixelFormat32bppARGB,
                                            reinterpret_cast<uint8_t*>(Px.data()));
}
} // namespace

TEST(GDIPlusImageOps, RotateFlipMovesPixels) {
  struct {
    int32_t Type;
    uint32_t W, H;
    int FirstX, FirstY; // where the red pixel lands
  } Cases[] = {{RotateNoneFlipNone, 3, 1, 0, 0}, {Rotate90FlipNone, 1, 3, 0, 0},
               {Rotate180FlipNone, 3, 1, 2, 0},  {Rotate270FlipNone, 1, 3, 0, 2},
               {RotateNoneFlipX, 3, 1, 2, 0},    {Rotate180FlipX, 3, 1, 0, 0}};
  for (auto C : Cases) {
    auto B = Strip();
    ASSERT_EQ(B->RotateFlip(C.Type), Ok) << C.Type;
    EXPECT_EQ(B->GetWidth(), C.W) << C.Type;
    EXPECT_EQ(B->GetHeight(), C.H) << C.Type;
    uint32_t Px = 0;
    EXPECT_EQ(B->GetPixel(C.FirstX, C.FirstY, Px), Ok);
    EXPECT_EQ(Px, 0xFFFF0000u) << "type " << C.Type;
  }
  auto B = Strip();
  EXPECT_EQ(B->RotateFlip(8), InvalidParameter);
  EXPECT_EQ(B->GetStatusOfFunction(), InvalidParameter);
}

TEST(GDIPlusImageOps, SaveAndLoadBack) {
  for (const TkvGUID* Enc : {&EncoderPng, &EncoderBmp, &EncoderJpeg}) {
    auto B = Strip();
    TMemoryStream M;
    ASSERT_EQ(B->Save(M, *Enc), Ok);
    M.SetPosition(0);
    TkvGDIPlusBitmap Back(M);
    ASSERT_EQ(Back.GetStatusOfFunction(), Ok);
    ASSERT_EQ(Back.GetWidth(), 3u);
    uint32_t Px = 0;
    ASSERT_EQ(Back.GetPixel(2, 0, Px), Ok);
    // JPEG is lossy; the others keep the colour.
    ExpectNear(Px, 0xFF0000FF, Enc == &EncoderJpeg ? 80 : 0, "blue after a round trip");
  }
  auto B = Strip();
  TMemoryStream M;
  EXPECT_NE(B->Save(M, TkvGUID{}), Ok);
  EXPECT_EQ(B->SaveAdd(nullptr, nullptr), InvalidParameter);
}

TEST(GDIPlusImageOps, OneFrameAndNoProperties) {
  auto B = Strip();
  EXPECT_EQ(B->GetFrameDimensionsCount(), 1u);
  TkvGUID Id;
  ASSERT_EQ(B->GetFrameDimensionsList(&Id, 1), Ok);
  EXPECT_EQ(B->GetFrameCount(Id), 1u);
  EXPECT_EQ(B->SelectActiveFrame(Id, 0), Ok);
  EXPECT_EQ(B->SelectActiveFrame(Id, 1), InvalidParameter);
  EXPECT_EQ(B->GetStatusOfFunction(), InvalidParameter);
  EXPECT_EQ(B->GetPropertyCount(), 0u);
  EXPECT_EQ(B->GetPropertyItem(0x0100, 0, nullptr), PropertyNotFound);
}
