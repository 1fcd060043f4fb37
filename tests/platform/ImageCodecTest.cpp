/*
 * Checks loading and saving of PNG and JPEG pictures, with BMP files joining in the damage test at
 * the end. Pictures come from fixture files, whose expected pixels the fixture functions compute,
 * or from bitmaps built in place, and in-memory round trips go through SaveBytes and LoadBytes.
 * PNG results are compared exactly, while JPEG colours are lossy and get a tolerance. Input that
 * cannot be decoded has to raise EInvalidGraphic, and ExpectBadInputRaises sends many failures
 * through one image to see that its old picture survives.
 */
#include "TestSupport.h"
#include "platform/JPEGImage.h"
#include "platform/PictureFixtures.h"
#include "platform/PngImage.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace fixtures;

namespace {

// Bytes is taken by value and moved into the stream, so a caller can pass the same vector again
// and again, while a temporary from SaveBytes is not copied.
template <class TImage> void LoadBytes(TImage& Image, std::vector<uint8_t> Bytes) {
  TMemoryStream S(std::move(Bytes));
  Image.LoadFromStream(S);
}

template <class TImage> std::vector<uint8_t> SaveBytes(TImage& Image) {
  TMemoryStream S;
  Image.SaveToStream(S);
  return S.GetData();
}

// Every prefix of a good file and a few corruptions raise EInvalidGraphic and keep the picture.
template <class TImage> void ExpectBadInputRaises(const std::vector<uint8_t>& Good) {
  TImage Image;
  LoadBytes(Image, Good);
  const TColor Corner = Image.GetBitmap().GetPixelColor(0, 0);
  // Lengths grow by one up to 64 and then by 7 (63, 64, 71, 78), which tries each cut near the
  // headers without a load for every byte. The whole file is not among the cuts, as N stays below
  // Good.size().
  for (size_t N = 0; N < Good.size(); N += (N < 64 ? 1 : 7)) {
    std::vector<uint8_t> Cut(Good.begin(), Good.begin() + N);
    EXPECT_THROW(LoadBytes(Image, Cut), EInvalidGraphic) << N;
  }
  // The fill is fixed, so a failure repeats. It starts 11, 48, 85, which matches neither the PNG
  // nor the JPEG signature.
  std::vector<uint8_t> Garbage(300);
  for (size_t I = 0; I < Garbage.size(); ++I)
    Garbage[I] = uint8_t(I * 37 + 11);
  EXPECT_THROW(LoadBytes(Image, Garbage), EInvalidGraphic);
  // Signature followed by garbage.
  std::vector<uint8_t> Tail(Good.begin(), Good.begin() + 8);
  // Eight bytes are the whole PNG signature; in a JPEG they reach into the first segment. The
  // garbage is thus met after the signature check, not by it. Good must hold at least eight bytes.
  Tail.insert(Tail.end(), Garbage.begin(), Garbage.end());
  EXPECT_THROW(LoadBytes(Image, Tail), EInvalidGraphic);
  // Corner was read before the first failed load and nothing was loaded successfully since, so the
  // old picture must still be there.
  EXPECT_EQ(Image.GetBitmap().GetPixelColor(0, 0), Corner);
}

} // namespace

TEST(PngImage, FixturesDecodeToTheExpectedPixels) {
  TPngImage Rgba;
  Rgba.LoadFromFile(Path("rgba.png"));
  ASSERT_EQ(Rgba.GetWidth(), W);
  ASSERT_EQ(Rgba.GetHeight(), H);
  EXPECT_TRUE(Rgba.GetTransparent());
  EXPECT_EQ(Rgba.GetTransparencyMode(), ptmPartial);
  const TBitmap& B = Rgba.GetBitmap();
  EXPECT_EQ(B.GetPixelFormat(), pf32bit);
  EXPECT_EQ(B.GetAlphaFormat(), afDefined);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      EXPECT_EQ(B.GetPixelColor(X, Y), Rgb(X, Y)) << X << "," << Y;
      EXPECT_EQ(B.GetPixelAlpha(X, Y), Alpha(X, Y)) << X << "," << Y;
    }

  TPngImage Trns;
  Trns.LoadFromFile(Path("rgb_trns.png"));
  EXPECT_EQ(Trns.GetTransparencyMode(), ptmBit);
  // One colour stands for transparency here: pixel (1,1) has it and gets alpha 0, while (2,1)
  // stays at 255.
  EXPECT_EQ(Trns.GetTransparentColor(), Rgb(1, 1));
  EXPECT_EQ(Trns.GetBitmap().GetPixelAlpha(1, 1), 0);
  EXPECT_EQ(Trns.GetBitmap().GetPixelAlpha(2, 1), 255);

  TPngImage Pal;
  Pal.LoadFromFile(Path("palette2.png"));
  EXPECT_FALSE(Pal.GetTransparent());
  EXPECT_EQ(Pal.GetBitmap().GetPixelFormat(), pf8bit);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      // The scan line holds one palette index per byte. Checking index and colour separately tells
      // a wrongly unpacked index from a wrong palette entry.
      EXPECT_EQ(Pal.GetBitmap().GetScanLine(Y)[X], Index(X, Y));
      EXPECT_EQ(Pal.GetBitmap().GetPixelColor(X, Y), Palette(Index(X, Y)));
    }

  TPngImage Grey;
  Grey.LoadFromFile(Path("grey16.png"));
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      // The 16-bit sample keeps only its high byte: X=3, Y=2 gives 53000, which is 0xCF08, so V is
      // 0xCF or 207.
      uint8_t V = uint8_t(((X * 13000 + Y * 7000) & 0xFFFF) >> 8);
      EXPECT_EQ(Grey.GetBitmap().GetPixelColor(X, Y), RGB(V, V, V));
    }
}

