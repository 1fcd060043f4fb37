// Raster images as OLE frames: the frames' places, the tiles of large pictures, and the static
// OLE objects, which open again as the pixels of their tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "WritersTestSupport.h"
#include "foundation/kvGeometry.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Ole2Frame.h"
#include "platform/Bitmap.h"
#include "platform/CompoundFile.h"
#include "platform/DC.h"
#include "platform/JPEGImage.h"
#include "platform/Metafile.h"
#include "platform/OleObject.h"
#include "platform/Streams.h"
#include "writers/kvOle.h"

namespace {

// A bitmap whose every pixel tells its place.
TColor PatternColor(int32_t X, int32_t Y) {
  // The factors 7 and 5 are odd, so red differs between 256 neighbouring columns and green between
  // 256 neighbouring rows; a shift of less than 256 pixels changes the colour. Red sits in the low
  // byte: (1, 2) gives 7, 10 and 3, which is 0x030A07.
  return TColor((X * 7 % 256) | (Y * 5 % 256) << 8 | ((X + Y) % 256) << 16);
}

std::unique_ptr<TBitmap> PatternBitmap(int32_t W, int32_t H) {
  auto B = std::make_unique<TBitmap>(W, H, pf24bit);
  for (int32_t Y = 0; Y < H; ++Y) {
    uint8_t* Row = B->GetScanLine(Y);
    for (int32_t X = 0; X < W; ++X) {
      const TColor C = PatternColor(X, Y);
      // The rows hold blue, green, red, the reverse of TColor's byte order: 0x030A07 is stored as
      // 03, 0A, 07.
      Row[3 * X] = uint8_t(C >> 16);
      Row[3 * X + 1] = uint8_t(C >> 8);
      Row[3 * X + 2] = uint8_t(C);
    }
  }
  // The loop wrote straight into the bitmap's memory, so the bitmap has to be told.
  B->PixelsChanged();
  return B;
}

// U and V are the steps of one pixel along a row and across the rows, so the image measures W *
// Pixel by H * Pixel units. With a null G the entity gets no picture. The block takes the entity
// over; the pointer returned is only for use while the drawing lives.
TkvDXFImageEnt* AddImage(TkvCADImage& P, const TGraphic* G, const TFPoint& At, double Degrees,
                         int32_t W, int32_t H, double Pixel = 0.5) {
  auto I = MakeEntity<TkvDXFImageEnt>();
  if (G) I->SetImage(G);
  double S = 0, C = 1;
  // A plain cosine of 90 degrees comes out near 6e-17 instead of 0, which would leave the vectors
  // slightly off the axes.
  SinCosQuarterExact(DegreesToRadians(Degrees), 1e-12, S, C);
  I->SetPoint(At);
  I->SetUVector({Pixel * C, Pixel * S, 0});
  I->SetVVector({-Pixel * S, Pixel * C, 0});
  I->SetSize({double(W), double(H), 0});
  TkvDXFImageEnt* Raw = AddChild(P.GetConverter()->GetModelSpaceBlock(), std::move(I));
  P.GetConverter()->Loads(Raw);
  return Raw;
}

// The object of a frame's bytes, opened as the viewer opens OLE frames.
std::unique_ptr<TOleObject> Open(const TkvDXFOle2Frame& F,
                                 std::vector<std::string>* ANames = nullptr) {
  const std::string& D = F.GetBinaryData();
  auto C = TCompoundFile::Open({reinterpret_cast<const uint8_t*>(D.data()), D.size()});
  // Null tells the caller that the bytes are no compound file, so every test asserts the result
  // before using it.
  if (!C) return nullptr;
  if (ANames) *ANames = C->GetNames();
  return TOleObject::Load(*C);
}

// The object's picture drawn at its pixel size.
std::unique_ptr<TDC> Drawn(const TOleObject& O, int32_t W, int32_t H) {
  auto C = std::make_unique<TDC>(W, H);
  // Smoothing would blend neighbouring pixels, and the tests demand exact colours.
  C->SetAntialias(false);
  const TGraphic* G = O.GetGraphic(DVASPECT_CONTENT);
  // An object without a content picture leaves the canvas as it was created, so the fault shows up
  // in the comparison of pixels.
  if (G) const_cast<TGraphic*>(G)->Draw(*C, {0, 0, W, H});
  return C;
}

// Counts the pixels where the drawing differs from APixel(x, y).
template <class F> int64_t Differences(TDC& C, F APixel) {
  const TPixelView V = C.GetPixels();
  int64_t N = 0;
  for (int32_t Y = 0; Y < V.Height; ++Y) {
    // The offset is computed in 64 bits, so that a large picture cannot overflow it.
    const auto* Row = reinterpret_cast<const uint32_t*>(V.Bits + int64_t(Y) * V.Stride);
    for (int32_t X = 0; X < V.Width; ++X) {
      const uint32_t P = Row[X]; // 0xAARRGGBB
      // Red and blue change places to give a TColor: 0xFF070A03 becomes 0x030A07. Alpha is dropped
      // and takes no part in the comparison.
      const TColor Got = TColor((P >> 16 & 0xFF) | (P & 0xFF00) | (P & 0xFF) << 16);
      N += Got != (APixel(X, Y) & 0xFFFFFF);
    }
  }
  return N;
}

} // namespace

