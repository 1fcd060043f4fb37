// Raster data of CGM: the tile decompressor on tiles made by another program (Pillow, see
// tests/data/readers/plot/cgm/make_tiles.py) and on hand-made ones, cell arrays and tile arrays as
// image entities, and seismic traces as flat lines and fills.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "CGMImageSupport.h"
#include "CGMTestSupport.h"
#include "fonts/kvImageHelpers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/ImageEnt.h"
#include "platform/Picture.h"
#include "readers/plot/cgm/CGMImage.h"
#include "readers/plot/cgm/CGMReaderBin.h"

using cgmtest::TBytes;
using cgmtest::TParams;
using cgmtest::TWriter;
using cgmtest::BodyOf;
using cgmtest::Fixture;
using cgmtest::Pts;

namespace {

// A reader positioned on the data of one element holding AData.
std::unique_ptr<TkvCGMReaderBin> TileReader(const TBytes& AData) {
  // The bytes are wrapped in a real element because the reader takes its data from elements. Once
  // the header has been read, the position is at the first byte of AData, where the decompressor
  // is to start.
  TWriter W;
  W.Element(4, 29, AData);
  auto R = TkvCGMReader::New<TkvCGMReaderBin>();
  R->InitInternalParams(W.B);
  R->ReadTagHeader();
  return R;
}

// Drops the top byte, so that comparisons see the three colour bytes only, red lowest.
uint32_t Pixel(TkvDecompressor& D, int32_t X, int32_t Y) {
  return D.Bitmap().GetPixelColor(X, Y) & 0xFFFFFF;
}

// The source pixels of a picture in tile_rgb.txt (red in the low byte).
std::vector<std::vector<uint32_t>> SourcePixels(const std::string& AName) {
  // Each picture in the text is a name, a width and a height, followed by width x height
  // hexadecimal values, row by row.
  const TBytes Text = Fixture("tile_rgb.txt");
  std::istringstream In(std::string(Text.begin(), Text.end()));
  std::string Name;
  int W = 0, H = 0;
  while (In >> Name >> W >> H) {
    // The pixels are read for each picture up to the wanted one, even if the name does not match,
    // because the next header can be found only behind them.
    std::vector<std::vector<uint32_t>> Rows(size_t(H), std::vector<uint32_t>(size_t(W), 0u));
    for (auto& Row : Rows)
      for (uint32_t& P : Row) {
        std::string Hex;
        In >> Hex;
        const uint32_t V = uint32_t(std::stoul(Hex, nullptr, 16));
        // Exchanges red and blue: the file's FF8000 becomes 0x0080FF, the order that Pixel
        // returns.
        P = ((V >> 16) & 0xFF) | (V & 0xFF00) | ((V & 0xFF) << 16);
      }
    if (Name == AName) return Rows;
  }
  // The failure is needed here, as a comparison with an empty list of rows would find no
  // difference and pass.
  ADD_FAILURE() << "no pixels of " << AName;
  return {};
}

// The size and the compression have to be set before BeforeDecompress, which prepares the bitmap.
// A 24-bit bitmap is used so that decoded colours can be compared directly.
std::unique_ptr<TkvDecompressor> Decompressor(int32_t AWidth, int32_t AHeight,
                                              TkvCgmCompressionType ACompression) {
  auto D = std::make_unique<TkvDecompressor>();
  D->SetNumberOfCells({AWidth, AHeight});
  D->SetCompression(ACompression);
  EXPECT_TRUE(D->BeforeDecompress(pf24bit));
  return D;
}

} // namespace

// ---- the tile decompressor ----

