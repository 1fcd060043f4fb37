/*
 * Checks where a picture sends what it draws: to a sink set through one of the SetExp methods, or
 * to the canvas and the picking bitmap. The tests call the output methods directly, without
 * walking a document, and then count inked pixels or read what the sinks noted. Sinks for the
 * basic primitives work at any time, while those for region fills, clips and saved device state
 * are used with SetIsIterator(true), which marks an export. Other tests cover how pen widths,
 * colours, solids, faces, OLE frames and glyph text are converted on the way.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "fonts/MVFont.h"
#include "fonts/TTFGlyph.h"
#include "fonts/TTFGlyphCache.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFObjectEntity.h"
#include "render/kvSelection.h"

namespace {

// Draws nothing by itself; the tests only need an entity whose address can be registered in and
// read back from the picking bitmap.
class TTestEntity : public TkvDXFPenEntity {
  KV_ENTITY_CLASS(TTestEntity)
public:
  TkvCADEntities GetEntType() const override { return ceLine; }
};
KV_ENTITY_CLASS_IMPL(TTestEntity, TkvDXFPenEntity)

// A picture drawing on a 40 x 40 canvas with a picking bitmap of the same size attached.
struct TOutputFixture {
  TPicturePtr P = NewPicture();
  std::unique_ptr<TDC> Canvas = NewCanvas(40, 40);
  // Borrowed: the picture owns the matrix once SetSelectionMatrix has taken it.
  TkvSelectionMatrix* Matrix = nullptr;
  TkvEntityPtr<TTestEntity> Entity = MakeEntity<TTestEntity>();
  std::vector<std::string> Calls;

  TOutputFixture() {
    P->SetCanvas(Canvas.get());
    auto M = std::make_unique<TkvSelectionMatrix>();
    M->SetSize({40, 40});
    M->SetSearchMode(smPoint);
    Matrix = M.get();
    P->SetSelectionMatrix(std::move(M));
    P->SetSelectionMatrixMode(smEnabled);
    // With no enclosing insert the entity itself is registered for picking.
    P->GetDrawParams().Insert = nullptr;
  }
  // Works because an untouched picking bitmap is white, so it counts as zero.
  int MatrixInked() const { return CountInked(Matrix->GetHandle()); }
  // A sink that notes its name.
  auto Note(const std::string& AName) {
    // Taking any arguments lets one lambda serve sinks of every signature. It holds the fixture's
    // address, so the fixture must outlive the calls and must not move.
    return [this, AName](auto&&...) { Calls.push_back(AName); };
  }
};

// A right angle whose closed form has an area, so it serves as an open line and as a filled shape.
const TPoint Line[3] = {{5, 5}, {30, 5}, {30, 30}};

// Name labels a failure and is also what the primitive's sink writes into Calls, so the two can be
// compared.
struct TPrimitive {
  std::string Name;
  std::function<void(TOutputFixture&)> SetSink;
  std::function<void(TOutputFixture&)> Draw;
};

std::vector<TPrimitive> Primitives() {
  // Static, because the lambdas use it without a capture after this function has returned. It is
  // filled only once: a second call would otherwise leave six points in the list where Counts
  // announces three.
  static TkvIntegerList Pairs;
  if (Pairs.GetCount() == 0)
    for (const TPoint& Q : Line)
      AddTPointToList(&Pairs, Q);
  static const int32_t Counts[1] = {3};
  return {
      {"polyline", [](TOutputFixture& F) { F.P->SetExpPolyline(F.Note("polyline")); },
       [](TOutputFixture& F) { F.P->OutPolyline(F.Entity.get(), Line, 3); }},
      {"polygon", [](TOutputFixture& F) { F.P->SetExpPolygon(F.Note("polygon")); },
       [](TOutputFixture& F) { F.P->OutPolygon(F.Entity.get(), Line, 3); }},
      {"poly-polyline", [](TOutputFixture& F) { F.P->SetExpPolyPolyline(F.Note("poly-polyline")); },
       [](TOutputFixture& F) { F.P->OutPolyPolyline(F.Entity.get(), Pairs, true, 1, Counts); }},
      {"poly-polygon", [](TOutputFixture& F) { F.P->SetExpPolyPolygon(F.Note("poly-polygon")); },
       [](TOutputFixture& F) { F.P->OutPolyPolygon(F.Entity.get(), Line, 1, Counts); }},
      {"pixel", [](TOutputFixture& F) { F.P->SetExpPixel(F.Note("pixel")); },
       [](TOutputFixture& F) {
         F.P->OutPixel(F.Entity.get(), {7, 7}, clBlack);
       }},
      {"arc", [](TOutputFixture& F) { F.P->SetExpArc(F.Note("arc")); },
       [](TOutputFixture& F) { F.P->OutArc(F.Entity.get(), 5, 5, 30, 30, 30, 17, 5, 17); }},
  };
}

} // namespace

TEST(OutputLayer, ASinkTakesThePrimitiveAlone) {
  for (const TPrimitive& T : Primitives()) {
    SCOPED_TRACE(T.Name);
    TOutputFixture F;
    T.SetSink(F);
    T.Draw(F); // outside an export walk too
    EXPECT_EQ(F.Calls, std::vector<std::string>{T.Name});
    EXPECT_EQ(CountInked(*F.Canvas), 0);
    EXPECT_EQ(F.MatrixInked(), 0);
    // Still zero, so the entity was not even registered for picking.
    EXPECT_EQ(F.Matrix->GetCurrColor(), 0);
  }
}

TEST(OutputLayer, WithoutSinksCanvasAndPickingBitmapGetThePrimitive) {
  for (const TPrimitive& T : Primitives()) {
    SCOPED_TRACE(T.Name);
    TOutputFixture F;
    T.Draw(F);
    EXPECT_GT(CountInked(*F.Canvas), 0);
    EXPECT_GT(F.MatrixInked(), 0);
    // The current colour is the entity's index plus one, which keeps 0 for nothing registered.
    EXPECT_EQ(F.Matrix->GetEntity(F.Matrix->GetCurrColor() - 1), F.Entity.get());
  }
}

TEST(OutputLayer, SelectionModesRouteTheOutput) {
  // Pairs each mode with the targets it must reach: the canvas alone, both, or the picking bitmap
  // alone.
  struct TCase {
    TkvSelectionMode Mode;
    bool Canvas, Matrix;
  };
  for (const TCase& T : {TCase{smDisabled, true, false}, TCase{smEnabled, true, true},
                         TCase{smMatrixOnly, false, true}}) {
    SCOPED_TRACE(int(T.Mode));
    TOutputFixture F;
    F.P->SetSelectionMatrixMode(T.Mode);
    F.P->OutPolyline(F.Entity.get(), Line, 3);
    EXPECT_EQ(CountInked(*F.Canvas) > 0, T.Canvas);
    EXPECT_EQ(F.MatrixInked() > 0, T.Matrix);
  }
}

TEST(OutputLayer, PickingPixelsNameTheEntityOrTheEnclosingItem) {
  TOutputFixture F;
  F.P->OutPolygon(F.Entity.get(), Line, 3); // filled in the picking bitmap
  // The point lies inside the triangle and away from its edges, so only a filled shape can answer
  // here.
  EXPECT_EQ(F.Matrix->GetElementInMatrix(25, 10), F.Entity.get());
  // Inside an insert nil is registered: the pixels keep the outer item's index.
  auto Inner = MakeEntity<TTestEntity>();
  F.P->GetDrawParams().Insert = reinterpret_cast<TkvDXFInsert*>(F.Entity.get());
  // Row 35 is below the triangle, which ends at 30, so the pixel read back comes from this line
  // alone.
  const TPoint Other[2] = {{2, 35}, {38, 35}};
  F.P->OutPolyline(Inner.get(), Other, 2);
  F.P->GetDrawParams().Insert = nullptr;
  EXPECT_EQ(F.Matrix->GetElementInMatrix(20, 35), F.Entity.get());
}

TEST(OutputLayer, LargePolyPolylinesGoOutOneByOne) {
  // Two polylines over the same pixels: with the inverting pen one call paints them once, two
  // calls paint them twice and leave the canvas white.
  for (int32_t Points : {1999, 2000}) {
    SCOPED_TRACE(Points);
    TOutputFixture F;
    // Leaves the canvas as the only target.
    F.P->SetSelectionMatrixMode(smDisabled);
    F.Canvas->SetROP2(R2_NOT);
    TkvIntegerList Pairs;
    std::vector<int32_t> Counts;
    for (int K = 0; K < 2; ++K) {
      // The same segment twice uses four of the points; the rest only fill up the total.
      AddSegmentToList(&Pairs, {5, 10}, {30, 10});
      Counts.push_back(2);
    }
    int32_t Rest = Points - 4;
    while (Rest > 0) { // off the canvas
      // Taking three at the end of an odd total avoids a polyline of one point. For 1999 points
      // 1995 remain: 996 pairs and one group of three. For 2000 it is 998 pairs.
      int32_t N = Rest == 3 ? 3 : 2;
      for (int32_t I = 0; I < N; ++I)
        AddTPointToList(&Pairs, {-100 - I, -100});
      Counts.push_back(N);
      Rest -= N;
    }
    F.P->OutPolyPolyline(F.Entity.get(), Pairs, true, int32_t(Counts.size()), Counts.data());
    // At 1999 points the single call inverts white to black once. From 2000 on, the two calls
    // invert the pixel twice and it is white again.
    EXPECT_EQ(F.Canvas->GetPixel(15, 10) & 0xFFFFFF, Points < 2000 ? 0u : 0xFFFFFFu);
  }
}

TEST(OutputLayer, PenWidthToSinkEveryTimeToCanvasOnChange) {
  TOutputFixture F;
  F.P->SetPenWidth(0.2);
  // Widths are rounded up to whole pixels for the canvas, so 0.2 gives 1 and 2.5 gives 3.
  EXPECT_EQ(F.Canvas->GetPen().Width, 1);
  F.P->SetPenWidth(1.0);
  TPenSpec Pen = F.Canvas->GetPen();
  // A width the picture did not set itself; if it survives the next call, that call skipped the
  // canvas.
  Pen.Width = 5;
  F.Canvas->SetPen(Pen);
  F.P->SetPenWidth(1.0); // the same ceiling: the canvas is not touched
  EXPECT_EQ(F.Canvas->GetPen().Width, 5);
  F.P->SetPenWidth(2.5);
  EXPECT_EQ(F.Canvas->GetPen().Width, 3);

  TOutputFixture G;
  std::vector<double> Widths;
  G.P->SetExpSetPenWidth([&](double W) { Widths.push_back(W); });
  G.P->SetPenWidth(1.0);
  G.P->SetPenWidth(1.0);
  // The sink is called again for an equal width and gets the value without rounding.
  EXPECT_EQ(Widths, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(G.Canvas->GetPen().Width, 0); // the sink has it, not the canvas
}

TEST(OutputLayer, DeviceStateBracketWhileExporting) {
  TOutputFixture F;
  F.P->SetIsIterator(true);
  F.P->SetExpSaveDC(F.Note("save"));
  // Only the save sink is set so far. Using it alone would leave a saved state that nothing
  // restores.
  EXPECT_EQ(F.P->SaveOutputState(F.Entity.get()), 0);
  F.P->RestoreOutputState(F.Entity.get(), 0);
  EXPECT_TRUE(F.Calls.empty()); // one of the pair alone does nothing
  F.P->SetExpRestoreDC(F.Note("restore"));
  F.P->SetExpClipRgn(F.Note("clip"));
  F.P->SaveOutputState(nullptr);
  // Clipped inside the bracket, so the restore has something to undo.
  F.P->ClipByRegion(nullptr, Region(TRect{0, 0, 10, 10}));
  EXPECT_TRUE(F.P->IsExportClipped());
  F.P->RestoreOutputState(nullptr, 0);
  EXPECT_FALSE(F.P->IsExportClipped()); // the clip saved before the bracket is back
  EXPECT_EQ(F.Calls, (std::vector<std::string>{"save", "clip", "restore"}));
}

TEST(OutputLayer, ClipByRegionTwiceWhileExporting) {
  TOutputFixture F;
  F.P->SetIsIterator(true);
  std::vector<std::vector<TRect>> Sent;
  // The rectangles are copied out, which makes the record independent of the array passed to the
  // sink.
  F.P->SetExpClipRgn([&](const TRect* R, int32_t N) { Sent.emplace_back(R, R + N); });
  const Region A(TRect{0, 0, 20, 20}), B(TRect{10, 10, 30, 30});
  // The return value tells whether a clip was already there to be narrowed.
  EXPECT_FALSE(F.P->ClipByRegion(nullptr, A)); // taken as the export clip
  EXPECT_TRUE(F.P->ClipByRegion(nullptr, B));  // intersected into it
  ASSERT_EQ(Sent.size(), 2u);
  // The sink receives the new region as given, not the intersection; the picture keeps the
  // intersection itself, here 10 to 20 both ways.
  EXPECT_EQ(Sent[1], B.GetRects());
  EXPECT_EQ(*F.P->GetExportClipRegion(), Region(TRect{10, 10, 20, 20}));
  // Outside exports the clip goes to the canvas, within its present clip.
  TOutputFixture G;
  Region Old(TRect{0, 0, 15, 40});
  G.Canvas->SelectClipRgn(&Old);
  // Returns the clip that was in force before.
  std::optional<Region> Prev = G.P->ApplyClipRegion(nullptr, B, false);
  ASSERT_TRUE(Prev.has_value());
  EXPECT_EQ(*Prev, Old);
  // Across, 0 to 15 meets 10 to 30 and leaves 10 to 15; down, 0 to 40 leaves 10 to 30. The draw
  // rectangle and the picking bitmap must follow, or picking would answer for pixels that were
  // never shown.
  EXPECT_EQ(*G.Canvas->GetClipRgn(), Region(TRect{10, 10, 15, 30}));
  EXPECT_EQ(G.P->GetDrawRect(), (TRect{10, 10, 15, 30}));
  EXPECT_EQ(*G.Matrix->GetHandle().GetClipRgn(), Region(TRect{10, 10, 15, 30}));
}

TEST(OutputLayer, GatedSinksActOnlyWhileExporting) {
  TOutputFixture F;
  F.P->SetExpFillRgn(F.Note("fill"));
  F.Canvas->SetBrush(TBrushSpec::Solid(clBlack));
  const Region R(TRect{2, 2, 6, 6});
  F.P->OutFillRegion(F.Entity.get(), R);
  EXPECT_TRUE(F.Calls.empty());
  // 4 x 4 pixels: the right and bottom edges of a region are not part of it.
  EXPECT_EQ(CountInked(*F.Canvas), 16);
  F.P->SetIsIterator(true);
  F.P->OutFillRegion(F.Entity.get(), R);
  EXPECT_EQ(F.Calls, std::vector<std::string>{"fill"});
}

TEST(OutputLayer, OutputColours) {
  TOutputFixture F;
  F.P->SetPrinting(pntPrint);
  // This value is not painted as it stands but replaced by the default colour, which depends on
  // the printing mode and on SetDefaultColor.
  F.P->SetOutputColor(0x1FFFFFFF, ctPen);
  EXPECT_EQ(F.Canvas->GetPen().Color, 0xFFFFFFu); // the default colour of paper printing
  F.P->SetPrinting(pntNone);
  F.P->SetDefaultColor(0x0000FF);
  F.P->OutPixel(F.Entity.get(), {3, 3}, 0x1FFFFFFF);
  EXPECT_EQ(F.Canvas->GetPixel(3, 3) & 0xFFFFFF, 0x0000FFu);
  // The same brush colour still reaches a canvas whose brush is clear.
  F.P->SetOutputColor(0x00FF00, ctBrush);
  // Set behind the picture's back. A check for an unchanged colour alone would skip the next call
  // and leave the brush clear.
  F.Canvas->SetBrush(TBrushSpec::Clear());
  F.P->SetOutputColor(0x00FF00, ctBrush);
  EXPECT_EQ(F.Canvas->GetBrush().Style, BS_SOLID);
  EXPECT_EQ(F.Canvas->GetBrush().Color, 0x00FF00u);
  F.P->SetOutputColor(0, ctBrushClear);
  EXPECT_EQ(F.Canvas->GetBrush().Style, BS_NULL);
  // The colour argument is not used for a clear brush; the background colour is taken instead.
  EXPECT_EQ(F.Canvas->GetBrush().Color, F.P->GetBackgroundColor());
  F.P->SetOutputStyle(bsCross, ctBrush);
  EXPECT_EQ(F.Canvas->GetBrush().Style, BS_HATCHED);
  EXPECT_EQ(F.Canvas->GetBrush().Hatch, HS_CROSS);
  // With a colour sink nothing reaches the canvas.
  std::vector<TColor> Sent;
  F.P->SetExpSetColor([&](TColor C, TkvColorType) { Sent.push_back(C); });
  F.P->SetOutputColor(0x1FFFFFFF, ctFont);
  // The sink gets the colour already resolved to the default set above.
  EXPECT_EQ(Sent, std::vector<TColor>{0x0000FF});
}

TEST(OutputLayer, SolidsAndFacesWhileExporting) {
  TOutputFixture F;
  F.P->SetIsIterator(true);
  std::vector<int32_t> Polylines, Polygons;
  F.P->SetExpPolyline([&](const TPoint*, int32_t N) { Polylines.push_back(N); });
  F.P->SetExpPolygon([&](const TPoint*, int32_t N) { Polygons.push_back(N); });
  // Records the length of each part in the same list as single polylines, so the checks do not
  // depend on how parts are grouped into calls.
  F.P->SetExpPolyPolyline([&](const TPoint*, const int32_t* C, int32_t N) {
    for (int32_t I = 0; I < N; ++I)
      Polylines.push_back(C[I]);
  });
  TkvSolidOutline S;
  S.Count = 5;
  S.IsThick = true;
  F.P->OutSolid(F.Entity.get(), S);
  // With thickness the solid goes out as lines: two outlines of five points and an edge of two
  // points for each of the five corners.
  EXPECT_EQ(Polylines, (std::vector<int32_t>{5, 5, 2, 2, 2, 2, 2}));
  EXPECT_TRUE(Polygons.empty());
  Polylines.clear();
  S.IsThick = false;
  F.P->OutSolid(F.Entity.get(), S);
  EXPECT_EQ(Polygons, std::vector<int32_t>{5});
  // Two faces with thickness: the bottom and top outlines closed, four corner edges.
  Polygons.clear();
  // Four points make a face, so eight points are two faces.
  TkvIntegerList Quads;
  for (int I = 0; I < 8; ++I)
    AddTPointToList(&Quads, {I, I});
  F.P->OutFaces(F.Entity.get(), Quads, true);
  // Each outline has five points because the first corner is repeated to close it.
  EXPECT_EQ(Polylines, (std::vector<int32_t>{5, 5, 2, 2, 2, 2}));
  // Without thickness a polygon each, but none of no area: a piece of a wide polyline that
  // rounded to a point or onto a line fills nothing. One that kept a triangle stays.
  std::vector<TPoint> Sent;
  // Replaces the counting sink, since the points themselves matter from here on.
  F.P->SetExpPolygon([&](const TPoint* P, int32_t N) { Sent.insert(Sent.end(), P, P + N); });
  const std::vector<TPoint> Rectangle = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
  // Two corners coincide, yet an area of 4.5 remains, so this face must not be dropped.
  const std::vector<TPoint> Triangle = {{0, 0}, {3, 0}, {3, 0}, {0, 3}};
  TkvIntegerList Faces;
  for (const std::vector<TPoint>& Q :
       {Rectangle, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {{0, 0}, {2, 2}, {4, 4}, {1, 1}}, Triangle})
    for (const TPoint& At : Q)
      AddTPointToList(&Faces, At);
  F.P->OutFaces(F.Entity.get(), Faces, false);
  // The faces kept arrive in order and unaltered, the repeated corner of the triangle included.
  std::vector<TPoint> Kept = Rectangle;
  Kept.insert(Kept.end(), Triangle.begin(), Triangle.end());
  EXPECT_EQ(Sent, Kept);
}

TEST(OutputLayer, OleFrameWithoutObject) {
  TOutputFixture F;
  F.P->SetOutputColor(clBlack, ctPen);
  // The box is rounded to whole pixels, halves to the even number: 4.4, 4.6, 20.2 and 12.5 become
  // 4, 5, 20 and 12.
  F.P->OutOleObject(F.Entity.get(), {4.4, 4.6, 20.2, 12.5});
  EXPECT_EQ(F.Canvas->GetPixel(4, 5) & 0xFFFFFF, 0u); // the box's outline
  EXPECT_EQ(F.Canvas->GetPixel(10, 8) & 0xFFFFFF, 0xFFFFFFu);
  // Only the outline is visible, but the picking bitmap is filled, so a click inside the frame
  // finds the entity.
  EXPECT_EQ(F.Matrix->GetElementInMatrix(10, 8), F.Entity.get());
  F.P->SetIsIterator(true);
  TSize Sent;
  // While exporting, the sink gets a graphic as large as the rounded box: 20 - 4 = 16 by 12 - 5 =
  // 7.
  F.P->SetExpImage([&](const TRect& R, TGraphic& G) {
    Sent = {G.GetWidth(), G.GetHeight()};
    EXPECT_EQ(R, (TRect{4, 5, 20, 12}));
  });
  F.P->OutOleObject(F.Entity.get(), {4.4, 4.6, 20.2, 12.5});
  EXPECT_EQ(Sent, (TSize{16, 7}));
}

TEST(OutputLayer, GlyphTextWhileExportingAsPolygons) {
  TOutputFixture F;
  TkvTextGlyph* G = GetTextGlyphs().FindOrAdd("DejaVu Sans", 0, 1);
  // The test needs this font on the machine; stopping here avoids using a null glyph below.
  ASSERT_NE(G, nullptr);
  TmvFont Font;
  F.P->SetIsIterator(true);
  F.P->OutTextGlyphs(Font, *G, MakeUniformScaleMatrix(0.01), u"", "H"); // no sink: nothing
  int32_t Contours = 0;
  F.P->SetExpPolyPolygon([&](const TPoint*, const int32_t*, int32_t N) { Contours = N; });
  F.P->OutTextGlyphs(Font, *G, MakeUniformScaleMatrix(0.01), u"", "H");
  // How many contours the letter has is up to the font, so only a lower bound is checked.
  EXPECT_GE(Contours, 1);
  EXPECT_EQ(CountInked(*F.Canvas), 0);
}
