// Indexed and 16-bit-a-channel bitmaps made from memory: shown through their palette or the
// light curve, kept as given through palette changes, turns and saving.
#include "GDIPlusTestCanvas.h"
#include "platform/Streams.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {
// A palette of up to 256 entries in the layout of the flat calls.
struct TPalette {
  std::vector<uint32_t> Words;
  explicit TPalette(std::vector<uint32_t> Colors, uint32_t Flags = 0) {
    Words = {Flags, uint32_t(Colors.size())};
    Words.insert(Words.end(), Colors.begin(), Colors.end());
  }
  const ColorPalette* Get() const { return reinterpret_cast<const ColorPalette*>(Words.data()); }
};

std::vector<uint32_t> PaletteOf(TkvGDIPlusImage& I, uint32_t& Flags) {
  std::vector<uint32_t> Words(size_t(I.GetPaletteSize() + 3) / 4);
  auto* P = reinterpret_cast<ColorPalette*>(Words.data());
  EXPECT_EQ(I.GetPalette(P, I.GetPaletteSize()), Ok);
  Flags = P->Flags;
  return std::vector<uint32_t>(P->Entries, P->Entries + P->Count);
}

uint32_t Pixel(TkvGDIPlusBitmap& B, int X, int Y) {
  uint32_t C = 0;
  EXPECT_EQ(B.GetPixel(X, Y, C), Ok);
  return C;
}

std::vector<uint8_t> Saved(TkvGDIPlusImage& I, const TkvGUID& Encoder) {
  TMemoryStream S;
  EXPECT_EQ(I.Save(S, Encoder), Ok);
  return S.GetData();
}
} // namespace

TEST(GDIPlusPixelFormats, IndexedPixelsShowTheirPalette) {
  struct {
    int32_t Format;
    std::vector<uint8_t> Row; // one row of ten pixels, indexes 1 at 0, 2 and 9
    size_t Entries;
    uint32_t Flags, One;
  } Cases[] = {
      {PixelFormat1bppIndexed, {0xA0, 0x40}, 2, PaletteFlagsGrayScale, 0xFFFFFFFF},
      {PixelFormat4bppIndexed, {0x10, 0x10, 0, 0, 0x01}, 16, 0, 0xFF800000},
      {PixelFormat8bppIndexed,
       {1, 0, 1, 0, 0, 0, 0, 0, 0, 1},
       256,
       PaletteFlagsHalftone,
       0xFF800000},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Format);
    TkvGDIPlusBitmap B(10, 1, int32_t(C.Row.size()), C.Format, C.Row.data());
    ASSERT_EQ(B.GetStatusOfFunction(), Ok);
    EXPECT_EQ(B.GetPixelFormat(), C.Format);
    uint32_t Flags = 0;
    auto Pal = PaletteOf(B, Flags);
    EXPECT_EQ(Pal.size(), C.Entries);
    EXPECT_EQ(Flags, C.Flags);
    EXPECT_EQ(Pal[0], 0xFF000000u);
    for (int X : {0, 2, 9})
      EXPECT_EQ(Pixel(B, X, 0), C.One) << X;
    EXPECT_EQ(Pixel(B, 1, 0), 0xFF000000u);
    // A new palette shows the same indexes in its colours; translucent entries too.
    TPalette Two({0x80FF0000, 0xFF00FF00});
    ASSERT_EQ(B.SetPalette(Two.Get()), Ok);
    EXPECT_EQ(Pixel(B, 2, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(B, 3, 0), 0x80FF0000u);
    PaletteOf(B, Flags);
    EXPECT_EQ(Flags, 0u);
    // Nothing draws on indexes.
    auto G = TkvGDIPlusGraphics::FromImage(&B);
    EXPECT_EQ(G->GetStatusOfFunction(), WrongState);
  }
}

TEST(GDIPlusPixelFormats, IndexesSurviveTurnsAndSaving) {
  // 3 x 2 of 8-bit indexes 0..5, rows of four bytes.
  uint8_t Rows[8] = {0, 1, 2, 0, 3, 4, 5, 0};
  TkvGDIPlusBitmap B(3, 2, 4, PixelFormat8bppIndexed, Rows);
  std::vector<uint32_t> Colors;
  for (uint32_t I = 0; I < 6; ++I)
    Colors.push_back(0xFF000000u | (I * 40) << 16 | 7);
  TPalette Six(Colors);
  ASSERT_EQ(B.SetPalette(Six.Get()), Ok);
  // A quarter turn clockwise puts index 3 (lower left) at the upper left; a palette set after it
  // shows that the indexes moved, not only their colours.
  ASSERT_EQ(B.RotateFlip(Rotate90FlipNone), Ok);
  EXPECT_EQ(B.GetWidth(), 2u);
  std::vector<uint32_t> Grey;
  for (uint32_t I = 0; I < 6; ++I)
    Grey.push_back(0xFF000000u | I * 0x010101u);
  TPalette Greys(Grey);
  ASSERT_EQ(B.SetPalette(Greys.Get()), Ok);
  const uint32_t Want[3][2] = {{3, 0}, {4, 1}, {5, 2}};
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 2; ++X)
      EXPECT_EQ(Pixel(B, X, Y), 0xFF000000u | Want[Y][X] * 0x010101u) << X << "," << Y;
  // Saved as BMP and PNG the file holds the indexes and the palette.
  for (const TkvGUID* Encoder : {&EncoderBmp, &EncoderPng}) {
    auto Bytes = Saved(B, *Encoder);
    TMemoryStream S(Bytes);
    TkvGDIPlusBitmap Back(S);
    ASSERT_EQ(Back.GetStatusOfFunction(), Ok);
    EXPECT_EQ(Back.GetPixelFormat(), PixelFormat8bppIndexed);
    for (int Y = 0; Y < 3; ++Y)
      for (int X = 0; X < 2; ++X)
        EXPECT_EQ(Pixel(Back, X, Y), Pixel(B, X, Y));
    // The indexes read back take a palette as well.
    ASSERT_EQ(Back.SetPalette(Six.Get()), Ok);
    EXPECT_EQ(Pixel(Back, 0, 0), Colors[3]);
  }
  // A clone keeps its own indexes.
  auto Copy = B.Clone();
  ASSERT_EQ(Copy->SetPalette(Six.Get()), Ok);
  EXPECT_EQ(Pixel(B, 0, 0), 0xFF030303u);
}

