// Classic (16-bit) metafiles through the object layer: read from handles, files and streams,
// drawn as the enhanced records they become, and written from enhanced metafiles.
#include "GDIPlusTestCanvas.h"
#include "fonts/GDIPLUSImage.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"
#include "platform/Streams.h"
#include "platform/WindowsMetafile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

using gdiptest::TCanvas;

namespace {

// Classic metafile bytes, record by record.
class TWmfWriter {
public:
  TWmfWriter& Rec(uint16_t Function, std::initializer_list<int> Words,
                  const std::vector<uint8_t>& Tail = {}) {
    const uint32_t Size = uint32_t(3 + Words.size() + (Tail.size() + 1) / 2);
    Put32(Size);
    Put16(Function);
    for (int W : Words)
      Put16(uint16_t(W));
    FBody.insert(FBody.end(), Tail.begin(), Tail.end());
    if (Tail.size() % 2) FBody.push_back(0);
    return *this;
  }
  // Header and records, with a placeable header of the box when Inch is not 0.
  std::vector<uint8_t> Bytes(int Left = 0, int Top = 0, int Right = 0, int Bottom = 0,
                             int Inch = 0) {
    Rec(0x0000, {});
    std::vector<uint8_t> Out;
    if (Inch) {
      const uint16_t P[10] = {0xCDD7,
                              0x9AC6,
                              0,
                              uint16_t(Left),
                              uint16_t(Top),
                              uint16_t(Right),
                              uint16_t(Bottom),
                              uint16_t(Inch),
                              0,
                              0};
      uint16_t Sum = 0;
      for (uint16_t W : P)
        Put16To(Out, W), Sum ^= W;
      Put16To(Out, Sum);
    }
    const uint32_t Words = uint32_t(9 + FBody.size() / 2);
    for (uint16_t W : {1, 9, 0x0300})
      Put16To(Out, W);
    Put16To(Out, uint16_t(Words)), Put16To(Out, uint16_t(Words >> 16));
    for (uint16_t W : {3, 100, 0, 0})
      Put16To(Out, W);
    Out.insert(Out.end(), FBody.begin(), FBody.end());
    return Out;
  }

private:
  std::vector<uint8_t> FBody;
  static void Put16To(std::vector<uint8_t>& B, uint16_t V) {
    B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8));
  }
  void Put16(uint16_t V) { Put16To(FBody, V); }
  void Put32(uint32_t V) { Put16(uint16_t(V)), Put16(uint16_t(V >> 16)); }
};

constexpr uint16_t CreateBrush = 0x02FC, CreatePen = 0x02FA, Select = 0x012D, Delete = 0x01F0,
                   Rectangle = 0x041B, Ellipse = 0x0418, SetWindowExt = 0x020C,
                   SetWindowOrg = 0x020B, SetMapMode = 0x0103;

// A brush of a colour 0x00BBGGRR: style, colour (two words), hatch.
TWmfWriter& Brush(TWmfWriter& W, uint32_t Colour) {
  return W.Rec(CreateBrush, {0, int(Colour & 0xFFFF), int(Colour >> 16), 0});
}

// Blue rectangle (2,2)-(30,20) and a green ellipse (20,12)-(38,28), without outlines; the ellipse's
// brush takes the slot that the deleted first brush freed.
void SceneRecords(TWmfWriter& W) {
  Brush(W, 0xFF0000).Rec(Select, {0});
  W.Rec(CreatePen, {5, 0, 0, 0, 0}).Rec(Select, {1});
  W.Rec(Rectangle, {20, 30, 2, 2});
  Brush(W, 0x0000FF).Rec(Select, {2}).Rec(Delete, {0});
  Brush(W, 0x00FF00).Rec(Select, {0});
  W.Rec(Ellipse, {28, 38, 12, 20});
}

uint32_t CountWhite(TCanvas& C, int Size) {
  uint32_t N = 0;
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X)
      N += C.At(X, Y) == 0xFFFFFFFFu;
  return N;
}

} // namespace

