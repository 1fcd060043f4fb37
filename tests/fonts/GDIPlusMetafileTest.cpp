// Metafile images of the object layer: the platform's enhanced metafiles wrapped, measured and
// drawn through the graphics object; and the raw formats of images.
#include "GDIPlusTestCanvas.h"
#include "fonts/GDIPLUSImage.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/JPEGImage.h"
#include "platform/Metafile.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

using gdiptest::DCPixel;
using gdiptest::TCanvas;

namespace {

constexpr TColor Magenta = 0xFF00FF;

std::unique_ptr<TMetafile> Scene() {
  return gdiptest::MetafileScene();
}

int CountDifferences(TCanvas& C, const TDC& DC) {
  int Diff = 0;
  for (int Y = 0; Y < DC.GetHeight(); ++Y)
    for (int X = 0; X < DC.GetWidth(); ++X)
      Diff += C.At(X, Y) != DCPixel(DC, X, Y);
  return Diff;
}

// The metafile played straight onto a white device context without antialiasing.
std::unique_ptr<TDC> PlayedDirectly(const TMetafile& M, int Size, const TRect& R) {
  auto DC = std::make_unique<TDC>(Size, Size);
  DC->SetAntialias(false);
  PlayEnhMetafile(*DC, M.GetData(), R);
  return DC;
}

bool PlayEverything(int32_t Type, uint32_t Flags, uint32_t Size, const uint8_t* Data, void* M) {
  static_cast<TkvGDIPlusMetaFile*>(M)->PlayRecord(Type, Flags, Size, Data);
  return true;
}

// Plays everything but the record that fills the ellipse.
bool PlayAllButEllipses(int32_t Type, uint32_t Flags, uint32_t Size, const uint8_t* Data, void* M) {
  constexpr int32_t EmrEllipse = 42;
  if (Type != EmrEllipse) static_cast<TkvGDIPlusMetaFile*>(M)->PlayRecord(Type, Flags, Size, Data);
  return true;
}

} // namespace

TEST(GDIPlusMetafiles, DrawnWithThreePointsAsPlayedDirectly) {
  auto M = Scene();
  TkvGDIPlusMetaFile Meta(M.get(), false);
  ASSERT_EQ(Meta.GetStatusOfFunction(), Ok);
  EXPECT_EQ(Meta.GetType(), ImageTypeMetafile);
  EXPECT_EQ(Meta.GetWidth(), 40u);
  EXPECT_EQ(Meta.GetHeight(), 30u);
  TCanvas C(100);
  // Twice the size at (10, 5): upper-left, upper-right, lower-left.
  TkvGPoint Dest[3] = {{10, 5}, {90, 5}, {10, 65}};
  ASSERT_EQ(C.G->DrawImage(&Meta, Dest, 3, 0, 0, 40, 30), Ok);
  auto Direct = PlayedDirectly(*M, 100, TRect{10, 5, 90, 65});
  EXPECT_EQ(CountDifferences(C, *Direct), 0);
  EXPECT_EQ(C.At(18, 37), 0xFF0000FFu);
  EXPECT_EQ(C.At(5, 5), 0xFFFFFFFFu); // outside the image
  // The whole-image forms draw the same.
  TCanvas D(100);
  ASSERT_EQ(D.G->DrawImage(&Meta, 10, 5, 80, 60), Ok);
  EXPECT_EQ(CountDifferences(D, *Direct), 0);
}

TEST(GDIPlusMetafiles, SourceRectangleAndQuarterTurn) {
  auto M = Scene();
  TkvGDIPlusMetaFile Meta(M.get(), false);
  TCanvas C(64);
  // The magenta square (6..14) alone, turned a quarter: its width runs down.
  TkvGPoint Dest[3] = {{40, 10}, {40, 26}, {24, 10}};
  ASSERT_EQ(C.G->DrawImage(&Meta, Dest, 3, 6, 6, 8, 8), Ok);
  EXPECT_EQ(C.At(30, 15), 0xFFFF00FFu);
  EXPECT_EQ(C.At(38, 24), 0xFFFF00FFu);
  // Nothing outside the parallelogram, though the picture has more there.
  EXPECT_EQ(C.At(42, 15), 0xFFFFFFFFu);
  EXPECT_EQ(C.At(30, 28), 0xFFFFFFFFu);
}

