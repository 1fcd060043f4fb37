// The drawing-route export over drawings built in code: layout selection, the target rectangle,
// colours, progress, text, and what an export leaves behind when a writer fails.
#include <gtest/gtest.h>

#include <vector>

#include "ExportTestSupport.h"
#include "fonts/TTFGDIAdapter.h"
#include "foundation/kvColors.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Line.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "platform/Streams.h"
#include "render/kvRenderInitialize.h"

namespace {

using TPicturePtr = std::unique_ptr<TkvCADImage>;

// Builds a line, hands it to the layout's paper space block and then has the document load it. The
// block owns the line from AddChild on, so the returned pointer is borrowed. Points and colour are
// set beforehand, so that Loads sees the finished entity.
TkvDXFLine* AddLineTo(TkvDXFConverter* Doc, TkvDXFLayout* ALayout, const TFPoint& A,
                      const TFPoint& B, int32_t AIndexColor = 256) {
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint(A);
  L->SetPoint1(B);
  TkvColorCAD C;
  MakeColorCAD(acIndexColor, uint32_t(AIndexColor), C);
  L->SetColorCAD(C);
  TkvDXFLine* Raw = AddChild(ALayout->GetPaperSpaceBlock(), std::move(L));
  Doc->Loads(Raw);
  return Raw;
}

// A picture whose model holds a 200 x 100 rectangle's diagonal; with APapers two paper layouts
// ("Layout1" and "Second") hold a line each, otherwise the picture has the model layout only.
TPicturePtr NewDrawing(bool APapers, int32_t AColor = 256) {
  // Runs again for each drawing built, so it has to bear repeated calls in one process.
  kvRenderInitialize();
  TPicturePtr P = NewCADImage<TkvCADImage>();
  TkvDXFConverter* Doc = P->GetConverter();
  AddLineTo(Doc, Doc->GetLayout(0), {0, 0, 0}, {200, 100, 0}, AColor);
  if (APapers) {
    // A new document already has a layout at index 1, which this branch fills and the other one
    // removes.
    AddLineTo(Doc, Doc->GetLayout(1), {0, 0, 0}, {50, 50, 0}, AColor);
    auto Second = MakeEntity<TkvDXFLayout>();
    Second->SetName("Second");
    Doc->AddLayout(std::move(Second));
    // Index 2 relies on AddLayout having put the new layout behind the two that were there.
    AddLineTo(Doc, Doc->GetLayout(2), {0, 0, 0}, {30, 10, 0}, AColor);
  } else {
    // Gone holds the layout while DeleteLayout takes it out of the document, and lets go of it at
    // the end of this branch.
    TkvEntityPtr<TkvDXFLayout> Gone(Doc->GetLayout(1));
    Doc->DeleteLayout(Gone.get());
  }
  P->SetCurrentLayout(Doc->GetLayout(0));
  // The result is dropped; the call is there so that the extents are worked out after the last
  // line was added.
  P->GetExtents();
  return P;
}

// Picks the numbers out of the recorder's "begin N" lines, six characters being the length of
// "begin ". They count positions within the exported selection, not layout indexes: exporting
// layout 2 alone gives 0.
std::vector<int32_t> BegunLayouts(const TRecordingExport& E) {
  std::vector<int32_t> R;
  for (const std::string& L : E.Lines)
    if (L.rfind("begin ", 0) == 0) R.push_back(std::stoi(L.substr(6)));
  return R;
}

// Turns layout pointers into their indexes, so that a selection can be compared with a plain list
// and a failure prints readable numbers.
std::vector<int32_t> IndexesOf(const TkvDXFConverter* Doc, const std::vector<TkvDXFLayout*>& A) {
  std::vector<int32_t> R;
  for (TkvDXFLayout* L : A)
    R.push_back(L->GetIndex());
  return R;
}

} // namespace

