// The binary CGM writer: the file's elements as an independent walker sees them, and the file
// read back through our CGM reader.
#include <gtest/gtest.h>

#include "PlotWriterTestSupport.h"
#include "export/CADtoCGM.h"
#include "model/DXFContainersBlock.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/LWPolyline.h"
#include "platform/Bitmap.h"
#include "platform/Picture.h"
#include "readers/plot/CGMImageSupport.h"
#include "readers/plot/cgm/CGMImage.h"

using namespace kvtest;
using cgmtest::BodyOf;

namespace {

using TFedCGM = TFedExport<TkvCADtoCGM>;
using TKinds = std::vector<std::pair<int, int>>;

TBytes Save(TkvCADtoCGM& E) {
  TMemoryStream S;
  E.SaveToStream(S);
  return BytesOf(S);
}

std::unique_ptr<TkvCGMImage> ReadBack(const TBytes& B) {
  auto P = NewCADImage<TkvCGMImage>();
  TMemoryStream S(B);
  P->LoadFromStream(S);
  EXPECT_FALSE(P->GetError()) << P->GetErrorMessage();
  return P;
}

// Keeps file order with one pair per element, so an index into the result is also an index into
// F.Elements.
TKinds Kinds(const TCgmFile& F) {
  TKinds R;
  for (const TCgmElement& E : F.Elements)
    R.emplace_back(E.Class, E.Id);
  return R;
}

} // namespace

TEST(CGMWriter, OnePictureOfTheFirstLayoutScaledToItsLongerSide) {
  auto P = NewDiagonal(true);
  auto E = NewExport<TkvCADtoCGM>(P.get());
  E->SetLayoutExportMode(lemAllPaperSpaces);
  const TBytes B = Save(*E);
  const TCgmFile F = WalkCgm(B);
  ASSERT_TRUE(F.EndsExactly);
  // By class and id in the CGM standard: begin metafile, version, description, VDC type, begin
  // picture, colour selection mode, background colour, VDC extent, begin picture body. The indexes
  // 2, 5 and 7 used below are positions in this list.
  const TKinds Head = {{0, 1}, {1, 1}, {1, 2}, {1, 3}, {0, 3}, {2, 2}, {2, 7}, {2, 6}, {0, 4}};
  const auto K = Kinds(F);
  ASSERT_GT(K.size(), Head.size());
  EXPECT_EQ(TKinds(K.begin(), K.begin() + long(Head.size())), Head);
  EXPECT_EQ(K.back(), std::make_pair(0, 2));
  EXPECT_EQ(F.Count(0, 3), 1u); // the paper layout makes no second picture
  EXPECT_EQ(F.Count(0, 5), 1u);
  EXPECT_EQ(F.Count(4, 1), 1u); // the model's diagonal only
  // The first colour selection mode is written although it is the direct one.
  EXPECT_EQ(F.Elements[5].I16(0), 1);
  const TCgmElement& Description = F.Elements[2];
  EXPECT_TRUE(Description.Long);
  // A CGM string starts with its length, here 8. The literal is split because a hex escape takes
  // in the hex digits that follow it, and C, A and D are hex digits.
  EXPECT_EQ(std::string(Description.Data.begin(), Description.Data.end()), "\x08"
                                                                           "CADtoCGM");
  // Two corners of 16-bit x and y: the first at offsets 0 and 2, the second at 4 and 6. The longer
  // side gets 16352 units and the other is scaled by the same factor, here to half of it.
  const TCgmElement& Extent = F.Elements[7];
  EXPECT_EQ(Extent.I16(0), 0);
  EXPECT_EQ(Extent.I16(2), 0);
  EXPECT_EQ(Extent.I16(4), 16352);
  EXPECT_EQ(Extent.I16(6), 8176);
  // A second save writes the same file (mode and scale start afresh).
  EXPECT_EQ(Save(*E), B);

  auto Back = ReadBack(B);
  EXPECT_EQ(Back->GetConverter()->GetLayoutsCount(), 1);
  const auto Body = BodyOf(*Back);
  ASSERT_EQ(Body.size(), 1u);
  EXPECT_TRUE(EntityCast<TkvDXFLWPolyline>(Body[0]));
}

