// The snap glyphs: each kind's figure on a device context, drawn with the exclusive-or pen.
#include <gtest/gtest.h>

#include <vector>

#include "app/kvToolsGlyphs.h"
#include "platform/DC.h"

namespace {

// Draws each snap glyph about the centre of a small white bitmap and samples pixels that its
// figure must touch or leave alone. XorGlyph sets up the pen and draws; Changed then reads the
// bitmap. Since a white exclusive-or pen inverts what it crosses, a second identical drawing must
// bring the background back.
constexpr int Size = 40, X = 20, Y = 20;

// Whether the pixel differs from the white background.
bool Changed(const TDC& DC, int PX, int PY) {
  const TPixelView V = DC.GetPixels();
  // Stride counts bytes, so the row is found on the byte pointer before the cast to 32-bit pixels.
  // The mask drops the top byte, which holds no colour.
  const auto* Row = reinterpret_cast<const uint32_t*>(V.Bits + ptrdiff_t(PY) * V.Stride);
  return (Row[PX] & 0xFFFFFF) != 0xFFFFFF;
}

void XorGlyph(TDC& DC, TObjectSnapMode AKind) {
  TPenSpec Pen;
  Pen.Width = 1;
  Pen.Color = clWhite;
  DC.SetPen(Pen);
  DC.SetROP2(R2_XORPEN);
  // Without smoothing a pixel is either fully inverted or untouched, which the exact comparisons
  // rely on.
  DC.SetAntialias(false);
  DrawSnapGlyph(DC, AKind, X, Y, 8);
}

} // namespace

TEST(SnapGlyph, PixelTable) {
  struct TCase {
    TObjectSnapMode Kind;
    std::vector<TPoint> On, Off;
  };
  // s = 8 about (20, 20).
  const TCase Cases[] = {
      {osEndPt, {{12, 12}, {28, 12}, {20, 12}, {12, 20}, {28, 28}}, {{20, 20}, {16, 16}}},
      {osInsert, {{12, 12}, {16, 22}, {20, 25}, {24, 18}, {20, 14}}, {{20, 20}, {24, 24}}},
      {osCenter, {{20, 12}, {12, 20}, {27, 20}}, {{20, 20}, {12, 12}, {28, 20}}},
      {osMiddle, {{20, 9}, {20, 25}, {11, 25}}, {{20, 20}, {12, 12}}},
      {osNormal, {{12, 12}, {12, 20}, {20, 28}, {16, 20}, {20, 24}}, {{24, 24}, {28, 12}}},
      {osNearest, {{20, 12}, {16, 16}, {24, 24}, {20, 28}}, {{12, 20}, {28, 20}}},
      // Two lines: the centre is painted twice and comes back.
      {osIntersection, {{14, 14}, {26, 14}, {14, 26}, {17, 17}}, {{20, 13}, {13, 20}, {20, 20}}},
      {osQuadrant, {{28, 20}, {24, 16}, {16, 24}, {20, 12}}, {{20, 20}, {12, 12}}},
      {osTangent, {{20, 11}, {14, 11}, {12, 20}}, {{20, 20}, {20, 9}}},
      {osDisabled, {}, {{20, 20}, {12, 12}, {20, 12}}},
      {osNode, {}, {{20, 20}, {12, 12}}},
  };
  for (const TCase& C : Cases) {
    // Each kind gets its own bitmap, so no figure can cancel pixels of another.
    TDC DC(Size, Size);
    XorGlyph(DC, C.Kind);
    for (const TPoint& P : C.On)
      EXPECT_TRUE(Changed(DC, P.X, P.Y)) << int(C.Kind) << " at " << P.X << "," << P.Y;
    for (const TPoint& P : C.Off)
      EXPECT_FALSE(Changed(DC, P.X, P.Y)) << int(C.Kind) << " at " << P.X << "," << P.Y;
    // The same figure once more restores every pixel.
    XorGlyph(DC, C.Kind);
    int Left = 0;
    for (int PY = 0; PY < Size; ++PY)
      for (int PX = 0; PX < Size; ++PX)
        Left += Changed(DC, PX, PY);
    EXPECT_EQ(Left, 0) << int(C.Kind);
  }
}

// Choosing a snap kind alone is not enough to show the marker: it stays invisible and its box
// stays at zero.
TEST(SnapGlyph, MarkerWithoutPictureDrawsNothing) {
  TSnapMarker M;
  EXPECT_EQ(M.GetPoint().X, TSnapMarker::NoPoint);
  EXPECT_EQ(M.GetBaseMatrixSnapType(), osDisabled);
  EXPECT_EQ(M.GetDrawAreaSize(), 8);
  M.SetDestinationSnap(osEndPt);
  TDC DC(Size, Size);
  M.DrawGlyph(DC);
  EXPECT_FALSE(M.GetVisible());
  EXPECT_EQ(M.GlyphBox().Right, 0);
}
