/*
 * Checks when a picture may answer a draw from the one it kept and when it has to walk the
 * document again, by comparing the raw bytes of whole canvases. Each test paints the canvas in one
 * colour, draws a drawing of two crossing lines and copies the bytes out. Equal bytes after an
 * edit the document was not told of mean a replay, different bytes a new walk. ForgetKeptDraw
 * gives the reference, as the draw after it has nothing kept to return.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "render/kvSelection.h"

namespace {

using TKeptBytes = std::vector<uint8_t>;

// Takes Stride times Height bytes, so anything a row holds beyond its pixels is compared too. The
// result is a copy and stays as it is when the canvas is drawn on again.
TKeptBytes KeptBytesOf(const TDC& C) {
  const TPixelView V = C.GetPixels();
  return TKeptBytes(V.Bits, V.Bits + size_t(V.Stride) * size_t(V.Height));
}

// The whole canvas is filled first, also outside R, so the bytes depend on this draw and on Under
// but not on what an earlier draw left there.
TKeptBytes KeptDrawOn(TkvCADImage& P, TDC& C, const TRect& R, TColor Under = 0xFFFFFF) {
  C.FillRect({0, 0, C.GetWidth(), C.GetHeight()}, TBrushSpec::Solid(Under));
  P.Draw(C, R);
  return KeptBytesOf(C);
}

// Two lines, one of them on a layer of its own.
struct TKeptDrawing {
  // Has to stay declared before Doc, whose initialiser reads it: members are initialised in the
  // order of declaration.
  TPicturePtr P = NewPicture();
  TkvDXFConverter* Doc = P->GetConverter();
  TkvDXFLayer* Layer = nullptr;
  TkvDXFLine* Line = nullptr;

  TKeptDrawing() {
    P->SetIsWithoutBorder(true);
    Layer = static_cast<TkvDXFLayer*>(Doc->GetReference(&TkvDXFLayer::StaticClass(), "A"));
    Line = AddLine(*P, {0, 0, 0}, {100, 100, 0});
    Line->SetLayer(Layer);
    Doc->Loads(Line);
    Doc->Loads(AddLine(*P, {0, 100, 0}, {100, 0, 0}));
    P->GetExtents();
  }
};

// What a case may change about the target instead of the document. By default the rectangle covers
// the canvas exactly.
struct TKeptView {
  int32_t W = 160, H = 120;
  TRect R{0, 0, 160, 120};
  TColor Under = 0xFFFFFF;
};

} // namespace

TEST(KeptDraw, ASecondDrawReplaysTheFirstUntilItIsForgotten) {
  TKeptDrawing D;
  auto C = NewCanvas(160, 120);
  const TKeptBytes First = KeptDrawOn(*D.P, *C, {0, 0, 160, 120});
  EXPECT_EQ(KeptDrawOn(*D.P, *C, {0, 0, 160, 120}), First);
  // An edit the document's operations never saw: the kept draw comes back as it was.
  D.Line->SetPoint1({100, 40, 0});
  EXPECT_EQ(KeptDrawOn(*D.P, *C, {0, 0, 160, 120}), First);
  // Without this call the edit would stay hidden, as the expectation before it shows.
  D.P->ForgetKeptDraw();
  const TKeptBytes Edited = KeptDrawOn(*D.P, *C, {0, 0, 160, 120});
  EXPECT_NE(Edited, First);
  // What is kept now is the edited walk, equal to a draw on a new canvas.
  auto Fresh = NewCanvas(160, 120);
  D.P->ForgetKeptDraw();
  EXPECT_EQ(KeptDrawOn(*D.P, *Fresh, {0, 0, 160, 120}), Edited);
}

// Every change that alters what a draw shows reaches the next draw, which then equals a draw that
// kept nothing.
TEST(KeptDraw, EveryChangeOfWhatADrawShowsDrawsAfresh) {
  const struct {
    const char* Name;
    std::function<void(TKeptDrawing&, TKeptView&)> Change;
  } Cases[] = {
      {"entity edited and loaded",
       [](TKeptDrawing& D, TKeptView&) {
         D.Line->SetPoint1({100, 40, 0});
         // Loads is what tells the document of the edit; the same SetPoint1 alone leaves the kept
         // draw in use.
         D.Doc->Loads(D.Line);
       }},
      {"entity added",
       [](TKeptDrawing& D, TKeptView&) {
         AddLine(*D.P, {0, 50, 0}, {100, 50, 0});
       }},
      {"entity removed", [](TKeptDrawing& D, TKeptView&) { D.Doc->RemoveEntity(D.Line, true); }},
      {"layer hidden", [](TKeptDrawing& D, TKeptView&) { D.Layer->SetVisible(false); }},
      {"layer frozen", [](TKeptDrawing& D, TKeptView&) { D.Layer->SetFrozen(true); }},
      {"layer colour", [](TKeptDrawing& D, TKeptView&) { D.Layer->SetColor(0x0000FF); }},
      {"zoom",
       [](TKeptDrawing&, TKeptView& V) {
         // 280 x 200 about the same centre (80, 60), so the picture grows past the canvas edges
         // without moving.
         V.R = {-60, -40, 220, 160};
       }},
      {"pan",
       [](TKeptDrawing&, TKeptView& V) {
         V.R = {15, 5, 175, 125};
       }},
      {"resize",
       [](TKeptDrawing&, TKeptView& V) {
         V.W = 100, V.H = 90;
         V.R = {0, 0, 100, 90};
       }},
      {"background colour", [](TKeptDrawing& D, TKeptView&) { D.P->SetBackgroundColor(0xFFFF00); }},
      {"canvas under the draw",
       [](TKeptDrawing&, TKeptView& V) {
         // Leaves a margin of 20 pixels on each side, where the colour under the draw shows.
         V.R = {20, 20, 140, 100};
         V.Under = 0x808080;
       }},
      {"layout switched",
       [](TKeptDrawing& D, TKeptView&) {
         TkvDXFLayout* Paper = D.Doc->GetLayout(1);
         // The new layout gets a line of its own, at mid height, so that its draw has something to
         // differ by.
         auto* L = AddChild(Paper->GetPaperSpaceBlock(), MakeEntity<TkvDXFLine>());
         L->SetPoint({0, 50, 0});
         L->SetPoint1({100, 50, 0});
         D.Doc->Loads(L);
         D.P->SetCurrentLayout(Paper);
         D.P->GetExtents();
       }},
  };
  for (const auto& Case : Cases) {
    TKeptDrawing D;
    TKeptView V;
    auto C = NewCanvas(V.W, V.H);
    const TKeptBytes Before = KeptDrawOn(*D.P, *C, V.R);
    // Drawn twice with nothing changed, so a later difference can only come from the change.
    ASSERT_EQ(KeptDrawOn(*D.P, *C, V.R), Before) << Case.Name;
    Case.Change(D, V);
    // Comparing widths is enough, as the one case that resizes the canvas alters its width too.
    if (C->GetWidth() != V.W) C = NewCanvas(V.W, V.H);
    const TKeptBytes After = KeptDrawOn(*D.P, *C, V.R, V.Under);
    EXPECT_NE(After, Before) << Case.Name;
    D.P->ForgetKeptDraw();
    auto Fresh = NewCanvas(V.W, V.H);
    // Differing from the old picture is not enough: the draw must also match a full walk, which a
    // partly updated one would not.
    EXPECT_EQ(After, KeptDrawOn(*D.P, *Fresh, V.R, V.Under)) << Case.Name;
  }
}

// The edit that a replay hides in the first test must show here without ForgetKeptDraw, since a
// replay of pixels would leave the picking matrix unfilled.
TEST(KeptDraw, DrawsThatFillThePickingBufferAreNeverReplayed) {
  TKeptDrawing D;
  D.P->SetSelectionMatrix(std::make_unique<TkvSelectionMatrix>());
  D.P->SetSelectionMatrixMode(smEnabled);
  D.P->SetVisibleArea({160, 120});
  auto C = NewCanvas(160, 120);
  const TKeptBytes First = KeptDrawOn(*D.P, *C, {0, 0, 160, 120});
  D.Line->SetPoint1({100, 40, 0}); // unseen by the document, yet the next draw walks
  EXPECT_NE(KeptDrawOn(*D.P, *C, {0, 0, 160, 120}), First);
}