TEST(CGMWriter, LongPolylinesArePartitioned) {
  auto P = NewDiagonal();
  auto E = NewExport<TFedCGM>(P.get());
  std::vector<TPoint> Pts;
  // 10000 points of two 16-bit coordinates make 40000 bytes, more than the 32767 that one
  // partition can hold.
  for (int32_t I = 0; I < 10000; ++I)
    Pts.push_back({I % 1000, I / 10});
  E->Body = [&](TFedCGM& W, int32_t) {
    W.ExpSetColor(RGB(255, 0, 0), ctPen);
    W.ExpPolyline(Pts.data(), int32_t(Pts.size()));
  };
  const TBytes B = Save(*E);
  const TCgmFile F = WalkCgm(B);
  ASSERT_TRUE(F.EndsExactly);
  ASSERT_EQ(F.Count(4, 1), 1u);
  for (const TCgmElement& El : F.Elements) {
    if (El.Class == 5 && El.Id == 4) {
      EXPECT_EQ(El.Data, (TBytes{255, 0, 0}));
    }
    if (El.Class != 4 || El.Id != 1) continue;
    // The top bit of a partition's length word says that another follows: 0xFFC0 is 0x8000 plus
    // 32704 bytes, or 8176 points of 4 bytes. The rest is 40000 - 32704 = 7296 bytes, or 1824
    // points, so no point is cut in two.
    EXPECT_EQ(El.Partitions, (std::vector<uint16_t>{0xFFC0, 7296}));
    ASSERT_EQ(El.Data.size(), 40000u);
    EXPECT_EQ(El.I16(4 * 8176), Pts[8176].X);
    EXPECT_EQ(El.I16(4 * 9999 + 2), Pts[9999].Y);
  }
  auto Back = ReadBack(B);
  const auto Body = BodyOf(*Back);
  ASSERT_EQ(Body.size(), 1u);
  auto* L = EntityCast<TkvDXFLWPolyline>(Body[0]);
  ASSERT_TRUE(L);
  EXPECT_EQ(L->GetCount(), 10000);
}

// A path of one point is a polyline of one VDC unit, which readers draw as a dot; a part of no
// length in a longer path stays as it is.
TEST(CGMWriter, APathOfOnePointIsAPolylineOfOneUnit) {
  auto P = NewDiagonal();
  auto E = NewExport<TFedCGM>(P.get());
  // Three points on one spot and a fourth 40 units to the right. SameCounts takes the first three,
  // so its whole path is one spot; SomeCounts takes all four as 2 and 2, and only its second part
  // has a length.
  const TPoint Same[4] = {{300, 200}, {300, 200}, {300, 200}, {340, 200}};
  const int32_t SameCounts[2] = {2, 1}, SomeCounts[2] = {2, 2};
  E->Body = [&](TFedCGM& W, int32_t) {
    W.ExpPolyline(Same, 1);
    W.ExpPolyPolyline(Same, SameCounts, 2);
    W.ExpPolyPolyline(Same, SomeCounts, 2);
  };
  std::vector<std::vector<int16_t>> Polylines;
  for (const TCgmElement& El : WalkCgm(Save(*E)).Elements) {
    if (El.Class != 4 || El.Id != 1) continue;
    std::vector<int16_t> V;
    for (size_t At = 0; At + 2 <= El.Data.size(); At += 2)
      V.push_back(El.I16(At));
    Polylines.push_back(V);
  }
  // The single point and the path that stays on one spot each give 300,200 to 301,200, the latter
  // once for its two parts together. The last call gives two polylines: its part without length
  // unchanged, then the real one.
  const std::vector<std::vector<int16_t>> Want = {
      {300, 200, 301, 200}, {300, 200, 301, 200}, {300, 200, 300, 200}, {300, 200, 340, 200}};
  EXPECT_EQ(Polylines, Want);
}

