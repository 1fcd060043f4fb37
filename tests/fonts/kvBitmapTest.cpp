/*
 * Tests of the engine bitmap TkvBitmap and of TkvBMAdapter, which presents either an engine or a
 * platform bitmap behind one interface. Most tests build an image with Make or MakeFilled, run one
 * operation, and compare pixels read through ReadPixel with values recomputed from Pattern or
 * taken from a platform TBitmap. Pixel rows are addressed top-down through GetScanLine although
 * they are stored bottom-up, and the byte-level checks depend on that difference. An assigned
 * engine bitmap shares its pixel buffer with its source until its size or orientation changes, so
 * several tests look at both objects after an operation.
 */
#include "fonts/kvBitmap.h"
#include "fonts/kvBitmapAdapter.h"
#include "platform/Bitmap.h"
#include "platform/BmpCodec.h"
#include "platform/DC.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The full width has its own case because shifting a 32-bit value by 32 is undefined; Mask(4) is
// 16 - 1 = 15.
uint32_t Mask(int Bits) {
  return Bits == 32 ? 0xFFFFFFFFu : (1u << Bits) - 1;
}

// Pixel X of an image row, whole, as an integer (sub-byte pixels most significant first).
uint32_t ReadPixel(const uint8_t* Row, int Bits, int32_t X) {
  switch (Bits) {
  case 1:
    // Bit 7 is the leftmost pixel: X = 10 reads byte 1 and shifts it right by 7 - 2 = 5.
    return (Row[X >> 3] >> (7 - (X & 7))) & 1;
  case 4:
    // An even X is the high half of the byte and an odd X the low half, so X = 3 is the low half
    // of byte 1.
    return (Row[X >> 1] >> ((X & 1) ? 0 : 4)) & 15;
  default: {
    // The copy fills just Bits / 8 bytes, so V has to start at zero for 8, 16 and 24 bits; the low
    // bytes come first, as on a little-endian machine.
    uint32_t V = 0;
    std::memcpy(&V, Row + X * (Bits / 8), Bits / 8);
    return V;
  }
  }
}

// The counterpart of ReadPixel. Pixels narrower than a byte share it with neighbours, so their own
// bits are cleared before the new value is merged in; for one bit and X = 10, bit 5 of byte 1
// changes and the other seven stay.
void WritePixel(uint8_t* Row, int Bits, int32_t X, uint32_t V) {
  switch (Bits) {
  case 1:
    Row[X >> 3] = uint8_t((Row[X >> 3] & ~(0x80 >> (X & 7))) | ((V & 1) << (7 - (X & 7))));
    break;
  case 4: {
    const int Shift = (X & 1) ? 0 : 4;
    Row[X >> 1] = uint8_t((Row[X >> 1] & ~(15 << Shift)) | ((V & 15) << Shift));
    break;
  }
  default:
    std::memcpy(Row + X * (Bits / 8), &V, Bits / 8);
  }
}

// A value per pixel that no rotation or mirror of the image maps onto itself.
uint32_t Pattern(int32_t X, int32_t Y, int Bits) {
  // By operator precedence the sum is formed first, then shifted right by 7, then masked. The
  // arithmetic is unsigned, so it wraps in a defined way, and a test can recompute the value of a
  // source pixel at will.
  return (uint32_t(X) * 2654435761u + uint32_t(Y) * 40503u + uint32_t(X * Y) * 977u) >> 7 &
         Mask(Bits);
}

// Writes the pixels inside the width and leaves row padding alone, so comparisons that include
// padding need both sides to come from the same buffer contents.
void Fill(TkvBitmap& B) {
  const int Bits = B.GetBitsPerPixel();
  for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
    for (int32_t X = 0; X < B.GetWidth(); ++X)
      WritePixel(B.GetScanLine(Y), Bits, X, Pattern(X, Y, Bits));
}