// Runs the modes over a picture with and without paper layouts. The modes do not quite follow
// their names: lemAllLayouts leaves the model out, so it selects nothing when there is no paper
// layout, while lemAllPaperSpaces takes the model too. Layout names match whatever their case, and
// an unknown name or mode selects nothing.
TEST(SimpleExport, LayoutSelection) {
  struct TCase {
    bool Papers;
    int32_t Mode;
    const char* Name;
    // Index of the layout made current before the export is created; with papers, the lemModel
    // case sets 2 to show that the mode overrides it.
    int32_t Current;
    std::vector<int32_t> Selected;
  } Cases[] = {
      {false, lemModel, "", 0, {0}},
      {false, lemAllLayouts, "", 0, {}},
      {false, lemLayoutByName, "model", 0, {0}},
      {false, lemAllPaperSpaces, "", 0, {0}},
      {false, lemCurrentLayout, "", 0, {0}},
      {true, lemModel, "", 2, {0}},
      {true, lemAllLayouts, "", 0, {1, 2}},
      {true, lemLayoutByName, "sECOND", 0, {2}},
      {true, lemLayoutByName, "nowhere", 0, {}},
      {true, lemAllPaperSpaces, "", 0, {0, 1, 2}},
      {true, lemCurrentLayout, "", 2, {2}},
      {true, 7, "", 0, {}}, // outside the enumeration
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Papers << " mode " << C.Mode << " " << C.Name);
    TPicturePtr P = NewDrawing(C.Papers);
    TkvDXFConverter* Doc = P->GetConverter();
    P->SetCurrentLayout(Doc->GetLayout(C.Current));
    auto E = NewExport<TRecordingExport>(P.get());
    TkvExportParams Params = DefaultExportParams;
    Params.LayoutExportMode = C.Mode;
    Params.LayoutNameExportMode = C.Name;
    E->ApplyParams(Params);
    EXPECT_EQ(IndexesOf(Doc, E->SelectedLayouts()), C.Selected);
    TMemoryStream S;
    // An empty selection is an error, raised before the writer has received a single call, and not
    // an empty file.
    if (C.Selected.empty()) {
      EXPECT_THROW(E->SaveToStream(S), Exception);
      EXPECT_TRUE(E->Lines.empty());
      continue;
    }
    E->SaveToStream(S);
    EXPECT_EQ(E->GetLayoutsExportCount(), int32_t(C.Selected.size()));
    // Every selected layout begins and ends, numbered within the selection.
    std::vector<int32_t> Expected;
    for (int32_t I = 0; I < int32_t(C.Selected.size()); ++I)
      Expected.push_back(I);
    EXPECT_EQ(BegunLayouts(*E), Expected);
    EXPECT_EQ(E->Count("end "), int(C.Selected.size()));
    EXPECT_GT(E->Count("polyline"), 0);
  }
}

// The mode asks for layouts 0, 1 and 2, but the clip belongs to the current layout, so 1 alone is
// selected. It is then reported as "begin 0", being the first of the selection.
TEST(SimpleExport, AClippingRectangleSelectsTheCurrentLayoutOnly) {
  TPicturePtr P = NewDrawing(true);
  P->SetCurrentLayout(P->GetConverter()->GetLayout(1));
  // The order is left, top, z, right, bottom, z.
  const TFRect Clip{10, 10, 0, 40, 40, 0};
  P->SetClippingRect(&Clip);
  auto E = NewExport<TRecordingExport>(P.get());
  E->SetLayoutExportMode(lemAllPaperSpaces);
  EXPECT_EQ(IndexesOf(P->GetConverter(), E->SelectedLayouts()), std::vector<int32_t>{1});
  TMemoryStream S;
  E->SaveToStream(S);
  EXPECT_EQ(BegunLayouts(*E), std::vector<int32_t>{0});
  // The clone's rectangle is back, and the caller's was never touched.
  ASSERT_NE(E->GetCADImage().GetClippingRect(), nullptr);
  EXPECT_EQ(E->GetCADImage().GetClippingRect()->Right, 40);
  EXPECT_EQ(P->GetClippingRect()->Top, 10);
}