TEST(PngImage, RoundTripsKeepPixelsAndFormat) {
  for (const char* Name : {"rgba.png", "rgb_trns.png", "palette2.png", "grey16.png"}) {
    SCOPED_TRACE(Name);
    TPngImage A;
    A.LoadFromFile(Path(Name));
    A.SetCompressionLevel(9);
    TPngImage B;
    LoadBytes(B, SaveBytes(A));
    EXPECT_EQ(B.GetBitmap().GetPixelFormat(), A.GetBitmap().GetPixelFormat());
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) {
        EXPECT_EQ(B.GetBitmap().GetPixelColor(X, Y), A.GetBitmap().GetPixelColor(X, Y));
        EXPECT_EQ(B.GetBitmap().GetPixelAlpha(X, Y), A.GetBitmap().GetPixelAlpha(X, Y));
      }
  }
  // Bitmaps of other formats are written in the nearest PNG colour type.
  for (TPixelFormat F : {pf1bit, pf4bit, pf16bit, pf24bit, pf32bit}) {
    // Nine pixels do not fill whole bytes at 1 or 4 bits each, so the padded end of a row is
    // covered. Black and white are used because each of these formats can hold them.
    TBitmap Src(9, 2, pf24bit);
    for (int X = 0; X < 9; ++X)
      Src.SetPixelColor(X, 1, X % 2 ? clWhite : clBlack);
    Src.SetPixelFormat(F);
    TPngImage A;
    A.Assign(Src);
    TPngImage B;
    LoadBytes(B, SaveBytes(A));
    for (int X = 0; X < 9; ++X)
      EXPECT_EQ(B.GetBitmap().GetPixelColor(X, 1), Src.GetPixelColor(X, 1)) << int(F);
  }
}

TEST(PngImage, BadInputRaises) {
  ExpectBadInputRaises<TPngImage>(Bytes("rgba.png"));
  // A valid header declaring a huge picture, or a large one its data cannot fill, is refused
  // before the pixels are allocated.
  auto WithSize = [](uint32_t Width, uint32_t Height) {
    std::vector<uint8_t> File = Bytes("rgba.png");
    // The chunk type and its 13 data bytes: width, height, bit depth 8, colour type 6 (RGBA), then
    // three zero method bytes. In the file they follow the 8-byte signature and 4-byte length,
    // hence offset 12, and the CRC comes after them at 12 + 17 = 29. Numbers are stored high byte
    // first, so 8000 becomes 0, 0, 0x1F, 0x40.
    uint8_t Ihdr[17] = {'I', 'H', 'D', 'R', 0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0};
    for (int K = 0; K < 4; ++K) {
      Ihdr[4 + K] = uint8_t(Width >> (24 - 8 * K));
      Ihdr[8 + K] = uint8_t(Height >> (24 - 8 * K));
    }
    std::copy(std::begin(Ihdr), std::end(Ihdr), File.begin() + 12);
    // PNG's CRC-32 over type and data, bit by bit. Without a matching CRC the file could be
    // refused for its checksum, and the size checks would go untested. The term 0 - (Crc & 1) is
    // all ones when the low bit is set, else zero.
    uint32_t Crc = 0xFFFFFFFF;
    for (uint8_t Byte : Ihdr) {
      Crc ^= Byte;
      for (int K = 0; K < 8; ++K)
        Crc = (Crc >> 1) ^ (0xEDB88320 & (0 - (Crc & 1)));
    }
    Crc = ~Crc;
    for (int K = 0; K < 4; ++K)
      File[29 + K] = uint8_t(Crc >> (24 - 8 * K));
    return File;
  };
  TPngImage Sized;
  LoadBytes(Sized, WithSize(W, H)); // the CRC helper itself is right
  EXPECT_EQ(Sized.GetWidth(), W);
  std::vector<uint8_t> Large = WithSize(8000, 8000);
  EXPECT_THROW(LoadBytes(Sized, Large), EInvalidGraphic);
  // Each side is 2^22, so the picture has 2^44 pixels. A 32-bit product of the sides would wrap to
  // 0 and pass as tiny.
  std::vector<uint8_t> Huge = WithSize(0x400000, 0x400000);
  TPngImage Image;
  EXPECT_THROW(LoadBytes(Image, Huge), EInvalidGraphic);
  // The only load into Image failed, so it is still empty, and saving an empty image raises too.
  EXPECT_THROW(SaveBytes(Image), EInvalidGraphic);
}