// Sets the format as well as the size: a size alone gives a bitmap that Rotate ignores, as
// RotatingEmptyDoesNothing shows.
std::unique_ptr<TkvBitmap> Make(TPixelFormat F, int32_t W, int32_t H) {
  auto B = std::make_unique<TkvBitmap>();
  B->SetPixelFormat(F);
  B->SetSize(W, H);
  return B;
}

std::unique_ptr<TkvBitmap> MakeFilled(TPixelFormat F, int32_t W, int32_t H) {
  auto B = Make(F, W, H);
  Fill(*B);
  return B;
}

} // namespace

TEST(kvBitmap, RowSizesFollowFormatAndWidth) {
  struct TCase {
    TPixelFormat Format;
    int32_t Width, Height, RowSize, InfoSize;
  };
  // Rows are padded to four bytes: 33 one-bit pixels need 5 bytes and take 8, and 3 pixels of 24
  // bits need 9 and take 12. The info size is a 40-byte header plus 4 bytes per palette entry, so
  // 40 + 16 * 4 = 104 for four bits, or plus three 4-byte masks, 52, for pf16bit.
  const TCase Cases[] = {
      {pf1bit, 3, 2, 4, 48},   {pf1bit, 33, 1, 8, 48},  {pf4bit, 9, 2, 8, 104},
      {pf8bit, 5, 2, 8, 1064}, {pf15bit, 3, 2, 8, 40},  {pf16bit, 2, 2, 4, 52},
      {pf24bit, 3, 2, 12, 40}, {pf32bit, 3, 2, 12, 40},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.Format));
    TkvBitmap B;
    EXPECT_TRUE(B.GetEmpty());
    EXPECT_EQ(B.GetRowData(), nullptr);
    B.SetPixelFormat(C.Format);
    B.SetSize(C.Width, C.Height);
    EXPECT_FALSE(B.GetEmpty());
    EXPECT_EQ(B.RowSize(), C.RowSize);
    EXPECT_EQ(B.GetImageData().GetDataSize(), size_t(C.RowSize * C.Height));
    EXPECT_EQ(B.GetImageData().GetInfoSize(), size_t(C.InfoSize));
  }
}

TEST(kvBitmap, ScanLinesAreBottomUpAndChecked) {
  auto BPtr = Make(pf24bit, 3, 2);
  TkvBitmap& B = *BPtr;
  // The last row sits at the start of the buffer, so row 0 of this two-row image begins one row
  // size, 12 bytes, in. A row number outside the height, or a bitmap without an image, yields null
  // and no pointer past the data.
  EXPECT_EQ(B.GetScanLine(1), B.GetRowData());
  EXPECT_EQ(B.GetScanLine(0), B.GetRowData() + 12);
  EXPECT_EQ(B.GetScanLine(2), nullptr);
  EXPECT_EQ(B.GetScanLine(-1), nullptr);
  TkvBitmap Empty;
  EXPECT_EQ(Empty.GetScanLine(0), nullptr);
}

TEST(kvBitmap, SizesOutsideAWordAreRefused) {
  auto BPtr = Make(pf8bit, 4, 4);
  TkvBitmap& B = *BPtr;
  EXPECT_THROW(B.SetWidth(65536), EInvalidGraphic);
  EXPECT_THROW(B.SetHeight(-1), EInvalidGraphic);
  // Each side would pass alone; it is the pair that is refused, as it would need over four
  // thousand million bytes at 8 bits per pixel.
  EXPECT_THROW(B.SetSize(65535, 65535), EInvalidGraphic);
  EXPECT_THROW(B.SetPixelFormat(pfCustom), EInvalidGraphic);
  // The setters have to check before they change anything: after four refusals the image is still
  // 4 x 4 with its 16 bytes.
  EXPECT_EQ(B.GetWidth(), 4);
  EXPECT_EQ(B.GetHeight(), 4);
  EXPECT_EQ(B.GetImageData().GetDataSize(), 16u);
}