TEST(CGMDecompressor, UncompressedAndRunLengthLines) {
  {
    auto D = Decompressor(3, 1, ctUncompressed);
    // One bit for each cell, from the highest down: 1, 0, 1. A set bit is black and a clear bit is
    // white.
    auto R = TileReader({0b10100000, 0});
    EXPECT_TRUE(D->Execute({0, 0}, R.get(), false));
    EXPECT_EQ(Pixel(*D, 0, 0), 0u);
    EXPECT_EQ(Pixel(*D, 1, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(*D, 2, 0), 0u);
  }
  {
    auto D = Decompressor(3, 1, ctRLE);
    // A run is a 16-bit length followed by the colour bit: 0x0003 and the top bit of 0x80 make
    // three black cells.
    auto R = TileReader({0x00, 0x03, 0x80, 0});
    EXPECT_TRUE(D->Execute({0, 0}, R.get(), false));
    for (int32_t X = 0; X < 3; ++X)
      EXPECT_EQ(Pixel(*D, X, 0), 0u) << X;
  }
  {
    // Runs of zero length and data that ends early make no endless line.
    auto D = Decompressor(4, 3, ctRLE);
    auto R = TileReader({0x00, 0x00, 0x00, 0x00, 0x00, 0x02});
    EXPECT_TRUE(D->Execute({0, 0}, R.get(), false));
  }
}

// The padded line length is worked out from the number of cells on each call, not from the
// previous result: after 16 the next call returns to 10.
TEST(CGMDecompressor, PaddingAndUnsupportedCompressions) {
  TkvDecompressor D;
  D.SetNumberOfCells({10, 3});
  D.ApplyPadding(8);
  // Ten cells are rounded up to the next multiple of 8, which is 16. The number of lines does not
  // change.
  EXPECT_EQ(D.GetOneLen(), (TPoint{16, 3}));
  D.ApplyPadding(5);
  // Ten is already a multiple of 5, so nothing is added.
  EXPECT_EQ(D.GetOneLen(), (TPoint{10, 3}));
  D.ApplyPadding(0);
  EXPECT_EQ(D.GetOneLen(), (TPoint{10, 3}));
  for (TkvCgmCompressionType C : {ctLZW, ctT4_1Dimensional, ctT4_2Dimensional, ctNull_Background}) {
    auto Dc = Decompressor(4, 4, C);
    auto R = TileReader({1, 2, 3, 4});
    const int64_t Start = R->GetPosition();
    EXPECT_FALSE(Dc->Execute({0, 0}, R.get(), false)) << int(C);
    // A refused tile must not consume data, so the position is the same as before the call.
    EXPECT_EQ(R->GetPosition(), Start);
  }
  // A bitmap past the platform's limit takes the out-of-memory path.
  TkvDecompressor Huge;
  // 30000 x 30000 cells are 900 million pixels, over 100 megabytes even at one bit each.
  Huge.SetNumberOfCells({30000, 30000});
  EXPECT_FALSE(Huge.BeforeDecompress(pf1bit));
  EXPECT_EQ(Huge.GetCompression(), ctReserved);
  // After the failure a bitmap one pixel wide is left, so that Bitmap() can still be used.
  EXPECT_EQ(Huge.Bitmap().GetWidth(), 1);
}

TEST(CGMDecompressor, Group4FirstLineInVerticalMode) {
  auto D = Decompressor(8, 3, ctT6);
  // The two leading 1 bits are vertical-mode codes with no offset: each line changes where the
  // line above does, and the imaginary line above the first is white. The rest is the end code,
  // 000000000001 twice, after six extra zero bits.
  auto R = TileReader({0b11000000, 0x00, 0x10, 0x01});
  EXPECT_TRUE(D->Execute({0, 0}, R.get(), false));
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 8; ++X)
      EXPECT_EQ(Pixel(*D, X, Y), 0xFFFFFFu) << X << "," << Y;
  // White here would mean that a line had been decoded past the end code.
  EXPECT_EQ(Pixel(*D, 0, 2), 0u); // the end code left the third line as it was
}

