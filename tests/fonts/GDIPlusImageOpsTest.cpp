/*
 * Checks image operations of the object layer on small bitmaps with known colours: turning, saving
 * and loading back, encoder parameters, frames, tone adjustments, the lent device context and
 * 16-bit pixels. Pictures are built over pixel arrays in memory, put through an operation, then
 * read back with GetPixel or, once drawn, with the canvas's At. Refusals show in the returned
 * status or in GetStatusOfFunction, which has to be asked straight after the failing call because
 * a later one can replace it.
 */
#include "GDIPlusTestCanvas.h"
#include "platform/DC.h"
#include "platform/Streams.h"

#include <functional>
#include <vector>

using namespace gdiptest;

namespace {
// Three pixels in a row: red, green, blue.
std::unique_ptr<TkvGDIPlusBitmap> Strip() {
  // Static, so the pixels outlive this call: the bitmap is built from a pointer to them. The
  // stride of 12 is 3 pixels of 4 bytes.
  static std::vector<uint32_t> Px{0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  return std::make_unique<TkvGDIPlusBitmap>(3, 1, 12, PixelFormat32bppARGB,
                                            reinterpret_cast<uint8_t*>(Px.data()));
}
} // namespace

TEST(GDIPlusImageOps, RotateFlipMovesPixels) {
  // Turns are clockwise and the flip follows the turn. Rotate270 sends the left end to the bottom,
  // so red goes from (0, 0) to (0, 2); Rotate180FlipX carries red to x = 2 and mirrors it back to
  // 0.
  struct {
    int32_t Type;
    uint32_t W, H;
    int FirstX, FirstY; // where the red pixel lands
  } Cases[] = {{RotateNoneFlipNone, 3, 1, 0, 0}, {Rotate90FlipNone, 1, 3, 0, 0},
               {Rotate180FlipNone, 3, 1, 2, 0},  {Rotate270FlipNone, 1, 3, 0, 2},
               {RotateNoneFlipX, 3, 1, 2, 0},    {Rotate180FlipX, 3, 1, 0, 0}};
  for (auto C : Cases) {
    // RotateFlip changes the bitmap in place, so each type needs a fresh strip or the turns would
    // add up.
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
  // The list holds the addresses of the encoder constants, so the tolerance below can tell JPEG by
  // comparing pointers.
  for (const TkvGUID* Enc : {&EncoderPng, &EncoderBmp, &EncoderJpeg}) {
    auto B = Strip();
    TMemoryStream M;
    ASSERT_EQ(B->Save(M, *Enc), Ok);
    // Saving moved the position past the data; the load has to start at the beginning.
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
  // Single-frame encoders: nothing to add to.
  const EncoderParameters* NoParams = nullptr;
  EXPECT_EQ(B->SaveAdd(NoParams), WrongState);
  auto Other = Strip();
  EXPECT_EQ(B->SaveAdd(Other.get(), nullptr), WrongState);
}

TEST(GDIPlusImageOps, EncoderParametersAndJpegQuality) {
  auto B = Strip();
  // JPEG lists its quality range after the list; PNG and BMP take nothing.
  const uint32_t Size = B->GetEncoderParameterListSize(EncoderJpeg);
  ASSERT_GT(Size, sizeof(EncoderParameters));
  // The size asked for first covers the list and the values behind it; a buffer one byte smaller
  // is refused.
  std::vector<uint8_t> Buffer(Size);
  auto* List = reinterpret_cast<EncoderParameters*>(Buffer.data());
  EXPECT_EQ(B->GetEncoderParameterList(EncoderJpeg, Size - 1, List), InvalidParameter);
  ASSERT_EQ(B->GetEncoderParameterList(EncoderJpeg, Size, List), Ok);
  ASSERT_EQ(List->Count, 1u);
  EXPECT_TRUE(SameGUID(List->Parameter[0].Guid, EncoderQuality));
  EXPECT_EQ(List->Parameter[0].Type, uint32_t(EncoderParameterValueTypeLongRange));
  const auto* Range = static_cast<const uint32_t*>(List->Parameter[0].Value);
  EXPECT_EQ(Range[0], 0u);
  EXPECT_EQ(Range[1], 100u);
  EncoderParameters None;
  ASSERT_EQ(B->GetEncoderParameterList(EncoderPng, sizeof(None), &None), Ok);
  EXPECT_EQ(None.Count, 0u);
  B->GetEncoderParameterListSize(TkvGUID{});
  EXPECT_EQ(B->GetStatusOfFunction(), FileNotFound);

  // A detailed picture shrinks at a low quality; values beyond 100 are refused.
  std::vector<uint32_t> Noise(64 * 64);
  // A fixed seed gives the same noise on every run. Unsigned arithmetic wraps, and the shift
  // leaves 24 bits for the colour: the first step gives 0x41C67EA6, so the first pixel is
  // 0xFF41C67E.
  uint32_t Seed = 1;
  for (uint32_t& P : Noise)
    P = 0xFF000000u | ((Seed = Seed * 1103515245u + 12345u) >> 8);
  TkvGDIPlusBitmap Detail(64, 64, 256, PixelFormat32bppARGB,
                          reinterpret_cast<uint8_t*>(Noise.data()));
  // Returns the encoded length, or -1 when the save is refused. Value points at the lambda's own
  // copy of Quality, which lives until Save has returned.
  auto SavedSize = [&](uint32_t Quality) -> int64_t {
    EncoderParameters P;
    P.Count = 1;
    P.Parameter[0] = EncoderParameter{EncoderQuality, 1, EncoderParameterValueTypeLong, &Quality};
    TMemoryStream M;
    if (Detail.Save(M, EncoderJpeg, &P) != Ok) return -1;
    return M.GetSize();
  };
  const int64_t Low = SavedSize(10), High = SavedSize(95);
  EXPECT_GT(Low, 0);
  EXPECT_LT(Low * 2, High);
  EXPECT_EQ(SavedSize(101), -1);
}

TEST(GDIPlusImageOps, OneFrameAndNoProperties) {
  auto B = Strip();
  EXPECT_EQ(B->GetFrameDimensionsCount(), 1u);
  TkvGUID Id;
  ASSERT_EQ(B->GetFrameDimensionsList(&Id, 1), Ok);
  // The identifier filled in by the list is the key for the frame calls; with one frame, only
  // index 0 can be selected.
  EXPECT_EQ(B->GetFrameCount(Id), 1u);
  EXPECT_EQ(B->SelectActiveFrame(Id, 0), Ok);
  EXPECT_EQ(B->SelectActiveFrame(Id, 1), InvalidParameter);
  EXPECT_EQ(B->GetStatusOfFunction(), InvalidParameter);
  EXPECT_EQ(B->GetPropertyCount(), 0u);
  EXPECT_EQ(B->GetPropertyItem(0x0100, 0, nullptr), PropertyNotFound);
}

TEST(GDIPlusImageOps, ToneAdjustmentsOfAttributes) {
  static std::vector<uint32_t> Px{0xFF808080, 0xFF204060};
  TkvGDIPlusBitmap Img(2, 1, 8, PixelFormat32bppARGB, reinterpret_cast<uint8_t*>(Px.data()));
  ColorMatrix NoRed;
  for (int i = 0; i < 5; ++i)
    NoRed.m[i][i] = 1;
  // Red is scaled to nothing and the other channels are kept: 0x204060 becomes 0x004060, while
  // 0x808080 has equal channels and is skipped as a grey.
  NoRed.m[0][0] = 0;
  // Threshold 0.5 lies just under 0x80 (128 / 255 = 0.502), so grey turns white and the darker
  // channels black. Gamma 2 squares: 128 * 128 / 255 is about 64, or 0x40. The black channel shows
  // the largest component, 0x60 for 0x204060.
  struct {
    const char* What;
    std::function<Status(TkvGDIPlusImageAttributes&)> Set;
    uint32_t Grey, Colour;
  } Cases[] = {
      {"threshold", [](auto& A) { return A.SetThreshold(0.5f); }, 0xFFFFFFFF, 0xFF000000},
      {"gamma", [](auto& A) { return A.SetGamma(2); }, 0xFF404040, 0xFF041024},
      {"black channel", [](auto& A) { return A.SetOutputChannel(ColorChannelFlagsK); }, 0xFF808080,
       0xFF606060},
      {"matrix skipping greys",
       [&](auto& A) { return A.SetColorMatrix(NoRed, ColorMatrixFlagsSkipGrays); }, 0xFF808080,
       0xFF004060},
  };
  for (auto& C : Cases) {
    TkvGDIPlusImageAttributes Attr;
    ASSERT_EQ(C.Set(Attr), Ok) << C.What;
    TCanvas Canvas(4);
    ASSERT_EQ(Canvas.G->DrawImage(&Img, TkvGRect{0, 0, 2, 1}, 0, 0, 2, 1, &Attr), Ok);
    ExpectNear(Canvas.At(0, 0), C.Grey, 2, C.What);
    ExpectNear(Canvas.At(1, 0), C.Colour, 2, C.What);
  }
  TkvGDIPlusImageAttributes Attr;
  EXPECT_EQ(Attr.SetGamma(0), InvalidParameter);
  EXPECT_EQ(Attr.SetThreshold(2), InvalidParameter);
}

TEST(GDIPlusImageOps, DeviceContextOfABitmapDrawsOnItsPixels) {
  TCanvas C(16);
  TDC* DC = C.G->GetHDC();
  ASSERT_NE(DC, nullptr);
  EXPECT_EQ(DC->GetWidth(), 16);
  EXPECT_EQ(C.G->GetHDC(), nullptr); // lent out once
  EXPECT_EQ(C.G->GetStatusOfFunction(), ObjectBusy);
  DC->FillRect(TRect{2, 2, 6, 6}, TBrushSpec::Solid(clRed));
  // A context that was not lent is refused and the loan stays open, so the right one can still be
  // released afterwards.
  TDC Other(4, 4);
  C.G->ReleaseHDC(&Other);
  EXPECT_EQ(C.G->GetStatusOfFunction(), InvalidParameter);
  C.G->ReleaseHDC(DC);
  EXPECT_EQ(C.G->GetStatusOfFunction(), Ok);
  EXPECT_EQ(C.At(3, 3), 0xFFFF0000u);
  EXPECT_EQ(C.At(8, 8), 0xFFFFFFFFu);
  // Drawing goes on after the release, and a new one can be had.
  TkvGDIPlusSolidBrush Blue(0xFF0000FF);
  C.G->FillRectangle(Blue, 8, 8, 2, 2);
  EXPECT_EQ(C.At(8, 8), 0xFF0000FFu);
  // The second loan must show what the graphics object drew in between, so the pixels are shared
  // in both directions.
  TDC* Again = C.G->GetHDC();
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(Again->GetPixel(8, 8), TColor(0xFF0000)); // blue, as the device context counts colours
  C.G->ReleaseHDC(Again);
}

TEST(GDIPlusImageOps, SixteenBitPixelsFromMemory) {
  // Full 5- or 6-bit channels widen to 255. In 1555 the top bit is alpha: 0x83E0 is opaque green,
  // while 0x03E0 reads as all zero, its green dropped too. The 16-bit grey keeps its high byte,
  // 0x80.
  struct {
    int32_t Format;
    uint16_t Pixel;
    uint32_t Want;
  } Cases[] = {
      {PixelFormat16bppRGB555, 0x7C00, 0xFFFF0000},
      {PixelFormat16bppRGB555, 0x001F, 0xFF0000FF},
      {PixelFormat16bppRGB565, 0x07E0, 0xFF00FF00},
      {PixelFormat16bppRGB565, 0xFFFF, 0xFFFFFFFF},
      {PixelFormat16bppARGB1555, 0x03E0, 0x00000000},
      {PixelFormat16bppARGB1555, 0x83E0, 0xFF00FF00},
      {PixelFormat16bppGrayScale, 0x8000, 0xFF808080},
  };
  for (const auto& C : Cases) {
    // One pixel takes two bytes; the second element fills the row up to its stride of 4.
    uint16_t Px[2] = {C.Pixel, 0};
    TkvGDIPlusBitmap B(1, 1, 4, C.Format, reinterpret_cast<uint8_t*>(Px));
    ASSERT_EQ(B.GetStatusOfFunction(), Ok) << std::hex << C.Format;
    uint32_t Got = 0;
    ASSERT_EQ(B.GetPixel(0, 0, Got), Ok);
    EXPECT_EQ(Got, C.Want) << std::hex << C.Format << " " << C.Pixel;
  }
  // A row shorter than its pixels is refused, as is a format that does not exist.
  uint16_t Row[4] = {};
  // Four pixels of two bytes need 8 bytes a row and 6 are given. The next bitmap has the full 8,
  // so only its format can be the reason.
  TkvGDIPlusBitmap Short(4, 1, 6, PixelFormat16bppRGB565, reinterpret_cast<uint8_t*>(Row));
  EXPECT_EQ(Short.GetStatusOfFunction(), InvalidParameter);
  TkvGDIPlusBitmap Unknown(4, 1, 8, 0x00021899, reinterpret_cast<uint8_t*>(Row));
  EXPECT_EQ(Unknown.GetStatusOfFunction(), InvalidParameter);
}