TEST(PngImage, EveryCorpusPictureLoadsOrFailsCleanly) {
  int Loaded = 0;
  // Within the loop Path is the file, hiding the fixture function of that name. An EInvalidGraphic
  // is recorded as a failure with the file's name and the loop goes on, so one run lists all the
  // pictures that do not load.
  for (const std::filesystem::path& Path : kvtest::CorpusFiles("", {".png"})) {
    TPngImage Image;
    try {
      Image.LoadFromFile(Path.string());
      EXPECT_FALSE(Image.GetEmpty()) << Path;
      ++Loaded;
    } catch (const EInvalidGraphic& E) {
      ADD_FAILURE() << Path << ": " << E.what();
    }
  }
  // Without this an empty corpus would pass unnoticed.
  EXPECT_GT(Loaded, 0);
}

TEST(JPEGImage, ColourAndGreyFixturesDecode) {
  TJPEGImage Colour;
  Colour.LoadFromFile(Path("colour.jpg"));
  ASSERT_EQ(Colour.GetWidth(), 16);
  EXPECT_FALSE(Colour.GetGrayscale());
  EXPECT_EQ(Colour.GetBitmap().GetPixelFormat(), pf24bit);
  const TColor Quadrants[4] = {clRed, clLime, clBlue, clWhite};
  for (int Q = 0; Q < 4; ++Q) {
    // Q runs left to right, then down: 0 is (3,3), 1 is (12,3), 2 is (3,12), 3 is (12,12). The
    // points keep away from the borders between colours, where JPEG blurs.
    int X = Q % 2 ? 12 : 3, Y = Q / 2 ? 12 : 3;
    EXPECT_LE(ColorDistance(Colour.GetBitmap().GetPixelColor(X, Y), Quadrants[Q]), 12) << Q;
  }

  TJPEGImage Grey;
  Grey.LoadFromFile(Path("grey.jpg"));
  EXPECT_TRUE(Grey.GetGrayscale());
  EXPECT_EQ(Grey.GetBitmap().GetPixelFormat(), pf8bit);
  EXPECT_NEAR(Grey.GetBitmap().GetScanLine(3)[3], 40, 3);
  EXPECT_NEAR(Grey.GetBitmap().GetScanLine(3)[12], 200, 3);
  EXPECT_NEAR(Grey.GetBitmap().GetScanLine(12)[12], 40, 3);
}

TEST(JPEGImage, RoundTripsAtTheChosenQuality) {
  TBitmap Src(32, 32, pf24bit);
  for (int Y = 0; Y < 32; ++Y)
    for (int X = 0; X < 32; ++X)
      Src.SetPixelColor(X, Y, RGB(uint8_t(X * 8), uint8_t(Y * 8), 90));
  TJPEGImage Fine, Rough;
  Fine.Assign(Src);
  Rough.Assign(Src);
  Fine.SetCompressionQuality(95);
  Rough.SetCompressionQuality(5);
  std::vector<uint8_t> FineBytes = SaveBytes(Fine), RoughBytes = SaveBytes(Rough);
  EXPECT_LT(RoughBytes.size(), FineBytes.size());
  TJPEGImage Back;
  LoadBytes(Back, FineBytes);
  EXPECT_LE(ColorDistance(Back.GetBitmap().GetPixelColor(20, 9), RGB(160, 72, 90)), 10);

  Fine.SetGrayscale(true);
  Fine.SetProgressiveEncoding(true);
  // Fine still holds the colour gradient; grey and progressive are applied on saving. Back is
  // reused, so its earlier colour picture must be replaced.
  LoadBytes(Back, SaveBytes(Fine));
  EXPECT_TRUE(Back.GetGrayscale());
  // Luma of the source pixel (20,9), with 500 added to round to nearest: (47840 + 42264 + 10260 +
  // 500) / 1000 gives 100.
  uint8_t Expected = uint8_t((160 * 299 + 72 * 587 + 90 * 114 + 500) / 1000);
  EXPECT_NEAR(Back.GetBitmap().GetScanLine(9)[20], Expected, 6);
}