TEST(kvBitmap, RotateMovesEveryPixelByQuarterTurns) {
  const TPixelFormat Formats[] = {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit};
  const int32_t Angles[] = {90, 180, -90, 270, 360, 450, -180};
  // Neither side is a multiple of 8, so one-bit rows end inside a byte before and after the turn,
  // and unequal sides expose a swapped width and height.
  const int32_t W = 11, H = 3;
  for (TPixelFormat F : Formats)
    for (int32_t Angle : Angles) {
      SCOPED_TRACE(testing::Message() << "format " << int(F) << " angle " << Angle);
      auto B = MakeFilled(F, W, H);
      const int Bits = B->GetBitsPerPixel();
      int Calls = 0;
      B->SetOnRotate([&](TGraphic*) { ++Calls; });
      B->Rotate(Angle);
      // Quarter turns modulo four, negative angles included: -90 gives -1 & 3 = 3, 450 gives 5 & 3
      // = 1, and 360 gives 0.
      const int Q = (Angle / 90) & 3;
      const int32_t NW = Q % 2 ? H : W, NH = Q % 2 ? W : H;
      ASSERT_EQ(B->GetWidth(), NW);
      ASSERT_EQ(B->GetHeight(), NH);
      // The callback is expected once per row of the result, so 11 times for 90 degrees and 3
      // times for 180, and not at all for a full turn.
      EXPECT_EQ(Calls, Q ? NH : 0);
      EXPECT_EQ(B->RowSize(), BytesPerScanLine(NW, Bits));
      for (int32_t Y = 0; Y < NH; ++Y)
        for (int32_t X = 0; X < NW; ++X) {
          // Where the pixel now at (X, Y) came from.
          int32_t SX = X, SY = Y;
          // Positive angles turn clockwise: for Q = 1 the new top-left pixel comes from (0, 2),
          // the old bottom-left corner. For Q = 3 it comes from (10, 0), the old top-right corner.
          if (Q == 1) SX = Y, SY = H - 1 - X;
          if (Q == 2) SX = W - 1 - X, SY = H - 1 - Y;
          if (Q == 3) SX = W - 1 - Y, SY = X;
          ASSERT_EQ(ReadPixel(B->GetScanLine(Y), Bits, X), Pattern(SX, SY, Bits))
              << "at " << X << "," << Y;
        }
    }
}

TEST(kvBitmap, QuarterTurnsBackAndForthRestoreTheBits) {
  for (TPixelFormat F : {pf1bit, pf4bit, pf24bit}) {
    auto B = MakeFilled(F, 13, 5);
    // Padding bits are unspecified after a fill; compare pixels through a fresh copy.
    auto Copy = MakeFilled(F, 13, 5);
    B->Rotate(90);
    B->Rotate(-90);
    B->Rotate(180);
    B->Rotate(180);
    // Stops the test before the loop if the width is wrong, since reading up to X = 12 would run
    // past the end of a narrower row.
    ASSERT_EQ(B->GetWidth(), 13);
    for (int32_t Y = 0; Y < 5; ++Y)
      for (int32_t X = 0; X < 13; ++X)
        ASSERT_EQ(ReadPixel(B->GetScanLine(Y), B->GetBitsPerPixel(), X),
                  ReadPixel(Copy->GetScanLine(Y), Copy->GetBitsPerPixel(), X));
  }
}

TEST(kvBitmap, RotatingEmptyDoesNothing) {
  TkvBitmap B;
  int Calls = 0;
  B.SetOnRotate([&](TGraphic*) { ++Calls; });
  // No pixel format is set, so there is a size but no image to turn; the width must stay 3 and the
  // callback must stay silent.
  B.SetSize(3, 2);
  B.Rotate(90);
  EXPECT_EQ(B.GetWidth(), 3);
  EXPECT_EQ(Calls, 0);
}

