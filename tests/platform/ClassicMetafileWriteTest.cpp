// Enhanced metafiles made classic: the classic records draw what the enhanced ones drew, as
// vectors, in 16 bits; our classic reader reads them back into the same picture.
#include "platform/WindowsMetafile.h"

#include "platform/DC.h"
#include "platform/Metafile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "MetafileScene.h"
#include "TestSupportInk.h"

namespace {

enum : uint16_t {
  ClassicPolygon = 0x0324,
  ClassicPolyline = 0x0325,
  ClassicPolyPolygon = 0x0538,
  ClassicRectangle = 0x041B,
  ClassicEllipse = 0x0418,
  ClassicArc = 0x0817,
  ClassicText = 0x0A32,
  ClassicFont = 0x02FB,
  ClassicIntersectClip = 0x0416,
  ClassicSelectClip = 0x012C,
  ClassicStretchDib = 0x0F43,
  ClassicDibStretchBlt = 0x0B41,
  ClassicDibBitBlt = 0x0940,
};

struct TClassicRecord {
  uint16_t Function = 0;
  std::vector<uint8_t> Params;
  int16_t I16(size_t Index) const {
    int16_t V;
    std::memcpy(&V, Params.data() + 2 * Index, 2);
    return V;
  }
  uint32_t U32(size_t Offset) const {
    uint32_t V;
    std::memcpy(&V, Params.data() + Offset, 4);
    return V;
  }
};

// The records of a classic file (after its placeable header and header), the end record last.
std::vector<TClassicRecord> ClassicRecords(const std::vector<uint8_t>& File) {
  std::vector<TClassicRecord> R;
  size_t Pos = (IsWmfPlaceable(File) ? WmfPlaceableSize : 0) + 18;
  while (Pos + 6 <= File.size()) {
    uint32_t Words;
    std::memcpy(&Words, File.data() + Pos, 4);
    EXPECT_GE(Words, 3u);
    if (Words < 3 || Pos + size_t(Words) * 2 > File.size()) break;
    TClassicRecord Rec;
    Rec.Function = uint16_t(File[Pos + 4] | File[Pos + 5] << 8);
    Rec.Params.assign(File.begin() + ptrdiff_t(Pos + 6), File.begin() + ptrdiff_t(Pos + Words * 2));
    R.push_back(std::move(Rec));
    Pos += size_t(Words) * 2;
    if (R.back().Function == 0) break;
  }
  return R;
}

std::map<uint16_t, int> CountOf(const std::vector<TClassicRecord>& Records) {
  std::map<uint16_t, int> N;
  for (const TClassicRecord& R : Records)
    ++N[R.Function];
  return N;
}

// The enhanced picture and the classic file read back by our reader, both drawn at W x H.
struct TDrawnBoth {
  TDC Direct, Classic;
  TDrawnBoth(TMetafile& Emf, const std::vector<uint8_t>& Wmf, int32_t W, int32_t H)
      : Direct(W, H), Classic(W, H) {
    EXPECT_TRUE(IsWmfPlaceable(Wmf));
    TMetafile Back;
    Back.SetData(WmfToEmf(std::span(Wmf).subspan(WmfPlaceableSize), ReadWmfPlaceable(Wmf)));
    Emf.Draw(Direct, {0, 0, W, H});
    Back.Draw(Classic, {0, 0, W, H});
  }
};

kvtest::TInkScore CompareWithClassic(TMetafile& Emf, const std::vector<uint8_t>& Wmf, int32_t W,
                                     int32_t H, const std::string& AName) {
  const TDrawnBoth Both(Emf, Wmf, W, H);
  const TDC &Direct = Both.Direct, &Classic = Both.Classic;
  const kvtest::TInkScore S = kvtest::InkIoU(Classic, Direct);
  if (S.IoU < 0.95) {
    Direct.SaveToPngFile(std::string(KV_TEST_OUTPUT_DIR) + "/" + AName + "_emf.png");
    Classic.SaveToPngFile(std::string(KV_TEST_OUTPUT_DIR) + "/" + AName + "_wmf.png");
  }
  return S;
}

// Every point of the point records lies within the box the writer keeps to.
void ExpectPointsWithin16Bits(const std::vector<TClassicRecord>& Records, int32_t Limit) {
  for (const TClassicRecord& R : Records) {
    size_t First = 0, Count = 0;
    if (R.Function == ClassicPolyline || R.Function == ClassicPolygon) {
      First = 1, Count = size_t(R.I16(0));
    } else if (R.Function == ClassicPolyPolygon) {
      const size_t Polys = uint16_t(R.I16(0));
      First = 1 + Polys;
      for (size_t I = 0; I < Polys; ++I)
        Count += uint16_t(R.I16(1 + I));
    }
    for (size_t I = First; I < First + 2 * Count; ++I)
      ASSERT_LE(std::abs(R.I16(I)), Limit) << "record " << std::hex << R.Function;
  }
}

} // namespace

