// The SWF writer: header bytes, compression, the frame, the shape tag's two header forms, and the
// shape records decoded back into the points the hooks sent.
#include <gtest/gtest.h>

#include "PlotWriterTestSupport.h"
#include "export/CADtoSWF.h"

using namespace kvtest;

namespace {

using TFedSWF = TFedExport<TkvCADtoSWF>;

TBytes Save(TkvCADtoSWF& E) {
  TMemoryStream S;
  E.SaveToStream(S);
  return BytesOf(S);
}

const TSwfTag* FindTag(const TSwfMovie& M, int ACode) {
  for (const TSwfTag& T : M.Tags)
    if (T.Code == ACode) return &T;
  return nullptr;
}

} // namespace

TEST(SWFWriter, HeaderCompressionAndFrame) {
  auto P = NewDiagonal();
  for (int Version : {7, 5}) {
    SCOPED_TRACE(Version);
    auto E = NewExport<TkvCADtoSWF>(P.get());
    E->SetVersion(int8_t(Version));
    const TBytes B = Save(*E);
    const TSwfMovie M = ReadSwf(B);
    ASSERT_TRUE(M.Good);
    EXPECT_EQ(M.Signature, Version == 7 ? "CWS" : "FWS");
    EXPECT_EQ(M.Version, Version);
    EXPECT_EQ(M.FileLength, M.Uncompressed.size());
    if (Version == 7) {
      EXPECT_LT(B.size(), M.Uncompressed.size());
      EXPECT_EQ(B[8], 0x78); // zlib
    } else {
      EXPECT_EQ(B, M.Uncompressed);
    }
    // The longer side of the rectangle (grown by one) spans 65535 twips.
    const double Scale = E->GetXScale();
    E->SetXScale(1);
    TRect R;
    E->GetExportRect(R);
    EXPECT_EQ(R.Left, 0);
    EXPECT_EQ(R.Top, 0);
    EXPECT_DOUBLE_EQ(Scale, 65535.0 / std::max(R.Right, R.Bottom));
    E->SetXScale(Scale);
    E->GetExportRect(R);
    EXPECT_EQ(M.Frame[0], 0);
    EXPECT_EQ(M.Frame[1], R.Right);
    EXPECT_EQ(M.Frame[2], 0);
    EXPECT_EQ(M.Frame[3], R.Bottom);
    EXPECT_LE(R.Right, 65536);
    EXPECT_GT(R.Right, 65535 * 200 / 202); // a unit of the 200 is lost to rounding at most
    std::vector<int> Codes;
    for (const TSwfTag& T : M.Tags)
      Codes.push_back(T.Code);
    EXPECT_EQ(Codes, (std::vector<int>{9, 22, 4, 1, 0}));
    ASSERT_EQ(M.Figures.size(), 1u);
    EXPECT_FALSE(M.Figures[0].Fill);
    ASSERT_EQ(M.Figures[0].Points.size(), 2u);
    // Device Y downward: the diagonal rises from the lower left.
    EXPECT_GT(M.Figures[0].Points[0].Y, M.Figures[0].Points[1].Y);
  }
}

TEST(SWFWriter, ShapeRecordsReplayTheHooks) {
  auto P = NewDiagonal();
  auto E = NewExport<TFedSWF>(P.get());
  E->SetVersion(5);
  // A horizontal edge of 10 twips, a repeated point (no edge) and a vertical edge.
  const TPoint Line[4] = {{100, 100}, {110, 100}, {110, 100}, {110, 300}};
  const TPoint Far[2] = {{0, 0}, {65536, 40000}}; // longer than an edge
  const TPoint Square[4] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
  const int32_t Counts[2] = {2, 2};
  // A path of one point (a point's two-point polyline, a poly-polyline) is an edge of 20 twips.
  const TPoint Dot[3] = {{200, 200}, {200, 200}, {200, 200}};
  const int32_t DotCounts[2] = {1, 2};
  E->Body = [&](TFedSWF& W, int32_t) {
    W.ExpSetColor(RGB(255, 0, 0), ctPen);
    W.ExpPolyline(Line, 4);
    W.ExpPolyPolyline(Square, Counts, 2);
    W.ExpPolyline(Far, 2);
    W.ExpPolyline(Dot, 2);
    W.ExpPolyPolyline(Dot, DotCounts, 2);
    W.ExpSetColor(RGB(0, 0, 255), ctBrush);
    W.ExpPolygon(Square, 4);
  };
  const TSwfMovie M = ReadSwf(Save(*E));
  ASSERT_TRUE(M.Good);
  ASSERT_EQ(M.Figures.size(), 7u);
  const std::vector<TPoint> Want[7] = {{{100, 100}, {110, 100}, {110, 300}},
                                       {{0, 0}, {50, 0}},
                                       {{50, 50}, {0, 50}},
                                       {{0, 0}, {32768, 20000}, {65536, 40000}},
                                       {{200, 200}, {220, 200}},
                                       {{200, 200}, {220, 200}},
                                       {{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}}};
  for (size_t I = 0; I < 7; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(M.Figures[I].Points, Want[I]);
    EXPECT_EQ(M.Figures[I].Fill, I == 6);
    EXPECT_EQ(M.Figures[I].Color, I == 6 ? RGB(0, 0, 255) : RGB(255, 0, 0));
  }
}