TEST(CGMWriter, ImagesBecomeCellArraysThatReadBackToTheirPixels) {
  auto P = NewDiagonal();
  auto E = NewExport<TFedCGM>(P.get());
  TBitmap Mono(8, 8, pf1bit);
  const TRGBQuad Table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  Mono.SetColorTable(Table);
  TBitmap Direct(7, 6, pf24bit);
  TBitmap Narrow(5, 6, pf24bit);
  // Mirroring the rows or columns changes this pattern, so a wrong row or bit order shows up in
  // the pixel comparison at the end.
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X)
      Mono.SetPixelColor(X, Y, (X + Y) % 3 ? 0xFFFFFF : 0);
  for (int32_t Y = 0; Y < 6; ++Y)
    for (int32_t X = 0; X < 7; ++X)
      Direct.SetPixelColor(X, Y, RGB(uint8_t(30 * X), uint8_t(40 * Y), 200));
  // Corners lower-left, lower-right, upper-right, upper-left.
  E->Body = [&](TFedCGM& W, int32_t) {
    W.ExpImageUV({10, 20}, {90, 20}, {90, 100}, {10, 100}, Mono);
    W.ExpImageUV({200, 20}, {270, 20}, {270, 80}, {200, 80}, Direct);
    W.ExpImageUV({0, 0}, {5, 0}, {5, 5}, {0, 5}, Narrow); // too narrow: left out
  };
  const TBytes B = Save(*E);
  const TCgmFile F = WalkCgm(B);
  ASSERT_TRUE(F.EndsExactly);
  const auto K = Kinds(F);
  const auto Body = std::find(K.begin(), K.end(), std::make_pair(0, 4));
  ASSERT_NE(Body, K.end());
  // The colour selection mode (2, 2) goes to indexed before the one-bit image and back to direct
  // before the 24-bit one, each followed by a cell array (4, 9). Only the indexed image needs a
  // colour table (5, 34).
  const TKinds Expected = {{2, 2}, {5, 34}, {4, 9}, {2, 2}, {4, 9}, {0, 5}, {0, 2}};
  EXPECT_EQ(TKinds(Body + 1, K.end()), Expected);
  const size_t At = size_t(Body - K.begin()) + 1;
  EXPECT_EQ(F.Elements[At].I16(0), 0);
  // The colour table in the long form with its true length: start index and two entries.
  EXPECT_EQ(F.Elements[At + 1].Partitions, (std::vector<uint16_t>{7}));
  EXPECT_EQ(F.Elements[At + 1].Data, (TBytes{0, 0, 0, 0, 255, 255, 255}));
  const TCgmElement& Cells = F.Elements[At + 2];
  // 20 bytes come before the cells: three corners of 4 bytes, then the two cell counts, the colour
  // precision and the packing mode of 2 bytes each. The 8 rows of 8 one-bit cells take 1 byte
  // each, padded to 2.
  EXPECT_EQ(Cells.Partitions, (std::vector<uint16_t>{20 + 16}));
  EXPECT_EQ(Cells.I16(0), 10); // P: upper-left
  EXPECT_EQ(Cells.I16(2), 100);
  EXPECT_EQ(Cells.I16(4), 90); // Q: lower-right
  EXPECT_EQ(Cells.I16(6), 20);
  EXPECT_EQ(Cells.I16(8), 90); // R: upper-right
  EXPECT_EQ(Cells.I16(10), 100);
  EXPECT_EQ(Cells.I16(16), 1); // local colour precision
  EXPECT_EQ(Cells.I16(18), 1); // packed
  // Row Y starts at 20 + 2 * Y: its cells fill the first byte, and the second is padding, expected
  // to be 0xF1.
  for (int32_t Y = 0; Y < 8; ++Y)
    EXPECT_EQ(Cells.Data[size_t(21 + 2 * Y)], 0xF1) << "row " << Y;
  EXPECT_EQ(F.Elements[At + 3].I16(0), 1);
  EXPECT_EQ(F.Elements[At + 4].I16(16), 8);
  // A row of 7 pixels at 3 bytes takes 21 bytes and is padded to 22; there are 6 rows.
  EXPECT_EQ(F.Elements[At + 4].Data.size(), size_t(20 + 6 * 22));

  auto Back = ReadBack(B);
  const auto Ents = BodyOf(*Back);
  ASSERT_EQ(Ents.size(), 2u);
  // Point is the lower-left corner, U and V the steps of one pixel along a row and up the image:
  // 80 / 8 = 10 for Mono, 70 / 7 and 60 / 6 = 10 for Direct.
  struct TCase {
    TBitmap* Source;
    TFPoint Point, U, V;
  } Cases[] = {{&Mono, {10, 20, 0}, {10, 0, 0}, {0, 10, 0}},
               {&Direct, {200, 20, 0}, {10, 0, 0}, {0, 10, 0}}};
  for (size_t I = 0; I < 2; ++I) {
    SCOPED_TRACE(I);
    auto* Img = EntityCast<TkvDXFImageEnt>(Ents[I]);
    ASSERT_TRUE(Img);
    const TBitmap& Src = *Cases[I].Source;
    EXPECT_EQ(Img->GetPoint(), Cases[I].Point);
    EXPECT_EQ(Img->GetUVector(), Cases[I].U);
    EXPECT_EQ(Img->GetVVector(), Cases[I].V);
    TBitmap Pixels;
    ASSERT_TRUE(Img->GetPicture() && Img->GetPicture()->GetGraphic());
    Pixels.Assign(*Img->GetPicture()->GetGraphic());
    ASSERT_EQ(Pixels.GetWidth(), Src.GetWidth());
    ASSERT_EQ(Pixels.GetHeight(), Src.GetHeight());
    for (int32_t Y = 0; Y < Src.GetHeight(); ++Y)
      for (int32_t X = 0; X < Src.GetWidth(); ++X)
        ASSERT_EQ(Pixels.GetPixelColor(X, Y) & 0xFFFFFF, Src.GetPixelColor(X, Y) & 0xFFFFFF)
            << X << "," << Y;
  }
}