TEST(GDIPlusMetafiles, ColourKeyShowsTheDestination) {
  auto M = Scene();
  TkvGDIPlusMetaFile Meta(M.get(), false);
  TkvGDIPlusImageAttributes Attr;
  const uint32_t Key = GPColorFromRGB(Magenta);
  ASSERT_EQ(Attr.SetColorKey(Key, Key, ColorAdjustTypeBitmap), Ok);
  TCanvas C(64);
  TkvGDIPlusSolidBrush Grey(0xFF808080);
  C.G->FillRectangle(Grey, 0.0f, 0.0f, 64.0f, 64.0f);
  ASSERT_EQ(C.G->DrawImage(&Meta, TkvGRect{0, 0, 40, 30}, 0, 0, 40, 30, &Attr), Ok);
  EXPECT_EQ(C.At(10, 10), 0xFF808080u); // keyed out
  EXPECT_EQ(C.At(4, 4), 0xFF0000FFu);   // blue stays
  EXPECT_EQ(C.At(1, 1), 0xFF808080u);   // nothing drawn there
}

TEST(GDIPlusMetafiles, HeaderFrameAndBoundsInEveryForm) {
  auto M = Scene();
  const std::vector<uint8_t> Bytes = M->GetData();
  TkvGDIPlusMetaFile Meta(M.get(), false);
  TMetafileHeader H;
  ASSERT_EQ(Meta.GetMetaFileHeader(H), Ok);
  EXPECT_TRUE(H.IsEmf());
  EXPECT_FALSE(H.IsEmfPlus());
  EXPECT_EQ(H.GetMetafileSize(), Bytes.size());
  EXPECT_FLOAT_EQ(H.GetDpiX(), 96);
  TkvGRect B;
  H.GetBounds(B);
  EXPECT_EQ(B.X, 0);
  EXPECT_EQ(B.Y, 0);
  EXPECT_EQ(B.Width, 40);
  EXPECT_EQ(B.Height, 30);
  const ENHMETAHEADER3* E = H.GetEmfHeader();
  ASSERT_NE(E, nullptr);
  const TRect Frame = M->GetFrame(), Bounds = M->GetBounds();
  EXPECT_EQ(E->rclFrame.Right, Frame.Right);
  EXPECT_EQ(E->rclFrame.Bottom, Frame.Bottom);
  EXPECT_EQ(E->rclBounds.Left, Bounds.Left);
  EXPECT_EQ(E->rclBounds.Bottom, Bounds.Bottom);
  // From the picture, a stream and a file: the same header, not kept anywhere.
  TMetafileHeader FromHandle, FromStream, FromFile;
  EXPECT_EQ(TkvGDIPlusMetaFile::GetMetaFileHeader(M.get(), FromHandle), Ok);
  TMemoryStream S(Bytes);
  EXPECT_EQ(TkvGDIPlusMetaFile::GetMetaFileHeader(S, FromStream), Ok);
  const std::string Path = std::string(KV_TEST_OUTPUT_DIR) + "/gdip-scene.emf";
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  EXPECT_EQ(
      TkvGDIPlusMetaFile::GetMetaFileHeader(std::u16string(Path.begin(), Path.end()), FromFile),
      Ok);
  for (const TMetafileHeader* Other : {&FromHandle, &FromStream, &FromFile}) {
    EXPECT_EQ(Other->Width, 40);
    EXPECT_EQ(Other->Header.EmfHeader.rclFrame.Right, Frame.Right);
  }
  TMemoryStream Garbage(std::vector<uint8_t>(100, 7));
  TMetafileHeader None;
  EXPECT_EQ(TkvGDIPlusMetaFile::GetMetaFileHeader(Garbage, None), UnknownImageFormat);
  std::remove(Path.c_str());
}

TEST(GDIPlusMetafiles, OwnershipOfTheHandle) {
  auto M = Scene();
  {
    TkvGDIPlusMetaFile Borrowing(M.get(), false);
    auto Copy = Borrowing.Clone();
    EXPECT_EQ(Copy->GetType(), ImageTypeMetafile);
  }
  // Still valid: drawn after the wrappers went.
  auto Direct = PlayedDirectly(*M, 50, TRect{0, 0, 40, 30});
  EXPECT_EQ(DCPixel(*Direct, 4, 4), 0xFF0000FFu);
  // Handed over: the wrapper frees it (the address sanitizer sees a leak or a double free).
  TkvGDIPlusMetaFile Owning(Scene().release(), true);
  EXPECT_EQ(Owning.GetStatusOfFunction(), Ok);
  auto Handle = Owning.GetHENHMETAFILE();
  ASSERT_NE(Handle, nullptr);
  EXPECT_EQ(Handle->GetData(), M->GetData());
  // A picture without records is refused.
  TMetafile Empty;
  TkvGDIPlusMetaFile Nothing(&Empty, false);
  EXPECT_EQ(Nothing.GetStatusOfFunction(), InvalidParameter);
  EXPECT_EQ(Nothing.NativeImage, nullptr);
}