TEST(JPEGImage, BadInputRaises) {
  ExpectBadInputRaises<TJPEGImage>(Bytes("colour.jpg"));
  TJPEGImage Empty;
  EXPECT_THROW(SaveBytes(Empty), EInvalidGraphic);
}

// A few hundred bytes cannot code millions of blocks: such a header is refused before decoding,
// while a real blank picture of that size loads.
TEST(JPEGImage, PicturesClaimOnlyWhatTheirBytesCanCode) {
  std::vector<uint8_t> Claim = Bytes("colour.jpg");
  // Looks for a frame header, 0xFF followed by 0xC0 to 0xC3, starting after the two-byte start
  // marker. The bound keeps the size bytes, up to Sof + 8, inside the vector.
  size_t Sof = 2;
  while (Sof + 9 < Claim.size() && !(Claim[Sof] == 0xFF && (Claim[Sof + 1] & 0xFC) == 0xC0))
    ++Sof;
  ASSERT_LT(Sof + 9, Claim.size());
  Claim[Sof + 5] = 3000 >> 8, Claim[Sof + 6] = 3000 & 255; // height
  Claim[Sof + 7] = 4000 >> 8, Claim[Sof + 8] = 4000 & 255; // width
  TJPEGImage Image;
  try {
    LoadBytes(Image, Claim);
    ADD_FAILURE() << "a 12 Mpixel header over " << Claim.size() << " bytes loaded";
  } catch (const EInvalidGraphic& E) {
    // The message matters: it tells the early refusal from an error raised later in decoding.
    EXPECT_NE(std::string(E.what()).find("too short"), std::string::npos) << E.what();
  }

  // The opposite case: 4.4 million blank pixels at quality 1 compress extremely well, and the
  // length check must still let them through, both baseline and progressive.
  TBitmap Blank(2200, 2000, pf8bit);
  for (int Progressive = 0; Progressive < 2; ++Progressive) {
    TJPEGImage Out;
    Out.Assign(Blank);
    Out.SetGrayscale(true);
    Out.SetCompressionQuality(1);
    Out.SetProgressiveEncoding(Progressive);
    LoadBytes(Image, SaveBytes(Out));
    EXPECT_EQ(Image.GetWidth(), 2200);
  }
}

TEST(ImageCodecs, DamagedFilesLoadOrRaiseEInvalidGraphic) {
  uint32_t Seed = 12345;
  int Rejected = 0;
  // A fixed seed and arithmetic modulo 2^32 give the same damage on every run.
  auto Next = [&] { return Seed = Seed * 1664525u + 1013904223u; };
  for (const char* Name : {"rgba.png", "palette2.png", "colour.jpg", "grey.jpg", "index8.bmp",
                           "index4.bmp", "rle8.bmp", "rgb565.bmp"}) {
    const std::vector<uint8_t> Good = Bytes(Name);
    for (int Round = 0; Round < 150; ++Round) {
      std::vector<uint8_t> Bad = Good;
      // Overwrites one to four bytes. The value comes from the top bits, as the low bits of such a
      // generator repeat quickly. A byte may get its old value back, so no single round is
      // required to fail.
      for (int K = 0, N = 1 + int(Next() % 4); K < N; ++K)
        Bad[Next() % Bad.size()] = uint8_t(Next() >> 24);
      TMemoryStream S(std::move(Bad));
      std::string Ext = std::string(Name).substr(std::string(Name).rfind('.') + 1);
      std::unique_ptr<TGraphic> G = Ext == "png"   ? std::unique_ptr<TGraphic>(new TPngImage)
                                    : Ext == "jpg" ? std::unique_ptr<TGraphic>(new TJPEGImage)
                                                   : std::unique_ptr<TGraphic>(new TBitmap);
      try {
        G->LoadFromStream(S);
      } catch (const EInvalidGraphic&) {
        ++Rejected; // any other exception fails the test
      }
    }
  }
  // Damage to pixel data can still leave a loadable picture, so only the total over all files is
  // checked.
  EXPECT_GT(Rejected, 0);
}