TEST(kvBitmap, SaveToStreamWritesABmpFile) {
  auto BPtr = Make(pf8bit, 2, 2);
  TkvBitmap& B = *BPtr;
  std::vector<TRGBQuad> Colors(256);
  // The three channels follow different formulas, so a swapped channel or a palette shifted by one
  // entry shows up in the comparison at the end.
  for (int i = 0; i < 256; ++i)
    Colors[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  B.SetColors(Colors);
  B.GetScanLine(0)[0] = 1, B.GetScanLine(0)[1] = 2;
  B.GetScanLine(1)[0] = 3, B.GetScanLine(1)[1] = 200;
  TMemoryStream S;
  B.SaveToStream(S);
  const std::vector<uint8_t>& D = S.GetData();
  // 14 bytes of file header, 40 of info header, 256 * 4 of palette and two rows of 4 bytes make
  // 1086; the pixels therefore start at 1078.
  ASSERT_EQ(D.size(), 1086u);
  EXPECT_EQ(D[0], 'B');
  EXPECT_EQ(D[1], 'M');
  // Puts the value together byte by byte, since BMP fields are little-endian and need not be
  // aligned in the vector.
  auto LE32 = [&](size_t At) {
    return uint32_t(D[At] | D[At + 1] << 8 | D[At + 2] << 16 | D[At + 3] << 24);
  };
  EXPECT_EQ(LE32(2), 1086u);
  EXPECT_EQ(LE32(10), 1078u);
  EXPECT_EQ(LE32(14), 40u);
  EXPECT_EQ(D[1078], 3); // bottom row first

  // The platform reads it back; and so does the engine bitmap.
  TBitmap P;
  // Loading starts at the current position, so the stream is rewound before each reader.
  S.SetPosition(0);
  P.LoadFromStream(S);
  EXPECT_EQ(P.GetPixelFormat(), pf8bit);
  EXPECT_EQ(P.GetScanLine(1)[1], 200);
  EXPECT_EQ(P.GetColorTable()[200], Colors[200]);
  TkvBitmap Back;
  S.SetPosition(0);
  Back.LoadFromStream(S);
  EXPECT_EQ(Back.GetPixelFormat(), pf8bit);
  // Eight bytes are both padded rows, so the padding has to survive the round trip too.
  EXPECT_EQ(std::memcmp(Back.GetRowData(), B.GetRowData(), 8), 0);
  std::vector<TRGBQuad> Read(256);
  EXPECT_EQ(Back.GetColors(Read), 256);
  EXPECT_EQ(Read, Colors);

  TMemoryStream Nothing;
  // A bitmap without an image writes no bytes, not even a header.
  TkvBitmap().SaveToStream(Nothing);
  EXPECT_EQ(Nothing.GetSize(), 0);
}

TEST(kvBitmap, SixteenBitsSaysItsMasks) {
  auto BPtr = Make(pf16bit, 2, 1);
  TkvBitmap& B = *BPtr;
  // All five red bits of a 5-6-5 pixel. Without the masks in the file a reader takes 16 bits as
  // 5-5-5 and would lose the top bit, so the colour would not be full red.
  uint16_t Red = 0xF800;
  std::memcpy(B.GetScanLine(0), &Red, 2);
  TMemoryStream S;
  B.SaveToStream(S);
  // File header, info header with its three masks, and one row of two 2-byte pixels.
  EXPECT_EQ(S.GetSize(), 14 + 52 + 4);
  TBitmap P;
  S.SetPosition(0);
  P.LoadFromStream(S);
  EXPECT_EQ(P.GetPixelColor(0, 0), clRed);
}

TEST(kvBitmap, SharedImageIsCopiedOnWrite) {
  auto A = MakeFilled(pf24bit, 4, 3);
  TkvBitmap B;
  B.Assign(*A);
  // Equal pointers show that Assign shares the buffer instead of copying it.
  EXPECT_EQ(B.GetRowData(), A->GetRowData());
  EXPECT_EQ(B.GetPixelFormat(), pf24bit);
  // Pixel writes reach every copy.
  B.GetScanLine(0)[0] = 0x5A;
  EXPECT_EQ(A->GetScanLine(0)[0], 0x5A);
  // Taken after the write above, so the snapshot includes the 0x5A byte and later differences can
  // come from B or C alone.
  const std::vector<uint8_t> Before(A->GetRowData(),
                                    A->GetRowData() + A->GetImageData().GetDataSize());
  // A new size forces B onto an image of its own; A must keep its width and its bytes. Rotate has
  // to do the same for C below.
  B.SetWidth(5);
  EXPECT_NE(B.GetRowData(), A->GetRowData());
  EXPECT_EQ(A->GetWidth(), 4);
  EXPECT_EQ(B.GetWidth(), 5);
  EXPECT_EQ(std::vector<uint8_t>(A->GetRowData(), A->GetRowData() + Before.size()), Before);

  TkvBitmap C;
  C.Assign(*A);
  C.Rotate(90);
  EXPECT_EQ(A->GetWidth(), 4);
  EXPECT_EQ(std::vector<uint8_t>(A->GetRowData(), A->GetRowData() + Before.size()), Before);
  EXPECT_EQ(C.GetWidth(), 3);
}

TEST(kvBitmap, FlipMirrorsRowsAndTwiceRestores) {
  auto B = MakeFilled(pf8bit, 5, 3);
  const std::vector<uint8_t> Before(B->GetRowData(), B->GetRowData() + 24);
  B->Flip();
  // The first 8 bytes of the old buffer were the bottom row, so after the flip they must be found
  // at the top. The middle of three rows stays where it is.
  EXPECT_EQ(std::memcmp(B->GetScanLine(0), Before.data(), 8), 0);
  EXPECT_EQ(std::memcmp(B->GetScanLine(1), Before.data() + 8, 8), 0);
  B->Flip();
  EXPECT_EQ(std::vector<uint8_t>(B->GetRowData(), B->GetRowData() + 24), Before);
}

TEST(kvBitmap, RasterOperationCodes) {
  TkvBitmap B;
  EXPECT_EQ(B.GetROPCode(), SRCCOPY);
  struct TCase {
    uint8_t Index;
    uint32_t Code;
  };
  // The index is the third byte of the code: 0x66 leads to SRCINVERT, 0x00660046. The last two
  // rows are operations without a short name here, written out as numbers.
  const TCase Cases[] = {{0xCC, SRCCOPY},   {0x66, SRCINVERT},  {0x88, SRCAND},
                         {0xEE, SRCPAINT},  {0x33, NOTSRCCOPY}, {0x55, DSTINVERT},
                         {0xF0, PATCOPY},   {0x5A, PATINVERT},  {0x00, BLACKNESS},
                         {0xFF, WHITENESS}, {0xB8, 0x00B8074A}, {0xE2, 0x00E20746}};
  for (const TCase& C : Cases) {
    B.SetROP(C.Index);
    EXPECT_EQ(B.GetROP(), C.Index);
    EXPECT_EQ(B.GetROPCode(), C.Code);
  }
  // The counter is an int because a uint8_t could never reach 256 and the loop would not end.
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(TernaryRasterOperation(uint8_t(i)) >> 16, uint32_t(i));
}

TEST(kvBitmap, DrawsEveryFormatWithItsColours) {
  const TPixelFormat Formats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};
  for (TPixelFormat F : Formats) {
    SCOPED_TRACE(int(F));
    auto B = MakeFilled(F, 7, 3);
    // Relies on the enumeration placing the palette formats up to pf8bit before the direct colour
    // ones.
    if (F <= pf8bit) {
      std::vector<TRGBQuad> Colors(256);
      for (int i = 0; i < 256; ++i)
        Colors[i] = {uint8_t(i * 37), uint8_t(i * 91), uint8_t(255 - i), 0};
      B->SetColors(Colors);
    }
    TBitmap Expected;
    // Two independent routes must agree: conversion to a platform bitmap and drawing at original
    // size. The format check rules out a conversion that changed the pixels first.
    B->AssignTo(Expected);
    ASSERT_EQ(Expected.GetPixelFormat(), F);
    TDC DC(7, 3);
    B->Draw(DC, Rect(0, 0, 7, 3));
    for (int32_t Y = 0; Y < 3; ++Y)
      for (int32_t X = 0; X < 7; ++X)
        ASSERT_EQ(DC.GetPixel(X, Y), Expected.GetPixelColor(X, Y)) << X << "," << Y;
  }
}

