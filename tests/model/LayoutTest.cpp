/*
 * Checks layouts as owners of a paper space block, plot settings and a view. Block names follow
 * from a layout's index in its document, the bounding box is gathered from entities that are not
 * hidden, and page setups reach the layout by copying or by name at load. Walking a layout resets
 * the document's current record, as the last test shows.
 */
#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFTableItems.h"
#include "model/PlotSettings.h"
#include "model/View.h"
#include "model/entities/Insert.h"

TEST(Layout, BlockNamesByIndex) {
  TDocPtr C = NewDoc();
  // Grow the document to six layouts so that index 5 exists; its block name carries the suffix 3,
  // two less than the index.
  while (C->GetLayoutsCount() < 6) {
    auto* L = NewEntity<TkvDXFLayout>();
    L->SetName("Extra" + std::to_string(C->GetLayoutsCount()));
    C->AddLayout(TkvEntityPtr<TkvDXFLayout>(L));
  }
  EXPECT_EQ(C->GetLayout(0)->GetBlockName(), "*MODEL_SPACE");
  EXPECT_EQ(C->GetLayout(1)->GetBlockName(), "*PAPER_SPACE");
  EXPECT_EQ(C->GetLayout(5)->GetBlockName(), "*PAPER_SPACE3");
  auto Loose = MakeEntity<TkvDXFLayout>();
  Loose->SetName("Loose");
  EXPECT_EQ(Loose->GetIndex(), -1);
  EXPECT_EQ(Loose->GetBlockName(), "*[Loose]");
  // Without a document nothing is created.
  EXPECT_EQ(Loose->GetCount(), 0);
  // Peeking after GetCount shows that counting did not create the block as a side effect.
  EXPECT_EQ(Loose->PeekPaperSpaceBlock(), nullptr);
  EXPECT_EQ(GetLayoutBlockRecord(Loose.get()), nullptr);
}

TEST(Layout, BoxLeavesOutHiddenEntities) {
  TDocPtr C = NewDoc();
  TkvDXFLayout* L = C->GetLayout(1);
  TkvDXFLayer* Off = C->LayerByName("OFF");
  Off->SetVisible(false);
  TkvDXFLayer* Frozen = C->LayerByName("FROZEN");
  Frozen->SetFrozen(true);
  TTestBoxEntity* Shown = AddBoxAt(L, 0, 1);
  TTestBoxEntity* OnOff = AddBoxAt(L, 0, 2);
  OnOff->Box = {100, 200, 0, 200, 100, 0};
  OnOff->SetLayer(Off);
  TTestBoxEntity* OnFrozen = AddBoxAt(L, 0, 3);
  OnFrozen->Box = {-100, 0, 0, -50, -100, 0};
  OnFrozen->SetLayer(Frozen);
  TTestBoxEntity* Invisible = AddBoxAt(L, 0, 4);
  Invisible->Box = {0, 500, 0, 500, 0, 0};
  Invisible->SetVisibility(false);

  // An insert on the hidden layer still counts when its block shows something.
  auto* B = static_cast<TkvDXFBlock*>(
      C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "B"));
  // This unit box spans 0..1, so the insert at 10,10 carries it to 10..11; joined with the shown
  // box at the origin, that gives the expected 0..11.
  TTestBoxEntity* InBlock = AddBoxAt(B, 0, 5);
  InBlock->SetLayer(C->LayerByName("0"));
  auto* I = NewEntity<TkvDXFInsert>();
  I->SetBlock(B);
  I->SetPoint({10, 10, 0});
  I->SetLayer(Off);
  L->AddEntity(TkvEntityPtr<>(I));
  // Block, point and layer are set before this call, so the insert loads with its final state.
  I->Loaded(C.get());

  L->UpdateBox();
  TFRect R = L->GetBox();
  EXPECT_DOUBLE_EQ(R.Left, 0);
  EXPECT_DOUBLE_EQ(R.Bottom, 0);
  EXPECT_DOUBLE_EQ(R.Right, 11);
  EXPECT_DOUBLE_EQ(R.Top, 11);

  // Frozen, the insert's layer hides it after all.
  I->SetLayer(Frozen);
  // With the box at the origin hidden too, the insert is the only entity that could still
  // contribute, so an empty result shows that freezing removed it.
  Shown->SetVisibility(false);
  L->UpdateBox();
  EXPECT_TRUE(IsBadFRect(L->GetBox()));
}

TEST(Layout, PlotSettingsAreCopiedAndViewIsOwned) {
  TDocPtr C = NewDoc();
  TkvDXFLayout* L = C->GetLayout(1);
  ASSERT_NE(L->GetPlotSettings(), nullptr);
  EXPECT_FALSE(L->UsingPlotSettings());
  auto Mine = MakeEntity<TkvDXFPlotSettings>();
  Mine->ResetForDefaultValue();
  // Keep the address: setting plot settings must fill the layout's own object, not swap in the
  // caller's, and passing null must leave both object and flag alone.
  TkvDXFPlotSettings* Own = L->GetPlotSettings();
  L->SetPlotSettings(Mine.get());
  L->SetPlotSettings(nullptr);
  EXPECT_EQ(L->GetPlotSettings(), Own);
  EXPECT_TRUE(L->UsingPlotSettings());

  L->GetView()->PushView({1, 2, 3, 4});
  auto Copy = MakeEntity<TkvDXFLayout>();
  Copy->AssignEntity(L);
  EXPECT_TRUE(Copy->UsingPlotSettings());
  EXPECT_TRUE(Copy->GetView()->HasBaseView());
  // Each layout needs its own view object, so the copy has the base view but not the same pointer.
  EXPECT_NE(Copy->GetView(), L->GetView());
}

TEST(Layout, NamedPageSetupIsTakenOnLoad) {
  TDocPtr C = NewDoc();
  auto* Named = NewEntity<TkvDXFPlotSettings>();
  Named->ResetForDefaultValue();
  Named->SetName("A4 setup");
  C->GetSection(csObjects)->AddEntity(TkvEntityPtr<>(Named));
  TkvDXFLayout* L = C->GetLayout(1);
  // The name links the layout to the setup in the objects section; both must be in place before
  // Loaded, which brings in the 210 by 297 paper size.
  L->GetPlotSettings()->SetPageSetupName("A4 setup");
  L->Loaded(C.get());
  EXPECT_EQ(L->GetPlotSettings()->GetPlotPaperSize(), (TF2DPoint{210, 297}));
}

TEST(Layout, IterateResetsTheRecord) {
  TDocPtr C = NewDoc();
  TkvDXFLayout* L = C->GetLayout(1);
  TkvCADIterate P;
  P.Color = 5;
  P.Insert = reinterpret_cast<TkvDXFInsert*>(&P); // never dereferenced: reset first
  P.Matrix = MakeScaleMatrix(2, 2, 2);
  C->SetParams(&P);
  // Null visitors are accepted, and the record is reset even though nothing is called; the matrix
  // keeps its scale of 2.
  L->Iterate(C.get(), nullptr, nullptr);
  C->SetParams(nullptr);
  EXPECT_EQ(P.Color, clIterateDefaultColor);
  EXPECT_EQ(P.Insert, nullptr);
  EXPECT_EQ(P.Matrix.EX.X, 2);
}