TEST(GDIPlusClassicMetafiles, PlaceableFileDrawsItsRecords) {
  TWmfWriter W;
  SceneRecords(W);
  const std::vector<uint8_t> Bytes = W.Bytes(0, 0, 40, 30, 96);
  TMemoryStream S(Bytes);
  TkvGDIPlusMetaFile Meta(S);
  ASSERT_EQ(Meta.GetStatusOfFunction(), Ok);
  EXPECT_EQ(Meta.GetWidth(), 40u);
  EXPECT_EQ(Meta.GetHeight(), 30u);
  TkvGUID Format;
  ASSERT_EQ(Meta.GetRawFormat(Format), Ok);
  EXPECT_TRUE(SameGUID(Format, ImageFormatWMF));
  TMetafileHeader H;
  ASSERT_EQ(Meta.GetMetaFileHeader(H), Ok);
  EXPECT_TRUE(H.IsWmfPlaceable());
  EXPECT_TRUE(H.IsWmf());
  EXPECT_FALSE(H.IsEmfOrEmfPlus());
  EXPECT_EQ(H.GetEmfHeader(), nullptr);
  ASSERT_NE(H.GetWmfHeader(), nullptr);
  EXPECT_EQ(H.GetWmfHeader()->mtVersion, 0x0300);
  EXPECT_EQ(H.GetMetafileSize(), Bytes.size() - WmfPlaceableSize);
  EXPECT_FLOAT_EQ(H.GetDpiX(), 96);
  TkvGRect B;
  H.GetBounds(B);
  EXPECT_EQ(B.Width, 40);

  TCanvas C(64);
  ASSERT_EQ(C.G->DrawImage(&Meta, 10, 10, 40, 30), Ok);
  EXPECT_EQ(C.At(14, 14), 0xFF0000FFu); // blue rectangle
  EXPECT_EQ(C.At(39, 30), 0xFF00FF00u); // green ellipse: its brush reused slot 0
  EXPECT_EQ(C.At(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(C.At(50, 12), 0xFFFFFFFFu); // no outline anywhere
}

TEST(GDIPlusClassicMetafiles, HandlesWindowsAndPlaceableHeadersGiven) {
  TWmfWriter W;
  W.Rec(SetMapMode, {8}).Rec(SetWindowOrg, {0, 0}).Rec(SetWindowExt, {60, 80});
  SceneRecords(W);
  // Over a box of 40 x 30 pixels the window counts two units for a pixel.
  auto* Wmf = new TWindowsMetafile(W.Bytes());
  WmfPlaceableFileHeader Small;
  Small.Right = 40, Small.Bottom = 30, Small.Inch = 96;
  TkvGDIPlusMetaFile Placed(Wmf, &Small, false);
  ASSERT_EQ(Placed.GetStatusOfFunction(), Ok);
  TMetafileHeader H;
  ASSERT_EQ(Placed.GetMetaFileHeader(H), Ok);
  EXPECT_TRUE(H.IsWmfPlaceable());
  // Without a header the window is the box: 80 x 60 units at 96 to the inch.
  TMetafileHeader FromWindow;
  ASSERT_EQ(TkvGDIPlusMetaFile::GetMetaFileHeader(Wmf, nullptr, FromWindow), Ok);
  EXPECT_EQ(FromWindow.Type_, MetafileTypeWmf);
  EXPECT_EQ(FromWindow.Width, 80);
  EXPECT_EQ(FromWindow.Height, 60);
  // Handed over: the metafile frees it (the address sanitizer would see a leak).
  TkvGDIPlusMetaFile Owning(Wmf, nullptr, true);
  ASSERT_EQ(Owning.GetStatusOfFunction(), Ok);

  TCanvas C(64);
  ASSERT_EQ(C.G->DrawImage(&Placed, 0, 0, 40, 30), Ok);
  // The rectangle (2,2)-(30,20) in units is (1,1)-(15,10) in pixels, the ellipse (10,6)-(19,14).
  EXPECT_EQ(C.At(5, 5), 0xFF0000FFu);
  EXPECT_EQ(C.At(15, 11), 0xFF00FF00u);
  EXPECT_EQ(C.At(25, 5), 0xFFFFFFFFu);
}

TEST(GDIPlusClassicMetafiles, TextAndBitmapRecords) {
  TWmfWriter W;
  // A font of the Western character set, then "Hé" in its code page.
  std::vector<uint8_t> Face{'L', 'i', 'b', 'e', 'r', 'a', 't', 'i',
                            'o', 'n', ' ', 'S', 'a', 'n', 's', 0};
  W.Rec(0x02FB, {-20, 0, 0, 0, 400, 0, 0, 0, 0}, Face).Rec(Select, {0});
  W.Rec(0x0521, {2, 'H' | (0xE9 << 8), 5, 2});
  // A 2 x 2 bitmap, bottom row first: red, green / blue, white; stretched to 8 x 8 at (30, 4).
  std::vector<uint8_t> Dib(40, 0);
  const int32_t Head[] = {40, 2, 2};
  std::memcpy(Dib.data(), Head, sizeof(Head));
  Dib[12] = 1, Dib[14] = 24;
  for (uint8_t V : {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0})
    Dib.push_back(V);
  W.Rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 8, 8, 4, 30}, Dib);
  TMemoryStream S(W.Bytes(0, 0, 40, 30, 96));
  TkvGDIPlusMetaFile Meta(S);
  ASSERT_EQ(Meta.GetStatusOfFunction(), Ok);
  auto Emf = Meta.GetHENHMETAFILE();
  ASSERT_NE(Emf, nullptr);
  std::u16string Text;
  EnumerateEmfRecords(Emf->GetData(), [&](uint32_t Type, std::span<const uint8_t> R) {
    constexpr uint32_t EmrExtTextOutW = 84;
    if (Type == EmrExtTextOutW)
      for (uint32_t I = 0; I < R[44]; ++I)
        Text.push_back(char16_t(R[76 + 2 * I] | R[77 + 2 * I] << 8));
    return true;
  });
  EXPECT_EQ(Text, u"H\u00E9");

  TCanvas C(40);
  ASSERT_EQ(C.G->DrawImage(&Meta, 0, 0, 40, 30), Ok);
  EXPECT_EQ(C.At(31, 5), 0xFF0000FFu);           // top left: blue
  EXPECT_EQ(C.At(36, 5), 0xFFFFFFFFu);           // top right: white
  EXPECT_EQ(C.At(31, 10), 0xFFFF0000u);          // bottom left: red
  EXPECT_EQ(C.At(36, 10), 0xFF00FF00u);          // bottom right: green
  EXPECT_LT(CountWhite(C, 40), 40u * 40u - 64u); // the text drew something besides the bitmap
}

