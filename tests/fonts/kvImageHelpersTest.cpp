/*
 * Tests of the free functions that scale, convert, clone, resize and load pictures, and of how
 * TkvBMAdapter takes in pictures that are not bitmaps. TPaintedGraphic stands for a picture class
 * the helpers know nothing about: it can be reached only through its size and Draw, and can be
 * told to fail. Conversions shrink large pictures to a longest side of 4096 and report a failed
 * drawing as a null result, which assignment to an engine bitmap turns into an exception. The
 * loading test works in a temporary directory of its own so that it can prove nothing is left
 * there.
 */
#include "fonts/kvImageHelpers.h"
#include "TestSupport.h"
#include "fonts/kvBitmap.h"
#include "fonts/kvBitmapAdapter.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// A picture of any size that paints itself red, as a drawing picture would.
class TPaintedGraphic : public TGraphic {
public:
  static const TGraphicClassInfo ClassInfo;
  TPaintedGraphic(int32_t W = 0, int32_t H = 0) : FW(W), FH(H) {}
  TGraphicClass GetClass() const override { return &ClassInfo; }
  void Draw(TDC& DC, const TRect& Rect) override {
    // Thrown before anything is painted or counted, to stand for a picture that breaks while it is
    // being converted.
    if (FFailDraw) throw EInvalidGraphic("cannot draw");
    ++FDraws;
    DC.FillRect(Rect, TBrushSpec::Solid(clRed));
  }
  bool GetEmpty() const override { return FW == 0 || FH == 0; }
  int32_t GetWidth() const override { return FW; }
  int32_t GetHeight() const override { return FH; }
  void SetWidth(int32_t V) override { FW = V; }
  void SetHeight(int32_t V) override { FH = V; }
  // Loading and saving do nothing, so a copy made by way of a stream would come out empty.
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
  bool FFailDraw = false;
  int FDraws = 0;

private:
  int32_t FW, FH;
};
// Its class cannot copy it (no Assign), so cloning falls back to a bitmap.
const TGraphicClassInfo TPaintedGraphic::ClassInfo{
    "TPaintedGraphic",
    []() -> std::unique_ptr<TGraphic> { return std::make_unique<TPaintedGraphic>(); }};

// The single blue pixel lets a test tell a properly decoded image from a blank one of the right
// size.
std::vector<uint8_t> SmallBmp() {
  TBitmap B(3, 2, pf24bit);
  B.SetPixelColor(1, 1, clBlue);
  TMemoryStream S;
  B.SaveToStream(S);
  return S.GetData();
}

} // namespace

TEST(kvImageHelpers, FitImageSizeTable) {
  struct TCase {
    int32_t Limit;
    double W, H;
    int32_t EW, EH;
  };
  // The longer side becomes the limit and the other follows in proportion: 300 x 200 at 100000
  // gives 200 * 100000 / 300 = 66666.7, rounded to 66667. Small pictures are enlarged as well, as
  // 5 x 5 at 10 shows.
  const TCase Cases[] = {
      {0, 300, 200, 100000, 66667}, // no limit means 100000
      {-5, 200, 300, 66667, 100000},
      {1000, 0, 50, 20, 1000}, // a zero side counts as 1
      {1000, 50, 0, 1000, 20},
      {1000, 0, 0, 1000, 1000},
      {5, 2, 1, 5, 2}, // 2.5 rounds to even
      {3, 2, 1, 3, 2}, // 1.5 rounds to even
      {7, 2, 1, 7, 4}, // 3.5 rounds to even
      {10, 5, 5, 10, 10},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Limit << " " << C.W << "x" << C.H);
    // Starting from -1 makes an output that was never written visible.
    int32_t W = -1, H = -1;
    FitImageSize(W, H, C.Limit, C.W, C.H);
    EXPECT_EQ(W, C.EW);
    EXPECT_EQ(H, C.EH);
  }
  double A = 5, B = 5;
  // Changes its arguments in place and, like the table above, counts zero sides as 1, which avoids
  // a division by zero.
  FitSizeToLimit(A, B, 10);
  EXPECT_EQ(A, 10);
  EXPECT_EQ(B, 10);
  A = 0, B = 0;
  FitSizeToLimit(A, B, 10);
  EXPECT_EQ(A, 10);
  EXPECT_EQ(B, 10);
}

