// PCL raster rows of the HPGL/2 reader: the compression methods, planes, the bitmap and the image
// entity it becomes.
#include <gtest/gtest.h>

#include "HPGLTestSupport.h"
#include "fonts/kvBitmap.h"
#include "model/PlotSettings.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Text.h"
#include "platform/DC.h"
#include "platform/Picture.h"
#include "readers/plot/hpgl/PCLReader.h"

using namespace kvplot;
using namespace std::string_literals;

namespace {

using TBytes = std::vector<uint8_t>;

const TkvBitmap* ImageBitmap(const TkvDXFImageEnt* AImage) {
  return AImage && AImage->GetPicture()
             ? dynamic_cast<const TkvBitmap*>(AImage->GetPicture()->GetGraphic())
             : nullptr;
}

} // namespace

TEST(HPGLRaster, Decoders) {
  const TBytes Seed = {1, 2, 3, 4};
  struct {
    const char* Name;
    int32_t Method;
    TBytes Data;
    bool Seeded;
    TBytes Expected;
  } Rows[] = {
      {"run-length", 1, {0x02, 0x41, 0x00, 0x42, 0x07}, false, {0x41, 0x41, 0x41, 0x42}},
      {"packed bits",
       2,
       {0xFE, 0x41, 0x02, 0x61, 0x62, 0x63},
       false,
       {0x41, 0x41, 0x41, 0x61, 0x62, 0x63}},
      {"packed bits, no-op and a cut literal", 2, {0x80, 0x01, 0x61}, false, {}},
      {"delta row", 3, {0x21, 0xAA, 0xBB}, true, {1, 0xAA, 0xBB, 4}},
      // An offset of 31 is extended by the bytes that follow while they are 255.
      {"delta row, long offset",
       3,
       {0x1F, 0xFF, 0x00, 0xCC},
       true,
       [] {
         TBytes B(287, 0);
         B[0] = 1, B[1] = 2, B[2] = 3, B[3] = 4, B[286] = 0xCC;
         return B;
       }()},
      {"delta row, data cut short", 3, {0x41, 0xAA}, true, {1, 2, 3, 4}},
      // Replacement delta row: a literal of count + 1 bytes at an offset; a run of count + 2.
      {"replacement delta, literal", 9, {0x11, 0xAA, 0xBB}, true, {1, 2, 0xAA, 0xBB}},
      {"replacement delta, run", 9, {0xA0, 0xEE}, true, {1, 0xEE, 0xEE, 4}},
      {"replacement delta, both", 9, {0x00, 0x10, 0x80, 0x20}, true, {0x10, 0x20, 0x20, 4}},
      // Pixel delta: a new pixel (red 12, green 34, blue 56), then a run of it three times
      // more; a delta of (+1, -1, +2) on the seed's second pixel.
      {"pixel delta, new pixel and run",
       10,
       {0x00, 0x09, 0x1A, 0x2B, 0xE1},
       false,
       {0x12, 0x34, 0x56, 0x12, 0x34, 0x56, 0x12, 0x34, 0x56, 0x12, 0x34, 0x56}},
      // Seed bytes past the seed's end read as 0.
      {"pixel delta, delta pixel", 10, {0x08, 0x87, 0xE1}, true, {1, 2, 3, 5, 0xFF, 0x02}},
      {"raw", 0, {9, 8, 7}, false, {9, 8, 7}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(TpclReader::DecodeRow(Row.Method, Row.Data, Row.Seeded ? &Seed : nullptr),
              Row.Expected);
  }
  // Runs stop at the end of the work buffer.
  const TBytes Long(4096, 0xFF);
  const TBytes Out = TpclReader::DecodeRow(1, Long, nullptr);
  EXPECT_EQ(Out.size(), TpclReader::cWorkSize - 4);
}

TEST(HPGLRaster, RowsOfEveryMethod) {
  // The first bytes of each pixel row of the image a raster became.
  auto RowsOf = [](const std::string& AText) {
    TReaderRun R(AText);
    std::vector<TBytes> Rows;
    const auto Images = OfClass<TkvDXFImageEnt>(R.Page());
    if (Images.size() != 1) return Rows;
    const TkvBitmap* B = ImageBitmap(Images[0]);
    for (int32_t Y = 0; B && Y < B->GetHeight(); ++Y)
      Rows.emplace_back(B->GetScanLine(Y), B->GetScanLine(Y) + (B->GetWidth() + 7) / 8);
    return Rows;
  };
  // Method 5: one row in each of methods 0 to 3, two empty rows, two copies of the last.
  const std::string Adaptive = "\x00\x00\x02\xA1\xA2"s     // raw
                               "\x01\x00\x02\x01\xB1"s     // run-length
                               "\x02\x00\x03\x01\xC1\xC2"s // packed bits: 2 literal
                               "\x03\x00\x02\x00\xD1"s     // delta row on C1 C2
                               "\x04\x00\x02"s
                               "\x05\x00\x02"s; // empty rows, copies
  const auto A = RowsOf("\x1b*r1A\x1b*b5m" + std::to_string(Adaptive.size()) + "W" + Adaptive);
  ASSERT_EQ(A.size(), 8u);
  EXPECT_EQ(A[0], (TBytes{0xA1, 0xA2}));
  EXPECT_EQ(A[1], (TBytes{0xB1, 0xB1}));
  EXPECT_EQ(A[2], (TBytes{0xC1, 0xC2}));
  EXPECT_EQ(A[3], (TBytes{0xD1, 0xC2}));
  for (size_t I = 4; I < 8; ++I)
    EXPECT_EQ(A[I], (TBytes{0, 0})); // empty rows, and copies of the last, empty row
  // Copies of a row with bytes.
  const auto C = RowsOf("\x1b*r1A\x1b*b5m8W\x00\x00\x01\xE7\x05\x00\x02\x09"s);
  ASSERT_EQ(C.size(), 3u);
  EXPECT_EQ(C[2], (TBytes{0xE7}));
  // Method 4: a bit count, then rows of whole bytes (the last one shorter).
  const auto F = RowsOf("\x1b*r1A\x1b*b4m9W\x00\x00\x00\x0C\x11\x22\x33\x44\x55"s);
  ASSERT_EQ(F.size(), 3u);
  EXPECT_EQ(F[0], (TBytes{0x11, 0x22}));
  EXPECT_EQ(F[2], (TBytes{0x55, 0x00}));
  // The compression method stays what the escape said; rows in methods no one knows are dropped.
  TReaderRun Five("\x1b*b5m2W\x07\x07"s);
  EXPECT_EQ(Five.Reader->GetPCLReader().GetCompress(), 5);
  EXPECT_TRUE(RowsOf("\x1b*r1A\x1b*b7m2W\x01\x02"s).empty());
}

TEST(HPGLRaster, PlanesMergeIntoIndexes) {
  // Three planes sent as V, V, W with one byte each: bit k of a pixel comes from plane k.
  TReaderRun R("IN;\x1b*r3U\x1b*r1A\x1b*b1V\x80\x1b*b1V\x00\x1b*b1W\x80\x1b*rB"s);
  const auto Images = OfClass<TkvDXFImageEnt>(R.Page());
  ASSERT_EQ(Images.size(), 1u);
  const TkvBitmap* B = ImageBitmap(Images[0]);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetPixelFormat(), pf8bit);
  EXPECT_EQ(B->GetWidth(), 8);
  EXPECT_EQ(B->GetHeight(), 1);
  EXPECT_EQ(B->GetScanLine(0)[0], 5);
  EXPECT_EQ(B->GetScanLine(0)[1], 0);
  // The width is the longest plane's; a W pads the planes before it.
  TReaderRun W("IN;\x1b*r3U\x1b*r1A\x1b*b2V\x80\x00\x1b*b3W\x01\x00\x01\x1b*rB"s);
  const auto WI = OfClass<TkvDXFImageEnt>(W.Page());
  ASSERT_EQ(WI.size(), 1u);
  EXPECT_EQ(ImageBitmap(WI[0])->GetWidth(), 24);
  EXPECT_EQ(ImageBitmap(WI[0])->GetScanLine(0)[0], 1);
  EXPECT_EQ(ImageBitmap(WI[0])->GetScanLine(0)[7], 4);
  EXPECT_EQ(ImageBitmap(WI[0])->GetScanLine(0)[23], 4);
  // A raster that ends before the last plane of its last pixel row keeps the planes it had.
  TReaderRun P("IN;\x1b*r3U\x1b*r1A\x1b*b1W\x80\x1b*b1V\x80\x1b*b1V\x40\x1b*rB"s);
  const auto PI = OfClass<TkvDXFImageEnt>(P.Page());
  ASSERT_EQ(PI.size(), 1u);
  ASSERT_EQ(ImageBitmap(PI[0])->GetHeight(), 2);
  EXPECT_EQ(ImageBitmap(PI[0])->GetScanLine(1)[0], 1);
  EXPECT_EQ(ImageBitmap(PI[0])->GetScanLine(1)[1], 2);
}

