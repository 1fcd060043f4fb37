/*
 * Checks a bitmap's row storage, conversions, resizing and change signal, then the BMP and
 * clipboard forms of the same pixels. Several tests start from a pattern whose colours depend on
 * the coordinates, and compare single pixel colours or the raw bytes of all rows. The codec tests
 * decode fixture files against computed colours, save and reload, and check that a failed load
 * leaves the picture as it was.
 */
#include "platform/Bitmap.h"
#include "platform/BmpCodec.h"
#include "platform/PictureClipboard.h"
#include "platform/PictureFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fixtures;

namespace {

// A bitmap of the given format filled with the test pattern (through the format's conversion).
std::unique_ptr<TBitmap> NewPattern(TPixelFormat Format, int32_t Width = 7, int32_t Height = 4) {
  // The colours are written at 24 bits, where nothing is rounded, and only then converted, so the
  // result depends on SetPixelFormat alone.
  auto B = std::make_unique<TBitmap>(Width, Height, pf24bit);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X)
      B->SetPixelColor(X, Y, Rgb(X, Y));
  B->SetPixelFormat(Format);
  return B;
}

std::vector<uint8_t> Rows(const TBitmap& B) {
  // The copy includes the padding at the end of each row, so comparing two results compares the
  // padding bytes as well.
  auto P = B.GetPixels();
  return {P.begin(), P.end()};
}

} // namespace

TEST(Bitmap, RowSizesArePaddedTo32Bits) {
  struct Case {
    TPixelFormat Format;
    int32_t Width;
    int32_t RowSize;
  } Cases[] = {{pf1bit, 3, 4},  {pf1bit, 33, 8}, {pf4bit, 9, 8},   {pf8bit, 5, 8},
               {pf15bit, 3, 8}, {pf16bit, 2, 4}, {pf24bit, 3, 12}, {pf32bit, 3, 12}};
  // Width times bits is rounded up to whole 32-bit words: 33 pixels at 1 bit need two words, 8
  // bytes; 3 pixels at 24 bits are 72 bits, so three words, 12 bytes.
  for (const Case& C : Cases) {
    TBitmap B(C.Width, 2, C.Format);
    EXPECT_EQ(B.GetRowSize(), C.RowSize) << int(C.Format);
    EXPECT_EQ(B.GetPixels().size(), size_t(C.RowSize) * 2);
    EXPECT_EQ(B.GetScanLine(1) - B.GetScanLine(0), C.RowSize);
  }
  TBitmap Empty;
  EXPECT_TRUE(Empty.GetEmpty());
  EXPECT_EQ(Empty.GetScanLine(0), nullptr);
}

TEST(Bitmap, FormatConversionKeepsColoursTheFormatCanHold) {
  auto BOwner = NewPattern(pf24bit);
  TBitmap& B = *BOwner;
  for (TPixelFormat F : {pf32bit, pf24bit}) {
    auto COwner = NewPattern(pf24bit);
    TBitmap& C = *COwner;
    C.SetPixelFormat(F);
    C.SetPixelFormat(pf24bit);
    EXPECT_EQ(Rows(C), Rows(B));
  }
  // 15 and 16 bits keep the top bits of each channel.
  auto C15 = NewPattern(pf15bit), C16 = NewPattern(pf16bit);
  for (int Y = 0; Y < 4; ++Y)
    for (int X = 0; X < 7; ++X) {
      // Dropping the three low bits of an 8-bit channel loses at most 7, for example 255 to 248.
      EXPECT_LE(ColorDistance(C15->GetPixelColor(X, Y), Rgb(X, Y)), 7);
      EXPECT_LE(ColorDistance(C16->GetPixelColor(X, Y), Rgb(X, Y)), 7);
    }
  // Indexed formats take the nearest table colour; colours of the table survive exactly.
  TBitmap I(3, 1, pf24bit);
  I.SetPixelColor(0, 0, clRed);
  I.SetPixelColor(1, 0, clWhite);
  I.SetPixelColor(2, 0, RGB(250, 10, 5));
  I.SetPixelFormat(pf4bit);
  EXPECT_EQ(I.GetColorTable().size(), 16u);
  EXPECT_EQ(I.GetPixelColor(0, 0), clRed);
  EXPECT_EQ(I.GetPixelColor(1, 0), clWhite);
  EXPECT_EQ(I.GetPixelColor(2, 0), clRed);
  I.SetPixelFormat(pf1bit);
  EXPECT_EQ(I.GetPixelColor(0, 0), clBlack); // red is nearer black than white
  EXPECT_EQ(I.GetPixelColor(1, 0), clWhite);
  // The leftmost pixel is the highest bit: black, white, black gives 010, filled with zeros to
  // 0100 0000 = 0x40.
  EXPECT_EQ(I.GetScanLine(0)[0], 0x40);
}