TEST(CGMWriter, FillsAndCoordinatesOutsideSixteenBits) {
  auto P = NewDiagonal();
  auto E = NewExport<TFedCGM>(P.get());
  // 40000 and -40000 do not fit a 16-bit coordinate; the writer has to hold them at the nearest
  // limit, 32767 and -32768, instead of letting them wrap.
  const TPoint Tri[3] = {{0, 0}, {40000, 0}, {-40000, 10}};
  const int32_t Counts[2] = {2, 1};
  const TRect Rects[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  E->Body = [&](TFedCGM& W, int32_t) {
    W.ExpSetColor(RGB(0, 0, 255), ctBrush);
    W.ExpPolygon(Tri, 3);
    W.ExpPolyPolygon(Tri, Counts, 2);
    W.ExpFillRgn(Rects, 2);
  };
  const TCgmFile F = WalkCgm(Save(*E));
  ASSERT_TRUE(F.EndsExactly);
  EXPECT_EQ(F.Count(4, 7), 1u);  // the polygon
  EXPECT_EQ(F.Count(4, 8), 1u);  // the parts as one polygon set
  EXPECT_EQ(F.Count(4, 11), 2u); // a rectangle per region rectangle
  EXPECT_EQ(F.Count(5, 22), 4u); // each with its interior style ...
  EXPECT_EQ(F.Count(5, 30), 4u); // ... and invisible edge
  for (const TCgmElement& El : F.Elements) {
    if (El.Class == 5 && El.Id == 23) {
      EXPECT_EQ(El.Data, (TBytes{0, 0, 255}));
    }
    // Interior style 1 is solid; edge visibility 0, checked below, is off.
    if (El.Class == 5 && El.Id == 22) {
      EXPECT_EQ(El.I16(0), 1);
    }
    if (El.Class == 5 && El.Id == 30) {
      EXPECT_EQ(El.I16(0), 0);
    }
  }
  const auto Polygon =
      std::find_if(F.Elements.begin(), F.Elements.end(),
                   [](const TCgmElement& El) { return El.Class == 4 && El.Id == 7; });
  ASSERT_NE(Polygon, F.Elements.end());
  EXPECT_EQ(Polygon->I16(4), 32767);
  EXPECT_EQ(Polygon->I16(8), -32768);
  // Polygon set: x, y and the edge flag of each point; 2 closes a part (edges invisible).
  const auto Set = std::find_if(F.Elements.begin(), F.Elements.end(),
                                [](const TCgmElement& El) { return El.Class == 4 && El.Id == 8; });
  ASSERT_NE(Set, F.Elements.end());
  // Three points of 6 bytes each. The counts 2 and 1 close the first part at the second point and
  // the other at the third, hence the flags 0, 2, 2.
  ASSERT_EQ(Set->Data.size(), 18u);
  const int16_t Want[9] = {0, 0, 0, 32767, 0, 2, -32768, 10, 2};
  for (size_t I = 0; I < 9; ++I)
    EXPECT_EQ(Set->I16(2 * I), Want[I]) << I;
}

TEST(CGMWriter, PolygonSetHolesAndPartitions) {
  // A ring of two parts keeps its hole, in the walker's drawing and read back by our reader; a
  // set of 6000 points is split into partitions of whole points.
  auto P = NewDiagonal();
  auto E = NewExport<TFedCGM>(P.get());
  // Both squares run the same way round, so the hole appears only with even-odd filling; by
  // winding number the middle would be filled.
  const TPoint Ring[8] = {{0, 0},       {8000, 0},    {8000, 8000}, {0, 8000},
                          {2000, 2000}, {6000, 2000}, {6000, 6000}, {2000, 6000}};
  const int32_t RingCounts[2] = {4, 4};
  std::vector<TPoint> Many(6000);
  for (size_t I = 0; I < Many.size(); ++I)
    Many[I] = {int32_t(I % 100), int32_t(I / 100)};
  const int32_t ManyCounts[2] = {3000, 3000};
  // The body captures this by reference and reads it on each save: the first save holds the ring
  // alone for the drawings, the second adds the long set.
  bool WithMany = false;
  E->Body = [&](TFedCGM& W, int32_t) {
    W.ExpSetColor(RGB(0, 0, 255), ctBrush);
    W.ExpPolyPolygon(Ring, RingCounts, 2);
    if (WithMany) W.ExpPolyPolygon(Many.data(), ManyCounts, 2);
  };
  const TBytes B = Save(*E);
  const TCgmFile F = WalkCgm(B);
  ASSERT_TRUE(F.EndsExactly);
  // The picture at one pixel per 1 / XScale VDC units, VDC Y upward from 0 to the extent's top.
  const double K = 1 / E->GetXScale();
  const auto Extent = std::find_if(F.Elements.begin(), F.Elements.end(), [](const TCgmElement& El) {
    return El.Class == 2 && El.Id == 6;
  });
  ASSERT_NE(Extent, F.Elements.end());
  const int32_t Top = Extent->I16(6);
  const TRect R{0, 0, int32_t(std::lround(Extent->I16(4) * K)), int32_t(std::lround(Top * K))};
  const auto Px = [K, Top](int32_t X, int32_t Y) {
    return TPoint{int32_t(std::lround(X * K)), int32_t(std::lround((Top - Y) * K))};
  };
  TDC Walked(R.Right, R.Bottom);
  // Without smoothing a probed pixel is exactly the fill or the background colour, which the
  // equality checks below need.
  Walked.SetAntialias(false);
  DrawCgm(F, Walked, K);
  auto Back = ReadBack(B);
  Back->SetIsWithoutBorder(true);
  TDC Read(R.Right, R.Bottom);
  Read.SetAntialias(false);
  Back->Draw(Read, R);
  for (TDC* C : {&Walked, &Read}) {
    // 1000,1000 lies between the two squares and 4000,4000 in the middle of the inner one. The
    // same pixels serve both canvases, so a failure in only one of them points to the side at
    // fault.
    const TPoint Ink = Px(1000, 1000), Hole = Px(4000, 4000);
    EXPECT_EQ(C->GetPixel(Ink.X, Ink.Y) & 0xFFFFFF, RGB(0, 0, 255));
    EXPECT_EQ(C->GetPixel(Hole.X, Hole.Y) & 0xFFFFFF, RGB(255, 255, 255));
  }

  WithMany = true;
  const TCgmFile G = WalkCgm(Save(*E));
  ASSERT_TRUE(G.EndsExactly);
  const auto Last = std::find_if(G.Elements.rbegin(), G.Elements.rend(),
                                 [](const TCgmElement& El) { return El.Class == 4 && El.Id == 8; });
  ASSERT_NE(Last, G.Elements.rend());
  // 6000 points of 6 bytes make 36000. The first partition holds 32700 bytes, or 5450 whole
  // points, with the top bit set for more to follow; the second holds 3300, or 550 points.
  EXPECT_EQ(Last->Partitions, (std::vector<uint16_t>{0x8000 | 32700, 36000 - 32700}));
  EXPECT_EQ(Last->Data.size(), 36000u);
}