TEST(CGMDecompressor, Group4TileOfAnotherProgram) {
  const TBytes Data = Fixture("tile_g4.bin");
  const TBytes Rows = Fixture("tile_g4.txt");
  std::vector<std::string> Expected;
  std::istringstream In(std::string(Rows.begin(), Rows.end()));
  for (std::string L; std::getline(In, L);)
    Expected.push_back(L);
  // Fatal, because the rows are indexed below without any further check.
  ASSERT_EQ(Expected.size(), 21u);
  // The width of 37 is not a multiple of 8, so the lines end inside a byte.
  auto D = Decompressor(37, 21, ctT6);
  auto R = TileReader(Data);
  EXPECT_TRUE(D->Execute({0, 0}, R.get(), false));
  // Wrong pixels are counted, so that a decoder out of step gives one failure instead of hundreds.
  int Wrong = 0;
  for (int32_t Y = 0; Y < 21; ++Y)
    for (int32_t X = 0; X < 37; ++X)
      if (Pixel(*D, X, Y) != (Expected[size_t(Y)][size_t(X)] == '1' ? 0u : 0xFFFFFFu)) ++Wrong;
  EXPECT_EQ(Wrong, 0);
}

TEST(CGMDecompressor, JpegAndPngTiles) {
  // Finds the largest difference in any of the three colour channels between the decoded tile at
  // AOffset and the source rows. The tolerance is the limit for that single worst value.
  const auto Compare = [](TkvDecompressor& D, const std::vector<std::vector<uint32_t>>& Rows,
                          TPoint AOffset, int32_t ATolerance) {
    int64_t Worst = 0;
    for (size_t Y = 0; Y < Rows.size(); ++Y)
      for (size_t X = 0; X < Rows[Y].size(); ++X) {
        const uint32_t A = Pixel(D, AOffset.X + int32_t(X), AOffset.Y + int32_t(Y)), B = Rows[Y][X];
        for (int Shift : {0, 8, 16})
          Worst = std::max<int64_t>(
              Worst, std::abs(int64_t((A >> Shift) & 0xFF) - int64_t((B >> Shift) & 0xFF)));
      }
    EXPECT_LE(Worst, ATolerance);
  };
  {
    auto D = Decompressor(20, 15, ctBaselineJPEG);
    auto R = TileReader(Fixture("tile.jpg"));
    // The tile is placed at column 2 and row 3 of a 20 x 15 bitmap, and the comparison reads from
    // the same offset.
    EXPECT_TRUE(D->Execute({2, 3}, R.get(), false));
    // JPEG is lossy, so the channels may differ by up to 48; the PNG cases below demand exact
    // equality.
    Compare(*D, SourcePixels("tile.jpg"), {2, 3}, 48);
  }
  const TBytes Png = Fixture("tile.png");
  {
    // A structured data record under 30 bytes is dropped; the PNG follows whole.
    TBytes Data{20};
    // The leading byte gives the record length, 20, and as many filler bytes follow. If the
    // decompressor skipped one too many or too few, the PNG signature would not be where it is
    // expected.
    Data.insert(Data.end(), 20, 0xAB);
    Data.insert(Data.end(), Png.begin(), Png.end());
    auto D = Decompressor(9, 7, ctPNGCopmM0);
    auto R = TileReader(Data);
    EXPECT_TRUE(D->Execute({0, 0}, R.get(), true));
    Compare(*D, SourcePixels("tile.png"), {0, 0}, 0);
  }
  {
    // A record of 30: 4 bytes, the 26 bytes after the signature, 1 byte, then the rest.
    TBytes Data{30, 1, 2, 3, 4};
    // The first 8 bytes of the PNG, its signature, are left out of the data, so the decompressor
    // has to supply them. Together with the 4 bytes in front, these 26 make up the record length
    // of 30.
    Data.insert(Data.end(), Png.begin() + 8, Png.begin() + 34);
    // A byte that is not part of the PNG. If it were kept, all that follows would be shifted by
    // one.
    Data.push_back(0xCD);
    Data.insert(Data.end(), Png.begin() + 34, Png.end());
    auto D = Decompressor(9, 7, ctPNGCopmM0);
    auto R = TileReader(Data);
    EXPECT_TRUE(D->Execute({0, 0}, R.get(), true));
    Compare(*D, SourcePixels("tile.png"), {0, 0}, 0);
  }
  {
    auto D = Decompressor(9, 7, ctPNGCopmM0);
    // An empty record followed by bytes that are no PNG: Execute must report failure and not leave
    // a picture half made.
    auto R = TileReader({0, 1, 2, 3, 4, 5});
    EXPECT_FALSE(D->Execute({0, 0}, R.get(), true));
  }
}