// Without FlipY the source rectangle has the clip's own Top and Bottom. With it both are measured
// from the other edge and change places, so that Top stays the smaller: in a drawing 100 high, 20
// to 60 becomes 40 to 80.
TEST(SimpleExport, SourceRectangleFlipsTheClipForYUpWriters) {
  TPicturePtr P = NewDrawing(false);
  P->SetIsWithoutBorder(true);
  const TFRect Clip{10, 20, 0, 40, 60, 0};
  P->SetClippingRect(&Clip);
  auto E = NewExport<TRecordingExport>(P.get());
  E->SetIsWithoutBorder(true);
  TFRect R;
  E->GetSourceRect(R);
  EXPECT_EQ(R.Top, 20);
  EXPECT_EQ(R.Bottom, 60);
  E->FlipY = true;
  E->GetSourceRect(R);
  const TFRect& X = E->GetExtents();
  EXPECT_DOUBLE_EQ(R.Top, (X.Top - X.Bottom) - 60);
  EXPECT_DOUBLE_EQ(R.Bottom, (X.Top - X.Bottom) - 20);
}

// XSize 0 starts from the drawing's own 200 x 100; any other value here is the width, with the
// height following in proportion. XScale multiplies the result in both cases: 1000 at 0.5 gives
// 500 x 250. For 333 the height is 166.5, cut to 166.
TEST(SimpleExport, ExportRectangle) {
  struct TCase {
    int32_t XSize;
    double XScale;
    TRect Expected;
  } Cases[] = {
      {0, 1, {0, 0, 200, 100}},      {1000, 1, {0, 0, 1000, 500}}, {0, 40, {0, 0, 8000, 4000}},
      {1000, 0.5, {0, 0, 500, 250}}, {333, 1, {0, 0, 333, 166}}, // floored
  };
  TPicturePtr P = NewDrawing(false);
  auto E = NewExport<TRecordingExport>(P.get());
  E->SetIsWithoutBorder(true);
  // The border setting has just changed, and the expected sizes hold for extents without a border.
  E->RecomputeExtents();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.XSize << " x" << C.XScale);
    E->SetXSize(C.XSize);
    E->SetXScale(C.XScale);
    TRect R;
    E->GetExportRect(R);
    EXPECT_EQ(R.Left, C.Expected.Left);
    EXPECT_EQ(R.Top, C.Expected.Top);
    EXPECT_EQ(R.Right, C.Expected.Right);
    EXPECT_EQ(R.Bottom, C.Expected.Bottom);
  }
}

TEST(SimpleExport, FirstPenColourOfEveryLayoutIsReported) {
  TPicturePtr P = NewDrawing(true, 1); // red lines everywhere
  TkvDXFConverter* Doc = P->GetConverter();
  // Gives the model two red lines, so that its count of 1 shows the repeated colour being held
  // back.
  AddLineTo(Doc, Doc->GetLayout(0), {0, 100, 0}, {200, 0, 0}, 1); // the same red again
  auto E = NewExport<TRecordingExport>(P.get());
  E->SetLayoutExportMode(lemAllPaperSpaces);
  TMemoryStream S;
  E->SaveToStream(S);
  // Per layout: the red pen once, however many red lines follow.
  int Layout = -1;
  // One counter per selected layout: the model and the two papers. Layout starts at -1, so a
  // "begin" line has to come before the first pen line.
  std::vector<int> RedPens(3, 0);
  for (const std::string& L : E->Lines) {
    if (L.rfind("begin ", 0) == 0) Layout = std::stoi(L.substr(6));
    // The red byte is the lowest one of a colour, so 0000FF is red.
    if (L == "pen 0000FF") ++RedPens[size_t(Layout)];
  }
  EXPECT_EQ(RedPens, (std::vector<int>{1, 1, 1}));
  // Brush colours come every time.
  E->Lines.clear();
  E->ExpSetColor(0x00FF00, ctBrush);
  E->ExpSetColor(0x00FF00, ctBrush);
  E->ExpSetColor(0x00FF00, ctFont);
  // A clear brush records nothing and leaves the fill colour as it was, so three lines come from
  // the four calls.
  E->ExpSetColor(0x123456, ctBrushClear);
  EXPECT_EQ(E->Lines, (std::vector<std::string>{"fill 00FF00", "fill 00FF00", "fill 00FF00"}));
  EXPECT_EQ(E->GetFillColor(), 0x00FF00u);
}