TEST(GDIPlusPixelFormats, SixteenBitChannelsAreLinearLight) {
  // Channels of 0 to 8192 in linear light: 4096 is half the light, 188 on the sRGB curve.
  struct {
    int32_t Format;
    uint16_t B, G, R, A;
    uint32_t Want;
  } Cases[] = {
      {PixelFormat48bppRGB, 0, 4096, 8192, 0, 0xFFFFBC00},
      {PixelFormat48bppRGB, 10000, 8192, 1, 0, 0xFF00FFFF}, // above full is full
      {PixelFormat64bppARGB, 8192, 0, 4096, 8192, 0xFFBC00FF},
      {PixelFormat64bppARGB, 8192, 8192, 8192, 4096, 0x80FFFFFF},
      {PixelFormat64bppPARGB, 2048, 0, 4096, 4096, 0x80FF00BC},
      {PixelFormat64bppARGB, 8192, 8192, 8192, 0, 0x00000000},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Format);
    uint16_t Px[4] = {C.B, C.G, C.R, C.A};
    TkvGDIPlusBitmap B(1, 1, 8, C.Format, reinterpret_cast<uint8_t*>(Px));
    ASSERT_EQ(B.GetStatusOfFunction(), Ok);
    EXPECT_EQ(B.GetPixelFormat(), C.Format);
    gdiptest::ExpectNear(Pixel(B, 0, 0), C.Want, 1, "pixel");
  }
  TkvGDIPlusBitmap Empty(2, 2, 0, PixelFormat48bppRGB, nullptr);
  EXPECT_EQ(Pixel(Empty, 1, 1), 0xFF000000u);
}

TEST(GDIPlusPixelFormats, SixteenBitChannelsSaveAsSixteenBitPng) {
  // Two values that the 8-bit surface cannot tell apart stay apart in the file.
  auto Png = [](uint16_t Green) {
    uint16_t Px[4] = {0, Green, 0, 8192};
    TkvGDIPlusBitmap B(1, 1, 8, PixelFormat64bppARGB, reinterpret_cast<uint8_t*>(Px));
    EXPECT_EQ(B.RotateFlip(Rotate180FlipX), Ok);
    return Saved(B, EncoderPng);
  };
  const auto A = Png(4096), B = Png(4097);
  ASSERT_GT(A.size(), 26u);
  EXPECT_EQ(A[24], 16); // bit depth
  EXPECT_EQ(A[25], 6);  // red, green, blue and alpha
  EXPECT_NE(A, B);
  // Read back it is the same bitmap: saved again, the same file.
  TMemoryStream S(A);
  TkvGDIPlusBitmap Back(S);
  ASSERT_EQ(Back.GetStatusOfFunction(), Ok);
  EXPECT_EQ(Back.GetPixelFormat(), PixelFormat64bppARGB);
  gdiptest::ExpectNear(Pixel(Back, 0, 0), 0xFF00BC00, 1, "read back");
  EXPECT_EQ(Saved(Back, EncoderPng), A);
  // Without an alpha channel the file has none either.
  uint16_t Rgb[3] = {0, 0, 8192};
  TkvGDIPlusBitmap C(1, 1, 6, PixelFormat48bppRGB, reinterpret_cast<uint8_t*>(Rgb));
  const auto Bytes = Saved(C, EncoderPng);
  ASSERT_GT(Bytes.size(), 26u);
  EXPECT_EQ(Bytes[25], 2);
  TMemoryStream T(Bytes);
  TkvGDIPlusBitmap Rgb48(T);
  ASSERT_EQ(Rgb48.GetStatusOfFunction(), Ok);
  EXPECT_EQ(Rgb48.GetPixelFormat(), PixelFormat48bppRGB);
  EXPECT_EQ(Pixel(Rgb48, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Saved(Rgb48, EncoderPng), Bytes);
}