TEST(kvImageHelpers, LargeDrawingConvertsToA4096Bitmap) {
  TMetafile G;
  G.SetSize(10000, 5000);
  {
    TMetafileCanvas C(G);
    // Without a pen no outline is drawn, so the colour borders fall exactly on the rectangle
    // edges.
    C.SetPen(TPenSpec{PS_NULL, 0, clBlack, {}});
    C.SetBrush(TBrushSpec::Solid(clRed));
    C.Rectangle(0, 0, 10000, 5000);
    C.SetBrush(TBrushSpec::Solid(clBlue));
    C.Rectangle(0, 0, 5000, 2500); // the top-left quarter
  }
  ASSERT_EQ(G.GetWidth(), 10000);
  ASSERT_EQ(G.GetHeight(), 5000);
  // The second argument selects the result class: false gives an engine bitmap, true a platform
  // bitmap. 10000 x 5000 is scaled by 4096 / 10000, hence 2048 rows.
  std::unique_ptr<TGraphic> R = ConvertGraphicToBitmap(G, false);
  auto* K = dynamic_cast<TkvBitmap*>(R.get());
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(K->GetWidth(), 4096);
  EXPECT_EQ(K->GetHeight(), 2048);
  EXPECT_EQ(K->GetPixelFormat(), pf24bit);
  // Pixels are blue, green, red, three bytes each, so a red one reads 0 at index 0 and 255 at
  // index 2.
  const uint8_t* Last = K->GetScanLine(2047) + 3 * 4095;
  EXPECT_EQ(Last[0], 0);
  EXPECT_EQ(Last[2], 255);
  // The blue quarter shrinks to 2048 x 1024, so row 1020 at column 2040 is still inside and row
  // 1030 just below it.
  const uint8_t* Quarter = K->GetScanLine(1020) + 3 * 2040;
  EXPECT_EQ(Quarter[0], 255);
  EXPECT_EQ(Quarter[2], 0);
  const uint8_t* Outside = K->GetScanLine(1030) + 3 * 2040;
  EXPECT_EQ(Outside[0], 0);

  std::unique_ptr<TGraphic> P = ConvertGraphicToBitmap(TPaintedGraphic(3, 9000), true);
  auto* B = dynamic_cast<TBitmap*>(P.get());
  ASSERT_NE(B, nullptr);
  // 3 * 4096 / 9000 is about 1.4, which rounds to one column.
  EXPECT_EQ(B->GetWidth(), 1);
  EXPECT_EQ(B->GetHeight(), 4096);
}

TEST(kvImageHelpers, ConvertEdgeCases) {
  // A picture without any size still gives a one-pixel bitmap, not null.
  std::unique_ptr<TGraphic> Tiny = ConvertGraphicToBitmap(TPaintedGraphic(0, 0), true);
  ASSERT_NE(Tiny, nullptr);
  EXPECT_EQ(Tiny->GetWidth(), 1);
  EXPECT_EQ(Tiny->GetHeight(), 1);

  TPaintedGraphic Failing(4, 4);
  Failing.FFailDraw = true;
  // The exception from Draw must not escape; the caller sees null.
  EXPECT_EQ(ConvertGraphicToBitmap(Failing, false), nullptr);

  // A bitmap is copied as it is.
  TBitmap Indexed(6, 2, pf8bit);
  Indexed.GetScanLine(1)[5] = 77;
  std::unique_ptr<TGraphic> Copy = ConvertGraphicToBitmap(Indexed, false);
  auto* K = dynamic_cast<TkvBitmap*>(Copy.get());
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(K->GetPixelFormat(), pf8bit);
  EXPECT_EQ(K->GetScanLine(1)[5], 77);

  // A foreign picture assigned to the engine bitmap goes the same way.
  TkvBitmap Engine;
  Engine.Assign(TPaintedGraphic(5, 3));
  EXPECT_EQ(Engine.GetWidth(), 5);
  EXPECT_EQ(Engine.GetPixelFormat(), pf24bit);
  // A failed assignment raises an error and leaves the earlier 5-pixel-wide image in place.
  EXPECT_THROW(Engine.Assign(Failing), EConvertError);
  EXPECT_EQ(Engine.GetWidth(), 5);
}