// The walk sends a pixel with its colour and no pen: the pixel is drawn in its colour with the
// null width, and the pen the walk set last is back afterwards.
TEST(SimpleExport, APixelIsATwoPointPolylineInItsColour) {
  TPicturePtr P = NewDrawing(false);
  auto E = NewExport<TRecordingExport>(P.get());
  E->SetNullWidth(0.3);
  E->ExpSetColor(0x00FF00, ctPen);
  E->ExpSetPenWidth(2.5);
  // Drops what the two calls above recorded, so that the list compared below holds the pixel's
  // calls alone.
  E->Lines.clear();
  E->ExpPixel({3, 4}, 0x0000FF);
  ASSERT_EQ(E->Figures.size(), 1u);
  EXPECT_EQ(E->Figures[0].Counts, std::vector<int32_t>{2});
  EXPECT_EQ(E->Figures[0].Points[0].X, 3);
  EXPECT_EQ(E->Figures[0].Points[1].X, 3);
  EXPECT_EQ(E->Figures[0].Points[1].Y, 4);
  EXPECT_EQ(E->Figures[0].Color, 0x0000FFu);
  EXPECT_EQ(E->Lines, (std::vector<std::string>{"pen 0000FF", "width 0.300000", "polyline 1/2 3,4",
                                                "width 2.500000", "pen 00FF00"}));
  EXPECT_EQ(E->GetPenColor(), 0x00FF00u);
  EXPECT_EQ(E->GetPenWidth(), 2.5);
  // Before the walk set a pen, the pixel's colour stays: there is none to put back.
  auto Fresh = NewExport<TRecordingExport>(P.get());
  Fresh->ExpPixel({3, 4}, 0x0000FF);
  EXPECT_EQ(Fresh->GetPenColor(), 0x0000FFu);
}

// Up to a point there is a report per entity, and beyond it they are thinned out: 10 entities give
// 10 reports, 1000 give 20. An empty drawing still reports its start and its end.
TEST(SimpleExport, ProgressSteps) {
  struct TCase {
    int32_t Entities;
    int Running; // reports while running
  } Cases[] = {{10, 10}, {1000, 20}, {0, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Entities);
    kvRenderInitialize();
    // Built by hand because NewDrawing puts a line into the model, which would spoil the entity
    // counts, the zero case above all.
    TPicturePtr P = NewCADImage<TkvCADImage>();
    TkvDXFConverter* Doc = P->GetConverter();
    for (int32_t I = 0; I < C.Entities; ++I)
      AddLineTo(Doc, Doc->GetLayout(0), {double(I), 0, 0}, {double(I), 10, 0});
    P->SetCurrentLayout(Doc->GetLayout(0));
    P->GetExtents();
    auto E = NewExport<TRecordingExport>(P.get());
    std::vector<std::pair<TProgressStage, int>> Calls;
    int NormalAdapter = 0;
    E->SetOnProgress(
        [&](TPersistent*, TProgressStage St, uint8_t Pc, bool, const TRect&, const std::string&) {
          Calls.push_back({St, Pc});
          // Counts the reports during which the export's adapter is not the active one. It must
          // equal the number of calls, so that a handler which draws text gets the normal adapter.
          NormalAdapter += &GetGDIAdapter() != &GetExportAdapter();
        });
    TMemoryStream S;
    E->SaveToStream(S);
    EXPECT_EQ(E->GetEntityCount(), C.Entities);
    ASSERT_GE(Calls.size(), 2u);
    EXPECT_EQ(Calls.front(), std::make_pair(psStarting, 0));
    EXPECT_EQ(Calls.back(), std::make_pair(psEnding, 100));
    int Running = 0, Last = 0;
    for (const auto& [St, Pc] : Calls)
      if (St == psRunning) {
        ++Running;
        // Percentages may repeat but not fall.
        EXPECT_GE(Pc, Last);
        EXPECT_LE(Pc, 100);
        Last = Pc;
      }
    EXPECT_EQ(Running, C.Running);
    EXPECT_EQ(NormalAdapter, int(Calls.size()));
    EXPECT_EQ(E->WrongAdapter, 0); // the export adapter came back after each report
  }
}