TEST(GDIPlusClassicMetafiles, BrokenClassicMetafilesAreRefused) {
  TWmfWriter W;
  SceneRecords(W);
  const std::vector<uint8_t> Good = W.Bytes(0, 0, 40, 30, 96);
  struct {
    const char* What;
    std::vector<uint8_t> Bytes;
  } Cases[] = {
      {"truncated in a record", {Good.begin(), Good.begin() + 60}},
      {"no end record", {Good.begin(), Good.end() - 6}},
      {"record of size zero", Good},
      {"record past the end", Good},
      {"empty placeable box", Good},
  };
  Cases[2].Bytes[WmfPlaceableSize + 18] = 0;
  Cases[3].Bytes[WmfPlaceableSize + 18 + 2] = 0x7F;
  Cases[4].Bytes[10] = 0, Cases[4].Bytes[11] = 0; // right = left
  {
    uint16_t Sum = 0;
    for (size_t I = 0; I < 20; I += 2)
      Sum ^= uint16_t(Cases[4].Bytes[I] | Cases[4].Bytes[I + 1] << 8);
    Cases[4].Bytes[20] = uint8_t(Sum), Cases[4].Bytes[21] = uint8_t(Sum >> 8);
  }
  for (auto& C : Cases) {
    TMemoryStream S(C.Bytes);
    TkvGDIPlusMetaFile M(S);
    EXPECT_EQ(M.GetStatusOfFunction(), InvalidParameter) << C.What;
    EXPECT_EQ(M.NativeImage, nullptr) << C.What;
  }
  // A handle is checked when it is made.
  EXPECT_THROW(
      TWindowsMetafile(std::vector<uint8_t>(Good.begin() + WmfPlaceableSize, Good.end() - 6)),
      EInvalidGraphic);
  // Records that overrun their own size are skipped, not read past.
  TWmfWriter Short;
  Short.Rec(0x0324, {1000, 1, 1}).Rec(0x0A32, {1, 1, 500, 6});
  TMemoryStream S(Short.Bytes(0, 0, 10, 10, 96));
  TkvGDIPlusMetaFile M(S);
  EXPECT_EQ(M.GetStatusOfFunction(), Ok);
}

TEST(GDIPlusClassicMetafiles, EnhancedMetafileWrittenAsClassicBits) {
  auto M = gdiptest::MetafileScene();
  const uint32_t Needed = TkvGDIPlusMetaFile::EmfToWmfBits(M.get(), 0, nullptr, 8, 2);
  ASSERT_GT(Needed, WmfPlaceableSize + 18); // the headers and some records
  std::vector<uint8_t> Buffer(Needed);
  EXPECT_EQ(TkvGDIPlusMetaFile::EmfToWmfBits(M.get(), Needed - 1, Buffer.data(), 8, 2), 0u);
  ASSERT_EQ(TkvGDIPlusMetaFile::EmfToWmfBits(M.get(), Needed, Buffer.data(), 8, 2), Needed);
  EXPECT_TRUE(IsWmfPlaceable(Buffer));
  EXPECT_EQ(TkvGDIPlusMetaFile::EmfToWmfBits(nullptr, 0, nullptr, 8, 2), 0u);
  // The classic file reads back as the same picture, through a file as well.
  const std::string Path = std::string(KV_TEST_OUTPUT_DIR) + "/gdip-classic.wmf";
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Buffer.data()), std::streamsize(Buffer.size()));
  const WmfPlaceableFileHeader* FileOwn = nullptr;
  TkvGDIPlusMetaFile Back(std::u16string(Path.begin(), Path.end()), FileOwn);
  ASSERT_EQ(Back.GetStatusOfFunction(), Ok);
  EXPECT_EQ(Back.GetWidth(), 40u);
  TCanvas C(40);
  ASSERT_EQ(C.G->DrawImage(&Back, 0, 0, 40, 30), Ok);
  EXPECT_EQ(C.At(4, 4), 0xFF0000FFu);
  EXPECT_EQ(C.At(10, 10), 0xFFFF00FFu);
  EXPECT_EQ(C.At(38, 3), 0xFFFFFFFFu);
  std::remove(Path.c_str());
}