TEST(kvImageHelpers, CloneKeepsTheClassOrFallsBackToABitmap) {
  TBitmap B(4, 3, pf4bit);
  std::unique_ptr<TGraphic> C = CloneGraphic(B);
  ASSERT_NE(dynamic_cast<TBitmap*>(C.get()), nullptr);
  EXPECT_EQ(GetGraphicPixelFormat(*C), pf4bit);

  TkvBitmap K;
  K.SetPixelFormat(pf1bit);
  K.SetSize(9, 2);
  std::unique_ptr<TGraphic> KC = CloneGraphic(K);
  ASSERT_NE(dynamic_cast<TkvBitmap*>(KC.get()), nullptr);
  EXPECT_EQ(KC->GetWidth(), 9);

  TPaintedGraphic G(7, 5);
  std::unique_ptr<TGraphic> GC = CloneGraphic(G);
  // The fallback draws the picture into a 24-bit platform bitmap of the same size, and the class
  // of the source is lost.
  ASSERT_NE(dynamic_cast<TBitmap*>(GC.get()), nullptr);
  EXPECT_EQ(GC->GetWidth(), 7);
  EXPECT_EQ(GetGraphicPixelFormat(*GC), pf24bit);
  // A graphic that is no bitmap has no pixel format to report, so pfCustom is the answer.
  EXPECT_EQ(GetGraphicPixelFormat(G), pfCustom);
  EXPECT_EQ(GetGraphicPixelFormat(K), pf1bit);
}

TEST(kvImageHelpers, LoadFromMemoryLeavesNoFileBehind) {
  namespace fs = std::filesystem;
  // The process number keeps parallel runs apart. The path is worked out before TMPDIR is
  // redirected to it below.
  const fs::path Temp = fs::temp_directory_path() / ("kvImageHelpers-" + std::to_string(getpid()));
  fs::create_directories(Temp);
  kvtest::TEnvironmentScope TempDir("TMPDIR", Temp.c_str());

  TMemoryStream Good(SmallBmp());
  // A position in the middle of the data: the loader must still read the whole stream and
  // afterwards put the position back to 5.
  Good.SetPosition(5);
  // The extension is accepted without a dot and in capitals here, with a dot further down.
  std::unique_ptr<TGraphic> G = LoadGraphicViaTempFile(Good, "image", "BMP");
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->GetWidth(), 3);
  EXPECT_EQ(dynamic_cast<TBitmap*>(G.get())->GetPixelColor(1, 1), clBlue);
  EXPECT_EQ(Good.GetPosition(), 5);
  // An extension nobody registered: the bytes tell.
  EXPECT_NE(LoadGraphicViaTempFile(Good, "image", ".xyz"), nullptr);

  // Begins with the BMP signature, so even when the content decides the type there is a plausible
  // start and then nonsense. The result must be null for each extension, not an exception.
  const std::vector<uint8_t> Garbage{'B', 'M', 1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 7, 7};
  for (const char* Ext : {"bmp", "png", "jpg", "nothing"}) {
    TMemoryStream Bad(Garbage);
    EXPECT_EQ(LoadGraphicViaTempFile(Bad, "broken", Ext), nullptr) << Ext;
  }
  TMemoryStream Empty;
  EXPECT_EQ(LoadGraphicViaTempFile(Empty, "empty", "png"), nullptr);
  // Has to come before the directory is removed, and covers the failed loads as well as the good
  // ones.
  EXPECT_TRUE(fs::is_empty(Temp));
  fs::remove_all(Temp);
}