// Shapes, hatched and solid fills, a dashed wide pen, both fill modes, a clip that is saved and
// restored, an exclusive-or line, a filled path, text, a curve and a mapping all stay vectors;
// the only bitmap is the drawing's own.
TEST(ClassicMetafileWrite, SceneBecomesClassicVectorRecords) {
  const auto Pixels = SmallPixels();
  auto M = Record(100, 80, [&](TMetafileCanvas& C) { DrawScene(C, Pixels); });
  const std::vector<uint8_t> Wmf = EmfToWmf(M->GetData(), MM_ANISOTROPIC, true);
  // The frame at 96 units an inch.
  const TWmfPlaceable Box = ReadWmfPlaceable(Wmf);
  EXPECT_EQ(Box.Right - Box.Left, 100);
  EXPECT_EQ(Box.Bottom - Box.Top, 80);
  EXPECT_EQ(Box.Inch, 96);
  const auto Records = ClassicRecords(Wmf);
  ASSERT_FALSE(Records.empty());
  EXPECT_EQ(Records.back().Function, 0);
  auto N = CountOf(Records);
  for (uint16_t F : {ClassicPolyline, ClassicPolygon, ClassicPolyPolygon, ClassicRectangle,
                     ClassicEllipse, ClassicText, ClassicFont, ClassicIntersectClip})
    EXPECT_GT(N[F], 0) << std::hex << F;
  EXPECT_EQ(N[ClassicDibStretchBlt] + N[ClassicDibBitBlt], 0);
  ASSERT_EQ(N[ClassicStretchDib], 1);
  for (const TClassicRecord& R : Records)
    if (R.Function == ClassicStretchDib) {
      EXPECT_EQ(R.U32(0), uint32_t(SRCCOPY));
      EXPECT_EQ(R.U32(22 + 4), 4u); // the 4 x 3 pixels of the scene, not a picture of it
      EXPECT_EQ(R.U32(22 + 8), 3u);
    }
  EXPECT_GE(CompareWithClassic(*M, Wmf, 200, 160, "classic_scene").IoU, 0.97);
}

// Text stays text in the code page of its font, or runs of it in fonts of other character sets
// where the advances place them; only text that no code page holds is drawn as a bitmap, whose
// white lets through what lies below.
TEST(ClassicMetafileWrite, TextInCodePagesAndTheRestAsABitmapOfItsOwn) {
  auto M = Record(240, 90, [](TMetafileCanvas& C) {
    C.SetBrush(TBrushSpec::Solid(clYellow));
    C.Rectangle(0, 0, 240, 90);
    C.SetFont(TFontSpec{-20, 0, 0, 0, 400, false, false, false, 0, "DejaVu Sans"});
    C.SetBkMode(TRANSPARENT);
    C.SetTextAlign(TA_BASELINE);
    C.ExtTextOutW(10, 25, 0, nullptr, u"Plan", nullptr);
    const int32_t Dx[] = {14, 13, 14, 14, 12};
    C.ExtTextOutW(10, 55, 0, nullptr, u"A\u00C4\u03B1\u03B2B", Dx);
    C.ExtTextOutW(10, 85, 0, nullptr, u"\U0001F600\U0001F600", nullptr);
  });
  const std::vector<uint8_t> Wmf = EmfToWmf(M->GetData(), MM_ANISOTROPIC, true);
  const auto Records = ClassicRecords(Wmf);
  std::vector<std::string> Texts;
  std::vector<int> CharSets;
  int Bitmaps = 0;
  for (const TClassicRecord& R : Records) {
    if (R.Function == ClassicText)
      Texts.emplace_back(R.Params.begin() + 8, R.Params.begin() + 8 + R.I16(2));
    if (R.Function == ClassicFont) CharSets.push_back(R.Params[13]);
    if (R.Function == ClassicStretchDib) {
      ++Bitmaps;
      EXPECT_EQ(R.U32(0), uint32_t(SRCAND));
      EXPECT_GE(R.I16(9), 55); // at the third line
    }
  }
  // "A\xC4" in Western, then Greek, which holds the "B" too.
  EXPECT_EQ(Texts, (std::vector<std::string>{"Plan", "A\xC4",
                                             "\xE1\xE2"
                                             "B"}));
  EXPECT_NE(std::find(CharSets.begin(), CharSets.end(), 161), CharSets.end());
  EXPECT_EQ(Bitmaps, 1);
  EXPECT_GE(CompareWithClassic(*M, Wmf, 240, 90, "classic_text").IoU, 0.95);
}