TEST(HPGLRaster, ImagesArePlacedAndKept) {
  {
    // Sixteen dots at 300 dots an inch, one row; ended by the end of the data.
    TReaderRun R("IN;PA0,0;PD40,0;\x1b*r1A\x1b*b2W\xFF\x0F"s);
    const auto Images = OfClass<TkvDXFImageEnt>(R.Page());
    ASSERT_EQ(Images.size(), 1u);
    const TkvDXFImageEnt* I = Images[0];
    EXPECT_EQ(ImageBitmap(I)->GetPixelFormat(), pf1bit);
    EXPECT_TRUE(I->GetIsMonoChrome());
    EXPECT_NEAR(I->GetSize().X, 16 * 1016.0 / 300 * 0.025, 1e-9);
    EXPECT_NEAR(I->GetSize().Y, 1016.0 / 300 * 0.025, 1e-9);
    // Plot files place their rasters turned a quarter.
    EXPECT_NEAR(I->GetUVector().X, 0, 1e-12);
    EXPECT_NEAR(I->GetUVector().Y, 1, 1e-12);
    EXPECT_EQ(ImageBitmap(I)->GetWidth(), 16);
  }
  {
    // A PCL job: at the origin, unturned; the cursor moves down by the raster.
    TReaderRun R("@PJL ENTER LANGUAGE=PCL\r\n\x1b*t150R\x1b*r16S\x1b*r1A\x1b*b2W\xFF\x0F"
                 "\x1b*b2W\x0F\xFF\x1b*rB"s);
    const auto Images = OfClass<TkvDXFImageEnt>(R.Page());
    ASSERT_EQ(Images.size(), 1u);
    EXPECT_NEAR(Images[0]->GetUVector().X, 1, 1e-12);
    EXPECT_NEAR(Images[0]->GetSize().Y, 2 * 1016.0 / 150 * 0.025, 1e-9);
    EXPECT_NEAR(Images[0]->GetPoint().X, 0, 1e-12);
    EXPECT_NEAR(R.Reader->GetPCLReader().FPenPosition.Y, -2, 1e-9);
  }
  {
    // Every raster is an image of its own; fills made later lie above it.
    TReaderRun R("IN;\x1b*r1A\x1b*b1W\xFF\x1b*rB\x1b*r1A\x1b*b1W\xF0\x1b*rB\x1b%0BRA100,100;"s);
    const auto Page = R.Page();
    ASSERT_EQ(Page.size(), 3u);
    EXPECT_NE(dynamic_cast<TkvDXFImageEnt*>(Page[0]), nullptr);
    EXPECT_NE(dynamic_cast<TkvDXFImageEnt*>(Page[1]), nullptr);
    EXPECT_NE(dynamic_cast<TkvFlatHatch*>(Page[2]), nullptr);
  }
  {
    // Colour rows: 24 bits, red, green and blue turned into the bitmap's order.
    TReaderRun R("IN;\x1b*v6W\x00\x03\x00\x08\x08\x08\x1b*r1A\x1b*b3W\x10\x20\x30\x1b*rB"s);
    const auto Images = OfClass<TkvDXFImageEnt>(R.Page());
    ASSERT_EQ(Images.size(), 1u);
    const TkvBitmap* B = ImageBitmap(Images[0]);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->GetPixelFormat(), pf24bit);
    EXPECT_FALSE(Images[0]->GetIsMonoChrome());
    EXPECT_EQ(B->GetScanLine(0)[0], 0x30);
    EXPECT_EQ(B->GetScanLine(0)[2], 0x10);
  }
  // No rows, no width, or more pixels than a bitmap holds: no image, and the rest loads.
  for (const std::string& Text :
       {"IN;\x1b*r1A\x1b*rBPA0,0;PD40,0;"s, "IN;\x1b*r1A\x1b*b0W\x1b*rBPA0,0;PD40,0;"s,
        "IN;\x1b*r1A\x1b*b8200W" + std::string(8200, '\xFF') + "\x1b*rBPA0,0;PD40,0;",
        "IN;\x1b*r1A\x1b*b8191W" + std::string(8191, '\xFF') + "\x1b*b4096Y\x1b*rBPA0,0;PD40,0;"}) {
    SCOPED_TRACE(Text.substr(0, 24));
    TReaderRun R(Text);
    EXPECT_TRUE(OfClass<TkvDXFImageEnt>(R.Page()).empty());
    EXPECT_EQ(PageSegments(R.Page()).size(), 1u);
  }
}