TEST(SWFWriter, HolesStayOpenAndRegionsFill) {
  auto P = NewDiagonal();
  auto E = NewExport<TFedSWF>(P.get());
  E->SetVersion(5);
  // A square ring (outer and inner part), and a region after a polyline: the region is filled in
  // the brush colour, not outlined with the polyline's style.
  const TPoint Ring[8] = {{0, 0},   {100, 0}, {100, 100}, {0, 100},
                          {30, 30}, {70, 30}, {70, 70},   {30, 70}};
  const int32_t Counts[2] = {4, 4};
  const TPoint Line[2] = {{0, 110}, {300, 110}};
  const TRect Region[1] = {{200, 0, 260, 60}};
  E->Body = [&](TFedSWF& W, int32_t) {
    W.ExpSetColor(RGB(0, 0, 255), ctBrush);
    W.ExpPolyPolygon(Ring, Counts, 2);
    W.ExpSetColor(RGB(255, 0, 0), ctPen);
    W.ExpPolyline(Line, 2);
    W.ExpFillRgn(Region, 1);
  };
  const TSwfMovie M = ReadSwf(Save(*E));
  ASSERT_TRUE(M.Good);
  ASSERT_EQ(M.Figures.size(), 4u);
  EXPECT_EQ(M.Figures[0].Run, M.Figures[1].Run); // one area of two parts
  EXPECT_TRUE(M.Figures[3].Fill);
  EXPECT_EQ(M.Figures[3].Color, RGB(0, 0, 255));
  TDC C(320, 130);
  C.SetAntialias(false);
  DrawSwf(M, C, 1.0);
  const struct {
    int32_t X, Y;
    TColor Want;
  } Pixels[] = {{10, 10, RGB(0, 0, 255)},
                {50, 50, RGB(255, 255, 255)},
                {230, 30, RGB(0, 0, 255)},
                {150, 110, RGB(255, 0, 0)}};
  for (const auto& Px : Pixels)
    EXPECT_EQ(C.GetPixel(Px.X, Px.Y) & 0xFFFFFF, Px.Want) << Px.X << "," << Px.Y;
}

TEST(SWFWriter, ShortAndLongShapeHeaders) {
  // Shapes of n two-point polylines; their records grow by a fixed count of bytes each, so that
  // some n gives exactly 63 bytes or crosses it.
  auto Movie = [](int32_t AParts) {
    auto P = NewDiagonal();
    auto E = NewExport<TFedSWF>(P.get());
    E->SetVersion(5);
    E->Body = [AParts](TFedSWF& W, int32_t) {
      W.ExpSetColor(RGB(9, 9, 9), ctPen);
      for (int32_t I = 0; I < AParts; ++I) {
        const TPoint L[2] = {{I, 0}, {I, 3}};
        W.ExpPolyline(L, 2);
      }
    };
    return ReadSwf(Save(*E));
  };
  bool SawShort = false, SawLong = false;
  for (int32_t N = 0; N < 8; ++N) {
    const TSwfMovie M = Movie(N);
    ASSERT_TRUE(M.Good) << N;
    const TSwfTag* Shape = FindTag(M, 22);
    ASSERT_TRUE(Shape);
    EXPECT_EQ(Shape->LongHeader, Shape->Length >= 63) << N << ": " << Shape->Length;
    SawShort |= !Shape->LongHeader;
    SawLong |= Shape->LongHeader;
    ASSERT_EQ(M.Figures.size(), size_t(N));
  }
  EXPECT_TRUE(SawShort);
  EXPECT_TRUE(SawLong);
}

TEST(SWFWriter, BitFields) {
  auto P = NewDiagonal();
  auto E = NewExport<TkvCADtoSWF>(P.get());
  struct TCase {
    int64_t Value;
    int32_t Bits;
  } Cases[] = {{0, 1}, {1, 2}, {-1, 2}, {10, 5}, {-10, 5}, {65535, 17}, {-65536, 18}};
  for (const TCase& C : Cases)
    EXPECT_EQ(SwfSignedBits(C.Value), C.Bits) << C.Value;
  E->WriteBits(0b101, 3);
  E->WriteBits(-2, 4); // 1110
  E->AlignBits();
  E->WriteBytes(0x0102, 2);
  E->WriteTagHeader(9, 3);
  E->WriteTagHeader(22, 63);
  const TkvBytesList& B = E->GetBytes();
  const TBytes Got(B.Data(), B.Data() + B.GetSize());
  EXPECT_EQ(Got, (TBytes{0b10111100, 0x02, 0x01, 0x43, 0x02, 0xBF, 0x05, 63, 0, 0, 0}));
}