TEST(GDIPlusMetafiles, EnumeratedRecordsThatArePlayedAreDrawn) {
  auto M = Scene();
  TkvGDIPlusMetaFile Meta(M.get(), false);
  uint8_t Data[4] = {};
  EXPECT_EQ(Meta.PlayRecord(42, 0, 4, Data), WrongState); // not enumerating
  TCanvas All(64), Some(64), Drawn(64);
  All.G->SetCallBackData(&Meta);
  ASSERT_EQ(All.G->EnumerateMetaFile(&Meta, TkvGRect{0, 0, 40, 30}, PlayEverything), Ok);
  ASSERT_EQ(Drawn.G->DrawImage(&Meta, TkvGRect{0, 0, 40, 30}, 0, 0, 40, 30), Ok);
  int Diff = 0;
  for (int Y = 0; Y < 64; ++Y)
    for (int X = 0; X < 64; ++X)
      Diff += All.At(X, Y) != Drawn.At(X, Y);
  EXPECT_EQ(Diff, 0);
  Some.G->SetCallBackData(&Meta);
  ASSERT_EQ(Some.G->EnumerateMetaFile(&Meta, TkvGPoint{0, 0}, PlayAllButEllipses), Ok);
  EXPECT_EQ(Some.At(33, 18), 0xFFFFFFFFu); // the ellipse was left out
  EXPECT_EQ(All.At(33, 18), 0xFF00FF00u);
  EXPECT_EQ(Some.At(4, 4), 0xFF0000FFu);
  // A callback that stops at once draws nothing.
  TCanvas Stopped(64);
  ASSERT_EQ(Stopped.G->EnumerateMetaFile(
                &Meta, TkvGPoint{0, 0},
                [](int32_t, uint32_t, uint32_t, const uint8_t*, void*) { return false; }),
            Ok);
  EXPECT_EQ(Stopped.At(4, 4), 0xFFFFFFFFu);
}

TEST(GDIPlusMetafiles, ImagesAndBitmapsFromMetafileBytes) {
  auto M = Scene();
  TMemoryStream S(M->GetData());
  auto Img = TkvGDIPlusImage::FromStream(S);
  ASSERT_EQ(Img->GetStatusOfFunction(), Ok);
  EXPECT_EQ(Img->GetType(), ImageTypeMetafile);
  TMemoryStream T(M->GetData());
  TkvGDIPlusBitmap Raster(T);
  ASSERT_EQ(Raster.GetStatusOfFunction(), Ok);
  EXPECT_EQ(Raster.GetType(), ImageTypeBitmap);
  uint32_t Px = 0;
  EXPECT_EQ(Raster.GetPixel(4, 4, Px), Ok);
  EXPECT_EQ(Px, 0xFF0000FFu);
  TkvGDIPlusMetaFile Broken(S);
  EXPECT_NE(Broken.GetStatusOfFunction(), Ok); // the stream is used up
}

TEST(GDIPlusImages, RawFormatIsTheFormatReadFrom) {
  TBitmap B(6, 4, pf24bit);
  struct TRow {
    const char* Name;
    std::unique_ptr<TGraphic> Codec;
    TkvGUID Want;
  };
  std::vector<TRow> Rows;
  Rows.push_back({"png", std::make_unique<TPngImage>(), ImageFormatPNG});
  Rows.push_back({"jpeg", std::make_unique<TJPEGImage>(), ImageFormatJPEG});
  Rows.push_back({"bmp", std::make_unique<TBitmap>(), ImageFormatBMP});
  for (TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    R.Codec->Assign(B);
    TMemoryStream S;
    R.Codec->SaveToStream(S);
    S.SetPosition(0);
    TkvGDIPlusBitmap Read(S);
    ASSERT_EQ(Read.GetStatusOfFunction(), Ok);
    TkvGUID Got;
    ASSERT_EQ(Read.GetRawFormat(Got), Ok);
    EXPECT_TRUE(SameGUID(Got, R.Want));
    auto Copy = Read.Clone();
    ASSERT_EQ(Copy->GetRawFormat(Got), Ok);
    EXPECT_TRUE(SameGUID(Got, R.Want));
  }
  TkvGDIPlusBitmap Memory(4, 4, 0, PixelFormat32bppARGB, nullptr);
  TkvGUID Got;
  ASSERT_EQ(Memory.GetRawFormat(Got), Ok);
  EXPECT_TRUE(SameGUID(Got, ImageFormatMemoryBMP));
  auto M = Scene();
  TkvGDIPlusMetaFile Meta(M.get(), false);
  ASSERT_EQ(Meta.GetRawFormat(Got), Ok);
  EXPECT_TRUE(SameGUID(Got, ImageFormatEMF));
}