// ---- cell arrays, tile arrays and traces in pictures ----

namespace {

// Builds a binary metafile with one picture around the elements written by ABody and loads it. A
// load error is a non-fatal failure, and the image is returned in either case.
std::unique_ptr<TkvCGMImage> LoadBody(const std::function<void(TWriter&)>& ABody) {
  TWriter W;
  W.Element(0, 1, TParams().Str("r"));
  W.Element(0, 3, TParams().Str("p"));
  W.Element(0, 4);
  ABody(W);
  W.Element(0, 5);
  W.Element(0, 2);
  auto P = NewCADImage<TkvCGMImage>();
  TMemoryStream S(W.B);
  P->LoadFromStream(S);
  EXPECT_FALSE(P->GetError()) << P->GetErrorMessage();
  return P;
}

// The clear-text counterpart of LoadBody. The statements in ABody bring their own semicolons.
std::unique_ptr<TkvCGMImage> LoadTextBody(const std::string& ABody) {
  const std::string T = "BEGMF 'r'; BEGPIC 'p'; BEGPICBODY;\n" + ABody + "\nENDPIC; ENDMF;\n";
  auto P = NewCADImage<TkvCGMImage>();
  TMemoryStream S(TBytes(T.begin(), T.end()));
  P->LoadFromStream(S);
  EXPECT_FALSE(P->GetError()) << P->GetErrorMessage();
  return P;
}

// The pixels of an image entity as a bitmap.
std::unique_ptr<TBitmap> PixelsOf(TkvDXFImageEnt& AImage) {
  // Without a picture the bitmap stays empty, so the tests fail on its width before they read
  // pixels. The copy also gives one way to read pixels whatever graphic the entity holds.
  auto B = std::make_unique<TBitmap>();
  if (TPicture* P = AImage.GetPicture())
    if (TGraphic* G = P->GetGraphic()) B->Assign(*G);
  return B;
}

TPixelFormat FormatOf(TkvDXFImageEnt& AImage) {
  // An image without a picture gives pfCustom, which no test expects, so a missing picture fails
  // the comparison of formats.
  TPicture* P = AImage.GetPicture();
  return P && P->GetGraphic() ? GetGraphicPixelFormat(*P->GetGraphic()) : pfCustom;
}

} // namespace