TEST(kvImageHelpers, SizeSetters) {
  TBitmap B(2, 2, pf24bit);
  SetBitmapSize(B, 5, 4);
  EXPECT_EQ(B.GetWidth(), 5);
  EXPECT_EQ(B.GetHeight(), 4);
  SetBitmapSizeLike(B, TPaintedGraphic(8, 1));
  EXPECT_EQ(B.GetWidth(), 8);
  EXPECT_EQ(B.GetHeight(), 1);
  TkvBitmap K;
  K.SetPixelFormat(pf8bit);
  SetGraphicSize(K, 3, 3);
  // Three 8-bit pixels are padded to a four-byte row.
  EXPECT_EQ(K.RowSize(), 4);
}

TEST(kvImageHelpers, AdapterTurnsForeignPicturesIntoItsOwnBitmap) {
  TkvBitmap K;
  K.SetPixelFormat(pf8bit);
  K.SetSize(2, 2);
  TkvBMAdapter A;
  A.Assign(K);
  // The adapter was pointing at K, so the new picture must go into a bitmap of its own; the last
  // check shows that K was neither resized nor painted over.
  A.Assign(TPaintedGraphic(6, 3));
  auto* B = dynamic_cast<TBitmap*>(&A.GetSource());
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetWidth(), 6);
  EXPECT_EQ(B->GetHeight(), 3);
  EXPECT_EQ(B->GetPixelColor(5, 2), clRed);
  EXPECT_EQ(K.GetWidth(), 2);
}

TEST(kvImageHelpers, AdapterDrawsAMetafileOverItsBitmap) {
  TMetafile M;
  M.SetSize(20, 10);
  {
    TMetafileCanvas C(M);
    C.SetPen(TPenSpec{PS_NULL, 0, clBlack, {}});
    C.SetBrush(TBrushSpec::Solid(clBlue));
    C.Rectangle(10, 0, 20, 10); // the right half
  }
  TkvBMAdapter Fresh;
  Fresh.Assign(M);
  auto* B = dynamic_cast<TBitmap*>(&Fresh.GetSource());
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetWidth(), 20);
  EXPECT_EQ(B->GetPixelColor(15, 5), clBlue);
  // The metafile draws only its right half; what it leaves out shows as white.
  EXPECT_EQ(B->GetPixelColor(5, 5), clWhite);

  // A bitmap that has a size keeps it; the metafile is stretched over it.
  TBitmap Sized(40, 4, pf24bit);
  TkvBMAdapter A;
  A.Assign(Sized);
  A.Assign(M);
  auto* S = dynamic_cast<TBitmap*>(&A.GetSource());
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetWidth(), 40);
  EXPECT_EQ(S->GetHeight(), 4);
  // Twenty units are stretched over 40 columns, so the blue half now covers columns 20 to 39.
  EXPECT_EQ(S->GetPixelColor(30, 2), clBlue);
  EXPECT_EQ(S->GetPixelColor(10, 2), clWhite);
}

TEST(kvImageHelpers, MetafileBytesLoadByTheirExtension) {
  TMetafile M;
  {
    TMetafileCanvas C(M);
    C.Rectangle(0, 0, 30, 20);
  }
  TMemoryStream S;
  M.SaveToStream(S);
  // No size was set on M, so the width of 30 comes from the drawn rectangle. S needs no rewinding,
  // as the loader does not depend on the position.
  std::unique_ptr<TGraphic> G = LoadGraphicViaTempFile(S, "picture", ".emf");
  auto* Loaded = dynamic_cast<TMetafile*>(G.get());
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(Loaded->GetData(), M.GetData());
  EXPECT_EQ(Loaded->GetWidth(), 30);
}