TEST(Bitmap, AlphaFormatsConvertTheColourChannels) {
  TBitmap B(1, 1, pf32bit);
  B.SetAlphaFormat(afDefined);
  uint8_t Straight[4] = {200, 100, 50, 128};
  B.WriteRowBGRA(0, Straight);
  // Switching the format rewrites the stored channels: 200 * 128 / 255 is about 100.4 and is
  // stored as 100. Reading divides the alpha out again, 100 * 255 / 128 = 199.2, so the way back
  // is only exact to within 1.
  B.SetAlphaFormat(afPremultiplied);
  EXPECT_EQ(B.GetScanLine(0)[0], 100);
  EXPECT_EQ(B.GetScanLine(0)[3], 128);
  uint8_t Back[4];
  B.ReadRowBGRA(0, Back);
  EXPECT_NEAR(Back[0], 200, 1);
  EXPECT_NEAR(Back[2], 50, 1);
  B.SetAlphaFormat(afIgnored);
  B.ReadRowBGRA(0, Back);
  EXPECT_EQ(Back[3], 255);
}

TEST(Bitmap, SizeChangesKeepTheOverlapAndRefuseHugeSizes) {
  auto BOwner = NewPattern(pf24bit, 4, 3);
  TBitmap& B = *BOwner;
  // Two columns are gained and the last row is lost; new pixels are black, and reading outside the
  // bitmap gives clNone instead of raising.
  B.SetSize(6, 2);
  EXPECT_EQ(B.GetPixelColor(3, 1), Rgb(3, 1));
  EXPECT_EQ(B.GetPixelColor(5, 1), clBlack);
  EXPECT_EQ(B.GetPixelColor(6, 1), clNone);
  // 65536 x 16384 pixels at 3 bytes each would be 3 GiB. A refused size must leave the old one,
  // which the width check below confirms.
  EXPECT_THROW(B.SetSize(1 << 16, 1 << 14), EInvalidGraphic);
  EXPECT_THROW(B.SetWidth(-1), EInvalidGraphic);
  EXPECT_EQ(B.GetWidth(), 6);
  EXPECT_THROW(B.SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST(Bitmap, ChangesAreSignalled) {
  TBitmap B(2, 2, pf24bit);
  int Calls = 0;
  B.SetOnChange([&](TGraphic* Sender) {
    EXPECT_EQ(Sender, &B);
    ++Calls;
  });
  B.SetSize(3, 3);
  B.SetPixelFormat(pf8bit);
  B.SetPixelFormat(pf8bit); // unchanged: no signal
  EXPECT_EQ(Calls, 2);
  EXPECT_TRUE(B.GetModified());
}

TEST(BmpCodec, FixturesDecodeToTheExpectedPixels) {
  struct Case {
    const char* Name;
    TPixelFormat Format;
    bool Indexed;
  } Cases[] = {{"index8.bmp", pf8bit, true},  {"index8_topdown.bmp", pf8bit, true},
               {"index4.bmp", pf4bit, true},  {"rle8.bmp", pf8bit, true},
               {"rgb24.bmp", pf24bit, false}, {"rgb565.bmp", pf16bit, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBitmap B;
    B.LoadFromFile(Path(C.Name));
    ASSERT_EQ(B.GetWidth(), W);
    ASSERT_EQ(B.GetHeight(), H);
    EXPECT_EQ(B.GetPixelFormat(), C.Format);
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) {
        if (C.Indexed)
          EXPECT_EQ(B.GetPixelColor(X, Y), Palette(Index(X, Y))) << X << "," << Y;
        else if (C.Format == pf24bit)
          EXPECT_EQ(B.GetPixelColor(X, Y), Rgb(X, Y)) << X << "," << Y;
        else
          EXPECT_LE(ColorDistance(B.GetPixelColor(X, Y), Rgb(X, Y)), 7) << X << "," << Y;
      }
  }
}

TEST(BmpCodec, EveryFormatRoundTrips) {
  for (TPixelFormat F : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(F));
    auto BOwner = NewPattern(F);
    TBitmap& B = *BOwner;
    TMemoryStream S;
    B.SaveToStream(S);
    S.SetPosition(0);
    TBitmap R;
    R.LoadFromStream(S);
    EXPECT_EQ(S.GetPosition(), S.GetSize());
    EXPECT_EQ(R.GetPixelFormat(), F);
    EXPECT_EQ(R.GetColorTable(), B.GetColorTable());
    EXPECT_EQ(Rows(R), Rows(B));
  }
  // Straight alpha survives through the version-4 header.
  TBitmap A(2, 1, pf32bit);
  A.SetAlphaFormat(afDefined);
  // The first pixel has alpha 0 but colours 1, 2, 3: they must survive although the pixel is
  // invisible.
  uint8_t Row[8] = {1, 2, 3, 0, 4, 5, 6, 200};
  A.WriteRowBGRA(0, Row);
  TMemoryStream S;
  A.SaveToStream(S);
  S.SetPosition(0);
  TBitmap R;
  R.LoadFromStream(S);
  EXPECT_EQ(R.GetAlphaFormat(), afDefined);
  EXPECT_EQ(Rows(R), Rows(A));
}

TEST(BmpCodec, EightBitFileLayout) {
  TBitmap B(2, 2, pf8bit);
  TMemoryStream S;
  B.SaveToStream(S);
  // 14 bytes of file header, 1064 of info header and colour table (40 + 256 * 4), and two rows of
  // 2 pixels padded to 4 bytes. The pixel offset is the first two parts, 14 + 1064 = 1078.
  ASSERT_EQ(S.GetSize(), 14 + 1064 + 8);
  const uint8_t* D = S.GetMemory();
  EXPECT_EQ(D[0], 'B');
  EXPECT_EQ(D[1], 'M');
  uint32_t Offset;
  std::memcpy(&Offset, D + 10, 4);
  EXPECT_EQ(Offset, 1078u);
  uint16_t Bits;
  std::memcpy(&Bits, D + 28, 2);
  EXPECT_EQ(Bits, 8);
  EXPECT_THROW(TBitmap().SaveToStream(S), EInvalidGraphic);
}

TEST(BmpCodec, ClipboardCarriesTheBlockWithoutFileHeader) {
  auto BOwner = NewPattern(pf8bit);
  TBitmap& B = *BOwner;
  uint16_t Format = 0;
  std::vector<uint8_t> Data;
  B.SaveToClipboardFormat(Format, Data);
  EXPECT_EQ(Format, CF_DIB);
  EXPECT_EQ(Data.size(), 40 + 1024 + size_t(B.GetRowSize()) * 4);
  TBitmap R;
  R.LoadFromClipboardFormat(CF_DIB, Data);
  EXPECT_EQ(Rows(R), Rows(B));
  EXPECT_THROW(R.LoadFromClipboardFormat(CF_TEXT, Data), EInvalidGraphic);
}

TEST(BmpCodec, BadInputRaisesAndKeepsThePicture) {
  auto BOwner = NewPattern(pf24bit, 2, 2);
  TBitmap& B = *BOwner;
  const std::vector<uint8_t> Before = Rows(B);
  // Each attempt loads into the same B, so the comparison with Before at the end covers all of
  // them together.
  auto Load = [&](std::vector<uint8_t> Bytes) {
    TMemoryStream S(std::move(Bytes));
    B.LoadFromStream(S);
  };
  EXPECT_THROW(Load({'G', 'I', 'F', '8', '9', 'a'}), EInvalidGraphic);
  EXPECT_THROW(Load({}), EInvalidGraphic);
  std::vector<uint8_t> Good = Bytes("index8.bmp");
  for (size_t N = 0; N < Good.size(); ++N) {
    std::vector<uint8_t> Cut(Good.begin(), Good.begin() + N);
    EXPECT_THROW(Load(Cut), EInvalidGraphic) << N;
  }
  std::vector<uint8_t> Rle = Bytes("rle8.bmp");
  Rle.resize(Rle.size() - 6);
  EXPECT_THROW(Load(Rle), EInvalidGraphic);
  // Declared sizes beyond the limit are refused before anything is allocated.
  for (auto [Width, Height] :
       {std::pair{100000, 100000}, {16000, 16000}, {-5, 3}, {0, 3}, {3, INT32_MIN}}) {
    std::vector<uint8_t> Huge = Good;
    // Width and height sit at offsets 18 and 22, after the file header and the 4-byte size field.
    // A negative height means top-down rows, and INT32_MIN has no positive counterpart in 32 bits.
    std::memcpy(Huge.data() + 18, &Width, 4);
    std::memcpy(Huge.data() + 22, &Height, 4);
    EXPECT_THROW(Load(Huge), EInvalidGraphic) << Width << "x" << Height;
  }
  std::vector<uint8_t> BadBits = Good;
  // Byte 28 is the low byte of the bit count, and 7 is no valid depth.
  BadBits[28] = 7;
  EXPECT_THROW(Load(BadBits), EInvalidGraphic);
  EXPECT_EQ(Rows(B), Before);
}

TEST(Bitmap, SinglePixelsLeaveTheirNeighbours) {
  for (TPixelFormat F : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    // Eleven pixels end partway through a byte at 1 and 4 bits, where neighbours share bytes and a
    // write must change only its own bits. Row 0 is never written and must stay black.
    TBitmap B(11, 2, F);
    for (int X = 0; X < 11; ++X)
      B.SetPixelColor(X, 1, X % 3 ? clWhite : clBlack);
    for (int X = 0; X < 11; ++X) {
      EXPECT_EQ(B.GetPixelColor(X, 1), X % 3 ? clWhite : clBlack) << int(F) << " " << X;
      EXPECT_EQ(B.GetPixelColor(X, 0), clBlack) << int(F) << " " << X;
    }
  }
}
