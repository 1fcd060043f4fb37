// Multiple inserts on the canvas: a grid of cells under a pixel apart is drawn with a walk
// bounded by the pixels it covers, not by its cells, and inks every pixel the whole grid would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "RenderTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Line.h"
#include "model/entities/MInsert.h"

namespace {

// A line that counts the walks of its block and stops the draw past a bound, so that a walk of
// every cell fails at once instead of running for hours.
class TCountedLine : public TkvDXFLine {
public:
  int64_t Walks = 0;
  int64_t Bound = 0;
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override {
    if (++Walks > Bound) throw std::runtime_error("the grid walked past its bound");
    return TkvDXFLine::DoIterate(AConverter, Proc, FinishProc);
  }
};

// A grid of ACols x ARows cells ASpacing apart, turned by AAngle, each the diagonal of half
// a unit square.
TCountedLine* AddGrid(TkvCADImage& P, int32_t ACols, int32_t ARows, double ASpacing,
                      double AAngle) {
  TkvDXFConverter* Doc = P.GetConverter();
  auto* B = static_cast<TkvDXFBlock*>(
      Doc->NewNamedEntity(Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "CELL"));
  TCountedLine* Line = AddChild(B, MakeEntity<TCountedLine>());
  Line->SetPoint1({0.5, 0.5, 0});
  Line->Bound = INT64_MAX;
  Doc->Loads(Line);
  auto M = MakeEntity<TkvCADMInsert>();
  M->SetBlock(B);
  M->SetAngle(AAngle);
  M->SetNumCols(ACols);
  M->SetNumRows(ARows);
  M->SetColSpacing(ASpacing);
  M->SetRowSpacing(ASpacing);
  AddLoaded(P, std::move(M));
  return Line;
}

// The pixels of a canvas that are not white.
std::vector<bool> InkOf(const TDC& C) {
  std::vector<bool> Ink;
  for (int32_t Y = 0; Y < C.GetHeight(); ++Y)
    for (int32_t X = 0; X < C.GetWidth(); ++X)
      Ink.push_back((C.GetPixel(X, Y) & 0xFFFFFF) != 0xFFFFFF);
  return Ink;
}

} // namespace

TEST(DrawGrid, AGridOfAHundredMillionCellsFittedToTheWindowWalksByItsPixels) {
  constexpr int32_t Side = 64;
  TPicturePtr P = NewPicture();
  P->SetIsWithoutBorder(true);
  TCountedLine* Line = AddGrid(*P, 10000, 10000, 1, 0);
  // A pixel holds 156 cells across: two cells of each pixel and the last ones are walked.
  Line->Bound = (2 * Side + 2) * (2 * Side + 2);
  auto C = NewCanvas(Side, Side);
  P->Draw(*C, {0, 0, Side, Side});
  EXPECT_GT(Line->Walks, (2 * Side - 2) * (2 * Side - 2));
  // The grid's square is inked whole.
  EXPECT_GE(CountInked(*C), (Side - 2) * (Side - 2));
}

// The cells walked leave no pixel of the grid without ink, whichever way it is turned: the
// picture is the one a walk of every cell draws, but for pixels on its edge that only some
// cells graze.
TEST(DrawGrid, ADenseGridDrawsAsAWalkOfEveryCell) {
  constexpr int32_t Side = 32;
  for (double Angle : {0.0, 30.0}) {
    SCOPED_TRACE(Angle);
    TPicturePtr P = NewPicture();
    TCountedLine* Line = AddGrid(*P, 128, 128, 0.1, Angle);
    std::vector<bool> Ink[2];
    int64_t Walks[2] = {};
    for (bool Thin : {true, false}) {
      P->GetDrawParams().PixelTarget = Thin;
      Line->Walks = 0;
      P->ForgetKeptDraw();
      auto C = NewCanvas(Side, Side);
      P->Draw(*C, {0, 0, Side, Side});
      Ink[Thin] = InkOf(*C);
      Walks[Thin] = Line->Walks;
    }
    EXPECT_EQ(Walks[false], 128 * 128);
    EXPECT_LT(Walks[true], Walks[false] / 3);
    const auto Full = [&](int32_t X, int32_t Y) {
      return X >= 0 && Y >= 0 && X < Side && Y < Side && Ink[false][size_t(Y * Side + X)];
    };
    int32_t Inked = 0;
    for (int32_t Y = 0; Y < Side; ++Y)
      for (int32_t X = 0; X < Side; ++X) {
        const bool Thin = Ink[true][size_t(Y * Side + X)];
        Inked += Full(X, Y);
        EXPECT_TRUE(!Thin || Full(X, Y)) << X << ", " << Y;
        if (!Full(X, Y) || Thin) continue;
        EXPECT_FALSE(Full(X - 1, Y) && Full(X + 1, Y) && Full(X, Y - 1) && Full(X, Y + 1))
            << "a hole at " << X << ", " << Y;
      }
    EXPECT_GT(Inked, Side * Side / 4);
  }
}

// Zoomed in, a grid walks the cells on the part of the canvas drawn, turned or not, and draws
// what a walk of every cell draws there.
TEST(DrawGrid, AZoomedInGridWalksTheCellsInView) {
  constexpr int32_t Side = 64;
  for (double Angle : {0.0, 30.0}) {
    SCOPED_TRACE(Angle);
    {
      // 10^8 cells, 6.4 pixels apart: some ten cells a side show.
      TPicturePtr P = NewPicture();
      P->SetIsWithoutBorder(true);
      TCountedLine* Line = AddGrid(*P, 10000, 10000, 1, Angle);
      Line->Bound = 2000;
      auto C = NewCanvas(Side, Side);
      P->Draw(*C, {-32000, -32000, 32000, 32000});
      EXPECT_GT(Line->Walks, 50);
      EXPECT_GT(CountInked(*C), Side);
    }
    TPicturePtr P = NewPicture();
    TCountedLine* Line = AddGrid(*P, 200, 200, 1, Angle);
    std::vector<bool> Ink[2];
    int64_t Walks[2] = {};
    for (bool Culled : {true, false}) {
      P->GetDrawParams().PixelTarget = Culled;
      Line->Walks = 0;
      P->ForgetKeptDraw();
      auto C = NewCanvas(Side, Side);
      P->Draw(*C, {-700, -500, 900, 1100});
      Ink[Culled] = InkOf(*C);
      Walks[Culled] = Line->Walks;
    }
    EXPECT_EQ(Walks[false], 200 * 200);
    EXPECT_LT(Walks[true], Walks[false] / 50);
    EXPECT_TRUE(Ink[true] == Ink[false]);
    EXPECT_GT(std::count(Ink[true].begin(), Ink[true].end(), true), Side);
  }
}