TEST(CGMCellArray, IndexedCellsBecomeAnImage) {
  auto P = LoadBody([](TWriter& W) {
    // Fills indexes 1 to 3 with red, green and blue. Index 0 is not touched and keeps the white
    // background.
    W.Element(5, 34, TParams().U8(1).U8(255).U8(0).U8(0).U8(0).U8(255).U8(0).U8(0).U8(0).U8(255));
    // P, Q, R, nx, ny, local precision 0 (kept), packed; two rows of two bytes.
    W.Element(4, 9, Pts({0, 10, 10, 0, 10, 10, 2, 2, 0}).U16(1).U8(1).U8(2).U8(3).U8(0));
    // The same array with a local precision of 2 bits. It makes no entity, and the picture still
    // loads without an error.
    W.Element(4, 9, Pts({0, 10, 10, 0, 10, 10, 2, 2, 2}).U16(1).U8(0xFF));
  });
  const auto E = BodyOf(*P);
  ASSERT_EQ(E.size(), 1u); // the 2-bit cell array is skipped
  auto* I = EntityCast<TkvDXFImageEnt>(E[0]);
  ASSERT_TRUE(I);
  // P = (0, 10) is the top left corner, R = (10, 10) the top right and Q = (10, 0) the bottom
  // right. The image is placed by the fourth corner, P + Q - R = (0, 0).
  EXPECT_EQ(I->GetPoint(), (TFPoint{0, 0, 0}));
  // The vectors belong to one cell, not to the whole image: 10 units over 2 cells give 5.
  EXPECT_EQ(I->GetUVector(), (TFPoint{5, 0, 0}));
  EXPECT_EQ(I->GetVVector(), (TFPoint{0, 5, 0}));
  EXPECT_EQ(I->GetSize(), (TFPoint{2, 2, 0}));
  EXPECT_EQ(FormatOf(*I), pf8bit);
  const auto Pixels = PixelsOf(*I);
  const TBitmap& B = *Pixels;
  ASSERT_EQ(B.GetWidth(), 2);
  // The first row of cells lies along the edge from P to R, the upper one, and is row 0 of the
  // bitmap: indexes 1 and 2 above, 3 and 0 below.
  EXPECT_EQ(B.GetPixelColor(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(B.GetPixelColor(1, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(B.GetPixelColor(0, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(B.GetPixelColor(1, 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(CGMCellArray, CountsAndTheLocalPrecision) {
  auto P = LoadBody([](TWriter& W) {
    // No columns but five rows: an entity is made all the same, with the size (0, 5).
    W.Element(4, 9, Pts({0, 5, 0, 0, 0, 5, 0, 5, 0}).U16(1).U8(0).U8(0).U8(0).U8(0).U8(0));
    // 16-bit indexes inside the array only: the precision after it is 8 bits again.
    W.Element(4, 9, Pts({0, 1, 1, 0, 1, 1, 1, 1, 16}).U16(1).U16(1));
  });
  const auto E = BodyOf(*P);
  ASSERT_EQ(E.size(), 2u);
  EXPECT_EQ(EntityCast<TkvDXFImageEnt>(E[0])->GetSize(), (TFPoint{0, 5, 0}));
  // Checked on the reader's final state, after the array with its own 16-bit precision has been
  // read.
  EXPECT_EQ(P->GetLastState()->Precision().ColourIndexPrecision, 8);
  auto P2 = LoadBody([](TWriter& W) {
    // The count of 40000 does not fit a signed 16-bit integer, so the integer precision is raised
    // to 32 first. The coordinates are not affected and stay at 16 bits.
    W.Element(1, 4, TParams().I16(32));
    W.Element(4, 9, Pts({0, 5, 0, 0, 0, 5}).I32(40000).I32(1).I32(0).U16(1));
  });
  EXPECT_TRUE(BodyOf(*P2).empty());
  // Sixteen million cells in a file of a hundred bytes are not made; the next array is.
  auto P3 = LoadBody([](TWriter& W) {
    W.Element(4, 9, Pts({0, 5, 5, 0, 5, 5, 4000, 4000, 8}).U16(1).U8(1).U8(2));
    W.Element(4, 9, Pts({0, 5, 5, 0, 5, 5, 1, 1, 8}).U16(1).U8(1).U8(0));
  });
  const auto E3 = BodyOf(*P3);
  ASSERT_EQ(E3.size(), 1u);
  EXPECT_EQ(EntityCast<TkvDXFImageEnt>(E3[0])->GetSize(), (TFPoint{1, 1, 0}));
}

TEST(CGMCellArray, ClearTextCells) {
  // A list of 8-bit indexes after the local precision (0: the one in force).
  auto P = LoadTextBody("CELLARRAY (0,2) (4,0) (4,2) 4 2 0 1 0 1 0 0 1 0 1;");
  const auto E = BodyOf(*P);
  ASSERT_EQ(E.size(), 1u);
  auto* I = EntityCast<TkvDXFImageEnt>(E[0]);
  ASSERT_TRUE(I);
  EXPECT_EQ(FormatOf(*I), pf8bit);
  const auto Pixels = PixelsOf(*I);
  const TBitmap& B = *Pixels;
  ASSERT_EQ(B.GetWidth(), 4);
  const char* Expected[2] = {"1010", "0101"};
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 4; ++X)
      EXPECT_EQ(B.GetPixelColor(X, Y) & 0xFFFFFF, Expected[Y][X] == '1' ? 0u : 0xFFFFFFu)
          << X << "," << Y;
}

TEST(CGMTileArray, TilesFollowTheirCounter) {
  auto P = LoadBody([](TWriter& W) {
    // Two tiles of 4 x 2 cells along the path; cell sizes 1.
    W.Element(0, 19,
              Pts({0, 2})
                  .U16(0)
                  .U16(1)
                  .I16(2)
                  .I16(1)
                  .I16(4)
                  .I16(2)
                  .Fixed(1)
                  .Fixed(1)
                  .I16(0)
                  .I16(0)
                  .I16(8)
                  .I16(2));
    // The tiles carry no position; their place follows from their order. The set bits of the first
    // cover columns 0 to 3 in black, and the zeros of the second leave columns 4 to 7 white.
    W.Element(4, 28, TParams().I16(5).I16(0).U8(0).U8(1).U8(0).U8(0xF0).U8(0xF0));
    W.Element(4, 28, TParams().I16(5).I16(0).U8(0).U8(1).U8(0).U8(0x00).U8(0x00));
    W.Element(0, 20);
  });
  const auto E = BodyOf(*P);
  ASSERT_EQ(E.size(), 1u);
  auto* I = EntityCast<TkvDXFImageEnt>(E[0]);
  ASSERT_TRUE(I);
  // Two tiles of 4 cells along the path and one tile of 2 cells across it give 8 x 2.
  EXPECT_EQ(I->GetSize(), (TFPoint{8, 2, 0}));
  // The array begins at (0, 2) and its two lines of height 1 go down, so the lower left corner of
  // the image is (0, 0).
  EXPECT_EQ(I->GetPoint(), (TFPoint{0, 0, 0}));
  EXPECT_NEAR(I->GetUVector().X, 1, 1e-12);
  EXPECT_NEAR(I->GetVVector().Y, 1, 1e-12);
  const auto Pixels = PixelsOf(*I);
  const TBitmap& B = *Pixels;
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 8; ++X)
      EXPECT_EQ(B.GetPixelColor(X, Y) & 0xFFFFFF, X < 4 ? 0u : 0xFFFFFFu) << X << "," << Y;
  // A tile array of 4096 x 4096 cells in a file of a hundred bytes is not made: its tiles are
  // ignored.
  auto Big = LoadBody([](TWriter& W) {
    // 16 tiles of 256 cells in each direction give 4096 x 4096, nearly 17 million cells.
    W.Element(0, 19,
              Pts({0, 2})
                  .U16(0)
                  .U16(1)
                  .I16(16)
                  .I16(16)
                  .I16(256)
                  .I16(256)
                  .Fixed(1)
                  .Fixed(1)
                  .I16(0)
                  .I16(0)
                  .I16(4096)
                  .I16(4096));
    W.Element(4, 28, TParams().I16(5).I16(0).U8(0).U8(1).U8(0).U8(0xF0).U8(0xF0));
    W.Element(0, 20);
  });
  EXPECT_TRUE(BodyOf(*Big).empty());
  // Tiles outside a tile array are ignored.
  auto Q = LoadBody(
      [](TWriter& W) { W.Element(4, 28, TParams().I16(5).I16(0).U8(0).U8(1).U8(0).U8(0xF0)); });
  EXPECT_TRUE(BodyOf(*Q).empty());
}

// ---- seismic traces ----

namespace {

// The parameters that differ between the trace tests. The initialisers below rely on the order of
// the fields: {5, -1, 2} sets the two clip limits and the mode and leaves the rest at the
// defaults.
struct TTraceSet {
  double PosClip = 5, NegClip = -5;
  // In these tests sample type 0 is plain integers, 2 is real numbers, and 4 is integers each
  // followed by a colour index. Samples is the number of samples in one trace.
  int Mode = 1, SampleType = 0, Samples = 3;
};

// GDP -4: start (0, 0), one sample step up, amplitudes of full scale (32767, so samples keep
// their values), traces 10 apart.
TParams Parameters(const TTraceSet& S) {
  // The order of the values is the format itself, so a value added or left out would shift all
  // that follow. Only the clip limits, the mode, the sample type and the count vary.
  return Pts({-4, 0, 0, 0, 1, 32767, 0, 10, 0, 0})
      .Fixed(1)
      .Fixed(1)
      .Fixed(1)
      .Fixed(0)
      .Fixed(S.PosClip)
      .Fixed(S.NegClip)
      .I16(S.Mode)
      .I16(S.SampleType)
      .I16(S.Samples)
      .Fixed(0)
      .Fixed(0)
      .I16(0)
      .I16(0)
      .I16(0);
}

TParams Trace(std::initializer_list<int> ASamples) {
  // GDP -5 carries only samples; where and how they are drawn comes from the last GDP -4. The
  // tests pass as many samples as those parameters announce.
  TParams P = Pts({-5});
  for (int V : ASamples)
    P.I16(V);
  return P;
}

// Picks the entities of one kind and keeps their order, on which the check of the negative and
// positive fills depends.
template <class T> std::vector<T*> OfKind(const std::vector<TkvDXFEntity*>& AList) {
  std::vector<T*> R;
  for (TkvDXFEntity* E : AList)
    if (auto* X = EntityCast<T>(E)) R.push_back(X);
  return R;
}

// Returns the points of all pieces in one row. Where one piece ends and the next begins is told by
// GetCounts alone.
std::vector<TFPoint> PointsOf(TkvFlatEntity* F) {
  std::vector<TFPoint> R;
  for (int32_t I = 0; I < F->PCount(); ++I)
    R.push_back(F->GetXY(I));
  return R;
}

} // namespace

TEST(CGMSeismic, WiggleLinesShareOneSet) {
  auto P = LoadBody([](TWriter& W) {
    W.Element(4, 10, Trace({1, 2})); // before any parameters: nothing
    W.Element(4, 10, Parameters({}));
    W.Element(4, 10, Trace({0, 2, -2}));
    // The second trace starts at x = 10. Its first sample, 5, equals the positive limit and gives
    // no point, so only 10 + 1 and 10 + 2 remain.
    W.Element(4, 10, Trace({5, 1, 2})); // starts on the limit: no point for that segment
  });
  const auto Lines = OfKind<TkvFlatPoly>(BodyOf(*P));
  // Both traces go into one entity, with the counts 3 and 2 separating their points.
  ASSERT_EQ(Lines.size(), 1u);
  const TkvIntegerList& Counts = Lines[0]->GetCounts();
  ASSERT_EQ(Counts.GetCount(), 2);
  EXPECT_EQ(Counts[0], 3);
  EXPECT_EQ(Counts[1], 2);
  EXPECT_EQ(PointsOf(Lines[0]),
            (std::vector<TFPoint>{{0, 0, 0}, {2, 1, 0}, {-2, 2, 0}, {11, 1, 0}, {12, 2, 0}}));
}

TEST(CGMSeismic, DisplayModes) {
  struct TCase {
    const char* Name;
    TTraceSet Set;
    std::vector<int> Samples;
    // The exact number of fill entities; other kinds of entities are not counted.
    int Fills;
    // May be null when the number of fills is all there is to check. It is called only after that
    // number has been confirmed, so it can index the list freely.
    std::function<void(const std::vector<TkvFlatHatch*>&)> Check;
  };
  const TCase Cases[] = {
      {"mode 0 reads the samples and draws nothing", {5, -5, 0}, {1, 2, 3}, 0, nullptr},
      {"below the baseline nothing, across the limit four corners from the crossing",
       {5, -1, 2},
       {-3, -2, 7},
       1,
       [](const std::vector<TkvFlatHatch*>& F) {
         const std::vector<TFPoint> Pt = PointsOf(F[0]);
         ASSERT_EQ(Pt.size(), 6u); // the pairs of four corners
         EXPECT_NEAR(Pt[0].X, 0, 1e-12);
         // The segment runs from -2 at height 1 to 7 at height 2 and meets the baseline after 2/9
         // of its length: 1 + 2/9 = 11/9. It passes the limit of 5 at 1 + 7/9, which gives the
         // corner between the crossing and the clipped end.
         EXPECT_NEAR(Pt[0].Y, 11.0 / 9.0, 1e-6); // points are kept in single precision
         const TkvIntegerList& C = F[0]->GetCounts();
         ASSERT_EQ(C.GetCount(), 4);
         EXPECT_EQ(C[0], 1);
         EXPECT_EQ(C[1], 6);
         EXPECT_EQ(C[2], 6);
         EXPECT_EQ(C[3], 0);
       }},
      {"a lobe starting on the baseline is filled from the next segment on",
       {5, -1, 2},
       {0, 3, 3},
       1,
       nullptr},
      {"mode 96: the negative fills, then the positive one",
       {5, -5, 96},
       {2, -3, -3},
       3,
       [](const std::vector<TkvFlatHatch*>& F) {
         // The box of a negative fill does not reach beyond the baseline at x = 0, and that of a
         // positive one does. This tells the two kinds apart without comparing their points.
         EXPECT_LE(F[0]->GetBox().Right, 0);
         EXPECT_LE(F[1]->GetBox().Right, 0);
         EXPECT_GT(F[2]->GetBox().Right, 0);
         EXPECT_EQ(F[2]->GetColorCAD().Color, 256u); // no sample colours: by layer
       }},
      {"mode 128 draws the negative fill twice", {5, -5, 128}, {2, -3, -3}, 4, nullptr},
      {"bands in the samples' colours", {5, -5, 8, 4, 2}, {3, 1}, 2, nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto P = LoadBody([&](TWriter& W) {
      TTraceSet S = C.Set;
      // The count is taken from the sample list, so the parameters and the trace cannot disagree.
      S.Samples = int(C.Samples.size());
      W.Element(4, 10, Parameters(S));
      TParams T = Pts({-5});
      for (int V : C.Samples) {
        T.I16(V);
        // Sample type 4 has a colour index behind each sample. Without it the next sample would be
        // read from the wrong byte.
        if (S.SampleType == 4) T.U8(1);
      }
      W.Element(4, 10, T);
    });
    const auto Fills = OfKind<TkvFlatHatch>(BodyOf(*P));
    // Fatal, since the checks access the fills by index.
    ASSERT_EQ(int(Fills.size()), C.Fills);
    if (C.Check) C.Check(Fills);
  }
}

TEST(CGMSeismic, RealSamplesComeOutAsZero) {
  auto P = LoadBody([](TWriter& W) {
    TTraceSet S;
    S.SampleType = 2;
    S.Samples = 2;
    W.Element(4, 10, Parameters(S));
    // Taken as they are, 100 and -100 would be far outside the clip limits of 5 and -5; the test
    // fixes that both points lie on the baseline instead.
    W.Element(4, 10, Pts({-5}).Fixed(100).Fixed(-100));
  });
  const auto Lines = OfKind<TkvFlatPoly>(BodyOf(*P));
  ASSERT_EQ(Lines.size(), 1u);
  for (const TFPoint& Pt : PointsOf(Lines[0]))
    EXPECT_LT(std::abs(Pt.X), 1e-300);
}

TEST(CGMSeismic, ClearTextTraces) {
  auto P = LoadTextBody("GDP -4 (0,0) (0,1) (32767,0) (10,0) 0 0 1 1 1 0 5 -5 1 0 3 0 0 0 0 0;"
                        "GDP -5 0 2 -2;");
  const auto Lines = OfKind<TkvFlatPoly>(BodyOf(*P));
  ASSERT_EQ(Lines.size(), 1u);
  // The same three points as the first trace of the binary wiggle test, from the same samples 0, 2
  // and -2, so both encodings lead to the same line.
  EXPECT_EQ(PointsOf(Lines[0]), (std::vector<TFPoint>{{0, 0, 0}, {2, 1, 0}, {-2, 2, 0}}));
}