TEST(HPGLRaster, AJobWithPJLLabelsAndRasters) {
  // The fixture's job: a PJL header, labels, and a raster in each compression method and in
  // planes; drawn to plot_render/job_pjl_pcl.png of the test output folder for looking at.
  auto P = LoadPlot(FixtureBytes("job_pjl_pcl.plt"));
  TkvDXFConverter* Doc = P->GetConverter();
  ASSERT_EQ(Doc->GetLayoutsCount(), 2);
  TkvDXFLayout* Page = Doc->GetLayout(1);
  std::vector<TkvDXFEntity*> Entities;
  for (int32_t I = 0; I < Page->GetCount(); ++I)
    Entities.push_back(Page->GetEntity(I));
  EXPECT_EQ(OfClass<TkvDXFImageEnt>(Entities).size(), 9u);
  EXPECT_EQ(OfClass<TkvDXFText>(Entities).size(), 4u);
  EXPECT_EQ(Page->GetPlotSettings()->GetShadePlotCustomDPI(), 300);
  P->SetCurrentLayout(Page);
  auto C = std::make_unique<TDC>(600, 400);
  P->Draw(*C, {0, 0, 600, 400});
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "plot_render";
  std::filesystem::create_directories(Out);
  EXPECT_TRUE(C->SaveToPngFile((Out / "job_pjl_pcl.png").string()));
}