TEST(kvBitmap, DrawHonoursClipStretchAndRasterOperation) {
  auto BPtr = Make(pf24bit, 2, 1);
  TkvBitmap& B = *BPtr;
  uint8_t* Row = B.GetScanLine(0);
  Row[0] = 0, Row[1] = 0, Row[2] = 255; // red
  Row[3] = 255, Row[4] = 0, Row[5] = 0; // blue
  TDC DC(8, 2);
  // Two pixels stretched over eight columns make 0 to 3 red and 4 to 7 blue. The clip starts at 5,
  // so column 4 stays white although it belongs to the blue half.
  DC.IntersectClipRect(5, 0, 8, 2);
  B.Draw(DC, Rect(0, 0, 8, 2));
  EXPECT_EQ(DC.GetPixel(0, 0), clWhite);
  EXPECT_EQ(DC.GetPixel(4, 1), clWhite);
  EXPECT_EQ(DC.GetPixel(5, 0), clBlue);
  EXPECT_EQ(DC.GetPixel(7, 1), clBlue);

  TDC Inverted(2, 1);
  // Index 0x66 combines source and target by exclusive or; on the white target red becomes its
  // complement.
  B.SetROP(0x66);
  const TBrushSpec Brush = TBrushSpec::Solid(clGreen);
  Inverted.SetBrush(Brush);
  B.Draw(Inverted, Rect(0, 0, 2, 1));
  EXPECT_EQ(Inverted.GetPixel(0, 0), TColor(0xFFFFFF ^ clRed));
  EXPECT_EQ(Inverted.GetPixel(1, 0), TColor(0xFFFFFF ^ clBlue));
  // Draw must leave the brush selected in the device context as it found it.
  EXPECT_EQ(Inverted.GetBrush().Color, clGreen);

  // A transparent bitmap ands itself onto the target.
  TDC Anded(2, 1);
  B.SetROP(0xCC);
  B.SetTransparent(true);
  // Magenta and red have just the red channel in common, so the and yields clRed where a plain
  // copy could not be told from it by the pixel alone.
  Anded.SetPixel(0, 0, RGB(255, 0, 255));
  B.Draw(Anded, Rect(0, 0, 2, 1));
  EXPECT_EQ(Anded.GetPixel(0, 0), clRed);
}

