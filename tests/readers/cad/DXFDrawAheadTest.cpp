// The points of top-level curves and polylines made ahead of the walk on helper threads: the
// picture is the one the walk alone draws, whatever the kinds around them, and a draw that stops
// midway leaves nothing behind.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "RenderFrameSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Line.h"
#include "platform/DC.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

// Groups of a dozen kinds on a grid: polylines with bulges (open and closed), with a global
// width and with widths per vertex, circles, arcs, lines, inserts of a block of such curves
// (turned and scaled), curves on a hidden and on a frozen layer, and dashed ones by layer and by
// their own line type.
std::string MixedDrawing(int AGroups) {
  std::string T;
  auto G = [&T](int C, const std::string& V) { T += std::to_string(C) + "\n" + V + "\n"; };
  auto N = [](double V) { return std::to_string(V); };
  auto Bulged = [&](const std::string& Layer, double X, double Y, bool Closed, double Width,
                    bool VertexWidths) {
    G(0, "LWPOLYLINE"), G(8, Layer), G(90, "12"), G(70, Closed ? "1" : "0");
    if (Width > 0) G(43, N(Width));
    for (int I = 0; I < 12; ++I) {
      G(10, N(X + (I % 6) * 1.3)), G(20, N(Y + (I < 6 ? 0 : 4) + (I % 2) * 0.7));
      if (VertexWidths) G(40, N(0.1 * (I % 3))), G(41, N(0.05 * (I % 4)));
      if (I % 3 == 2) G(42, N(I % 2 ? 0.6 : -0.4));
    }
  };
  G(0, "SECTION"), G(2, "TABLES");
  G(0, "TABLE"), G(2, "LTYPE"), G(70, "1");
  G(0, "LTYPE"), G(2, "DASHED"), G(70, "0"), G(3, "__ __"), G(72, "65"), G(73, "2");
  G(40, "0.75"), G(49, "0.5"), G(49, "-0.25");
  G(0, "ENDTAB");
  G(0, "TABLE"), G(2, "LAYER"), G(70, "4");
  G(0, "LAYER"), G(2, "0"), G(70, "0"), G(62, "7"), G(6, "CONTINUOUS");
  G(0, "LAYER"), G(2, "HID"), G(70, "0"), G(62, "-3"), G(6, "CONTINUOUS");
  G(0, "LAYER"), G(2, "FRZ"), G(70, "1"), G(62, "4"), G(6, "CONTINUOUS");
  G(0, "LAYER"), G(2, "DSH"), G(70, "0"), G(62, "1"), G(6, "DASHED");
  G(0, "ENDTAB"), G(0, "ENDSEC");
  G(0, "SECTION"), G(2, "BLOCKS");
  G(0, "BLOCK"), G(8, "0"), G(2, "B"), G(70, "0"), G(10, "0"), G(20, "0"), G(30, "0"), G(3, "B");
  Bulged("0", 0, 0, true, 0, false);
  G(0, "CIRCLE"), G(8, "DSH"), G(10, "2"), G(20, "2"), G(30, "0"), G(40, "1.5");
  G(0, "ENDBLK"), G(8, "0");
  G(0, "ENDSEC");
  G(0, "SECTION"), G(2, "ENTITIES");
  for (int K = 0; K < AGroups; ++K) {
    const double X = (K % 24) * 12.0, Y = (K / 24) * 12.0;
    const std::string C = std::to_string(1 + K % 6);
    Bulged("0", X, Y, K % 2 == 0, 0, false);
    Bulged("0", X + 1, Y + 5, false, K % 4 == 0 ? 0.3 : 0, K % 4 == 1);
    G(0, "CIRCLE"), G(8, "0"), G(62, C), G(10, N(X + 9)), G(20, N(Y + 2)), G(30, "0");
    G(40, N(0.5 + (K % 5) * 0.4));
    G(0, "ARC"), G(8, "0"), G(10, N(X + 9)), G(20, N(Y + 8)), G(30, "0"), G(40, "1.7");
    G(50, N(10 + K % 90)), G(51, N(200 + K % 120));
    G(0, "LINE"), G(8, K % 3 ? "0" : "DSH"), G(10, N(X)), G(20, N(Y + 11)), G(30, "0");
    G(11, N(X + 11)), G(21, N(Y + 10)), G(31, "0");
    G(0, "INSERT"), G(8, "0"), G(2, "B"), G(10, N(X + 6)), G(20, N(Y + 6)), G(30, "0");
    G(41, "0.5"), G(42, "0.5"), G(50, N(K * 7 % 360));
    Bulged(K % 2 ? "HID" : "FRZ", X + 2, Y + 1, true, 0, false);
    Bulged("DSH", X, Y + 7, false, 0, false);
    G(0, "LWPOLYLINE"), G(8, "0"), G(6, "DASHED"), G(90, "3"), G(70, "0");
    G(10, N(X)), G(20, N(Y)), G(42, "0.8"), G(10, N(X + 5)), G(20, N(Y + 3)), G(10, N(X + 10));
    G(20, N(Y));
  }
  G(0, "ENDSEC"), G(0, "EOF");
  return T;
}