// At 0.5 units a pixel, 1000 by 500 pixels cover 500 by 250 units, so the box runs from (10, 20)
// to (510, 270).
TEST(OleFrames, ABitmapLyingStraightIsOneFrameOfItsBox) {
  auto P = kvtest::NewDrawing();
  auto B = PatternBitmap(1000, 500);
  TkvDXFImageEnt* I = AddImage(*P, B.get(), {10, 20, 0}, 0, 1000, 500);
  TkvOleFrameList Frames;
  ASSERT_TRUE(ConvertImageToOleFrames(I, P.get(), nullptr, &Frames, false, nullptr));
  ASSERT_EQ(Frames.size(), 1u);
  const TkvDXFOle2Frame& F = *Frames[0];
  EXPECT_EQ(F.GetPoint().X, 10);
  EXPECT_EQ(F.GetPoint().Y, 20);
  EXPECT_DOUBLE_EQ(F.GetPoint1().X, 510);
  EXPECT_DOUBLE_EQ(F.GetPoint1().Y, 270);
  EXPECT_EQ(F.GetAspect(), 1);
  std::vector<std::string> Names;
  auto O = Open(F, &Names);
  ASSERT_NE(O, nullptr);
  // The second name is split because a hex escape takes in every hex digit after it: the C of
  // CompObj would otherwise join \x01 and make 0x1C.
  for (const char* N : {"\x01Ole",
                        "\x01"
                        "CompObj",
                        "CONTENTS"})
    EXPECT_NE(std::find(Names.begin(), Names.end(), N), Names.end()) << N + 1;
  // Format 2: the presentation is the bitmap itself.
  EXPECT_NE(dynamic_cast<const TBitmap*>(O->GetGraphic(DVASPECT_CONTENT)), nullptr);
  EXPECT_EQ(
      Differences(*Drawn(*O, 1000, 500), [&](int32_t X, int32_t Y) { return PatternColor(X, Y); }),
      0);
}

// With 2 units a pixel, U is (0, 2) and V is (-2, 0): 40 pixels run 80 units up and 30 pixels run
// 60 units left of (100, 100). In the frame's picture, pixel (0, 0) must be the source's (39, 0).
TEST(OleFrames, AQuarterTurnIsTakenOutOfThePixels) {
  auto P = kvtest::NewDrawing();
  auto B = PatternBitmap(40, 30);
  TkvDXFImageEnt* I = AddImage(*P, B.get(), {100, 100, 0}, 90, 40, 30, 2);
  TkvOleFrameList Frames;
  ConvertImageToOleFrames(I, P.get(), nullptr, &Frames, false, nullptr);
  ASSERT_EQ(Frames.size(), 1u);
  const TkvDXFOle2Frame& F = *Frames[0];
  // The box of the turned image: 30 pixels wide to the left of the point, 40 up.
  EXPECT_DOUBLE_EQ(F.GetPoint().X, 40);
  EXPECT_DOUBLE_EQ(F.GetPoint().Y, 100);
  EXPECT_DOUBLE_EQ(F.GetPoint1().X, 100);
  EXPECT_DOUBLE_EQ(F.GetPoint1().Y, 180);
  auto O = Open(F);
  ASSERT_NE(O, nullptr);
  // Turned a quarter counter-clockwise: the right column of the picture is its top row now.
  EXPECT_EQ(Differences(*Drawn(*O, 30, 40),
                        [&](int32_t X, int32_t Y) { return PatternColor(39 - Y, X); }),
            0);
}