TEST(SimpleExport, TrueTypeTextArrivesAsFilledOutlines) {
  TPicturePtr P = NewDrawing(false);
  TkvDXFConverter* Doc = P->GetConverter();
  Doc->SetUseSHXFonts(false);
  // The cast result is used unchecked: the lookup has to yield a style although nothing here has
  // added one named TT.
  auto* Style = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("TT"));
  Style->SetPrimaryFont("DejaVuSans.ttf");
  // Comes after the font name is set, so that the style is loaded with that font.
  Doc->Loads(Style);
  auto T = MakeEntity<TkvDXFText>();
  T->SetStyle(Style);
  T->SetHeight(20);
  T->SetText("Abc");
  T->SetPoint({10, 40, 0});
  Doc->Loads(AddChild(Doc->GetLayout(0)->GetPaperSpaceBlock(), std::move(T)));
  // NewDrawing took the extents before the text existed, so they are asked for again.
  P->GetExtents();
  auto E = NewExport<TRecordingExport>(P.get());
  E->SetXSize(1000);
  TMemoryStream S;
  E->SaveToStream(S);
  EXPECT_GT(E->Count("polypolygon"), 0);
  EXPECT_GT(E->Count("fill "), 0);
  // The export keeps its initial text mode, ttfPolyPolygon, in which glyphs reach the writer as
  // areas and the text hook stays unused.
  EXPECT_EQ(E->Count("text"), 0);
}

// Draws the picture, lets an export fail midway, checks the state the export borrows and then
// draws again. The state is spread over the global adapter, the document and the export's clone,
// and all of it has to be put back although SaveToStream leaves by an exception.
TEST(SimpleExport, AFailingWriterLeavesEverythingAsItWas) {
  TPicturePtr P = NewDrawing(true);
  TkvDXFConverter* Doc = P->GetConverter();
  P->SetIsWithoutBorder(true);
  auto Before = std::make_unique<TDC>(120, 80);
  Before->SetAntialias(false);
  P->Draw(*Before, {0, 0, 120, 80});
  int Ink = 0;
  for (int32_t Y = 0; Y < 80; ++Y)
    for (int32_t X = 0; X < 120; ++X)
      Ink += (Before->GetPixel(X, Y) & 0xFFFFFF) != 0xFFFFFF;
  // Two blank pictures would also compare equal at the end, so the first one must show some ink.
  ASSERT_GT(Ink, 50);

  TkvGDIAdapter* Adapter = &GetGDIAdapter();
  const PkvCADIterate Params = Doc->GetParams();
  const bool AutoInsert = Doc->GetAutoInsert();
  auto E = NewExport<TRecordingExport>(P.get());
  // The clip and the print mode are given values of their own, so that a reset to defaults would
  // not pass for a restore.
  const TFRect Clip{0, 0, 0, 100, 100, 0};
  E->GetCADImage().SetClippingRect(&Clip);
  E->GetCADImage().SetPrinting(pntPrint);
  E->SetUsePlotSetting(true);
  E->ThrowAfter = 0;
  TMemoryStream S;
  EXPECT_THROW(E->SaveToStream(S), EWriteError);

  TkvCADImage& Clone = E->GetCADImage();
  EXPECT_EQ(&GetGDIAdapter(), Adapter);
  // The adapter outlives the export, so a pointer left in it would dangle once E is destroyed.
  EXPECT_EQ(GetExportAdapter().GetExport(), nullptr);
  EXPECT_EQ(Clone.GetPrinting(), pntPrint);
  EXPECT_FALSE(Clone.GetUsePlotSetting());
  ASSERT_NE(Clone.GetClippingRect(), nullptr);
  EXPECT_EQ(Clone.GetClippingRect()->Right, 100);
  EXPECT_FALSE(Clone.GetIsIterator());
  EXPECT_EQ(Doc->GetParams(), Params);
  EXPECT_EQ(Doc->GetAutoInsert(), AutoInsert);
  // The hooks lead back into the export; one left set would make a later draw of the clone call
  // the writer.
  for (bool Set :
       {bool(Clone.GetExpPolyline()), bool(Clone.GetExpPolyPolygon()), bool(Clone.GetExpSetColor()),
        bool(Clone.GetExpProgress()), bool(Clone.GetExpFillRgn()), bool(Clone.GetExpImage())})
    EXPECT_FALSE(Set);
  // Destroyed before the second drawing, which thereby also shows that P needs nothing the export
  // owned.
  E.reset();

  auto After = std::make_unique<TDC>(120, 80);
  After->SetAntialias(false);
  P->Draw(*After, {0, 0, 120, 80});
  int Differ = 0;
  for (int32_t Y = 0; Y < 80; ++Y)
    for (int32_t X = 0; X < 120; ++X)
      Differ += Before->GetPixel(X, Y) != After->GetPixel(X, Y);
  EXPECT_EQ(Differ, 0);
}