// With helpers, the walk waits for each entity they make: it draws every one of them from their
// points on any machine, however busy.
std::unique_ptr<TkvCADdxfImage> Load(const std::string& AText, int32_t AAheadFrom,
                                     int32_t AHelpers) {
  auto P = NewCADImage<TkvCADdxfImage>();
  P->SetDrawAhead(AAheadFrom, AHelpers);
  P->SetDrawAheadAwaited(AHelpers > 0);
  TStringStream S(AText);
  P->LoadFromStream(S);
  return P;
}

// Bytes that differ (the pictures are too large to print).
int32_t Differ(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return -1;
  int32_t N = 0;
  for (size_t I = 0; I < A.size(); ++I)
    N += A[I] != B[I];
  return N;
}

std::string Pixels(TkvCADImage& P, int32_t W, int32_t H, const TRect& R) {
  return kvtest::DrawnBytes(P, W, H, R);
}

// A line whose box cannot be made while armed: its draw throws.
class TFailingLine : public TkvDXFLine {
public:
  bool Armed = true;
  bool GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const override {
    if (Armed) throw std::runtime_error("box");
    return TkvDXFLine::GetBoxPoints(AProc, AFull);
  }
};

} // namespace

TEST(DXFDrawAhead, PointsMadeAheadDrawTheWalksPicture) {
  const std::string Text = MixedDrawing(300);
  auto Alone = Load(Text, 0, 0);
  auto Helped = Load(Text, 1, 2);
  ASSERT_GT(Alone->GetConverter()->GetModelSpaceBlock()->GetCount(), 2500);
  const struct {
    int32_t W, H;
    TRect R;
  } Views[] = {{640, 480, {0, 0, 640, 480}}, {400, 300, {-900, -700, 1300, 1000}}};
  for (const auto& V : Views) {
    SCOPED_TRACE(V.W);
    const std::string Want = Pixels(*Alone, V.W, V.H, V.R);
    EXPECT_EQ(Alone->GetDrawnAhead(), 0);
    EXPECT_EQ(Differ(Pixels(*Helped, V.W, V.H, V.R), Want), 0);
    // The curves the helpers make are drawn from their points.
    EXPECT_GT(Helped->GetDrawnAhead(), 0);
    Helped->ForgetKeptDraw();
    EXPECT_EQ(Differ(Pixels(*Helped, V.W, V.H, V.R), Want), 0);
  }
}

TEST(DXFDrawAhead, ADrawStoppedMidwayLeavesTheNextOneWhole) {
  auto P = Load(MixedDrawing(200), 1, 2);
  TkvDXFBlock* Model = P->GetConverter()->GetModelSpaceBlock();
  // Halfway down the list, between curves the helpers make.
  auto Own = MakeEntity<TFailingLine>();
  TFailingLine* Failing = Own.get();
  Failing->SetPoint({1, 1, 0});
  Failing->SetPoint1({2, 2, 0});
  ASSERT_TRUE(Model->InsertEntity(Model->GetCount() / 2, std::move(Own)));
  P->GetConverter()->Loads(Failing);
  EXPECT_THROW(Pixels(*P, 640, 480, {0, 0, 640, 480}), std::runtime_error);
  Failing->Armed = false;
  P->ForgetKeptDraw();
  const std::string Helped = Pixels(*P, 640, 480, {0, 0, 640, 480});
  EXPECT_GT(P->GetDrawnAhead(), 0);
  P->SetDrawAhead(0);
  P->ForgetKeptDraw();
  EXPECT_EQ(Differ(Helped, Pixels(*P, 640, 480, {0, 0, 640, 480})), 0);
}