TEST(OleFrames, AnEnhancedMetafileIsOneFrameOfItself) {
  auto P = kvtest::NewDrawing();
  TMetafile M;
  M.SetWidth(200);
  M.SetHeight(100);
  {
    // The canvas lives in a block of its own, so the recording is finished and closed before the
    // image takes the metafile.
    TMetafileCanvas C(M);
    C.SetBrush(TBrushSpec::Solid(0x0000FF));
    C.Rectangle(20, 20, 120, 80);
    C.Finish();
  }
  TkvDXFImageEnt* I = AddImage(*P, &M, {0, 0, 0}, 0, 200, 100);
  TkvOleFrameList Frames;
  ConvertImageToOleFrames(I, P.get(), nullptr, &Frames, false, nullptr);
  ASSERT_EQ(Frames.size(), 1u);
  EXPECT_DOUBLE_EQ(Frames[0]->GetPoint1().X, 100);
  EXPECT_DOUBLE_EQ(Frames[0]->GetPoint1().Y, 50);
  auto O = Open(*Frames[0]);
  ASSERT_NE(O, nullptr);
  auto* Meta = dynamic_cast<const TMetafile*>(O->GetGraphic(DVASPECT_CONTENT));
  ASSERT_NE(Meta, nullptr);
  // The metafile must come through byte for byte, not drawn anew.
  EXPECT_EQ(Meta->GetData(), M.GetData());
  TSize Extent;
  ASSERT_TRUE(O->GetExtent(DVASPECT_CONTENT, Extent));
  // The extent follows the metafile's own size, not the 100 units the frame spans in the drawing.
  EXPECT_EQ(Extent.cx, M.GetMMWidth());
}

// JPEG compression loses detail, so the expected pixels are those of the decoded file rather than
// the pattern.
TEST(OleFrames, OtherPicturesBecomeClassicMetafilesOfTheirPixels) {
  auto P = kvtest::NewDrawing();
  auto B = PatternBitmap(64, 48);
  TJPEGImage J;
  J.SetCompressionQuality(100);
  J.Assign(*B);
  TMemoryStream S;
  J.SaveToStream(S);
  // Saving left the position at the end of the stream; loading has to start from the beginning.
  S.SetPosition(0);
  TJPEGImage Jpeg;
  Jpeg.LoadFromStream(S);
  TBitmap Decoded;
  Decoded.Assign(Jpeg);
  TkvDXFImageEnt* I = AddImage(*P, &Jpeg, {0, 0, 0}, 0, 64, 48);
  TkvOleFrameList Frames;
  ConvertGraphicToOleFrames(I, Jpeg, nullptr, &Frames, false, nullptr);
  ASSERT_EQ(Frames.size(), 1u);
  auto O = Open(*Frames[0]);
  ASSERT_NE(O, nullptr);
  // The object holds a classic metafile (format 3), read back through the enhanced form.
  auto* Meta = dynamic_cast<const TMetafile*>(O->GetGraphic(DVASPECT_CONTENT));
  ASSERT_NE(Meta, nullptr);
  EXPECT_EQ(Differences(*Drawn(*O, 64, 48),
                        [&](int32_t X, int32_t Y) { return Decoded.GetPixelColor(X, Y); }),
            0);
}

// An image without a picture counts as success, not as an error. No list is passed, so the
// callback is the only place where a frame could show up.
TEST(OleFrames, NoPictureNoFrame) {
  auto P = kvtest::NewDrawing();
  TkvDXFImageEnt* I = AddImage(*P, nullptr, {0, 0, 0}, 0, 10, 10);
  int Calls = 0;
  EXPECT_TRUE(ConvertImageToOleFrames(I, P.get(), nullptr, nullptr, false,
                                      [&](TkvDXFOle2Frame*, TkvDWGExportDataClass*) {
                                        ++Calls;
                                        return false;
                                      }));
  EXPECT_EQ(Calls, 0);
}