TEST(kvBitmap, PlatformBitmapRoundTripKeepsIndexes) {
  TBitmap P(5, 2, pf4bit);
  // Row 1 gets the indexes 9 to 13, so pixel 3 holds 12 and pixel 4 holds 13 in the checks below.
  for (int32_t X = 0; X < 5; ++X)
    WritePixel(P.GetScanLine(1), 4, X, uint32_t(X + 9));
  TkvBitmap K;
  // Set beforehand to show that Assign puts the raster operation back to plain copy.
  K.SetROP(0x66);
  K.Assign(P);
  EXPECT_EQ(K.GetROPCode(), SRCCOPY);
  EXPECT_EQ(K.GetPixelFormat(), pf4bit);
  EXPECT_EQ(ReadPixel(K.GetScanLine(1), 4, 3), 12u);
  std::vector<TRGBQuad> Colors(16);
  EXPECT_EQ(K.GetColors(Colors), 16);
  EXPECT_EQ(Colors[12], P.GetColorTable()[12]);
  TBitmap Back;
  Back.Assign(K);
  EXPECT_EQ(Back.GetPixelFormat(), pf4bit);
  EXPECT_EQ(ReadPixel(Back.GetScanLine(1), 4, 4), 13u);
  // A bitmap of another size gets the picture stretched over it.
  TBitmap Larger(10, 4, pf24bit);
  Larger.Assign(K);
  EXPECT_EQ(Larger.GetWidth(), 10);
  EXPECT_EQ(Larger.GetPixelFormat(), pf4bit);
  // Everything is doubled, so (9, 3) shows source pixel (4, 1) with index 13. The target keeps its
  // size but takes over the four-bit format.
  EXPECT_EQ(Larger.GetPixelColor(9, 3), ColorOf(P.GetColorTable()[13]));
}