// Starts the second export from inside the first one's progress report, the one moment at which a
// single thread has both under way.
TEST(SimpleExport, OnlyOneDrawingExportRunsAtATime) {
  TPicturePtr P = NewDrawing(false);
  auto Outer = NewExport<TRecordingExport>(P.get());
  auto Inner = NewExport<TRecordingExport>(P.get());
  int Refused = 0;
  Outer->SetOnProgress(
      [&](TPersistent*, TProgressStage St, uint8_t, bool, const TRect&, const std::string&) {
        // The inner save is tried at the starting report alone, hence exactly one refusal.
        if (St != psStarting) return;
        TMemoryStream S2;
        // Caught inside the handler, so that the refusal does not travel up through the outer save
        // and end it.
        try {
          Inner->SaveToStream(S2);
        } catch (const Exception&) {
          ++Refused;
        }
      });
  TMemoryStream S;
  Outer->SaveToStream(S);
  EXPECT_EQ(Refused, 1);
  EXPECT_EQ(Outer->Count("end "), 1);
  EXPECT_TRUE(Inner->Lines.empty());
  // Afterwards the second one runs.
  TMemoryStream S3;
  Inner->SaveToStream(S3);
  EXPECT_EQ(Inner->Count("end "), 1);
}

// Checks the settings an export starts with, then that a parameter record replaces them. Fields
// left alone in the record count as well: the layout mode goes from lemCurrentLayout to the
// record's lemAllPaperSpaces.
TEST(SimpleExport, ApplyParamsReachesTheClone) {
  TPicturePtr P = NewDrawing(false);
  auto E = NewExport<TRecordingExport>(P.get());
  // What Init sets on the clone.
  EXPECT_EQ(E->GetLineWeightScale(), 1.0);
  EXPECT_EQ(E->GetNullWidth(), 0.3);
  EXPECT_EQ(E->GetTTFMode(), ttfPolyPolygon);
  EXPECT_EQ(E->GetLayoutExportMode(), lemCurrentLayout);
  EXPECT_EQ(E->GetXScale(), 1.0);
  TkvExportParams Params = DefaultExportParams;
  Params.BackgroundColor = 0x102030;
  Params.DefaultColor = 0x405060;
  Params.DrawMode = dmGray;
  Params.SaveLineWeight = false;
  E->ApplyParams(Params);
  EXPECT_EQ(E->GetBackgroundColor(), 0x102030u);
  EXPECT_EQ(E->GetDefaultColor(), 0x405060u);
  EXPECT_EQ(E->GetDrawMode(), dmGray);
  EXPECT_FALSE(E->GetIsShowLineWeight());
  // The untouched default record zeroes the line-weight scale.
  EXPECT_EQ(E->GetLineWeightScale(), 0.0);
  EXPECT_EQ(E->GetLayoutExportMode(), lemAllPaperSpaces);
  // The caller's picture keeps its own settings.
  EXPECT_EQ(P->GetBackgroundColor(), 0xFFFFFFu);
}