// A turned world transform: lines, shapes and fills follow it as polygons; a bitmap and text,
// which classic records cannot turn, become bitmaps of their own. Lines to far beyond the frame
// are cut at the 16-bit box.
TEST(ClassicMetafileWrite, TurnedAndFarDrawingsFitSixteenBits) {
  const auto Pixels = SmallPixels();
  auto M = Record(200, 150, [&](TMetafileCanvas& C) {
    const double A = 0.5;
    C.SetWorldTransform(TXForm{std::cos(A), std::sin(A), -std::sin(A), std::cos(A), 90, 10});
    C.SetBrush(TBrushSpec::Solid(clBlue));
    C.Rectangle(0, 0, 60, 30);
    C.Ellipse(0, 40, 60, 80);
    C.Arc(0, 0, 80, 80, 80, 40, 40, 0);
    const TPixelView View{reinterpret_cast<const uint8_t*>(Pixels.data()), 4, 3, 16, false};
    C.StretchPixels(TRect{70, 0, 90, 15}, View, TRect{0, 0, 4, 3}, SRCCOPY);
    C.SetFont(TFontSpec{-12, 0, 0, 0, 400, false, false, false, 0, "DejaVu Sans"});
    C.ExtTextOutW(0, 100, 0, nullptr, u"turned", nullptr);
    C.SetWorldTransform(TXForm{});
    C.SetPen(TPenSpec{PS_SOLID, 1, clRed, {}});
    const TPoint Far[] = {{10, 140}, {20000000, 140000000}, {190, 140}};
    C.Polyline(Far, 3);
    const TPoint FarArea[] = {{5, 5}, {-90000000, 20}, {5, 100}};
    C.Polygon(FarArea, 3);
  });
  const std::vector<uint8_t> Wmf = EmfToWmf(M->GetData(), MM_ANISOTROPIC, true);
  const auto Records = ClassicRecords(Wmf);
  auto N = CountOf(Records);
  EXPECT_EQ(N[ClassicRectangle] + N[ClassicEllipse] + N[ClassicArc] + N[ClassicText], 0);
  EXPECT_EQ(N[ClassicStretchDib], 2);
  ExpectPointsWithin16Bits(Records, 32700);
  EXPECT_GE(CompareWithClassic(*M, Wmf, 200, 150, "classic_turned").IoU, 0.93);
}