TEST(OleFrames, ALargePictureIsTiledExactly) {
  auto P = kvtest::NewDrawing();
  // 7.8 MB of 24-bit pixels: more than one tile of under 7 MiB.
  auto B = PatternBitmap(2600, 1000);
  // Leaning out of the plane: both corners of every frame take the smallest Z.
  auto I = MakeEntity<TkvDXFImageEnt>();
  // The image is built by hand because AddImage keeps both vectors in the plane.
  I->SetImage(B.get());
  I->SetPoint({0, 0, 3});
  // One unit a pixel makes drawing coordinates pixel coordinates. Z climbs by 0.001 a pixel, from
  // 3 to 5.6 over the 2600 columns, so the smallest is 3.
  I->SetUVector({1, 0, 0.001});
  I->SetVVector({0, 1, 0});
  I->SetSize({2600, 1000, 0});
  TkvDXFImageEnt* Image = AddChild(P->GetConverter()->GetModelSpaceBlock(), std::move(I));
  P->GetConverter()->Loads(Image);
  int Calls = 0;
  TkvOleFrameList Frames;
  ConvertImageToOleFrames(Image, P.get(), nullptr, &Frames, false,
                          [&](TkvDXFOle2Frame* F, TkvDWGExportDataClass*) {
                            // The callback must run once for each frame in the list; it answers
                            // true when the frame's bytes fill whole 512-byte sectors.
                            ++Calls;
                            return F->GetBinaryData().size() % 512 == 0;
                          });
  ASSERT_GT(Frames.size(), 1u);
  EXPECT_EQ(Calls, int(Frames.size()));
  double Area = 0;
  for (const auto& F : Frames) {
    const TFPoint A = F->GetPoint(), C = F->GetPoint1();
    SCOPED_TRACE(std::to_string(A.X) + "," + std::to_string(A.Y));
    EXPECT_EQ(A.Z, 3);
    EXPECT_EQ(C.Z, 3);
    // Rounding keeps a coordinate such as 499.9999 from being cut to 499.
    const int32_t W = int32_t(std::lround(C.X - A.X)), H = int32_t(std::lround(C.Y - A.Y));
    Area += double(W) * H;
    // Drawing Y grows upwards and picture rows grow downwards: a tile whose upper edge lies at Y
    // 600 starts at row 400.
    const int32_t X0 = int32_t(std::lround(A.X)), Top = 1000 - int32_t(std::lround(C.Y));
    ASSERT_TRUE(X0 >= 0 && Top >= 0 && X0 + W <= 2600 && Top + H <= 1000);
    // The limit is 7 * 1024 * 1024 bytes; the whole picture takes 7800000.
    EXPECT_LT(int64_t(W) * H * 3, 7340032);
    auto O = Open(*F);
    ASSERT_NE(O, nullptr);
    // The pattern is shifted by the tile's place, so a tile with the right size but the wrong
    // pixels fails.
    EXPECT_EQ(Differences(*Drawn(*O, W, H),
                          [&](int32_t X, int32_t Y) { return PatternColor(X0 + X, Top + Y); }),
              0);
  }
  // No tile overlaps another and none is missing.
  EXPECT_DOUBLE_EQ(Area, 2600.0 * 1000);
}

TEST(OleFrames, TheFrameHeader) {
  auto F = MakeEntity<TkvDXFOle2Frame>();
  // Z is 9 here so that the zeros expected in the header cannot come from the frame's points.
  F->SetPoint({1.5, 2.5, 9});
  F->SetPoint1({4.5, 8.5, 9});
  F->SetTileModeDescriptor(6);
  F->SetAspect(1);
  F->SetBinaryData(std::string(1536, 'x'));
  TkvOleFrameHeader H;
  FillOleFrameHeader(*F, 0x01020304, H);
  auto Double = [&](size_t At) {
    double D;
    // The doubles start at offset 2, where a cast pointer would be misaligned, so the bytes are
    // copied.
    std::memcpy(&D, H.data() + At, 8);
    return D;
  };
  auto U32 = [&](size_t At) {
    // Each byte is widened before its shift; a byte of 0x80 or more moved by 24 would not fit a
    // signed int.
    return uint32_t(H[At]) | uint32_t(H[At + 1]) << 8 | uint32_t(H[At + 2]) << 16 |
           uint32_t(H[At + 3]) << 24;
  };
  EXPECT_EQ(H[0], 0x80);
  EXPECT_EQ(H[1], 0x55);
  // Four corners from offset 2, unaligned, Z always 0.
  const double Corners[4][2] = {{1.5, 2.5}, {4.5, 2.5}, {4.5, 8.5}, {1.5, 8.5}};
  // Each corner takes 24 bytes, X, Y and Z, so the four end at 2 + 96 = 98, where the next field
  // begins.
  for (int K = 0; K < 4; ++K) {
    EXPECT_EQ(Double(2 + 24 * K), Corners[K][0]);
    EXPECT_EQ(Double(10 + 24 * K), Corners[K][1]);
    EXPECT_EQ(Double(18 + 24 * K), 0);
  }
  // Four different bytes make a wrong byte order visible.
  EXPECT_EQ(U32(98), 0x01020304u);
  EXPECT_EQ(U32(102), 7u);
  EXPECT_EQ(U32(106), 256u);
  EXPECT_EQ(U32(110), 2u);
  EXPECT_EQ(H[114], 1);
  EXPECT_EQ(U32(120), 1u);
  // This is the length of the binary data set above.
  EXPECT_EQ(U32(124), 1536u);
}