TEST(kvBitmap, AssignFromForeignGraphicsAndToNonBitmaps) {
  auto KPtr = Make(pf8bit, 2, 2);
  TkvBitmap& K = *KPtr;
  TkvBMAdapter Adapter;
  // An adapter is a graphic but not a platform bitmap, so the conversion is refused with an
  // exception.
  EXPECT_THROW(K.AssignTo(Adapter), EConvertError);
}

TEST(kvBMAdapter, PresentsAndConvertsItsSource) {
  auto K = MakeFilled(pf8bit, 3, 2);
  TkvBMAdapter A;
  EXPECT_TRUE(A.GetEmpty());
  A.Assign(*K);
  // The adapter points at the engine bitmap itself and does not copy it. K is declared first and
  // so outlives the adapter, and the raster operation set below shows up in K.
  EXPECT_EQ(&A.GetSource(), K.get());
  EXPECT_EQ(A.GetPixelFormat(), pf8bit);
  EXPECT_EQ(A.GetScanLine(1), K->GetScanLine(1));
  EXPECT_EQ(A.GetROP(), SRCCOPY);
  A.SetROP(SRCINVERT);
  EXPECT_EQ(K->GetROPCode(), SRCINVERT);

  TBitmap& Shown = A.GetBitmap();
  EXPECT_EQ(Shown.GetWidth(), 3);
  EXPECT_EQ(Shown.GetScanLine(1)[2], K->GetScanLine(1)[2]);

  // Back to the copy operation: the adapter now holds a platform bitmap of its own.
  A.SetROP(SRCCOPY);
  auto* P = dynamic_cast<TBitmap*>(&A.GetSource());
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->GetScanLine(0)[1], K->GetScanLine(0)[1]);
  EXPECT_EQ(A.GetROP(), SRCCOPY);

  // Turning makes it an engine bitmap again.
  A.Rotate(90);
  EXPECT_NE(dynamic_cast<TkvBitmap*>(&A.GetSource()), nullptr);
  EXPECT_EQ(A.GetWidth(), 2);
  EXPECT_EQ(A.GetHeight(), 3);
  std::vector<TRGBQuad> Colors(256);
  EXPECT_EQ(A.GetColorTable(Colors), 256);
}

TEST(kvBMAdapter, EmptyAdapterTakesAnEngineBitmap) {
  TkvBMAdapter A;
  // Setting a format is enough to make an empty adapter create an engine bitmap; the sides can
  // then be set one at a time.
  A.SetPixelFormat(pf24bit);
  EXPECT_NE(dynamic_cast<TkvBitmap*>(&A.GetSource()), nullptr);
  A.SetWidth(4);
  A.SetHeight(2);
  EXPECT_EQ(A.GetWidth(), 4);
  EXPECT_FALSE(A.GetEmpty());
  TMemoryStream S;
  A.SaveToStream(S);
  // Four pixels of 24 bits fill a 12-byte row exactly, and two rows give the 24.
  EXPECT_EQ(S.GetSize(), 14 + 40 + 24);
  TBitmap Dest;
  A.AssignTo(Dest);
  EXPECT_EQ(Dest.GetWidth(), 4);
}