// The bitmap made for a turned picture keeps its colours and the order of its rows: red over
// blue, three pixels a row (rows padded in the file), stays red over blue when read back.
TEST(ClassicMetafileWrite, ATurnedPictureBecomesABitmapOfTheSameColours) {
  const std::vector<uint32_t> Pixels{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u,
                                     0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
  auto M = Record(120, 90, [&](TMetafileCanvas& C) {
    const double A = 0.3;
    C.SetWorldTransform(TXForm{std::cos(A), std::sin(A), -std::sin(A), std::cos(A), 40, 5});
    const TPixelView View{reinterpret_cast<const uint8_t*>(Pixels.data()), 3, 2, 12, false};
    C.StretchPixels(TRect{0, 0, 60, 50}, View, TRect{0, 0, 3, 2}, SRCCOPY);
  });
  const std::vector<uint8_t> Wmf = EmfToWmf(M->GetData(), MM_ANISOTROPIC, true);
  ASSERT_EQ(CountOf(ClassicRecords(Wmf))[ClassicStretchDib], 1);
  const TDrawnBoth Both(*M, Wmf, 120, 90);
  const kvtest::TInkScore Ink = kvtest::InkIoU(Both.Classic, Both.Direct);
  EXPECT_GT(Ink.RefInk, 2500); // the picture's 60 x 50 pixels, turned
  EXPECT_GE(Ink.IoU, 0.9);
  EXPECT_LE(kvtest::MaxRegionColourError(Both.Classic, Both.Direct), 20);
}

// A frame wider than 16 bits takes fewer units an inch; the picture keeps its place and size.
TEST(ClassicMetafileWrite, WideFrameScalesIntoSixteenBits) {
  auto M = Record(64000, 800, [](TMetafileCanvas& C) {
    C.SetPen(TPenSpec{PS_SOLID, 0, clBlack, {}});
    C.SetBrush(TBrushSpec::Solid(clRed));
    C.Rectangle(60000, 100, 63000, 700);
    const TPoint Line[] = {{0, 0}, {64000, 800}};
    C.Polyline(Line, 2);
  });
  const std::vector<uint8_t> Wmf = EmfToWmf(M->GetData(), MM_ANISOTROPIC, true);
  const TWmfPlaceable Box = ReadWmfPlaceable(Wmf);
  EXPECT_EQ(Box.Right, 32000);
  EXPECT_EQ(Box.Bottom, 400);
  EXPECT_EQ(Box.Inch, 48);
  ExpectPointsWithin16Bits(ClassicRecords(Wmf), 32000);
  EXPECT_GE(CompareWithClassic(*M, Wmf, 1600, 20, "classic_wide").IoU, 0.9);
}

// Records cut short or holding nonsense are left out; the rest converts.
TEST(ClassicMetafileWrite, DamagedRecordsAreSkipped) {
  const auto Pixels = SmallPixels();
  auto M = Record(100, 80, [&](TMetafileCanvas& C) { DrawScene(C, Pixels); });
  std::vector<uint8_t> Bytes = M->GetData();
  // Every record's body but its type and size replaced by 0xFF, one record at a time.
  size_t Pos = 0;
  std::memcpy(&Pos, Bytes.data() + 4, 4);
  int Converted = 0;
  while (Pos + 8 < Bytes.size() - 20) {
    uint32_t Size;
    std::memcpy(&Size, Bytes.data() + Pos + 4, 4);
    std::vector<uint8_t> Damaged = Bytes;
    std::fill(Damaged.begin() + ptrdiff_t(Pos + 8), Damaged.begin() + ptrdiff_t(Pos + Size), 0xFF);
    std::vector<uint8_t> Wmf;
    ASSERT_NO_THROW(Wmf = EmfToWmf(Damaged, MM_ANISOTROPIC, true)) << "record at " << Pos;
    EXPECT_NO_THROW(
        TWindowsMetafile(std::vector<uint8_t>(Wmf.begin() + WmfPlaceableSize, Wmf.end())));
    ++Converted;
    Pos += Size;
  }
  EXPECT_GT(Converted, 40);
}

// A picture too costly for vector records becomes one bitmap over its frame: a file that claims a
// frame of metres gets a bitmap of a few thousand pixels stretched over it, not hundreds of
// megabytes drawn for seconds.
TEST(ClassicMetafileWrite, APictureOfMetresIsABitmapOfBoundedSize) {
  std::ifstream In(std::string(KV_TEST_DATA_DIR) +
                       "/fuzz/fuzz_emf_wmf/frame-of-metres-drawn-as-one-bitmap.emf",
                   std::ios::binary);
  const std::vector<uint8_t> Emf{std::istreambuf_iterator<char>(In), {}};
  ASSERT_FALSE(Emf.empty());
  const std::vector<uint8_t> Wmf = EmfToWmf(Emf, MM_ANISOTROPIC, true);
  const TWmfPlaceable Box = ReadWmfPlaceable(Wmf);
  const auto Records = ClassicRecords(Wmf);
  ASSERT_EQ(CountOf(Records)[ClassicStretchDib], 1);
  for (const TClassicRecord& R : Records) {
    if (R.Function != ClassicStretchDib) continue;
    // Source height and width, then the destination's: the frame.
    EXPECT_LE(std::max(R.I16(3), R.I16(4)), 4096);
    EXPECT_EQ(R.I16(7), Box.Bottom - Box.Top);
    EXPECT_EQ(R.I16(8), Box.Right - Box.Left);
    EXPECT_GT(std::max(R.I16(7), R.I16(8)), 4096);
  }
}