TEST(GDIPlusMetafiles, SavedThroughAnEncoderAsItsPicture) {
  auto M = Scene();
  TkvGDIPlusMetaFile Meta(M.get(), false);
  TMemoryStream Png;
  ASSERT_EQ(Meta.Save(Png, EncoderPng), Ok);
  Png.SetPosition(0);
  TkvGDIPlusBitmap Back(Png);
  ASSERT_EQ(Back.GetStatusOfFunction(), Ok);
  EXPECT_EQ(Back.GetWidth(), 40u);
  uint32_t Px = 0;
  ASSERT_EQ(Back.GetPixel(4, 4, Px), Ok);
  EXPECT_EQ(Px, 0xFF0000FFu);
  ASSERT_EQ(Back.GetPixel(39, 0, Px), Ok);
  EXPECT_EQ(Px >> 24, 0u); // nothing drawn there stays transparent
}

TEST(GDIPlusMetafiles, TurnedAndMirroredAtPlayback) {
  auto M = Scene();
  // A quarter turn clockwise: picture point (x, y) of 40 x 30 lands at (30 - y, x).
  TkvGDIPlusMetaFile Meta(M.get(), false);
  ASSERT_EQ(Meta.RotateFlip(Rotate90FlipNone), Ok);
  EXPECT_EQ(Meta.GetWidth(), 30u);
  EXPECT_EQ(Meta.GetHeight(), 40u);
  TMetafileHeader H;
  ASSERT_EQ(Meta.GetMetaFileHeader(H), Ok);
  TkvGRect B;
  H.GetBounds(B);
  EXPECT_EQ(B.Width, 30);
  EXPECT_EQ(B.Height, 40);
  TCanvas C(64);
  ASSERT_EQ(C.G->DrawImage(&Meta, 0, 0), Ok);
  EXPECT_EQ(C.At(20, 10), 0xFFFF00FFu); // the magenta square about (10, 10)
  EXPECT_EQ(C.At(26, 25), 0xFF0000FFu); // blue at (25, 4)
  EXPECT_EQ(C.At(10, 29), 0xFF00FF00u); // the ellipse about (29, 20)
  EXPECT_EQ(C.At(35, 5), 0xFFFFFFFFu);  // beside the turned picture
  // The same as drawing the untouched picture turned by three points.
  TkvGDIPlusMetaFile Fresh(M.get(), false);
  TCanvas R(64);
  const TkvGPoint Turned[3] = {{30, 0}, {30, 40}, {0, 0}};
  ASSERT_EQ(R.G->DrawImage(&Fresh, Turned, 3), Ok);
  int Diff = 0;
  for (int Y = 0; Y < 64; ++Y)
    for (int X = 0; X < 64; ++X)
      Diff += C.At(X, Y) != R.At(X, Y);
  EXPECT_EQ(Diff, 0);
  // A mirror on top, then the way back: turned back the picture is as recorded.
  ASSERT_EQ(Meta.RotateFlip(RotateNoneFlipX), Ok);
  TCanvas F(64);
  ASSERT_EQ(F.G->DrawImage(&Meta, 0, 0), Ok);
  EXPECT_EQ(F.At(9, 10), 0xFFFF00FFu);
  EXPECT_EQ(F.At(22, 10), 0xFFFFFFFFu);
  ASSERT_EQ(Meta.RotateFlip(Rotate90FlipX), Ok);
  EXPECT_EQ(Meta.GetWidth(), 40u);
  TCanvas Back(64), Plain(64);
  ASSERT_EQ(Back.G->DrawImage(&Meta, 0, 0), Ok);
  ASSERT_EQ(Plain.G->DrawImage(&Fresh, 0, 0), Ok);
  Diff = 0;
  for (int Y = 0; Y < 64; ++Y)
    for (int X = 0; X < 64; ++X)
      Diff += Back.At(X, Y) != Plain.At(X, Y);
  EXPECT_EQ(Diff, 0);
  // Saved, a turned picture keeps its turn; a clone keeps it too.
  ASSERT_EQ(Meta.RotateFlip(Rotate270FlipNone), Ok);
  auto Copy = Meta.Clone();
  TMemoryStream Png;
  ASSERT_EQ(Copy->Save(Png, EncoderPng), Ok);
  Png.SetPosition(0);
  TkvGDIPlusBitmap Saved(Png);
  ASSERT_EQ(Saved.GetStatusOfFunction(), Ok);
  EXPECT_EQ(Saved.GetWidth(), 30u);
  uint32_t Px = 0;
  ASSERT_EQ(Saved.GetPixel(10, 30, Px), Ok); // (x, y) lands at (y, 40 - x)
  EXPECT_EQ(Px, 0xFFFF00FFu);
}
